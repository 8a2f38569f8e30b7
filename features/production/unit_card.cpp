/*
 * Paints one order position as a card: label, thumbnail, name, status chip, summary line and unit
 * chips. The constructor turns the order item into ready strings, colour references and a
 * geometry, so painting needs neither the item nor the catalogue again. Measuring and painting
 * share the same text width and vertical offsets, which keeps the height the layout reserves in
 * step with what is drawn. The thumbnail's construction is computed at the first paint and then
 * reused.
 */
#include "features/production/unit_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/catalog.h"
#include "engine/construction.h"
#include "features/configurator/painting/window_painter.h"
#include "features/production/order_chip.h"
#include "l10n/s.h"
#include "shared/door_panels.h"
#include "shared/v_chip.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr VTextStyle kCardNameStyle = VText::weight(VText::body, 500);
constexpr VTextStyle kCardSummaryStyle = VText::bodyS;
constexpr int kCardChipsGap = 6;

// Rounds to whole millimetres with halves away from zero, so 1199.5 reads "1200".
QString cardMm(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

} // namespace

// The pointer leads into the catalogue's own list; the constructor copies the geometry out of it
// and keeps no pointer.
const CatalogSystem *UnitCard::systemOf(const OrderItem &item, const Catalog &catalog) {
    for (const CatalogSystem &system : catalog.systemsRaw()) {
        if (system.id == item.meta.system) return &system;
    }
    return catalog.systemsRaw().empty() ? nullptr : &catalog.systemsRaw().front();
}

QString UnitCard::noDrawingText(const S &s) {
    return s.t(QStringLiteral("Pa vizatim: ky pozicion nuk ka copa për prerje as xhama."),
               QStringLiteral("No drawing: this position has no cut pieces or glass."),
               QStringLiteral("Bez crteža: ova pozicija nema delova za sečenje ni stakla."),
               QStringLiteral("Keine Zeichnung: Diese Position hat keine Zuschnitte und kein Glas."),
               QStringLiteral("Nessun disegno: questa posizione non ha pezzi da tagliare né vetri."),
               QStringLiteral("Pas de dessin : cette position n'a ni pièces à découper ni vitrage."));
}

QString UnitCard::summary(const OrderItem &item, const Catalog &catalog, const S &s) {
    // Has to come first, as everything below dereferences the design.
    if (!item.design) return s.pieces(item.qty) + QStringLiteral(" · ") + noDrawingText(s);
    const Design &d = *item.design;
    // The side extensions count towards the width: 1000 with 50 on each side reads "1100".
    QString text = cardMm(d.width() + d.extLeft() + d.extRight()) + QStringLiteral(" × ") + cardMm(d.totalHeight()) +
                   QStringLiteral(" mm · ") + s.pieces(item.qty);
    if (!d.shutterOnly()) {
        // Without any system in the catalogue there is no name to give.
        if (const CatalogSystem *system = systemOf(item, catalog)) text += QStringLiteral(" · ") + QString::fromStdString(system->name);
    }
    return text;
}

// The texts are fixed in the language of s at construction. The status colours are kept as
// references and resolved at each paint, so they follow the theme in force at that time.
UnitCard::UnitCard(const OrderItem &item, const Catalog &catalog, const S &s, QWidget *parent)
    : QWidget(parent),
      _design(item.design),
      _position(QString::fromStdString(item.position)),
      _name(QString::fromStdString(item.name)),
      _statusLabel(s.orderStatus(QString::fromStdString(item.status))),
      _statusColor(orderChipColours(QString::fromStdString(item.status)).color),
      _statusBackground(orderChipColours(QString::fromStdString(item.status)).background),
      _summary(summary(item, catalog, s)),
      _units(item, s) {
    setObjectName(QStringLiteral("unitCard-") + _position);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With no system in the catalogue the geometry stays default-constructed.
    if (const CatalogSystem *system = systemOf(item, catalog)) _geometry = system->geometry;
    setAccessibleName(_position + QLatin1Char(' ') + _name + QLatin1Char(' ') + _statusLabel);
    // A door panel picture that arrives later replaces the panel lines.
    connect(DoorPanels::notifier(), &DoorPanelsVersion::changed, this, qOverload<>(&QWidget::update));
}

UnitCard::~UnitCard() = default;

// The text column starts at 14 + 44 + 14 + 72 + 14 = 158, so a 320 wide card leaves 320 - 158 - 14
// = 148 for it. The floor of 1 keeps the width positive on a very narrow card.
int UnitCard::textWidth(int width) const { return std::max(1, width - static_cast<int>(textLeft()) - kPadding); }

QRectF UnitCard::thumbBox() const { return {double(kPadding + kLabelColumn + kGap), double(kPadding), kThumb, kThumb}; }

QRectF UnitCard::chipsBox() const {
    // The same sum appears in heightForWidth; change both together, or the chips will no longer
    // fit the reserved height.
    const double top = kPadding + kCardNameStyle.lineHeightPx() + kLineGap + kCardSummaryStyle.lineHeightPx() + kCardChipsGap;
    const int w = textWidth(width());
    return {textLeft(), top, double(w), double(_units.heightForWidth(w))};
}

// The chips wrap by width, so a narrower card can be taller. It is never lower than the thumbnail
// with its padding, 72 + 2 * 14 = 100, and fractions round up so that the last line is not cut.
int UnitCard::heightForWidth(int width) const {
    const double top = kPadding + kCardNameStyle.lineHeightPx() + kLineGap + kCardSummaryStyle.lineHeightPx() + kCardChipsGap;
    const double texts = top + _units.heightForWidth(textWidth(width)) + kPadding;
    return static_cast<int>(std::ceil(std::max(texts, double(kThumb + 2 * kPadding))));
}

QSize UnitCard::sizeHint() const { return {720, heightForWidth(720)}; }

void UnitCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);

    VPaint::text(painter, QRectF(kPadding, kPadding, kLabelColumn, kCardNameStyle.lineHeightPx()), VText::num, p.text, _position);

    const QRectF thumb = thumbBox();
    if (_design) {
        // Design and geometry do not change after construction, so the cached result never goes
        // stale. Later paints, such as the one after a door panel picture arrives, skip this step.
        if (_construction == nullptr) _construction = std::make_shared<const Construction>(Construction::of(*_design, _geometry));
        painter.save();
        // The window painter is given only a size, so the origin is moved to the thumbnail's
        // corner first and restored afterwards.
        painter.translate(thumb.topLeft());
        WindowPainter(p, _construction, {.compact = true, .progress = 1.0, .showDimensions = false})
            .paint(painter, QSizeF(kThumb, kThumb));
        painter.restore();
    } else {
        // No design, no drawing: an empty dashed frame where it would stand.
        painter.save();
        painter.setPen(QPen(p.lineStrong, 1, Qt::DashLine));
        painter.setBrush(p.sunken);
        // Insetting by 4.5 turns the 72 box into a 63 square, and the half pixel lets the 1 pixel
        // pen cover whole pixels.
        painter.drawRoundedRect(thumb.adjusted(4.5, 4.5, -4.5, -4.5), 6, 6);
        painter.restore();
    }

    const double left = textLeft();
    const int w = textWidth(width());
    // The chip is measured before the name is drawn, because it sits at the right edge and the
    // name gets only what remains.
    const double chipWidth = std::ceil(VChip::widthFor(_statusLabel));
    const QRectF chip(left + w - chipWidth, kPadding, chipWidth, VChip::kHeight);
    VChip::paint(painter, chip, _statusLabel, _statusColor.resolve(p), _statusBackground.resolve(p));
    // The name stops 8 short of the chip: with 148 available and a chip of 60 it gets 80. The
    // clamp at zero covers a chip wider than the column.
    VPaint::text(painter, QRectF(left, kPadding, std::max(0.0, w - chipWidth - 8), kCardNameStyle.lineHeightPx()), kCardNameStyle, p.text,
                 _name);
    const double summaryTop = kPadding + kCardNameStyle.lineHeightPx() + kLineGap;
    VPaint::text(painter, QRectF(left, summaryTop, w, kCardSummaryStyle.lineHeightPx()), kCardSummaryStyle, p.textSecondary, _summary);
    // Uses the same width that chipsBox measured with, so the chips wrap as they did when the
    // height was worked out.
    _units.paint(painter, chipsBox().topLeft(), w, p);
}

} // namespace tesmaro
