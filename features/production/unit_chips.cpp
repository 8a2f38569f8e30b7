/*
 * Turns the units of an order position into chips: the constructor makes the captions and measures
 * them once, and from then on the class just lays them out and draws them. boxes() alone decides
 * the geometry; heightForWidth() and paint() both call it, so a caller that reserves height and
 * draws with the same width gets matching rows. Captions and widths sit in two vectors that share
 * one index and must grow together.
 */
#include "features/production/unit_chips.h"

#include "core/v_colors.h"
#include "core/v_text.h"
#include "shared/v_icon.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr VTextStyle kChipCodeStyle = VText::numS;
constexpr VTextStyle kChipStageStyle = VText::label.withSize(10.5);

const VIcon &qrMark() {
    static const VIcon icon(QStringLiteral(
        R"(<rect x="4" y="4" width="6" height="6"/><rect x="14" y="4" width="6" height="6"/>)"
        R"(<rect x="4" y="14" width="6" height="6"/><path d="M14 14h2v2h-2zM18 18h2v2h-2zM14 18h2v2h-2zM18 14h2v2h-2z"/>)"));
    return icon;
}

} // namespace

UnitChips::UnitChips(const OrderItem &item, const S &s) {
    // Sorted in a copy, so the item keeps its own order; units with equal serials stay in the
    // order they came.
    std::vector<OrderUnit> units = item.units;
    std::stable_sort(units.begin(), units.end(), [](const OrderUnit &a, const OrderUnit &b) { return a.serial < b.serial; });
    _chips.reserve(units.size());
    _widths.reserve(units.size());
    for (const OrderUnit &unit : units) {
        // The code is appended after both arg() calls, so a percent sign in it cannot be taken for
        // a placeholder.
        Chip chip{QStringLiteral("%1/%2 · ").arg(unit.serial).arg(item.qty) + QString::fromStdString(unit.code),
                  s.orderStatus(QString::fromStdString(unit.status))};
        // A little slack: the small face's advances round differently when drawn.
        _widths.push_back(std::ceil(2.0 * kPaddingX + kIcon + 4 + VPaint::textWidth(kChipCodeStyle, chip.code) + kInnerGap +
                                    VPaint::textWidth(kChipStageStyle, chip.stage) + 4));
        _chips.push_back(std::move(chip));
    }
}

std::vector<QRectF> UnitChips::boxes(int width) const {
    std::vector<QRectF> out;
    out.reserve(_widths.size());
    double x = 0;
    double y = 0;
    for (const double w : _widths) {
        const double shown = std::min(w, double(std::max(width, 1)));
        // The first chip of a row never wraps, however narrow the row. Widths 100, 90 and 80 in a
        // row of 200 give x 0 and 106; then 202 + 80 overflows and the third chip starts at x 0, y
        // 30.
        if (x > 0 && x + shown > width) {
            x = 0;
            y += kHeight + kGap;
        }
        out.emplace_back(x, y, shown, kHeight);
        x += shown + kGap;
    }
    return out;
}

int UnitChips::heightForWidth(int width) const {
    const std::vector<QRectF> laid = boxes(width);
    // Rows run downwards at one height, so the last box ends lowest: at 54 for two rows.
    return laid.empty() ? 0 : static_cast<int>(laid.back().bottom());
}

void UnitChips::paint(QPainter &painter, QPointF origin, int width, const VColors &p) const {
    const std::vector<QRectF> laid = boxes(width);
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const QRectF box = laid[i].translated(origin);
        VPaint::box(painter, box, kRadius, p.sunken, Qt::transparent, 0);
        double x = box.left() + kPaddingX;
        qrMark().paint(painter, QRectF(x, box.top(), kIcon, box.height()), kIcon, p.textSecondary);
        x += kIcon + 4;
        const double right = box.right() - kPaddingX;
        const double codeWidth = std::min(VPaint::textWidth(kChipCodeStyle, _chips[i].code) + 1, right - x);
        VPaint::text(painter, QRectF(x, box.top(), codeWidth, box.height()), kChipCodeStyle, p.textSecondary, _chips[i].code);
        x += codeWidth + kInnerGap;
        // In a chip cut to a narrow row the code takes its room first; the stage is left out when
        // none remains.
        if (x < right) {
            VPaint::text(painter, QRectF(x, box.top(), right - x, box.height()), kChipStageStyle, p.textMuted, _chips[i].stage);
        }
    }
}

} // namespace tesmaro
