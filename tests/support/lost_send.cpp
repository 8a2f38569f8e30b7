#include "tests/support/lost_send.h"

#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "tests/support/await_task.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <set>

namespace tesmaro::test {
namespace {

Fault answered(int status, const char *code, int times = 1) {
    Json body{{"message", "the later send took no effect"}, {"details", nullptr}, {"hint", nullptr}};
    body["code"] = code != nullptr ? Json(code) : Json();
    return Fault::respond(status, body, times);
}

// The ids the sends of the call carried, in the order they arrived.
std::vector<Json> sentIds(const HttpServer &server, const OnceCall &call) {
    std::vector<Json> ids;
    const QByteArray path = QByteArray("/rest/v1/rpc/") + call.name.c_str();
    for (const LoggedRequest &logged : server.log()) {
        if (logged.request.path() != path) continue;
        const Json body = Json::parse(logged.request.body.toStdString(), nullptr, false);
        ids.push_back(body.is_object() ? body.value(call.idParam, Json()) : Json());
    }
    return ids;
}

} // namespace

std::vector<LostSend> lostSends() {
    return {
        // The network layer sends a rollback again a few times before it gives up.
        {"lost_then_deadlocked", {Fault::lose(1), answered(500, "40P01", 4)}},
        {"lost_then_called_off", {Fault::lose(1), answered(500, "57014")}},
        {"lost_then_refused_by_a_rule", {Fault::lose(1), answered(400, "P0001")}},
        {"lost_then_token_refused", {Fault::lose(1), answered(401, "PGRST303")}},
        {"lost_then_server_error", {Fault::lose(1), answered(500, "XX000")}},
        {"lost_then_gateway_down", {Fault::lose(1), answered(503, nullptr)}},
        {"lost_every_time", {Fault::lose()}},
        {"late_then_called_off", {Fault::delay(kLateSendMs, 1), answered(500, "57014")}, true},
        {"late_then_deadlocked", {Fault::delay(kLateSendMs, 1), answered(500, "40P01", 4)}, true},
    };
}

void expectOnceAfterLostSend(HttpServer &server, const OnceCall &call, const LostSend &lost) {
    SCOPED_TRACE(call.name + " " + lost.name);
    const QByteArray route = QByteArray("/rest/v1/rpc/") + call.name.c_str();
    const int before = call.effects();
    server.clearLog();
    for (const Fault &fault : lost.faults) server.addFault("POST", route, fault);
    BackendClient &client = BackendClient::instance();
    const std::chrono::milliseconds limit = client.timeLimit();
    if (lost.late) client.setTimeLimit(std::chrono::milliseconds(kLateLimitMs));
    // The press fails; a late send's press fails by its time limit, and the next press meets the
    // answer the faults give.
    EXPECT_THROW((void)awaitTask(call.press()), BackendError);
    if (lost.late) {
        client.setTimeLimit(limit);
        EXPECT_THROW((void)awaitTask(call.press()), BackendError);
        // The late send is carried out meanwhile.
        EXPECT_TRUE(waitUntil([&] { return call.effects() == before + 1; }, std::chrono::milliseconds(5000)));
    }
    server.clearFaults();
    EXPECT_EQ(call.effects(), before + 1);

    // Pressed again: the call that was carried out, answered, and nothing more.
    EXPECT_NO_THROW((void)awaitTask(call.press()));
    EXPECT_EQ(call.effects(), before + 1);
    const std::vector<Json> ids = sentIds(server, call);
    ASSERT_GE(ids.size(), 2u);
    const std::set<Json> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 1u) << Json(ids).dump();
    EXPECT_TRUE(ids.front().is_string());
}

} // namespace tesmaro::test
