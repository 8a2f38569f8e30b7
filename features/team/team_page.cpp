/*
 * Shows the company's members, the invitations still waiting and the table of roles, and carries
 * out a manager's changes to them. The first show runs build(), whose loader calls load() and
 * gives the rows to view(); view() makes the empty frame and apply() fills it. Member and
 * invitation actions go through run(), which starts reload() on success, while invite() does the
 * same by itself because it needs the call's answer. Coroutines keep a QPointer to the page and
 * check it before they touch the page after a wait, since the page may be destroyed in the
 * meantime.
 */
#include "features/team/team_page.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/when_all.h"
#include "features/catalog/role_labels.h"
#include "features/team/invitation_limit_text.h"
#include "features/team/invite_dialog.h"
#include "features/team/member_card.h"
#include "features/team/role_matrix.h"
#include "features/team/role_picker.h"
#include "features/team/team_member.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/overline.h"
#include "shared/page_header.h"
#include "shared/refusal_text.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/swap_widget.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {
namespace {

// A missing key or a value that is not a string gives empty text.
QString teamJsonText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Three members read as "Members · 3".
QString teamSection(const QString &title, std::size_t count) {
    return title + QStringLiteral(" · ") + QString::number(count);
}

// One invitation still waiting: the address, the role it was sent for, and its two buttons.
class InvitationRow : public QWidget {
public:
    InvitationRow(const S &s, const Json &invitation, const KeyLabels &labels, std::function<void(VButton *)> onResend,
                  std::function<void(VButton *)> onCancel) {
        setObjectName(QStringLiteral("invitation"));
        const QString email = teamJsonText(invitation, "email");
        setAccessibleName(email);
        auto *row = new QHBoxLayout(this);
        // The left margin of 16 + 18 + 12 = 46 leaves room for the mail icon, which paintEvent()
        // draws and the layout knows nothing of.
        row->setContentsMargins(16 + kMail + 12, 12, 12, 12);
        row->setSpacing(12);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *address = new VLabel(email, VText::body, &VColors::text);
        address->setObjectName(QStringLiteral("invitationEmail"));
        address->setMaxLines(1);
        text->addWidget(address);
        _line = new VLabel(lineText(s, invitation, labels), VText::bodyS, &VColors::textMuted);
        _line->setObjectName(QStringLiteral("invitationLine"));
        text->addWidget(_line);
        row->addLayout(text, 1);
        auto *resend = new VButton({.label = s.t(QStringLiteral("Dërgo prapë"), QStringLiteral("Send again"), QStringLiteral("Pošalji ponovo")),
                                    .kind = VButtonKind::secondary,
                                    .height = 32});
        resend->setObjectName(QStringLiteral("resendInvite"));
        QPointer<VButton> resendRef(resend);
        resend->setOnPressed([resendRef, onResend] {
            // A press while the button is busy is dropped, so one row cannot send the same request
            // twice at once.
            if (resendRef && !resendRef->busy()) onResend(resendRef.data());
        });
        auto *cancel = new VButton({.label = s.t(QStringLiteral("Anulo ftesën"), QStringLiteral("Cancel invite"), QStringLiteral("Otkaži poziv")),
                                    .kind = VButtonKind::ghost,
                                    .height = 32});
        cancel->setObjectName(QStringLiteral("cancelInvite"));
        QPointer<VButton> cancelRef(cancel);
        cancel->setOnPressed([cancelRef, onCancel] {
            // Tests only its own button: a running resend does not hold back a cancel.
            if (cancelRef && !cancelRef->busy()) onCancel(cancelRef.data());
        });
        row->addWidget(resend, 0, Qt::AlignVCenter);
        row->addWidget(cancel, 0, Qt::AlignVCenter);
    }

    // The invitation as loaded again (a repeated invitation may have changed its role).
    void set(const S &s, const Json &invitation, const KeyLabels &labels) { _line->setText(lineText(s, invitation, labels)); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, p.surface, p.line, 1);
        // Built at the first paint and shared by every row; the colour is given at each paint, so
        // it follows the theme.
        static const VIcon mail(QStringLiteral(R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="m3 7 9 6 9-6"/>)"));
        mail.paint(painter, QRectF(16, (height() - kMail) / 2.0, kMail, kMail), kMail, p.textMuted);
    }

private:
    // Turns the role's key into its label. A key that is not among the labels leaves the role
    // blank, and the line ends after the dot.
    static QString lineText(const S &s, const Json &invitation, const KeyLabels &labels) {
        QString role;
        for (const auto &[key, label] : labels) {
            if (key == teamJsonText(invitation, "role")) role = label;
        }
        return s.t(QStringLiteral("Ftuar me email, pret të regjistrohet · "), QStringLiteral("Waiting to sign up · "),
                   QStringLiteral("Čeka registraciju · ")) +
               role;
    }

    static constexpr int kMail = 18;
    VLabel *_line = nullptr;
};

QString teamSaved(const S &s) {
    return s.saved();
}

} // namespace

// Makes only the empty layout. build() and rebuildHeader() cast layout() back to QVBoxLayout, so
// its kind must not change here alone.
TeamPage::TeamPage(Repo repo, Company company, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _company(std::move(company)) {
    setObjectName(QStringLiteral("teamPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

bool TeamPage::manage() const {
    return _company.canManageCompany();
}

// Measures the whole window and not the page, so what stands beside the page does not count. A
// window of exactly kNarrowWidth is still wide.
bool TeamPage::narrow() const {
    return window()->width() < kNarrowWidth;
}

// Takes its arguments by value: they live in the coroutine's frame, and the reads can finish after
// the page is gone.
QCoro::Task<TeamPage::Data> TeamPage::load(Repo repo, bool manage) {
    std::vector<QCoro::Task<std::vector<Json>>> reads;
    // Pushed first, so its rows are read[0] below. The embedded profile arrives under "profiles",
    // the key TeamMember::fromRow() looks for.
    reads.push_back(repo.allRows(QStringLiteral("memberships"),
                                 {.select = QStringLiteral("role, is_active, user_id, created_at, profiles(full_name, email)"),
                                  .ascending = true}));
    // Only the waiting ones are shown; nobody else may read them.
    if (manage) reads.push_back(repo.allRows(QStringLiteral("invitations"), {.isNull = {QStringLiteral("accepted_at")}}));
    std::vector<std::vector<Json>> read = co_await WhenAll::values(std::move(reads));
    Data data;
    data.first = std::move(read[0]);
    // Without the second read the invitations stay empty, and apply() hides their block.
    if (read.size() > 1) data.second = std::move(read[1]);
    co_return data;
}

void TeamPage::showEvent(QShowEvent *event) {
    // Built when first shown, so that its texts are those of the screen it is on.
    if (!_built) {
        // Later shows skip the build, and changeEvent() uses the same flag to ignore a language
        // change that comes before there is anything to translate.
        _built = true;
        build();
    }
    QWidget::showEvent(event);
}

void TeamPage::build() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    rebuildHeader();
    _scroll = new VScrollArea;
    _scroll->setObjectName(QStringLiteral("teamScroll"));
    _scroll->setWidgetResizable(true);
    column->addWidget(_scroll, 1);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("teamContent"));
    auto *inner = new QVBoxLayout(content);
    inner->setSpacing(0);
    QPointer<TeamPage> self(this);
    // The loader's callback gets copies of the repo and of the right to manage, so it needs no
    // live page. Its right is the one held at build time; refreshInPlace() asks again each time.
    const Repo repo = _repo;
    const bool managing = manage();
    auto *loader = new Loader<Data>([repo, managing]() { return load(repo, managing); },
                                    [self](QWidget *, const Data &data, std::function<void()>) -> QWidget * {
                                        // The loader expects a widget even when the page has gone,
                                        // so it gets an empty one.
                                        return self ? self->view(data) : new QWidget;
                                    });
    loader->setObjectName(QStringLiteral("teamLoader"));
    inner->addWidget(loader);
    // The stretch takes the spare height, which keeps a short list at the top.
    inner->addStretch(1);
    _scroll->setContent(content);
    _content = content;
    _loader = loader;
    // Resizes before this point found no content and did nothing, so the margins are set here for
    // the first time.
    layoutForWidth();
}

// Makes the whole header anew, at the first build and after a change of language, since its texts
// are fixed when it is made.
void TeamPage::rebuildHeader() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    const S s = StringsX::s(this);
    std::vector<QWidget *> actions;
    // The old button goes with the old header. For someone who does not manage the team it stays
    // null, which invite() allows for.
    _inviteButton = nullptr;
    if (manage()) {
        QPointer<TeamPage> self(this);
        auto *add = new VButton({.label = s.t(QStringLiteral("Shto punëtor"), QStringLiteral("Add member"), QStringLiteral("Dodaj člana")),
                                 .onPressed = [self] {
                                     if (self) self->invite();
                                 },
                                 .kind = VButtonKind::primary,
                                 .icon = VIcon(QStringLiteral(
                                     R"(<circle cx="9" cy="8" r="4"/><path d="M2 21v-1a6 6 0 0 1 6-6h2a6 6 0 0 1 6 6v1"/><path d="M19 8v6M16 11h6"/>)"))});
        add->setObjectName(QStringLiteral("addMember"));
        // A header rebuilt while an invitation is under way must show its new button as busy too.
        add->setBusy(_inviting);
        _inviteButton = add;
        actions.push_back(add);
    }
    auto *header = new PageHeader({.title = s.t(QStringLiteral("Ekipi"), QStringLiteral("Team"), QStringLiteral("Tim")),
                                   .subtitle = s.t(QStringLiteral("Kush punon në kompani dhe çka sheh secili"),
                                                   QStringLiteral("Who works in the company and what each one sees"),
                                                   QStringLiteral("Ko radi u firmi i šta ko vidi")),
                                   .actions = std::move(actions)});
    header->setObjectName(QStringLiteral("teamHeader"));
    // The first header goes in at the top; a later one takes the place of the one before it.
    if (_header != nullptr) {
        swapWidget(column, _header, header);
    } else {
        column->insertWidget(0, header);
    }
    _header = header;
}

// Makes the frame with empty titles and boxes, which apply() then fills. The texts set here, such
// as the roles' title and the note, change only when the loader asks for a new view, while apply()
// renews the rest at each refresh.
QWidget *TeamPage::view(const Data &data) {
    const S s = StringsX::s(this);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("teamView"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _membersTitle = new Overline(QString());
    _membersTitle->setObjectName(QStringLiteral("membersTitle"));
    column->addWidget(_membersTitle);
    _cardsBox = new QWidget;
    auto *cards = new QVBoxLayout(_cardsBox);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    column->addWidget(_cardsBox);

    // The title and the rows share one parent, so that apply() can hide them and their top margin
    // together.
    _pendingBlock = new QWidget;
    auto *pending = new QVBoxLayout(_pendingBlock);
    pending->setContentsMargins(0, 16, 0, 0);
    pending->setSpacing(8);
    _pendingTitle = new Overline(QString());
    _pendingTitle->setObjectName(QStringLiteral("pendingTitle"));
    pending->addWidget(_pendingTitle);
    _invitationsBox = new QWidget;
    auto *rows = new QVBoxLayout(_invitationsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    pending->addWidget(_invitationsBox);
    column->addWidget(_pendingBlock);

    column->addSpacing(16);
    auto *roles = new Overline(s.t(QStringLiteral("Çka sheh secili rol"), QStringLiteral("What each role sees"), QStringLiteral("Šta koja uloga vidi")));
    roles->setObjectName(QStringLiteral("rolesTitle"));
    column->addWidget(roles);
    column->addWidget(new RoleMatrix(roleLabels(s)));
    auto *note = new VLabel(
        s.t(QStringLiteral("Qasja jepet me rol: për t'ia shtuar ose hequr dikujt një të drejtë, ndërrojani rolin. Me \"Ka qasje\" ia "
                           "ndalni hyrjen pa e fshirë."),
            QStringLiteral("Access comes with the role: to give or take a right, change the person's role. \"Has access\" stops their "
                           "sign-in without removing them."),
            QStringLiteral("Pristup dolazi sa ulogom: da date ili oduzmete pravo, promenite ulogu. \"Ima pristup\" zaustavlja prijavu bez "
                           "brisanja.")),
        VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("rolesNote"));
    column->addWidget(note);
    // The order counts: apply() does nothing without a list. The cards and rows are forgotten
    // first, so that it makes new ones for the new boxes and does not take over those of an
    // earlier view.
    _list = box;
    _cards.clear();
    _invitationRows.clear();
    apply(data);
    return box;
}

// Brings the list in line with freshly loaded rows. Widgets are matched by user id or invitation
// id, kept where they still fit, made where missing and dropped where their row is gone; then both
// layouts are filled again in the order of the rows.
void TeamPage::apply(const Data &data) {
    if (_list == nullptr) return;
    const S s = StringsX::s(this);
    const KeyLabels labels = roleLabels(s);
    const bool managing = manage();
    const bool isNarrow = narrow();
    const std::optional<QString> signedIn = _repo.userId();
    QPointer<TeamPage> self(this);
    _membersTitle->setText(teamSection(s.t(QStringLiteral("Anëtarët"), QStringLiteral("Members"), QStringLiteral("Članovi")),
                                       data.first.size()));

    // A card whose person is still there stays the same widget and shows the new values.
    std::map<QString, QPointer<MemberCard>> before;
    // Cards already destroyed have turned null and are passed over.
    for (const QPointer<MemberCard> &card : _cards) {
        if (card) before[card->member().userId] = card;
    }
    std::vector<QPointer<MemberCard>> cards;
    for (const Json &row : data.first) {
        const TeamMember member = TeamMember::fromRow(row, signedIn);
        const bool editable = member.editableBy(managing);
        const auto kept = before.find(member.userId);
        MemberCard *card = nullptr;
        // Whether a card can be edited is given to its constructor, and setMember() does not pass
        // it again. A member who has become the owner is no longer editable, for example, and gets
        // a new card.
        if (kept != before.end() && kept->second && kept->second->editable() == editable && kept->second->member().self == member.self) {
            card = kept->second;
            card->setMember(member);
            // What is left in the map after the loop are the cards to drop.
            before.erase(kept);
        } else {
            // The callbacks outlive this call, so they hold the guarded pointer and do nothing
            // once the page is gone.
            MemberCard::Actions actions{
                .onPickRole = [self](const TeamMember &shown) { if (self) self->pickRole(shown); },
                .onAccess = [self](const TeamMember &shown, bool on) { if (self) self->setAccess(shown, on); },
                .onRemove = [self](const TeamMember &shown) { if (self) self->remove(shown); },
            };
            card = new MemberCard(s, member, labels, editable, std::move(actions));
            // layoutForWidth() reaches only cards already in the list, so a new one is told the
            // present width here.
            card->setNarrow(isNarrow);
        }
        cards.emplace_back(card);
    }
    for (const auto &[user, gone] : before) {
        if (!gone) continue;
        // Deletion waits for the event loop, since the refresh may have begun from an action on
        // this very card; hiding takes it off the screen at once.
        gone->hide();
        gone->deleteLater();
    }
    // Deleting a layout item leaves its widget alive, so the kept cards can be added again in the
    // new order.
    QLayout *cardsLayout = _cardsBox->layout();
    while (QLayoutItem *item = cardsLayout->takeAt(0)) delete item;
    for (const QPointer<MemberCard> &card : cards) cardsLayout->addWidget(card);
    _cards = std::move(cards);

    // Moving leaves the member map in no certain state, so it is cleared before it is filled
    // again.
    std::map<QString, QPointer<QWidget>> rowsBefore = std::move(_invitationRows);
    _invitationRows.clear();
    std::vector<QWidget *> rows;
    for (const Json &invitation : data.second) {
        // An invitation without the field counts as waiting, like one where it is null.
        if (!invitation.value("accepted_at", Json()).is_null()) continue;
        const QString id = teamJsonText(invitation, "id");
        const auto kept = rowsBefore.find(id);
        InvitationRow *row = nullptr;
        if (kept != rowsBefore.end() && kept->second) {
            // The cast holds because this method puts nothing but InvitationRow widgets into the
            // map.
            row = static_cast<InvitationRow *>(kept->second.data());
            row->set(s, invitation, labels);
            rowsBefore.erase(kept);
        } else {
            row = new InvitationRow(
                s, invitation, labels,
                [self, id](VButton *pressed) {
                    if (!self) return;
                    pressed->setBusy(true);
                    QPointer<VButton> guard(pressed);
                    // The coroutine is a lambda without captures that gets its values as
                    // parameters. Parameters are copied into the coroutine's frame, whereas
                    // captures would die with the temporary lambda at the end of this statement,
                    // while the call is still waiting.
                    [](QPointer<TeamPage> page, QString invite, QPointer<VButton> button) -> QCoro::Task<> {
                        co_await page->resend(invite);
                        // A refresh may have dropped the row and its button by now, hence the
                        // guard.
                        if (button) button->setBusy(false);
                    }(self, id, guard);
                },
                [self, id](VButton *pressed) {
                    if (!self) return;
                    pressed->setBusy(true);
                    QPointer<VButton> guard(pressed);
                    // Takes its values as parameters for the same reason as the resend above.
                    [](QPointer<TeamPage> page, QString invite, QPointer<VButton> button) -> QCoro::Task<> {
                        co_await page->cancelInvitation(invite);
                        if (button) button->setBusy(false);
                    }(self, id, guard);
                });
        }
        _invitationRows[id] = row;
        rows.push_back(row);
    }
    for (const auto &[id, gone] : rowsBefore) {
        if (!gone) continue;
        gone->hide();
        gone->deleteLater();
    }
    QLayout *rowsLayout = _invitationsBox->layout();
    while (QLayoutItem *item = rowsLayout->takeAt(0)) delete item;
    for (QWidget *row : rows) rowsLayout->addWidget(row);
    // Counts the rows shown, not those loaded, since accepted invitations were passed over.
    _pendingTitle->setText(teamSection(s.t(QStringLiteral("Ftesa në pritje"), QStringLiteral("Pending invitations"),
                                           QStringLiteral("Pozivnice na čekanju")),
                                       rows.size()));
    _pendingBlock->setVisible(!rows.empty());
}

// Only starts the loading and does not wait for it; the new rows appear after the caller has gone
// on.
void TeamPage::reload() {
    ++_reloads;
    // The list on screen takes the new rows in place; without one (a failed or first load) the
    // loader loads again.
    if (_list != nullptr && _loader != nullptr && _loader->face() == LoaderBase::Face::view && _loader->view() == _list) {
        refreshInPlace();
    } else if (_loader != nullptr) {
        _loader->reload();
    }
}

// Loads the rows without taking the list off the screen, then hands them to apply(). If loading
// fails, the loader starts again from the beginning.
QCoro::Task<> TeamPage::refreshInPlace() {
    QPointer<TeamPage> self(this);
    // If refresh 1 answers after refresh 2 has started, 1 no longer equals 2 and its rows are
    // dropped, so late answers cannot bring back old values.
    const quint64 generation = ++_refreshes;
    ++_refreshing;
    std::optional<Data> data;
    try {
        data = co_await load(_repo, manage());
    } catch (const std::exception &) {
    }
    if (!self) co_return;
    // Counted down before the check on the generation, so that a refresh whose rows are dropped is
    // counted out too.
    --_refreshing;
    // A later reload's rows win.
    if (generation != _refreshes) co_return;
    // A failed refresh that has been overtaken never gets here, so it cannot disturb the newer
    // one.
    if (!data) {
        if (_loader != nullptr) _loader->reload();
        co_return;
    }
    apply(*data);
}

// Looks the card up by user id at each call, because apply() may have put another card in its
// place since the last one. When the person is no longer listed nothing happens.
void TeamPage::setCardBusy(const QString &userId, bool busy) {
    for (const QPointer<MemberCard> &card : _cards) {
        if (card && card->member().userId == userId) card->setBusy(busy);
    }
}

// Runs one change and reports it. The action is held by value in the coroutine's frame, which
// keeps its captures alive while it runs. The answer is true when the action went through, even if
// the page has gone by then.
QCoro::Task<bool> TeamPage::run(Action action, std::optional<QString> done) {
    QPointer<TeamPage> self(this);
    try {
        co_await action();
    } catch (const std::exception &error) {
        if (!self) co_return false;
        const S s = StringsX::s(this);
        // The most specific text wins: the invitation limit, then a known refusal, then the
        // general failure.
        showVToast(this, invitationLimitText(s, error).value_or(refusalText(s, error).value_or(s.somethingWrong())), true);
        co_return false;
    }
    if (!self) co_return true;
    reload();
    // Without a text of its own the action is reported as saved.
    showVToast(this, done.value_or(teamSaved(StringsX::s(this))));
    co_return true;
}

// The member is taken by value: a refresh while the dialog is open may change or destroy the card
// it came from.
QCoro::Task<> TeamPage::pickRole(TeamMember member) {
    QPointer<TeamPage> self(this);
    const std::optional<QString> key = co_await RolePicker::ask(this, member.displayName, member.role);
    // A dismissed dialog and a tap on the role already held both end here, without a call.
    if (!self || !key || *key == member.role) co_return;
    setCardBusy(member.userId, true);
    // The update carries both fields, so the access flag goes along as the card showed it.
    Action change = [repo = _repo, member, role = *key]() { return repo.updateMembership(member.userId, role, member.active); };
    (void)co_await run(std::move(change));
    // After a change the reload shows the new values in the same card.
    if (self) setCardBusy(member.userId, false);
}

QCoro::Task<> TeamPage::setAccess(TeamMember member, bool active) {
    QPointer<TeamPage> self(this);
    setCardBusy(member.userId, true);
    // Here the role goes along unchanged and the access flag is the new value.
    Action change = [repo = _repo, member, active]() { return repo.updateMembership(member.userId, member.role, active); };
    (void)co_await run(std::move(change));
    // After a change the reload shows the new values in the same card.
    if (self) setCardBusy(member.userId, false);
}

// Asks first, and acts only on a clear yes.
QCoro::Task<> TeamPage::remove(TeamMember member) {
    QPointer<TeamPage> self(this);
    const S s = StringsX::s(this);
    auto *text = new VLabel(member.displayName + s.t(QStringLiteral(" nuk do të ketë më qasje në kompaninë tuaj. Ofertat dhe matjet që ka bërë mbeten."),
                                                     QStringLiteral(" will no longer have access to your company. Their quotes and measurements stay."),
                                                     QStringLiteral(" više neće imati pristup vašoj firmi. Ponude i merenja ostaju.")),
                            VText::body, &VColors::textSecondary);
    text->setObjectName(QStringLiteral("removeText"));
    // Each button must pass itself to popVDialog() but does not exist yet when its callback is
    // written, so the callback shares a holder that is filled afterwards.
    auto cancelRef = std::make_shared<QPointer<VTextButton>>();
    auto removeRef = std::make_shared<QPointer<VTextButton>>();
    auto *cancel = new VTextButton({.label = s.cancel(),
                                    .onPressed = [cancelRef] { if (*cancelRef) popVDialog(cancelRef->data(), false); },
                                    .foreground = [] { return VThemeX::v().textSecondary; }});
    cancel->setObjectName(QStringLiteral("cancelRemove"));
    *cancelRef = cancel;
    auto *confirm = new VTextButton({.label = s.t(QStringLiteral("Hiq"), QStringLiteral("Remove"), QStringLiteral("Ukloni")),
                                     .onPressed = [removeRef] { if (*removeRef) popVDialog(removeRef->data(), true); },
                                     .foreground = [] { return VThemeX::v().danger; }});
    confirm->setObjectName(QStringLiteral("confirmRemove"));
    *removeRef = confirm;
    std::vector<QWidget *> actions{cancel, confirm};
    const std::optional<bool> answer = co_await showVDialog<bool>(
        this, text, s.t(QStringLiteral("Hiq nga ekipi?"), QStringLiteral("Remove from the team?"), QStringLiteral("Ukloniti iz tima?")),
        std::move(actions));
    // Dismissing the dialog gives no value and Cancel gives false; neither of them goes further.
    if (!self || answer != std::optional<bool>(true)) co_return;
    setCardBusy(member.userId, true);
    Action removal = [repo = _repo, member]() { return repo.removeMember(member.userId); };
    (void)co_await run(std::move(removal),
                                   s.t(QStringLiteral("U hoq nga ekipi."), QStringLiteral("Removed from the team."), QStringLiteral("Uklonjen iz tima.")));
    // After a change the reload shows the new values in the same card.
    if (self) setCardBusy(member.userId, false);
}

// Started by a row's button, which turns its own busy state on and off around this call.
QCoro::Task<> TeamPage::resend(QString invitationId) {
    const S s = StringsX::s(this);
    Action resending = [repo = _repo, invitationId]() {
        return repo.rpcOnce(QStringLiteral("resend_invite"), Json{{"p_invite", invitationId.toStdString()}});
    };
    (void)co_await run(std::move(resending),
                       s.t(QStringLiteral("Ftesa u dërgua prapë."), QStringLiteral("Invitation sent again."), QStringLiteral("Pozivnica ponovo poslata.")));
}

QCoro::Task<> TeamPage::cancelInvitation(QString invitationId) {
    // Has no text of its own, so run() shows the general one. The row leaves the list when the
    // reload that follows brings the rows without it.
    Action cancelling = [repo = _repo, invitationId]() { return repo.removeReached(QStringLiteral("invitations"), invitationId); };
    (void)co_await run(std::move(cancelling));
}

QCoro::Task<> TeamPage::invite() {
    // One invitation at a time: the button waits while the dialog is open and the call runs.
    if (_inviting || !manage()) co_return;
    QPointer<TeamPage> self(this);
    // Set before the first wait, so a second press cannot open another dialog. It is cleared at
    // the end, which a dismissed dialog, an answer and a caught failure all reach.
    _inviting = true;
    if (_inviteButton) _inviteButton->setBusy(true);
    const std::optional<InviteDialog::Choice> choice = co_await InviteDialog::ask(this);
    if (self && choice) {
        // The texts are taken after the dialog has closed, so they follow a change of language
        // made while it was open.
        const S s = StringsX::s(this);
        try {
            // Once: after a lost answer its repeat answers how the invitation went.
            const Json arguments{{"p_company", _repo.companyId().toStdString()},
                                 {"p_email", choice->email.toStdString()},
                                 {"p_role", choice->role.toStdString()}};
            // Called directly and not through run(), because the answer decides which of the three
            // messages is shown.
            const Json answer = co_await _repo.rpcOnce<Json>(QStringLiteral("invite_member"), arguments);
            if (self) {
                reload();
                // Only a JSON true counts here and below: an answer with neither field ends in the
                // message that the e-mail failed.
                if (answer.value("joined", Json()) == Json(true)) {
                    showVToast(this, s.t(QStringLiteral("U shtua në ekip dhe i shkoi email."), QStringLiteral("Added to the team and e-mailed."),
                                         QStringLiteral("Dodat u tim i obavešten emailom.")));
                } else if (answer.value("emailed", Json()) == Json(true)) {
                    showVToast(this, s.t(QStringLiteral("Ftesa u dërgua në ") + choice->email +
                                             QStringLiteral(". Kur të regjistrohet nga lidhja, hyn direkt në kompani."),
                                         QStringLiteral("Invitation sent to ") + choice->email +
                                             QStringLiteral(". When they sign up from the link they join right away."),
                                         QStringLiteral("Pozivnica poslata na ") + choice->email + QStringLiteral(".")));
                } else {
                    // Stored but not delivered: the person knows nothing yet, so it reads as a failure.
                    showVToast(this,
                               s.t(QStringLiteral("Ftesa u ruajt, por emaili nuk u dërgua. Provoni \"Dërgo prapë\"."),
                                   QStringLiteral("Invitation saved, but the e-mail failed. Try \"Send again\"."),
                                   QStringLiteral("Pozivnica sačuvana, ali email nije poslat.")),
                               true);
                }
            }
        } catch (const std::exception &error) {
            if (self) {
                // The same order of texts as in run().
                showVToast(this, invitationLimitText(s, error).value_or(refusalText(s, error).value_or(s.somethingWrong())), true);
            }
        }
    }
    if (!self) co_return;
    _inviting = false;
    // The header may have been rebuilt while this waited, so the member is read again and the
    // button now on screen is released.
    if (_inviteButton) _inviteButton->setBusy(false);
}

void TeamPage::layoutForWidth() {
    if (_content == nullptr) return;
    const bool isNarrow = narrow();
    const int padding = isNarrow ? kNarrowPadding : kWidePadding;
    // Changes only the margins and the cards' narrow form; no rows are loaded and no widgets are
    // made.
    _content->layout()->setContentsMargins(padding, padding, padding, padding);
    for (const QPointer<MemberCard> &card : _cards) {
        if (card) card->setNarrow(isNarrow);
    }
}

void TeamPage::resizeEvent(QResizeEvent *event) {
    // This also runs for resizes before the first show, when there is no content yet and
    // layoutForWidth() returns at once.
    layoutForWidth();
    QWidget::resizeEvent(event);
}

void TeamPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _built) {
        rebuildHeader();
        // Goes to the loader and not to reload(): a refresh in place would keep the cards and
        // fixed texts made in the old language, whereas the loader has view() make them again.
        if (_loader != nullptr) _loader->reload();
    }
}

} // namespace tesmaro
