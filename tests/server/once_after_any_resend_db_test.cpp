// Every call that must happen once, made as its screen makes it through the program's client
// against the hosted backend's procedures on the database: its first send may have taken effect
// (its answer lost, or late), and the send after it, the network stack's own or the call's, is
// answered that it took no effect, with an error, or not at all. The call keeps its id, so that
// the user's next press is answered as that call: exactly one purchase order, e-mail, invitation
// or push each time, as on the local backend.
#include "data/backend/backend_client.h"
#include "data/backend/once_calls.h"
#include "data/repo.h"
#include "tests/server/support/hosted_rest.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/support/lost_send.h"
#include "tests/support/named_ids.h"

namespace tesmaro::test {
namespace {

class OnceAfterAnyResendDb : public TwoCompaniesTest, public ::testing::WithParamInterface<LostSend> {
public:
    OnceAfterAnyResendDb() : TwoCompaniesTest("oa", "once.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        addPerson("owner");
        addPerson("b-owner");
        storeCompanies();
        member("a", "owner", "owner");
        member("b", "b-owner", "owner");
        storeEveryTable();
        ASSERT_TRUE(db().exec("insert into private.platform_admins (user_id) values ($1)", {person("owner")}).ok());
        ASSERT_TRUE(backend.start());
        ASSERT_TRUE(hosted.start());
        hosted.connectClient();
        BackendClient::instance().setSession(userId("owner"), tokenOf("owner"));
    }

    void TearDown() override {
        BackendClient::instance().setTimeLimit(BackendClient::kDefaultTimeLimit);
        BackendClient::instance().clearSession();
    }

    [[nodiscard]] int count(const std::string &sql, const std::vector<std::optional<std::string>> &params = {}) {
        return std::stoi(db().exec(sql, params).value());
    }
    [[nodiscard]] int mailsTo(const std::string &prefix) {
        return count("select count(*) from private.mail_outbox where recipient like $1", {prefix + "%"});
    }

    // The calls, each as its screen sends it.
    [[nodiscard]] std::vector<OnceCall> calls() {
        const Repo *const r = &repo;
        const std::string quote = rowId("quotes", "a");
        const std::string supplier = rowId("suppliers", "a");
        std::vector<OnceCall> made;
        made.push_back({"create_purchase_order", "p_id",
                        [r, supplier]() -> QCoro::Task<Json> { co_return Json((co_await r->createPurchaseOrder(QString::fromStdString(supplier))).toStdString()); },
                        [this] { return count("select count(*) from public.purchase_orders where company_id = $1", {rowId("companies", "a")}); }});
        const Json email{{"p_quote", quote}, {"p_to", "arta@example.com"}, {"p_message", nullptr},
                         {"p_pdf", QByteArray("%PDF-1.7").toBase64().toStdString()}, {"p_lang", "sq"}};
        const QString emailKey = QString::fromStdString(Json::array({email["p_quote"], email["p_to"], email["p_message"], email["p_lang"]}).dump());
        made.push_back({"send_quote_email", "p_request", [r, email, emailKey] { return r->rpcOnce<Json>(QStringLiteral("send_quote_email"), email, emailKey); },
                        [this] { return mailsTo("arta"); }});
        const Json invite{{"p_company", rowId("companies", "a")}, {"p_email", "drita@example.com"}, {"p_role", "field"}};
        made.push_back({"invite_member", "p_request", [r, invite] { return r->rpcOnce<Json>(QStringLiteral("invite_member"), invite); },
                        [this] { return mailsTo("drita"); }});
        const std::string invitation = idFor("oa-invitation-besa");
        const PgResult stored = db().exec("insert into public.invitations (id, company_id, email, role) values ($1, $2, 'besa@example.com', 'sales')",
                                          {invitation, rowId("companies", "a")});
        EXPECT_TRUE(stored.ok()) << stored.message;
        made.push_back({"resend_invite", "p_request",
                        [r, invitation]() -> QCoro::Task<Json> {
                            const Json params{{"p_invite", invitation}};
                            co_await r->rpcOnce<void>(QStringLiteral("resend_invite"), params);
                            co_return Json();
                        },
                        [this] { return mailsTo("besa"); }});
        const Json batch{{"p_emails", {"klient@example.com"}}, {"p_subject", "Lajm"}, {"p_body", "Përshëndetje {name}"},
                         {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", "contact"}};
        made.push_back({"admin_send_email", "p_request", [batch] { return OnceCalls::rpc(QStringLiteral("admin_send_email"), batch); },
                        [this] { return mailsTo("klient"); }});
        const Json push{{"p_companies", {rowId("companies", "a")}}, {"p_title", "Lajm"}, {"p_body", "Versioni i ri"}, {"p_audience", "all"}};
        made.push_back({"admin_send_push", "p_request", [push] { return OnceCalls::rpc(QStringLiteral("admin_send_push"), push); },
                        [this] { return count("select count(*) from private.push_outbox"); }});
        return made;
    }

    HostedRest hosted{backend};
    Repo repo{QString::fromStdString(rowId("companies", "a"))};
};

TEST_P(OnceAfterAnyResendDb, EveryOnceOnlyCallHasOneEffect) {
    for (const OnceCall &call : calls()) expectOnceAfterLostSend(hosted.server(), call, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sends, OnceAfterAnyResendDb, ::testing::ValuesIn(lostSends()),
                         [](const ::testing::TestParamInfo<LostSend> &info) { return info.param.name; });

} // namespace
} // namespace tesmaro::test
