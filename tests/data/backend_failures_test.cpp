// How the client tells a refusal of the backend from a transport failure and a time-out.
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"
#include "tests/support/wait_until.h"

#include <chrono>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// Checks how each way a request can go wrong reaches the caller as a BackendError: a refusal with
// the backend's status, code and message, a transport failure, or a time-out. A table of faults
// runs through one read of quotes, each row naming the kind, status, text and code to expect. The
// tests after it cover what one read cannot show, such as real constraint errors, one-row reads
// and aborted connections. Faults match on method and path, so each must name the request that the
// test then makes.
struct FailureCase {
    const char *name;
    Fault fault;
    BackendError::Kind kind;
    int status;
    const char *message; // the error's text
    const char *code;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase &c, std::ostream *out) {
    *out << c.name;
}

// The owner of company c-1 signed in.
class OwnerBackendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
    }

    // Built with the fixture, before SetUp adds the company, so qidFor must give the same id for
    // "c-1" both times.
    const Repo repo{qidFor("c-1")};
};

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time, next to the one that BackendTest already has.
class BackendFailures : public OwnerBackendTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BackendFailures, AreClassified) {
    const FailureCase &c = GetParam();
    // The hang case expects this very number in its text, "Timed out after 300 ms", so the two
    // change together.
    client().setTimeLimit(300ms);
    backend.fault("GET", "/rest/v1/quotes", c.fault);
    const auto error = awaitFailure<BackendError>(repo.rows("quotes"));
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.status(), c.status);
    // what() is a C string; EXPECT_EQ would compare the pointers and not the text.
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_EQ(error.code(), QString::fromUtf8(c.code));
}

// The first two cases have no answer to read, so their status is 0 and their code empty. The
// others keep the answer's status, and a body without a code, as in the 503, gives an empty code
// as well.
INSTANTIATE_TEST_SUITE_P(
    Faults, BackendFailures,
    ::testing::Values(
        FailureCase{"hang", Fault::hang(), BackendError::Kind::Timeout, 0, "Timed out after 300 ms", ""},
        FailureCase{"closed connection", Fault::close(), BackendError::Kind::Transport, 0, "Connection closed", ""},
        FailureCase{"duplicate key",
                    Fault::respond(409, {{"code", "23505"},
                                         {"message", "duplicate key value violates unique constraint \"quotes_pkey\""},
                                         {"details", "Key (id)=(q-1) already exists."},
                                         {"hint", nullptr}}),
                    BackendError::Kind::Refusal, 409, "duplicate key value violates unique constraint \"quotes_pkey\"",
                    "23505"},
        FailureCase{"bad request",
                    Fault::respond(400, {{"code", "22P02"}, {"message", "invalid input syntax for type uuid: \"x\""}}),
                    BackendError::Kind::Refusal, 400, "invalid input syntax for type uuid: \"x\"", "22P02"},
        // A gateway error is an answer, not a broken transport: the status decides.
        FailureCase{"gateway error", Fault::respond(503, {{"message", "upstream unavailable"}}),
                    BackendError::Kind::Refusal, 503, "upstream unavailable", ""},
        FailureCase{"expired token", Fault::respond(401, {{"code", "PGRST301"}, {"message", "JWT expired"}}),
                    BackendError::Kind::Refusal, 401, "JWT expired", "PGRST301"},
        // An embed that two relations could answer: the error body is no list of rows.
        FailureCase{"ambiguous embed",
                    Fault::respond(300, {{"code", "PGRST201"},
                                         {"message", "Could not embed because more than one relationship was found for 'quotes' and 'customers'"},
                                         {"details", Json::array()},
                                         {"hint", nullptr}}),
                    BackendError::Kind::Refusal, 300,
                    "Could not embed because more than one relationship was found for 'quotes' and 'customers'", "PGRST201"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "closed
        // connection" becomes "closed_connection". Two cases must not end up with the same name.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

class BackendFailure : public OwnerBackendTest {};

TEST_F(BackendFailure, RefusedPortIsATransportFailure) {
    backend.refuse();
    const auto error = awaitFailure<BackendError>(repo.rows("quotes"));
    EXPECT_TRUE(error.isTransport());
    EXPECT_STREQ(error.what(), "Connection refused");

    // Asserted, because the read below would otherwise fail for want of a listener and say nothing
    // about the client. That read shows that an earlier refused connection does not stay with the
    // client.
    ASSERT_TRUE(backend.resume());
    EXPECT_NO_THROW(awaitTask(repo.rows("quotes")));
}

TEST_F(BackendFailure, DuplicateKeyIsARefusalWithTheBackendsMessage) {
    // Another company's row: a duplicate of it is no earlier insert of this repository.
    addCompany(qidFor("c-2"));
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", idFor("c-2")}, {"name", "Ana"}});
    // The repository sends k-1 under its own company c-1, yet the id alone is the primary key, so
    // the row of c-2 is enough for a 409.
    const auto error = awaitFailure<BackendError>(repo.insert("customers", {{"id", idFor("k-1")}, {"name", "Ana"}}));
    EXPECT_TRUE(error.isRefusal());
    EXPECT_EQ(error.status(), 409);
    EXPECT_EQ(error.code(), "23505");
    EXPECT_EQ(error.message(), "duplicate key value violates unique constraint \"customers_pkey\"");
    // Under row security the database names no key values: they would show another company's.
    EXPECT_TRUE(error.details().is_null()) << error.details().dump();
    // One row means that the refused insert left nothing behind.
    EXPECT_EQ(backend.tables().rows("customers").size(), 1u);
}

TEST_F(BackendFailure, MalformedQueryIsARefusalWithTheBackendsMessage) {
    // The select list names an embed that the schema does not have; the client passes it on, and
    // it is the backend that refuses it.
    const auto error = awaitFailure<BackendError>(repo.rows("quotes", {.select = "*, nowhere(*)"}));
    EXPECT_TRUE(error.isRefusal());
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(error.code(), "PGRST200");
    EXPECT_EQ(error.message(), "Could not find a relationship between 'quotes' and 'nowhere' in the schema cache");
}

TEST_F(BackendFailure, SingleRowReadFailsOnNoneOrTwo) {
    // Two rows are sent, one is draft and none is accepted, which gives the three outcomes of a
    // one-row read: too many, exactly one and none.
    backend.tables().insert("quotes", Json::array({{{"id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"status", "sent"}},
                                                   {{"id", idFor("q-2")}, {"company_id", idFor("c-1")}, {"status", "sent"}},
                                                   {{"id", idFor("q-3")}, {"company_id", idFor("c-1")}, {"status", "draft"}}}));
    EXPECT_EQ(awaitTask(client().from("quotes").select("id").eq("status", "draft").single()), Json({{"id", idFor("q-3")}}));
    // Two matches and no match give the same status and code, so a caller cannot tell them apart
    // by these.
    for (const char *status : {"sent", "accepted"}) {
        SCOPED_TRACE(status);
        const auto error = awaitFailure<BackendError>(client().from("quotes").eq("status", status).single());
        EXPECT_TRUE(error.isRefusal());
        EXPECT_EQ(error.status(), 406);
        EXPECT_EQ(error.code(), "PGRST116");
    }
}

TEST_F(BackendFailure, AmbiguousEmbedIsNoRow) {
    // The 300's error body is an object, which a one-row read would otherwise take as the row.
    backend.fault("GET", "/rest/v1/quotes",
                  Fault::respond(300, {{"code", "PGRST201"}, {"message", "Could not embed because more than one relationship was found"}}));
    // No row q-1 was inserted here: the fault answers the read, so the error can only come from
    // the 300 and its body.
    const auto error =
        awaitFailure<BackendError>(client().from("quotes").select("*, customers(*)").eq("id", idFor("q-1")).single());
    EXPECT_TRUE(error.isRefusal());
    EXPECT_EQ(error.status(), 300);
    EXPECT_EQ(error.code(), "PGRST201");
}

TEST_F(BackendFailure, WrongKeyIsRefused) {
    // setup() is static and changes the client that the repository uses too, so the read below
    // already goes out with the wrong key.
    BackendClient::setup(backend.url(), "not-the-key");
    const auto error = awaitFailure<BackendError>(repo.rows("quotes"));
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(), "Invalid API key");
}

TEST_F(BackendFailure, TimedOutRequestIsAbortedSoNoLateAnswerArrives) {
    // The backend answers after 600 ms and the client gives up after 200, which leaves about 400
    // ms in which the closed connection can be noticed before the answer is ready.
    client().setTimeLimit(200ms);
    backend.fault("POST", "/rest/v1/customers", Fault::delay(600, 1));
    const auto error = awaitFailure<BackendError>(
        client().from("customers").insertRow({{"name", "Late"}, {"company_id", idFor("c-1")}}));
    EXPECT_TRUE(error.isTimeout());
    // The client closed the connection: when the backend's answer is ready nobody takes it.
    ASSERT_TRUE(waitUntil([&] {
        return backend.requests().size() == 1 && backend.requests()[0].state == LoggedRequest::State::Abandoned;
    }, 5000));
    // The insert is carried out although the client timed out: a time-out does not tell that a
    // write was not done. Code that retries after one must expect the row to exist.
    ASSERT_TRUE(waitUntil([&] { return backend.tables().rows("customers").size() == 1; }, 5000));
    // Looked at again once the row is stored, since a late answer would have changed the state
    // only then.
    EXPECT_EQ(backend.requests()[0].state, LoggedRequest::State::Abandoned);
    // The client works on afterwards.
    EXPECT_EQ(awaitTask(client().from("customers").list()).size(), 1u);
}

TEST_F(BackendFailure, HungRequestIsAbortedAtItsOwnTimeLimit) {
    backend.fault("GET", "/rest/v1/quotes", Fault::hang(1));
    // The limit is set on this one query, and the client's general limit is left as it was.
    const auto error = awaitFailure<BackendError>(client().from("quotes").timeLimit(150ms).list());
    EXPECT_TRUE(error.isTimeout());
    EXPECT_TRUE(waitUntil([&] { return backend.requests()[0].state == LoggedRequest::State::Abandoned; }, 5000));
}

TEST_F(BackendFailure, ServerFunctionAnswersItsJsonOrItsError) {
    backend.onFunction("read-sketch", [](const Json &body, const HttpRequest &) {
        if (!body.contains("image")) return HttpResponse::json(400, {{"ok", false}, {"error", "no image"}});
        return HttpResponse::json(200, {{"ok", true}, {"result", Json::array()}});
    });
    EXPECT_EQ(awaitTask(client().invoke("read-sketch", {{"image", "AA=="}}))["ok"], true);
    // An empty object has no "image", so the handler refuses it. Its body has neither "message"
    // nor "msg", and the error's text comes from "error".
    const auto error = awaitFailure<BackendError>(client().invoke("read-sketch", Json::object()));
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(error.message(), "no image");
}

} // namespace
} // namespace tesmaro::test
