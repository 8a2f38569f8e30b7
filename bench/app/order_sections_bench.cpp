// The order page's three tabs for a large order (1 300 bars, 2 000 glass lines): building a
// tab's content, laying it out in a scrolling list 1200 px wide and painting its first frame.
#include "data/catalog/catalog.h"
#include "features/production/order_sections.h"
#include "features/production/production_plan.h"
#include "l10n/strings_scope.h"
#include "shared/v_scroll_area.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace tesmaro {
namespace {

// Times each tab of the order page against one shared fixture. A made-up catalog and 500 order
// items go through the real planner, and the plan is then trimmed towards 1 300 bars. runTab
// fetches that fixture before its loop, so neither planning nor trimming is timed, and it takes
// the function that builds the tab's content as its argument. Items name their system and glass by
// id alone, so those ids must stay the ones the catalog holds.
constexpr int kBars = 1300;
constexpr int kPositions = 500;  // four panes each: 2 000 glass lines

CatalogArticle sectionsProfile(std::string id, std::string kind, std::optional<int> barLength) {
    CatalogArticle article;
    article.id = id;
    article.code = "C-" + id;
    article.name = "Profile " + id;
    article.kind = std::move(kind);
    article.unit = "m";
    article.systemId = "sys";
    article.barLengthMm = barLength;
    return article;
}

Catalog sectionsCatalog() {
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.id = "sys", .name = "Alpha 70"});
    c.articles = {sectionsProfile("frame", "frame", 6500),       sectionsProfile("sash", "sash", 6000),
                  sectionsProfile("mullion", "mullion", 6500),   sectionsProfile("bead", "glazing_bead", std::nullopt),
                  sectionsProfile("steel", "reinforcement", 6000)};
    c.glasses.emplace_back(true, 1.1, "g", "Clear 4-16-4", 30, std::nullopt, 0.5);
    return Catalog(std::move(c));
}

// Four-field windows of two units each, of varied sizes.
std::vector<OrderItem> sectionsOrder() {
    std::vector<OrderItem> items;
    for (int i = 0; i < kPositions; ++i) {
        // The steps 37 and 53 share no factor with 900, so no width and no height repeats within
        // the 500 positions. For i = 25 the window is 2400 + 925 % 900 = 2425 wide and 1200 + 1325
        // % 900 = 1625 high.
        const double width = 2400 + (i * 37) % 900;
        const double height = 1200 + (i * 53) % 900;
        OrderItem item{.design = Design::columns({Opening::fixed, Opening::tiltTurnLeft, Opening::tiltTurnRight, Opening::fixed},
                                                 width, height)};
        item.position = "P" + std::to_string(i + 1);
        item.name = "Window";
        item.status = "cutting";
        item.qty = 2;
        item.meta = ItemMeta{.system = "sys", .glass = "g", .colorIn = "", .colorOut = ""};
        for (int serial = 1; serial <= item.qty; ++serial) {
            item.units.push_back(OrderUnit{.code = "P-0042-" + item.position + "-" + std::to_string(serial),
                                           .id = item.position + std::to_string(serial),
                                           .serial = serial,
                                           .status = "cutting"});
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The order's plan with its bars cut down to kBars in all, spread over the articles as planned.
ProductionPlan sectionsPlan(const std::vector<OrderItem> &items, const Catalog &catalog) {
    const ProductionPlan full = ProductionPlan::of(items, catalog);
    std::size_t total = 0;
    for (const ArticlePlan &article : full.articles()) total += article.plan.bars().size();
    std::vector<ArticlePlan> articles;
    std::size_t left = kBars;
    for (std::size_t i = 0; i < full.articles().size(); ++i) {
        const ArticlePlan &article = full.articles()[i];
        const auto &bars = article.plan.bars();
        // Each article keeps its share of the bars, rounded down, and the last takes what is left
        // so that rounding loses none. With 1001, 601 and 400 bars (2002 in all) the first two
        // keep 650 and 390, and the last keeps 260, where its own share would round to 259.
        // Multiplying before dividing matters, as kBars / total would be 0 here.
        std::size_t keep = i + 1 == full.articles().size() ? left : std::min(left, bars.size() * kBars / std::max<std::size_t>(total, 1));
        // A plan with fewer than kBars bars stays whole: the computed share then exceeds what the
        // article has, and this cap stops the copy below from running past the end.
        keep = std::min(keep, bars.size());
        left -= keep;
        articles.push_back(ArticlePlan{article.article, article.role,
                                       CutPlan(std::vector<CutBar>(bars.begin(), bars.begin() + static_cast<long>(keep)),
                                               article.plan.unplaced())});
    }
    return ProductionPlan(std::move(articles), full.glass());
}

struct SectionsFixture {
    SectionsFixture() : catalog(sectionsCatalog()), items(sectionsOrder()), plan(sectionsPlan(items, catalog)) {}
    // Members are initialised in the order they are declared, and plan is made from the other two,
    // so it has to stay last.
    Catalog catalog;
    std::vector<OrderItem> items;
    ProductionPlan plan;
};

// The static is built on the first call and reused by all three benchmarks, so they measure the
// same order and the plan is computed once.
const SectionsFixture &sectionsFixture() {
    static const SectionsFixture fixture;
    return fixture;
}

// Build, lay out at 1200 px and paint the first frame of one tab.
template <typename Build>
void runTab(benchmark::State &state, Build build) {
    const SectionsFixture &f = sectionsFixture();
    for (auto _ : state) {
        auto scroll = std::make_unique<VScrollArea>();
        const S s(Lang::en);
        scroll->setContent(build(f, s));
        auto window = std::make_unique<StringsScope>(S(Lang::en), scroll.release());
        window->resize(1200, 860);
        window->show();
        QApplication::processEvents();
        // Painting is forced at once here, so the first frame falls inside the measured time
        // instead of waiting for a later turn of the event loop.
        window->repaint();
        benchmark::DoNotOptimize(window.get());
        // Tearing the window down is left out of the measurement, and the events it leaves behind
        // are handled before the clock resumes, so they don't count towards the next iteration.
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Counted from the plan rather than reported as kBars, so the result shows the real number
    // when the planner made fewer bars.
    std::size_t bars = 0;
    for (const ArticlePlan &article : f.plan.articles()) bars += article.plan.bars().size();
    state.counters["bars"] = static_cast<double>(bars);
    state.counters["glass_lines"] = static_cast<double>(f.plan.glass().size());
    state.counters["positions"] = static_cast<double>(f.items.size());
}

void BM_OrderTabPositions(benchmark::State &state) {
    runTab(state, [](const SectionsFixture &f, const S &s) { return OrderSections::positions(f.items, f.catalog, s); });
}
BENCHMARK(BM_OrderTabPositions)->Unit(benchmark::kMillisecond);

void BM_OrderTabCutList(benchmark::State &state) {
    runTab(state, [](const SectionsFixture &f, const S &s) { return OrderSections::cutList(f.plan, s); });
}
BENCHMARK(BM_OrderTabCutList)->Unit(benchmark::kMillisecond);

void BM_OrderTabGlassList(benchmark::State &state) {
    runTab(state, [](const SectionsFixture &f, const S &s) { return OrderSections::glassList(f.plan, s); });
}
BENCHMARK(BM_OrderTabGlassList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
