// The documents of quotes and orders: how long a sheet of drawn positions takes to render, and
// how the time grows with the positions.
#include "data/catalog/catalog.h"
#include "features/quotes/quote_pdf.h"

#include <benchmark/benchmark.h>

namespace tesmaro {
namespace {

std::vector<SheetItem> benchSheetItems(int count) {
    std::vector<SheetItem> items;
    for (int i = 0; i < count; ++i) {
        Design design = i % 2 == 0 ? Design::single(1000 + 10 * i, 1200)
                                   : Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500);
        if (i % 3 == 2) {
            design = design.copyWith({.shutter = Shutter()});
        }
        items.push_back({QStringLiteral("P%1").arg(i + 1), QStringLiteral("Window %1").arg(i + 1), 1, design,
                         ItemMeta{.system = "s1", .glass = "g1", .colorIn = "c1", .colorOut = "c2"}, {}});
    }
    return items;
}

void BM_OrderSheet(benchmark::State &state) {
    const Catalog catalog = Catalog::demo();
    const std::vector<SheetItem> items = benchSheetItems(static_cast<int>(state.range(0)));
    CompanyInfo company;
    company.name = "Dritaret e Veriut Sh.p.k.";
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = QuotePdf::orderSheet(company, QStringLiteral("Arben Hoxha"), QDate(2025, 12, 3),
                                                    QStringLiteral("PO-2025-0007"), items, catalog, Lang::en);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OrderSheet)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

QuoteItem benchQuoteItem(int index, const Catalog &catalog) {
    const Design design = index % 2 == 0 ? Design::single(1000 + 10 * index, 1200)
                                         : Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500);
    QuoteItem item{.design = design};
    item.position = "P" + std::to_string(index + 1);
    item.kind = "window";
    item.qty = 1 + index % 3;
    item.meta = ItemMeta{.system = catalog.systems().front().id, .glass = catalog.glasses().front().id,
                         .colorIn = catalog.colors().front().id, .colorOut = catalog.colors().back().id};
    item.unitPrice = 250 + index;
    item.lineTotal = item.unitPrice * item.qty;
    return item;
}

void BM_QuoteDocument(benchmark::State &state) {
    const Catalog catalog = Catalog::demo();
    std::vector<QuoteItem> items;
    for (int i = 0; i < state.range(0); ++i) {
        items.push_back(benchQuoteItem(i, catalog));
    }
    CompanyInfo company;
    company.name = "Dritaret e Veriut Sh.p.k.";
    QuoteRow quote;
    quote.number = "Q-2025-0042";
    quote.createdAt = QDateTime(QDate(2025, 12, 3), QTime(10, 0));
    quote.total = 12345;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = QuotePdf::document({}, company, items, quote, S(Lang::en), catalog, {});
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QuoteDocument)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
