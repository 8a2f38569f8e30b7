/*
 * Runs sign-in, sign-up, code entry and password recovery as one form, where _mode decides what is
 * shown and what a submit does. build() makes the widgets once; refresh() then words, shows and
 * hides them from _mode, _busy, _error and the language, so a change to any of these must be
 * followed by it. _submit() checks the fields and hands a coroutine to _run(), which marks the
 * page busy, awaits it and turns a failure into _error. A step that succeeds may move the form on
 * through _go().
 */
#include "features/auth/sign_in_page.h"

#include "core/v_text.h"
#include "core/v_text_style.h"
#include "core/v_theme_x.h"
#include "shared/unreachable_text.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_text_input.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {

namespace {

constexpr int kLangSwitchWidth = 150;
constexpr int kPrimaryHeight = 42;
constexpr int kErrorGap = 12;
constexpr int kSignInCaptionGap = 6;
constexpr int kCodeLetterSpacing = 14;

// A text in the accent ink colour that acts on a click; drawn faded while disabled.
class TextLink : public QWidget {
public:
    TextLink(QString text, std::function<void()> onPressed, QWidget *parent = nullptr)
        : QWidget(parent), _text(std::move(text)), _onPressed(std::move(onPressed)) {
        setCursor(Qt::PointingHandCursor);
        // The fixed policy holds the link to its sizeHint(), so only the text itself takes clicks
        // and not the whole width of the column.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString &text) {
        _text = text;
        // The size hint depends on the text; without this the layout would keep the old width and
        // cut a longer translation.
        updateGeometry();
        update();
    }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetrics metrics(VText::body.font());
        return {metrics.horizontalAdvance(_text) + 2, int(VText::body.lineHeightPx())};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setFont(VText::weight(VText::body, 500).font());
        QColor ink = VThemeX::v().accentInk;
        if (!isEnabled()) {
            ink.setAlphaF(0.5);
        }
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, _text);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it,
        // so letting go outside the link cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPressed) {
            const auto onPressed = _onPressed; // the action may rebuild this link
            onPressed();
        }
    }

private:
    QString _text;
    std::function<void()> _onPressed;
};

// A caption above its input, and an optional hint line under it.
QWidget *makeRow(VLabel *label, VTextInput *input, VLabel *hint, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSignInCaptionGap);
    // The label and the hint may each be null: the code field has neither, and its row then holds
    // the input alone.
    if (label != nullptr) {
        column->addWidget(label);
    }
    column->addWidget(input);
    if (hint != nullptr) {
        column->addWidget(hint);
    }
    return row;
}

// The code's large numerals, set wide apart.
VTextStyle codeStyle() {
    const VTextStyle &numerals = VText::numL;
    // The letter spacing is handed over as a share of the type size, hence the division.
    return {numerals.size(), numerals.lineHeightPx(), numerals.wght(), kCodeLetterSpacing / numerals.size(), true};
}

// Accepts ASCII digits only; QChar::isDigit() would also let through the digits of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The two code modes share the field, the title and the resend link; they differ in which session
// call checks the code and in what follows it.
bool isCodeMode(SignInPage::_Mode mode) {
    return mode == SignInPage::_Mode::signUpCode || mode == SignInPage::_Mode::resetCode;
}

} // namespace

SignInPage::SignInPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("signInPage"));
    // A session in recovery goes straight to the new password, even if the page was asked to start
    // in sign-up.
    if (_config.session != nullptr && _config.session->recovering()) {
        _mode = _Mode::newPassword;
    } else if (_config.startInSignUp) {
        _mode = _Mode::signUp;
    }
    build();
    _email->setText(_config.startEmail.trimmed());
    refresh();
}

void SignInPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A focus set before the page sits in its frame is lost when the frame takes it in.
    if (!_shown) {
        _shown = true;
        focusMode();
    }
}

// Moves the focus only for the code and new password modes; in the others it stays where it is.
void SignInPage::focusMode() {
    if (isCodeMode(_mode)) {
        _code->focusInput();
    } else if (_mode == _Mode::newPassword) {
        _password->focusInput();
    }
}

QWidget *SignInPage::errorView() const { return _errorLabel; }

void SignInPage::setLang(Lang lang) {
    _config.lang = lang;
    refresh();
}

// Picks the text by the error's code or, failing that, by words in its message, compared in lower
// case. The first match wins, so the narrow tests must stay above the broad ones.
QString SignInPage::_describe(const AuthError &error, const S &s) {
    const QString code = error.code();
    const QString m = error.message().toLower();
    if (code == u"invalid_credentials" || m.contains(u"invalid login")) {
        return s.wrongLogin();
    }
    if (code == u"email_not_confirmed" || m.contains(u"not confirmed")) {
        return s.emailNotConfirmed();
    }
    if (code == u"user_already_exists" || code == u"email_exists" || m.contains(u"already registered")) {
        return s.emailTaken();
    }
    if (code == u"weak_password" || m.contains(u"password should")) {
        return s.weakPassword();
    }
    // These words are broad, so the test has to come after the login one: a message with "invalid
    // login" has already returned wrongLogin(), while "token is invalid" ends here.
    if (code == u"otp_expired" || m.contains(u"expired") || m.contains(u"invalid") || m.contains(u"token")) {
        return s.badCode();
    }
    if (code.contains(u"rate_limit") || error.statusText() == u"429") {
        return s.tooManyRequests();
    }
    return s.somethingWrong();
}

QString SignInPage::email() const { return _email->text().trimmed(); }

// Switches the mode and drops what belonged to the old one: the error and the code. The e-mail
// stays, because the code modes hide its field but still send its text.
void SignInPage::_go(_Mode mode) {
    _mode = mode;
    _error.clear();
    // Emptying the field cannot submit by way of codeEdited(), since a length of 0 is not
    // kCodeLength.
    _code->setText(QString());
    // The field is shared with sign-in, so a password typed there would otherwise stand as the new
    // one. Between sign-in and sign-up it is kept.
    if (mode == _Mode::newPassword) {
        _password->setText(QString());
    }
    refresh();
    focusMode();
}

// Checks the fields for the current mode and starts the matching session call. The values are
// copied first and the coroutines capture the copies, so they need the page only to change its
// mode, and then through the guarded pointer.
void SignInPage::_submit() {
    AppSession *session = _config.session;
    const QString e = email();
    const QString password = _password->text();
    const QString code = _code->text().trimmed();
    QPointer<SignInPage> self(this);
    switch (_mode) {
    case _Mode::signIn:
        if (e.isEmpty() || password.isEmpty()) {
            return;
        }
        _run([session, e, password, self]() -> QCoro::Task<> {
            // C++ does not allow co_await inside a catch block, so the handler only sets a flag
            // and the new code is requested after it.
            bool unconfirmed = false;
            try {
                co_await session->signIn(e, password);
            } catch (const AuthError &error) {
                if (error.code() != u"email_not_confirmed" && !error.message().toLower().contains(u"not confirmed")) {
                    // Other failures go on to _run(), which puts them into words.
                    throw;
                }
                unconfirmed = true;
            }
            if (unconfirmed) {
                co_await session->resendConfirmation(e);
                if (self) {
                    // An account that was never confirmed goes on to code entry instead of
                    // stopping at an error.
                    self->_go(_Mode::signUpCode);
                }
            }
        });
        return;
    case _Mode::signUp: {
        if (e.isEmpty()) {
            return;
        }
        // A short password is answered here without a call to the session. An empty e-mail, by
        // contrast, returns without a message.
        if (password.size() < kMinPasswordLength) {
            _error = s().weakPassword();
            refresh();
            return;
        }
        const QString locale = _config.lang.code();
        const QString fullName = _name->text();
        _run([session, e, locale, fullName, password, self]() -> QCoro::Task<> {
            const bool mustConfirm = co_await session->signUp(e, locale, fullName, password);
            // When no confirmation is needed the mode stays as it is; the page itself takes no
            // further step.
            if (mustConfirm && self) {
                self->_go(_Mode::signUpCode);
            }
        });
        return;
    }
    case _Mode::signUpCode:
        // Codes from kMinCodeLength up can be sent with the button; only one of full length is
        // sent without a press.
        if (code.size() < kMinCodeLength) {
            return;
        }
        _run([session, e, code]() -> QCoro::Task<> { co_await session->verifySignupCode(e, code); });
        return;
    case _Mode::forgot:
        if (e.isEmpty()) {
            return;
        }
        _run([session, e, self]() -> QCoro::Task<> {
            co_await session->sendRecoveryCode(e);
            if (self) {
                // The next submit reads the e-mail again from its field, now hidden, so the code
                // is checked against the address it was sent to.
                self->_go(_Mode::resetCode);
            }
        });
        return;
    case _Mode::resetCode:
        if (code.size() < kMinCodeLength) {
            return;
        }
        _run([session, e, code, self]() -> QCoro::Task<> {
            co_await session->verifyRecoveryCode(e, code);
            if (self) {
                // Goes through _go(), which empties the password field before the new password is
                // typed.
                self->_go(_Mode::newPassword);
            }
        });
        return;
    case _Mode::newPassword:
        if (password.size() < kMinPasswordLength) {
            _error = s().weakPassword();
            refresh();
            return;
        }
        _run([session, password]() -> QCoro::Task<> { co_await session->setNewPassword(password); });
        return;
    }
}

// Wraps each session call in the busy state and the error text. The action is taken by value
// because a coroutine lambda reads its captures from the lambda object, which must therefore live
// in this frame until the await is over.
QCoro::Task<> SignInPage::_run(std::function<QCoro::Task<>()> action) {
    QPointer<SignInPage> self(this);
    _busy = true;
    _error.clear();
    refresh();
    // Stays empty on success, so the assignment at the end also leaves no error showing.
    QString failure;
    try {
        co_await action();
    } catch (const AuthError &error) {
        // Each handler checks the page first, since s() reads from it and it may have been
        // destroyed during the await.
        if (self) {
            failure = _describe(error, self->s());
        }
    } catch (const std::exception &error) {
        // An unreachable service is said with what to check, not as a failure of the user's.
        if (self) {
            failure = isUnreachable(error) ? unreachableText(self->s()) : self->s().somethingWrong();
        }
    } catch (...) {
        if (self) {
            failure = self->s().somethingWrong();
        }
    }
    // The action may already have changed the mode through _go() while _busy was still set; this
    // last refresh() shows the new mode as idle.
    if (self) {
        _error = failure;
        _busy = false;
        refresh();
    }
}

// Asks for another code of the kind the current mode waits for. The mode and the digits already
// typed stay as they are; outside the two code modes nothing happens.
void SignInPage::_resendCode() {
    AppSession *session = _config.session;
    const QString e = _email->text();
    if (_mode == _Mode::resetCode) {
        _run([session, e]() -> QCoro::Task<> { co_await session->sendRecoveryCode(e); });
    } else if (_mode == _Mode::signUpCode) {
        _run([session, e]() -> QCoro::Task<> { co_await session->resendConfirmation(e); });
    }
}

void SignInPage::codeEdited(const QString &text) {
    if (text.size() == kCodeLength) {
        _submit();
    }
}

// Makes the widgets of all modes at once, without words. Modes are switched by hiding rows and not
// by rebuilding them, which is why typed text outlives a switch.
void SignInPage::build() {
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);

    std::vector<VSegmented<Lang>::Option> langs{
        {Lang::sq, QStringLiteral("SQ")}, {Lang::en, QStringLiteral("EN")}, {Lang::sr, QStringLiteral("SR")}};
    // A choice is only reported to onLang; _config.lang changes in setLang(). Until that is
    // called, the next refresh() sets the switch back to the old language.
    _langSwitch = new VSegmented<Lang>(std::move(langs), _config.lang, [this](Lang lang) {
        if (_config.onLang) {
            _config.onLang(lang);
        }
    });
    _langSwitch->setObjectName(QStringLiteral("langSwitch"));
    _langSwitch->setFixedWidth(kLangSwitchWidth);
    _column->addWidget(_langSwitch, 0, Qt::AlignRight);

    // From the sign-up code the way back is sign-up, where a mistyped e-mail can be corrected;
    // from the two recovery steps it is sign-in.
    _back = new TextLink(QString(), [this] { _go(_mode == _Mode::signUpCode ? _Mode::signUp : _Mode::signIn); }, this);
    _back->setObjectName(QStringLiteral("back"));
    _column->addWidget(_back);

    _title = new VLabel(QString(), VText::headingL, &VColors::text, this);
    _title->setObjectName(QStringLiteral("title"));
    _column->addWidget(_title);
    _subtitle = new VLabel(QString(), VText::body, &VColors::textSecondary, this);
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    _column->addWidget(_subtitle);

    _name = new VTextInput({}, this);
    _name->setObjectName(QStringLiteral("fullName"));
    _nameLabel = new VLabel(QString(), VText::label, &VColors::textMuted, this);
    _nameRow = makeRow(_nameLabel, _name, nullptr, this);
    _column->addWidget(_nameRow);

    // Enter submits only in the mode that asks for the e-mail alone.
    _email = new VTextInput({.inputHints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase,
                             .onSubmit =
                                 [this] {
                                     if (_mode == _Mode::forgot) {
                                         _submit();
                                     }
                                 }},
                            this);
    _email->setObjectName(QStringLiteral("email"));
    _emailLabel = new VLabel(QString(), VText::label, &VColors::textMuted, this);
    _emailRow = makeRow(_emailLabel, _email, nullptr, this);
    _column->addWidget(_emailRow);

    // The password is the last input in each mode that shows it, so Enter submits in all of them.
    _password = new VTextInput({.obscured = true,
                                .inputHints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText,
                                .onSubmit = [this] { _submit(); }},
                               this);
    _password->setObjectName(QStringLiteral("password"));
    _passwordLabel = new VLabel(QString(), VText::label, &VColors::textMuted, this);
    _passwordHint = new VLabel(QString(), VText::bodyS, &VColors::textMuted, this);
    _passwordRow = makeRow(_passwordLabel, _password, _passwordHint, this);
    _column->addWidget(_passwordRow);

    // Digits only, at most eight, typed or pasted; the eighth submits at once.
    _code = new VTextInput({.hint = QStringLiteral("••••••"),
                            .style = codeStyle(),
                            .accepts = isDigit,
                            .maxLength = kCodeLength,
                            .inputHints = Qt::ImhDigitsOnly,
                            .alignment = Qt::AlignHCenter,
                            .onChanged = [this](const QString &text) { codeEdited(text); }},
                           this);
    _code->setObjectName(QStringLiteral("code"));
    _codeRow = makeRow(nullptr, _code, nullptr, this);
    _column->addWidget(_codeRow);

    _forgot = new TextLink(QString(), [this] { _go(_Mode::forgot); }, this);
    _forgot->setObjectName(QStringLiteral("forgot"));
    _column->addWidget(_forgot, 0, Qt::AlignRight);

    _errorLabel = new VLabel(QString(), VText::bodyS, &VColors::danger, this);
    _errorLabel->setObjectName(QStringLiteral("error"));
    _column->addWidget(_errorLabel);

    _resend = new TextLink(QString(), [this] { _resendCode(); }, this);
    _resend->setObjectName(QStringLiteral("resend"));

    _bottomRow = new QWidget(this);
    auto *bottom = new QHBoxLayout(_bottomRow);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    _bottomText = new VLabel(QString(), VText::body, &VColors::textSecondary, _bottomRow);
    // The row is visible only in sign-in and sign-up, so testing for one of them is enough to find
    // the other.
    _bottomLink = new TextLink(QString(), [this] { _go(_mode == _Mode::signIn ? _Mode::signUp : _Mode::signIn); },
                               _bottomRow);
    _bottomLink->setObjectName(QStringLiteral("switchMode"));
    bottom->addStretch();
    bottom->addWidget(_bottomText);
    bottom->addWidget(_bottomLink);
    bottom->addStretch();

    // The button has no label yet; retextPrimary() sets it with each refresh(), so the same button
    // serves all modes.
    _primary = new VButton(VButton::Config{.onPressed = [this] { _submit(); },
                                           .kind = VButtonKind::primary,
                                           .expand = true,
                                           .height = kPrimaryHeight},
                           this);
    _primary->setObjectName(QStringLiteral("primary"));
    _column->addWidget(_primary);
    _column->addWidget(_resend, 0, Qt::AlignHCenter);
    _column->addWidget(_bottomRow);
    _column->addStretch();
}

void SignInPage::retextPrimary() {
    const S s = this->s();
    QString label;
    switch (_mode) {
    case _Mode::signIn: label = s.signIn(); break;
    case _Mode::signUp: label = s.signUp(); break;
    case _Mode::signUpCode:
    case _Mode::resetCode: label = s.confirm(); break;
    case _Mode::forgot: label = s.sendCode(); break;
    case _Mode::newPassword: label = s.save(); break;
    }
    _primary->setLabel(label);
    _primary->setBusy(_busy);
}

// Works out the whole look from the page's state and leaves the typed text alone, so an extra call
// does no harm. Widgets hidden in the current mode get their words as well.
void SignInPage::refresh() {
    const S s = this->s();
    const bool code = isCodeMode(_mode);
    _langSwitch->setValue(_config.lang);
    _back->setVisible(code || _mode == _Mode::forgot);
    // TextLink is local to this file, so the header cannot name it and the cast is needed to reach
    // setText().
    static_cast<TextLink *>(_back)->setText(s.back());
    switch (_mode) {
    case _Mode::signIn: _title->setText(s.signIn()); break;
    case _Mode::signUp: _title->setText(s.signUp()); break;
    case _Mode::signUpCode:
    case _Mode::resetCode: _title->setText(s.enterCode()); break;
    case _Mode::forgot: _title->setText(s.forgotPassword()); break;
    case _Mode::newPassword: _title->setText(s.newPassword()); break;
    }
    _subtitle->setVisible(code || _mode == _Mode::forgot);
    _subtitle->setText(code ? s.codeSent(email()) : s.forgotHint());

    _nameRow->setVisible(_mode == _Mode::signUp);
    _nameLabel->setText(s.fullName());
    _emailRow->setVisible(_mode == _Mode::signIn || _mode == _Mode::signUp || _mode == _Mode::forgot);
    _emailLabel->setText(s.email());
    _passwordRow->setVisible(_mode == _Mode::signIn || _mode == _Mode::signUp || _mode == _Mode::newPassword);
    _passwordLabel->setText(_mode == _Mode::newPassword ? s.newPassword() : s.password());
    // The hint sits inside the password row, so this shows it in sign-up and new password only;
    // signing in with an existing password needs no rule.
    _passwordHint->setVisible(_mode != _Mode::signIn);
    _passwordHint->setText(s.passwordRule());
    _codeRow->setVisible(code);

    _forgot->setVisible(_mode == _Mode::signIn);
    static_cast<TextLink *>(_forgot)->setText(s.forgotPassword());
    _errorLabel->setVisible(!_error.isEmpty());
    _errorLabel->setText(_error);
    // Only what the column's spacing lacks is added: 12 - 16 is negative, so the margin is 0.
    _errorLabel->setContentsMargins(0, kErrorGap - _column->spacing() > 0 ? kErrorGap - _column->spacing() : 0, 0, 0);

    retextPrimary();
    _resend->setVisible(code);
    // A disabled widget gets no clicks, so a second code cannot be requested while a call is
    // running; the link is drawn faded meanwhile.
    _resend->setEnabled(!_busy);
    static_cast<TextLink *>(_resend)->setText(s.resendCode());

    _bottomRow->setVisible(_mode == _Mode::signIn || _mode == _Mode::signUp);
    _bottomText->setText(_mode == _Mode::signIn ? s.noAccount() : s.haveAccount());
    static_cast<TextLink *>(_bottomLink)->setText(_mode == _Mode::signIn ? s.signUp() : s.signIn());
}

} // namespace tesmaro
