/*
 * Builds the dashboard from a header, an optional set-up card, a measurements banner and a loader
 * for the figures and recent quotes. The content is made on the first show and again on a language
 * change; build() hands one read to the loader and starts another for the banner's count, so
 * neither waits for the other. The header, the empty state and the set-up card all start a new
 * quote through the one guarded function made in the constructor. Side paddings depend on the
 * window's width, so they are set after a build and again on a resize.
 */
#include "features/dashboard/dashboard_page.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/dashboard/figure_tile.h"
#include "features/dashboard/measurements_banner.h"
#include "features/dashboard/onboarding_card.h"
#include "features/quotes/list/quote_chip.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/overline.h"
#include "shared/page_header.h"
#include "shared/quote_number_text.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"

#include <QPointer>
#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tesmaro {
namespace {

using Figures = std::pair<Json, std::vector<QuoteRow>>;

constexpr int kWidePadding = 24;
constexpr int kNarrowPadding = 16;
constexpr int kBlockGap = 16;
constexpr int kTilesToSection = 32;
constexpr int kSectionToList = 12;

// Measures the whole window, not the view, so the page and the loaded figures switch together: at
// 699 px the sides are 16, from 700 px on they are 24.
int sidePadding(const QWidget *view) {
    return view->window()->width() < DashboardPage::kNarrowWidth ? kNarrowPadding : kWidePadding;
}

VIcon personAddIcon() {
    return VIcon(QStringLiteral(R"(<circle cx="9" cy="8" r="4"/><path d="M2 21a7 7 0 0 1 14 0"/>)"
                                R"(<path d="M19 8v6"/><path d="M16 11h6"/>)"));
}

// Runs an asynchronous action from a tap; its failures are the action's own business.
QCoro::Task<> runAction(std::function<QCoro::Task<>()> action) {
    // Calling an empty std::function would throw. `action` is a by-value parameter, so the
    // coroutine's own copy lasts until the await ends, even if the button that started it is
    // deleted meanwhile.
    if (!action) co_return;
    try {
        co_await action();
    } catch (const std::exception &) {
    }
}

// Runs "New quote" unless one is still being made: a second press (from any of the page's
// buttons) would make a second quote.
QCoro::Task<> newQuoteOnce(std::function<QCoro::Task<>()> action, std::shared_ptr<bool> running) {
    // Nothing suspends between this test and the assignment below it, so two presses handled by
    // the same event loop cannot both pass. The second one ends quietly, without an exception.
    if (*running) co_return;
    *running = true;
    // The flag is cleared on failure too, or one failed attempt would block the buttons for as
    // long as the page lives. The exception then goes on to whoever awaits this task.
    try {
        co_await action();
    } catch (...) {
        *running = false;
        throw;
    }
    *running = false;
}

// An empty action stays empty, since build() and FiguresView test for that to leave the button
// out. Otherwise the flag sits behind a shared_ptr, so all copies of the returned function,
// wherever they end up, block one another.
std::function<QCoro::Task<>()> oneQuoteAtATime(std::function<QCoro::Task<>()> action) {
    if (!action) return {};
    auto running = std::make_shared<bool>(false);
    // This lambda is not a coroutine itself: it passes copies of both captures to newQuoteOnce(),
    // whose frame keeps them. A coroutine lambda would reach its captures through the closure,
    // which may be gone after a suspension.
    return [action = std::move(action), running] { return newQuoteOnce(action, running); };
}

// The press handler takes its own copy of `onNewQuote`, because the reference ends with the caller
// while the button lives on.
VButton *newQuoteButton(const S &s, const std::function<QCoro::Task<>()> &onNewQuote) {
    return new VButton({.label = s.t(QStringLiteral("Ofertë e re"), QStringLiteral("New quote"), QStringLiteral("Nova ponuda")),
                        .onPressed = [onNewQuote] { runAction(onNewQuote); },
                        .kind = VButtonKind::primary,
                        .icon = VIcons::plus()});
}

// A whole number of the figures; a missing or non-numeric one counts as 0.
long long countOf(const Json &figures, const char *key) {
    // A null answer has no keys, so it also ends up as 0. Reading the value as a double and
    // rounding accepts both 7 and 7.0 as 7.
    const auto found = figures.find(key);
    return found != figures.end() && found->is_number() ? std::llround(found->get<double>()) : 0;
}

// Falls back to 0 like countOf(), but keeps the fraction of the amount.
double moneyOf(const Json &figures, const char *key) {
    const auto found = figures.find(key);
    return found != figures.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The five tiles in a wrapping row: 230 px each, or the full width on a narrow window.
class FigureRow : public QWidget {
public:
    // The tiles arrive without a parent; setParent() gives them to this row, which deletes them
    // with itself. They are in no layout, so resizeEvent() has to place them.
    explicit FigureRow(std::vector<FigureTile *> tiles, QWidget *parent = nullptr) : QWidget(parent), _tiles(std::move(tiles)) {
        for (FigureTile *tile : _tiles) tile->setParent(this);
        // Not Fixed: a fixed height would be the hint's, one run of tiles, on every width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Makes a layout ask heightForWidth() for the width it really gives, so the row gets
        // taller as its tiles wrap.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static constexpr int kSpacing = 12;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(width, false); }
    [[nodiscard]] QSize sizeHint() const override { return {FigureTile::kWidth, heightForWidth(FigureTile::kWidth * 5)}; }
    // A zero minimum keeps the row from forcing its parent to stay wide or tall.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    // Returns the height the tiles need and moves them only when `apply` is set, so measuring and
    // placing share one calculation. In a wide window with 800 px for the row, tiles start at 0,
    // 242 and 484; a fourth would end at 956, so it wraps, and five tiles need 130 + 118 = 248 px.
    int arrange(int width, bool apply) const {
        const bool narrow = window()->width() < DashboardPage::kNarrowWidth;
        // In a narrow window a tile is as wide as the row, so each one after the first wraps: five
        // need 4 * 130 + 118 = 638 px.
        const int tileWidth = narrow ? std::max(0, width) : FigureTile::kWidth;
        int x = 0;
        int y = 0;
        for (FigureTile *tile : _tiles) {
            // The test for x > 0 keeps a tile that is wider than the row on its own line; without
            // it the first tile would leave an empty line above itself.
            if (x > 0 && x + tileWidth > width) {
                x = 0;
                y += FigureTile::kHeight + kSpacing;
            }
            if (apply) tile->setGeometry(x, y, tileWidth, FigureTile::kHeight);
            x += tileWidth + kSpacing;
        }
        // `y` is the top of the last line of tiles, so one tile height completes the sum. No tiles
        // need no height.
        return _tiles.empty() ? 0 : y + FigureTile::kHeight;
    }

    std::vector<FigureTile *> _tiles;
};

// Without prices the money of the quotes is left out: the open quotes' sum and the won value.
std::vector<FigureTile *> tilesOf(const S &s, const Json &figures, bool prices) {
    const long long active = countOf(figures, "orders_active");
    // The order of this list is the order on screen. The tiles have no parent yet; FigureRow takes
    // them over.
    std::vector<FigureTile *> tiles{new FigureTile({.label = s.openQuotes(),
                                                    .value = QString::number(countOf(figures, "quotes_open")),
                                                    .line = prices ? euro(moneyOf(figures, "quotes_open_value"), 0) : QString()})};
    if (prices) tiles.push_back(new FigureTile({.label = s.wonValue(), .value = euro(moneyOf(figures, "quotes_won_value"), 0)}));
    tiles.push_back(new FigureTile({.label = s.activeOrders(), .value = QString::number(active), .marked = active > 0}));
    tiles.push_back(new FigureTile({.label = s.readyOrders(), .value = QString::number(countOf(figures, "orders_ready"))}));
    tiles.push_back(new FigureTile({.label = s.t(QStringLiteral("Klientët"), QStringLiteral("Customers"), QStringLiteral("Kupci")),
                                    .value = QString::number(countOf(figures, "customers"))}));
    return tiles;
}

// Without prices the quotes' totals are left out.
QWidget *recentTable(QWidget *context, const S &s, const std::vector<QuoteRow> &quotes,
                     const std::function<void(QString)> &onOpenQuote, bool prices) {
    std::vector<VCol> columns{
        {.label = s.t(QStringLiteral("Numri"), QStringLiteral("Number"), QStringLiteral("Broj")), .width = 110.0},
        {.label = s.t(QStringLiteral("Klienti"), QStringLiteral("Customer"), QStringLiteral("Kupac")), .flex = 3},
        {.label = s.t(QStringLiteral("Statusi"), QStringLiteral("Status"), QStringLiteral("Status")), .width = 140.0},
    };
    // This column and the total cell added to each row below depend on the same flag. Change them
    // together, or the rows and the columns no longer match.
    if (prices) columns.push_back({.label = s.total(), .width = 120.0, .numeric = true});
    const QString noCustomer = s.t(QStringLiteral("Pa klient"), QStringLiteral("No customer"), QStringLiteral("Bez kupca"));
    // Nothing is sorted here: the first quotes are taken in the order they came, 8 out of 12, or
    // all 3 out of 3.
    const std::size_t count = std::min<std::size_t>(quotes.size(), DashboardPage::kRecentCount);
    std::vector<VTable::Row> rows;
    QStringList ids;
    for (std::size_t i = 0; i < count; ++i) {
        const QuoteRow &quote = quotes[i];
        // A missing number is words, muted, not a figure.
        auto *number = quote.numbered() ? new VLabel(QString::fromStdString(quote.number), VText::numS, &VColors::text)
                                        : new VLabel(quoteNumberText(quote.number, s), VText::bodyS, &VColors::textMuted);
        number->setMaxLines(1);
        auto *customer = new VLabel(quote.customer ? QString::fromStdString(quote.customer->name) : noCustomer,
                                    VText::body, &VColors::text);
        customer->setMaxLines(1);
        // Only the horizontal policy changes, so the name can use the spare width of its flexible
        // column.
        customer->setSizePolicy(QSizePolicy::Expanding, customer->sizePolicy().verticalPolicy());
        VTable::Row row{number, customer, quoteChip(context, QString::fromStdString(quote.status))};
        if (prices) {
            auto *total = new VLabel(euro(quote.total, 2), VText::num, &VColors::text);
            total->setAlignment(Qt::AlignRight);
            total->setMaxLines(1);
            row.push_back(total);
        }
        rows.push_back(std::move(row));
        // Filled in step with `rows`, so that ids[n] belongs to row n.
        ids << QString::fromStdString(quote.id);
    }
    // The handler copies the ids, as the `quotes` reference may be gone by the time of a tap. An
    // index without a row is ignored, and so is a tap when no callback was given.
    return new VTable(std::move(columns), std::move(rows), [ids, onOpenQuote](int index) {
        if (onOpenQuote && index >= 0 && index < ids.size()) onOpenQuote(ids[index]);
    });
}

// What the loader shows: the tiles, the section label and the recent quotes (or the empty
// state), with side paddings that follow the window's width.
class FiguresView : public QWidget {
public:
    // Whatever is needed from `value` and `config` goes into the child widgets here; neither
    // reference is kept.
    FiguresView(QWidget *context, const Figures &value, const DashboardPage::Config &config) {
        const S s = StringsX::s(context);
        _column = new QVBoxLayout(this);
        _column->setSpacing(0);
        auto *tiles = new FigureRow(tilesOf(s, value.first, config.prices));
        tiles->setObjectName(QStringLiteral("dashboard-figures"));
        _column->addWidget(tiles);
        _column->addSpacing(kTilesToSection);
        _column->addWidget(new Overline(s.recentQuotes()));
        _column->addSpacing(kSectionToList);
        if (value.second.empty()) {
            // The button is left out when `onNewQuote` is empty, so a role that makes no quotes
            // sees only the words.
            auto *empty = new EmptyState({.title = s.noQuotes(),
                                          .body = s.noQuotesBody(),
                                          .action = config.onNewQuote ? newQuoteButton(s, config.onNewQuote) : nullptr,
                                          .icon = VIcons::document()});
            empty->setObjectName(QStringLiteral("dashboard-no-quotes"));
            _column->addWidget(empty);
        } else {
            QWidget *table = recentTable(context, s, value.second, config.onOpenQuote, config.prices);
            table->setObjectName(QStringLiteral("dashboard-recent"));
            _column->addWidget(table);
        }
        // The stretch takes the height left over, which keeps the blocks together at the top.
        _column->addStretch(1);
        pad();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        pad();
        QWidget::resizeEvent(event);
    }

private:
    void pad() {
        const int side = sidePadding(this);
        _column->setContentsMargins(side, kBlockGap, side, kWidePadding);
    }

    QVBoxLayout *_column;
};

} // namespace

DashboardPage::DashboardPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // Wrapped once here and not in build(): a rebuild while a quote is being made keeps the same
    // flag, so the new buttons stay blocked too.
    _config.onNewQuote = oneQuoteAtATime(std::move(_config.onNewQuote));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void DashboardPage::build() {
    // Hiding takes the old content out of the layout at once. It is deleted only when control
    // returns to the event loop, so a handler still running inside it keeps its widgets.
    if (_content != nullptr) {
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    layout()->addWidget(_content);
    const S s = StringsX::s(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    std::vector<QWidget *> actions;
    if (_config.onAddStaff) {
        auto *addStaff = new VButton({.label = s.t(QStringLiteral("Shto punëtor"), QStringLiteral("Add staff"),
                                                   QStringLiteral("Dodaj radnika")),
                                      .onPressed = _config.onAddStaff,
                                      .kind = VButtonKind::secondary,
                                      .icon = personAddIcon()});
        addStaff->setObjectName(QStringLiteral("dashboard-add-staff"));
        actions.push_back(addStaff);
    }
    // Only for a role that makes quotes.
    if (_config.onNewQuote) {
        VButton *newQuote = newQuoteButton(s, _config.onNewQuote);
        newQuote->setObjectName(QStringLiteral("dashboard-new-quote"));
        actions.push_back(newQuote);
    }
    auto *header = new PageHeader({.title = _config.companyName, .subtitle = s.today().toUpper(), .actions = actions});
    header->setObjectName(QStringLiteral("dashboard-header"));
    column->addWidget(header);

    // Below the header everything scrolls as one: a long checklist must not squeeze the figures
    // out of sight on a short window.
    auto *scroll = new VScrollArea(_content);
    scroll->setObjectName(QStringLiteral("dashboard-scroll"));
    auto *body = new QWidget;
    auto *blocks = new QVBoxLayout(body);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(0);

    // Until the event loop deletes it, the old card still exists and the QPointer would still lead
    // to it, so pad() would adjust the wrong card when the new content has none.
    _card = nullptr;
    // The catalogue callback decides whether there is a card at all. `onAddStaff` also serves as
    // the card's team action, and when it is empty the card has no team step.
    if (_config.onCatalogTab) {
        _card = new OnboardingCard({.companyId = _config.repo.companyId(),
                                    .onCatalogTab = _config.onCatalogTab,
                                    .onTeam = _config.onAddStaff,
                                    .onNewQuote = _config.onNewQuote},
                                   body);
        _card->setObjectName(QStringLiteral("dashboard-onboarding"));
        blocks->addWidget(_card);
    }

    _banner = new MeasurementsBanner(_config.onMeasurements, body);
    _banner->setObjectName(QStringLiteral("dashboard-measurements"));
    blocks->addWidget(_banner);

    const Repo repo = _config.repo;
    // Both functions capture copies and not `this`, so neither reading nor building the view
    // depends on the page object.
    auto *loader = new Loader<Figures>(
        [repo]() -> QCoro::Task<Figures> { return loadFigures(repo); },
        [config = _config](QWidget *context, const Figures &value, std::function<void()>) -> QWidget * {
            return new FiguresView(context, value, config);
        },
        {}, body);
    loader->setObjectName(QStringLiteral("dashboard-loader"));
    blocks->addWidget(loader, 1);
    scroll->setContent(body);
    column->addWidget(scroll, 1);

    // A rebuild need not resize the page, so the new card and banner get their margins here and
    // not from resizeEvent().
    pad();
    // Not awaited: the banner starts hidden and shows itself once the count is in.
    askMeasurements(_banner);
}

QCoro::Task<std::pair<Json, std::vector<QuoteRow>>> DashboardPage::loadFigures(Repo repo) {
    // If either read throws, the exception goes to the awaiting caller, so there is no result with
    // figures but without quotes.
    Json figures = co_await repo.dashboard();
    std::vector<QuoteRow> quotes = co_await repo.quotes();
    co_return std::pair<Json, std::vector<QuoteRow>>(std::move(figures), std::move(quotes));
}

QCoro::Task<> DashboardPage::askMeasurements(QPointer<MeasurementsBanner> banner) {
    // Copied before the first suspension. After it the code uses only locals and the `banner`
    // parameter, so the page may be gone by then.
    const Repo repo = _config.repo;
    int count = 0;
    try {
        count = co_await repo.newMeasurements();
    } catch (const std::exception &) {
        count = 0; // the banner just stays away
    }
    // A rebuild in the meantime made a banner of its own.
    if (!banner) co_return;
    banner->setCount(count);
}

void DashboardPage::pad() {
    // A resize can come before the first show, when nothing has been built.
    if (_banner == nullptr) return;
    const int side = sidePadding(this);
    // The top margin is 0 because the card adds its own gap above, and only while it has something
    // to show.
    if (_card != nullptr) _card->setContentsMargins(side, 0, side, 0);
    _banner->setContentsMargins(side, kBlockGap, side, 0);
}

void DashboardPage::showEvent(QShowEvent *event) {
    // Built when first shown, so that the texts follow the language of the screen it is on.
    if (_content == nullptr) build();
    QWidget::showEvent(event);
}

void DashboardPage::changeEvent(QEvent *event) {
    // Before the first show there is nothing to redo: showEvent() will build in the language that
    // applies then.
    if (event->type() == QEvent::LanguageChange && _content != nullptr) build();
    QWidget::changeEvent(event);
}

void DashboardPage::resizeEvent(QResizeEvent *event) {
    pad();
    QWidget::resizeEvent(event);
}

} // namespace tesmaro
