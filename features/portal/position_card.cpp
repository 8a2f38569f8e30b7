/*
 * Shows one quote position as a card with a picture, detail lines and price. The card constructor
 * works out a PositionFacts once and spends it three ways: on the labels, on a copy for the
 * drawing, and on the viewer settings held by the drawing's tap handler. The drawing paints the
 * construction at the current value of its animation, which the first show event starts. The texts
 * are set only in the constructor, so a changed item or language needs a new card.
 */
#include "features/portal/position_card.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/configurator/painting/window_painter.h"
#include "features/portal/portal_icons.h"
#include "features/portal/viewer_3d.h"
#include "shared/door_panels.h"
#include "shared/hairline.h"
#include "shared/strings_of.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>

namespace tesmaro {
namespace {

constexpr double kCardRadius = 12;
constexpr int kCardPadding = 16;

VLabel *cardLabel(const QString &text, const VTextStyle &style, VColorRef color, const QString &name) {
    auto *label = new VLabel(text, style, color);
    label->setObjectName(name);
    return label;
}

} // namespace

// The animation's resting value covers both cases. Without a draw-in it rests at 1.0, so
// paintEvent shows the finished window although showEvent never starts anything; with one it rests
// at 0.0, so a paint before the start does not flash the finished window.
PositionDrawing::PositionDrawing(PositionFacts facts, int drawMs, std::function<void()> onOpen, QWidget *parent)
    : VAbstractButton(parent), _facts(std::move(facts)), _drawMs(drawMs), _draw(this, drawMs > 0 ? 0.0 : 1.0) {
    setObjectName(QStringLiteral("positionDrawing"));
    setCursor(Qt::PointingHandCursor);
    setOnClick(std::move(onOpen));
    // A door panel picture is painted once it has loaded, not at the next hover.
    connect(DoorPanels::notifier(), &DoorPanelsVersion::changed, this, qOverload<>(&QWidget::update));
}

void PositionDrawing::showEvent(QShowEvent *event) {
    VAbstractButton::showEvent(event);
    // Qt sends a show event again after a hide or a restored window; _started keeps the draw-in
    // from replaying then.
    if (!_started && _drawMs > 0) {
        _started = true;
        _draw.start(0.0, 1.0, _drawMs, kDrawCurve);
    }
}

// The background depends on the hover state, so a state change has to repaint.
void PositionDrawing::onStateChanged(State) {
    update();
}

void PositionDrawing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), 10, state().hovered ? p.sunken : p.bg);
    WindowPainter::Options options;
    options.progress = _draw.value();
    options.frameColor = _facts.frameColor;
    if (_facts.construction != nullptr) {
        WindowPainter(p, _facts.construction, options).paint(painter, QSizeF(size()));
    }
    // The badge: a cube and "3D".
    const QString text = QStringLiteral("3D");
    const double textWidth = VPaint::textWidth(VText::label, text);
    // The width adds up as padding 8, cube 14, gap 4, the text, padding 8. The text therefore
    // starts at 8 + 14 + 4 = 26, the offset used below; change the two together.
    const QRectF badge(8, 8, 8 + 14 + 4 + textWidth + 8, 24);
    VPaint::box(painter, badge, 12, p.surface, p.line, 1);
    PortalIcons::cube().paint(painter, QRectF(badge.left() + 8, badge.top() + 5, 14, 14), 14, p.accentInk);
    VPaint::text(painter, QRectF(badge.left() + 26, badge.top(), textWidth + 2, badge.height()), VText::label, p.text, text);
}

int PositionCard::drawMs(int index) {
    // Index 3 gives 1100 + 450 = 1550 ms. From index 6 on it stays at 2000 ms, and a negative
    // index counts as the first card.
    return 1100 + 150 * std::clamp(index, 0, 6);
}

PositionCard::PositionCard(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("positionCard"));
    const S s(_config.lang);
    // A reference into _config, because the parameter has been moved from by now.
    const QuoteItem &item = _config.item;
    // The catalogue is dereferenced unchecked, so the config must carry one.
    _facts = PositionFacts::of(item, *_config.catalog, s);

    Viewer3D::Config viewer{.construction = _facts.construction,
                            .colorIn = _facts.viewColorIn,
                            .colorOut = _facts.viewColorOut,
                            .title = _facts.label + QStringLiteral(" · ") + _facts.name};
    // The handler holds its settings by value and passes a copy on, so each tap opens a fresh
    // viewer while the construction itself stays shared. The returned task is not awaited, since
    // nothing here depends on the viewer closing.
    _drawing = new PositionDrawing(_facts, _config.drawIn ? drawMs(_config.index) : 0, [this, viewer] { Viewer3D::show(this, viewer); });
    if (_config.narrow) {
        _drawing->setFixedHeight(kNarrowDrawingHeight);
        _drawing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        _drawing->setFixedSize(kWideDrawingWidth, kWideDrawingHeight);
    }

    // Made without a parent; adding it to the card's layout at the end gives it one, as it does
    // for the drawing.
    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(cardLabel(_facts.label, VText::weight(VText::headingS, 600), &VColors::accentInk,
                                  QStringLiteral("positionLabel")),
                        0, Qt::AlignTop);
    titleRow->addWidget(cardLabel(_facts.name, VText::headingS, &VColors::text, QStringLiteral("positionName")), 1);
    column->addLayout(titleRow);
    column->addWidget(cardLabel(_facts.size, VText::num, &VColors::textSecondary, QStringLiteral("positionSize")));
    column->addSpacing(6);
    for (const PositionFacts::Line &line : _facts.lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        VLabel *label = cardLabel(line.label, VText::bodyS, &VColors::textMuted, QStringLiteral("lineLabel_") + line.key);
        // Each line is a row layout of its own, so only this fixed width makes the values start at
        // the same x.
        label->setFixedWidth(kLabelWidth);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(cardLabel(line.value, VText::bodyS, &VColors::text, QStringLiteral("lineValue_") + line.key), 1);
        column->addLayout(row);
    }
    column->addSpacing(12);
    column->addWidget(new Hairline);
    column->addSpacing(12);
    auto *price = new QHBoxLayout;
    // Unit price and total are both taken from the item as stored; the card does not multiply them
    // itself.
    price->addWidget(cardLabel(QString::number(item.qty) + QStringLiteral(" × ") + euro(item.unitPrice), VText::num,
                               &VColors::textSecondary, QStringLiteral("positionUnitPrice")),
                     1);
    VLabel *total = cardLabel(euro(item.lineTotal), VText::weight(VText::num, 600), &VColors::text, QStringLiteral("positionTotal"));
    total->setAlignment(Qt::AlignRight);
    price->addWidget(total, 0);
    column->addLayout(price);
    // Takes up spare height, so the text stays at the top when the drawing is the taller side.
    column->addStretch(1);

    // The cast gives both branches a common type; pointers to the two layout classes have none by
    // themselves.
    QBoxLayout *layout = _config.narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    layout->setSpacing(_config.narrow ? 16 : 20);
    // An empty alignment lets the narrow drawing fill the card's width, while AlignTop keeps the
    // fixed-size one from being centred beside longer details.
    layout->addWidget(_drawing, 0, _config.narrow ? Qt::Alignment() : Qt::AlignTop);
    layout->addWidget(details, 1);
}

void PositionCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kCardRadius, p.panel, p.line, 1);
}

} // namespace tesmaro
