/*
 * Builds and paints one position row, with its cells for name, price and quantity. The constructor
 * resolves the position's ids against the catalogue, makes the drawing and lays out one of four
 * forms, from compact or wide and with or without prices. Taps on the row, the name and the price,
 * as well as menu answers, all go through run(), which is where read-only rows are stopped. The
 * name, the quantity and the manual-price tooltip are looked up in the screen's language when
 * shown and again on a language change, while the other texts are fixed at construction.
 */
#include "features/quotes/editor/item_row.h"

#include "core/color_math.h"
#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/glass_look.h"
#include "engine/construction.h"
#include "features/configurator/painting/window_thumb.h"
#include "features/quotes/documents/document_names.h"
#include "features/quotes/editor/item_menu.h"
#include "features/quotes/editor/quote_icons.h"
#include "l10n/strings_scope.h"
#include "shared/v_icon_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kItemNameIcon = 14;
constexpr int kItemPriceIcon = 12;

QString itemRowManualPrice(const S &s) {
    return s.t(QStringLiteral("Çmim me dorë"), QStringLiteral("Manual price"), QStringLiteral("Ručna cena"),
               QStringLiteral("Manueller Preis"));
}

// The position's name in the language of the screen, with a pencil after it when it can be
// renamed; a tap renames.
class ItemNameCell final : public VAbstractButton {
public:
    using NameOf = std::function<QString(const S &)>;

    ItemNameCell(NameOf nameOf, bool editable, std::function<void()> onRename)
        : _nameOf(std::move(nameOf)), _editable(editable) {
        setObjectName(QStringLiteral("itemName"));
        if (editable) setOnClick(std::move(onRename));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(VText::body.lineHeightPx()));
    }
    // Resolved on each call rather than stored, so measuring, painting and the accessible name all
    // follow the current language.
    [[nodiscard]] QString name() const { return _nameOf(StringsX::s(const_cast<ItemNameCell *>(this))); }
    [[nodiscard]] QSize sizeHint() const override {
        // A name 80.2 px wide with the pencil takes 80.2 + 6 + 14 = 100.2, rounded up to 101, plus
        // 1: 102 px.
        const double w = VPaint::textWidth(style(), name()) + (_editable ? 6 + kItemNameIcon : 0);
        return {static_cast<int>(std::ceil(w)) + 1, height()};
    }
    // Far below the size hint, so a long name can be squeezed by the layout instead of forcing the
    // row wider.
    [[nodiscard]] QSize minimumSizeHint() const override { return {40, height()}; }

protected:
    void showEvent(QShowEvent *event) override {
        VAbstractButton::showEvent(event);
        setAccessibleName(name());
        // The width hint depends on the language, so the layout has to ask for it again once the
        // strings are looked up for the shown widget.
        updateGeometry();
    }
    void changeEvent(QEvent *event) override {
        VAbstractButton::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) {
            setAccessibleName(name());
            updateGeometry();
            update();
        }
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        const QString shown = name();
        const double room = width() - (_editable ? 6 + kItemNameIcon : 0);
        // Capping the text at the room left keeps the pencil visible in a squeezed cell; with
        // space to spare the pencil sits 6 px after the name rather than at the cell's edge.
        const double textWidth = std::min(room, std::ceil(VPaint::textWidth(style(), shown)));
        VPaint::text(painter, QRectF(0, 0, textWidth, height()), style(), p.text, shown);
        if (_editable) {
            const QColor icon = state().hovered ? p.accentInk : p.textMuted;
            QuoteIcons::edit().paint(painter, QRectF(textWidth + 6, 0, kItemNameIcon, height()), kItemNameIcon, icon);
        }
    }

private:
    [[nodiscard]] static VTextStyle style() { return VText::weight(VText::body, 500); }

    NameOf _nameOf;
    bool _editable;
};

// The unit price: in the accent ink after a pencil when set by hand, underlined with dots when a
// tap changes it.
class ItemPriceCell final : public VAbstractButton {
public:
    ItemPriceCell(QString text, bool manual, bool editable, std::function<void()> onPrice)
        : _text(std::move(text)), _manual(manual), _editable(editable) {
        setObjectName(QStringLiteral("itemPrice"));
        setAccessibleName(_text);
        if (editable) setOnClick(std::move(onPrice));
        // The 4 extra pixels under the text line hold the dotted underline, which is drawn 1.5 px
        // below that line.
        setFixedSize(ItemRow::kPriceWidth, static_cast<int>(VText::num.lineHeightPx()) + 4);
    }
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] bool manual() const { return _manual; }

protected:
    // The tooltip speaks the screen's language.
    void showEvent(QShowEvent *event) override {
        VAbstractButton::showEvent(event);
        if (_manual) setToolTip(itemRowManualPrice(StringsX::s(this)));
    }
    void changeEvent(QEvent *event) override {
        VAbstractButton::changeEvent(event);
        if (_manual && event->type() == QEvent::LanguageChange) setToolTip(itemRowManualPrice(StringsX::s(this)));
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QColor color = _manual ? p.accentInk : p.text;
        const double textWidth = std::ceil(VPaint::textWidth(VText::num, _text));
        const double right = width();
        const QRectF line(0, 0, right, VText::num.lineHeightPx());
        VPaint::text(painter, line, VText::num, color, _text, Qt::AlignRight | Qt::AlignVCenter, false);
        if (_manual) {
            // The text is right-aligned, so the pencil is placed back from the right edge: in the
            // 116 px cell a price 60 px wide starts at 56 and the pencil at 116 - 60 - 4 - 12 =
            // 40.
            QuoteIcons::edit().paint(painter, QRectF(right - textWidth - 4 - kItemPriceIcon, 0, kItemPriceIcon, line.height()),
                                     kItemPriceIcon, color);
        }
        if (_editable) {
            QPen dots(VPaint::withOpacity(color, state().hovered ? 1.0 : 0.55), 1, Qt::DotLine);
            painter.setPen(dots);
            const double y = line.bottom() + 1.5;
            painter.drawLine(QPointF(right - textWidth, y), QPointF(right, y));
        }
    }

private:
    QString _text;
    bool _manual;
    bool _editable;
};

// The quantity in pieces, in the screen's language ("3 pcs"), where a role that sees no prices
// would see the unit price and the total.
class ItemQtyCell final : public VLabel {
public:
    explicit ItemQtyCell(int qty) : VLabel(QString(), VText::num, &VColors::textSecondary), _qty(qty) {
        setObjectName(QStringLiteral("itemQty"));
        setAlignment(Qt::AlignRight);
        setMinimumWidth(ItemRow::kQtyWidth * 2);
    }

protected:
    void showEvent(QShowEvent *event) override {
        // The label is constructed empty, so the text is set here, before the base class handles
        // the show event.
        setText(StringsX::s(this).pieces(_qty));
        VLabel::showEvent(event);
    }
    void changeEvent(QEvent *event) override {
        VLabel::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) setText(StringsX::s(this).pieces(_qty));
    }

private:
    int _qty;
};

VLabel *itemRowLabel(const QString &text, const VTextStyle &style, VColorRef color, const char *name) {
    auto *label = new VLabel(text, style, color);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

// Gives the first entry with the id, or null. The pointer refers into the list itself, so it is
// valid only while that list lives unchanged.
template <typename T, typename Id>
const T *itemRowFind(const std::vector<T> &list, const Id &id) {
    for (const T &entry : list) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

} // namespace

ItemRow::ItemRow(Config config, QWidget *parent)
    : VAbstractButton(parent), _config(std::move(config)), _catalog(Catalog::current()), _hover(this, 0.0) {
    setObjectName(QStringLiteral("itemRow"));
    // As tall as its texts need at the width it gets, at least the drawing's height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QuoteItem &item = _config.item;
    const bool editable = !_config.readOnly;
    // The lambda reads the action from _config at the time of the tap and leaves the check for an
    // unset action to run().
    if (editable) setOnClick([this] { run(_config.onEdit); });

    // The drawing, on the position's system (the catalogue's first when it has no such system,
    // the default geometry when it has none at all).
    const CatalogSystem *system = systemOf(item, *_catalog);
    auto construction =
        std::make_shared<const Construction>(Construction::of(item.design, system != nullptr ? system->geometry : SystemGeometry{}));
    WindowThumb::Options look;
    look.frameColor = _tone(*_catalog, item.meta.colorIn);
    const std::optional<Shutter> &shutter = item.design.shutter();
    // The outside colour stands in only when the shutter names no colour of its own. A shutter
    // colour that _tone rejects, being too light or without a value, leaves shutterColor empty and
    // does not fall back to the outside colour.
    look.shutterColor = shutter.has_value() && shutter->colorId().has_value() ? _tone(*_catalog, *shutter->colorId())
                                                                              : _tone(*_catalog, item.meta.colorOut);
    look.paneLooks = paneLooks(*construction, *_catalog, item.meta.glass);
    const int edge = _config.compact ? kThumbCompact : kThumbWide;
    _thumb = new WindowThumb(construction, edge, look);
    _thumb->setObjectName(QStringLiteral("itemThumb"));
    _thumb->setFixedSize(edge, edge);
    // Lets clicks on the drawing reach the row, so they edit the position like a tap beside it.
    _thumb->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *row = new QHBoxLayout(this);
    // Without the menu button the totals would end at the card's edge.
    row->setContentsMargins(0, kPaddingY, editable ? 0 : kGap, kPaddingY);
    // The drawing plus its padding: 72 + 24 = 96 px in a wide row, 56 + 24 = 80 px in a compact
    // one.
    setMinimumHeight(edge + 2 * kPaddingY);
    row->setSpacing(kGap);
    row->addWidget(_thumb, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The cell captures its own copy of the item, so it can rebuild the name in another language
    // without reaching back into the row.
    auto *name = new ItemNameCell([item](const S &s) { return itemName(item, s); }, editable,
                                  [this] { run(_config.onRename); });
    texts->addWidget(name, 0, Qt::AlignLeft);
    texts->addWidget(itemRowLabel(sizeText(item.design), VText::numS, &VColors::textSecondary, "itemSize"));
    const QString details = detailsText(item, *_catalog);
    if (!details.isEmpty()) {
        VLabel *detailsLabel = itemRowLabel(details, VText::bodyS, &VColors::textMuted, "itemDetails");
        detailsLabel->setMaxLines(2);
        texts->addWidget(detailsLabel);
    }
    // A compact row has no money columns: quantity, unit price and total become one line under the
    // other texts, or the pieces alone when prices are hidden.
    if (_config.compact && _config.prices) {
        const QString money = QString::number(item.qty) + QStringLiteral(" × ") + euro(item.unitPrice) + QStringLiteral(" = ") +
                              euro(item.lineTotal);
        texts->addWidget(itemRowLabel(money, VText::numS, &VColors::text, "itemMoney"));
    } else if (_config.compact) {
        auto *qty = new ItemQtyCell(item.qty);
        // Overrides the right alignment set by the cell, which suits the wide row's column but not
        // this left-aligned text stack.
        qty->setAlignment(Qt::AlignLeft);
        texts->addWidget(qty);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);

    if (!_config.compact && !_config.prices) {
        row->addWidget(new ItemQtyCell(item.qty), 0, Qt::AlignTop);
    } else if (!_config.compact) {
        // The fixed widths of quantity, price and total make these columns line up from row to
        // row.
        VLabel *qty = itemRowLabel(QString::number(item.qty), VText::num, &VColors::textSecondary, "itemQty");
        qty->setAlignment(Qt::AlignRight);
        qty->setFixedWidth(kQtyWidth);
        row->addWidget(qty, 0, Qt::AlignTop);
        row->addWidget(new ItemPriceCell(euro(item.unitPrice), item.manualPrice, editable, [this] { run(_config.onPrice); }),
                       0, Qt::AlignTop);
        VLabel *total = itemRowLabel(euro(item.lineTotal), VText::weight(VText::num, 500), &VColors::text, "itemTotal");
        total->setAlignment(Qt::AlignRight);
        total->setFixedWidth(kTotalWidth);
        row->addWidget(total, 0, Qt::AlignTop);
    }
    if (editable) {
        // Made only for editable rows; otherwise _menu stays null, which openMenu() allows for
        // when it picks its anchor.
        _menu = new VIconButton(QuoteIcons::more(), [this] { openMenu(); });
        _menu->setObjectName(QStringLiteral("itemMenuButton"));
        row->addWidget(_menu, 0, Qt::AlignTop);
    }
}

// Falls back to the first system when the id is unknown, so null means the catalogue has no
// systems at all. The result points into the catalogue and must not outlive it.
const CatalogSystem *ItemRow::systemOf(const QuoteItem &item, const Catalog &catalog) {
    if (const CatalogSystem *found = itemRowFind(catalog.systemsRaw(), item.meta.system)) return found;
    return catalog.systemsRaw().empty() ? nullptr : &catalog.systemsRaw().front();
}

QString ItemRow::sizeText(const Design &design) {
    const double w = design.width() + design.extLeft() + design.extRight();
    // above() is what sits over the design and is added to the height only. A design of 1300 ×
    // 1400 with 30 on the left, right and bottom and 200 above reads "1360 × 1630 mm".
    const double h = design.height() + design.above() + design.extBottom();
    return QString::number(static_cast<qint64>(std::round(w))) + QStringLiteral(" × ") +
           QString::number(static_cast<qint64>(std::round(h))) + QStringLiteral(" mm");
}

QString ItemRow::detailsText(const QuoteItem &item, const Catalog &catalog) {
    QStringList parts;
    if (!item.design.shutterOnly()) {
        // An unknown system id shows the name of the fallback system, matching the geometry drawn,
        // whereas an unknown glass or colour is simply skipped.
        if (const CatalogSystem *system = systemOf(item, catalog)) parts << QString::fromStdString(system->name);
        if (const GlassRef *glass = itemRowFind(catalog.glasses(), item.meta.glass)) parts << QString::fromStdString(glass->name);
        if (const ColorRef *color = itemRowFind(catalog.colors(), item.meta.colorIn)) parts << QString::fromStdString(color->name);
    }
    for (const ItemExtra &extra : item.extras) parts << QString::fromStdString(extra.name);
    return parts.join(QStringLiteral(" · "));
}

// None has two causes, an id without a value in the catalogue and a luminance above kLightest;
// exactly 0.8 still yields the colour. Callers pass none on to the drawing as no override.
std::optional<QColor> ItemRow::_tone(const Catalog &catalog, const std::string &colorId) {
    const auto found = catalog.colorHex().find(colorId);
    if (found == catalog.colorHex().end()) return std::nullopt;
    const QColor color = ColorMath::fromArgb(found->second);
    if (ColorMath::luminance(color) > kLightest) return std::nullopt;
    return color;
}

QCoro::Task<> ItemRow::openMenu() {
    if (_config.readOnly) co_return;
    // The row may be destroyed while the menu is open, and the coroutine would then resume with a
    // dangling this; the tracked pointer tells.
    QPointer<ItemRow> self(this);
    const S s = StringsX::s(this);
    std::vector<ItemMenuEntry> entries{
        {QStringLiteral("edit"), s.edit()},
        {QStringLiteral("price"),
         s.t(QStringLiteral("Ndrysho çmimin"), QStringLiteral("Change price"), QStringLiteral("Promeni cenu"),
             QStringLiteral("Preis ändern"))},
        {QStringLiteral("name"),
         s.t(QStringLiteral("Ndrysho emrin"), QStringLiteral("Rename"), QStringLiteral("Promeni naziv"),
             QStringLiteral("Umbenennen"))},
        {QStringLiteral("dup"), s.duplicate()},
        {QStringLiteral("del"), s.deleteLabel(), true},
    };
    QWidget *anchor = _menu != nullptr ? static_cast<QWidget *>(_menu) : this;
    const std::optional<QString> picked = co_await showItemMenu(anchor, std::move(entries));
    // Must come before any use of a member after the wait. It also ends the coroutine when the
    // menu was dismissed.
    if (!self || !picked.has_value()) co_return;
    // The values compared here must match those in the entries above. They are distinct, so at
    // most one action runs, and no member is touched afterwards even if that action removes the
    // row.
    if (*picked == QLatin1String("edit")) run(_config.onEdit);
    if (*picked == QLatin1String("price")) run(_config.onPrice);
    if (*picked == QLatin1String("name")) run(_config.onRename);
    if (*picked == QLatin1String("dup")) run(_config.onDuplicate);
    if (*picked == QLatin1String("del")) run(_config.onDelete);
}

void ItemRow::run(const std::function<void()> &action) const {
    // Every action passes this check, so a read-only row does nothing even if it was given
    // callbacks, and an unset callback is ignored instead of throwing std::bad_function_call.
    if (_config.readOnly || !action) return;
    // A copy: the owner may replace this row from the action.
    const std::function<void()> copy = action;
    copy();
}

void ItemRow::onStateChanged(State) {
    // Hover is tied to read-only as well, so a converted quote's row never lights up as if it
    // could be tapped.
    _hover.follow(state().hovered && !_config.readOnly, 140);
    update();
}

void ItemRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    // The tint follows the animation up to 0.6 opacity; halfway, at 0.5, it is 0.3. The divider is
    // painted afterwards so the tint does not cover it.
    if (_hover.value() > 0) painter.fillRect(rect(), VPaint::withOpacity(p.sunken, 0.6 * _hover.value()));
    if (!_config.last) painter.fillRect(QRectF(0, height() - 1, width(), 1), p.line);
}

} // namespace tesmaro
