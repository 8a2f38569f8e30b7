// A site measurement sent to the office reaches, through the local backend's realtime feed, the
// office roles of its company (owner, admin, sales) and nobody else: not the field worker who sent
// it, not the other roles, not another company's people.
#include "app/push.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sign_in_test.h"

namespace tesmaro::test {
namespace {

struct SentCase {
    const char *listener; // the role of the user whose feed runs, or "other" for another company's owner
    bool told;
};

void PrintTo(const SentCase &c, std::ostream *out) {
    *out << c.listener;
}

class MeasurementSent : public SignInTest, public ::testing::WithParamInterface<SentCase> {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        addCompany(qidFor("ms-company"));
        addCompany(qidFor("ms-other"), {{"name", "Tjetër"}});
        for (const char *role : {"owner", "admin", "sales", "production", "accountant", "partner", "field"}) {
            const QString user = auth.addUser(QString::fromLatin1(role) + QStringLiteral("@ms.example"), QStringLiteral("ms-pass-1"));
            addMember(qidFor("ms-company"), user, QString::fromLatin1(role));
            users[role] = user;
        }
        users["other"] = auth.addUser(QStringLiteral("other@ms.example"), QStringLiteral("ms-pass-1"));
        addMember(qidFor("ms-other"), users["other"], QStringLiteral("owner"));
        QObject::connect(&Push::instance(), &Push::incoming, &Push::instance(),
                         [this](const AppNotification &notification) { incoming.push_back(notification); });
    }

    void TearDown() override {
        QObject::disconnect(&Push::instance(), &Push::incoming, &Push::instance(), nullptr);
        SignInTest::TearDown();
    }

    // The field worker's request, as the measurement editor sends it.
    HttpResponse asFieldWorker(const QByteArray &method, const QByteArray &target, const Json &body) {
        HttpRequest request;
        request.method = method;
        request.target = target;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(body.dump());
        return backend.tables().handle(request, Caller::user(users["field"]));
    }

    std::map<std::string, QString> users;
    std::vector<AppNotification> incoming;
};

TEST_P(MeasurementSent, ReachesTheOfficeRolesOnly) {
    const SentCase &c = GetParam();
    const QString listener = users.at(c.listener);
    signInAs(QString::fromLatin1(c.listener) + QStringLiteral("@ms.example"));
    RealtimeClient::instance().setAuth(accessToken);
    awaitTask(Push::instance().start(listener));
    ASSERT_TRUE(eventually([] {
        return Push::instance().channel() != nullptr && Push::instance().channel()->state() == RealtimeChannel::State::Joined;
    }));

    // A draft, then sent to the office.
    const std::string field = users["field"].toStdString();
    ASSERT_LT(asFieldWorker("POST", "/rest/v1/visits",
                            {{"id", idFor("ms-visit")}, {"company_id", idFor("ms-company")}, {"kind", "measurement"},
                             {"status", "in_progress"}, {"contact_name", "Arta Krasniqi"}, {"created_by", field},
                             {"assignees", Json::array({field})}})
                  .status,
              300);
    ASSERT_LT(asFieldWorker("PATCH", QByteArray::fromStdString("/rest/v1/visits?id=eq." + idFor("ms-visit")),
                            {{"status", "done"}, {"sent_at", "2026-03-05T09:00:00Z"}, {"completed_at", "2026-03-05T09:00:00Z"}})
                  .status,
              300);
    // What arrives after the measurement: a row of the listener's own, stored by the backend.
    backend.tables().insert("notifications", {{"id", idFor("ms-after")}, {"user_id", listener.toStdString()}, {"kind", "member_joined"},
                                              {"title", "t"}, {"body", "b"}});
    ASSERT_TRUE(eventually([&] { return !incoming.empty() && incoming.back().id() == qidFor("ms-after"); }));

    if (c.told) {
        ASSERT_EQ(incoming.size(), 2U);
        EXPECT_EQ(incoming[0].kind(), QStringLiteral("measurement_sent"));
        EXPECT_EQ(incoming[0].data().value("visit_id", Json()), idFor("ms-visit"));
        EXPECT_EQ(incoming[0].body(), QStringLiteral("The measurement of Arta Krasniqi was sent to the office."));
    } else {
        EXPECT_EQ(incoming.size(), 1U);
    }
    // Sent once: writing it again tells nobody anew.
    ASSERT_LT(asFieldWorker("PATCH", QByteArray::fromStdString("/rest/v1/visits?id=eq." + idFor("ms-visit")),
                            {{"sent_at", "2026-03-05T09:00:00Z"}})
                  .status,
              300);
    std::size_t told = 0;
    for (const Json &row : backend.tables().rows("notifications")) told += row["kind"] == "measurement_sent" ? 1 : 0;
    EXPECT_EQ(told, 3U); // owner, admin and sales
}

INSTANTIATE_TEST_SUITE_P(Roles, MeasurementSent,
                         ::testing::Values(SentCase{"owner", true}, SentCase{"admin", true}, SentCase{"sales", true},
                                           SentCase{"production", false}, SentCase{"accountant", false},
                                           SentCase{"partner", false}, SentCase{"field", false}, SentCase{"other", false}),
                         [](const ::testing::TestParamInfo<SentCase> &info) { return std::string(info.param.listener); });

} // namespace
} // namespace tesmaro::test
