#pragma once

#include "data/backend/auth_user.h"
#include "l10n/s.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace tesmaro {

class AppSession;
class VButton;
class VLabel;
class VScrollArea;
class VTextInput;
class VToggleSwitch;

// The signed-in user's own page: the full name, the companies (each but one the user owns may be
// left, after a confirmation), the device PIN, the dark theme, sign-out and the start of the
// account deletion. It is a full page over the current screen (openProfile)
// and closes with the back arrow, "Sign out" or "Delete account".
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        AppSession *session = nullptr;
        bool dark = false;                                 // the theme choice when the page opens
        std::function<void(bool)> onDark = {};             // records a new theme choice
        std::function<QCoro::Task<>()> onSignOut = {};     // signs the session out
        std::function<QCoro::Task<>()> onDeleteAccount = {}; // the root's account deletion
    };

    static constexpr int kMaxWidth = 720;
    static constexpr int kNarrowBelow = 700; // window width under which the list has 16 px around it
    static constexpr int kAvatarRadius = 24;

    explicit ProfilePage(Config config, QWidget *parent = nullptr);

    // The avatar's letters: the first characters of the first two words of `name` (trimmed),
    // or of `email` when the name is empty, upper-cased; "?" when both are empty.
    [[nodiscard]] static QString initials(const QString &name, const QString &email);
    // The label of a role in the current language; any other role is shown as it is.
    [[nodiscard]] static QString _role(const S &s, const QString &role);

    // The state the page shows.
    [[nodiscard]] bool pinOn() const { return _pinOn; }
    [[nodiscard]] bool saving() const { return _saving; }
    // A company is being left.
    [[nodiscard]] bool leaving() const { return _leaving; }
    [[nodiscard]] bool dark() const { return _dark; }
    // The initials the avatar shows now (worked out at each rebuild, not at each keystroke).
    [[nodiscard]] QString shownInitials() const { return _shownInitials; }

    // Saves the full name: at the sign-in service first, which decides success, then in the
    // `profiles` table, whose failure is ignored.
    QCoro::Task<> _saveName();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Makes the content anew in the current language; the typed name stays.
    void build();
    // Shows the state: avatar, save button, PIN line and button, switch.
    void rebuild();
    void placeList();
    QCoro::Task<> loadPin();
    QCoro::Task<> changePin();
    void toggleDark(bool on);
    // Asks for a confirmation, then leaves the company; on success the page closes over the
    // company that is now current (or the company set-up).
    QCoro::Task<> leave(QString companyId, QString companyName);
    void signOut();
    void deleteAccount();
    [[nodiscard]] QString userId() const;

    Config _config;
    std::optional<AuthUser> _user;
    QString _nameText; // the name field's text while the content is not built
    bool _dark;
    bool _pinOn = false;
    bool _saving = false;
    bool _leaving = false;
    bool _built = false;

    VScrollArea *_scroll = nullptr;
    QWidget *_column = nullptr;
    QPointer<QWidget> _list;
    QPointer<VTextInput> _name;
    QPointer<QWidget> _avatar;
    QString _shownInitials;
    QPointer<VButton> _save;
    QPointer<VLabel> _pinState;
    QPointer<QWidget> _pinButtonBox;
    QPointer<VButton> _pinButton;
    bool _pinButtonOn = false;
    QPointer<VToggleSwitch> _darkSwitch;
    std::map<QString, QPointer<VButton>> _leaveButtons; // by company id
};

// Pushes the profile as a full page over the navigator of `context`; completes when it closes.
QCoro::Task<> openProfile(QWidget *context, bool dark, std::function<void(bool)> onDark,
                          std::function<QCoro::Task<>()> onDeleteAccount,
                          std::function<QCoro::Task<>()> onSignOut, AppSession *session);

} // namespace tesmaro
