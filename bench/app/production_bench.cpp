// The production plan and the workshop's documents of a large order: how long planning takes on
// the interface thread, and how long and how big the cutting list and the labels come out.
#include "data/catalog/catalog.h"
#include "features/production/production_pdf.h"
#include "features/production/production_plan.h"

#include <QBuffer>
#include <QPdfDocument>

#include <benchmark/benchmark.h>

namespace tesmaro {
namespace {

// Measures planning, the cutting list and the labels separately on generated orders of five units
// per position. The order is a function of the number of positions alone, so runs with the same
// argument get the same input. Planning is timed only in its own benchmark: the cutting list
// receives a finished plan, and the labels are made straight from the items. Piece, bar and page
// counts are taken after the timed loops, from the last result, so counting costs nothing in the
// figures.
CatalogArticle benchProfile(std::string id, std::string kind, std::optional<int> barLength) {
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

// One system with six profile articles.
Catalog benchCatalog() {
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.id = "sys", .name = "Alpha 70"});
    c.articles = {benchProfile("frame", "frame", 6500),       benchProfile("sash", "sash", 6000),
                  benchProfile("mullion", "mullion", 6500),   benchProfile("bead", "glazing_bead", std::nullopt),
                  benchProfile("steel", "reinforcement", 6000), benchProfile("threshold", "threshold", 6500)};
    c.glasses.emplace_back(true, 1.1, "g", "Clear 4-16-4", 30, std::nullopt, 0.5);
    return Catalog(std::move(c));
}

// Windows of one and two fields and doors with a threshold in turn, of varied sizes.
std::vector<OrderItem> benchOrder(int positions, int quantity) {
    std::vector<OrderItem> items;
    for (int i = 0; i < positions; ++i) {
        // Widths run from 800 to 1699 and heights from 900 to 1799. For i = 1 that gives 837 by
        // 953, which the two-field case below widens to 1337.
        const double width = 800 + (i * 37) % 900;
        const double height = 900 + (i * 53) % 900;
        Design design = Design::single(width, height);
        if (i % 3 == 1) design = Design::columns({Opening::fixed, Opening::tiltTurnRight}, width + 500, height);
        // Doors ignore the height above and are always 2100 high. For i = 2 the width 874 becomes
        // 874 / 1.5 + 300, about 883. Positions where i % 3 is 0 keep the single window.
        if (i % 3 == 2) design = Design::single(width / 1.5 + 300, 2100, Opening::doorInLeft).copyWith({.threshold = true});
        OrderItem item{.design = design};
        item.position = "P" + std::to_string(i + 1);
        item.name = "Window";
        item.status = "new";
        item.qty = quantity;
        item.meta = ItemMeta{.system = "sys", .glass = "g", .colorIn = "", .colorOut = ""};
        for (int serial = 1; serial <= quantity; ++serial) {
            item.units.push_back(OrderUnit{.code = "PO-2026-0042-" + item.position + "-" + std::to_string(serial),
                                           .id = item.position + std::to_string(serial),
                                           .serial = serial,
                                           .status = "new"});
        }
        items.push_back(std::move(item));
    }
    return items;
}

OrderRow benchOrderRow() {
    OrderRow order;
    // The same number starts the unit codes made in benchOrder, so change both together.
    order.number = "PO-2026-0042";
    order.customer = Customer{.id = "c", .name = "Arben Hoxha"};
    return order;
}

// The bytes come by value because QBuffer needs an array it may modify. The buffer must be open
// before it is loaded, and it is declared before the document so that it outlives the document
// reading from it.
int pagesOf(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

// Pieces that found no bar are added to those cut from bars, so the count covers all the work of
// the plan. Two bars with 3 and 2 cuts and one unplaced piece give 6.
std::size_t piecesOf(const ProductionPlan &plan) {
    std::size_t pieces = 0;
    for (const ArticlePlan &article : plan.articles()) {
        for (const CutBar &bar : article.plan.bars()) pieces += bar.cuts.size();
        pieces += article.plan.unplaced().size();
    }
    return pieces;
}

std::size_t barsOf(const ProductionPlan &plan) {
    std::size_t bars = 0;
    for (const ArticlePlan &article : plan.articles()) bars += article.plan.bars().size();
    return bars;
}

void BM_ProductionPlan(benchmark::State &state) {
    const Catalog catalog = benchCatalog();
    const std::vector<OrderItem> items = benchOrder(static_cast<int>(state.range(0)), 5);
    // Declared outside the loop so the counters can read the last plan. Each assignment also
    // releases the plan of the iteration before, and that is part of the measured time.
    ProductionPlan plan;
    for (auto _ : state) {
        plan = ProductionPlan::of(items, catalog);
        benchmark::DoNotOptimize(plan.articles().data());
    }
    state.counters["pieces"] = static_cast<double>(piecesOf(plan));
    state.counters["articles"] = static_cast<double>(plan.articles().size());
}
BENCHMARK(BM_ProductionPlan)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CutList(benchmark::State &state) {
    // The order and the catalog are temporaries that are gone after this statement, so the plan
    // has to hold its own data for the loop below.
    const ProductionPlan plan = ProductionPlan::of(benchOrder(static_cast<int>(state.range(0)), 5), benchCatalog());
    const S s(Lang::en);
    QByteArray pdf;
    for (auto _ : state) {
        pdf = ProductionPdf::cutListDocument(QStringLiteral("Dritaret e Veriut"), benchOrderRow(), plan, s);
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(pdf.size());
    state.counters["pages"] = pagesOf(pdf);
    state.counters["pieces"] = static_cast<double>(piecesOf(plan));
    state.counters["bars"] = static_cast<double>(barsOf(plan));
}
BENCHMARK(BM_CutList)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Labels(benchmark::State &state) {
    // With the argument 200 this makes 200 positions of five units, 1000 units in all.
    const std::vector<OrderItem> items = benchOrder(static_cast<int>(state.range(0)), 5);
    QByteArray pdf;
    for (auto _ : state) {
        pdf = ProductionPdf::labelsDocument(QStringLiteral("Dritaret e Veriut"), items, benchOrderRow());
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(pdf.size());
    state.counters["pages"] = pagesOf(pdf);
}
BENCHMARK(BM_Labels)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
