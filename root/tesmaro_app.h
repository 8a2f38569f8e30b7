#pragma once

#include "app/app_notification.h"
#include "app/app_session.h"
#include "data/backend/auth_client.h"
#include "data/records/customer.h"
#include "data/repo.h"
#include "data/catalog/catalog.h"
#include "features/palette/command_palette.h"
#include "features/quotes/editor/pick_customer.h"
#include "features/auth/sign_in_page.h"
#include "features/shell/app_shell.h"
#include "l10n/lang.h"
#include "shared/navigator.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QVBoxLayout;

namespace tesmaro {

class CompanyStatusWatch;
class SignInPage;
class StringsScope;

// The root view: it owns the signed-in session, the repository of the current company and the
// company's catalogue while it is loaded; follows every change of the session (usage report,
// repository, notification feed, catalogue); and at every rebuild chooses the screen that fills
// the window, inside the strings scope, the update banner, the offline banner and the navigator.
// It also holds the interface language, the theme choice and the shell's module, and carries
// out the actions that the screens hand back (routing, new quote, notifications, account
// deletion, profile, the command palette and its keyboard shortcut).
class TesmaroApp : public QWidget {
    Q_OBJECT
public:
    // Start parameters by name ("oferta", "signup", "lang", "theme"); the desktop program has none.
    using StartParams = QMap<QString, QString>;

    // The row of the screen choice that decided the screen; the three splash rows apart.
    enum class Screen {
        none,
        portal,
        guest,
        splashLoading,
        signIn,
        admin,
        splashPin,
        pin,
        setup,
        accessEnded,
        suspended,
        fieldHome,
        splashCatalog,
        shell
    };

    // The dialogs that the root awaits; tests put stand-ins here.
    struct Services {
        std::function<QCoro::Task<CustomerPick>(QWidget *context, Repo repo)> pickCustomer;
        // `makesQuotes`: the user's role makes quotes, so the palette offers to start one;
        // `hiddenModules`: the modules the role does not have, which the palette does not offer.
        std::function<QCoro::Task<PaletteAnswer>(QWidget *context, Repo repo, bool makesQuotes, QSet<int> hiddenModules)> palette;

        [[nodiscard]] static Services real();
    };

    // The root's fields; none of them is persisted.
    struct State {
        std::optional<QString> pinUserId;   // the user whose PIN state was looked up in this run
        bool pinLocked = false;             // that user has a PIN here, not yet unlocked
        Lang lang = Lang::sq;               // the chosen one, or the start link's (the portal's)
        std::optional<bool> darkOverride;   // the user's theme choice in this run
        int moduleIndex = 0;
        std::optional<QString> openQuoteId; // the quote open in module 1
        std::optional<QString> openOrderId; // the order open in module 3
        std::shared_ptr<const Repo> repo;   // of the current company; made anew per company
        int fieldTab = 0;
        int catalogTab = 0;
        std::shared_ptr<const Catalog> catalog; // of the current company; none while it loads
        std::optional<QString> lastCompanyId;   // the company `repo` was made for
        bool paletteOpen = false;
        bool guest = false;                     // trying the configurator without signing in
        std::optional<QString> trackedUserId;   // the user whose open was last reported
        bool ownCompanySetup = false;           // asked, after their access ended, to set up a company
    };

    static constexpr int kNotificationMs = 6000;
    static constexpr int kModuleCount = 9;

    explicit TesmaroApp(StartParams params = {}, AuthClient &auth = AuthClient::instance(),
                        Services services = Services::real(), QWidget *parent = nullptr);
    ~TesmaroApp() override;

    [[nodiscard]] AppSession &session() const { return *_session; }
    // The language of every screen but the portal: a start link's de, it or fr stays with the
    // portal it opens, and the company's screens, which speak sq, en and sr, show English then.
    [[nodiscard]] Lang interfaceLang() const { return _state.lang.forInterface(); }
    [[nodiscard]] const State &state() const { return _state; }
    // For tests that start from a given state; a rebuild follows.
    [[nodiscard]] State &editState();
    [[nodiscard]] const StartParams &params() const { return _params; }
    [[nodiscard]] Screen screen() const { return _screen; }
    [[nodiscard]] QWidget *screenWidget() const { return _screenWidget; }
    [[nodiscard]] Navigator *navigator() const { return _navigator; }
    [[nodiscard]] StringsScope *stringsScope() const { return _scope; }
    // The dark palette is in use: the user's choice, else the start parameter "theme".
    [[nodiscard]] bool dark() const;

    // Runs a pending rebuild now (a change schedules one for the event loop).
    void rebuild();

    // A start link that arrived while the program runs (a later launch handed it over). A quote
    // link opens its portal beside the screen on show, over it and over any open dialog, with a
    // way back to them, so that nothing the user typed is lost; before any screen is shown it
    // is taken as the start link. Other links replace the present parameters, as if the program
    // had been started with them, and the screen is chosen again at once. Answers the widget that
    // shows the link.
    QWidget *openLink(StartParams params);
    // The status watch of the current company (a suspension or reactivation while running).
    [[nodiscard]] CompanyStatusWatch &statusWatch() const { return *_statusWatch; }

    void _onSession();
    void _trackOpen();
    QCoro::Task<> _reloadCatalog();
    // The page of the current module, built for the shell's body `context`.
    [[nodiscard]] QWidget *_module(QWidget *context);
    void _go(int index);
    QCoro::Task<> _newQuote(QWidget *context, std::optional<Customer> customer = std::nullopt);
    void _openNotification(const AppNotification &notification);
    QCoro::Task<> _deleteAccount();
    void _openProfile();
    // True when the key was handled.
    bool _onKey(const QKeyEvent &event);
    QCoro::Task<> _openPalette();

    // The modules the shell leaves out for a role.
    [[nodiscard]] static QSet<int> hiddenModulesFor(const QString &role);
    // "macOS", "Windows", "Linux", or what the system calls itself.
    [[nodiscard]] static QString platformName();

Q_SIGNALS:
    // The screen choice decided on another row.
    void screenChanged(tesmaro::TesmaroApp::Screen screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    void applyTheme();
    [[nodiscard]] Screen choose();
    void present(Screen screen, const QString &key, const std::function<QWidget *()> &make);
    void presentShell();
    [[nodiscard]] QString userName() const;
    [[nodiscard]] QString userEmail() const;
    void lookUpPin(const QString &userId);
    // Signed out: what was looked up of the PIN, and any look-up still running, no longer holds.
    void forgetPinLookup();
    void showIncoming(const AppNotification &notification);
    void setLang(Lang lang);
    [[nodiscard]] QString bodyKey() const;
    // A screen the user may be working on is shown (not a splash).
    [[nodiscard]] bool showsWork() const;
    [[nodiscard]] QWidget *openPortalBeside(const QString &token, Lang lang);
    // Leaves the portal of the start link for the screen the session calls for.
    void leavePortal();
    // The signed-in user changed (a sign-out, or another user): what the one before left on
    // screen goes, and the next starts on the dashboard (or the field worker's home).
    void forgetPreviousUser();
    // The user's access to the company the screens show ended: what belonged to it goes (its
    // dialogs, drawers and messages, its open quote or order) before the next company's screens,
    // or the notice that says so, show.
    void forgetEndedCompany();
    // A write the backend refused as not allowed (403) may be the first sign that the user's
    // access ended: the company's status is read again at once instead of at the next minute.
    void watchRefusals();

    StartParams _params;
    Services _services;
    State _state;
    AppSession *_session;
    StringsScope *_scope;
    QPointer<Navigator> _navigator;
    QWidget *_host; // the navigator's page; holds the chosen screen
    QVBoxLayout *_hostLayout;
    Screen _screen = Screen::none;
    QString _screenKey;
    QPointer<QWidget> _screenWidget;
    QPointer<AppShell> _shell;
    QPointer<SignInPage> _signIn;
    QPointer<QWidget> _body;
    QString _bodyKey;
    std::optional<QString> _pinLookupFor;
    quint64 _pinLookupRun = 0; // the latest look-up; an answer of an earlier one is not taken
    bool _rebuildPending = false;
    bool _themed = false;
    CompanyStatusWatch *_statusWatch;
    std::optional<bool> _lastSuspended; // of `lastCompanyId`, as the session last held it
    std::optional<QString> _screensOf;   // the signed-in user the screens were last shown for
};

} // namespace tesmaro
