/*
 * Replaces the visible scrollbars of QScrollArea with painted thumbs that float over the content.
 * The built-in bars are switched off but still hold range and position, so they are the one shared
 * state: wheel, keys and thumbs move them, and their signals repaint or re-place the thumbs.
 * placeBars() is the single spot that sets the thumbs' geometry and visibility, and it runs after
 * each change of range or size. Focus moves by Tab are handled apart, to scroll no more than
 * needed.
 */
#include "shared/v_scroll_area.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kMargin = 2;
constexpr int kMinThumb = 24;

// The thumb of one direction, moving the hidden QScrollBar that holds the position.
class Thumb final : public QWidget {
public:
    // The arrow cursor is set here so that a cursor of the surrounding widget does not show over
    // the thumb.
    Thumb(QScrollBar *bar, QWidget *parent) : QWidget(parent), _bar(bar) { setCursor(Qt::ArrowCursor); }

    // The thumb's rectangle along a track of `length` px.
    [[nodiscard]] QRectF thumbRect() const {
        const bool vertical = _bar->orientation() == Qt::Vertical;
        const double track = vertical ? height() : width();
        const double page = _bar->pageStep();
        const double range = _bar->maximum() - _bar->minimum();
        // The thumb takes the share of the track that the page takes of the whole content: a track
        // and page of 300 with a range of 700 give 300 * 300 / 1000 = 90. Very long content would
        // shrink it to a speck, so it stops at kMinThumb.
        const double length = std::clamp(track * page / std::max(1.0, page + range), double(kMinThumb), track);
        // The position is spread over the travel left beside the thumb, not the full track: value
        // 350 of 700 puts a thumb of 90 at (300 - 90) / 2 = 105. An empty range would divide by
        // zero and gives 0.
        const double at = range <= 0 ? 0 : (track - length) * (_bar->value() - _bar->minimum()) / range;
        return vertical ? QRectF(0, at, width(), length) : QRectF(at, 0, length, height());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        VPaint::box(painter, thumbRect(), VScrollArea::kThickness / 2.0, VThemeX::v().lineStrong);
    }

    void mousePressEvent(QMouseEvent *event) override {
        const QRectF thumb = thumbRect();
        const QPointF at = event->position();
        const bool vertical = _bar->orientation() == Qt::Vertical;
        // A press beside the thumb moves one page towards the pointer and starts no drag.
        if (!thumb.contains(at)) {
            _bar->triggerAction((vertical ? at.y() < thumb.top() : at.x() < thumb.left())
                                    ? QAbstractSlider::SliderPageStepSub
                                    : QAbstractSlider::SliderPageStepAdd);
            return;
        }
        // Where the thumb was gripped is kept, so that it does not jump to put its top or left
        // edge under the pointer.
        _grab = vertical ? at.y() - thumb.top() : at.x() - thumb.left();
        _dragging = true;
    }

    void mouseMoveEvent(QMouseEvent *event) override {
        if (!_dragging) {
            return;
        }
        const bool vertical = _bar->orientation() == Qt::Vertical;
        const QRectF thumb = thumbRect();
        const double track = (vertical ? height() : width()) - (vertical ? thumb.height() : thumb.width());
        const double at = (vertical ? event->position().y() : event->position().x()) - _grab;
        const double range = _bar->maximum() - _bar->minimum();
        if (track > 0) {
            // The inverse of thumbRect(): gripped 45 px into a thumb of 90, a pointer at 150 gives
            // 105 of 210 px of travel, so half of a range of 700 is 350. Dragging past either end
            // is clamped; a thumb that fills its track has no travel and is left alone.
            _bar->setValue(_bar->minimum() + static_cast<int>(std::lround(std::clamp(at / track, 0.0, 1.0) * range)));
        }
    }

    void mouseReleaseEvent(QMouseEvent *) override { _dragging = false; }

private:
    QScrollBar *_bar;
    double _grab = 0;
    bool _dragging = false;
};

} // namespace

VScrollArea::VScrollArea(QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Reached by Tab to scroll with the keys, but not by a tap: a tap on a button inside it
    // would otherwise move the focus here, away from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
    setWidgetResizable(true);
    // A bar that is off still scrolls the content when its value is set, which the thumbs rely on.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setBackgroundRole(QPalette::NoRole);
    viewport()->setBackgroundRole(QPalette::NoRole);
    // Children of the area and not of the viewport, so the thumbs do not scroll away with the
    // content.
    _vBar = new Thumb(verticalScrollBar(), this);
    _hBar = new Thumb(horizontalScrollBar(), this);
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        // Content that grows or shrinks changes the range without resizing the area, and a thumb
        // may have to appear or go.
        connect(bar, &QScrollBar::rangeChanged, this, &VScrollArea::placeBars);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            _vBar->update();
            _hBar->update();
        });
    }
    // Installed once both thumbs exist, since the filter ends in placeBars(), which uses them.
    viewport()->installEventFilter(this);
    placeBars();
}

void VScrollArea::setContent(QWidget *content) {
    // The area takes ownership and deletes the content set before. setWidget also turns the
    // background fill on, so the line that turns it off has to follow. The content must not be
    // null.
    setWidget(content);
    content->setAutoFillBackground(false);
}

void VScrollArea::setBarsShown(bool shown) {
    _barsShown = shown;
    placeBars();
}

void VScrollArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    placeBars();
}

void VScrollArea::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    _vBar->update();
    _hBar->update();
}

bool VScrollArea::eventFilter(QObject *watched, QEvent *event) {
    if (watched == viewport() && event->type() == QEvent::Resize) {
        placeBars();
    }
    return QScrollArea::eventFilter(watched, event);
}

void VScrollArea::wheelEvent(QWheelEvent *event) {
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    // Only when the content overflows sideways alone and the wheel has no sideways part of its
    // own; otherwise QScrollArea handles the event.
    if (vertical->maximum() == vertical->minimum() && horizontal->maximum() > horizontal->minimum() &&
        event->angleDelta().x() == 0) {
        // Exact pixels from a touchpad are preferred. A usual wheel notch of 120 becomes 60 px,
        // and turning up moves towards the left.
        const int step = event->pixelDelta().y() != 0 ? event->pixelDelta().y() : event->angleDelta().y() / 2;
        horizontal->setValue(horizontal->value() - step);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

void VScrollArea::placeBars() {
    const QRect area = viewport()->geometry();
    const bool vertical = _barsShown && verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
    const bool horizontal = _barsShown && horizontalScrollBar()->maximum() > horizontalScrollBar()->minimum();
    // QRect::right() is the last pixel inside, hence the + 1: a viewport 200 px wide at 0 puts the
    // thumb at 200 - 6 - 2 = 192.
    _vBar->setGeometry(area.right() + 1 - kThickness - kMargin, area.top() + kMargin, kThickness,
                       std::max(0, area.height() - 2 * kMargin));
    _hBar->setGeometry(area.left() + kMargin, area.bottom() + 1 - kThickness - kMargin,
                       std::max(0, area.width() - 2 * kMargin), kThickness);
    _vBar->setVisible(vertical);
    _hBar->setVisible(horizontal);
    // Both are siblings of the viewport and would be covered by it if it were above them.
    _vBar->raise();
    _hBar->raise();
}

bool VScrollArea::focusNextPrevChild(bool next) {
    // QScrollArea's own centres the last child of the area that had the focus, also when the
    // focus has just left the area, and centres any child taller than the view: a long table
    // tabbed out of jumped to its middle.
    if (!QWidget::focusNextPrevChild(next)) return false;
    QWidget *focused = QApplication::focusWidget();
    QWidget *content = widget();
    // The focus has moved, so the answer is true even when it left the content and there is
    // nothing to scroll.
    if (focused == nullptr || content == nullptr || !content->isAncestorOf(focused)) return true;
    // The part of the content in view, in the content's own coordinates: scrolled down by 300, its
    // pos is -300 and the part starts at 300.
    const QRect shown(-content->pos(), viewport()->size());
    const QRect box(focused->mapTo(content, QPoint(0, 0)), focused->size());
    // A long list brings its own row into view as the keys move it.
    if (box.height() > shown.height() && box.intersects(shown)) return true;
    ensureWidgetVisible(focused);
    return true;
}

} // namespace tesmaro
