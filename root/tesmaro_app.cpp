/*
 * Turns the session, the start parameters and the `_state` record into the one screen the window
 * shows. A session change goes through `_onSession`, which renews the repository, push and
 * catalogue, and then through `scheduleRebuild`, which gathers several changes into one `rebuild`
 * on a later turn of the event loop. `rebuild` asks `choose` for the screen, and `present` swaps
 * the widget only when the screen or its key differs; inside the shell, `bodyKey` does the same
 * for the module page. Callbacks given to the screens hold a guarded pointer, write to `_state`
 * and schedule a rebuild. Coroutines that use the root again after a wait first check that it
 * still exists.
 */
#include "root/tesmaro_app.h"

#include "app/build_settings.h"
#include "root/access_ended_notice.h"
#include "root/company_status_watch.h"
#include "root/delete_account_dialog.h"
#include "root/linked_portal.h"
#include "root/module_pages.h"
#include "app/pin_lock.h"
#include "app/pin_screen.h"
#include "app/push.h"
#include "root/splash.h"
#include "root/suspended_notice.h"
#include "root/startup_trace.h"
#include "core/theme_controller.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/catalog/catalog_repo.h"
#include "features/auth/auth_layout.h"
#include "features/auth/company_setup_page.h"
#include "features/auth/sign_in_page.h"
#include "features/profile/profile_page.h"
#include "features/shell/app_shell.h"
#include "features/shell/notification_bell.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/offline_banner.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_toast.h"
#include "shared/update_banner.h"
#include "shared/v_tooltips.h"
#include "shared/v_toast_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace tesmaro {
namespace {

using Self = QPointer<TesmaroApp>;

// Lets a caller start a coroutine without waiting for it: a QCoro task runs at once up to its
// first suspension and goes on after the returned handle is dropped. What the task throws ends
// here, so it suits only work whose failure needs no message.
QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The parameters are taken by value because the call is still running when `_trackOpen` has
// returned.
QCoro::Task<> reportOpen(Json params) {
    try {
        co_await BackendClient::instance().rpc(QStringLiteral("track_open"), std::move(params));
    } catch (...) {
    }
}

// The actions handed to screens outlive nothing: they hold the root by a guard and run as
// coroutines of their own, so that a screen deleted meanwhile leaves no dangling capture.
QCoro::Task<> signOutOf(Self self) {
    // One test at the start is enough, since nothing after the wait touches the root.
    if (self) {
        co_await self->session().signOut();
    }
}

QCoro::Task<> deleteAccountOf(Self self) {
    if (self) {
        co_await self->_deleteAccount();
    }
}

// Both guards are needed: `self` for the state and the repository, `context` as the widget the
// customer picker opens over. Nothing suspends between the test and the call, so the raw pointer
// is still valid when it is handed on.
QCoro::Task<> newQuoteOf(Self self, QPointer<QWidget> context, std::optional<Customer> customer) {
    if (self && context) {
        co_await self->_newQuote(context.data(), std::move(customer));
    }
}

// Given to the catalogue page for when it has changed something. The session is read again after
// the catalogue, as the company itself may have changed too, its name for example.
QCoro::Task<> catalogChanged(Self self) {
    if (!self) {
        co_return;
    }
    co_await self->_reloadCatalog();
    // The root may have gone while the catalogue was loading.
    if (self) {
        co_await self->session().refresh();
    }
}

// Signs the user out; raises when there is no root view left to sign out of, so that the PIN
// screen keeps the record of a session that is still there.
QCoro::Task<> forgotPin(Self self) {
    if (!self) {
        throw std::runtime_error("no view to sign out of");
    }
    PinLock::instance().reset();
    // With no user recorded as looked up, `choose` asks the lock again for whoever signs in next,
    // even if it is the same user.
    self->editState().pinUserId.reset();
    co_await self->session().signOut();
}

// The full error text, so that a backend refusal is recognised by its message, code or details.
QString errorTextOf(const std::exception &error) {
    QString text = QString::fromUtf8(error.what());
    if (const auto *backend = dynamic_cast<const BackendError *>(&error)) {
        // Details and hint are JSON written out as text, so a word inside them can be found by a
        // plain search, whatever its place in the structure.
        text += QLatin1Char(' ') + backend->code() + QLatin1Char(' ') + backend->message() + QLatin1Char(' ') +
                QString::fromStdString(backend->details().dump()) + QLatin1Char(' ') +
                QString::fromStdString(backend->hint().dump());
    }
    return text;
}

// Labels for the start-up trace. `present` leaves the splash states out of the trace, so it does
// not ask for the default label.
const char *screenName(TesmaroApp::Screen screen) {
    switch (screen) {
    case TesmaroApp::Screen::portal: return "portal";
    case TesmaroApp::Screen::guest: return "guest configurator";
    case TesmaroApp::Screen::signIn: return "sign-in";
    case TesmaroApp::Screen::admin: return "operator console";
    case TesmaroApp::Screen::pin: return "PIN";
    case TesmaroApp::Screen::setup: return "company set-up";
    case TesmaroApp::Screen::accessEnded: return "access ended notice";
    case TesmaroApp::Screen::suspended: return "suspended notice";
    case TesmaroApp::Screen::fieldHome: return "field home";
    case TesmaroApp::Screen::shell: return "shell";
    default: return "splash";
    }
}

QString somethingWrong(const S &s) {
    return s.t(QStringLiteral("Diçka shkoi keq. Provoni përsëri."), QStringLiteral("Something went wrong. Please try again."),
               QStringLiteral("Nešto nije u redu. Pokušajte ponovo."),
               QStringLiteral("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."));
}

} // namespace

// The dialogs the root waits on, passed to the constructor as functions so that others can take
// their place. `pickCustomer` is written with its namespace because inside this struct the bare
// name would mean the field.
TesmaroApp::Services TesmaroApp::Services::real() {
    return {.pickCustomer = [](QWidget *context, Repo repo) { return tesmaro::pickCustomer(context, std::move(repo)); },
            .palette = [](QWidget *context, Repo repo, bool makesQuotes, QSet<int> hiddenModules) {
                return showCommandPalette(context, std::move(repo), makesQuotes, std::move(hiddenModules));
            }};
}

// The order of the steps matters: first the state and the session, then the chain of widgets, then
// the listeners, and last the first `rebuild`, which needs `_session`, `_scope` and `_hostLayout`
// to be there.
TesmaroApp::TesmaroApp(StartParams params, AuthClient &auth, Services services, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _services(std::move(services)) {
    setObjectName(QStringLiteral("tesmaroApp"));
    VTooltips::install();
    _state.lang = Lang::fromCode(_params.value(QStringLiteral("lang")));
    _session = new AppSession(auth, this);
    _statusWatch = new CompanyStatusWatch(this);

    // From the outside: strings scope, update banner, offline banner, the navigator's pages.
    auto *navigator = new Navigator;
    _navigator = navigator;
    // `present` replaces only what is inside this box. The navigator and the banners around it
    // stay for as long as the root does.
    _host = new QWidget;
    _host->setObjectName(QStringLiteral("screenHost"));
    _hostLayout = new QVBoxLayout(_host);
    _hostLayout->setContentsMargins(0, 0, 0, 0);
    _hostLayout->setSpacing(0);
    navigator->setPage(_host);
    auto *offline = new OfflineBanner(navigator);
    auto *update = new UpdateBanner(offline);
    _scope = new StringsScope(S(interfaceLang()), update, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_scope);

    // Mounting, in this order: the session listener before the screen choice follows the
    // session, the keyboard handler, then the two notification streams.
    connect(_session, &AppSession::changed, this, [this] {
        // Must come before the rebuild, because `choose` reads the repository and catalogue that
        // this call sets or clears.
        _onSession();
        scheduleRebuild();
    });
    // The filter sits on the application because a key press otherwise goes to the widget with the
    // focus, and the palette shortcut must not depend on which one that is.
    qApp->installEventFilter(this);
    // An operator suspended or reactivated the company meanwhile: the session reads it again.
    connect(_statusWatch, &CompanyStatusWatch::changed, this, [this] { ignoringFailure(_session->refresh()); });
    watchRefusals();
    connect(&Push::instance(), &Push::incoming, this, &TesmaroApp::showIncoming);
    connect(&Push::instance(), &Push::opened, this, &TesmaroApp::_openNotification);
    // Done at once rather than through the timer, so that a screen is in place when the
    // constructor returns.
    rebuild();
}

TesmaroApp::~TesmaroApp() {
    // The listeners are cut before the session is disposed of, so that a signal sent from
    // `dispose` cannot start `_onSession` or a rebuild on a root that is being torn down.
    qApp->removeEventFilter(this);
    disconnect(&Push::instance(), nullptr, this, nullptr);
    disconnect(_session, nullptr, this, nullptr);
    _session->dispose();
}

// Asking for write access already counts as a change. The rebuild is queued before the caller has
// made its edit, which works because the timer fires only when control is back in the event loop.
// Do not keep the reference across a wait: a later write through it schedules nothing.
TesmaroApp::State &TesmaroApp::editState() {
    scheduleRebuild();
    return _state;
}

// A choice made in the app wins over the `theme` start parameter, and with neither the result is
// light. The override is optional because false is a choice too: with `theme` set to `dark` and an
// override of false, the app is light.
bool TesmaroApp::dark() const {
    if (_state.darkOverride) {
        return *_state.darkOverride;
    }
    return _params.value(QStringLiteral("theme")) == QLatin1String("dark");
}

// The session handling, the shell, the quote editor's way back and the palette all ask here, so
// they agree on what a role does not see.
QSet<int> TesmaroApp::hiddenModulesFor(const QString &role) {
    return RoleRights::of(role).hiddenModules();
}

// The value reported by `_trackOpen`. The kernel is compared first because on Linux `productType`
// names the distribution, which would split one platform into many.
QString TesmaroApp::platformName() {
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("darwin")) {
        return QStringLiteral("macOS");
    }
    if (kernel == QLatin1String("winnt")) {
        return QStringLiteral("Windows");
    }
    if (kernel == QLatin1String("linux")) {
        return QStringLiteral("Linux");
    }
    return QSysInfo::productType();
}

// --- session -------------------------------------------------------------------------------

void TesmaroApp::_onSession() {
    // The portal's customer is nobody's session: no repository, push or company catalogue.
    if (!_params.value(QStringLiteral("oferta")).isEmpty()) {
        // What an earlier session set up is left as it is. `leavePortal` and `openLink` call this
        // method again after they have changed the parameters.
        return;
    }
    const std::optional<AuthUser> signedIn = _session->user();
    const std::optional<QString> userId = signedIn ? std::optional<QString>(signedIn->id) : std::nullopt;
    // `_screensOf` is the user the remembered screens belong to. It is empty before the first
    // sign-in, so nothing is forgotten then, while a sign-out counts as a change from that user to
    // none.
    if (_screensOf && _screensOf != userId) {
        forgetPreviousUser();
    }
    _screensOf = userId;
    const std::optional<Company> &company = _session->company();
    const std::optional<Company> &ended = _session->endedCompany();
    // Operators see the console, not a company's screens: nothing of theirs to watch. A company
    // whose access ended is watched still, so that access given back shows without a restart.
    std::optional<QString> watched;
    if (!_session->isPlatformAdmin()) {
        if (company) watched = company->id();
        else if (ended) watched = ended->id();
    }
    // The two flags are never both true: the first needs a company, the second needs there to be
    // none.
    _statusWatch->watch(watched, company && company->suspended(), !company && ended);
    // Must run before `lastCompanyId` is overwritten further down. If company A was shown last and
    // has now ended while the user belongs to B, what was open in A is closed and a message says
    // why the screens changed. With no company left there is no message here, since `choose` has a
    // notice of its own for that case.
    if (_state.lastCompanyId && ended && ended->id() == *_state.lastCompanyId && (!company || company->id() != ended->id())) {
        forgetEndedCompany();
        if (company && _navigator) {
            showVToast(_navigator.data(), AccessEndedNotice::endedText(S(interfaceLang()), ended->name()), true);
        }
    }
    if (company) {
        // Being in a company settles the wish to set one up. If the flag stayed, a later end of
        // access could lead straight to the set-up page without the notice.
        _state.ownCompanySetup = false;
        _trackOpen();
    }
    if (!company) {
        ignoringFailure(Push::instance().stop());
        _state.repo.reset();
        _state.catalog.reset();
        // Clearing this also makes a catalogue load that is still running drop its result, and has
        // the same company set up from the start if it comes back.
        _state.lastCompanyId.reset();
        _lastSuspended.reset();
        return;
    }
    // A refresh of the same company must not make a new repository: its address is part of the
    // page keys, so the open page would be replaced and lose its state.
    if (_state.lastCompanyId == company->id()) {
        // Reactivated while running: what was read while suspended (nothing) is read again.
        if (_lastSuspended == true && !company->suspended() && !company->fieldHome()) {
            // Without a catalogue `choose` shows the splash, so the old one is not seen while the
            // new one loads.
            _state.catalog.reset();
            ignoringFailure(_reloadCatalog());
        }
        // Stored only after the comparison above, which needs the earlier value.
        _lastSuspended = company->suspended();
        return;
    }
    _lastSuspended = company->suspended();
    // Set before the load below is started, because `_reloadCatalog` compares it with its own
    // company when the answer arrives.
    _state.lastCompanyId = company->id();
    // Another company may give another role: a module this one does not have is not shown.
    if (hiddenModulesFor(company->role()).contains(_state.moduleIndex)) {
        _state.moduleIndex = 0;
        _state.openQuoteId.reset();
        _state.openOrderId.reset();
    }
    // The address of this object is part of the keys of the field home and of the module pages, so
    // replacing it also replaces the pages that were made with the old one.
    _state.repo = std::make_shared<const Repo>(company->id());
    if (const std::optional<AuthUser> user = _session->user()) {
        ignoringFailure(Push::instance().start(user->id));
    }
    _state.catalog.reset();
    // If guest mode stayed on, a later loss of the company would bring up the guest configurator,
    // which `choose` tests for before it looks at the stage of the session.
    _state.guest = false;
    // The field home is given no catalogue, and `choose` gets to it before it asks whether one is
    // loaded.
    if (!company->fieldHome()) {
        ignoringFailure(_reloadCatalog());
    }
}

void TesmaroApp::forgetPreviousUser() {
    // Otherwise the next user would start in the module, quote or tab the last one left. The
    // repository and the catalogue are not cleared here, since they follow the company in
    // `_onSession`.
    _state.moduleIndex = 0;
    _state.openQuoteId.reset();
    _state.openOrderId.reset();
    _state.fieldTab = 0;
    _state.catalogTab = 0;
    _state.ownCompanySetup = false;
    // An invitation's link named the person who signed up with it: not the next one.
    _params.remove(QStringLiteral("signup"));
    _params.remove(QStringLiteral("email"));
    // Dialogs, drawers, the palette, the profile and the floating messages.
    if (_navigator) {
        _navigator->closeAll();
    }
}

// Forgets less than `forgetPreviousUser`: the user is the same, so the module and the tabs stay. A
// module that the role in the next company lacks is dealt with in `_onSession`.
void TesmaroApp::forgetEndedCompany() {
    // Its quote or order is no other company's.
    _state.openQuoteId.reset();
    _state.openOrderId.reset();
    _state.ownCompanySetup = false;
    // What the user had open there (the new customer they were typing, a drawer, the palette,
    // the company's floating messages) cannot be saved or acted on any more.
    if (_navigator) {
        _navigator->closeAll();
    }
}

void TesmaroApp::watchRefusals() {
    Self self(this);
    // The signal covers the replies of the shared network manager, so the pages need not report a
    // refusal themselves.
    connect(BackendClient::network(), &QNetworkAccessManager::finished, this, [self](QNetworkReply *reply) {
        if (!self || !self->_session->company()) return;
        // The leading slash makes this path replace any path of the endpoint. An address below it,
        // such as `/rest/v1/quotes`, counts, while other services on the same host do not.
        const QUrl api = BackendClient::instance().endpoint().resolved(QUrl(QStringLiteral("/rest/v1/")));
        // A refusal does not prove a suspension, as a missing right can cause one too. It
        // therefore only prompts the watch to check.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 403 && api.isParentOf(reply->url())) {
            ignoringFailure(self->_statusWatch->check());
        }
    });
}

// Reports a user once, however often the session is refreshed or the company changes. Only the
// last user is remembered, so the sequence a, b, a gives three reports.
void TesmaroApp::_trackOpen() {
    const std::optional<AuthUser> user = _session->user();
    if (!user || _state.trackedUserId == user->id) {
        return;
    }
    // Marked before the call, so a report that fails is not sent again at the next session change.
    _state.trackedUserId = user->id;
    const std::optional<Company> &company = _session->company();
    reportOpen(Json{{"p_company", company ? Json(company->id().toStdString()) : Json()},
                    {"p_platform", platformName().toStdString()},
                    {"p_version", BuildSettings::buildId().toStdString()}});
}

QCoro::Task<> TesmaroApp::_reloadCatalog() {
    // A copy, because the session may move to another company during the load, and the id compared
    // afterwards must be the one the load was made for.
    const std::optional<Company> company = _session->company();
    if (!company) {
        co_return;
    }
    Self self(this);
    const bool canManage = company->canManageCompany();
    std::shared_ptr<const Catalog> loaded;
    try {
        loaded = std::make_shared<const Catalog>(co_await CatalogRepo(company->id()).load(canManage, company->canSeeCosts()));
    } catch (...) {
        // A failed load ends with the demo catalogue rather than with none, which would leave
        // `choose` on the splash.
        loaded = std::make_shared<const Catalog>(Catalog::demo());
    }
    // A load that a change of company overtook must not install another company's catalogue, nor
    // one whose root view is gone.
    if (!self || self->_state.lastCompanyId != company->id()) {
        co_return;
    }
    // The shared current catalogue and the one in the state are set together. The new object has
    // another address, so `bodyKey` changes and module pages are made anew, except the catalogue
    // page, which takes it in place.
    Catalog::setCurrent(loaded);
    self->_state.catalog = loaded;
    self->scheduleRebuild();
}

// --- building ------------------------------------------------------------------------------

void TesmaroApp::scheduleRebuild() {
    // Several changes in one turn of the loop lead to a single rebuild. The delay also lets a
    // screen's callback return before that screen may be replaced.
    if (_rebuildPending) {
        return;
    }
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct `rebuild` in the meantime has cleared the flag, and the timer then has nothing
        // left to do.
        if (_rebuildPending) {
            rebuild();
        }
    });
}

void TesmaroApp::applyTheme() {
    const VColors &target = dark() ? VColors::darkPalette() : VColors::lightPalette();
    ThemeController &theme = ThemeController::instance();
    // Compared with the palette being aimed at, so a rebuild that keeps the brightness does not
    // set it again. `_themed` is false for the first palette and true for later ones, which lets
    // the controller tell a start from a change.
    if (!_themed || theme.target().dark != target.dark) {
        theme.setPalette(target, _themed);
        _themed = true;
    }
}

void TesmaroApp::setLang(Lang lang) {
    _state.lang = lang;
    scheduleRebuild();
}

// Anything but the splash counts, the sign-in page, the PIN screen and the notices included.
// `openLink` uses it to decide whether a linked quote goes on top or takes the whole window.
bool TesmaroApp::showsWork() const {
    return _screen != Screen::none && _screen != Screen::splashLoading && _screen != Screen::splashPin &&
           _screen != Screen::splashCatalog;
}

// Shows a linked quote as a layer over the present screen and returns the portal, or null when the
// navigator is gone. `_params` is left alone, so `choose` goes on picking the user's own screen
// underneath.
QWidget *TesmaroApp::openPortalBeside(const QString &token, Lang lang) {
    if (!_navigator) {
        return nullptr;
    }
    // The same quote already on top: it stays as it is.
    if (OverlayLayer *top = _navigator->topLayer()) {
        if (auto *shown = qobject_cast<LinkedPortal *>(top->content()); shown != nullptr && shown->token() == token) {
            return shown;
        }
    }
    auto *portal = new LinkedPortal(token, lang, {});
    // Back closes this layer only. A portal that is itself the screen goes through `leavePortal`
    // instead.
    portal->back()->setOnPressed([portal] { Navigator::dismiss(portal); });
    OverlayLayer::Options options;
    // With no dimming, no closing by a tap and a placement that returns the whole area, the layer
    // covers the screen like a page of its own.
    options.dim = 0;
    options.dismissOnTap = false;
    options.placement = [](const QRect &area, QWidget *) { return area; };
    // The values are passed as parameters and not captured, because the lambda object is gone at
    // the end of this statement while its coroutine still waits for the layer to close.
    [](Self self, QPointer<Navigator> navigator, OverlayLayer *layer) -> QCoro::Task<> {
        co_await navigator->open(layer);
        // The portal made its quote's catalogue current; the company's comes back.
        if (self && self->_state.catalog) {
            Catalog::setCurrent(self->_state.catalog);
        }
    }(Self(this), _navigator, new OverlayLayer(portal, options));
    return portal;
}

void TesmaroApp::leavePortal() {
    // Must come first, since `_onSession` returns early for as long as this parameter is set.
    _params.remove(QStringLiteral("oferta"));
    // The session is followed again (repository, push, catalogue).
    _onSession();
    rebuild();
}

QWidget *TesmaroApp::openLink(StartParams params) {
    const QString token = params.value(QStringLiteral("oferta"));
    // With a screen in use the link's language goes to the portal alone and `_state.lang` stays.
    // During the splash there is no open work to keep, so the link is handled below as at a start.
    if (!token.isEmpty() && showsWork()) {
        return openPortalBeside(token, params.contains(QStringLiteral("lang"))
                                           ? Lang::fromCode(params.value(QStringLiteral("lang")))
                                           : _state.lang);
    }
    // The set is replaced, not merged: a theme or an e-mail address from an earlier link is gone
    // unless the new one brings it again.
    _params = std::move(params);
    if (_params.contains(QStringLiteral("lang"))) {
        _state.lang = Lang::fromCode(_params.value(QStringLiteral("lang")));
    }
    // A link leaves the configurator tried without signing in, as a fresh start would not be in it.
    _state.guest = false;
    // Leaving the portal, the session is followed again (repository, push, catalogue).
    _onSession();
    // Not left to the timer, because the caller is given the widget this link leads to.
    rebuild();
    return _screenWidget;
}

void TesmaroApp::rebuild() {
    // Cleared first, so that a change made while the screens are being built schedules another
    // rebuild and is not lost.
    _rebuildPending = false;
    applyTheme();
    const Screen before = _screen;
    const Screen chosen = choose();
    // Set before any screen is made, so that new widgets start with the right strings. The portal
    // follows the state's language directly, the other screens the interface language.
    _scope->setS(S(chosen == Screen::portal ? _state.lang : interfaceLang()));
    Self self(this);
    const QString lang = interfaceLang().code();
    // The key given to `present` tells two screens of the same kind apart, for instance by quote
    // token or user id. The outer lambdas run inside `present` or not at all, so they may capture
    // locals by reference. The callbacks within them live on with the screen and must take `self`
    // by value.
    switch (chosen) {
    case Screen::portal:
        // The portal follows a change of language in place, keeping the quote it has read.
        present(chosen, _params.value(QStringLiteral("oferta")), [&] {
            return new LinkedPortal(
                _params.value(QStringLiteral("oferta")), _state.lang,
                [self] {
                    if (self) {
                        self->leavePortal();
                    }
                },
                [self](Lang picked) {
                    if (self) {
                        self->setLang(picked);
                    }
                });
        });
        break;
    case Screen::guest:
        present(chosen, {}, [&] {
            return ModulePages::configurator([self] {
                if (self) {
                    self->_state.guest = false;
                    self->scheduleRebuild();
                }
            });
        });
        break;
    case Screen::splashLoading:
    case Screen::splashPin:
    case Screen::splashCatalog:
        // One splash serves all three rows; it stays while the reason changes.
        if (_screen != Screen::splashLoading && _screen != Screen::splashPin && _screen != Screen::splashCatalog) {
            present(chosen, {}, [] { return new Splash; });
        }
        // Set by hand because `present` is skipped when one splash state follows another. The
        // comparison at the end can then still announce the change.
        _screen = chosen;
        break;
    case Screen::signIn:
        // An open form is kept, so that a rebuild does not wipe what the user has typed. Only the
        // language is passed on to it.
        if (_screen == Screen::signIn && _signIn) {
            _signIn->setLang(interfaceLang());
            break;
        }
        present(chosen, {}, [&] {
            // The presence of the parameter decides here, whatever its value.
            auto *page = new SignInPage({.startInSignUp = _params.contains(QStringLiteral("signup")),
                                         .session = _session,
                                         .onTryConfigurator =
                                             [self] {
                                                 if (self) {
                                                     self->_state.guest = true;
                                                     self->scheduleRebuild();
                                                 }
                                             },
                                         .lang = interfaceLang(),
                                         .onLang =
                                             [self](Lang picked) {
                                                 if (self) {
                                                     self->setLang(picked);
                                                 }
                                             },
                                         .startEmail = _params.value(QStringLiteral("email"))});
            _signIn = page;
            // The two-pane frame offers the guest configurator beside the form.
            auto *frame = new AuthLayout(page, [self] {
                if (self) {
                    self->_state.guest = true;
                    self->scheduleRebuild();
                }
            });
            frame->keepSteadyAbove(page->errorView());
            return frame;
        });
        break;
    case Screen::admin:
        present(chosen, userEmail(), [&] {
            return ModulePages::admin([self] { return signOutOf(self); }, userEmail());
        });
        break;
    case Screen::pin: {
        // `choose` returns this screen only when there is a user, so the optional can be read
        // without a test.
        const QString userId = _session->user()->id;
        present(chosen, userId, [&] {
            // The connection below has this screen as its context and therefore ends with it.
            auto *screen = new PinScreen(userId, userEmail(), [self] { return forgotPin(self); });
            // The lock announces a correct PIN; the screen goes once the user needs no unlock.
            connect(&PinLock::instance(), &PinLock::changed, screen, [self, userId] {
                [](Self self, QString userId) -> QCoro::Task<> {
                    // If the lock cannot be read, the user stays on the PIN screen.
                    bool locked = true;
                    try {
                        locked = co_await PinLock::instance().needsUnlock(userId);
                    } catch (...) {
                    }
                    if (!locked && self) {
                        // `needsUnlock` may answer without waiting, and this code would then still
                        // be running inside the lock's signal. The state is therefore changed on a
                        // later turn of the loop.
                        QTimer::singleShot(0, self.data(), [self] {
                            if (self) {
                                self->_state.pinLocked = false;
                                self->scheduleRebuild();
                            }
                        });
                    }
                }(self, userId);
            });
            return screen;
        });
        break;
    }
    case Screen::setup:
        present(chosen, {}, [&] { return new CompanySetupPage(_session); });
        break;
    case Screen::accessEnded: {
        // Set whenever `choose` returns this screen, as it tests the ended company first.
        const QString name = _session->endedCompany()->name();
        present(chosen, name, [&] {
            return new AccessEndedNotice(
                name,
                [self] {
                    if (self) {
                        self->_state.ownCompanySetup = true;
                        self->scheduleRebuild();
                    }
                },
                [self] { return signOutOf(self); }, interfaceLang(),
                [self](Lang picked) {
                    if (self) {
                        self->setLang(picked);
                    }
                });
        });
        break;
    }
    case Screen::suspended:
        present(chosen, {}, [&] {
            return new SuspendedNotice(BuildSettings::supportEmail(), [self] { return signOutOf(self); }, interfaceLang(),
                                       [self](Lang picked) {
                                           if (self) {
                                               self->setLang(picked);
                                           }
                                       });
        });
        break;
    case Screen::fieldHome: {
        const Company company = *_session->company();
        // Company, repository address and language, for example `c1/…/sq`. The language is part of
        // the key here, so picking another one makes the page anew, unlike the notices, which
        // stay.
        const QString key = company.id() + QLatin1Char('/') +
                            QString::number(reinterpret_cast<quintptr>(_state.repo.get())) + QLatin1Char('/') + lang;
        present(chosen, key, [&] {
            return ModulePages::fieldWorkerHome(
                [self] { return deleteAccountOf(self); }, *_state.repo, company, [self] { return signOutOf(self); }, interfaceLang(),
                [self](Lang picked) {
                    if (self) {
                        self->setLang(picked);
                    }
                },
                _session);
        });
        break;
    }
    case Screen::shell:
        presentShell();
        break;
    case Screen::none:
        break;
    }
    // Sent last, when the new widget and its key are in place. A screen replaced by one of the
    // same kind with another key is not announced.
    if (_screen != before) {
        Q_EMIT screenChanged(_screen);
    }
}

// The first test that applies wins, so the order is the rule. The portal comes before anything
// about the session, the PIN before the company's screens, and the suspension before the
// catalogue, which its notice does not need. The method also acts: it starts the PIN look-up or
// forgets it, so it is not a plain query.
TesmaroApp::Screen TesmaroApp::choose() {
    const std::optional<Company> &company = _session->company();
    const std::optional<AuthUser> user = _session->user();
    if (!_params.value(QStringLiteral("oferta")).isEmpty()) {
        return Screen::portal;
    }
    if (_state.guest && !company) {
        return Screen::guest;
    }
    if (_session->stage() == AuthStage::loading) {
        return Screen::splashLoading;
    }
    if (_session->stage() == AuthStage::signedOut) {
        forgetPinLookup();
    }
    if (_session->stage() == AuthStage::signedOut || _session->recovering()) {
        return Screen::signIn;
    }
    if (_session->isPlatformAdmin()) {
        return Screen::admin;
    }
    // Until the lock has answered for this very user, neither the PIN screen nor a company screen
    // shows. The answer fills in `pinUserId` and schedules the rebuild that passes this test.
    if (user && _state.pinUserId != user->id) {
        lookUpPin(user->id);
        return Screen::splashPin;
    }
    if (user && _state.pinLocked) {
        return Screen::pin;
    }
    if (_session->stage() == AuthStage::needsCompany) {
        // Not invited to set up a company as if nothing had happened: told first that their
        // access ended, and set up one of their own only when they ask.
        return _session->endedCompany() && !_state.ownCompanySetup ? Screen::accessEnded : Screen::setup;
    }
    if (company && company->suspended()) {
        return Screen::suspended;
    }
    // The repository is part of the test because `rebuild` dereferences it to make the field home.
    if (company && company->fieldHome() && _state.repo) {
        return Screen::fieldHome;
    }
    // The splash lasts until `_reloadCatalog` installs a catalogue, loaded or demo, and schedules
    // a rebuild.
    if (!_state.catalog) {
        return Screen::splashCatalog;
    }
    return Screen::shell;
}

void TesmaroApp::lookUpPin(const QString &userId) {
    // `choose` comes here on each rebuild while the answer is awaited, and one look-up per user is
    // enough.
    if (_pinLookupFor == userId) {
        return;
    }
    _pinLookupFor = userId;
    // Each look-up has a number. If number 3 is waiting when the user signs out, `forgetPinLookup`
    // raises the counter to 4 and the late answer is dropped.
    const quint64 run = ++_pinLookupRun;
    [](Self self, QString userId, quint64 run) -> QCoro::Task<> {
        // A store that cannot be read keeps the lock closed rather than skipping it.
        bool locked = true;
        try {
            locked = co_await PinLock::instance().needsUnlock(userId);
        } catch (...) {
        }
        // A look-up that began before a sign-out may read a record that "Forgot the PIN" is about
        // to remove: it would ask the forgotten PIN of the user who signs in again.
        if (!self || self->_pinLookupRun != run) {
            co_return;
        }
        self->_pinLookupFor.reset();
        self->_state.pinUserId = userId;
        self->_state.pinLocked = locked;
        self->scheduleRebuild();
    }(Self(this), userId, run);
}

void TesmaroApp::forgetPinLookup() {
    ++_pinLookupRun;
    _pinLookupFor.reset();
    _state.pinUserId.reset();
    // This unlocks nothing: with `pinUserId` empty, `choose` asks for a new look-up before it
    // reads the flag.
    _state.pinLocked = false;
}

// Puts a new widget in the host unless the same screen with the same key already stands there.
// `make` may return a widget without a parent, since adding it to the layout gives it one.
void TesmaroApp::present(Screen screen, const QString &key, const std::function<QWidget *()> &make) {
    if (screen == _screen && key == _screenKey && _screenWidget) {
        return;
    }
    // The old screen may be the one whose callback led here: it goes once the event loop is back.
    if (_screenWidget) {
        _screenWidget->hide();
        _screenWidget->deleteLater();
    }
    // These point into the old screen and must not be used once it is on its way out. For a new
    // shell, `presentShell` fills them in again after this method returns.
    _shell = nullptr;
    _body = nullptr;
    _bodyKey.clear();
    QWidget *made = make();
    _screen = screen;
    _screenKey = key;
    _screenWidget = made;
    _hostLayout->addWidget(made);
    made->show();
    // The splash is left out, so that the trace times the first screen with real content.
    if (screen != Screen::splashLoading && screen != Screen::splashPin && screen != Screen::splashCatalog) {
        StartupTrace::watchFirstPaint(made, screenName(screen));
    }
}

QString TesmaroApp::userName() const {
    const std::optional<AuthUser> user = _session->user();
    if (!user) {
        return {};
    }
    // A name made only of spaces counts as missing, and the e-mail address takes its place.
    const QString fullName = user->fullName().trimmed();
    return fullName.isEmpty() ? user->email : fullName;
}

QString TesmaroApp::userEmail() const {
    const std::optional<AuthUser> user = _session->user();
    return user ? user->email : QString();
}

// Describes what the module page shows: as long as the text is equal, the page is kept. With quote
// q7 open in module 1 it begins with `1/q7|`, and closing the quote turns that into `1/|`, so the
// list replaces the editor.
QString TesmaroApp::bodyKey() const {
    const std::optional<Company> &company = _session->company();
    QString key = QString::number(_state.moduleIndex);
    switch (_state.moduleIndex) {
    case 1:
        key += QLatin1Char('/') + _state.openQuoteId.value_or(QString());
        break;
    case 3:
        key += QLatin1Char('/') + _state.openOrderId.value_or(QString());
        break;
    case 5:
        key += QLatin1Char('/') + QString::number(_state.fieldTab);
        break;
    case 0:
    case 2:
    case 4:
    case 6:
    case 8:
        break;
    // The catalogue modules. The tab is part of the key, so a request for another tab makes the
    // page anew on it.
    default:
        key += QLatin1Char('/') + QString::number(_state.catalogTab);
        break;
    }
    // Another company, role, repository or catalogue makes a page anew; the catalogue page
    // takes a reloaded catalogue (and a renamed company) in place, keeping its own state.
    const bool catalogPage = _state.moduleIndex == 7 || _state.moduleIndex > 8;
    key += QLatin1Char('|') + (company ? company->id() + QLatin1Char('/') + company->role() +
                                             (catalogPage ? QString() : QLatin1Char('/') + company->name())
                                       : QString());
    // Addresses are compared, not contents: a reloaded catalogue counts as a new one even if
    // nothing in it differs.
    key += QLatin1Char('|') + QString::number(reinterpret_cast<quintptr>(_state.repo.get()));
    if (!catalogPage) {
        key += QLatin1Char('/') + QString::number(reinterpret_cast<quintptr>(_state.catalog.get()));
    }
    return key;
}

void TesmaroApp::presentShell() {
    Self self(this);
    const std::optional<Company> &company = _session->company();
    const QString key = bodyKey();
    QWidget *body = _body;
    // When only the frame has changed, the theme for instance, the open page is kept with whatever
    // the user has typed or scrolled to.
    if (_screen != Screen::shell || !_shell || !_body || key != _bodyKey) {
        body = new QWidget;
        body->setObjectName(QStringLiteral("moduleBody"));
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The wrapper also serves as the page's context. An action that waited can tell by it
        // whether the page still stands before it opens a picker or shows a message there.
        layout->addWidget(_module(body));
    } else if ((_state.moduleIndex == 7 || _state.moduleIndex > 8) && _state.catalog) {
        // The key leaves the catalogue's address out for this page, so the kept page is handed the
        // catalogue here. This happens on each such rebuild, also when the catalogue is the same
        // object.
        ModulePages::catalogReloaded(body, _state.catalog);
    }
    AppShell::Config config{
        .onProfile =
            [self] {
                if (self) {
                    self->_openProfile();
                }
            },
        .userName = userName(),
        .onPalette =
            [self] {
                if (self) {
                    ignoringFailure(self->_openPalette());
                }
            },
        .onSignOut = [self] { return signOutOf(self); },
        .onDeleteAccount = [self] { return deleteAccountOf(self); },
        .hiddenModules = hiddenModulesFor(company ? company->role() : QString()),
        .moduleIndex = _state.moduleIndex,
        .onGo =
            [self](int index) {
                if (self) {
                    self->_go(index);
                }
            },
        .body = body,
        .lang = interfaceLang(),
        .onLang =
            [self](Lang picked) {
                if (self) {
                    self->setLang(picked);
                }
            },
        .dark = dark(),
        .onDark =
            [self](bool on) {
                if (self) {
                    self->_state.darkOverride = on;
                    self->scheduleRebuild();
                }
            },
        .companyName = company ? company->name() : QString()};
    // A standing shell takes the new configuration in place, which keeps the frame while pages
    // change. Only one of the two branches runs, so `config` is moved from once.
    if (_screen == Screen::shell && _shell) {
        _shell->setConfig(std::move(config));
    } else {
        present(Screen::shell, {}, [&] {
            auto *shell = new AppShell(std::move(config));
            shell->setObjectName(QStringLiteral("appShell"));
            return shell;
        });
        // `present` stores a plain `QWidget`, and the one it has just made is the `AppShell` from
        // the lambda above.
        _shell = static_cast<AppShell *>(_screenWidget.data());
    }
    // Must come after `present`, which clears both fields when it makes a new screen.
    _body = body;
    _bodyKey = key;
}

// --- routing and actions -------------------------------------------------------------------

QWidget *TesmaroApp::_module(QWidget *context) {
    Self self(this);
    const std::optional<Company> &company = _session->company();
    // Past this test the pages below can read the repository, the company and the catalogue
    // without checking again.
    if (!_state.repo || !company || !_state.catalog) {
        return ModulePages::configurator({});
    }
    // Copies, because the callbacks and pages made here may still be in use after the state has
    // moved on to another repository or company.
    const Repo repo = *_state.repo;
    const Company current = *company;
    QPointer<QWidget> where(context);
    auto openQuote = [self](QString id) {
        if (self) {
            self->_state.moduleIndex = 1;
            self->_state.openQuoteId = std::move(id);
            self->scheduleRebuild();
        }
    };
    switch (_state.moduleIndex) {
    case 0: {
        DashboardPage::Config config{.repo = repo,
                                     .companyName = current.name(),
                                     .onOpenQuote = openQuote,
                                     .onNewQuote = {},
                                     .onMeasurements =
                                         [self] {
                                             if (self) {
                                                 self->_state.moduleIndex = 5;
                                                 self->_state.fieldTab = 1;
                                                 self->scheduleRebuild();
                                             }
                                         },
                                     .prices = current.seesPrices()};
        // An action the role may not take is left as an empty function. The same goes for the
        // staff and catalogue actions below.
        if (current.canMakeQuotes()) {
            config.onNewQuote = [self, where] { return newQuoteOf(self, where, std::nullopt); };
        }
        if (current.canManageCompany()) {
            config.onAddStaff = [self] {
                if (self) {
                    self->_state.moduleIndex = 8;
                    self->scheduleRebuild();
                }
            };
            config.onCatalogTab = [self](int tab) {
                if (self) {
                    self->_state.moduleIndex = 7;
                    self->_state.catalogTab = tab;
                    self->scheduleRebuild();
                }
            };
        }
        return ModulePages::dashboard(std::move(config));
    }
    case 1:
        // Module 1 is two pages in one, the list without an open quote and the editor with one.
        // The id is in `bodyKey`, so setting it here and rebuilding is enough to change between
        // them.
        if (!_state.openQuoteId) {
            return ModulePages::quotes(repo, current, [self](QString id) {
                if (self) {
                    self->_state.openQuoteId = std::move(id);
                    self->scheduleRebuild();
                }
            });
        }
        // `listed` is worked out while the page is made and stays right for its lifetime, since a
        // change of role changes `bodyKey` and makes a new page.
        return ModulePages::quoteEditor(
            repo, current, *_state.openQuoteId,
            [self, listed = !hiddenModulesFor(current.role()).contains(1)] {
                if (self) {
                    self->_state.openQuoteId.reset();
                    // A role without the quotes module (it opened the quote from the bell, the
                    // dashboard or the palette) goes back to the dashboard, not to a list it lacks.
                    if (!listed) {
                        self->_state.moduleIndex = 0;
                    }
                    self->scheduleRebuild();
                }
            },
            [self](QString orderId) {
                if (self) {
                    // Closing the quote and opening the order in one step means a single rebuild,
                    // without the list of quotes in between.
                    self->_state.moduleIndex = 3;
                    self->_state.openQuoteId.reset();
                    self->_state.openOrderId = std::move(orderId);
                    self->scheduleRebuild();
                }
            });
    case 2:
        return ModulePages::customers(repo, current, [self, where](Customer customer) {
            return newQuoteOf(self, where, std::move(customer));
        });
    case 3:
        if (!_state.openOrderId) {
            return ModulePages::orders(repo, [self](QString id) {
                if (self) {
                    self->_state.openOrderId = std::move(id);
                    self->scheduleRebuild();
                }
            });
        }
        return ModulePages::order(repo, current, *_state.openOrderId, [self] {
            if (self) {
                self->_state.openOrderId.reset();
                self->scheduleRebuild();
            }
        });
    case 4:
        return ModulePages::stock(repo, current, _state.catalog);
    case 5:
        return ModulePages::fieldHub(_state.fieldTab, repo, current, openQuote, [self](int tab) {
            if (!self) {
                return;
            }
            // The hub shows that tab already: its body stays, and its key follows the tab, so
            // that a notification that asks for another tab makes the hub anew on it.
            const bool shown = self->_bodyKey == self->bodyKey();
            self->_state.fieldTab = tab;
            // If the hub was made with key `5/0|…` and the user picks tab 2, both keys become
            // `5/2|…` and the next rebuild keeps the page. If the keys already differed, because
            // of a new catalogue for instance, the old one stays so that the page is still
            // replaced.
            if (shown) {
                self->_bodyKey = self->bodyKey();
            }
        });
    case 6:
        return ModulePages::finance(repo, current);
    case 8:
        return ModulePages::team(repo, current);
    default:
        return ModulePages::catalog(_state.catalogTab, repo, current, _state.catalog,
                                    [self] { return catalogChanged(self); });
    }
}

void TesmaroApp::_go(int index) {
    // Moving on is when a suspension that came meanwhile shows, not as empty lists.
    _statusWatch->check();
    // Choosing a module starts it afresh, even when it is the one already open: no quote or order,
    // and the first tabs.
    _state.moduleIndex = index;
    _state.openQuoteId.reset();
    _state.openOrderId.reset();
    _state.catalogTab = 0;
    _state.fieldTab = 0;
    scheduleRebuild();
}

QCoro::Task<> TesmaroApp::_newQuote(QWidget *context, std::optional<Customer> customer) {
    if (!_state.repo) {
        co_return;
    }
    Self self(this);
    QPointer<QWidget> where(context);
    const Repo repo = *_state.repo;
    // Made before the waits, so the failure message can be shown without reading the root again.
    const S s(interfaceLang());
    std::optional<QString> customerId;
    if (customer) {
        customerId = QString::fromStdString(customer->id);
    } else {
        const CustomerPick pick = co_await _services.pickCustomer(context, repo);
        // A dismissed picker ends the action. One closed without a customer but not dismissed goes
        // on, and the quote is created with no customer.
        if (!self || pick.isDismissed()) {
            co_return;
        }
        if (const Customer *chosen = pick.customer()) {
            customerId = QString::fromStdString(chosen->id);
        }
    }
    // Only the creation is covered. An error from the picker goes on to the caller.
    try {
        const QString id = co_await repo.createQuote(customerId);
        // `_state` is a member of the root, so it may be touched only after this test.
        if (!self) {
            co_return;
        }
        _state.moduleIndex = 1;
        _state.openOrderId.reset();
        _state.openQuoteId = id;
        scheduleRebuild();
    } catch (...) {
        if (where) {
            showVToast(where.data(), somethingWrong(s), true);
        }
    }
}

void TesmaroApp::_openNotification(const AppNotification &notification) {
    // Opened from the bell: its floating message has nothing more to offer.
    if (_navigator) _navigator->messages()->dismiss(notification.id());
    const std::optional<Company> &company = _session->company();
    // The field home has no modules, so there is nowhere to go from here.
    if (company && company->fieldHome()) {
        return;
    }
    _state.openQuoteId.reset();
    _state.openOrderId.reset();
    const QString &kind = notification.kind();
    if (kind == QLatin1String(NotificationBell::kMeasurementSent)) {
        _state.moduleIndex = 5;
        _state.fieldTab = 1;
    } else if (kind == QLatin1String(NotificationBell::kQuoteAccepted) || kind == QLatin1String(NotificationBell::kQuoteDeclined)) {
        _state.moduleIndex = 1;
        const Json &data = notification.data();
        // A notification without a usable quote id still leads to the quotes module, where the
        // list opens because the open quote was reset above.
        if (data.is_object() && data.contains("quote_id") && data["quote_id"].is_string()) {
            _state.openQuoteId = QString::fromStdString(data["quote_id"].get<std::string>());
        }
    } else if (kind == QLatin1String("member_joined")) {
        _state.moduleIndex = 8;
    }
    // A kind not named above keeps the current module and only closes the open quote or order.
    scheduleRebuild();
}

QCoro::Task<> TesmaroApp::_deleteAccount() {
    QPointer<Navigator> navigator = _navigator;
    // Also ends here for a user without a company, as the deletion goes through the company's
    // repository.
    if (!navigator || !_state.repo) {
        co_return;
    }
    Self self(this);
    const Repo repo = *_state.repo;
    const S s(interfaceLang());
    const bool confirmed = co_await DeleteAccountDialog::show(navigator.data());
    if (!confirmed || !self) {
        co_return;
    }
    try {
        co_await repo.deleteMyAccount();
        // Signing out comes only after the backend has deleted the account. A refusal leaves the
        // user signed in and goes to the message below.
        if (self) {
            co_await self->_session->signOut();
        }
    } catch (const std::exception &error) {
        if (navigator) {
            // This refusal is one the user can resolve, so it gets its own text. Any other error
            // gets the general one.
            if (errorTextOf(error).contains(QLatin1String("transfer_ownership_first"))) {
                showVToast(navigator.data(),
                           s.t(QStringLiteral("Jeni pronari i vetëm i një kompanie me ekip. Së pari bëni pronar dikë "
                                              "tjetër te Cilësimet → Ekipi."),
                               QStringLiteral("You are the only owner of a company with a team. Make someone else an "
                                              "owner first in Settings → Team."),
                               QStringLiteral("Vi ste jedini vlasnik firme sa timom. Prvo postavite drugog vlasnika.")),
                           true);
            } else {
                showVToast(navigator.data(), s.somethingWrong(), true);
            }
        }
    }
}

void TesmaroApp::_openProfile() {
    if (!_navigator) {
        return;
    }
    Self self(this);
    ignoringFailure(openProfile(
        _navigator.data(), _state.darkOverride.value_or(false),
        [self](bool on) {
            if (self) {
                self->_state.darkOverride = on;
                self->scheduleRebuild();
            }
        },
        [self] { return deleteAccountOf(self); }, [self] { return signOutOf(self); }, _session));
}

bool TesmaroApp::_onKey(const QKeyEvent &event) {
    if (event.type() != QEvent::KeyPress || event.key() != Qt::Key_K) {
        return false;
    }
    // Both modifiers are accepted because on macOS Qt reports the Command key as Control and the
    // Control key as Meta.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0) {
        return false;
    }
    // The key counts as handled even when `_openPalette` decides to open nothing, for instance
    // with no company.
    ignoringFailure(_openPalette());
    return true;
}

bool TesmaroApp::eventFilter(QObject *watched, QEvent *event) {
    // Returning true stops the event, so a focused text field does not receive the shortcut as
    // well.
    if (event->type() == QEvent::KeyPress && _onKey(*static_cast<QKeyEvent *>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> TesmaroApp::_openPalette() {
    QPointer<Navigator> navigator = _navigator;
    const std::optional<AuthUser> user = _session->user();
    if (!navigator || !_state.repo || !_session->company() || _state.paletteOpen) {
        co_return;
    }
    // Never over the PIN screen or its lookup.
    if (!user || _state.pinUserId != user->id || _state.pinLocked) {
        co_return;
    }
    Self self(this);
    // Set before the wait, so that a repeated key press cannot open a second palette over the
    // first.
    _state.paletteOpen = true;
    PaletteAnswer answer;
    try {
        const Company company = *_session->company();
        answer = co_await _services.palette(navigator.data(), *_state.repo, company.canMakeQuotes(), hiddenModulesFor(company.role()));
    } catch (...) {
        // A failure counts as closing the palette without a choice. Leaving the method here
        // instead would keep `paletteOpen` set, and the palette could not be opened again.
        answer = std::monostate{};
    }
    if (!self) {
        co_return;
    }
    _state.paletteOpen = false;
    // The type of the answer is the choice: a number is a module, a text asks for a new quote, a
    // quote row opens that quote, and a customer starts a new quote for them. The content of the
    // text is not read.
    if (const int *module = std::get_if<int>(&answer)) {
        _go(*module);
    } else if (std::holds_alternative<QString>(answer)) {
        // The palette was a wait, so the navigator is tested again before it serves as the context
        // of the next dialog.
        if (navigator) {
            co_await _newQuote(navigator.data(), std::nullopt);
        }
    } else if (const QuoteRow *quote = std::get_if<QuoteRow>(&answer)) {
        _state.moduleIndex = 1;
        _state.openOrderId.reset();
        _state.openQuoteId = QString::fromStdString(quote->id);
        scheduleRebuild();
    } else if (const Customer *customer = std::get_if<Customer>(&answer)) {
        if (navigator) {
            co_await _newQuote(navigator.data(), *customer);
        }
    }
}

void TesmaroApp::showIncoming(const AppNotification &notification) {
    // One that arrives after its reader signed out is not shown to the next person.
    if (!_navigator || !_session->user()) {
        return;
    }
    Self self(this);
    const S s(interfaceLang());
    // Tapping the message takes the same path as a push opened from outside. The notification's id
    // is the key, by which `_openNotification` removes this message when the same notification is
    // opened elsewhere.
    _navigator->messages()->show(NotificationBell::titleOf(s, notification) + QStringLiteral(" · ") + NotificationBell::bodyOf(s, notification), false,
                                 {.label = s.t(QStringLiteral("Hape"), QStringLiteral("Open"), QStringLiteral("Otvori")),
                                  .onTap =
                                      [self, notification] {
                                          if (self) {
                                              self->_openNotification(notification);
                                          }
                                      },
                                  .durationMs = kNotificationMs,
                                  .persist = true,
                                  .key = notification.id(),
                                  .mark = NotificationBell::toastMarkOf(notification.kind())});
}

} // namespace tesmaro
