#include "shared/overlay_layer.h"

#include "shared/v_paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

// The shadow falls a little below its content and spreads by half its blur around it.
constexpr QPointF kShadowOffset(0, 8);

// Room around the content for its shadow on every side.
int shadowMargin(double blur) { return static_cast<int>(std::ceil(blur / 2 + kShadowOffset.y())) + 1; }

} // namespace

OverlayLayer::OverlayLayer(QWidget *content, Options options, QWidget *parent)
    : QWidget(parent), _content(content), _options(std::move(options)), _fade(this, 0.0) {
    setObjectName(QStringLiteral("overlayLayer"));
    // The navigator gives the layer the focus when it opens; a tap on it (on the content's
    // padding, or on a button that takes no focus by tap) leaves the focus where it is.
    setFocusPolicy(Qt::NoFocus);
    _content->setParent(this);
    _content->installEventFilter(this);
    _fade.start(0.0, 1.0, _options.fadeMs, Curve::standard());
}

std::optional<std::any> OverlayLayer::answer() const {
    return _result.has_value() ? *_result : std::nullopt;
}

void OverlayLayer::pop(std::any value) {
    finish(std::move(value));
}

void OverlayLayer::dismiss() {
    finish(std::nullopt);
}

void OverlayLayer::finish(std::optional<std::any> value) {
    if (_result.has_value()) {
        return;
    }
    _result.emplace(std::move(value));
    Q_EMIT closed();
}

OverlayLayer *OverlayLayer::enclosing(const QWidget *widget) {
    for (const QWidget *w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto *layer = qobject_cast<OverlayLayer *>(const_cast<QWidget *>(w))) {
            return layer;
        }
    }
    return nullptr;
}

void OverlayLayer::placeContent() {
    const QRect area = rect();
    if (_options.placement) {
        _content->setGeometry(_options.placement(area, _content));
        return;
    }
    QSize size = _content->sizeHint().boundedTo(area.size());
    _content->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void OverlayLayer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeContent();
}

bool OverlayLayer::event(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The content asked for another size.
        placeContent();
    }
    return QWidget::event(event);
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _content && event->type() == QEvent::LayoutRequest) {
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const double t = _fade.value();
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * _options.dim * t)));
    if (_options.shadowRadius > 0 && _content->isVisible() && t > 0) {
        const QRect content = _content->geometry();
        painter.setOpacity(t);
        const int margin = shadowMargin(_options.shadowBlur);
        painter.drawImage(content.topLeft() - QPoint(margin, margin), shadowFor(content.size()));
    }
}

const QImage &OverlayLayer::shadowFor(QSize content) {
    const double ratio = devicePixelRatioF();
    if (content == _shadowSize && qFuzzyCompare(_shadow.devicePixelRatio(), ratio)) {
        return _shadow;
    }
    const int margin = shadowMargin(_options.shadowBlur);
    const auto render = [&](QSize inner) {
        const QSize size = inner + QSize(2 * margin, 2 * margin);
        QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        VPaint::shadow(painter, QRectF(QPointF(margin, margin), QSizeF(inner)), _options.shadowRadius,
                       QColor(0, 0, 0, 60), kShadowOffset, _options.shadowBlur);
        return image;
    };
    // Along its straight edges the shadow does not change, so a large one is stretched from the
    // shadow of a small box: corners copied, the edges' and middle's uniform strips drawn wider.
    const int corner = static_cast<int>(std::ceil(_options.shadowRadius + _options.shadowBlur / 2 + kShadowOffset.y())) + 2;
    constexpr int kStrip = 4;
    const QSize small(2 * corner + kStrip, 2 * corner + kStrip);
    if (content.width() <= small.width() || content.height() <= small.height()) {
        _shadow = render(content);
    } else {
        const QImage source = render(small);
        const QSize size = content + QSize(2 * margin, 2 * margin);
        _shadow = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        _shadow.setDevicePixelRatio(ratio);
        _shadow.fill(Qt::transparent);
        QPainter painter(&_shadow);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int cut = margin + corner;
        const auto cuts = [&](int sourceLength, int targetLength) {
            const int end = sourceLength - cut - kStrip;
            return std::array<std::pair<QPoint, QPoint>, 3>{{{{0, cut}, {0, cut}},
                                                            {{cut, kStrip}, {cut, targetLength - end - cut}},
                                                            {{cut + kStrip, end}, {targetLength - end, end}}}};
        };
        const auto xs = cuts(small.width() + 2 * margin, size.width());
        const auto ys = cuts(small.height() + 2 * margin, size.height());
        for (const auto &[sx, tx] : xs) {
            for (const auto &[sy, ty] : ys) {
                painter.drawImage(QRectF(tx.x(), ty.x(), tx.y(), ty.y()), source, QRectF(sx.x(), sy.x(), sx.y(), sy.y()));
            }
        }
    }
    _shadowSize = content;
    return _shadow;
}

void OverlayLayer::mousePressEvent(QMouseEvent *event) {
    // Presses on the content that its widgets left unhandled end here too.
    event->accept();
    if (!_content->geometry().contains(event->position().toPoint()) && _options.dismissOnTap && dismissibleByUser()) {
        dismiss();
    }
}

void OverlayLayer::mouseDoubleClickEvent(QMouseEvent *event) {
    // The second press of a double click whose first press opened this layer: never a tap on the
    // dim (a first press there would have closed it already).
    event->accept();
}

void OverlayLayer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (dismissibleByUser()) dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayLayer::focusNextPrevChild(bool next) {
    // Tab moves only among the layer's own widgets, never to the page below.
    QWidget *start = focusWidget() != nullptr ? focusWidget() : this;
    QWidget *w = start;
    for (int guard = 0; guard < 1000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == start || w == nullptr) {
            return true;
        }
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

} // namespace tesmaro
