/*
 * Shows a small popup menu beside an anchor widget and gives the picked entry's value to the
 * awaiting caller. The card builds one row per entry and works out its own size; the overlay's
 * placement callback then uses that size to position it. A click on a row pops the navigator with
 * the value wrapped in std::any, which resumes the coroutine, where it is unwrapped. Every other
 * way out ends in nullopt.
 */
#include "features/quotes/item_menu.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_abstract_button.h"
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

class ItemMenuRow final : public VAbstractButton {
public:
    ItemMenuRow(ItemMenuEntry entry, std::function<void()> onPick) : _entry(std::move(entry)), _hover(this, 0.0) {
        setFixedHeight(kItemMenuRowHeight);
        setOnClick(std::move(onPick));
        setAccessibleName(_entry.label);
    }

protected:
    // The fade follows the hover state over 100 ms; the extra update() repaints at once for state
    // changes that leave the hover as it was.
    void onStateChanged(State) override {
        _hover.follow(state().hovered, 100);
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), 6, VPaint::withOpacity(p.sunken, _hover.value()));
        VPaint::text(painter, QRectF(10, 0, width() - 20, height()), VText::body, _entry.danger ? p.danger : p.text,
                     _entry.label);
    }

private:
    ItemMenuEntry _entry;
    Animation _hover;
};

class ItemMenuCard final : public QWidget {
public:
    explicit ItemMenuCard(const std::vector<ItemMenuEntry> &entries) {
        setObjectName(QStringLiteral("itemMenu"));
        auto *column = new QVBoxLayout(this);
        // The extra 1 px leaves room for the card's border, so that the rows' hover fill does not
        // cover it.
        column->setContentsMargins(kItemMenuPadding + 1, kItemMenuPadding + 1, kItemMenuPadding + 1, kItemMenuPadding + 1);
        column->setSpacing(0);
        double widest = 0;
        for (const ItemMenuEntry &entry : entries) {
            // The value is copied into the callback, since `entries` is only borrowed for the
            // constructor. It has to travel as a QString: the any_cast in showItemMenu matches
            // that exact type.
            auto *row = new ItemMenuRow(entry, [this, value = entry.value] { Navigator::pop(this, std::any(value)); });
            row->setObjectName(QStringLiteral("menu-") + entry.value);
            column->addWidget(row);
            widest = std::max(widest, VPaint::textWidth(VText::body, entry.label));
        }
        // The 20 is the 10 px text inset on both sides of a row, the rest margins. Three entries
        // with a widest label of 160.4 px give 161 + 20 + 10 = 191 wide and 3 * 36 + 10 = 118
        // high; a widest label of 100 px falls back to 180.
        _size = QSize(std::max(kItemMenuMinWidth, static_cast<int>(std::ceil(widest)) + 20 + 2 * (kItemMenuPadding + 1)),
                      static_cast<int>(entries.size()) * kItemMenuRowHeight + 2 * (kItemMenuPadding + 1));
    }
    [[nodiscard]] QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), kItemMenuRadius, p.surface, p.lineStrong, 1);
    }

private:
    QSize _size;
};

} // namespace

QCoro::Task<std::optional<QString>> showItemMenu(QWidget *anchor, std::vector<ItemMenuEntry> entries) {
    Navigator *navigator = Navigator::of(anchor);
    // Checked before the card is made, as nothing would own it yet.
    if (navigator == nullptr || entries.empty()) co_return std::nullopt;
    auto *card = new ItemMenuCard(entries);
    // The placement runs later, when the anchor may already be deleted; it then yields an empty
    // rectangle.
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
        // It flips above only when it overflows below and fits above; when neither side has room
        // it stays below.
        if (y + h > area.bottom() - 8 && topLeft.y() - kItemMenuGap - h >= area.top() + 8) {
            y = topLeft.y() - kItemMenuGap - h;
        }
        // std::clamp needs its upper bound not below the lower one, and QRect::right() is left +
        // width - 1. With an area from 0, 200 wide, w is at most 184 and 199 - 8 - 184 = 7 is less
        // than 8, hence the inner max.
        const int x = std::clamp(topLeft.x() + guard->width() - w, area.left() + 8, std::max(area.left() + 8, area.right() - 8 - w));
        return QRect(x, y, w, h);
    };
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(card, options));
    if (!answer.has_value() || !answer->has_value()) co_return std::nullopt;
    if (const QString *value = std::any_cast<QString>(&*answer)) co_return *value;
    co_return std::nullopt;
}

} // namespace tesmaro
