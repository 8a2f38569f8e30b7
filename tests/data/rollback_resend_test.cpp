// A call that the database rolled back for a conflict with another one (40001, 40P01) took no
// effect: the client sends the very same request again, a few times, with its ids, and a call
// carried out once is carried out once. An answer that may have come after an effect is not sent
// again, and a once-call keeps its id for the next time it is asked.
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/once_calls.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"

#include <ostream>
#include <set>

namespace tesmaro::test {
namespace {

constexpr const char *kOnceCall = "test_send_once";

struct ResendCase {
    const char *name;
    Json answer;        // what the backend answers, `times` times, before it carries the call out
    int times;
    int sends;          // requests that reach the backend
    bool succeeds;
    bool keepsItsId;    // the same call asked again carries the same id
};

void PrintTo(const ResendCase &c, std::ostream *out) { *out << c.name; }

class RollbackResend : public BackendTest, public ::testing::WithParamInterface<ResendCase> {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        // As the backend keeps an id: a repeat answers the first answer and does nothing more.
        backend.onRpc(QString::fromLatin1(kOnceCall), [this](const Json &params, const HttpRequest &) {
            const std::string id = params.value("p_request", std::string());
            if (answered.count(id) == 0) {
                carriedOut.push_back(params);
                answered.insert(id);
            }
            return Json{{"ok", true}};
        }, QStringList{"p_request", "p_to"});
    }

    // The p_request of every call of the procedure that reached the backend, in order.
    [[nodiscard]] std::vector<Json> sentIds() const {
        std::vector<Json> ids;
        for (const LoggedRequest &each : backend.requests()) {
            if (each.request.path() != QByteArray("/rest/v1/rpc/") + kOnceCall) continue;
            ids.push_back(Json::parse(each.request.body.toStdString()).value("p_request", Json()));
        }
        return ids;
    }

    std::vector<Json> carriedOut;
    std::set<std::string> answered;
};

TEST_P(RollbackResend, SendsAgainOnlyWhatTookNoEffect) {
    const ResendCase &c = GetParam();
    const Json params{{"p_to", "ana@example.com"}};
    const int code = c.answer.value("status", 500);
    backend.fault("POST", QByteArray("/rest/v1/rpc/") + kOnceCall, Fault::respond(code, c.answer["body"], c.times));
    bool failed = false;
    try {
        EXPECT_EQ(awaitTask(OnceCalls::rpc(QString::fromLatin1(kOnceCall), params)), Json({{"ok", true}}));
    } catch (const BackendError &error) {
        failed = true;
        EXPECT_EQ(error.code().toStdString(), c.answer["body"].value("code", ""));
    }
    EXPECT_EQ(failed, !c.succeeds);
    const std::vector<Json> ids = sentIds();
    ASSERT_EQ(int(ids.size()), c.sends);
    for (const Json &id : ids) EXPECT_EQ(id, ids.front());
    EXPECT_EQ(carriedOut.size(), c.succeeds ? 1u : 0u);
    if (c.succeeds) return;
    // Asked again (the answers above are used up): the same call while its outcome is not known,
    // a new one after an answer that took no effect.
    (void)awaitTask(OnceCalls::rpc(QString::fromLatin1(kOnceCall), params));
    EXPECT_EQ(sentIds().back() == ids.front(), c.keepsItsId);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RollbackResend,
    ::testing::Values(
        ResendCase{"deadlock_once", {{"body", {{"code", "40P01"}, {"message", "deadlock detected"}}}}, 1, 2, true, false},
        ResendCase{"serialisation_twice", {{"body", {{"code", "40001"}, {"message", "could not serialize access"}}}}, 2, 3, true, false},
        // A conflict that does not clear is given up after four sends; nothing took effect.
        ResendCase{"deadlock_every_time", {{"body", {{"code", "40P01"}, {"message", "deadlock detected"}}}}, 4, 4, false, false},
        // A server error may have come after the effect: not sent again, and its id kept.
        ResendCase{"internal_error", {{"body", {{"code", "XX000"}, {"message", "internal error"}}}}, 1, 1, false, true},
        ResendCase{"server_error_without_code", {{"body", {{"message", "Internal Server Error"}}}}, 1, 1, false, true},
        // A refusal on purpose took no effect: its id is free again, whatever status it came with.
        ResendCase{"not_found", {{"body", {{"code", "P0002"}, {"message", "invitation not found"}}}}, 1, 1, false, false},
        ResendCase{"rule", {{"status", 400}, {"body", {{"code", "P0001"}, {"message", "not_open"}}}}, 1, 1, false, false}),
    [](const ::testing::TestParamInfo<ResendCase> &info) { return std::string(info.param.name); });

// After a send whose answer was lost, an answer to a resend that says the resend took no effect
// (a rollback that does not clear, a statement called off, a refusal) says nothing of the first
// send: the id stays, and the next time the call is asked it carries the same id, which the
// backend answers as the call it carried out once.
struct AfterLostCase {
    const char *name;
    int status;
    const char *code;
    int times;  // the resend's answers of that kind (the network layer sends a rollback again)
};

class AfterALostAnswer : public RollbackResend {};

TEST_F(AfterALostAnswer, NoLaterAnswerOfAResendFreesTheId) {
    const std::vector<AfterLostCase> cases{{"deadlock", 500, "40P01", 4},
                                           {"serialisation", 500, "40001", 4},
                                           {"statement_time_out", 500, "57014", 1},
                                           {"refusal", 403, "42501", 1}};
    for (const AfterLostCase &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        carriedOut.clear();
        const Json params{{"p_to", std::string(c.name) + "@example.com"}};
        backend.fault("POST", QByteArray("/rest/v1/rpc/") + kOnceCall, Fault::lose(1));
        backend.fault("POST", QByteArray("/rest/v1/rpc/") + kOnceCall,
                      Fault::respond(c.status, {{"code", c.code}, {"message", "the resend took no effect"}}, c.times));
        EXPECT_THROW((void)awaitTask(OnceCalls::rpc(QString::fromLatin1(kOnceCall), params)), BackendError);
        ASSERT_EQ(carriedOut.size(), 1u);
        // Pressed again: the same id, answered as the first send, carried out no second time.
        EXPECT_EQ(awaitTask(OnceCalls::rpc(QString::fromLatin1(kOnceCall), params)), Json({{"ok", true}}));
        const std::vector<Json> ids = sentIds();
        ASSERT_EQ(int(ids.size()), 2 + c.times);
        for (const Json &id : ids) EXPECT_EQ(id, ids.front());
        EXPECT_EQ(carriedOut.size(), 1u);
        // Answered, the call is done: asked once more it is a new call.
        (void)awaitTask(OnceCalls::rpc(QString::fromLatin1(kOnceCall), params));
        EXPECT_NE(sentIds().back(), ids.front());
    }
}

// A plain insert carries the client's id: rolled back, it is sent again and stored once; a server
// error that may have come after the insert is not repeated.
TEST_F(RollbackResend, APlainInsertRolledBackIsSentAgainAndStoredOnce) {
    const Repo repo{qidFor("c-1")};
    backend.fault("POST", "/rest/v1/customers", Fault::respond(500, {{"code", "40P01"}, {"message", "deadlock detected"}}, 1));
    const Json stored = awaitTask(repo.insert(QStringLiteral("customers"), {{"name", "Ana"}}));
    EXPECT_EQ(stored["name"], "Ana");
    EXPECT_EQ(backend.tables().rows("customers").size(), 1u);
    const auto posts = [this] {
        int count = 0;
        for (const LoggedRequest &each : backend.requests()) count += each.request.method == "POST" && each.request.path() == "/rest/v1/customers";
        return count;
    };
    EXPECT_EQ(posts(), 2);

    backend.clearRequests();
    backend.fault("POST", "/rest/v1/customers", Fault::respond(500, {{"code", "XX000"}, {"message", "internal error"}}, 1));
    EXPECT_THROW((void)awaitTask(repo.insert(QStringLiteral("customers"), {{"name", "Besa"}})), BackendError);
    EXPECT_EQ(posts(), 1);
}

} // namespace
} // namespace tesmaro::test
