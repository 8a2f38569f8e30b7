/*
 * Lets the user set a whole number by two buttons or by typing, without deciding the value itself.
 * Presses and edits end in report, which calls the owner's function; the owner answers with
 * setValue, which updates the stored value, the buttons and, where needed, the text. While the
 * field has the focus the stepper also filters the events of the whole application, so that a
 * press elsewhere in the window can end the edit. Losing the focus writes the stored value back
 * into the field.
 */
#include "features/configurator/panel/qty_stepper.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icon.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <optional>

namespace tesmaro {
namespace {

VIcon minusIcon() { return VIcon(QStringLiteral(R"(<path d="M5 12h14"/>)")); }

// A whole number above 0 written in digits, or none.
std::optional<int> wholeAboveZero(const QString &text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    // toInt alone would also take a sign, as in "+5", so the characters are checked too. "007"
    // passes and gives 7; "0", an empty text and a number too large for an int give none.
    if (!ok || number <= 0 || text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    return number;
}

// One of the two buttons: its icon in the text colour, muted at 40 % while disabled.
class StepButton final : public VAbstractButton {
public:
    StepButton(VIcon icon, QString name) : _icon(std::move(icon)), _hover(this, 0.0) {
        setObjectName(name);
        // 2 px less than the stepper's height, which leaves room for its 1 px border above and
        // below.
        setFixedSize(QtyStepper::kButtonWidth, QtyStepper::kHeight - 2);
    }

protected:
    void onStateChanged(State) override {
        // The hover wash needs an enabled button, so it fades out over a disabled one even with
        // the pointer on it.
        _hover.follow(state().enabled && state().hovered, 120);
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        if (_hover.value() > 0) {
            painter.fillRect(rect(), VPaint::withOpacity(p.sunken, _hover.value()));
        }
        const bool enabled = state().enabled;
        _icon.paint(painter, QRectF(rect()), 16, enabled ? p.text : VPaint::withOpacity(p.textMuted, 0.4));
        if (focusVisible()) {
            VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4, Qt::transparent, p.accent, 1.5);
        }
    }

private:
    VIcon _icon;
    Animation _hover;
};

} // namespace

// Makes the buttons and the field before the layout that holds them and before refreshButtons,
// which uses both buttons. The field starts with the value given, whatever its number of digits.
QtyStepper::QtyStepper(int value, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), _value(value), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("qtyStepper"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // One local builder for both buttons.
    const auto b = [](VIcon icon, const QString &name) { return new StepButton(std::move(icon), name); };
    _minus = b(minusIcon(), QStringLiteral("minus"));
    _plus = b(VIcons::plus(), QStringLiteral("plus"));

    _text = new QLineEdit(QString::number(value), this);
    _text->setObjectName(QStringLiteral("qty"));
    _text->setFrame(false);
    _text->setAlignment(Qt::AlignCenter);
    _text->setFont(VPaint::font(VText::num));
    _text->setFixedWidth(kFieldWidth);
    _text->setInputMethodHints(Qt::ImhDigitsOnly);
    _text->setAttribute(Qt::WA_MacShowFocusRect, false);
    // At most four digits can be typed or pasted; texts set by the stepper are not held to it.
    _text->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kMaxDigits)), _text));
    QPalette transparent = _text->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    _text->setPalette(transparent);
    // Brings the field's focus and key events to eventFilter for as long as the field exists,
    // unlike the application-wide filter, which is on just during an edit.
    _text->installEventFilter(this);
    // textEdited, not textChanged: only what the user types counts as a new quantity.
    connect(_text, &QLineEdit::textEdited, this, &QtyStepper::edited);

    _minus->setOnClick([this] {
        // The buttons step from the stored value, not from the text, and do not change it: at 3 a
        // press reports 2, and the display follows when the owner calls setValue(2).
        if (_value >= 2) report(_value - 1);
    });
    _plus->setOnClick([this] {
        if (_value < kMaxValue) report(_value + 1);
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(_minus);
    row->addWidget(_text);
    row->addWidget(_plus);
    refreshButtons();
}

// Takes the application-wide filter off if the stepper goes away in the middle of an edit.
QtyStepper::~QtyStepper() { watchClicks(false); }

// 2 × 32 for the buttons, 52 for the field and 2 for the border make 118 px, at a height of 36.
QSize QtyStepper::sizeHint() const { return {2 * kButtonWidth + kFieldWidth + 2, kHeight}; }

void QtyStepper::setValue(int value) {
    _value = value;
    refreshButtons();
    // Compares numbers, not texts, so a field that already reads as the value is left alone along
    // with its cursor. Typing 12 reports 1, and the owner's setValue(1) must not rewrite the text
    // before the 2 arrives. If the owner keeps another value instead, the field is overwritten
    // even during the edit.
    const std::optional<int> shown = wholeAboveZero(_text->text());
    if (_text->hasFocus() && !shown.has_value()) {
        return; // the user is still typing
    }
    if (shown != value) {
        _text->setText(QString::number(value));
    }
}

void QtyStepper::refreshButtons() {
    _minus->setClickable(_value >= 2);
    _plus->setClickable(_value < kMaxValue);
}

void QtyStepper::edited(const QString &text) {
    const std::optional<int> typed = wholeAboveZero(text);
    // An edit that does not change the number, such as 5 becoming 05, is not reported.
    if (typed.has_value() && *typed != _value) {
        report(*typed);
    }
}

void QtyStepper::report(int value) {
    if (_onChanged) {
        // A copy: the owner may rebuild or drop the stepper from the callback.
        const auto onChanged = _onChanged;
        onChanged(value);
    }
}

void QtyStepper::watchClicks(bool watch) {
    // The flag makes repeated calls harmless, which matters because eventFilter can see the same
    // focus event twice.
    if (watch == _watchingClicks) return;
    _watchingClicks = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool QtyStepper::eventFilter(QObject *watched, QEvent *event) {
    // During an edit the field's events arrive twice, first through the application's filter and
    // then through the field's own, so the cases below must bear a second run.
    if (watched == _text) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            watchClicks(true);
            // After the click that brought the focus has placed its cursor.
            QTimer::singleShot(0, _text, &QLineEdit::selectAll);
            update();
            break;
        }
        case QEvent::FocusOut:
            watchClicks(false);
            // Replaces an empty field or a 0 by the stored value, and also tidies 007 to 7.
            // setText does not emit textEdited, so nothing is reported.
            if (_text->text() != QString::number(_value)) {
                _text->setText(QString::number(_value));
            }
            update();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Dropping the focus runs the FocusOut case, which restores the text. Returning
                // true keeps the key from travelling on to other handlers.
                _text->clearFocus();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && _text->hasFocus()) {
        // A tap anywhere outside the field ends the edit, also on widgets that take no focus.
        auto *target = qobject_cast<QWidget *>(watched);
        // Presses in another window leave the edit open, and so do events of objects that are not
        // widgets. The press is not swallowed: one on the plus button ends the edit and still
        // reaches the button.
        if (target != nullptr && target != _text && target->window() == window()) {
            _text->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QtyStepper::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    // The frame shows the focus of the field inside it, which is why the filter calls update on
    // the stepper when that focus changes.
    const bool focused = _text->hasFocus();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, focused ? p.accent : p.lineStrong, focused ? 1.5 : 1);
}

} // namespace tesmaro
