#pragma once

#include "data/backend/backend_client.h"
#include "tests/support/await_task.h"
#include "tests/support/named_ids.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"

#include <gtest/gtest.h>

namespace tesmaro::test {

// A test with its own local backend, and the process's client pointed at it, signed out. The
// backend is as strict as the hosted one (BackendServer): rows need real uuids and their parents,
// and what the client reads and writes depends on the signed-in user's memberships.
class BackendTest : public ::testing::Test {
protected:
    static constexpr const char *kTestPassword = "dritare-2026";

    void SetUp() override {
        ASSERT_TRUE(backend.start());
        backend.connectClient();
    }

    void TearDown() override {
        BackendClient::instance().setTimeLimit(BackendClient::kDefaultTimeLimit);
        BackendClient::instance().clearSession();
    }

    [[nodiscard]] static BackendClient &client() { return BackendClient::instance(); }

    // Signs the process's client in as that user of the sign-in API (added, confirmed, when
    // missing), as a password sign-in would; answers the user's id and keeps the access token.
    QString signInAs(const QString &email) {
        if (!auth.userIdOf(email)) auth.addUser(email, QString::fromLatin1(kTestPassword));
        const SignInService::Session session = auth.sessionFor(email);
        client().setSession(session.userId, session.accessToken);
        accessToken = session.accessToken;
        return session.userId;
    }

    // Stores a company under that id (named "Dritare Sh.p.k." unless the values name it).
    void addCompany(const QString &id, const Json &values = Json::object()) {
        Json row{{"id", id.toStdString()}, {"name", "Dritare Sh.p.k."}};
        for (const auto &[key, value] : values.items()) row[key] = value;
        backend.tables().insert(QStringLiteral("companies"), row);
    }

    // Makes the user a member of the company with that role.
    void addMember(const QString &companyId, const QString &userId, const QString &role = QStringLiteral("owner"),
                   bool active = true) {
        backend.tables().insert(QStringLiteral("memberships"), Json{{"company_id", companyId.toStdString()},
                                                                    {"user_id", userId.toStdString()},
                                                                    {"role", role.toStdString()},
                                                                    {"is_active", active}});
    }

    BackendServer backend;
    SignInService &auth = backend.auth();
    QString accessToken; // of the last signInAs
};

} // namespace tesmaro::test
