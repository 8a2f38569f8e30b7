#pragma once

#include "data/catalog/catalog.h"
#include "data/records/quote_item.h"
#include "core/animation.h"
#include "shared/v_abstract_button.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

namespace tesmaro {

class VIconButton;
class VLabel;
class WindowThumb;

// One position of the quote editor: its drawing, name, size, details and money (the quantity
// alone for a role that sees no prices), and a menu to
// edit, reprice, rename, duplicate or delete it. A tap on the row edits the position, on the name
// renames it, on the unit price changes the price; a converted quote's rows take no tap and show
// no menu. It draws the position with the catalogue current when it is made and keeps nothing.
class ItemRow : public VAbstractButton {
    Q_OBJECT
public:
    struct Config {
        QuoteItem item;
        bool last = false;     // no divider under it
        bool readOnly = false; // the quote is converted
        bool compact = false;  // the window is narrower than 760 px
        bool prices = true;    // false: the quantity alone, no unit price or total (a role without prices)
        std::function<void()> onEdit = {};
        std::function<void()> onPrice = {};
        std::function<void()> onRename = {};
        std::function<void()> onDuplicate = {};
        std::function<void()> onDelete = {};
    };

    static constexpr int kThumbWide = 72;
    static constexpr int kThumbCompact = 56;
    static constexpr int kPaddingY = 12;
    static constexpr int kGap = 14;
    static constexpr int kQtyWidth = 44;
    static constexpr int kPriceWidth = 116;
    static constexpr int kTotalWidth = 120;
    // Colours lighter than this are drawn in the drawing's own colours.
    static constexpr double kLightest = 0.8;

    explicit ItemRow(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const QuoteItem &item() const { return _config.item; }
    [[nodiscard]] bool readOnly() const { return _config.readOnly; }
    [[nodiscard]] bool compact() const { return _config.compact; }
    [[nodiscard]] WindowThumb *thumb() const { return _thumb; }

    // The full width and height with extensions and shutter box: "1360 × 1630 mm".
    [[nodiscard]] static QString sizeText(const Design &design);
    // System, glass and inner colour (not for a stand-alone shutter), then every add-on, joined
    // by " · "; what the catalogue does not know is left out.
    [[nodiscard]] static QString detailsText(const QuoteItem &item, const Catalog &catalog);
    // A colour's value to draw with, or none when the catalogue has none for it or it is so light
    // (relative luminance above 0.8) that the drawing's own colours read better.
    [[nodiscard]] static std::optional<QColor> _tone(const Catalog &catalog, const std::string &colorId);
    // The catalogue's system of the position, else its first; none when it has no system.
    [[nodiscard]] static const CatalogSystem *systemOf(const QuoteItem &item, const Catalog &catalog);

    // The menu's entries and their answers, as the menu offers them.
    QCoro::Task<> openMenu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    void run(const std::function<void()> &action) const;

    Config _config;
    std::shared_ptr<const Catalog> _catalog;
    WindowThumb *_thumb = nullptr;
    QPointer<VIconButton> _menu;
    Animation _hover;
};

} // namespace tesmaro
