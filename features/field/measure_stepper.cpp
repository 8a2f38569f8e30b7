/*
 * Lets the user change a quantity one step at a time between 1 and the largest a line may hold. A
 * press checks the range, stores the value, refreshes the label and both buttons, and only then
 * tells the owner. The owner can also set the value from outside, which refreshes the display
 * without a callback.
 */
#include "features/field/measure_stepper.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/field/measure_line.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tesmaro {

MeasureStepper::MeasureStepper(int value, bool enabled, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), _value(value), _enabled(enabled), _onChanged(std::move(onChanged)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    // The range is checked here as well as in the buttons' state: from 1, a step of -1 gives 0 and
    // returns with nothing changed or reported. The callback comes last, so it already finds the
    // new value in place.
    const auto step = [this](int by) {
        const int next = _value + by;
        if (next < 1 || next > MeasureLine::kMaxQty) return;
        _value = next;
        refresh();
        if (_onChanged) _onChanged(_value);
    };
    _minus = new VIconButton(VIcon(QStringLiteral(R"(<path d="M5 12h14"/>)")), [step] { step(-1); },
                             QStringLiteral("-"), this);
    _plus = new VIconButton(VIcons::plus(), [step] { step(1); }, QStringLiteral("+"), this);
    _minus->setObjectName(QStringLiteral("stepMinus"));
    _plus->setObjectName(QStringLiteral("stepPlus"));
    for (QWidget *button : {static_cast<QWidget *>(_minus), static_cast<QWidget *>(_plus)}) {
        // With a height of 36 the buttons get 34, leaving the one-pixel margin above and below for
        // the painted border.
        button->setFixedSize(kButtonWidth, kHeight - 2);
    }
    _shown = new VLabel(QString::number(_value), VText::num, &VColors::text, this);
    _shown->setAlignment(Qt::AlignCenter);
    _shown->setFixedWidth(kValueWidth);
    row->addWidget(_minus);
    row->addWidget(_shown, 0, Qt::AlignVCenter);
    row->addWidget(_plus);
    setFixedHeight(kHeight);
    refresh();
}

// Does not clamp the value or call back; the caller keeps it in range.
void MeasureStepper::setValue(int value) {
    _value = value;
    refresh();
}

void MeasureStepper::refresh() {
    _shown->setText(QString::number(_value));
    _minus->setClickable(_enabled && _value - 1 >= 1);
    _plus->setClickable(_enabled && _value + 1 <= MeasureLine::kMaxQty);
}

void MeasureStepper::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VThemeX::v().lineStrong, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel pen on whole pixels, so the border stays crisp
    // and is not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace tesmaro
