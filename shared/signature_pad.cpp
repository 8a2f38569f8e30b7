/*
 * Shows a signature card and feeds the left button's presses and drags to a SignatureController.
 * The pad keeps no points itself: mouse positions go through `toUnits` into the controller, whose
 * `changed` signal schedules a repaint, and `paintEvent` reads the strokes back. Painting and
 * pointer input both rest on `cardRect`, so ink appears under the pointer at any widget size.
 * Without a controller the card and hint are still drawn, and the mouse does nothing.
 */
#include "shared/signature_pad.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/signature_controller.h"
#include "shared/signature_painter.h"
#include "shared/v_paint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tesmaro {
namespace {

constexpr QColor kBackground{0xFF, 0xFF, 0xFF};
constexpr QColor kBaseline{0xE0, 0xDC, 0xD3};
constexpr QColor kHint{0xB5, 0xB0, 0xA4};
constexpr double kCornerRadius = 6;
constexpr double kBaselineInset = 24;  // from the left and right edges
constexpr double kBaselineLift = 48;   // above the bottom edge

constexpr double kWidth = SignatureController::padWidth;
constexpr double kHeight = SignatureController::padHeight;

} // namespace

SignaturePadLook SignaturePadLook::of(const VColors &palette) {
    return {palette.lineStrong, VPaint::font(VText::body)};
}

// The look passed on is only there to reach the other constructor; clearing it afterwards makes
// each paint ask the theme again.
SignaturePad::SignaturePad(SignatureController *controller, QString hint, QWidget *parent)
    : SignaturePad(controller, std::move(hint), SignaturePadLook::of(VThemeX::v()), parent) {
    _look.reset();
}

SignaturePad::SignaturePad(SignatureController *controller, QString hint, SignaturePadLook look, QWidget *parent)
    : QWidget(parent), _controller(controller), _hint(std::move(hint)), _look(std::move(look)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::CrossCursor);
    if (_controller) {
        connect(_controller, &SignatureController::changed, this, qOverload<>(&QWidget::update));
    }
}

QSize SignaturePad::sizeHint() const { return QSize(int(kWidth), int(kHeight)); }

// The half rounds to the nearest pixel: a width of 100 gives 41.67, so 42.
int SignaturePad::heightForWidth(int width) const { return int(width * kHeight / kWidth + 0.5); }

QRectF SignaturePad::cardRect() const {
    // The smaller ratio lets the whole card fit, and the spare room is split evenly: a widget of
    // 960 × 300 gives a scale of 1.5 and a card of 720 × 300 that starts at x = 120.
    const double scale = std::min(width() / kWidth, height() / kHeight);
    const QSizeF size(kWidth * scale, kHeight * scale);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QPointF SignaturePad::toUnits(QPointF position) const {
    const QRectF card = cardRect();
    // A widget with no area has a scale of zero, which must not reach the division below.
    if (card.isEmpty()) {
        return {};
    }
    const double scale = card.width() / kWidth;
    return (position - card.topLeft()) / scale;
}

void SignaturePad::paintEvent(QPaintEvent *) {
    const QRectF card = cardRect();
    if (card.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(card.topLeft());
    const double scale = card.width() / kWidth;
    painter.scale(scale, scale);

    const SignaturePadLook look = _look.value_or(SignaturePadLook::of(VThemeX::v()));
    const QRectF unitRect(0, 0, kWidth, kHeight);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(kBackground);
    // The pen straddles its path, so half a unit of inset keeps the one-unit border within the
    // card.
    painter.drawRoundedRect(unitRect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);

    QPainterPath inside;
    inside.addRoundedRect(unitRect.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    // `toUnits` does not limit positions to the card, so a drag can leave it; the clip keeps such
    // ink off the border and the space around.
    painter.setClipPath(inside);

    painter.setPen(QPen(kBaseline, 1));
    const double baselineY = kHeight - kBaselineLift + 0.5;
    painter.drawLine(QPointF(kBaselineInset, baselineY), QPointF(kWidth - kBaselineInset, baselineY));

    if (!_controller || _controller->isEmpty()) {
        painter.setPen(kHint);
        painter.setFont(look.hint);
        painter.drawText(unitRect, Qt::AlignCenter | Qt::TextWordWrap, _hint);
    }
    if (_controller) {
        SignaturePainter::paint(painter, _controller->strokes());
    }
}

void SignaturePad::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_controller) {
        QWidget::mousePressEvent(event);
        return;
    }
    _drawing = true;
    _controller->start(toUnits(event->position()));
    event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event) {
    // A move draws only if its press began on this pad and the left button is still down, so
    // hovering adds no points.
    if (!_drawing || !_controller || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    _controller->extend(toUnits(event->position()));
    event->accept();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        _drawing = false;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tesmaro
