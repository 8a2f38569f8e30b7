#pragma once

#include "data/offline.h"
#include "tests/support/backend_test.h"

namespace tesmaro::test {

// The test backend with a clean offline layer around each test, and catalogue norms switched on
// unless a row says otherwise (as the real table's default does).
class CatalogBackendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Offline::instance().reset();
        backend.tables().setDefault("norms", "is_active", true);
    }

    void TearDown() override {
        Offline::instance().reset();
        BackendTest::TearDown();
    }
};

} // namespace tesmaro::test
