// Every call that must happen once, made as its screen makes it through the program's client
// against the local backend: its first send may have taken effect (its answer lost, or late), and
// the send after it, the network stack's own or the call's, is answered that it took no effect,
// with an error, or not at all. The call keeps its id, so that the user's next press is answered
// as that call: exactly one purchase order, e-mail, invitation or push each time.
#include "data/backend/once_calls.h"
#include "data/repo.h"
#include "server/local/admin_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/purchase_procedures.h"
#include "server/local/quote_mail.h"
#include "server/local/team_procedures.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/lost_send.h"

namespace tesmaro::test {
namespace {

class OnceAfterAnyResend : public CompanyBackendTest, public ::testing::WithParamInterface<LostSend> {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", userId.toStdString()}});
        backend.tables().insert(QStringLiteral("suppliers"), {{"id", supplier}, {"company_id", cid}, {"name", "Profilo Sh.p.k."}});
        quote = addQuote("Q-0001", "draft")["id"].get<std::string>();
    }

    // The calls, each as its screen sends it; `round` keeps one round's calls apart from
    // another's (a new address, a new batch), as the user's next sending would be.
    [[nodiscard]] std::vector<OnceCall> calls(int round) {
        const std::string n = std::to_string(round);
        const Repo *const r = &repo;
        std::vector<OnceCall> made;
        made.push_back({"create_purchase_order", "p_id",
                        [r, this] { return asJson(r->createPurchaseOrder(QString::fromStdString(supplier))); },
                        [this] { return int(backend.tables().rows(QStringLiteral("purchase_orders")).size()); }});
        const Json email{{"p_quote", quote}, {"p_to", "arta" + n + "@example.com"}, {"p_message", nullptr},
                         {"p_pdf", QByteArray("%PDF-1.7").toBase64().toStdString()}, {"p_lang", "sq"}};
        const QString emailKey = QString::fromStdString(Json::array({email["p_quote"], email["p_to"], email["p_message"], email["p_lang"]}).dump());
        made.push_back({"send_quote_email", "p_request", [r, email, emailKey] { return r->rpcOnce<Json>(QStringLiteral("send_quote_email"), email, emailKey); },
                        [this] { return mailsTo("arta"); }});
        const Json invite{{"p_company", cid}, {"p_email", "drita" + n + "@example.com"}, {"p_role", "field"}};
        made.push_back({"invite_member", "p_request", [r, invite] { return r->rpcOnce<Json>(QStringLiteral("invite_member"), invite); },
                        [this] { return mailsTo("drita"); }});
        made.push_back({"resend_invite", "p_request",
                        [r, invitation = invitationFor("besa" + n + "@example.com")] {
                            return answered(r->rpcOnce<void>(QStringLiteral("resend_invite"), {{"p_invite", invitation}}));
                        },
                        [this] { return mailsTo("besa"); }});
        const Json batch{{"p_emails", {"klient" + n + "@example.com"}}, {"p_subject", "Lajm"}, {"p_body", "Përshëndetje {name}"},
                         {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", "contact"}};
        made.push_back({"admin_send_email", "p_request", [batch] { return OnceCalls::rpc(QStringLiteral("admin_send_email"), batch); },
                        [this] { return mailsTo("klient"); }});
        const Json push{{"p_companies", {cid}}, {"p_title", "Lajm " + n}, {"p_body", "Versioni i ri"}, {"p_audience", "all"}};
        made.push_back({"admin_send_push", "p_request", [push] { return OnceCalls::rpc(QStringLiteral("admin_send_push"), push); },
                        [this] { return int(admin.pushes().size()); }});
        return made;
    }

    static QCoro::Task<Json> asJson(QCoro::Task<QString> call) { co_return Json((co_await call).toStdString()); }
    static QCoro::Task<Json> answered(QCoro::Task<> call) {
        co_await call;
        co_return Json();
    }

    int mailsTo(const char *prefix) const {
        int count = 0;
        for (const MailOut::Mail &each : mail.sent()) count += each.to.startsWith(QLatin1String(prefix)) ? 1 : 0;
        return count;
    }

    // An invitation of the company to that address, stored as the backend stores one.
    std::string invitationFor(const std::string &email) {
        return backend.tables()
            .insert(QStringLiteral("invitations"), {{"company_id", cid}, {"email", email}, {"role", "sales"}, {"invited_by", userId.toStdString()}})["id"]
            .get<std::string>();
    }

    const std::string supplier = idFor("supplier-1");
    std::string quote;
    MailOut mail;
    QuoteMail quoteMail{backend, mail};
    PurchaseProcedures purchases{backend};
    TeamProcedures team{backend, auth, mail};
    AdminProcedures admin{backend, auth, &mail};
};

TEST_P(OnceAfterAnyResend, EveryOnceOnlyCallHasOneEffect) {
    for (const OnceCall &call : calls(1)) expectOnceAfterLostSend(backend.server(), call, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sends, OnceAfterAnyResend, ::testing::ValuesIn(lostSends()),
                         [](const ::testing::TestParamInfo<LostSend> &info) { return info.param.name; });

} // namespace
} // namespace tesmaro::test
