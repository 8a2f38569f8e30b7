/*
 * Draws the price panel of one position and turns taps on it into callbacks. A new Config comes in
 * through setConfig, which starts the folding movement if the open flag changed and then calls
 * refresh, the step that writes the Config into the child widgets. Taps go the other way: a lambda
 * or editPrice calls a function from the Config, and the widgets change once the owner hands in a
 * new Config. The block at the top gets its height from the animation value times its open height,
 * so rows must be set before the height is applied. The price dialog is awaited in a coroutine
 * that may outlive the card.
 */
#include "features/configurator/panel/price_card.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/configurator/panel/price_breakdown.h"
#include "features/configurator/panel/qty_stepper.h"
#include "l10n/strings_scope.h"
#include "shared/animation_controller.h"
#include "shared/counting_text.h"
#include "shared/show_price_dialog.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_segmented.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <variant>

namespace tesmaro {

namespace {

// The card's outer margins in pixels; the line painted along the top edge lies inside the top one.
constexpr int kCardPaddingX = 20;
constexpr int kCardPaddingTop = 12;
constexpr int kCardPaddingBottom = 16;
constexpr int kBlockGap = 8;      // between the tabs and the table
constexpr int kBlockBottom = 12;  // under the table
constexpr int kPencil = 16;

VIcon pencilIcon() { return VIcon(QStringLiteral(R"(<path d="M4 20h4L19 9l-4-4L4 16v4z"/><path d="M13.5 6.5l4 4"/>)")); }
VIcon chevronUp() { return VIcon(QStringLiteral(R"(<path d="M6 15l6-6 6 6"/>)")); }
VIcon chevronDown() { return VIcon(QStringLiteral(R"(<path d="M6 9l6 6 6-6"/>)")); }

// The problem texts of a blocked position: every code that is not a norm's, as text, each text
// once in the order first met.
QString problemTexts(const S &s, const Quote1 &result) {
    QStringList texts;
    for (const std::string &code : result.warnings) {
        // rfind with a start position of 0 tests the prefix alone, so the text is not searched
        // further. isBlocked makes the same test, and the two must agree: otherwise a position
        // could be blocked by a code whose text is left out here, or show the text of one that
        // does not block.
        if (code.rfind("norm", 0) == 0) {
            continue;
        }
        const QString text = s.problem(QString::fromStdString(code));
        // Compares the finished texts, not the codes, so two codes that read the same in this
        // language give one sentence.
        if (!texts.contains(text)) {
            texts << text;
        }
    }
    return texts.join(QLatin1Char(' '));
}

// "PRICE BREAKDOWN" with the chevron; a tap opens or closes the breakdown.
class BreakdownHeader final : public VAbstractButton {
public:
    BreakdownHeader() {
        setObjectName(QStringLiteral("breakdownHeader"));
        setFixedHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Takes the text as the language gives it; the capitals are made while painting, so the
    // accessible name keeps its normal case.
    void set(const QString &text, bool open) {
        _text = text;
        _open = open;
        setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QString text = _text.toUpper();
        // Measured on the upper-case text, because the chevron and the focus frame are placed from
        // this width and not from the widget's, which stretches across the column.
        const double textWidth = VPaint::textWidth(VText::overline, text);
        VPaint::text(painter, QRectF(0, 0, textWidth + 1, height()), VText::overline, p.textMuted, text,
                     Qt::AlignLeft | Qt::AlignVCenter, false);
        (_open ? chevronDown() : chevronUp()).paint(painter, QRectF(textWidth + 4, 0, 16, height()), 14, p.textMuted);
        if (focusVisible()) {
            VPaint::box(painter, QRectF(0, 0, textWidth + 24, height()), 4, Qt::transparent, p.accent, 1.5);
        }
    }

private:
    QString _text;
    bool _open = false;
};

// The total, counting, with the pencil after it; a tap opens the price dialog.
class PriceButton final : public VAbstractButton {
public:
    // Takes the label over as its child and lets mouse events pass through it, so that a tap on
    // the figures reaches this button and not the label.
    explicit PriceButton(CountingText *total) : _total(total) {
        setObjectName(QStringLiteral("price"));
        _total->setParent(this);
        _total->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(VText::numL.lineHeightPx()));
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        // Keeps 24 px free for the 8 px gap and the 16 px pencil. At a width of 200 the total gets
        // at most 176 px; if it needs 120, the pencil starts at 128. Below 24 px the room is held
        // at 0 rather than going negative.
        const int room = std::max(0, width() - kPencil - 8);
        _total->setGeometry(0, 0, std::min(room, _total->sizeHint().width()), height());
    }
    void paintEvent(QPaintEvent *) override {
        // The counting text may widen while it counts: the pencil follows it.
        const int textWidth = std::min(_total->sizeHint().width(), std::max(0, width() - kPencil - 8));
        if (_total->width() != textWidth) {
            _total->setGeometry(0, 0, textWidth, height());
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        pencilIcon().paint(painter, QRectF(textWidth + 8, 0, kPencil, height()), kPencil,
                           state().hovered ? p.accentInk : p.textMuted);
        if (focusVisible()) {
            VPaint::box(painter, QRectF(0, 0, textWidth + kPencil + 12, height()), 4, Qt::transparent, p.accent, 1.5);
        }
    }

private:
    CountingText *_total;
};

} // namespace

// The breakdown: the tab switch over the table, at most 280 px high with the table scrolling
// inside; its height follows the open-and-close movement, its content pinned to its top.
class BreakdownBlock final : public QWidget {
public:
    // Starts with a tab switch without entries and an empty label list. The first setTabs finds
    // other labels and builds the real switch, so the handler given here serves just until then.
    // The inner widget holds the switch and the scroll area, and is what gets clipped while the
    // block folds.
    BreakdownBlock(const Quote1 &result, int tab, std::function<void(int)> onTab) {
        setObjectName(QStringLiteral("breakdown"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        _inner = new QWidget(this);
        _tabs = new VSegmented<int>({}, tab, std::move(onTab), _inner);
        _tabs->setObjectName(QStringLiteral("breakdownTabs"));
        _scroll = new VScrollArea(_inner);
        _scroll->setObjectName(QStringLiteral("breakdownScroll"));
        _table = new PriceBreakdown(result, tab);
        _scroll->setContent(_table);
        _tab = tab;
    }

    // Shows `tab` on the tab switch, which is made again only for another language (so that a
    // change of tab slides the selection over instead of jumping).
    void setTabs(const S &s, int tab, std::function<void(int)> onTab) {
        const QStringList labels{s.materials(), s.cuts(), s.glassList()};
        // The new handler is taken over on this path alone. When the labels are unchanged the
        // switch keeps its earlier handler, so a handler passed in must look up current state when
        // called, as the one from refresh does by reading _config.
        if (labels != _labels) {
            delete _tabs;
            _tabs = new VSegmented<int>({{0, labels[0]}, {1, labels[1]}, {2, labels[2]}}, tab, std::move(onTab), _inner);
            _tabs->setObjectName(QStringLiteral("breakdownTabs"));
            // A child made after its parent is on screen stays hidden until it is shown.
            _tabs->show();
            _labels = labels;
        } else if (_tabs->value() != tab) {
            _tabs->setValue(tab);
        }
        _tab = tab;
        place();
    }
    void setRows(const Quote1 &result, int tab) {
        _tab = tab;
        // Replaces the rows in the existing table; place follows because another number of rows
        // changes the open height and with it the scroll area.
        _table->setRows(PriceBreakdown::rowsOf(result, tab));
        place();
    }
    // The height of the open block.
    [[nodiscard]] int openHeight() const {
        // Caps the table so that switch, gap, table and bottom space together stay within
        // kBlockMaxHeight. Gap and bottom space take 20 of the 280 px, which leaves the table 260
        // px less the height of the switch; a taller table scrolls.
        const int table = std::min(_table->sizeHint().height(),
                                   PriceCard::kBlockMaxHeight - VSegmentedBase::kHeight - kBlockGap - kBlockBottom);
        return VSegmentedBase::kHeight + kBlockGap + table + kBlockBottom;
    }
    // Sets the height for a movement value, 0 being closed and 1 open: with an open height of 200,
    // a value of 0.25 gives 50 px. At height 0 the content is hidden as well, so that the tabs of
    // a closed block cannot be reached with the keyboard.
    void follow(double shown) {
        const int height = static_cast<int>(std::lround(openHeight() * shown));
        setFixedHeight(height);
        _inner->setVisible(height > 0);
    }
    [[nodiscard]] PriceBreakdown *table() const { return _table; }
    [[nodiscard]] VSegmented<int> *tabs() const { return _tabs; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // Lays the content out at the full open height, whatever height the block has at the moment.
    // The block cuts off what does not fit, so the table is uncovered during the movement instead
    // of being squeezed.
    void place() {
        const int open = openHeight();
        _inner->setGeometry(0, 0, width(), open);
        _tabs->setGeometry(0, 0, width(), VSegmentedBase::kHeight);
        const int top = VSegmentedBase::kHeight + kBlockGap;
        _scroll->setGeometry(0, top, width(), open - top - kBlockBottom);
    }

    QWidget *_inner;
    VSegmented<int> *_tabs;
    QStringList _labels;
    VScrollArea *_scroll;
    PriceBreakdown *_table;
    int _tab = 0;
};

// Builds the widgets once; what depends on the Config or the language is filled in by the refresh
// at the end, which is why the labels start out empty. The add button is not made here but in
// refreshAdd, since it may be absent.
PriceCard::PriceCard(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("priceCard"));
    // As tall as its lines need at the width it is given: the piece line wraps beside the stepper.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Starts at the end value that fits the Config, so a card made with an open breakdown appears
    // open without moving.
    _motion = new AnimationController(
        {.durationMs = kBlockMs, .curve = Curve::standard(), .value = _config.breakdownOpen ? 1.0 : 0.0}, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPaddingX, kCardPaddingTop, kCardPaddingX, kCardPaddingBottom);
    column->setSpacing(0);

    // The empty handler is replaced when refresh calls setTabs for the first time.
    _block = new BreakdownBlock(_config.result, _config.breakdownTab, {});
    column->addWidget(_block);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    _header = new BreakdownHeader;
    _header->setOnClick([this] {
        if (_config.onToggleBreakdown) {
            // The copy keeps the function alive during the call: the owner may answer with
            // setConfig from inside it, which overwrites _config and would destroy the function
            // while it runs. The other callbacks are copied for the same reason.
            const auto toggle = _config.onToggleBreakdown;
            toggle();
        }
    });
    left->addWidget(_header);
    // The starting value is already the total for the quantity, so the refresh below sets the same
    // number again.
    _total = new CountingText(unitPrice(_config) * _config.qty, [](double v) { return euro(v); }, VText::numL);
    _total->setObjectName(QStringLiteral("total"));
    _price = new PriceButton(_total);
    _price->setOnClick([this] { editPrice(); });
    left->addWidget(_price);
    _manual = new VLabel(QString(), VText::bodyS, &VColors::textMuted);
    _manual->setObjectName(QStringLiteral("manualNote"));
    left->addWidget(_manual);
    _perPiece = new VLabel(QString(), VText::bodyS, &VColors::textSecondary);
    _perPiece->setObjectName(QStringLiteral("perPiece"));
    left->addWidget(_perPiece);
    _margin = new VLabel(QString(), VText::bodyS, &VColors::success);
    _margin->setObjectName(QStringLiteral("margin"));
    left->addWidget(_margin);
    row->addLayout(left, 1);
    _stepper = new QtyStepper(_config.qty, [this](int qty) {
        if (_config.onQty) {
            const auto onQty = _config.onQty;
            onQty(qty);
        }
    });
    row->addWidget(_stepper, 0, Qt::AlignBottom);
    column->addLayout(row);

    _addSlot = new QWidget;
    _addSlot->setObjectName(QStringLiteral("addSlot"));
    auto *addColumn = new QVBoxLayout(_addSlot);
    addColumn->setContentsMargins(0, 14, 0, 0);
    addColumn->setSpacing(8);
    _problems = new VLabel(QString(), VText::bodyS, &VColors::danger);
    _problems->setObjectName(QStringLiteral("problems"));
    addColumn->addWidget(_problems);
    column->addWidget(_addSlot);

    // Each step of the movement sets the block's fixed height anew, and the layout gives the
    // card's remaining lines their place below it.
    connect(_motion, &AnimationController::changed, this, [this] { _block->follow(_motion->value()); });
    _block->follow(_motion->value());
    refresh();
}

// A manual price of 0 counts as set; the catalogue total is used just when there is no manual
// price.
double PriceCard::unitPrice(const Config &config) { return config.manualPrice.value_or(config.result.total); }

// At a unit price of 250 and a cost of 200 this gives 50 / 250 = 0.2. A cost above the price gives
// a negative margin. The test for 0 keeps the division defined.
std::optional<double> PriceCard::margin(const Config &config) {
    const double unit = unitPrice(config);
    if (!config.result.cost.has_value() || unit == 0) {
        return std::nullopt;
    }
    return (unit - *config.result.cost) / unit;
}

// A result without warnings is not blocked. The card itself goes by the blocked flag in its
// Config, so whoever fills in the Config decides whether this answer is used.
bool PriceCard::isBlocked(const Quote1 &result) {
    return std::any_of(result.warnings.begin(), result.warnings.end(),
                       [](const std::string &code) { return code.rfind("norm", 0) != 0; });
}

void PriceCard::setConfig(Config config) {
    // Read before the move below overwrites it. The movement starts just when the flag changes, so
    // a new Config with, say, another quantity does not disturb one that is running.
    const bool wasOpen = _config.breakdownOpen;
    _config = std::move(config);
    if (_config.breakdownOpen != wasOpen) {
        if (_config.breakdownOpen) {
            _motion->forward();
        } else {
            _motion->reverse();
        }
    }
    refresh();
}

// Brings the child widgets in line with _config and the current language. It can be repeated at
// will and runs from the constructor, from setConfig, on a language change and when the card is
// shown.
void PriceCard::refresh() {
    const S s = StringsX::s(this);
    const Config &c = _config;
    const double unit = unitPrice(c);

    // The lambda looks the callback up in _config when a tab is tapped, so it stays right although
    // setTabs usually keeps the first one it was given.
    _block->setTabs(s, c.breakdownTab, [this](int tab) {
        if (_config.onBreakdownTab) {
            const auto onTab = _config.onBreakdownTab;
            onTab(tab);
        }
    });
    _block->setRows(c.result, c.breakdownTab);
    // Needed even when nothing is moving: another tab or result can change the number of rows, and
    // the block has a fixed height that does not follow by itself. It must come after setRows,
    // which openHeight depends on.
    _block->follow(_motion->value());
    // The member is declared as VAbstractButton because BreakdownHeader is known in this source
    // file alone; the constructor puts no other type there.
    static_cast<BreakdownHeader *>(_header)->set(s.breakdown(), c.breakdownOpen);

    _total->setValue(unit * c.qty);
    // Names the final amount, not the figure the counting text is passing through.
    _price->setAccessibleName(euro(unit * c.qty));

    _manual->setVisible(c.manualPrice.has_value());
    if (c.manualPrice.has_value()) {
        // The catalogue price shown next to the note is for one piece, like the manual price it is
        // compared with.
        _manual->setText(s.t(QStringLiteral("Çmim me dorë"), QStringLiteral("Manual price"), QStringLiteral("Ručna cena"),
                             QStringLiteral("Manueller Preis")) +
                         QStringLiteral(" · ") +
                         s.t(QStringLiteral("katalogu"), QStringLiteral("catalogue"), QStringLiteral("katalog"),
                             QStringLiteral("Katalog")) +
                         QLatin1Char(' ') + euro(c.result.total));
    }

    // The price is for one piece but the VAT amount is for the whole quantity: at 100 a piece, 3
    // pieces and 20 %, the line shows 100 and a VAT of 100 × 3 × 20 / 100 = 60. At a rate of 0 the
    // VAT part is left out.
    QString perPiece = euro(unit) + QLatin1Char(' ') + s.perPiece();
    if (c.vatPercent > 0) {
        perPiece += QStringLiteral(" · ") + s.vat() + QLatin1Char(' ') + pct(c.vatPercent) + QStringLiteral("%: ") +
                    euro(unit * c.qty * c.vatPercent / 100);
    }
    _perPiece->setText(perPiece);

    const std::optional<double> m = margin(c);
    _margin->setVisible(c.showCosts && m.has_value());
    // A margin implies that the result has a cost, so the cost can be read below without another
    // test. The cost is shown for the whole quantity, while the margin is the same for one piece
    // or many.
    if (c.showCosts && m.has_value()) {
        _margin->setText(s.margin() + QLatin1Char(' ') + QString::number(std::lround(100 * *m)) +
                         QStringLiteral("% · ") + s.cost() + QLatin1Char(' ') + euro(*c.result.cost * c.qty));
        // The colour goes by the exact margin, not the rounded percentage. A price of 1000 with a
        // cost of 796 gives 0.204 and one with 804 gives 0.196: both read 20 %, the first in the
        // success colour and the second in the warning colour. Exactly 0.2 is still a warning.
        _margin->setColor(*m > kGoodMargin ? &VColors::success : &VColors::warning);
    }

    _stepper->setValue(c.qty);
    refreshAdd();
    _problems->setVisible(c.onAdd && c.blocked);
    if (c.onAdd && c.blocked) {
        // The texts are empty when the flag is set but the result holds no code besides those of
        // norms; then the advice stands alone, without a leading space.
        const QString texts = problemTexts(s, c.result);
        _problems->setText((texts.isEmpty() ? QString() : texts + QLatin1Char(' ')) +
                           s.t(QStringLiteral("Rriteni masën ose hiqni një ndarje, pastaj shtojeni."),
                               QStringLiteral("Make it larger or remove a division, then add it."),
                               QStringLiteral("Povećajte meru ili uklonite podelu, pa dodajte.")));
    }
    // Lines may have appeared, gone or wrapped differently, so the parent layout has to ask for
    // the height again.
    updateGeometry();
}

// Keeps the button in step with the Config: none without onAdd, a new one when its caption or
// blocked state differs, and otherwise the same one with its handler set again.
void PriceCard::refreshAdd() {
    const Config &c = _config;
    _addSlot->setVisible(static_cast<bool>(c.onAdd));
    if (!c.onAdd) {
        delete _add;
        _add = nullptr;
        return;
    }
    const S s = StringsX::s(this);
    // The key hint shows only while the button can be used; the caption follows the language.
    if (_add == nullptr || _addBlocked != c.blocked || _add->label() != s.addToQuote()) {
        delete _add;
        _add = new VButton({.label = s.addToQuote(),
                            .onPressed = {},
                            .kind = VButtonKind::accent,
                            .icon = VIcons::plus(),
                            .shortcut = c.blocked ? QString() : QStringLiteral("↵"),
                            .expand = true,
                            .height = 36});
        _add->setObjectName(QStringLiteral("addToQuote"));
        // Index 0 puts the new button above the problem text, which has been in the layout since
        // the constructor.
        static_cast<QVBoxLayout *>(_addSlot->layout())->insertWidget(0, _add);
        _addBlocked = c.blocked;
    }
    if (c.blocked) {
        _add->setOnPressed({});
    } else {
        _add->setOnPressed([this] {
            // Tested again at the moment of the press, against the Config then in force.
            if (_config.onAdd && !_config.blocked) {
                const auto onAdd = _config.onAdd;
                onAdd();
            }
        });
    }
}

// Waits for the dialog without blocking the event loop, so the Config can change or the card can
// be deleted in the meantime. _editing keeps a second tap from opening another dialog on top.
QCoro::Task<> PriceCard::editPrice() {
    if (_editing) {
        co_return;
    }
    QPointer<PriceCard> self(this);
    _editing = true;
    const std::optional<PriceChoice> choice = co_await showPriceDialog(
        this, _config.result.total, _config.manualPrice.has_value(), _config.qty, unitPrice(_config));
    // This test must come before any use of a member, because the card may have been deleted
    // during the wait.
    if (!self) {
        co_return;
    }
    _editing = false;
    // No choice means the dialog gave no answer, and the price stays as it is. The callback is
    // read after the wait, so one that setConfig brought in meanwhile is the one called.
    if (!choice.has_value() || !_config.onManualPrice) {
        co_return;
    }
    const auto onManualPrice = _config.onManualPrice;
    // A PriceSet carries a new manual price. The other answer is reported as no price, and once
    // the owner stores that, unitPrice falls back to the catalogue total.
    if (const auto *set = std::get_if<PriceSet>(&*choice)) {
        onManualPrice(set->price());
    } else {
        onManualPrice(std::nullopt);
    }
}

void PriceCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The texts are written by hand in refresh, so a change of language has to run it again.
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
}

void PriceCard::showEvent(QShowEvent *event) {
    // Made before it joined the screen, it learns the screen's language when first shown.
    refresh();
    QWidget::showEvent(event);
}

void PriceCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    painter.fillRect(rect(), p.panel);
    // A line of 1 px along the top edge parts the card from what lies above it; it is painted
    // after the background, which would cover it otherwise.
    painter.fillRect(QRectF(0, 0, width(), 1), p.line);
}

} // namespace tesmaro
