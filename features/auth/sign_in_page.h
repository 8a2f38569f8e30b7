#pragma once

#include "app/app_session.h"
#include "data/backend/auth_error.h"
#include "l10n/lang.h"
#include "l10n/s.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace tesmaro {

class VButton;
class VLabel;
class VTextInput;
template <typename T>
class VSegmented;

// Sign-in, sign-up with its e-mailed code, and password recovery, on one page in six modes.
// Every operation goes through the session; the page only checks input, switches modes and
// turns failures into short texts. It never leaves by itself: the root replaces it once the
// session signs in.
class SignInPage : public QWidget {
    Q_OBJECT
public:
    enum class _Mode { signIn, signUp, signUpCode, forgot, resetCode, newPassword };

    struct Config {
        bool startInSignUp = false;
        AppSession *session = nullptr;
        std::function<void()> onTryConfigurator = {};
        Lang lang = Lang::sq;
        std::function<void(Lang)> onLang = {};
        // The start parameter "email", as given.
        QString startEmail = {};
    };

    static constexpr int kCodeLength = 8;
    static constexpr int kMinCodeLength = 6;
    static constexpr int kMinPasswordLength = 8;

    explicit SignInPage(Config config, QWidget *parent = nullptr);

    [[nodiscard]] _Mode mode() const { return _mode; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] const QString &error() const { return _error; }
    // The root's answer to onLang: the texts follow at once, input and mode stay.
    void setLang(Lang lang);
    // The error text under the fields, which comes and goes; the frame keeps the form steady
    // above it.
    [[nodiscard]] QWidget *errorView() const;

    // The text of a refusal of the sign-in service; the first matching rule wins.
    [[nodiscard]] static QString _describe(const AuthError &error, const S &s);

    void _go(_Mode mode);
    void _submit();
    QCoro::Task<> _run(std::function<QCoro::Task<>()> action);
    void _resendCode();

protected:
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] S s() const { return S(_config.lang); }
    [[nodiscard]] QString email() const;
    void build();
    void refresh();
    void retextPrimary();
    void codeEdited(const QString &text);
    // The field that the mode focuses at once: the code, or the new password.
    void focusMode();

    Config _config;
    _Mode _mode = _Mode::signIn;
    bool _busy = false;
    bool _shown = false;
    QString _error;

    QVBoxLayout *_column = nullptr;
    VSegmented<Lang> *_langSwitch = nullptr;
    QWidget *_back = nullptr;
    VLabel *_title = nullptr;
    VLabel *_subtitle = nullptr;
    QWidget *_nameRow = nullptr;
    QWidget *_emailRow = nullptr;
    QWidget *_passwordRow = nullptr;
    QWidget *_codeRow = nullptr;
    VTextInput *_name = nullptr;
    VTextInput *_email = nullptr;
    VTextInput *_password = nullptr;
    VTextInput *_code = nullptr;
    VLabel *_nameLabel = nullptr;
    VLabel *_emailLabel = nullptr;
    VLabel *_passwordLabel = nullptr;
    VLabel *_passwordHint = nullptr;
    QWidget *_forgot = nullptr;
    VLabel *_errorLabel = nullptr;
    VButton *_primary = nullptr;
    QWidget *_resend = nullptr;
    QWidget *_bottomRow = nullptr;
    VLabel *_bottomText = nullptr;
    QWidget *_bottomLink = nullptr;
};

} // namespace tesmaro
