// The long lists of a company's size, from the rows the backend answered to the first painted
// page: the customers page (10 000 customers), production's orders (5 000), the quotes (5 000)
// and the finance page's invoices (5 000). Each page loads once from the local test backend, as
// in the program; then every round hands the loader the rows that load answered and times the
// page built, laid out and painted in a window of 1280 × 860.
#ifdef TESMARO_BENCH_BACKEND
#include "app/company.h"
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
#include <QDateTime>
#include <QElapsedTimer>

#include <memory>
#include <string>

namespace tesmaro {
namespace {

const char *const kListCompany = "00000000-0000-4000-8000-000000000071";

std::string listId(char kind, int i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-%04d-%012d", 9000 + kind % 100, i);
    return id;
}

std::string listTime(int i) {
    return QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 900).toString(Qt::ISODateWithMs).toStdString();
}

// A company on the local test backend with `count` rows of the list, its owner signed in.
struct ListCompany {
    std::unique_ptr<test::BackendServer> backend = std::make_unique<test::BackendServer>();
    test::FakePreferences preferences; // the local store the lists' copies go to
    bool ok = false;

    ListCompany() {
        ok = backend->start();
        backend->connectClient();
        backend->tables().insert(QStringLiteral("companies"), Json{{"id", kListCompany}, {"name", "Dritare Sh.p.k."}});
        backend->auth().addUser(QStringLiteral("owner@example.com"), QStringLiteral("dritare-2026"));
        const test::SignInService::Session session = backend->auth().sessionFor(QStringLiteral("owner@example.com"));
        backend->tables().insert(QStringLiteral("memberships"), Json{{"company_id", kListCompany},
                                                                     {"user_id", session.userId.toStdString()},
                                                                     {"role", "owner"},
                                                                     {"is_active", true}});
        BackendClient::instance().setSession(session.userId, session.accessToken);
    }
    ~ListCompany() { BackendClient::instance().clearSession(); }

    void customers(int count) {
        Json rows = Json::array();
        for (int i = 0; i < count; ++i) {
            rows.push_back({{"id", listId('c', i)},
                            {"company_id", kListCompany},
                            {"kind", i % 7 == 0 ? "business" : "person"},
                            {"name", "Klienti Arben Hoxha nr. " + std::to_string(i)},
                            {"phone", "+355 69 " + std::to_string(2000000 + i)},
                            {"city", i % 3 == 0 ? Json() : Json(i % 2 == 0 ? "Tiranë" : "Durrës")},
                            {"email", "klienti" + std::to_string(i) + "@posta.al"},
                            {"created_at", listTime(i)}});
        }
        backend->tables().insert(QStringLiteral("customers"), rows);
    }

    void quotes(int count) {
        customers(100);
        Json rows = Json::array();
        const char *statuses[] = {"draft", "sent", "viewed", "accepted", "converted", "declined"};
        for (int i = 0; i < count; ++i) {
            rows.push_back({{"id", listId('q', i)},
                            {"company_id", kListCompany},
                            {"number", "Q-" + std::to_string(10000 + i)},
                            {"status", statuses[i % 6]},
                            {"customer_id", i % 9 == 0 ? Json() : Json(listId('c', i % 100))},
                            {"title", "Dritare PVC për shtëpinë"},
                            {"total", 1200.5 + i % 900},
                            {"public_token", "t-" + std::to_string(i)},
                            {"created_at", listTime(i)}});
        }
        backend->tables().insert(QStringLiteral("quotes"), rows);
    }

    void orders(int count) {
        customers(100);
        Json rows = Json::array();
        const char *statuses[] = {"new", "cutting", "assembly", "glazing", "ready", "done", "cancelled"};
        for (int i = 0; i < count; ++i) {
            rows.push_back({{"id", listId('o', i)},
                            {"company_id", kListCompany},
                            {"number", "P-" + std::to_string(10000 + i)},
                            {"status", statuses[i % 7]},
                            {"customer_id", listId('c', i % 100)},
                            {"due_date", i % 4 == 0 ? Json() : Json("2026-04-1" + std::to_string(i % 10))},
                            {"created_at", listTime(i)}});
        }
        backend->tables().insert(QStringLiteral("orders"), rows);
    }

    void invoices(int count) {
        customers(100);
        Json rows = Json::array();
        for (int i = 0; i < count; ++i) {
            const double total = 150.0 + (i % 97) * 37.25;
            rows.push_back({{"id", listId('f', i)},
                            {"company_id", kListCompany},
                            {"number", "F-2026-" + std::to_string(i)},
                            {"status", i % 50 == 0 ? "cancelled" : "issued"},
                            {"customer_id", listId('c', i % 100)},
                            {"issue_date", "2026-02-1" + std::to_string(i % 10)},
                            {"due_date", "2026-03-1" + std::to_string(i % 10)},
                            {"subtotal", total},
                            {"total", total},
                            {"paid", i % 10 < 3 ? total / 3 : total},
                            {"created_at", listTime(i)}});
        }
        backend->tables().insert(QStringLiteral("invoices"), rows);
    }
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
    company.customers(static_cast<int>(state.range(0)));
    auto *page = new CustomersPage(Repo(QString::fromLatin1(kListCompany)), [](Customer) -> QCoro::Task<> { co_return; });
    runFirstPage<std::vector<Customer>>(state, company, page, [page] { return page->list(); });
}
BENCHMARK(BM_CustomersFirstPage)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OrdersFirstPage(benchmark::State &state) {
    ListCompany company;
    company.orders(static_cast<int>(state.range(0)));
    auto *page = new OrdersPage(Repo(QString::fromLatin1(kListCompany)), [](QString) {});
    runFirstPage<OrdersOverview>(state, company, page, [page] { return page->list(); });
}
BENCHMARK(BM_OrdersFirstPage)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_QuotesFirstPage(benchmark::State &state) {
    ListCompany company;
    company.quotes(static_cast<int>(state.range(0)));
    auto *page = new QuotesPage(Repo(QString::fromLatin1(kListCompany)), [](QString) {});
    runFirstPage<std::vector<QuoteRow>>(state, company, page, [page] { return page->list(); });
}
BENCHMARK(BM_QuotesFirstPage)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_InvoicesFirstPage(benchmark::State &state) {
    ListCompany company;
    company.invoices(static_cast<int>(state.range(0)));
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
