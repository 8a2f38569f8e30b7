#include "features/production/unit_chips.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/s.h"
#include "shared/v_icon.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr VTextStyle kCodeStyle = VText::numS;
constexpr VTextStyle kStageStyle = VText::label.withSize(10.5);

const VIcon &qrMark() {
    static const VIcon icon(QStringLiteral(
        R"(<rect x="4" y="4" width="6" height="6"/><rect x="14" y="4" width="6" height="6"/>)"
        R"(<rect x="4" y="14" width="6" height="6"/><path d="M14 14h2v2h-2zM18 18h2v2h-2zM14 18h2v2h-2zM18 14h2v2h-2z"/>)"));
    return icon;
}

} // namespace

UnitChips::UnitChips(std::vector<Chip> chips, QWidget *parent) : QWidget(parent), _chips(std::move(chips)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

std::vector<UnitChips::Chip> UnitChips::of(const OrderItem &item, const S &s) {
    std::vector<OrderUnit> units = item.units;
    std::stable_sort(units.begin(), units.end(), [](const OrderUnit &a, const OrderUnit &b) { return a.serial < b.serial; });
    std::vector<Chip> chips;
    chips.reserve(units.size());
    for (const OrderUnit &unit : units) {
        chips.push_back({QStringLiteral("%1/%2 · ").arg(unit.serial).arg(item.qty) + QString::fromStdString(unit.code),
                         s.orderStatus(QString::fromStdString(unit.status))});
    }
    return chips;
}

std::vector<double> UnitChips::chipWidths() const {
    if (_widths.size() != _chips.size()) {
        _widths.clear();
        for (const Chip &chip : _chips) {
            _widths.push_back(std::ceil(2.0 * kPaddingX + kIcon + 4 + VPaint::textWidth(kCodeStyle, chip.code) + kInnerGap +
                                        VPaint::textWidth(kStageStyle, chip.stage) + 4));  // slack for rounding of the small face
        }
    }
    return _widths;
}

std::vector<QRectF> UnitChips::boxes(int width) const {
    const std::vector<double> widths = chipWidths();
    std::vector<QRectF> out;
    out.reserve(widths.size());
    double x = 0;
    double y = 0;
    for (const double w : widths) {
        const double shown = std::min(w, double(std::max(width, 1)));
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
    return laid.empty() ? 0 : static_cast<int>(laid.back().bottom());
}

QSize UnitChips::sizeHint() const {
    double total = 0;
    for (const double w : chipWidths()) total += w + kGap;
    return {static_cast<int>(std::min(total, 480.0)), _chips.empty() ? 0 : kHeight};
}

void UnitChips::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    const std::vector<QRectF> laid = boxes(width());
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const QRectF &box = laid[i];
        if (!box.intersects(event->rect())) continue;
        VPaint::box(painter, box, kRadius, p.sunken, Qt::transparent, 0);
        double x = box.left() + kPaddingX;
        qrMark().paint(painter, QRectF(x, box.top(), kIcon, box.height()), kIcon, p.textSecondary);
        x += kIcon + 4;
        const double right = box.right() - kPaddingX;
        const double codeWidth = std::min(VPaint::textWidth(kCodeStyle, _chips[i].code) + 1, right - x);
        VPaint::text(painter, QRectF(x, box.top(), codeWidth, box.height()), kCodeStyle, p.textSecondary, _chips[i].code);
        x += codeWidth + kInnerGap;
        if (x < right) {
            VPaint::text(painter, QRectF(x, box.top(), right - x, box.height()), kStageStyle, p.textMuted, _chips[i].stage);
        }
    }
}

} // namespace tesmaro
