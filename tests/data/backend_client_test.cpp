// The client's plain request path, which the sign-in API will use, and the set-up from the build.
#include "app/build_settings.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "tests/support/backend_test.h"

#include <chrono>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// Drives the client against the fixture's local backend: first the address and key it was set up
// with, then a request sent by hand to a mounted handler, a delayed answer and a body that is not
// JSON. Handlers and faults go in before the request they answer. awaitTask runs a task to its
// result, and awaitFailure runs one that must end in a BackendError.
class BackendClientTest : public BackendTest {};

TEST_F(BackendClientTest, SetUpFromTheBuildSettings) {
    EXPECT_EQ(client().endpoint(), QUrl(BuildSettings::backendUrl()));
    EXPECT_EQ(client().endpoint(), backend.url());
    EXPECT_EQ(client().key(), QString::fromUtf8(BackendServer::kKey));
}

TEST_F(BackendClientTest, PlainRequestReachesAMountedService) {
    backend.mount("/auth/v1/", [](const HttpRequest &request) {
        if (request.json().value("password", "") != "secret") {
            return HttpResponse::json(400, {{"code", "invalid_credentials"}, {"msg", "Invalid login credentials"}});
        }
        return HttpResponse::json(200, {{"access_token", "t-1"}});
    });
    BackendRequest request;
    request.method = "POST";
    request.target = "/auth/v1/token?grant_type=password";
    request.body = R"({"email":"a@b.al","password":"secret"})";
    // send() puts the target on the wire as given, query included, and adds the JSON content type
    // that the request never set.
    const BackendResponse response = awaitTask(client().send(request));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(BackendClient::parseBody(response)["access_token"], "t-1");
    EXPECT_EQ(backend.requests().back().request.line(), "POST /auth/v1/token?grant_type=password");
    EXPECT_EQ(backend.requests().back().request.header("Content-Type"), "application/json");

    request.body = R"({"email":"a@b.al","password":"wrong"})";
    const auto error = awaitFailure<BackendError>(client().send(request));
    // The handler's refusal carries its text under "msg", while the table API uses "message"; both
    // end up in message().
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(error.code(), "invalid_credentials");
    EXPECT_EQ(error.message(), "Invalid login credentials");
}

TEST_F(BackendClientTest, SlowAnswerWithinTheTimeLimitArrives) {
    addCompany(qidFor("c-1"));
    addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-1")}});
    // Emptying the log makes entry 0 below the list request, whatever the set-up sent.
    backend.clearRequests();
    backend.fault("GET", "/rest/v1/quotes", Fault::delay(100, 1));
    client().setTimeLimit(5s);
    EXPECT_EQ(awaitTask(client().from("quotes").select("id").list()).size(), 1u);
    EXPECT_EQ(backend.requests()[0].state, LoggedRequest::State::Answered);
}

TEST_F(BackendClientTest, AnswerThatIsNotJsonIsATransportFailure) {
    // A portal page or a proxy between us and the backend, not the backend itself.
    backend.mount("/rest/v1/quotes", [](const HttpRequest &) {
        // The status is 200 on purpose: only the body can show that this is no answer of the
        // backend.
        return HttpResponse{200, {{"Content-Type", "text/html"}}, "<html>Sign in to the Wi-Fi</html>"};
    });
    const auto error = awaitFailure<BackendError>(client().from("quotes").list());
    EXPECT_TRUE(error.isTransport());
}

} // namespace
} // namespace tesmaro::test
