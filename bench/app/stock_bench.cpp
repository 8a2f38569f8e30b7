// The stock tab of a company with 5 000 stock articles: reading the levels from the local test
// backend (five pages of the row cap), the first paint of the tab once they are in, and the
// below-minimum filter switched on and off.
#include "bench/fixtures/bench_fixtures.h"
#include "data/catalog/catalog.h"
#include "features/stock/stock_page.h"
#include "features/stock/stock_tab.h"
#include "features/stock/stock_view.h"
#include "l10n/strings_scope.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>

#include <memory>

#ifdef TESMARO_BENCH_BACKEND
#include "data/backend/backend_client.h"
#include "tests/support/await_task.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#endif

namespace tesmaro {
namespace {

const char *const kStockCompany = "00000000-0000-4000-8000-000000000001";

std::shared_ptr<const Catalog> stockCatalogue(int count) {
    Catalog::Contents contents;
    for (int i = 0; i < count; ++i) {
        CatalogArticle article;
        article.id = bench::stockArticleId(i);
        article.code = "ART-" + std::to_string(100000 + i);
        article.name = "Artikull stoku me emër të gjatë nr. " + std::to_string(i);
        article.kind = i % 3 == 0 ? "frame" : "hardware";
        article.unit = i % 3 == 0 ? "m" : "pcs";
        article.costPrice = 2.5 + i % 40;
        if (i % 4 == 0) article.minStock = 20;
        contents.articles.push_back(std::move(article));
    }
    return std::make_shared<const Catalog>(Catalog(std::move(contents)));
}

StockTab::Levels someLevels(int count) {
    StockTab::Levels levels;
    for (int i = 0; i < count; ++i) levels[bench::stockArticleId(i)] = (i * 7) % 50 - 5;
    return levels;
}

// A page (never shown, so it loads nothing) that the view reads its rules from, and a window
// with the page's scrolled body.
struct StockScreen {
    explicit StockScreen(std::shared_ptr<const Catalog> catalog)
        : page(std::make_unique<StockPage>(StockPage::Config{
              .repo = Repo(QString::fromLatin1(kStockCompany)),
              .company = Company(QString::fromLatin1(kStockCompany), QStringLiteral("Bench"), QStringLiteral("owner"), false),
              .catalog = std::move(catalog)})) {
        auto *scroll = new VScrollArea;
        scroll->setWidgetResizable(true);
        content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 24, 24, 24);
        column->addStretch(1);
        scroll->setContent(content);
        window = std::make_unique<StringsScope>(S(Lang::en), scroll);
        window->resize(1200, 860);
        window->show();
        QApplication::processEvents();
    }
    // What the tab's loader does with the levels once they are in, up to the painted frame.
    StockView *show(const StockTab::Levels &levels) {
        auto *view = new StockView(page.get(), levels);
        static_cast<QVBoxLayout *>(content->layout())->insertWidget(0, view);
        frame();
        return view;
    }
    // Pending layouts done, then one frame painted.
    void frame() {
        // A layout request posts the next one up the tree: twice reaches the scroll area.
        QApplication::processEvents();
        QApplication::processEvents();
        window->repaint();
    }
    std::unique_ptr<StockPage> page;
    QWidget *content = nullptr;
    std::unique_ptr<StringsScope> window;
};

void BM_StockTabFirstPaint(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    StockScreen screen(stockCatalogue(count));
    const StockTab::Levels levels = someLevels(count);
    for (auto _ : state) {
        StockView *view = screen.show(levels);
        state.PauseTiming();
        state.counters["table_px"] = view->findChild<VTable *>()->isVisible() ? view->findChild<VTable *>()->height() : 0;
        delete view;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StockTabFirstPaint)->Arg(5000)->Unit(benchmark::kMillisecond);

// One press of "Below minimum": the filtered table drawn (on, then off the next time).
void BM_StockBelowMinimumToggle(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    StockScreen screen(stockCatalogue(count));
    StockView *view = screen.show(someLevels(count));
    for (auto _ : state) {
        view->toggleFilter();
        screen.frame();
    }
    state.counters["below"] = view->belowCount();
    state.counters["rows"] = view->findChild<VTable *>()->rowCount();
}
BENCHMARK(BM_StockBelowMinimumToggle)->Arg(5000)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_BACKEND
// The levels of 5 000 articles as the tab reads them: five pages of 1 000 rows.
void BM_StockLevelsLoad(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    auto backend = std::make_unique<test::BackendServer>();
    if (!backend->start()) state.SkipWithError("the local backend did not start");
    backend->connectClient();
    const test::SignInService::Session session = bench::ownedCompany(*backend, kStockCompany);
    bench::stockLevels(bench::storeOf(*backend), kStockCompany, count);
    BackendClient::instance().setSession(session.userId, session.accessToken);
    std::size_t read = 0;
    for (auto _ : state) {
        read = test::awaitTask(StockTab::load(Repo(QString::fromLatin1(kStockCompany))), std::chrono::minutes(1)).size();
    }
    state.counters["levels"] = static_cast<double>(read);
    BackendClient::instance().clearSession();
}
BENCHMARK(BM_StockLevelsLoad)->Arg(5000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
} // namespace tesmaro
