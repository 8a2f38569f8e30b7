/*
 * Turns the text of a digits-only input into whole numbers for the owner. Every text change passes
 * through push; Enter pushes the text once more and only then runs the submit callback, so the
 * owner already holds the current number when it acts on the submit.
 */
#include "features/configurator/panel/dimension_input.h"

#include "core/v_text.h"
#include "shared/v_text_input.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tesmaro {

DimensionInput::DimensionInput(double value, std::function<void(double)> onChanged, std::function<void()> onSubmit,
                               QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged)), _onSubmit(std::move(onSubmit)) {
    setObjectName(QStringLiteral("dimensionInput"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _input = new VTextInput({.text = QString::number(static_cast<long long>(std::llround(value))),
                             .suffix = QStringLiteral("mm"),
                             .style = VText::num,
                             .accepts = [](QChar c) { return c.isDigit(); },
                             .maxLength = kMaxDigits,
                             .inputHints = Qt::ImhDigitsOnly,
                             .onChanged = [this](const QString &text) { push(text); },
                             .onSubmit =
                                 [this] {
                                     push(_input->text());
                                     if (_onSubmit) {
                                         // Runs from a copy, so the callable outlives this widget
                                         // should the submit tear it down.
                                         const auto submit = _onSubmit;
                                         submit();
                                     }
                                 }});
    _input->setFixedWidth(kWidth);
    row->addWidget(_input);
    row->addStretch(1);
}

// An empty text fails to parse and reports nothing, so the owner keeps its last number. "1200"
// reports 1200.
void DimensionInput::push(const QString &text) {
    bool ok = false;
    const double number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && std::isfinite(number) && _onChanged) {
        _onChanged(std::round(number));
    }
}

void DimensionInput::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The focus is taken on the first show alone; showing the widget again leaves it where it is.
    if (_focused) {
        return;
    }
    _focused = true;
    QPointer<DimensionInput> self(this);
    // Waits for the next turn of the event loop, by which time the widget may be hidden or gone.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) {
            self->_input->focusInput(true);
        }
    });
}

} // namespace tesmaro
