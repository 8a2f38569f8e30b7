// A quote made and edited while the backend cannot be reached reaches the backend, in order and
// with its amounts right after every change, once it answers again.
#include "tests/data/support/offline_repo_test.h"

#include <QStringList>

namespace tesmaro::test {
namespace {

class OfflineScenarioTest : public OfflineRepoTest {};

TEST_F(OfflineScenarioTest, AQuoteMadeOfflineReachesTheBackendWithItsRemainingPosition) {
    backend.tables().update("companies", "id", cid, {{"name", "Dritare"}, {"vat_rate", 18}, {"locale", "sq"}});
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}});
    awaitTask(repo.company());
    awaitTask(repo.customers());

    cutOff();
    const ItemMeta meta{.system = "s-1", .glass = "g-1", .colorIn = "white", .colorOut = "white", .kind = "window"};
    const QString quoteId = awaitTask(repo.createQuote(qidFor("k-1"), QStringLiteral("Shtëpia e Anës")));
    const QString kitchen = awaitTask(repo.saveItem(Design::single(1200, 1400), {}, meta, QStringLiteral("Dritare kuzhine"), 2, 150,
                                                    quoteId, {.unitCost = 90}));
    const QString door = awaitTask(repo.saveItem(Design::columns({Opening::tiltTurnLeft, Opening::turnRight}, 1600, 2100), {}, meta,
                                                 QStringLiteral("Dera"), 1, 400, quoteId, {.unitCost = 250}));
    awaitTask(repo.setItemName(quoteId, kitchen, QStringLiteral("Dritare e kuzhinës")));
    awaitTask(repo.deleteItem(quoteId, door));
    awaitTask(repo.updateQuote(quoteId, Json{{"discount_pct", 10}}));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(offline().online());

    // Offline the quote shows its local state: 300, 10 % off, 18 % VAT.
    const std::vector<QuoteRow> local = awaitTask(repo.quotes());
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].number, "OFFLINE");
    EXPECT_DOUBLE_EQ(local[0].total, 318.6);
    const std::vector<QuoteItem> localItems = awaitTask(repo.items(quoteId));
    ASSERT_EQ(localItems.size(), 1u);
    EXPECT_EQ(localItems[0].name, "Dritare e kuzhinës");
    QStringList ops;
    for (const Json &entry : outbox()) ops << QString::fromStdString(entry["op"].get<std::string>());
    EXPECT_EQ(ops, QStringList({"create_quote", "upsert_item", "upsert_item", "item_values", "delete_item", "update_quote"}));

    // Back online: the next successful read turns the flag on, which sends the outbox.
    reconnect();
    backend.clearRequests();
    awaitTask(repo.customers());
    ASSERT_TRUE(waitSent());
    EXPECT_TRUE(offline().online());

    QList<QByteArray> writes;
    for (const QByteArray &line : lines()) {
        if (!line.startsWith("GET ")) writes << line;
    }
    // The rename is a save of the position's name alone, which sets only what no later edit set.
    ASSERT_EQ(writes.size(), 6);
    EXPECT_TRUE(writes.takeLast().startsWith("PATCH /rest/v1/quotes?id=eq." + quoteId.toUtf8() + "&"));
    EXPECT_EQ(writes, QList<QByteArray>({"POST /rest/v1/rpc/create_quote_with_id",
                                         "POST /rest/v1/rpc/save_quote_item",
                                         "POST /rest/v1/rpc/save_quote_item",
                                         "POST /rest/v1/rpc/save_quote_item",
                                         "POST /rest/v1/rpc/delete_quote_item"}));
    // The positions' procedures count the totals; the discount's change brings its own.
    EXPECT_EQ(quoteBackend.recalcedQuotes(), QStringList({quoteId, quoteId, quoteId, quoteId}));

    const std::vector<Json> quotes = backend.tables().rows("quotes");
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0]["id"], quoteId.toStdString());
    EXPECT_EQ(quotes[0]["customer_id"], idFor("k-1"));
    EXPECT_EQ(quotes[0]["title"], "Shtëpia e Anës");
    EXPECT_EQ(quotes[0]["total"], 318.6);
    EXPECT_EQ(quotes[0]["discount"], 30);
    const std::vector<Json> items = backend.tables().rows("quote_items");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["id"], kitchen.toStdString());
    EXPECT_EQ(items[0]["name"], "Dritare e kuzhinës");
    EXPECT_EQ(items[0]["position"], "P1");
    EXPECT_EQ(items[0]["sort"], 0);
    EXPECT_EQ(items[0]["quote_id"], quoteId.toStdString());

    // Nothing is pending any more, so the list reads the backend's number.
    const std::vector<QuoteRow> fresh = awaitTask(repo.quotes());
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].number, "Q-0001");
    EXPECT_EQ(cached("quotes.c-1")[0]["number"], "Q-0001");
    EXPECT_EQ(awaitTask(repo.quote(quoteId)).number, "Q-0001");
    EXPECT_EQ(awaitTask(repo.items(quoteId)).size(), 1u);
}

} // namespace
} // namespace tesmaro::test
