/*
 * Opens a card of languages next to a widget and waits for a choice. Each row pops the overlay
 * with its Lang inside a std::any, and show() unpacks that into an optional. The card's size comes
 * from its row count, and the placement callback fits that size into the area around the anchor.
 */
#include "features/portal/language_menu.h"

#include "core/animation.h"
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
#include <array>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kLanguageMenuWidth = 200;
constexpr int kLanguageMenuPadding = 5;
constexpr double kLanguageMenuRadius = 8;

class LanguageCard final : public QWidget {
public:
    LanguageCard() {
        setObjectName(QStringLiteral("languageMenu"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kLanguageMenuPadding, kLanguageMenuPadding, kLanguageMenuPadding, kLanguageMenuPadding);
        column->setSpacing(0);
        for (const Lang lang : kOrder) {
            auto *row = new VMenuRow({.label = lang.label()},
                                     {.height = LanguageMenu::kRowHeight, .paddingX = 12, .hoverRadius = 6});
            row->setObjectName(QStringLiteral("lang-") + lang.code());
            // `lang` is captured by value because the loop variable is gone by the time of a
            // click.
            row->setOnClick([this, lang] { Navigator::pop(this, std::any(lang)); });
            column->addWidget(row);
        }
    }
    [[nodiscard]] QSize sizeHint() const override {
        // Six rows of 48 and two paddings of 5 make 298.
        return {kLanguageMenuWidth, static_cast<int>(kOrder.size()) * LanguageMenu::kRowHeight + 2 * kLanguageMenuPadding};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VMenuRow::paintCard(painter, QRectF(rect()), kLanguageMenuRadius, p.lineStrong);
    }

private:
    // This is the order on screen. The size hint follows the array's length, so a longer list
    // needs no other change to the height.
    static constexpr std::array<Lang, 6> kOrder{Lang::sq, Lang::de, Lang::it, Lang::fr, Lang::en, Lang::sr};
};

} // namespace

QCoro::Task<std::optional<Lang>> LanguageMenu::show(QWidget *anchor) {
    Navigator *navigator = Navigator::of(anchor);
    if (navigator == nullptr) co_return std::nullopt;
    auto *card = new LanguageCard;
    // The anchor can be destroyed while the menu is open; the placement then returns an empty
    // rectangle and does not touch it.
    QPointer<QWidget> guard(anchor);
    OverlayLayer::Options options;
    options.dim = 0;
    options.fadeMs = 0;
    options.shadowRadius = kLanguageMenuRadius;
    options.shadowBlur = 16;
    options.placement = [guard, size = card->sizeHint()](const QRect &area, QWidget *content) {
        if (guard.isNull()) return QRect();
        // The anchor may sit in another widget tree branch, so its corner goes through global
        // coordinates into those of the content's parent.
        const QPoint topLeft = content->parentWidget()->mapFromGlobal(guard->mapToGlobal(QPoint(0, 0)));
        const int w = std::min(size.width(), area.width() - 16);
        const int h = std::min(size.height(), area.height() - 16);
        // Opens 4 below the anchor, at least 8 from the edges. In an area 600 high from 0, a card
        // of 298 starts at 293 at the lowest, even if that covers the anchor. The inner max keeps
        // the bounds in order, as std::clamp requires: for a card cut to the area the upper bound
        // is top + 7, since QRect::bottom() is top + height - 1.
        const int y = std::clamp(topLeft.y() + guard->height() + 4, area.top() + 8, std::max(area.top() + 8, area.bottom() - 8 - h));
        // The right edges line up: an anchor at 700 with width 60 puts a card of 200 at 560, if
        // the area allows it.
        const int x = std::clamp(topLeft.x() + guard->width() - w, area.left() + 8, std::max(area.left() + 8, area.right() - 8 - w));
        return QRect(x, y, w, h);
    };
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(card, options));
    if (!answer.has_value() || !answer->has_value()) co_return std::nullopt;
    // Asking by pointer gives null for an answer of another type, which then counts as no choice.
    if (const Lang *picked = std::any_cast<Lang>(&*answer)) co_return *picked;
    co_return std::nullopt;
}

} // namespace tesmaro
