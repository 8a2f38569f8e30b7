// Reads that no limit bounds page through the service's row cap of 1000, so that a company with
// more rows than that still gets all of them: the dashboard's sums, the catalogue with its costs,
// the catalogue of documents and a quote's positions. Counts are the service's own.
// Pages follow the table's own unique key, which for cost rows is not `id`.
#include "data/catalog/catalog_repo.h"
#include "data/catalog/document_catalog.h"
#include "data/repo.h"
#include "tests/support/company_backend_test.h"

#include <functional>

namespace tesmaro::test {
namespace {

struct PagingCase {
    const char *name;
    const char *table;     // the table read page by page
    int rows;              // rows stored in it
    std::function<Json(int index, const std::string &company)> row;
    std::function<int(CompanyBackendTest &, Repo &)> read;  // the rows the client ends up with
    const char *key = "id";              // the table's unique key
    const char *parentTable = nullptr;   // a table whose rows, one per row, those rows refer to
    std::function<Json(int index, const std::string &company)> parentRow = {};
};

void PrintTo(const PagingCase &c, std::ostream *out) {
    *out << c.name;
}

class ClientPaging : public CompanyBackendTest, public ::testing::WithParamInterface<PagingCase> {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        backend.tables().insert("systems", {{"company_id", cid}, {"name", "PVC 70"}, {"material", "pvc"}});
        backend.tables().insert("quotes", {{"id", idFor("q-big")}, {"company_id", cid}});
    }
};

TEST_P(ClientPaging, ReadsEveryRowBeyondTheCap) {
    const PagingCase &c = GetParam();
    if (c.parentTable != nullptr) {
        Json parents = Json::array();
        for (int i = 0; i < c.rows; ++i) parents.push_back(c.parentRow(i, cid));
        backend.tables().insert(QString::fromLatin1(c.parentTable), parents);
    }
    Json rows = Json::array();
    for (int i = 0; i < c.rows; ++i) rows.push_back(c.row(i, cid));
    backend.tables().insert(QString::fromLatin1(c.table), rows);
    backend.clearRequests();

    EXPECT_EQ(c.read(*this, repo), c.rows + (std::string(c.table) == "quotes" ? 1 : 0));

    // Two pages of at most 1000 rows, under an order that ends with the table's unique key.
    QList<QByteArray> pages;
    for (const QByteArray &line : backend.requestLines()) {
        if (line.startsWith(QByteArray("GET /rest/v1/") + c.table + '?')) pages << line;
    }
    ASSERT_EQ(pages.size(), 2) << pages.join('\n').toStdString();
    const QByteArray lastOrder = QByteArray(c.key) + ".asc&limit=1000";
    EXPECT_TRUE(pages[0].contains("%2C" + lastOrder) || pages[0].contains("order=" + lastOrder)) << pages[0].toStdString();
    EXPECT_FALSE(pages[0].contains("offset="));
    EXPECT_TRUE(pages[1].endsWith("&limit=1000&offset=1000")) << pages[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ClientPaging,
    ::testing::Values(
        PagingCase{"dashboard_figures", "quotes", 1500,
                   [](int, const std::string &company) { return Json{{"company_id", company}, {"status", "draft"}, {"total", 2}}; },
                   [](CompanyBackendTest &, Repo &repo) { return awaitTask(repo.dashboard())["quotes_open"].get<int>(); }},
        PagingCase{"catalogue_articles", "articles", 1234,
                   [](int i, const std::string &company) {
                       return Json{{"company_id", company}, {"code", "A" + std::to_string(10000 + i)}, {"name", "Artikull"}};
                   },
                   [](CompanyBackendTest &, Repo &repo) {
                       return int(awaitTask(CatalogRepo(repo.companyId()).load(false, false)).articles().size());
                   }},
        PagingCase{"catalogue_article_costs", "article_costs", 1001,
                   [](int i, const std::string &company) {
                       return Json{{"company_id", company}, {"article_id", idFor("a-" + std::to_string(i))}, {"cost_price", 2}};
                   },
                   [](CompanyBackendTest &, Repo &repo) {
                       const Catalog catalog = awaitTask(CatalogRepo(repo.companyId()).load(false, true));
                       return int(std::count_if(catalog.articles().begin(), catalog.articles().end(),
                                                [](const CatalogArticle &a) { return a.costPrice == 2.0; }));
                   },
                   "article_id", "articles",
                   [](int i, const std::string &company) {
                       return Json{{"id", idFor("a-" + std::to_string(i))}, {"company_id", company},
                                   {"code", "A" + std::to_string(10000 + i)}, {"name", "Artikull"}};
                   }},
        // Switched-off entries are read for documents only: past the cap they still print.
        PagingCase{"document_catalogue_articles", "articles", 1234,
                   [](int i, const std::string &company) {
                       return Json{{"company_id", company}, {"code", "A" + std::to_string(10000 + i)}, {"name", "Artikull"},
                                   {"is_active", false}};
                   },
                   [](CompanyBackendTest &, Repo &repo) {
                       const auto none = std::make_shared<const Catalog>(Catalog::Contents{});
                       return int(awaitTask(DocumentCatalog::load(repo.companyId(), none))->articles().size());
                   }},
        PagingCase{"quote_positions", "quote_items", 1111,
                   [](int i, const std::string &company) {
                       return Json{{"company_id", company}, {"quote_id", idFor("q-big")}, {"position", "P" + std::to_string(i + 1)},
                                   {"sort", i}, {"design", Design::single(1000, 1200).toJson()}};
                   },
                   [](CompanyBackendTest &, Repo &repo) {
                       const std::vector<QuoteItem> items = awaitTask(repo.items(qidFor("q-big")));
                       for (std::size_t i = 0; i < items.size(); ++i) {
                           if (items[i].sort != int(i)) return -1;  // out of order
                       }
                       return int(items.size());
                   }}),
    [](const ::testing::TestParamInfo<PagingCase> &info) { return std::string(info.param.name); });

// Counts are the service's: past the row cap, one request each, which answers no row.
using ClientCounts = CompanyBackendTest;

TEST_F(ClientCounts, CountPastTheCapInOneRequest) {
    Json visits = Json::array();
    for (int i = 0; i < 1001; ++i) {
        visits.push_back({{"company_id", cid}, {"kind", "measurement"}, {"sent_at", "2026-12-01T08:00:00Z"}});
    }
    backend.tables().insert("visits", visits);
    Json customers = Json::array();
    for (int i = 0; i < 1500; ++i) customers.push_back({{"company_id", cid}, {"name", "Klienti " + std::to_string(i)}});
    backend.tables().insert("customers", customers);
    backend.clearRequests();
    EXPECT_EQ(awaitTask(repo.newMeasurements()), 1001);
    EXPECT_EQ(awaitTask(repo.dashboard())["customers"], 1500);
    for (const char *table : {"visits", "customers"}) {
        QList<QByteArray> reads;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith(QByteArray("GET /rest/v1/") + table + '?')) reads << line;
        }
        ASSERT_EQ(reads.size(), 1) << table;
        EXPECT_TRUE(reads[0].endsWith("&limit=0")) << reads[0].toStdString();
    }
}

} // namespace
} // namespace tesmaro::test
