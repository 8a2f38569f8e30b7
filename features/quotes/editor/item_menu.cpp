/*
 * Shows a small card of menu rows in an overlay layer and waits for an answer. Tapping a row pops
 * the navigator with that entry's value, which resumes the waiting coroutine and becomes its
 * result. The card fixes its size while it is built, and the placement callback positions it
 * against the anchor from that size.
 */
#include "features/quotes/editor/item_menu.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_menu_row.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kItemMenuRowHeight = 36;
constexpr int kItemMenuPadding = 4;
constexpr int kItemMenuGap = 4;
constexpr int kItemMenuMinWidth = 180;
constexpr double kItemMenuRadius = 8;

class ItemMenuCard final : public QWidget {
public:
    explicit ItemMenuCard(const std::vector<ItemMenuEntry> &entries) {
        setObjectName(QStringLiteral("itemMenu"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kItemMenuPadding + 1, kItemMenuPadding + 1, kItemMenuPadding + 1, kItemMenuPadding + 1);
        column->setSpacing(0);
        double widest = 0;
        for (const ItemMenuEntry &entry : entries) {
            auto *row = new VMenuRow({.label = entry.label, .danger = entry.danger},
                                     {.height = kItemMenuRowHeight, .paddingX = 10, .hoverRadius = 6});
            // The lambda holds its own copy of the value, and the type put into the any must stay
            // QString, since showItemMenu casts back to exactly that.
            row->setOnClick([this, value = entry.value] { Navigator::pop(this, std::any(value)); });
            row->setObjectName(QStringLiteral("menu-") + entry.value);
            column->addWidget(row);
            widest = std::max(widest, VPaint::textWidth(VText::body, entry.label));
        }
        // The 20 is the rows' paddingX of 10 on both sides, and each card edge takes 4 + 1. Five
        // entries give a height of 5 * 36 + 10 = 190; a widest label of 163.2 gives a width of 164
        // + 20 + 10 = 194.
        _size = QSize(std::max(kItemMenuMinWidth, static_cast<int>(std::ceil(widest)) + 20 + 2 * (kItemMenuPadding + 1)),
                      static_cast<int>(entries.size()) * kItemMenuRowHeight + 2 * (kItemMenuPadding + 1));
    }
    [[nodiscard]] QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VMenuRow::paintCard(painter, QRectF(rect()), kItemMenuRadius, p.lineStrong);
    }

private:
    QSize _size;
};

} // namespace

QCoro::Task<std::optional<QString>> showItemMenu(QWidget *anchor, std::vector<ItemMenuEntry> entries) {
    Navigator *navigator = Navigator::of(anchor);
    // Checked before the card is made, so an early return leaves no widget behind.
    if (navigator == nullptr || entries.empty()) co_return std::nullopt;
    auto *card = new ItemMenuCard(entries);
    QPointer<QWidget> guard(anchor);
    OverlayLayer::Options options;
    options.dim = 0;
    options.fadeMs = 0;
    options.shadowRadius = kItemMenuRadius;
    options.shadowBlur = 16;
    options.placement = [guard, size = card->sizeHint()](const QRect &area, QWidget *content) {
        if (guard.isNull()) return QRect();
        // Right-aligned with the anchor, under it when there is room, else above it.
        const QPoint topLeft = content->parentWidget()->mapFromGlobal(guard->mapToGlobal(QPoint(0, 0)));
        const int w = std::min(size.width(), area.width() - 16);
        const int h = size.height();
        int y = topLeft.y() + guard->height() + kItemMenuGap;
        // With an area 600 high from 0, an anchor at y 500 that is 32 high and a card of 190,
        // below would end at 536 + 190 = 726, past 591, so the card goes to 500 - 4 - 190 = 306.
        // If neither side has room it stays below.
        if (y + h > area.bottom() - 8 && topLeft.y() - kItemMenuGap - h >= area.top() + 8) {
            y = topLeft.y() - kItemMenuGap - h;
        }
        // When the width was capped to the area less 16, the right-hand limit falls 1 below the
        // left one; the max keeps the bounds in order, as std::clamp requires.
        const int x = std::clamp(topLeft.x() + guard->width() - w, area.left() + 8, std::max(area.left() + 8, area.right() - 8 - w));
        return QRect(x, y, w, h);
    };
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(card, options));
    if (!answer.has_value() || !answer->has_value()) co_return std::nullopt;
    if (const QString *value = std::any_cast<QString>(&*answer)) co_return *value;
    co_return std::nullopt;
}

} // namespace tesmaro
