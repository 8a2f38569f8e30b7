#include "features/production/unit_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/catalog.h"
#include "engine/construction.h"
#include "features/configurator/window_thumb.h"
#include "features/production/order_chip.h"
#include "features/production/unit_chips.h"
#include "l10n/s.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

QString cardMm(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

VLabel *cardLine(const QString &text, const VTextStyle &style, VColorRef color, const char *name) {
    auto *label = new VLabel(text, style, color);
    label->setMaxLines(1);
    label->setObjectName(QLatin1String(name));
    label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
    return label;
}

} // namespace

const CatalogSystem *UnitCard::systemOf(const OrderItem &item, const Catalog &catalog) {
    for (const CatalogSystem &system : catalog.systemsRaw()) {
        if (system.id == item.meta.system) return &system;
    }
    return catalog.systemsRaw().empty() ? nullptr : &catalog.systemsRaw().front();
}

QString UnitCard::summary(const OrderItem &item, const Catalog &catalog, const S &s) {
    const Design &d = item.design;
    QString text = cardMm(d.width() + d.extLeft() + d.extRight()) + QStringLiteral(" × ") + cardMm(d.totalHeight()) +
                   QStringLiteral(" mm · ") + s.pieces(item.qty);
    if (!d.shutterOnly()) {
        // Without any system in the catalogue there is no name to give.
        if (const CatalogSystem *system = systemOf(item, catalog)) text += QStringLiteral(" · ") + QString::fromStdString(system->name);
    }
    return text;
}

UnitCard::UnitCard(const OrderItem &item, const Catalog &catalog, const S &s, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("unitCard-") + QString::fromStdString(item.position));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kGap);

    VLabel *label = cardLine(QString::fromStdString(item.position), VText::num, &VColors::text, "unitPosition");
    label->setFixedWidth(kLabelColumn);
    row->addWidget(label, 0, Qt::AlignTop);

    // Drawn on the default geometry when the catalogue has no system at all.
    const CatalogSystem *system = systemOf(item, catalog);
    auto construction = std::make_shared<const Construction>(
        Construction::of(item.design, system != nullptr ? system->geometry : SystemGeometry{}));
    auto *thumb = new WindowThumb(construction, kThumb);
    thumb->setObjectName(QStringLiteral("unitThumb"));
    thumb->setFixedSize(kThumb, kThumb);
    row->addWidget(thumb, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(cardLine(QString::fromStdString(item.name), VText::weight(VText::body, 500), &VColors::text, "unitName"), 1);
    const QString status = QString::fromStdString(item.status);
    const OrderChipColours colours = orderChipColours(status);
    top->addWidget(new VChip(s.orderStatus(status), colours.color, colours.background), 0, Qt::AlignTop);
    texts->addLayout(top);
    texts->addWidget(cardLine(summary(item, catalog, s), VText::bodyS, &VColors::textSecondary, "unitSummary"));
    auto *chips = new UnitChips(UnitChips::of(item, s));
    chips->setObjectName(QStringLiteral("unitChips"));
    texts->addSpacing(2);
    texts->addWidget(chips);
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void UnitCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
