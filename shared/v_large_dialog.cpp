/*
 * Frames a content widget in a rounded, outlined card and works out where it sits in the window.
 * The overlay layer gets a placement function from layerOptions(), which hands the area to
 * placeIn(); the resulting resize then passes the new size on to the content.
 */
#include "shared/v_large_dialog.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>

namespace tesmaro {

VLargeDialogFrame::VLargeDialogFrame(QSize size, QWidget *content, QWidget *parent)
    : QWidget(parent), _size(size), _content(content) {
    setObjectName(QStringLiteral("largeDialog"));
    // As a child, the content is deleted together with the frame.
    _content->setParent(this);
}

QRect VLargeDialogFrame::placeIn(const QRect &area) const {
    const QRect room = area.adjusted(kInset, kInset, -kInset, -kInset);
    // In an area of 1000 × 700 at the origin, a 1200 × 500 dialog becomes 968 × 500 at (16, 100).
    // An area smaller than the insets gives 0, not a negative size.
    const int width = std::max(0, std::min(_size.width(), room.width()));
    const int height = std::max(0, std::min(_size.height(), room.height()));
    return {room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2, width, height};
}

OverlayLayer::Options VLargeDialogFrame::layerOptions() {
    OverlayLayer::Options options;
    options.shadowRadius = kRadius;
    // The frame is found from the content passed in, so the options hold no pointer to it. Content
    // of another type fills the area.
    options.placement = [](const QRect &area, QWidget *content) {
        if (auto *frame = qobject_cast<VLargeDialogFrame *>(content)) {
            return frame->placeIn(area);
        }
        return area;
    };
    return options;
}

void VLargeDialogFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Inside the outline; the content leaves its corners unpainted.
    _content->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void VLargeDialogFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
