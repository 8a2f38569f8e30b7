// The long lists of a company's size, from the rows the backend answered to the first painted
// page: the customers page (10 000 customers), production's orders (5 000), the quotes (5 000)
// and the finance page's invoices (5 000). Each page loads once from the local test backend, as
// in the program; then every round hands the loader the rows that load answered and times the
// page built, laid out and painted in a window of 1280 × 860.
#ifdef TESMARO_BENCH_BACKEND
#include "app/company.h"
#include "bench/fixtures/bench_fixtures.h"
#include "data/backend/backend_client.h"
#include "data/repo.h"
#include "features/customers/customers_page.h"
#include "features/finance/finance_page.h"
#include "features/finance/invoice_row.h"
#include "features/production/orders_page.h"
#include "features/quotes/list/quotes_page.h"
#include "l10n/strings_scope.h"
#include "server/local/backend_server.h"
#include "server/local/sign_in_service.h"
#include "shared/loader.h"
#include "tests/support/fake_preferences.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>

namespace tesmaro {
namespace {

const char *const kListCompany = "00000000-0000-4000-8000-000000000071";

// A company on the local test backend with `count` rows of the list, its owner signed in.
struct ListCompany {
    std::unique_ptr<test::BackendServer> backend = std::make_unique<test::BackendServer>();
    test::FakePreferences preferences; // the local store the lists' copies go to
    bench::Store store = bench::storeOf(*backend);
    bool ok = false;

    ListCompany() {
        ok = backend->start();
        backend->connectClient();
        const test::SignInService::Session session = bench::ownedCompany(*backend, kListCompany);
        BackendClient::instance().setSession(session.userId, session.accessToken);
    }
    ~ListCompany() { BackendClient::instance().clearSession(); }
};

// The page in a window, loaded once from the backend; each round gives its loader the rows that
// load answered and times the view made, laid out and painted.
template <typename T>
void runFirstPage(benchmark::State &state, ListCompany &company, QWidget *page, const std::function<Loader<T> *()> &loaderOf) {
    if (!company.ok) {
        state.SkipWithError("the local backend did not start");
        return;
    }
    StringsScope window(S(Lang::en), page);
    window.resize(1280, 860);
    window.show();
    QElapsedTimer waited;
    waited.start();
    Loader<T> *loader = nullptr;
    while ((loader = loaderOf()) == nullptr || loader->face() != LoaderBase::Face::view) {
        if (waited.elapsed() > 60000) {
            state.SkipWithError("the list did not load");
            return;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
    const T loaded = *loader->value();
    loader->setLoad([loaded]() -> QCoro::Task<T> { co_return loaded; });
    for (auto _ : state) {
        const QWidget *before = loader->view();
        loader->reload();
        while (loader->view() == before) QApplication::processEvents();
        // A layout request posts the next one up the tree.
        QApplication::processEvents();
        QApplication::processEvents();
        window.repaint();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

void BM_CustomersFirstPage(benchmark::State &state) {
    ListCompany company;
    bench::listCustomers(company.store, kListCompany, static_cast<int>(state.range(0)));
    auto *page = new CustomersPage(Repo(QString::fromLatin1(kListCompany)), [](Customer) -> QCoro::Task<> { co_return; });
    runFirstPage<std::vector<Customer>>(state, company, page, [page] { return page->list(); });
}
BENCHMARK(BM_CustomersFirstPage)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OrdersFirstPage(benchmark::State &state) {
    ListCompany company;
    bench::listOrders(company.store, kListCompany, static_cast<int>(state.range(0)));
    auto *page = new OrdersPage(Repo(QString::fromLatin1(kListCompany)), [](QString) {});
    runFirstPage<OrdersOverview>(state, company, page, [page] { return page->list(); });
}
BENCHMARK(BM_OrdersFirstPage)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_QuotesFirstPage(benchmark::State &state) {
    ListCompany company;
    bench::listQuotes(company.store, kListCompany, static_cast<int>(state.range(0)));
    auto *page = new QuotesPage(Repo(QString::fromLatin1(kListCompany)), [](QString) {});
    runFirstPage<std::vector<QuoteRow>>(state, company, page, [page] { return page->list(); });
}
BENCHMARK(BM_QuotesFirstPage)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_InvoicesFirstPage(benchmark::State &state) {
    ListCompany company;
    bench::listInvoices(company.store, kListCompany, static_cast<int>(state.range(0)));
    auto *page = new FinancePage(Repo(QString::fromLatin1(kListCompany)),
                                 Company(QString::fromLatin1(kListCompany), QStringLiteral("Dritare"), QStringLiteral("owner"), false));
    page->selectTab(FinancePage::invoicesTab);
    runFirstPage<std::vector<InvoiceRow>>(state, company, page, [page] {
        return dynamic_cast<Loader<std::vector<InvoiceRow>> *>(page->findChild<LoaderBase *>(QStringLiteral("invoicesTab")));
    });
}
BENCHMARK(BM_InvoicesFirstPage)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
#endif
