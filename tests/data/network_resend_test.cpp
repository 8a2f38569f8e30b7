// A request whose connection closes after the backend carried it out, before its answer arrived:
// the network stack sends a procedure or a server function no second time on its own, and the
// caller hears of a closed connection, which the offline layer counts as a network failure.
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/offline.h"
#include "tests/support/backend_test.h"

namespace tesmaro::test {
namespace {

class NetworkResend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        signInAs(QStringLiteral("owner@example.com"));
    }
};

TEST_F(NetworkResend, AProcedureWhoseAnswerIsLostIsCarriedOutOnce) {
    int calls = 0;
    backend.onRpc(QStringLiteral("count_me"), [&calls](const Json &, const HttpRequest &) { return Json(++calls); }, QStringList{});
    backend.fault("POST", "/rest/v1/rpc/count_me", Fault::lose(1));
    const auto error = awaitFailure<BackendError>(client().rpc(QStringLiteral("count_me")));
    EXPECT_TRUE(error.isTransport());
    EXPECT_STREQ(error.what(), "Connection closed");
    EXPECT_TRUE(Offline::isNetworkError(error));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(backend.requests().size(), 1U);
    // The connection that broke is not in the way of the next call.
    EXPECT_EQ(awaitTask(client().rpc(QStringLiteral("count_me"))), Json(2));
}

TEST_F(NetworkResend, AServerFunctionWhoseAnswerIsLostIsCarriedOutOnce) {
    int calls = 0;
    backend.onFunction(QStringLiteral("count-me"), [&calls](const Json &, const HttpRequest &) {
        return HttpResponse::json(200, Json(++calls));
    });
    backend.fault("POST", "/functions/v1/count-me", Fault::lose(1));
    (void)awaitFailure<BackendError>(client().invoke(QStringLiteral("count-me")));
    EXPECT_EQ(calls, 1);
}

// A table write names its rows by their ids, so that a repeat changes nothing: the network
// stack may still send it again when the connection it went out on turns out to be closed.
TEST_F(NetworkResend, ATableWriteMayStillBeSentAgainByTheNetworkStack) {
    addCompany(qidFor("c-1"));
    addMember(qidFor("c-1"), *client().userId());
    backend.fault("PATCH", "/rest/v1/companies", Fault::lose(1));
    awaitTask(client().from(QStringLiteral("companies")).eq(QStringLiteral("id"), Json(idFor("c-1"))).update(Json{{"name", "Dritare"}}));
    EXPECT_EQ(backend.requests().size(), 2U);
}

} // namespace
} // namespace tesmaro::test
