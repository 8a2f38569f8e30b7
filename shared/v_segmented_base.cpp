/*
 * Draws a row of text segments on a sunken track, lays them out and passes taps on by position. A
 * tap just calls tapped(); the checked segment changes when setSelectedIndex is called. That flips
 * the checked state of the segments, and each one animates its own selection value between 0 and
 * 1. The value drives the pill and text colour inside the segment as well as the shadow the switch
 * paints beneath it, so a step of the animation has to repaint both widgets. Geometry follows the
 * label widths and is worked out on construction and on resize.
 */
#include "shared/v_segmented_base.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tesmaro {
namespace {

constexpr double kTrackRadius = 6;
constexpr double kPillRadius = 4;

// One segment: its label and, while selected, the pill under it. The track and the pill's
// shadow are the switch's, so that the shadow may spread beyond the segment.
class Segment final : public VAbstractButton {
public:
    Segment(QString label, QWidget *owner, QWidget *parent)
        : VAbstractButton(parent), _label(std::move(label)), _selection(owner, [this, owner] {
              update();
              owner->update();
          }) {
        setAccessibleName(_label);
    }

    [[nodiscard]] double selection() const { return _selection.value(); }
    // Shows the checked look at once, without the animation.
    void settle() { _selection.set(state().checked ? 1.0 : 0.0); }
    [[nodiscard]] const QString &label() const { return _label; }

protected:
    // Only a flip of checked starts the animation; any other change of state is just repainted.
    void onStateChanged(State was) override {
        if (state().checked != was.checked) {
            _selection.animateTo(state().checked ? 1.0 : 0.0, VSegmentedBase::kAnimationMs, Curve::standard());
        }
        update();
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        const double t = _selection.value();
        // At zero no pill is drawn and the track shows through. In between, the pill's opacity and
        // the text colour follow the same t, so they arrive together.
        if (t > 0) {
            VPaint::box(painter, QRectF(rect()), kPillRadius, VPaint::withOpacity(p.surface, t));
        }
        const QRectF text = QRectF(rect()).adjusted(VSegmentedBase::kPaddingX, 0, -VSegmentedBase::kPaddingX, 0);
        VPaint::text(painter, text, VText::label, VPaint::mix(p.textSecondary, p.text, t), _label, Qt::AlignCenter,
                     true);
        if (focusVisible()) {
            VPaint::box(painter, QRectF(rect()), kPillRadius, Qt::transparent, p.accent, 1.5);
        }
    }

private:
    QString _label;
    Animation _selection;
};

} // namespace

VSegmentedBase::VSegmentedBase(const QStringList &labels, int selected, QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels[i], this, this);
        segment->setObjectName(QStringLiteral("segment-%1").arg(i));
        // The click runs after construction, so the virtual call reaches the derived class;
        // calling tapped() from this constructor would not.
        segment->setOnClick([this, i] { tapped(i); });
        _segments.push_back(segment);
    }
    // An index of -1, which VSegmented passes for a value that is not among its options, matches
    // no segment and leaves them all unchecked.
    _selected = selected;
    for (int i = 0; i < count(); ++i) {
        _segments[static_cast<std::size_t>(i)]->setChecked(i == selected);
    }
    // The first look shows at once; only later changes animate.
    for (auto *segment : _segments) {
        static_cast<Segment *>(segment)->settle();
    }
    placeSegments();
}

double VSegmentedBase::selection(int index) const {
    if (index < 0 || index >= count()) {
        return 0;
    }
    return static_cast<const Segment *>(_segments[static_cast<std::size_t>(index)])->selection();
}

void VSegmentedBase::setSelectedIndex(int index) {
    // An owner that answers a tap on the selected segment with the same value ends here, without a
    // repaint.
    if (index == _selected) {
        return;
    }
    _selected = index;
    for (int i = 0; i < count(); ++i) {
        _segments[static_cast<std::size_t>(i)]->setChecked(i == index);
    }
    update();
}

// Gives every segment the room of the widest label: labels of 40 and 55 px make segments of 55 +
// 20 = 75 px and a hint of 4 + 150 = 154 px. Without labels, the paddings of one segment remain.
QSize VSegmentedBase::sizeHint() const {
    double widest = 0;
    for (auto *segment : _segments) {
        widest = std::max(widest, VPaint::textWidth(VText::label, static_cast<Segment *>(segment)->label()));
    }
    const int each = static_cast<int>(std::ceil(widest)) + 2 * kPaddingX;
    return {2 * kInset + each * std::max(1, count()), kHeight};
}

// Counts paddings but no label width, so a layout may squeeze the switch until placeSegments has
// to scale the segments down.
QSize VSegmentedBase::minimumSizeHint() const {
    return {2 * kInset + 2 * kPaddingX * std::max(1, count()), kHeight};
}

void VSegmentedBase::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeSegments();
}

void VSegmentedBase::placeSegments() {
    const int n = count();
    if (n == 0) {
        return;
    }
    const double inner = std::max(0, width() - 2 * kInset);
    // Equal shares while every label fits its share; otherwise each segment gets what its label
    // needs and an equal part of what is left ("Materials (norms)" beside "Cuts"), and only when
    // even that is too wide are all cut alike.
    std::vector<double> need(static_cast<std::size_t>(n));
    double needed = 0;
    bool fitsEqual = true;
    for (int i = 0; i < n; ++i) {
        const double w = VPaint::textWidth(VText::label, static_cast<Segment *>(_segments[static_cast<std::size_t>(i)])->label()) +
                         2 * kPaddingX;
        need[static_cast<std::size_t>(i)] = w;
        needed += w;
        fitsEqual = fitsEqual && w <= inner / n;
    }
    std::vector<double> edges{0};
    for (int i = 0; i < n; ++i) {
        const double w = need[static_cast<std::size_t>(i)];
        // With inner 200 and needs of 120 and 60, the equal share of 100 is too small for the
        // first; the spare 20 is split and gives 130 and 70. With inner 150, the needs are scaled
        // by 150 / 180 to 100 and 50.
        const double share = fitsEqual           ? inner / n
                             : needed <= inner   ? w + (inner - needed) / n
                             : needed > 0        ? inner * w / needed
                                                 : inner / n;
        // The list holds n + 1 running sums, so segment i lies between entries i and i + 1. Three
        // equal shares of 100 px end at 33.3, 66.7 and 100, which round to widths of 33, 34 and
        // 33.
        edges.push_back(edges.back() + share);
    }
    for (int i = 0; i < n; ++i) {
        // Edges rounded from the exact shares, so the segments meet without gaps.
        const int left = kInset + static_cast<int>(std::lround(edges[static_cast<std::size_t>(i)]));
        const int right = kInset + static_cast<int>(std::lround(edges[static_cast<std::size_t>(i) + 1]));
        _segments[static_cast<std::size_t>(i)]->setGeometry(left, kInset, right - left, kHeight - 2 * kInset);
    }
}

void VSegmentedBase::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(0, 0, width(), kHeight), kTrackRadius, p.sunken);
    const double shadowAlpha = p.dark ? 0.4 : 0.08;
    // The children paint after this widget, so the shadows lie under the pills. During a change
    // both the old and the new segment can have t above 0, and each casts a shadow in proportion:
    // t of 0.5 on a light theme gives an alpha of 0.04.
    for (int i = 0; i < count(); ++i) {
        const double t = selection(i);
        if (t <= 0) {
            continue;
        }
        QColor shadow(Qt::black);
        shadow.setAlphaF(static_cast<float>(shadowAlpha * t));
        VPaint::shadow(painter, QRectF(_segments[static_cast<std::size_t>(i)]->geometry()), kPillRadius, shadow,
                       QPointF(0, 1), 3);
    }
}

} // namespace tesmaro
