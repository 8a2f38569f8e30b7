/*
 * Shows the user's account, companies, PIN state and theme as a scrolling list of panels and runs
 * the actions offered there. build() makes the widgets on the first show and again on a language
 * change; rebuild() then copies the current state into them, and handlers change a member and call
 * it. The page's own coroutines hold a QPointer to it and test that before they touch members
 * after a wait. Sign-out and account deletion close the page first and run on without it.
 * openProfile() puts the page in an overlay that fills the area.
 */
#include "features/profile/profile_page.h"

#include "app/app_session.h"
#include "app/pin_lock.h"
#include "app/show_pin_settings.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/backend_client.h"
#include "data/log_text.h"
#include "features/profile/leave_company.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/overline.h"
#include "shared/page_header.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_field_frame.h"
#include "shared/v_icon.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_button.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"
#include "shared/v_card.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kPanelRadius = 10;
constexpr int kPanelPadding = 20;
constexpr int kPanelGap = 16;
constexpr int kTitleGap = 12;
// Used from a window width of kNarrowBelow upwards; narrower windows get kNarrowMargin.
constexpr int kWideMargin = 24;
constexpr int kNarrowMargin = 16;

// The first character of `word`, a surrogate pair kept whole.
QString firstCharacter(const QString &word) {
    if (word.size() >= 2 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate()) return word.left(2);
    return word.left(1);
}

// Built outside the coroutine: GCC 12 miscompiles braced initializer lists inside one.
Json fullNameData(const QString &name) {
    // The same object goes to the sign-in data and to the profiles row, which share this key.
    return {{"full_name", name.toStdString()}};
}

// Runs an action that the caller does not wait for. The action lives in this frame until it
// has finished; its failure is only logged.
QCoro::Task<> runDetached(std::function<QCoro::Task<>()> action, const char *what) {
    // Callers drop the returned task, so an exception that got past this point would reach nobody.
    // `what` is kept as a bare pointer and has to outlive the wait; the callers pass string
    // literals.
    try {
        co_await action();
    } catch (const std::exception &error) {
        qWarning() << what << LogText::kindOf(error);
    }
}

// A section of the list: a panel with an overline title and, under it, the content.
class Section final : public VCard {
public:
    // The content arrives without a parent; adding it to the layout makes it a child of the panel,
    // which then deletes it.
    Section(const QString &title, QWidget *content) : VCard(kPanelRadius, &VColors::panel) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
        column->setSpacing(0);
        column->addWidget(new Overline(title));
        column->addSpacing(kTitleGap);
        column->addWidget(content);
    }
};

// The round avatar with the user's initials.
class Avatar final : public QWidget {
public:
    Avatar() {
        setFixedSize(2 * ProfilePage::kAvatarRadius, 2 * ProfilePage::kAvatarRadius);
    }
    void setText(const QString &text) {
        _text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The palette is read on each paint, so a changed theme needs no more than a repaint.
        const VColors p = VThemeX::v();
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accentSoft);
        painter.drawEllipse(QRectF(rect()));
        VPaint::text(painter, QRectF(rect()), VText::headingS, p.accentInk, _text, Qt::AlignCenter, false);
    }

private:
    QString _text;
};

// An icon in a colour of the palette.
class IconView final : public QWidget {
public:
    // The box is square, so width() in paintEvent() is the icon's size as well.
    IconView(VIcon icon, int size) : _icon(std::move(icon)) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _icon.paint(painter, QRectF(rect()), width(), VThemeX::v().textSecondary);
    }

private:
    VIcon _icon;
};

// Holds one column at most `maxWidth` wide, centred, with an even margin around it; tall
// enough for the column at the width it gets.
class CentredColumn final : public QWidget {
public:
    // The column becomes a child but is put in no layout; place() sets its geometry.
    CentredColumn(QWidget *column, int maxWidth) : _column(column), _maxWidth(maxWidth) {
        column->setParent(this);
    }
    void setMargin(int margin) {
        // placeList() calls this on every resize of the page; an unchanged margin stops here
        // instead of asking for another layout pass.
        if (margin == _margin) return;
        _margin = margin;
        updateGeometry();
        place();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The column may need more height when it is narrower, so its height is asked for at the width
    // it would get, and the margin is added above and below.
    [[nodiscard]] int heightForWidth(int width) const override {
        return columnHeight(columnWidth(width)) + 2 * _margin;
    }
    [[nodiscard]] QSize sizeHint() const override {
        const int width = std::min(_maxWidth, _column->sizeHint().width()) + 2 * _margin;
        return {width, heightForWidth(width)};
    }
    // Claims no minimum, so a narrow window can squeeze the column instead of being held open by
    // it.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    bool event(QEvent *event) override {
        // No layout manages the column here, so Qt sends the request to this widget when the
        // column's size hint changes. The new height is announced upwards and the column placed
        // anew.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    // With a maximum of 600 and a margin of 24, a width of 1000 gives 600, a width of 400 gives
    // 352, and a width of 40 gives 0 rather than -8.
    [[nodiscard]] int columnWidth(int width) const { return std::max(0, std::min(_maxWidth, width - 2 * _margin)); }
    [[nodiscard]] int columnHeight(int width) const {
        // The size hint stands in for a column whose height does not depend on its width.
        const int forWidth = _column->hasHeightForWidth() ? _column->heightForWidth(width) : -1;
        return forWidth >= 0 ? forWidth : _column->sizeHint().height();
    }
    void place() {
        const int width = columnWidth(this->width());
        // The column gets any height left over, so the stretch at the end of the list takes it up
        // and the panels stay at the top.
        const int height = std::max(columnHeight(width), this->height() - 2 * _margin);
        // Equal space left and right: a column of 600 in a width of 1000 starts at x 200.
        _column->setGeometry((this->width() - width) / 2, _margin, width, height);
    }

    QWidget *_column;
    int _maxWidth;
    // Applies until placeList() sets the margin that suits the window.
    int _margin = 24;
};

QString pinLineText(const S &s, bool on) {
    return on ? s.t(QStringLiteral("Aktiv në këtë pajisje"), QStringLiteral("On for this device"),
                    QStringLiteral("Uključen na ovom uređaju"))
              : s.t(QStringLiteral("Pa kod: hyrja kërkon e-mail"), QStringLiteral("Off: sign-in asks for e-mail"),
                    QStringLiteral("Isključen"));
}

QString pinButtonText(const S &s, bool on) {
    return on ? s.t(QStringLiteral("Ndrysho"), QStringLiteral("Change"), QStringLiteral("Promeni"))
              : s.t(QStringLiteral("Vendos kodin"), QStringLiteral("Set a code"), QStringLiteral("Postavi kod"));
}

} // namespace

// Makes just the shell of the page; the content waits for the first show. `_dark` reads `_config`,
// not the parameter, whose contents have been moved out by then, so `_config` has to be declared
// before `_dark`.
ProfilePage::ProfilePage(Config config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _dark(_config.dark) {
    setObjectName(QStringLiteral("profilePage"));
    if (_config.session != nullptr) _user = _config.session->user();
    // Without a user both name and e-mail are empty, and initials() answers with a question mark.
    _nameText = _user ? _user->fullName() : QString();
    _shownInitials = initials(_nameText, _user ? _user->email : QString());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _scroll = new VScrollArea;
    _scroll->setFocusPolicy(Qt::NoFocus);
    // The answer may come before the first show. `_pinOn` then holds it, and build() shows it
    // through its closing call of rebuild().
    loadPin();
}

// An empty id stands for no user; loadPin() and changePin() return at once on it.
QString ProfilePage::userId() const {
    return _user ? _user->id : QString();
}

// Takes the first character of the first two words: "maria del mar" gives MD. The e-mail counts
// only when the name is blank; without spaces it is one word and gives one letter.
QString ProfilePage::initials(const QString &name, const QString &email) {
    QString source = name.trimmed();
    if (source.isEmpty()) source = email.trimmed();
    if (source.isEmpty()) return QStringLiteral("?");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = source.split(blanks, Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) letters += firstCharacter(words.at(i)).toUpper();
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

QString ProfilePage::_role(const S &s, const QString &role) {
    struct RoleLabel {
        const char *role;
        const char *sq;
        const char *en;
        const char *sr;
    };
    static constexpr RoleLabel labels[] = {
        {"owner", "Pronar", "Owner", "Vlasnik"},
        {"admin", "Administrator", "Admin", "Administrator"},
        {"sales", "Shitje", "Sales", "Prodaja"},
        {"production", "Prodhim", "Production", "Proizvodnja"},
        {"field", "Terren", "Field", "Teren"},
        {"accountant", "Kontabilist", "Accountant", "Knjigovođa"},
        {"partner", "Partner", "Partner", "Partner"},
    };
    for (const RoleLabel &label : labels) {
        // Compared exactly, case included. A role that is not in the table falls through and is
        // shown as it is.
        if (role == QLatin1String(label.role)) {
            return s.t(QString::fromUtf8(label.sq), QString::fromUtf8(label.en), QString::fromUtf8(label.sr));
        }
    }
    return role;
}

// Runs again on a language change, so what has to survive is kept in members: the typed name, the
// saving flag, the PIN state and the theme. The avatar's text, the PIN line and the PIN button are
// left empty here for rebuild() to fill.
void ProfilePage::build() {
    const S s = StringsX::s(this);
    // Keeps what is typed but not yet saved; the field made below starts with it.
    if (_name) _nameText = _name->text();

    // The top bar goes with the old content too: everything but the scroll area is made anew.
    if (QLayoutItem *header = layout()->count() > 1 ? layout()->takeAt(0) : nullptr) {
        // takeAt() gives back just the layout item. The widget is still a child of the page, so
        // both have to be deleted.
        delete header->widget();
        delete header;
    }
    auto *back = new VIconButton(VIcons::back(), [this] { Navigator::dismiss(this); },
                                 s.t(QStringLiteral("Kthehu"), QStringLiteral("Back"), QStringLiteral("Nazad")));
    back->setObjectName(QStringLiteral("back"));
    auto *header = new PageHeader(
        {.title = s.t(QStringLiteral("Profili"), QStringLiteral("Profile"), QStringLiteral("Profil")),
         .leading = back});
    header->setObjectName(QStringLiteral("profileHeader"));
    // The cast relies on the QVBoxLayout made in the constructor. The header goes in front of the
    // scroll area, where takeAt(0) looks for it on the next run.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
    // The scroll area outlives each run and is added in the first one; later runs replace what it
    // holds.
    if (layout()->indexOf(_scroll) < 0) layout()->addWidget(_scroll);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("profileList"));
    auto *content = new CentredColumn(list, kMaxWidth);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kPanelGap);
    // placeList() casts this pointer back to CentredColumn, so no other kind of widget may be
    // stored in it.
    _list = content;

    // Account
    auto *account = new QWidget;
    auto *accountColumn = new QVBoxLayout(account);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(0);
    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    auto *avatar = new Avatar;
    avatar->setObjectName(QStringLiteral("avatar"));
    // rebuild() casts this pointer back to Avatar to set the initials.
    _avatar = avatar;
    who->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *whoText = new QVBoxLayout;
    whoText->setSpacing(0);
    whoText->addStretch(1);
    auto *email = new VLabel(_user ? _user->email : QString(), VText::body, &VColors::text);
    email->setObjectName(QStringLiteral("email"));
    email->setMaxLines(1);
    whoText->addWidget(email);
    // Without a current company the line is left out and the e-mail stands alone, centred between
    // the two stretches.
    if (_config.session != nullptr && _config.session->company()) {
        const Company &company = *_config.session->company();
        auto *companyLine = new VLabel(company.name() + QStringLiteral(" · ") + _role(s, company.role()), VText::bodyS,
                                       &VColors::textMuted);
        companyLine->setObjectName(QStringLiteral("companyLine"));
        companyLine->setMaxLines(1);
        whoText->addWidget(companyLine);
    }
    whoText->addStretch(1);
    who->addLayout(whoText, 1);
    accountColumn->addLayout(who);
    accountColumn->addSpacing(16);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    // What the profile holds: a longer name would be refused.
    _name = new VTextInput({.text = _nameText, .label = s.fullName(), .maxLength = 200});
    _name->setObjectName(QStringLiteral("fullName"));
    _name->lineEdit()->setObjectName(QStringLiteral("fullNameEdit"));
    nameRow->addWidget(_name, 1);
    _save = new VButton({.label = s.save(), .onPressed = [this] { _saveName(); }, .kind = VButtonKind::secondary});
    _save->setObjectName(QStringLiteral("saveName"));
    // Centred on the field's outlined box, below the room that the floating caption keeps.
    auto *saveColumn = new QVBoxLayout;
    saveColumn->setContentsMargins(0, VFieldFrame::kLabelRoom, 0, 0);
    saveColumn->addWidget(_save, 0, Qt::AlignVCenter);
    nameRow->addLayout(saveColumn);
    accountColumn->addLayout(nameRow);
    column->addWidget(new Section(s.t(QStringLiteral("Llogaria"), QStringLiteral("Account"), QStringLiteral("Nalog")),
                                  account));

    // Companies: each but those the user owns may be left.
    _leaveButtons.clear();
    if (_config.session != nullptr && !_config.session->companies().empty()) {
        auto *companies = new QWidget;
        auto *rows = new QVBoxLayout(companies);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(kTitleGap);
        for (const Company &company : _config.session->companies()) {
            auto *row = new QHBoxLayout;
            row->setSpacing(12);
            auto *text = new QVBoxLayout;
            text->setSpacing(0);
            auto *name = new VLabel(company.name(), VText::body, &VColors::text);
            name->setObjectName(QStringLiteral("companyName"));
            name->setMaxLines(1);
            text->addWidget(name);
            auto *role = new VLabel(_role(s, company.role()), VText::bodyS, &VColors::textMuted);
            role->setMaxLines(1);
            text->addWidget(role);
            row->addLayout(text, 1);
            if (company.role() != QLatin1String("owner")) {
                // Copies for the handler, which runs long after this loop, when the session's list
                // may have changed.
                const QString id = company.id();
                const QString companyName = company.name();
                auto *leaveButton = new VButton({.label = leaveWord(s),
                                                 .onPressed = [this, id, companyName] { leave(id, companyName); },
                                                 .kind = VButtonKind::secondary});
                leaveButton->setObjectName(QStringLiteral("leave:") + id);
                // leave() finds the button through this map to show it busy. The user's own
                // companies have no button and get no entry.
                _leaveButtons[id] = leaveButton;
                row->addWidget(leaveButton, 0, Qt::AlignVCenter);
            }
            rows->addLayout(row);
        }
        column->addWidget(new Section(s.t(QStringLiteral("Kompanitë"), QStringLiteral("Companies"), QStringLiteral("Firme")),
                                      companies));
    }

    // Security
    auto *security = new QWidget;
    auto *pinRow = new QHBoxLayout(security);
    pinRow->setContentsMargins(0, 0, 0, 0);
    pinRow->setSpacing(12);
    pinRow->addWidget(new IconView(VIcons::lock(), 20), 0, Qt::AlignVCenter);
    auto *pinText = new QVBoxLayout;
    pinText->setSpacing(0);
    pinText->addWidget(new VLabel(s.t(QStringLiteral("Kodi PIN (4 shifra)"), QStringLiteral("PIN code (4 digits)"),
                                      QStringLiteral("PIN kod (4 cifre)")),
                                  VText::body, &VColors::text));
    // Empty until rebuild() writes the state into it.
    _pinState = new VLabel(QString(), VText::bodyS, &VColors::textMuted);
    _pinState->setObjectName(QStringLiteral("pinState"));
    pinText->addWidget(_pinState);
    pinRow->addLayout(pinText, 1);
    _pinButtonBox = new QWidget;
    auto *pinButtonLayout = new QHBoxLayout(_pinButtonBox);
    pinButtonLayout->setContentsMargins(0, 0, 0, 0);
    // The null makes rebuild() create a button in this new box, with a caption in the current
    // language, even when the PIN state is the same as before.
    _pinButton = nullptr;
    pinRow->addWidget(_pinButtonBox, 0, Qt::AlignVCenter);
    column->addWidget(new Section(s.t(QStringLiteral("Siguria"), QStringLiteral("Security"),
                                      QStringLiteral("Bezbednost")),
                                  security));

    // Appearance
    auto *appearance = new QWidget;
    auto *darkRow = new QHBoxLayout(appearance);
    darkRow->setContentsMargins(0, 0, 0, 0);
    darkRow->setSpacing(12);
    darkRow->addWidget(new VLabel(s.t(QStringLiteral("Tema e errët"), QStringLiteral("Dark theme"),
                                      QStringLiteral("Tamna tema")),
                                  VText::body, &VColors::text),
                       1, Qt::AlignVCenter);
    _darkSwitch = new VToggleSwitch(_dark, [this](bool on) { toggleDark(on); });
    _darkSwitch->setObjectName(QStringLiteral("darkSwitch"));
    darkRow->addWidget(_darkSwitch, 0, Qt::AlignVCenter);
    column->addWidget(new Section(s.t(QStringLiteral("Pamja"), QStringLiteral("Appearance"), QStringLiteral("Izgled")),
                                  appearance));

    // The last row
    auto *last = new QHBoxLayout;
    last->setSpacing(12);
    auto *signOutButton = new VButton({.label = s.signOut(),
                                       .onPressed = [this] { signOut(); },
                                       .kind = VButtonKind::secondary,
                                       .icon = VIcons::signOut()});
    signOutButton->setObjectName(QStringLiteral("signOut"));
    last->addWidget(signOutButton, 0, Qt::AlignVCenter);
    last->addStretch(1);
    auto *deleteButton = new VTextButton(
        {.label = s.t(QStringLiteral("Fshi llogarinë"), QStringLiteral("Delete account"),
                      QStringLiteral("Obriši nalog")),
         .onPressed = [this] { deleteAccount(); },
         .foreground = [] { return VThemeX::v().textMuted; },
         .height = 36});
    deleteButton->setObjectName(QStringLiteral("deleteAccount"));
    last->addWidget(deleteButton, 0, Qt::AlignVCenter);
    column->addLayout(last);
    // Takes up the spare height that CentredColumn gives the list, so the panels are not pulled
    // apart.
    column->addStretch(1);

    _scroll->setContent(content);
    // Has to be set before rebuild(), which otherwise returns before it fills the new widgets.
    _built = true;
    placeList();
    rebuild();
}

// Brings the widgets in line with the members. It may be called before build(), when it updates
// the initials and nothing else.
void ProfilePage::rebuild() {
    // The field goes before the stored name, so the initials follow the text as it stands at this
    // call, saved or not.
    _shownInitials = initials(_name ? _name->text() : _nameText, _user ? _user->email : QString());
    if (!_built) return;
    static_cast<Avatar *>(_avatar.data())->setText(_shownInitials);
    _save->setBusy(_saving);
    const S s = StringsX::s(this);
    _pinState->setText(pinLineText(s, _pinOn));
    // A button takes its caption when made: a new one when the PIN state changed.
    if (!_pinButton || _pinButtonOn != _pinOn) {
        // The old one may be running its own tap: it goes once the tap is over.
        if (_pinButton) {
            // Hidden at once, or it would stand beside the new button until the event loop deletes
            // it.
            _pinButton->hide();
            _pinButton->deleteLater();
        }
        _pinButton = new VButton(
            {.label = pinButtonText(s, _pinOn), .onPressed = [this] { changePin(); }, .kind = VButtonKind::secondary});
        _pinButton->setObjectName(QStringLiteral("pinButton"));
        // Remembers the state behind the caption for the comparison in the next call.
        _pinButtonOn = _pinOn;
        _pinButtonBox->layout()->addWidget(_pinButton);
    }
    _darkSwitch->setOn(_dark);
}

void ProfilePage::placeList() {
    // A resize can come before the first build, when there is no list yet.
    if (!_list) return;
    // The width of the whole window decides, not the page's own.
    const int margin = window()->width() >= kNarrowBelow ? kWideMargin : kNarrowMargin;
    static_cast<CentredColumn *>(_list.data())->setMargin(margin);
}

QCoro::Task<> ProfilePage::loadPin() {
    const QString id = userId();
    if (id.isEmpty()) co_return;
    QPointer<ProfilePage> self(this);
    try {
        const bool on = co_await PinLock::instance().has(id);
        if (!self) co_return;
        _pinOn = on;
        rebuild();
    } catch (const std::exception &error) {
        // A failed lookup is logged without a toast and leaves `_pinOn` as it was.
        qWarning() << "PROFILE_PIN:" << LogText::kindOf(error);
    }
}

QCoro::Task<> ProfilePage::changePin() {
    const QString id = userId();
    if (id.isEmpty()) co_return;
    QPointer<ProfilePage> self(this);
    co_await showPinSettings(this, id);
    // The state is read back from the lock instead of being taken from the dialog's outcome. Until
    // the check below just the local id is used, as the page may have been closed during either
    // wait.
    const bool on = co_await PinLock::instance().has(id);
    if (!self) co_return;
    _pinOn = on;
    rebuild();
}

QCoro::Task<> ProfilePage::_saveName() {
    // A second press while a save is running does nothing.
    if (_saving) co_return;
    QPointer<ProfilePage> self(this);
    _saving = true;
    rebuild();
    // What the two writes need is copied into locals first, so they can run to the end even if the
    // page is closed in between.
    const QString name = (_name ? _name->text() : _nameText).trimmed();
    const QString id = userId();
    const QPointer<AppSession> session = _config.session;
    bool saved = false;
    try {
        // Thrown inside the try so that a missing session goes the way of a failed call: logged,
        // then the error toast.
        if (!session) throw std::runtime_error("no session");
        co_await session->updateUserData(fullNameData(name));
        // Reached when the call did not throw. This flag decides whether the second write is tried
        // and which toast is shown.
        saved = true;
    } catch (const std::exception &error) {
        qWarning() << "PROFILE_NAME:" << LogText::kindOf(error);
    }
    if (saved) {
        // The sign-in service holds the name that counts; the table's copy may lag behind.
        try {
            co_await BackendClient::instance()
                .from(QStringLiteral("profiles"))
                .eq(QStringLiteral("id"), id.toStdString())
                .update(fullNameData(name));
        } catch (const std::exception &error) {
            // `saved` stays true, so the user is still told that the name was saved.
            qWarning() << "PROFILE_NAME_TABLE:" << LogText::kindOf(error);
        }
    }
    if (!self) co_return;
    const S s = StringsX::s(this);
    if (saved) {
        showVToast(this, s.saved());
    } else {
        showVToast(this, s.somethingWrong(), true);
    }
    // Success and failure both free the button; after a failure the typed name is still in the
    // field for another try.
    _saving = false;
    rebuild();
}

QCoro::Task<> ProfilePage::leave(QString companyId, QString companyName) {
    // One flag serves the whole list, so a press on another company's button is ignored as well.
    if (_leaving) co_return;
    QPointer<ProfilePage> self(this);
    // One leave at a time, from the press on.
    _leaving = true;
    // Runs inside confirmLeaving(), after the user's yes and before the session's call. It holds
    // the guarded pointer because the page may be gone by then.
    std::function<void()> onConfirmed = [self, companyId] {
        if (!self) return;
        // Looked up by id at this moment rather than captured at the press, because a language
        // change while the dialog is open makes new buttons.
        if (QPointer<VButton> pressed = self->_leaveButtons[companyId]) pressed->setBusy(true);
    };
    const bool left = co_await confirmLeaving(this, _config.session, companyId, companyName, std::move(onConfirmed));
    if (!self) co_return;
    _leaving = false;
    // Reached after a cancel, a failure and a success alike. An entry can be null, since looking
    // up an id that has no button adds an empty one.
    for (auto &[id, button] : _leaveButtons) {
        if (button) button->setBusy(false);
    }
    // The session has moved to the company that is current now, or to none.
    if (left) Navigator::dismiss(this);
}

void ProfilePage::toggleDark(bool on) {
    // The new state is stored and shown on the page before the callback hears of it; without a
    // callback the change stays on the page.
    _dark = on;
    rebuild();
    if (_config.onDark) _config.onDark(on);
}

void ProfilePage::signOut() {
    PinLock::instance().reset();
    // Copied out first, because the page may be gone once it is dismissed. After that step no
    // member is read, and the copy moves on into the frame of runDetached().
    auto action = _config.onSignOut;
    Navigator::dismiss(this);
    if (action) runDetached(std::move(action), "SIGN_OUT:");
}

void ProfilePage::deleteAccount() {
    // Copied before the page is dismissed, as in signOut(); here the PIN lock is not reset.
    auto action = _config.onDeleteAccount;
    Navigator::dismiss(this);
    if (action) runDetached(std::move(action), "DELETE_ACCOUNT:");
}

void ProfilePage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VThemeX::v().bg);
}

void ProfilePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A resize can carry the window across the kNarrowBelow limit, which changes the margin.
    placeList();
}

void ProfilePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Showing the page again later keeps its widgets and what was typed in them.
    if (!_built) build();
    placeList();
}

void ProfilePage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first show there is nothing to replace; build() reads the language that applies
    // when it runs.
    if (event->type() == QEvent::LanguageChange && _built) build();
}

QCoro::Task<> openProfile(QWidget *context, bool dark, std::function<void(bool)> onDark,
                          std::function<QCoro::Task<>()> onDeleteAccount,
                          std::function<QCoro::Task<>()> onSignOut, AppSession *session) {
    Navigator *navigator = Navigator::of(context);
    // Without a navigator for `context` nothing is opened and the task ends at once.
    if (navigator == nullptr) co_return;
    OverlayLayer::Options options;
    options.dim = 0;
    options.fadeMs = 0;
    // Answers with the full area; with no dimming and no fade the overlay then looks like a page
    // of its own.
    options.placement = [](const QRect &area, QWidget *) { return area; };
    // The page reads the language of the screen it opened from.
    auto *scope = new StringsScope(StringsX::s(context));
    scope->setChild(new ProfilePage({.session = session,
                                     .dark = dark,
                                     .onDark = std::move(onDark),
                                     .onSignOut = std::move(onSignOut),
                                     .onDeleteAccount = std::move(onDeleteAccount)},
                                    scope));
    // A caller that awaits this task goes on when the navigator's own task has ended.
    co_await navigator->open(new OverlayLayer(scope, options));
}

} // namespace tesmaro
