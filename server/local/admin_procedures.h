#pragma once

#include "server/local/test_backend.h"

#include <QString>

#include <memory>
#include <vector>

namespace tesmaro::test {

class TestAuth;

// The operator console's procedures on the local backend, for the service's operators only
// (anyone else: 403 42501): `admin_overview` (companies with their counts, people without a
// company, contact requests, messages sent), `admin_insights` (people, the last 30 days, the
// 200 latest app opens, AI readings). The AI costs are not recorded locally: they read 0.
class AdminProcedures {
public:
    AdminProcedures(TestBackend &backend, TestAuth &auth);
};

} // namespace tesmaro::test
