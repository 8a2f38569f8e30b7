#pragma once

#include "data/backend/backend_client.h"
#include "tests/support/await_task.h"
#include "tests/support/test_backend.h"

#include <gtest/gtest.h>

namespace tesmaro::test {

// A test with its own local backend, and the process's client pointed at it, signed out.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.start());
        backend.connectClient();
    }

    void TearDown() override {
        BackendClient::instance().setTimeLimit(BackendClient::kDefaultTimeLimit);
        BackendClient::instance().clearSession();
    }

    [[nodiscard]] static BackendClient &client() { return BackendClient::instance(); }

    TestBackend backend;
};

} // namespace tesmaro::test
