#pragma once

#include "data/offline.h"
#include "tests/support/backend_test.h"

namespace tesmaro::test {

// The test backend with company c-1 (and a neighbour c-2) whose owner is signed in, and a clean
// offline layer around each test.
class CatalogBackendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Offline::instance().reset();
        addCompany(qidFor("c-1"));
        addCompany(qidFor("c-2"));
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
    }

    void TearDown() override {
        Offline::instance().reset();
        BackendTest::TearDown();
    }
};

} // namespace tesmaro::test
