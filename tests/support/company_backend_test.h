#pragma once

#include "data/offline.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"

#include <QTest>

#include <chrono>
#include <string>

namespace tesmaro::test {

// A repository of company "c-1" against the local backend, with an empty local store and a
// fresh offline layer, for screens that list and write the company's records.
class CompanyBackendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Offline::instance().reset();
        Offline::instance().setTimings({.read = std::chrono::milliseconds(5000),
                                        .replay = std::chrono::milliseconds(5000),
                                        .period = std::chrono::hours(1)});
        Offline::instance().setUserId(QStringLiteral("u-1"));
    }

    void TearDown() override {
        backend.server().clearFaults();
        (void)QTest::qWaitFor([] { return !Offline::instance().syncing(); }, 5000);
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // Stores a customer of the company and answers its row; later ones are newer.
    Json addCustomer(const std::string &name, const Json &more = Json::object()) {
        Json row = {{"company_id", "c-1"}, {"name", name}, {"kind", "person"}};
        for (const auto &[key, value] : more.items()) row[key] = value;
        return backend.tables().insert(QStringLiteral("customers"), row);
    }

    // Stores a quote of the company, with a customer's id or none.
    Json addQuote(const std::string &number, const std::string &status, const Json &customerId = Json()) {
        return backend.tables().insert(QStringLiteral("quotes"), {{"company_id", "c-1"},
                                                                  {"number", number},
                                                                  {"status", status},
                                                                  {"customer_id", customerId},
                                                                  {"public_token", "t-" + number}});
    }

    // How many requests of the log went to a table ("GET /rest/v1/customers…").
    [[nodiscard]] int requestsTo(const QByteArray &start) const {
        int count = 0;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith(start)) ++count;
        }
        return count;
    }

    FakePreferences prefs;
    Repo repo{QStringLiteral("c-1")};
};

} // namespace tesmaro::test
