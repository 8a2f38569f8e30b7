// The offcuts and suppliers tabs of a company with thousands of rows: from the loaded rows to the
// first painted frame of the tab, as the tab's loader shows them.
#include "bench/fixtures/bench_fixtures.h"
#include "data/catalog/catalog.h"
#include "features/stock/offcuts_tab.h"
#include "features/stock/stock_page.h"
#include "features/stock/suppliers_tab.h"
#include "l10n/strings_scope.h"
#include "shared/v_scroll_area.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>

#include <memory>

#ifdef TESMARO_BENCH_BACKEND
#include "data/backend/backend_client.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#include "shared/loader_base.h"

#include <QElapsedTimer>
#endif

namespace tesmaro {
namespace {

const char *const kRegisterCompany = "00000000-0000-4000-8000-000000000002";

// Twenty bar profiles, the offcuts' articles.
std::shared_ptr<const Catalog> profileCatalogue() {
    Catalog::Contents contents;
    for (int i = 0; i < 20; ++i) {
        CatalogArticle article;
        article.id = bench::registerId(i);
        article.code = "P70-" + std::to_string(i);
        article.name = "Profil PVC 70 mm, rama e krahut nr. " + std::to_string(i);
        article.kind = "frame";
        article.unit = "m";
        article.barLengthMm = 6500;
        contents.articles.push_back(std::move(article));
    }
    return std::make_shared<const Catalog>(Catalog(std::move(contents)));
}

// A page (never shown, so it loads nothing) that the views read their rules from, and a window
// with the page's scrolled body, as the stock screen holds a tab.
struct RegisterScreen {
    RegisterScreen()
        : page(std::make_unique<StockPage>(StockPage::Config{
              .repo = Repo(QString::fromLatin1(kRegisterCompany)),
              .company = Company(QString::fromLatin1(kRegisterCompany), QStringLiteral("Bench"), QStringLiteral("owner"), false),
              .catalog = profileCatalogue()})) {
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
    // The view in the body, its layouts done, then one frame painted.
    void show(QWidget *view) {
        static_cast<QVBoxLayout *>(content->layout())->insertWidget(0, view);
        frame();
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

template <typename MakeView>
void runFirstPaint(benchmark::State &state, const std::vector<Json> &rows, MakeView makeView) {
    RegisterScreen screen;
    for (auto _ : state) {
        QWidget *view = makeView(screen.page.get(), rows);
        screen.show(view);
        state.PauseTiming();
        state.counters["view_px"] = view->height();
        delete view;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_OffcutsTabFirstPaint(benchmark::State &state) {
    runFirstPaint(state, bench::offcutRows(static_cast<int>(state.range(0))),
                  [](StockPage *page, const std::vector<Json> &rows) { return OffcutsTab::view(page, rows); });
}
BENCHMARK(BM_OffcutsTabFirstPaint)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SuppliersTabFirstPaint(benchmark::State &state) {
    runFirstPaint(state, bench::supplierRows(static_cast<int>(state.range(0))),
                  [](StockPage *page, const std::vector<Json> &rows) { return SuppliersTab::view(page, rows); });
}
BENCHMARK(BM_SuppliersTabFirstPaint)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_BACKEND
// The whole tab as a user waits for it: its rows read from the local test backend (five pages
// of the row cap), then the view built and painted.
struct RegisterBackend {
    RegisterBackend() : backend(std::make_unique<test::BackendServer>()) {
        ok = backend->start();
        backend->connectClient();
        const test::SignInService::Session session = bench::ownedCompany(*backend, kRegisterCompany);
        BackendClient::instance().setSession(session.userId, session.accessToken);
    }
    ~RegisterBackend() { BackendClient::instance().clearSession(); }
    std::unique_ptr<test::BackendServer> backend;
    bool ok = false;
};

template <typename Build>
void runFromBackend(benchmark::State &state, RegisterBackend &data, Build build) {
    if (!data.ok) state.SkipWithError("the local backend did not start");
    RegisterScreen screen;
    int key = 0;
    for (auto _ : state) {
        QWidget *tab = build(screen.page.get(), QString::number(++key));
        static_cast<QVBoxLayout *>(screen.content->layout())->insertWidget(0, tab);
        auto *loader = qobject_cast<LoaderBase *>(tab);
        QElapsedTimer waited;
        waited.start();
        while (loader != nullptr && loader->face() != LoaderBase::Face::view && waited.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        screen.frame();
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(state.range(0));
        delete tab;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OffcutsTabFromBackend(benchmark::State &state) {
    RegisterBackend data;
    bench::offcuts(bench::storeOf(*data.backend), kRegisterCompany, static_cast<int>(state.range(0)));
    runFromBackend(state, data, &OffcutsTab::build);
}
BENCHMARK(BM_OffcutsTabFromBackend)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SuppliersTabFromBackend(benchmark::State &state) {
    RegisterBackend data;
    bench::suppliers(bench::storeOf(*data.backend), kRegisterCompany, static_cast<int>(state.range(0)));
    runFromBackend(state, data, &SuppliersTab::build);
}
BENCHMARK(BM_SuppliersTabFromBackend)->Arg(5000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
} // namespace tesmaro
