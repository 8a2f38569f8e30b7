/*
 * Shows a panel that slides in from the right over a dimmed screen, and suspends until the
 * navigator's open call finishes. The widgets nest as layer, language scope, frame and then the
 * builder's content. The frame owns the slide animation but does not move itself: the animation's
 * callback asks the enclosing layer to place its content again, and the layer's placement function
 * reads the slide value back to work out the rectangle.
 */
#include "features/shell/side_drawer.h"

#include "core/animation.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kSlideMs = 220;
constexpr Curve kSlideCurve = Curve::cubic(0.215, 0.61, 0.355, 1.0);
constexpr double kDim = 0.35;

// The drawer's panel: its colour, its content, and how far it has slid in.
class DrawerFrame : public QWidget {
public:
    explicit DrawerFrame(QColor background, QWidget *parent)
        : QWidget(parent), _background(std::move(background)), _slide(this, [this] { replace(); }, 0.0) {
        setObjectName(QStringLiteral("side-drawer"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _slide.start(0.0, 1.0, kSlideMs, kSlideCurve);
    }
    void setContent(QWidget *content) {
        if (content != nullptr) {
            layout()->addWidget(content);
        }
    }
    [[nodiscard]] double slide() const { return _slide.value(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), _background);
    }

private:
    void replace() {
        // The slide starts in the constructor, before showSideDrawer has made the layer, so there
        // may be no layer to ask yet.
        if (OverlayLayer *layer = OverlayLayer::enclosing(this)) {
            layer->placeContent();
        }
    }

    QColor _background;
    Animation _slide;
};

} // namespace

QCoro::Task<> showSideDrawer(QWidget *context, QColor background,
                             std::function<QWidget *(QWidget *drawerContext)> builder) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) {
        co_return;
    }
    const S s = StringsX::s(context);
    // The drawer reads the language of the screen it opened from.
    auto *scope = new StringsScope(s);
    auto *frame = new DrawerFrame(background, scope);
    scope->setChild(frame);
    if (builder) {
        frame->setContent(builder(frame));
    }

    OverlayLayer::Options options;
    options.dim = kDim;
    options.fadeMs = kSlideMs;
    options.shadowRadius = 0.5; // square corners; any radius above 0 asks for the shadow
    options.shadowBlur = 24;
    QPointer<DrawerFrame> slide(frame);
    options.placement = [slide](const QRect &area, QWidget *) {
        // 78 % of the area's width, held between 240 and 320: an area 360 wide gives 281, one 1000
        // wide gives 320.
        const int width = std::clamp(static_cast<int>(std::lround(area.width() * 0.78)), 240, 320);
        // The frame is held weakly; once it is gone the panel is placed as fully open.
        const double shown = slide ? slide->slide() : 1.0;
        // QRect::right() is one less than the edge, hence the 1. At slide 0 the panel begins at
        // the edge, out of view; at 1 it ends there.
        const int left = area.right() + 1 - static_cast<int>(std::lround(width * shown));
        return QRect(left, area.top(), width, area.height());
    };
    auto *layer = new OverlayLayer(scope, options);
    layer->setObjectName(QStringLiteral("side-drawer-layer"));
    layer->setAccessibleName(s.t(QStringLiteral("Mbyll menunë"), QStringLiteral("Close the menu"),
                                 QStringLiteral("Zatvori meni")));
    co_await navigator->open(layer);
}

} // namespace tesmaro
