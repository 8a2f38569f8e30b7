// The documents of quotes and orders: how long a sheet of drawn positions takes to render, and
// how the time grows with the positions.
#include "data/catalog/catalog.h"
#include "features/quotes/documents/quote_pdf.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace tesmaro {
namespace {

// Renders order sheets and quote documents with 20 and 100 positions, so that the two times show
// how the cost grows. The first two benchmarks call the renderer directly and report the size of
// the last document. The third starts the asynchronous build and keeps the event loop turning
// until it is done, while a fast timer records the longest gap between turns. Inputs are built
// before the timed loops, and positions alternate between one and two fields so that the drawings
// differ.
std::vector<SheetItem> benchSheetItems(int count) {
    std::vector<SheetItem> items;
    for (int i = 0; i < count; ++i) {
        // Single windows grow by 10 per index, so i = 4 is 1040 wide, while the two-field ones
        // keep one size.
        Design design = i % 2 == 0 ? Design::single(1000 + 10 * i, 1200)
                                   : Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500);
        // Every third position gets a shutter. Combined with the alternation above the pattern
        // repeats every six positions, so both kinds of window appear with and without one.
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

// The catalog must hold at least one system, glass and colour, as front() and back() are undefined
// on an empty list. The line total is worked out last, from the price and quantity: index 4 gives
// 254 * 2 = 508.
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
    // A fixed figure for both sizes, not the sum of the line totals.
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

// The quote document as the editor asks for it, awaited on the interface thread: the time to
// the bytes, and the longest the event loop went without a turn meanwhile ("stallMs"), which is
// how long the window stood frozen.
void BM_QuoteDocumentInterfaceStall(benchmark::State &state) {
    auto catalog = std::make_shared<const Catalog>(Catalog::demo());
    std::vector<QuoteItem> items;
    for (int i = 0; i < state.range(0); ++i) {
        items.push_back(benchQuoteItem(i, *catalog));
    }
    CompanyInfo company;
    company.name = "Dritaret e Veriut Sh.p.k.";
    QuoteRow quote;
    quote.number = "Q-2025-0042";
    quote.createdAt = QDateTime(QDate(2025, 12, 3), QTime(10, 0));
    quote.total = 12345;
    // Kept outside the loop, so the counter reports the worst gap of all iterations, not that of
    // the last one.
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        // Each timeout measures the time since the previous one, or since the clock started for
        // the first. Timeouts at 3, 4 and 41 ms give gaps of 3, 1 and 37, so the longest is 37.
        // The timer is declared after the clock and last, which its handler uses by reference.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, static_cast<double>(now - last));
            last = now;
        });
        tick.start();
        bool done = false;
        QByteArray pdf;
        // The lambda captures nothing because it is a temporary that is gone before the coroutine
        // ends; parameters are kept in the coroutine's own frame instead. The two pointers stay
        // valid since the loop below doesn't leave this scope until done is set, which happens
        // only after the bytes are stored.
        [](auto *out, bool *finished, CompanyInfo c, std::vector<QuoteItem> list, QuoteRow q,
           std::shared_ptr<const Catalog> cat) -> QCoro::Task<> {
            *out = co_await QuotePdf::build(CompanyAssets(), std::move(c), std::move(list), std::move(q), S(Lang::en), std::move(cat));
            *finished = true;
        }(&pdf, &done, company, items, quote, catalog);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        // The stretch after the last timeout counts too. If the build finished without returning
        // to the event loop, no timeout would have run, last would still be 0 and this gap would
        // be the whole build.
        const qint64 now = clock.elapsed();
        longest = std::max(longest, static_cast<double>(now - last));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["stallMs"] = longest;
}
BENCHMARK(BM_QuoteDocumentInterfaceStall)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
