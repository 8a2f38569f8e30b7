// A remote procedure that returns nothing is answered as the hosted REST service answers it: 204
// without a body, whatever the local backend's handler of it gives back; the client reads that
// answer as done.
#include "server/local/backend_schema.h"
#include "tests/data/support/offline_repo_test.h"

namespace tesmaro::test {
namespace {

class VoidProcedures : public OfflineRepoTest {};

TEST_F(VoidProcedures, AreAnswered204WithoutABody) {
    for (const QString &name : BackendSchema::proceduresReturningNothing()) {
        SCOPED_TRACE(name.toStdString());
        backend.onRpc(name, [](const Json &, const HttpRequest &) { return Json(); }, QStringList{});
        HttpRequest request;
        request.method = "POST";
        request.target = "/rest/v1/rpc/" + name.toUtf8();
        request.body = "{}";
        const HttpResponse response = backend.tables().handle(request, Caller::user(userId));
        EXPECT_EQ(response.status, 204);
        EXPECT_TRUE(response.body.isEmpty()) << response.body.toStdString();
    }
}

// Saving a position ends in `save_quote_item`, answered 204: the client takes it as saved.
TEST_F(VoidProcedures, SavingAPositionTakesTheHostedAnswerAsDone) {
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                       {"vat_rate", 18}, {"discount_pct", 0}, {"total", 0}});
    backend.clearRequests();
    const QString id = awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{.kind = "window"}, QStringLiteral("Dritare"), 2,
                                               150, qidFor("q-1"), SaveItemOptions{.unitCost = 90}));
    int saves = 0;
    for (const LoggedRequest &logged : backend.requests()) {
        if (logged.request.path() != "/rest/v1/rpc/save_quote_item") continue;
        ++saves;
        EXPECT_EQ(logged.status, 204);
    }
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(backend.tables().rowsWhere("quote_items", "id", Json(id.toStdString())).size(), 1U);
    EXPECT_TRUE(offline().outbox().empty());
    EXPECT_EQ(backend.tables().rowsWhere("quotes", "id", Json(idFor("q-1"))).at(0)["total"], 2 * 150 * 1.18);
}

} // namespace
} // namespace tesmaro::test
