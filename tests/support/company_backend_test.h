#pragma once

#include "data/offline.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/wait_factor.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QTest>

#include <chrono>
#include <string>

namespace tesmaro::test {

// A repository of a company ("Dritare Sh.p.k.", id `companyId`) against the local backend, with
// its owner signed in (`userId`, owner@example.com), an empty local store and a fresh offline
// layer, for screens that list and write the company's records.
class CompanyBackendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(companyId);
        userId = signInAs(QStringLiteral("owner@example.com"));
        addMember(companyId, userId, QStringLiteral("owner"));
        Offline::instance().reset();
        // Stretched in the sanitizer build, where a page of 1000 rows can take seconds.
        Offline::instance().setTimings({.read = scaledWait(std::chrono::milliseconds(5000)),
                                        .replay = scaledWait(std::chrono::milliseconds(5000)),
                                        .period = std::chrono::hours(1)});
        Offline::instance().setUserId(userId);
    }

    void TearDown() override {
        backend.server().clearFaults();
        (void)waitUntil([] { return !Offline::instance().syncing(); });
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // A moment `minutes` after a fixed start, as the backend writes created_at: rows that a test
    // orders by creation carry their own, since the backend's may tie.
    [[nodiscard]] static std::string createdAt(int minutes) {
        return QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(minutes) * 60)
            .toString(Qt::ISODateWithMs)
            .toStdString();
    }

    // Stores a customer of the company and answers its row; later ones are newer.
    Json addCustomer(const std::string &name, const Json &more = Json::object()) {
        Json row = {{"company_id", cid}, {"name", name}, {"kind", "person"}, {"created_at", createdAt(++_customers)}};
        for (const auto &[key, value] : more.items()) row[key] = value;
        return backend.tables().insert(QStringLiteral("customers"), row);
    }

    // Stores a quote of the company, with a customer's id or none.
    Json addQuote(const std::string &number, const std::string &status, const Json &customerId = Json()) {
        return backend.tables().insert(QStringLiteral("quotes"), {{"company_id", cid},
                                                                  {"number", number},
                                                                  {"status", status},
                                                                  {"customer_id", customerId},
                                                                  {"public_token", "t-" + number},
                                                                  {"created_at", createdAt(++_quotes)}});
    }

    // How many requests of the log went to a table ("GET /rest/v1/customers…").
    [[nodiscard]] int requestsTo(const QByteArray &start) const {
        int count = 0;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith(start)) ++count;
        }
        return count;
    }

    const QString companyId = qidFor("c-1");
    const std::string cid = idFor("c-1");
    QString userId;
    FakePreferences prefs;
    Repo repo{companyId};

private:
    int _customers = 0;
    int _quotes = 0;
};

} // namespace tesmaro::test
