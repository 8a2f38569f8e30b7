/*
 * Draws the PIN screen and passes key presses, from the keypad or the keyboard, to a PinEntry,
 * which holds the digits, the error and the unusable state. The entry answers with signals: a
 * change runs refresh(), which sets visibility and texts from the entry's state, so the widgets
 * keep no state of their own. The content is built on the first show and again on a language
 * change, while the entry lives on. The way to e-mail sign-in runs through a coroutine that shares
 * a Notice with the screen, so that a message can still be shown after the screen is gone.
 */
#include "app/pin_screen.h"

#include "shared/v_icons.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/show_v_toast.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_toast_host.h"

#include <QGridLayout>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace tesmaro {

// The message the screen owes the user once the way back to e-mail sign-in has been taken.
struct PinScreen::Notice {
    // Guarded, because the navigator may be destroyed while the sign-out is running.
    QPointer<Navigator> navigator;
    QString text;
};

namespace {

// Signing out closes the signed-in user's messages, and the screen with them: a message about
// the sign-out itself ("Too many tries…") is shown once it is done, whether or not it succeeded.
QCoro::Task<> forgotThenTell(PinEntry::ForgotAction onForgot, std::shared_ptr<PinScreen::Notice> notice) {
    // The action and the notice are taken by value, so they live in the coroutine's frame and stay
    // valid if the screen is destroyed during the wait. A failure is held back here until the
    // message has been shown, and then goes on to the caller.
    std::exception_ptr failure;
    try {
        if (onForgot) co_await onForgot();
    } catch (...) {
        failure = std::current_exception();
    }
    // The text is empty unless tooManyTries has filled it, so a user who simply chooses to sign in
    // by e-mail sees no message.
    if (notice->navigator && !notice->text.isEmpty()) notice->navigator->messages()->show(notice->text, true);
    if (failure) std::rethrow_exception(failure);
}

constexpr int kErrorLineHeight = 20;
constexpr int kNoticeWidth = 320;

VIcon backspaceIcon() {
    return VIcon(QStringLiteral(R"(<path d="M9 5h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H9l-6-7z"/>)"
                                R"(<path d="M12.5 9.5l5 5"/><path d="M17.5 9.5l-5 5"/>)"));
}

// The lock at the top, in a soft round badge.
class LockBadge final : public QWidget {
public:
    LockBadge() { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // A radius of half the width, 28 of 56, makes the box a circle.
        VPaint::box(painter, QRectF(rect()), width() / 2.0, p.accentSoft);
        VIcons::lock().paint(painter, QRectF(rect()), 26, p.accentInk);
    }
};

// One key of the keypad: a digit, or the backspace icon.
class PinKey final : public VAbstractButton {
public:
    PinKey(QString digit, VIcon icon, std::function<void()> onPress)
        : _digit(std::move(digit)), _icon(std::move(icon)), _hover(this, 0.0) {
        setFixedSize(PinScreen::kKeyWidth, PinScreen::kKeyHeight);
        // The screen keeps the keyboard focus; a tapped key must not take it away.
        setFocusPolicy(Qt::NoFocus);
        setOnClick(std::move(onPress));
    }

protected:
    void onStateChanged(State) override {
        // Pressed wins over hovered, since a key under the mouse is usually both.
        const double target = state().pressed ? 1.0 : state().hovered ? 0.6 : 0.0;
        // A state change that leaves the target as it is must not start the running animation
        // over.
        if (_hover.target() != target) {
            _hover.animateTo(target, 100, Curve::standard());
        }
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QColor fill = VPaint::mix(p.surface, p.sunken, _hover.value());
        VPaint::box(painter, QRectF(rect()), 6, fill, p.line, 1);
        // The digit keys are made with a null icon, so the icon alone decides what is drawn.
        if (_icon.isNull()) {
            VPaint::text(painter, QRectF(rect()), VText::numM, p.text, _digit, Qt::AlignCenter, false);
        } else {
            _icon.paint(painter, QRectF(rect()), 22, p.textSecondary);
        }
    }

private:
    QString _digit;
    VIcon _icon;
    Animation _hover;
};

// Four dots, filled for the entered digits; all in the error colour after a wrong PIN.
class PinDots final : public QWidget {
public:
    explicit PinDots(const PinEntry &entry) : _entry(entry) {
        // Four dots of 14 and three gaps of 16 are 104; the extra 4 leaves a margin of 2 on each
        // side, giving 108 by 18.
        setFixedSize(4 * PinScreen::kDot + 3 * PinScreen::kDotGap + 4, PinScreen::kDot + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QColor fill = _entry.error() ? p.danger : p.text;
        const QColor rim = _entry.error() ? p.danger : p.lineStrong;
        const auto entered = _entry.digits().size();
        for (int i = 0; i < 4; ++i) {
            // The offset of 2 is the margin from the constructor. The last dot starts at 2 + 3 *
            // 30 = 92 and ends at 106, 2 short of the widget's edge.
            const QRectF dot(2 + i * (PinScreen::kDot + PinScreen::kDotGap), 2, PinScreen::kDot, PinScreen::kDot);
            if (i < entered) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawEllipse(dot);
            } else {
                painter.setPen(QPen(rim, 1.5));
                painter.setBrush(Qt::NoBrush);
                // The pen is drawn half outside its path, so moving the path in by 0.75, half of
                // 1.5, gives an empty dot the same outer size as a filled one.
                painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
            }
        }
    }

private:
    // Read anew at each paint. The dots do not listen to the entry, so whoever changes it has to
    // cause a repaint, as refresh() does.
    const PinEntry &_entry;
};

} // namespace

// The notice is created before the entry, because the entry's lambda copies it and members are
// initialised in the order of their declaration. The lambda holds the notice and not the screen,
// which may be gone when the sign-out ends.
PinScreen::PinScreen(QString userId, QString email, PinEntry::ForgotAction onForgot, QWidget *parent)
    : QWidget(parent), _owed(std::make_shared<Notice>()),
      _entry(new PinEntry(std::move(userId),
                          [onForgot = std::move(onForgot), notice = _owed] { return forgotThenTell(onForgot, notice); },
                          this)),
      _email(std::move(email)) {
    setObjectName(QStringLiteral("pinScreen"));
    // The screen itself takes the keyboard focus, so that digits reach keyPressEvent; the scroll
    // area below is kept from taking it.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new VScrollArea;
    _scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_scroll);

    connect(_entry, &PinEntry::changed, this, &PinScreen::refresh);
    // Only notes the message. Navigator and language are looked up from this widget now, because
    // forgotThenTell shows the text at a time when the screen may no longer exist.
    connect(_entry, &PinEntry::tooManyTries, this, [this] {
        const S s = StringsX::s(this);
        _owed->navigator = Navigator::of(this);
        _owed->text = s.t(QStringLiteral("Shumë tentime. Hyni sërish me e-mail."),
                          QStringLiteral("Too many tries. Sign in again with e-mail."),
                          QStringLiteral("Previše pokušaja. Prijavite se ponovo e-mailom."));
    });
    connect(_entry, &PinEntry::checkFailed, this,
            [this] { showVToast(this, StringsX::s(this).somethingWrong(), true); });
}

// Makes all the widgets anew and points the members at them. Digits and error survive a rebuild,
// because they are in the entry and not in the widgets.
void PinScreen::build() {
    const S s = StringsX::s(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pinContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(0);
    column->addStretch(1);

    column->addWidget(new LockBadge, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *heading = new VLabel(s.t(QStringLiteral("Shkruani kodin PIN"), QStringLiteral("Enter your PIN"),
                                   QStringLiteral("Unesite PIN")),
                               VText::headingM, &VColors::text);
    heading->setObjectName(QStringLiteral("pinHeading"));
    _heading = heading;
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    if (!_email.isEmpty()) {
        column->addSpacing(2);
        auto *email = new VLabel(_email, VText::bodyS, &VColors::textMuted);
        email->setObjectName(QStringLiteral("pinEmail"));
        email->setAlignment(Qt::AlignHCenter);
        column->addWidget(email);
    }
    column->addSpacing(24);

    _dots = new PinDots(*_entry);
    _dots->setObjectName(QStringLiteral("pinDots"));
    column->addWidget(_dots, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    _error = new VLabel(QString(), VText::bodyS, &VColors::danger);
    _error->setObjectName(QStringLiteral("pinError"));
    _error->setAlignment(Qt::AlignHCenter);
    // The line keeps its height while empty, so the keypad does not jump when "Wrong PIN" appears.
    _error->setFixedHeight(kErrorLineHeight);
    column->addWidget(_error);
    column->addSpacing(12);

    _keypad = new QWidget;
    _keypad->setObjectName(QStringLiteral("keypad"));
    auto *grid = new QGridLayout(_keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kKeyGap);
    for (int digit = 1; digit <= 9; ++digit) {
        auto *key = new PinKey(QString::number(digit), {}, [this, digit] { _entry->press(digit); });
        key->setObjectName(QStringLiteral("key-%1").arg(digit));
        // Fills three rows of three: digit 6 goes to row 5 / 3 = 1 and column 5 % 3 = 2. The
        // fourth row holds 0 and backspace.
        grid->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
    }
    auto *zero = new PinKey(QStringLiteral("0"), {}, [this] { _entry->press(0); });
    zero->setObjectName(QStringLiteral("key-0"));
    grid->addWidget(zero, 3, 1);
    auto *back = new PinKey(QString(), backspaceIcon(), [this] { _entry->back(); });
    back->setObjectName(QStringLiteral("key-back"));
    back->setAccessibleName(QStringLiteral("Backspace"));
    grid->addWidget(back, 3, 2);
    // The empty place of a key's size left of "0".
    grid->setColumnMinimumWidth(0, kKeyWidth);
    column->addWidget(_keypad, 0, Qt::AlignHCenter);

    _notice = new VLabel(s.t(QStringLiteral("Kodi PIN i ruajtur në këtë pajisje nuk mund të lexohet. Hyni me e-mail "
                                            "dhe vendosni një kod të ri."),
                             QStringLiteral("The PIN saved on this device cannot be read. Sign in with e-mail and set "
                                            "a new PIN."),
                             QStringLiteral("PIN sačuvan na ovom uređaju ne može da se pročita. Prijavite se e-mailom "
                                            "i postavite novi PIN.")),
                         VText::body, &VColors::textSecondary);
    _notice->setObjectName(QStringLiteral("pinUnusable"));
    _notice->setAlignment(Qt::AlignHCenter);
    // The height is worked out for this text at this width, so it has to be set again whenever the
    // text changes; a language change does so by building anew.
    _notice->setFixedSize(kNoticeWidth, _notice->heightForWidth(kNoticeWidth));
    column->addWidget(_notice, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    _forgot = new VButton({.label = s.t(QStringLiteral("Harrova kodin · hyr me e-mail"),
                                        QStringLiteral("Forgot the PIN · sign in with e-mail"),
                                        QStringLiteral("Zaboravio sam PIN · prijava e-mailom")),
                           .onPressed = [this] { _entry->forgot(); },
                           .kind = VButtonKind::ghost});
    _forgot->setObjectName(QStringLiteral("forgot"));
    column->addWidget(_forgot, 0, Qt::AlignHCenter);
    // Takes the same way out as the button above. refresh() shows one of the two, depending on
    // whether the stored record can be used.
    _signIn = new VButton({.label = s.t(QStringLiteral("Hyr me e-mail"), QStringLiteral("Sign in with e-mail"),
                                        QStringLiteral("Prijava e-mailom")),
                           .onPressed = [this] { _entry->forgot(); },
                           .kind = VButtonKind::primary});
    _signIn->setObjectName(QStringLiteral("signInWithEmail"));
    column->addWidget(_signIn, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The old content goes with the scroll area's widget.
    _scroll->setContent(content);
    // Has to be set before refresh(), which returns at once while it is false.
    _built = true;
    refresh();
}

void PinScreen::refresh() {
    // The entry may report a change before the first show, when the pointers to the parts are
    // still null.
    if (!_built) {
        return;
    }
    // The parts form two sets that are never shown together: heading, dots, error line, keypad and
    // "forgot" for a usable record, notice and sign-in button for an unusable one.
    const bool usable = !_entry->unusable();
    _heading->setVisible(usable);
    _dots->setVisible(usable);
    _error->setVisible(usable);
    _keypad->setVisible(usable);
    _forgot->setVisible(usable);
    _notice->setVisible(!usable);
    _signIn->setVisible(!usable);
    const S s = StringsX::s(this);
    _error->setText(_entry->error() ? s.t(QStringLiteral("Kodi nuk është i saktë"), QStringLiteral("Wrong PIN"),
                                          QStringLiteral("Pogrešan PIN"))
                                    : QString());
    _dots->update();
}

void PinScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_built) {
        build();
    }
    // Done at every show, not just the first, so that typing works without a click on the screen.
    setFocus(Qt::OtherFocusReason);
}

void PinScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first show there is nothing to rebuild; build() will read the language that is
    // current then.
    if (event->type() == QEvent::LanguageChange && _built) {
        build();
    }
}

void PinScreen::keyPressEvent(QKeyEvent *event) {
    // Keys the entry does not use go to the base class, which lets the parent widget have them.
    if (_entry->handleKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinScreen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VThemeX::v().bg);
}

} // namespace tesmaro
