/*
 * Loads the account row and the posts side by side, keeps the last good pair, and runs the actions
 * on them. After its backend call succeeds, an action reloads through load() before its toast, so
 * the message appears over fresh data. changed() and busyChanged() tell the views when to draw
 * again. The desk and the starting widget can both be destroyed during a co_await, so the actions
 * watch them through QPointers and stop once the desk is gone. While a view is attached, a timer
 * repeats the load for as long as a post is being published.
 */
#include "features/admin/social/social_desk.h"

#include "core/clock.h"
#include "core/v_text.h"
#include "data/no_row_error.h"
#include "data/when_all.h"
#include "features/admin/social/social_calendar.h"
#include "features/admin/social/social_post_editor.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/url_launcher.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/web_images.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>

namespace tesmaro {
namespace {

// An exception_ptr can only be read by throwing it again; something other than a std::exception
// carries no text and becomes "?".
QString deskFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("?");
}

qint64 deskNowMicros() { return SocialCalendar::micros(Clock::current().now()); }

} // namespace

SocialDesk::SocialDesk(std::shared_ptr<SocialBackend> backend, QWidget *host) : _backend(std::move(backend)), _host(host) {
    _timer.setObjectName(QStringLiteral("socialTimer"));
    _timer.setInterval(kTickMs);
    connect(&_timer, &QTimer::timeout, this, &SocialDesk::tick);
}

SocialDesk::~SocialDesk() { _timer.stop(); }

void SocialDesk::attach() {
    // Only the step from 0 to 1 starts the timer: a second view leaves it running, so its 20
    // seconds do not begin anew.
    if (_views++ == 0) _timer.start();
}

void SocialDesk::detach() {
    // Held at zero, because after an extra detach() a count of -1 would keep the next attach()
    // from starting the timer.
    if (--_views <= 0) {
        _views = 0;
        _timer.stop();
    }
}

bool SocialDesk::autoOn() const { return _account && SocialCalendar::autoOn(*_account); }

// Worked out at each call, since the present time and autoOn() both go into it; a kept result
// would go stale without any reload.
SocialStand SocialDesk::standOf(const Json &post) const { return SocialCalendar::stand(post, deskNowMicros(), autoOn()); }

// Returns a copy, so the caller's post survives a later load() that replaces the list. None before
// the first applied load.
std::optional<Json> SocialDesk::post(const QString &id) const {
    if (!_posts) return std::nullopt;
    for (const Json &post : *_posts) {
        if (SocialCalendar::text(post, "id") == id) return post;
    }
    return std::nullopt;
}

void SocialDesk::setFilter(SocialFilter filter) {
    _filter = filter;
    Q_EMIT changed();
}

QWidget *SocialDesk::toastTarget(const QPointer<QWidget> &from) const {
    // A QPointer turns null when its widget is destroyed. The host may be gone too; then toast()
    // shows nothing.
    if (from) return from.data();
    return _host.data();
}

void SocialDesk::toast(const QPointer<QWidget> &from, const QString &text, bool error) const {
    if (QWidget *target = toastTarget(from)) showVToast(target, text, error);
}

QCoro::Task<> SocialDesk::load() {
    QPointer<SocialDesk> self(this);
    // Numbers follow the order of starting. If load 1 is slow and load 2 is applied first,
    // _loadApplied is 2, and load 1 stops below because 1 < 2.
    const quint64 number = ++_loadsStarted;
    // This copy lives in the coroutine's frame, so the backend outlasts both reads even when the
    // desk is destroyed meanwhile.
    std::shared_ptr<SocialBackend> backend = _backend;
    std::vector<QCoro::Task<Json>> reads;
    reads.push_back(backend->account());
    // The backend is passed as a parameter, not captured: parameters are kept in the coroutine's
    // frame, while this temporary closure is gone before the read ends.
    reads.push_back([](std::shared_ptr<SocialBackend> from) -> QCoro::Task<Json> {
        std::vector<Json> rows = co_await from->posts();
        co_return Json(std::move(rows));
    }(backend));
    std::vector<WhenAll::Settled<Json>> outcomes = co_await WhenAll::settle(std::move(reads));
    if (!self) co_return;
    // A load that started earlier than one already applied is older news: dropped.
    if (number < _loadApplied) co_return;
    // Nothing is stored unless both reads succeeded, so account and posts come from the same load.
    // After a failure the older data stays, with _loadError beside it, and _loadApplied is not
    // raised.
    for (const auto &outcome : outcomes) {
        if (outcome.error) {
            _loadError = deskFailureText(outcome.error);
            Q_EMIT changed();
            co_return;
        }
    }
    _loadApplied = number;
    Json account = *outcomes[0].value;
    // Anything but an object becomes an empty one, so _account is set after every applied load.
    // The outcomes stand in the order of `reads`: 0 the account, 1 the posts.
    _account = account.is_object() ? account : Json::object();
    std::vector<Json> rows;
    for (Json &row : *outcomes[1].value) {
        if (row.is_object()) rows.push_back(std::move(row));
    }
    _posts = SocialCalendar::sorted(std::move(rows));
    _loadError.reset();
    Q_EMIT changed();
}

void SocialDesk::tick() {
    if (!_posts) return;
    const bool publishing = std::any_of(_posts->begin(), _posts->end(),
                                        [](const Json &post) { return SocialCalendar::text(post, "status") == QLatin1String("publishing"); });
    // Not awaited: the load runs on by itself after the tick returns, and the numbering in load()
    // settles any overlap with another one.
    if (publishing) load();
}

void SocialDesk::setChecking(bool checking) {
    _checking = checking;
    Q_EMIT changed();
}

QCoro::Task<> SocialDesk::check(QWidget *from) {
    if (_checking) co_return;
    QPointer<SocialDesk> self(this);
    const QPointer<QWidget> origin(from);
    // Stays set through the reload and the toast, so that a second press is refused until the new
    // data is in.
    setChecking(true);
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
        toast(origin, QStringLiteral("Nuk u kontrollua (") + *failure + QLatin1Char(')'), true);
    } else {
        co_await load();
        if (!self) co_return;
        // Only the JSON value true is success; a missing "ok" reads as null and leads to the
        // answer's error text.
        if (answer.value("ok", Json()) == Json(true)) {
            toast(origin, QStringLiteral("Lidhja me Meta punon."));
        } else {
            toast(origin, SocialCalendar::text(answer, "error"), true);
        }
    }
    setChecking(false);
}

QCoro::Task<> SocialDesk::setAuto(bool on, QWidget *from) {
    QPointer<SocialDesk> self(this);
    const QPointer<QWidget> origin(from);
    // Only switching on asks first; switching off is sent at once.
    if (on) {
        std::vector<SocialStand> stands;
        const std::vector<Json> posts = _posts.value_or(std::vector<Json>());
        // stands[i] belongs to posts[i]; both are built from one copy of the list, which is empty
        // when nothing is loaded yet.
        for (const Json &post : posts) stands.push_back(standOf(post));
        const bool yes = co_await confirm(QStringLiteral("Ta ndezim postimin automatik?"),
                                          SocialCalendar::autoConfirmBody(posts, stands, deskNowMicros()), QStringLiteral("Ndize"), from);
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
        toast(origin, QStringLiteral("Nuk u ruajt (") + *failure + QLatin1Char(')'), true);
        co_return;
    }
    co_await load();
    if (!self) co_return;
    toast(origin, on ? QStringLiteral("Postimi automatik u ndez.") : QStringLiteral("Postimi automatik u ndal."));
}

// The texts are taken by value because the coroutine still needs them after its caller has moved
// on.
QCoro::Task<bool> SocialDesk::confirm(QString title, QString body, QString button, QWidget *from) {
    QWidget *context = toastTarget(QPointer<QWidget>(from));
    // With no widget to show the question on, the answer is no, so nothing is sent unasked.
    if (context == nullptr) co_return false;
    auto *text = new VLabel(body, VText::body, &VColors::textSecondary);
    text->setObjectName(QStringLiteral("socialConfirmBody"));
    auto *cancel = new VButton({.label = QStringLiteral("Anulo"), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("socialConfirmCancel"));
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *yes = new VButton({.label = button, .kind = VButtonKind::accent});
    yes->setObjectName(QStringLiteral("socialConfirmYes"));
    yes->setOnPressed([yes] { popVDialog(yes, true); });
    std::vector<QWidget *> actions{cancel, yes};
    const std::optional<bool> answer = co_await showVDialog<bool>(context, text, title, std::move(actions));
    // A dialog closed without either button gives no value, which also counts as no.
    co_return answer.value_or(false);
}

QCoro::Task<> SocialDesk::update(Json post, Json columns, QString done, Json expected, QWidget *from) {
    QPointer<SocialDesk> self(this);
    const QPointer<QWidget> origin(from);
    // Written only over the state that was shown: a post changed meanwhile is left alone.
    Json filter = expected.is_object() ? expected : Json::object();
    // The status joins whatever `expected` holds. Marking LinkedIn on a planned post, for example,
    // filters on li_done_at null and status "planned".
    filter["status"] = post.value("status", Json());
    bool changedMeanwhile = false;
    std::optional<QString> failure;
    try {
        co_await _backend->updatePost(SocialCalendar::text(post, "id"), columns, filter);
    } catch (const NoRowError &) {
        // No row matched the filter. This is kept apart from a failure because the reload below
        // must still run, to show what the post has become.
        changedMeanwhile = true;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        toast(origin, QStringLiteral("Nuk u ruajt (") + *failure + QLatin1Char(')'), true);
        co_return;
    }
    co_await load();
    if (!self) co_return;
    if (changedMeanwhile) {
        toast(origin, QStringLiteral("Postimi ndryshoi ndërkohë, ndaj nuk u ruajt. Shihni gjendjen e tij të re."), true);
        co_return;
    }
    toast(origin, done);
}

QCoro::Task<> SocialDesk::edit(Json post, QWidget *from) {
    QPointer<SocialDesk> self(this);
    const QPointer<QWidget> origin(from);
    Navigator *navigator = Navigator::of(toastTarget(origin));
    if (navigator == nullptr) co_return;
    auto *editor = new SocialPostEditor(post);
    auto *frame = new VDialogFrame(QStringLiteral("Ndrysho postimin"), editor, editor->actions());
    frame->setMaxWidth(640);
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(frame, VDialogFrame::layerOptions()));
    if (!self || !answer || !answer->has_value()) co_return;
    // The pointer form of any_cast gives null for another type instead of throwing; like an empty
    // answer, that ends the edit without a write.
    const Json *columns = std::any_cast<Json>(&*answer);
    if (columns == nullptr) co_return;
    // `origin` is used here, not `from`, since that widget may have been destroyed while the
    // editor was open. With an empty `expected`, only the status is checked.
    co_await update(post, *columns, QStringLiteral("U ruajt."), Json::object(), origin.data());
}

QCoro::Task<> SocialDesk::publish(Json post, QWidget *from) {
    QPointer<SocialDesk> self(this);
    const QPointer<QWidget> origin(from);
    const QString id = SocialCalendar::text(post, "id");
    if (_busy.contains(id)) co_return;
    // Nothing would go out: said before anything is asked or sent.
    if (!SocialCalendar::flag(post, "to_fb") && !SocialCalendar::flag(post, "to_ig")) {
        toast(origin, QStringLiteral("Zgjidhni të paktën një kanal."), true);
        co_return;
    }
    const bool retry = SocialCalendar::text(post, "status") == QLatin1String("failed");
    const QString question = retry ? QStringLiteral("Ta provojmë prapë?") : QStringLiteral("Ta postojmë tani?");
    const QString action = retry ? QStringLiteral("Provo prapë") : QStringLiteral("Posto tani");
    const bool yes = co_await confirm(question, SocialCalendar::publishConfirmBody(post, retry), action, origin.data());
    // Asked again because the post is marked busy only after the answer: two dialogs can both be
    // waiting on the same post, and the second yes must stop here.
    if (!self || !yes || _busy.contains(id)) co_return;
    setBusyId(id, true);
    std::optional<QString> failure;
    Json answer;
    try {
        // `force` is true only for a post shown as failed. The id is sent as its original JSON
        // value, not as the text used for `_busy`.
        const Json body{{"action", "publish"}, {"id", post.value("id", Json())}, {"force", retry}};
        answer = co_await _backend->call(body);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    // Reloads after a failed call too, as the request may have changed the post before the error
    // came back.
    co_await load();
    if (!self) co_return;
    if (failure) {
        toast(origin, QStringLiteral("Nuk u postua (") + *failure + QLatin1Char(')'), true);
    } else {
        const SocialCalendar::Report report = SocialCalendar::publishReport(answer);
        toast(origin, report.text, report.error);
    }
    // Released last, so the publish buttons stay held until the reloaded post is in place.
    setBusyId(id, false);
}

void SocialDesk::copy(const QString &text, const QString &label, QWidget *from) {
    QGuiApplication::clipboard()->setText(text);
    toast(QPointer<QWidget>(from), label + QStringLiteral(" u kopjua."));
}

void SocialDesk::open(const QString &address) {
    if (!WebImages::webAddress(address)) return;
    // The address is a parameter, so it lives in the coroutine's frame. Nobody awaits this task,
    // so errors end here.
    [](QUrl url) -> QCoro::Task<> {
        try {
            co_await UrlLauncher::launch(std::move(url));
        } catch (...) {
        }
    }(QUrl(address));
}

void SocialDesk::setBusyId(const QString &id, bool busy) {
    if (busy) {
        _busy.insert(id);
    } else {
        _busy.remove(id);
    }
    // Sent after `_busy` is updated, so a listener that reads busy() sees the new state.
    Q_EMIT busyChanged(id, busy);
}

} // namespace tesmaro
