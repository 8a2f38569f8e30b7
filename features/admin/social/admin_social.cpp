/*
 * Shows the social calendar with its Meta connection, filter chips and posts by day, and runs the
 * operator's actions on it. load() reads account and posts together into _account and _posts, and
 * refresh() draws from those fields. A change goes to the backend first, is followed by a load()
 * and only then reported in a toast, so the screen shows what was stored. The coroutines that
 * touch members after a wait hold a QPointer and check it first, as the widget may be gone by
 * then. _busy holds the ids being published and marks both rows and open dialogs.
 */
#include "features/admin/social/admin_social.h"

#include "core/clock.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/no_row_error.h"
#include "data/when_all.h"
#include "features/admin/admin_panel.h"
#include "features/admin/social/social_calendar.h"
#include "features/admin/social/social_icons.h"
#include "features/admin/social/social_post_dialog.h"
#include "features/admin/social/social_post_editor.h"
#include "features/admin/social/social_post_row.h"
#include "shared/hairline.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/url_launcher.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_spinner.h"
#include "shared/v_toggle_switch.h"
#include "shared/v_wrap_layout.h"
#include "shared/web_images.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// A selectable chip of the filter row.
class FilterChip : public QWidget {
public:
    FilterChip(std::function<void()> onPress, QWidget *parent) : QWidget(parent), _onPress(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
    }
    void set(const QString &text, bool selected) {
        // The accessible name is also the store of the painted text, so this compares with what is
        // on screen and spares a repaint when a refresh changes nothing.
        if (text == accessibleName() && selected == _selected) return;
        _selected = selected;
        setAccessibleName(text);
        // The 28 pixels leave 14 on each side, since the text is painted centred.
        setFixedWidth(int(VPaint::textWidth(VText::bodyS, text)) + 28);
        update();
    }
    [[nodiscard]] bool selected() const { return _selected; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Acts on release inside the chip, so a press can be called off by dragging away before
        // letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPress) _onPress();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        // The half-pixel inset keeps the one-pixel border sharp and inside the widget. A radius of
        // 16, half the height of 32, gives fully round ends.
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, _selected ? p.accentSoft : p.surface, _selected ? p.accent : p.line, 1);
        VPaint::text(painter, QRectF(rect()), VText::bodyS, _selected ? p.accentInk : p.textSecondary, accessibleName(), Qt::AlignCenter);
    }

private:
    std::function<void()> _onPress;
    bool _selected = false;
};

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null; load() calls this only for an outcome that has an error. Anything not derived from
// std::exception reads as "?".
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("?");
}

// Goes through Clock::current(), as the "today" of refreshList() does, so stands and headings rest
// on the same clock.
qint64 nowMicros() { return SocialCalendar::micros(Clock::current().now()); }

// Gives an invalid time, without logging, for a value that is no text or does not parse. Text with
// milliseconds is tried first, then the plain ISO form.
QDateTime stamp(const Json &value) {
    if (!value.is_string()) return {};
    const QString text = QString::fromStdString(value.get<std::string>());
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
    return time.toLocalTime();
}

// Adds a caption with an empty value label below it and returns the value label, which
// refreshPanel() fills after each load.
VLabel *fact(QVBoxLayout *into, const QString &caption, QWidget *parent) {
    into->setSpacing(2);
    into->addWidget(new VLabel(caption, VText::bodyS, &VColors::textMuted, parent));
    auto *value = new VLabel(QString(), VText::weight(VText::body, 500), &VColors::text, parent);
    into->addWidget(value);
    return value;
}

} // namespace

AdminSocial::AdminSocial(std::shared_ptr<SocialBackend> backend, QWidget *parent) : QWidget(parent), _backend(std::move(backend)) {
    setObjectName(QStringLiteral("adminSocial"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);
    _spinner = new VSpinner(22, 2.5, &VColors::textMuted, this);
    _spinner->setObjectName(QStringLiteral("socialSpinner"));
    _column->addWidget(_spinner, 0, Qt::AlignHCenter);
    _failure = new VLabel(QString(), VText::body, &VColors::danger, this);
    _failure->setObjectName(QStringLiteral("socialLoadError"));
    _failure->setAlignment(Qt::AlignHCenter);
    _column->addWidget(_failure);

    _content = new QWidget(this);
    auto *content = new QVBoxLayout(_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);

    // The connection panel.
    auto *panelBody = new QWidget(_content);
    auto *panelColumn = new QVBoxLayout(panelBody);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(10);
    _facts = new QWidget(panelBody);
    _facts->setObjectName(QStringLiteral("socialFacts"));
    auto *factsRow = new QHBoxLayout(_facts);
    factsRow->setContentsMargins(0, 0, 0, 0);
    factsRow->setSpacing(28);
    auto *page = new QVBoxLayout;
    _factPage = fact(page, QStringLiteral("Faqja në Facebook"), _facts);
    _factPage->setObjectName(QStringLiteral("socialFactPage"));
    auto *instagram = new QVBoxLayout;
    _factInstagram = fact(instagram, QStringLiteral("Instagram"), _facts);
    _factInstagram->setObjectName(QStringLiteral("socialFactInstagram"));
    auto *token = new QVBoxLayout;
    _factToken = fact(token, QStringLiteral("Tokeni"), _facts);
    _factToken->setObjectName(QStringLiteral("socialFactToken"));
    factsRow->addLayout(page);
    factsRow->addLayout(instagram);
    factsRow->addLayout(token);
    factsRow->addStretch(1);
    panelColumn->addWidget(_facts);
    _notChecked = new VLabel(QStringLiteral("Lidhja nuk është kontrolluar ende. Shtypni “Kontrollo lidhjen”."), VText::body,
                             &VColors::textSecondary, panelBody);
    _notChecked->setObjectName(QStringLiteral("socialNotChecked"));
    panelColumn->addWidget(_notChecked);
    _accountError = new VLabel(QString(), VText::bodyS, &VColors::danger, panelBody);
    _accountError->setObjectName(QStringLiteral("socialAccountError"));
    panelColumn->addWidget(_accountError);
    _hint = new VLabel(QStringLiteral("Aplikacioni “Tesmaro Social” te Meta duhet të jetë në modalitetin Live. Në Development postimet i "
                                      "shohin vetëm administratorët e aplikacionit."),
                       VText::bodyS, &VColors::textMuted, panelBody);
    _hint->setObjectName(QStringLiteral("socialHint"));
    panelColumn->addWidget(_hint);
    panelColumn->addWidget(new Hairline(Qt::Horizontal, panelBody));
    auto *autoRow = new QHBoxLayout;
    auto *autoTexts = new QVBoxLayout;
    autoTexts->setSpacing(2);
    autoTexts->addWidget(new VLabel(QStringLiteral("Postimi automatik"), VText::weight(VText::body, 500), &VColors::text, panelBody));
    _autoText = new VLabel(QString(), VText::bodyS, &VColors::textMuted, panelBody);
    _autoText->setObjectName(QStringLiteral("socialAutoText"));
    autoTexts->addWidget(_autoText);
    autoRow->addLayout(autoTexts, 1);
    // Starts as off; refreshPanel() sets it from the account. A tap only asks for the change
    // through setAuto(), and the account read afterwards decides what the switch shows.
    _autoSwitch = new VToggleSwitch(false, [this](bool wanted) { setAuto(wanted); }, panelBody);
    _autoSwitch->setObjectName(QStringLiteral("social-auto"));
    autoRow->addWidget(_autoSwitch, 0, Qt::AlignVCenter);
    panelColumn->addLayout(autoRow);
    _checkButton = new VButton({.label = QStringLiteral("Kontrollo lidhjen"),
                                .onPressed = [this] { check(); },
                                .kind = VButtonKind::secondary,
                                .icon = SocialIcons::sync()});
    _checkButton->setObjectName(QStringLiteral("socialCheck"));
    auto *panel = new AdminPanel(QStringLiteral("Lidhja me Meta"), panelBody, 0, _checkButton, _content);
    panel->setObjectName(QStringLiteral("socialConnection"));
    content->addWidget(panel);

    // The filter chips.
    auto *chips = new QWidget(_content);
    chips->setObjectName(QStringLiteral("socialChips"));
    auto *chipRow = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, chips);
    // Chip i stands for kSocialFilters[i]. refreshList() relies on this order when it pairs chips
    // with their counts.
    for (std::size_t i = 0; i < kSocialFilters.size(); ++i) {
        auto *chip = new FilterChip([this, i] { setFilter(kSocialFilters[i]); }, chips);
        chip->setObjectName(QStringLiteral("socialChip%1").arg(i));
        chipRow->addWidget(chip);
        _chips.push_back(chip);
    }
    content->addWidget(chips);
    _list = new QWidget(_content);
    _list->setObjectName(QStringLiteral("socialList"));
    // A layout made with a widget as parent installs itself there, which is why refreshList() can
    // take it back from _list->layout() as a QVBoxLayout.
    new QVBoxLayout(_list);
    _list->layout()->setContentsMargins(0, 0, 0, 0);
    _list->layout()->setSpacing(8);
    content->addWidget(_list);
    _column->addWidget(_content);

    _timer.setObjectName(QStringLiteral("socialTimer"));
    _timer.setInterval(kTickMs);
    connect(&_timer, &QTimer::timeout, this, &AdminSocial::tick);
    // Runs for as long as the widget lives, but tick() reads from the backend only while a post is
    // being published.
    _timer.start();
    // Comes after all widgets are made, because it touches them. With nothing loaded yet it shows
    // the spinner. The task of load() is not awaited; a QCoro task starts at once and runs on by
    // itself.
    refresh();
    load();
}

AdminSocial::~AdminSocial() { _timer.stop(); }

// False until the first load has been applied, so nothing counts as automatic before the account
// is known.
bool AdminSocial::autoOn() const { return _account && SocialCalendar::autoOn(*_account); }

SocialStand AdminSocial::standOf(const Json &post) const { return SocialCalendar::stand(post, nowMicros(), autoOn()); }

// Returns a copy, which stays valid when a later load() replaces _posts. None when nothing is
// loaded or the id is no longer there.
std::optional<Json> AdminSocial::post(const QString &id) const {
    if (!_posts) return std::nullopt;
    for (const Json &post : *_posts) {
        if (SocialCalendar::text(post, "id") == id) return post;
    }
    return std::nullopt;
}

// Works on the posts already held; changing the filter does not read from the backend.
void AdminSocial::setFilter(SocialFilter filter) {
    _filter = filter;
    refreshList();
}

QCoro::Task<> AdminSocial::load() {
    QPointer<AdminSocial> self(this);
    // Numbers the loads in the order they start, as ticks and actions can make them overlap. If
    // load 2 is applied while load 1 still waits, _loadApplied is 2 and load 1 is then dropped,
    // its failure included.
    const quint64 number = ++_loadsStarted;
    std::shared_ptr<SocialBackend> backend = _backend;
    std::vector<QCoro::Task<Json>> reads;
    reads.push_back(backend->account());
    // The backend is passed as a parameter, not captured: captures live in the lambda object,
    // which is gone after this statement, while parameters are copied into the coroutine's frame.
    reads.push_back([](std::shared_ptr<SocialBackend> from) -> QCoro::Task<Json> {
        std::vector<Json> rows = co_await from->posts();
        co_return Json(std::move(rows));
    }(backend));
    // Both reads have ended here, each with a value or an error, so account and posts can be
    // applied together.
    std::vector<WhenAll::Settled<Json>> outcomes = co_await WhenAll::settle(std::move(reads));
    if (!self) co_return;
    // A load that started earlier than one already applied is older news: dropped.
    if (number < _loadApplied) co_return;
    // One failed read discards both. _account and _posts keep their last values, so a failed
    // reload leaves the calendar on screen; the error label shows only when nothing was ever
    // loaded.
    for (const auto &outcome : outcomes) {
        if (outcome.error) {
            _loadError = failureText(outcome.error);
            refresh();
            co_return;
        }
    }
    _loadApplied = number;
    Json account = *outcomes[0].value;
    // refreshPanel() looks up keys with value(), which needs an object, so anything else is stored
    // as an empty one. Rows that are no objects are dropped below for the same reason.
    _account = account.is_object() ? account : Json::object();
    std::vector<Json> rows;
    for (Json &row : *outcomes[1].value) {
        if (row.is_object()) rows.push_back(std::move(row));
    }
    _posts = SocialCalendar::sorted(std::move(rows));
    _loadError.reset();
    refresh();
}

// Polls while the loaded posts include one with the status "publishing", and goes quiet once a
// load shows none. Ticks may start a load before the last one has ended; the numbering in load()
// sorts that out.
void AdminSocial::tick() {
    if (!_posts) return;
    const bool publishing = std::any_of(_posts->begin(), _posts->end(),
                                        [](const Json &post) { return SocialCalendar::text(post, "status") == QLatin1String("publishing"); });
    if (publishing) load();
}

// The flag keeps a second check() from starting, and the button shows the same state.
// refreshPanel() sets the button from the flag again, so a load in the middle of a check does not
// clear it.
void AdminSocial::setChecking(bool checking) {
    _checking = checking;
    _checkButton->setBusy(checking);
}

QCoro::Task<> AdminSocial::check() {
    if (_checking) co_return;
    QPointer<AdminSocial> self(this);
    setChecking(true);
    // Carries the message out of the catch block, where co_await is not allowed. The other actions
    // use the same pattern.
    std::optional<QString> failure;
    Json answer;
    try {
        const Json body{{"action", "status"}};
        answer = co_await _backend->call(body);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        showVToast(this, QStringLiteral("Nuk u kontrollua (") + *failure + QLatin1Char(')'), true);
    } else {
        // The account is read again before the verdict appears, so the panel and the toast are
        // seen together. The check counts as running until this load has ended.
        co_await load();
        if (!self) co_return;
        // Only a JSON true counts as success; a missing "ok" or any other value leads to the error
        // text of the answer.
        if (answer.value("ok", Json()) == Json(true)) {
            showVToast(this, QStringLiteral("Lidhja me Meta punon."));
        } else {
            showVToast(this, SocialCalendar::text(answer, "error"), true);
        }
    }
    // The early returns above skip this only when the widget is gone, so the button of a living
    // widget never stays busy.
    setChecking(false);
}

QCoro::Task<> AdminSocial::setAuto(bool on) {
    QPointer<AdminSocial> self(this);
    // Only turning on asks first, as posts may then go out by themselves. Turning off is written
    // at once.
    if (on) {
        std::vector<SocialStand> stands;
        const std::vector<Json> posts = _posts.value_or(std::vector<Json>());
        for (const Json &post : posts) stands.push_back(standOf(post));
        const bool yes = co_await confirm(QStringLiteral("Ta ndezim postimin automatik?"),
                                          SocialCalendar::autoConfirmBody(posts, stands, nowMicros()), QStringLiteral("Ndize"));
        if (!self || !yes) co_return;
    }
    std::optional<QString> failure;
    try {
        co_await _backend->setAuto(on);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        showVToast(this, QStringLiteral("Nuk u ruajt (") + *failure + QLatin1Char(')'), true);
        co_return;
    }
    co_await load();
    if (!self) co_return;
    showVToast(this, on ? QStringLiteral("Postimi automatik u ndez.") : QStringLiteral("Postimi automatik u ndal."));
}

// The texts are taken by value because the coroutine may still need them after the caller's
// temporaries are gone.
QCoro::Task<bool> AdminSocial::confirm(QString title, QString body, QString button) {
    auto *text = new VLabel(body, VText::body, &VColors::textSecondary);
    text->setObjectName(QStringLiteral("socialConfirmBody"));
    auto *cancel = new VButton({.label = QStringLiteral("Anulo"), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("socialConfirmCancel"));
    // Each button closes the dialog with its own answer, false here and true below, and
    // showVDialog<bool>() hands it back.
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *yes = new VButton({.label = button, .kind = VButtonKind::accent});
    yes->setObjectName(QStringLiteral("socialConfirmYes"));
    yes->setOnPressed([yes] { popVDialog(yes, true); });
    std::vector<QWidget *> actions{cancel, yes};
    const std::optional<bool> answer = co_await showVDialog<bool>(this, text, title, std::move(actions));
    // A dialog closed without either button gives no answer, which counts as no.
    co_return answer.value_or(false);
}

QCoro::Task<> AdminSocial::detail(Json post) {
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) co_return;
    auto *dialog = new SocialPostDialog(this, post);
    auto *frame = new VDialogFrame(SocialCalendar::text(post, "title"), dialog, {dialog->actions()});
    frame->setMaxWidth(720);
    // Entries whose dialog has been destroyed read as null and are dropped here, so the list does
    // not grow with each post opened. setBusyId() uses it to reach the dialogs still open.
    _dialogs.erase(std::remove_if(_dialogs.begin(), _dialogs.end(), [](const auto &open) { return open.isNull(); }), _dialogs.end());
    _dialogs.emplace_back(dialog);
    co_await navigator->open(new OverlayLayer(frame, VDialogFrame::layerOptions()));
}

QCoro::Task<> AdminSocial::update(Json post, Json columns, QString done, Json expected) {
    QPointer<AdminSocial> self(this);
    // Written only over the state that was shown: a post changed meanwhile is left alone.
    Json filter = expected.is_object() ? expected : Json::object();
    // The shown status is always part of the condition, on top of what the caller expects. For a
    // post shown as "failed" the filter holds status "failed"; if it has turned to "publishing"
    // meanwhile, no row matches and NoRowError follows.
    filter["status"] = post.value("status", Json());
    bool changed = false;
    std::optional<QString> failure;
    try {
        co_await _backend->updatePost(SocialCalendar::text(post, "id"), columns, filter);
    } catch (const NoRowError &) {
        changed = true;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        showVToast(this, QStringLiteral("Nuk u ruajt (") + *failure + QLatin1Char(')'), true);
        co_return;
    }
    // Loads after a missed match too, so the list already shows the post's new state when the
    // toast points to it.
    co_await load();
    if (!self) co_return;
    if (changed) {
        showVToast(this, QStringLiteral("Postimi ndryshoi ndërkohë, ndaj nuk u ruajt. Shihni gjendjen e tij të re."), true);
        co_return;
    }
    showVToast(this, done);
}

QCoro::Task<> AdminSocial::edit(Json post) {
    QPointer<AdminSocial> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) co_return;
    auto *editor = new SocialPostEditor(post);
    auto *frame = new VDialogFrame(QStringLiteral("Ndrysho postimin"), editor, editor->actions());
    frame->setMaxWidth(640);
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(frame, VDialogFrame::layerOptions()));
    // No answer or an empty one means the editor was closed without saving, and nothing is
    // written.
    if (!self || !answer || !answer->has_value()) co_return;
    // The pointer form of any_cast gives null for another type instead of throwing. The pointer
    // leads into `answer`, which lives in this coroutine's frame until update() has ended.
    const Json *columns = std::any_cast<Json>(&*answer);
    if (columns == nullptr) co_return;
    co_await update(post, *columns, QStringLiteral("U ruajt."));
}

QCoro::Task<> AdminSocial::publish(Json post) {
    QPointer<AdminSocial> self(this);
    const QString id = SocialCalendar::text(post, "id");
    // One publish at a time for each post; other posts can be published alongside.
    if (_busy.contains(id)) co_return;
    // Nothing would go out: said before anything is asked or sent.
    if (!SocialCalendar::flag(post, "to_fb") && !SocialCalendar::flag(post, "to_ig")) {
        showVToast(this, QStringLiteral("Zgjidhni të paktën një kanal."), true);
        co_return;
    }
    // A failed post is sent again with "force" true, any other with false. The same flag picks the
    // wording of the question and its button.
    const bool retry = SocialCalendar::text(post, "status") == QLatin1String("failed");
    const bool yes = co_await confirm(retry ? QStringLiteral("Ta provojmë prapë?") : QStringLiteral("Ta postojmë tani?"),
                                      SocialCalendar::publishConfirmBody(post, retry),
                                      retry ? QStringLiteral("Provo prapë") : QStringLiteral("Posto tani"));
    // The id is tested again because the question may have stood open while the same post was
    // started from elsewhere.
    if (!self || !yes || _busy.contains(id)) co_return;
    // Marked before the request, so the row and any open dialog of this post show it while the
    // call runs.
    setBusyId(id, true);
    std::optional<QString> failure;
    Json answer;
    try {
        const Json body{{"action", "publish"}, {"id", post.value("id", Json())}, {"force", retry}};
        answer = co_await _backend->call(body);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    // Loads after a failure as well: an exception does not tell how far the backend had come, so
    // the stored state is fetched before reporting.
    co_await load();
    if (!self) co_return;
    if (failure) {
        showVToast(this, QStringLiteral("Nuk u postua (") + *failure + QLatin1Char(')'), true);
    } else {
        const SocialCalendar::Report report = SocialCalendar::publishReport(answer);
        showVToast(this, report.text, report.error);
    }
    // Cleared last, after the load, so the post does not look ready again while the list still
    // holds its old state.
    setBusyId(id, false);
}

void AdminSocial::copy(const QString &text, const QString &label) {
    QGuiApplication::clipboard()->setText(text);
    showVToast(this, label + QStringLiteral(" u kopjua."));
}

void AdminSocial::open(const QString &address) {
    // An address that is not accepted as a web address is ignored without a message.
    if (!WebImages::webAddress(address)) return;
    // A coroutine of its own that owns the address and touches nothing of the widget, so it can
    // outlive it. Nobody awaits it, so errors end in the catch-all.
    [](QUrl url) -> QCoro::Task<> {
        try {
            co_await UrlLauncher::launch(std::move(url));
        } catch (...) {
        }
    }(QUrl(address));
}

// Keeps three places in step: the set that guards publish(), the open dialogs of this post, and
// the rows, which refreshList() marks from the set.
void AdminSocial::setBusyId(const QString &id, bool busy) {
    if (busy) {
        _busy.insert(id);
    } else {
        _busy.remove(id);
    }
    for (const auto &dialog : _dialogs) {
        if (dialog && dialog->id() == id) dialog->setBusy(busy);
    }
    refreshList();
}

// Chooses one of three views: the spinner before the first result, the error when the first load
// failed, and the content once posts are held. A later failure does not leave the content view.
void AdminSocial::refresh() {
    const bool loaded = _posts.has_value();
    _spinner->setVisible(!loaded && !_loadError);
    _failure->setVisible(!loaded && _loadError.has_value());
    if (!loaded && _loadError) _failure->setText(QStringLiteral("Kalendari nuk u ngarkua (") + *_loadError + QLatin1Char(')'));
    _content->setVisible(loaded);
    if (!loaded) return;
    refreshPanel();
    refreshList();
}

// Needs loaded posts, as it reads *_posts below; refresh() calls it only after checking that.
void AdminSocial::refreshPanel() {
    const Json account = _account.value_or(Json::object());
    const bool checked = SocialCalendar::present(account, "checked_at");
    _checkButton->setBusy(_checking);
    _facts->setVisible(checked);
    _notChecked->setVisible(!checked);
    const QString page = SocialCalendar::text(account, "page_name");
    _factPage->setText(page.isEmpty() ? QStringLiteral("–") : page);
    const QString user = SocialCalendar::text(account, "ig_username");
    _factInstagram->setText(user.isEmpty() ? QStringLiteral("–") : QStringLiteral("@") + user);
    const QDateTime expires = stamp(account.value("token_expires_at", Json()));
    _factToken->setText(!SocialCalendar::present(account, "token_expires_at") ? QStringLiteral("pa afat")
                                                                               : QStringLiteral("deri më ") + expires.toString(QStringLiteral("dd.MM.yyyy")));
    const bool failing = SocialCalendar::present(account, "error");
    _accountError->setVisible(failing);
    _accountError->setText(SocialCalendar::text(account, "error"));
    const bool anyDone = std::any_of(_posts->begin(), _posts->end(), [](const Json &post) {
        return SocialCalendar::text(post, "fb_state") == QLatin1String("done") || SocialCalendar::text(post, "ig_state") == QLatin1String("done");
    });
    // The hint about the Live mode shows only while it can explain something: the connection has
    // been checked and reports no error, yet no post is marked "done" on Facebook or Instagram.
    _hint->setVisible(checked && !failing && !anyDone);
    const bool on = autoOn();
    _autoText->setText(on ? QStringLiteral("Postimet dalin vetë në orën e tyre. Story-t me sondazh ose link dhe LinkedIn-i mbeten me dorë.")
                          : QStringLiteral("I ndalur: asgjë nuk del pa e shtypur ju “Posto tani”."));
    _autoSwitch->setOn(on);
}

// Works in two passes. The first rebuilds the widgets, but only if the listed days or posts differ
// from the last time; the second writes the current data into whatever widgets are there. A tick
// that changes only a status therefore keeps the rows.
void AdminSocial::refreshList() {
    if (!_posts) return;
    const std::vector<Json> &posts = *_posts;
    // One moment for the whole pass, so stands, counts and groups cannot disagree about a post
    // that falls due in between.
    const qint64 now = nowMicros();
    const std::vector<SocialCalendar::Facts> facts = SocialCalendar::facts(posts);
    const bool on = autoOn();
    std::vector<SocialStand> stands;
    stands.reserve(posts.size());
    // posts, facts and stands run in parallel: index i means the same post in all three, and the
    // indexes in a day's list point into them too.
    for (std::size_t i = 0; i < posts.size(); ++i) stands.push_back(SocialCalendar::stand(posts[i], facts[i], now, on));
    const std::array<int, 6> counts = SocialCalendar::counts(posts, facts, stands, now);
    for (std::size_t i = 0; i < _chips.size(); ++i) {
        // The cast holds because the constructor puts nothing but FilterChips in _chips. counts[i]
        // belongs to the filter at the same index.
        static_cast<FilterChip *>(_chips[i])->set(socialFilterLabel(kSocialFilters[i]) + QStringLiteral(" · ") + QString::number(counts[i]),
                                                  kSocialFilters[i] == _filter);
    }
    const std::vector<SocialCalendar::Day> days = SocialCalendar::group(posts, facts, stands, _filter, now);
    const QDate today = Clock::current().now().toLocalTime().date();
    // A text key of what is listed. Two days with posts a, b and c give "today|3/day1,a,b/day2,c".
    // Today's date is part of it because the heading mark "Sot" has to move to another day at
    // midnight.
    QString shape = today.toString(Qt::ISODate) + QLatin1Char('|') + QString::number(posts.size());
    for (const auto &day : days) {
        shape += QLatin1Char('/') + day.date.toString(Qt::ISODate);
        for (std::size_t index : day.posts) shape += QLatin1Char(',') + SocialCalendar::text(posts[index], "id");
    }
    if (days.empty()) shape += posts.empty() ? QStringLiteral("#empty") : QStringLiteral("#none");
    auto *layout = static_cast<QVBoxLayout *>(_list->layout());
    if (shape != _listShape) {
        // What is listed changed: the rows are made anew.
        _listShape = shape;
        // Old widgets are hidden at once but deleted only back in the event loop, so a row whose
        // own handler led here is not destroyed while that handler still runs.
        for (QWidget *old : _list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            layout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        // Emptied together with the widgets, because the second pass finds rows and themes by
        // their position in these lists.
        _rows.clear();
        _themes.clear();
        if (days.empty()) {
            auto *empty = new VLabel(posts.empty() ? QStringLiteral("Kalendari është bosh.") : QStringLiteral("Asnjë postim në këtë pamje."),
                                     VText::body, &VColors::textMuted, _list);
            empty->setObjectName(QStringLiteral("socialEmpty"));
            empty->setAlignment(Qt::AlignHCenter);
            layout->addWidget(empty);
        }
        int dayIndex = 0;
        for (const auto &day : days) {
            auto *heading = new QWidget(_list);
            heading->setObjectName(QStringLiteral("socialDay%1").arg(dayIndex++));
            auto *headRow = new QHBoxLayout(heading);
            headRow->setContentsMargins(0, 10, 0, 0);
            headRow->setSpacing(10);
            auto *name = new VLabel((day.date == today ? QStringLiteral("Sot · ") : QString()) + SocialCalendar::dayName(day.date), VText::headingS,
                                    &VColors::text, heading);
            name->setObjectName(QStringLiteral("socialDayName"));
            headRow->addWidget(name, 0, Qt::AlignBottom);
            auto *theme = new VLabel(QString(), VText::bodyS, &VColors::textMuted, heading);
            theme->setObjectName(QStringLiteral("socialDayTheme"));
            theme->setMaxLines(1);
            headRow->addWidget(theme, 1, Qt::AlignBottom);
            layout->addWidget(heading);
            _themes.emplace_back(theme);
            for (std::size_t index : day.posts) {
                const QString id = SocialCalendar::text(posts[index], "id");
                auto *row = new SocialPostRow(
                    [this, id] {
                        // The row keeps the id, not the post, and looks it up when pressed, so the
                        // dialog opens with the latest loaded data. If the post is gone, nothing
                        // opens.
                        if (const std::optional<Json> found = post(id)) detail(*found);
                    },
                    _list);
                row->setObjectName(QStringLiteral("social-") + id);
                layout->addWidget(row);
                _rows.emplace_back(row);
            }
        }
    }
    // Counts on across the days: with two posts on the first day and one on the second, the rows
    // are 0, 1 and 2. This matches the order in which they were made above.
    std::size_t rowIndex = 0;
    for (std::size_t d = 0; d < days.size(); ++d) {
        // The theme of a day is taken from its first post, so group() must not return a day
        // without posts.
        if (d < _themes.size() && _themes[d]) _themes[d]->setText(SocialCalendar::text(posts[days[d].posts.front()], "theme"));
        for (std::size_t index : days[d].posts) {
            if (rowIndex < _rows.size() && _rows[rowIndex]) {
                const Json &post = posts[index];
                _rows[rowIndex]->setPost(post, stands[index], _busy.contains(SocialCalendar::text(post, "id")));
            }
            // Moves on even when a row was skipped, so the rows after it still get their own
            // posts.
            ++rowIndex;
        }
    }
}

} // namespace tesmaro
