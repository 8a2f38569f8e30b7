/*
 * Lays out, paints and hit-tests a horizontal row of stages. Painting, tooltips, taps and the
 * widget's size all take their geometry from stageRect(), so what is drawn and what reacts stay
 * aligned. The current index decides only the colours, while a tap reports a stage code through
 * the callback and leaves that index alone; the owner has to call setCurrent() to move it.
 */
#include "features/production/order_stepper.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/production/order_stages.h"
#include "shared/v_paint.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace tesmaro {
namespace {

constexpr VTextStyle kStepLabel = VText::bodyS;

} // namespace

OrderStepper::OrderStepper(QStringList labels, Tap onTap, QWidget *parent)
    : QWidget(parent), _labels(std::move(labels)), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("orderStepper"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size is measured once from the labels, which have no setter, so a change of texts needs
    // a new stepper.
    setFixedSize(sizeHint());
}

void OrderStepper::setCurrent(int index) {
    if (index == _current) return;
    _current = index;
    update();
}

int OrderStepper::labelWidth(int index) const {
    // The current stage's label is bolder: room for it at every weight.
    return static_cast<int>(std::ceil(VPaint::textWidth(VText::weight(kStepLabel, 600), _labels[index]))) + 2;
}

QRect OrderStepper::stageRect(int index) const {
    int x = kPadding;
    // Each earlier stage takes marker, gap, label, gap, connector, gap. With a first label 40
    // wide, stage 0 starts at 24 and stage 1 at 24 + 14 + 6 + 40 + 6 + 22 + 6 = 118.
    for (int i = 0; i < index; ++i) x += kMarker + kGap + labelWidth(i) + kGap + kConnector + kGap;
    return QRect(x, 0, kMarker + kGap + labelWidth(index), kHeight);
}

int OrderStepper::stageAt(QPoint point) const {
    for (int i = 0; i < _labels.size(); ++i) {
        // The boxes span the full height, so a point above or below a label still hits its stage;
        // the connectors and the gaps beside them belong to none and give -1.
        if (stageRect(i).contains(point)) return i;
    }
    return -1;
}

QSize OrderStepper::sizeHint() const {
    if (_labels.isEmpty()) return {2 * kPadding, kHeight};
    const QRect last = stageRect(static_cast<int>(_labels.size()) - 1);
    // QRect::right() is the last pixel inside the box, hence the + 1 before the closing padding.
    return {last.right() + 1 + kPadding, kHeight};
}

bool OrderStepper::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = stageAt(help->pos());
        if (index >= 0) {
            QToolTip::showText(help->globalPos(), _labels[index], this, stageRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void OrderStepper::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OrderStepper::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    const double middle = kHeight / 2.0;
    for (int i = 0; i < _labels.size(); ++i) {
        const QRect box = stageRect(i);
        if (i > 0) {
            // The line ends one gap before this marker: for a box at 118 it runs from 90 to 112.
            // It is accented up to the current stage, so with index 2 the lines into stages 1 and
            // 2 are accented and the one into 3 is not; with -1 none is.
            const double end = box.left() - kGap;
            QPen pen(i <= _current ? p.accent : p.line, 1.5);
            painter.setPen(pen);
            painter.drawLine(QPointF(end - kConnector, middle), QPointF(end, middle));
        }
        const QRectF marker(box.left(), middle - kMarker / 2.0, kMarker, kMarker);
        const QRectF labelBox(box.left() + kMarker + kGap, middle - kStepLabel.lineHeightPx() / 2.0, labelWidth(i),
                              kStepLabel.lineHeightPx());
        if (i < _current) {
            VPaint::box(painter, marker, 3, p.accent, p.accent, 1.5);
            VPaint::text(painter, labelBox, kStepLabel, p.text, _labels[i]);
        } else if (i == _current) {
            VPaint::box(painter, marker, 3, p.surface, p.accent, 3);
            VPaint::text(painter, labelBox, VText::weight(kStepLabel, 600), p.text, _labels[i]);
        } else {
            VPaint::box(painter, marker, 3, Qt::transparent, p.lineStrong, 1.5);
            VPaint::text(painter, labelBox, kStepLabel, p.textMuted, _labels[i]);
        }
    }
}

void OrderStepper::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    const int index = stageAt(event->position().toPoint());
    if (index < 0 || !_onTap) return;
    // The label index is used directly as an index into kCodes, so the labels must follow its
    // order and must not outnumber it.
    const std::string_view code = OrderStages::kCodes[static_cast<std::size_t>(index)];
    // Called through a local copy, so the function object outlives the call even if the callback
    // destroys this stepper.
    const Tap onTap = _onTap;
    onTap(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())));
}

} // namespace tesmaro
