// What the screens call of the local backend program beyond its tables: the quote e-mail printed
// in its terminal, the customer portal computed from the real quote, acceptance and decline
// written to the quote row, the company that goes with its last member, and two companies sending
// their first quotes to production.
#include "data/backend/auth_client.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "features/portal/portal_data.h"
#include "server/local/local_backend.h"
#include "server/local/quote_mail.h"
#include "server/local/table_store.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_preferences.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// The two-company test signs in with this pair again after the shared client has gone over to
// another user. The password also serves the other accounts the tests sign up.
const QString kOwner = QStringLiteral("mira@example.com");
const QString kOwnerPassword = QStringLiteral("dritare-2026");

// Draws and encodes a small white PNG in memory. The acceptance test calls this twice, once for
// the signature it sends and once for the bytes it expects back, so the same image must encode to
// the same bytes each time.
QByteArray signaturePng() {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A company with its owner signed in, a customer and a quote with one position, on the local
// backend as the program runs it.
class LocalProcedures : public ::testing::Test {
protected:
    // The order is fixed: the backend must run and be connected before the client can call it, the
    // code from sign-up opens the session, create_company needs that session, and the Repo needs
    // the company id it answers. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // keepRecords is on because the tests read mail().sent() back. The fixture in
        // local_backend_test.cpp leaves it unset and expects that list to stay empty.
        local = std::make_unique<LocalBackend>(LocalBackend::Options{
            .dataFile = folder.filePath(QStringLiteral("backend.sqlite")), .port = 0,
            .print = [this](const QString &line) { printed << line; }, .verbose = false, .keepRecords = true});
        ASSERT_TRUE(local->start());
        local->backend().connectClient();
        awaitTask(client.signUp(kOwner, kOwnerPassword, {{"full_name", "Mira Hoxha"}, {"locale", "sq"}}, "https://app.tesmaro.app"));
        // The code is taken from the sign-in service itself, so no test here depends on how the
        // printed sign-up line is worded.
        awaitTask(client.verifyOtp(kOwner, local->backend().auth().lastCode(kOwner, QStringLiteral("signup")), AuthClient::OtpType::Signup));
        company = QString::fromStdString(
            awaitTask(BackendClient::instance().rpc("create_company", {{"p_id", Repo::newId().toStdString()}, {"p_name", "Dritare Mira"}, {"p_city", "Prizren"}, {"p_phone", "044"}}))
                .get<std::string>());
        repo = std::make_unique<Repo>(company);
        // The note is there for the portal test, which checks that the customer's view leaves it
        // out.
        const Customer customer = awaitTask(repo->saveCustomer({{"name", "Arta Berisha"}, {"email", "arta@example.com"}, {"notes", "Pays late"}}));
        quoteId = awaitTask(repo->createQuote(QString::fromStdString(customer.id), QStringLiteral("Shtëpia")));
        // Tests count on these numbers: two pieces at 250 make the portal total and two production
        // units, and the unit cost of 120 must not show up in the portal's answer.
        itemId = awaitTask(repo->saveItem(Design::single(1000, 1200), {}, ItemMeta{.kind = "window"}, QStringLiteral("Dritare"), 2, 250,
                                          quoteId, SaveItemOptions{.unitCost = 120}));
    }

    // BackendClient is one instance for the whole process, so a session left in it would carry
    // over into the next test.
    void TearDown() override {
        BackendClient::instance().clearSession();
        local.reset();
    }

    // Reads the table directly instead of through the client, so it doesn't depend on who is
    // signed in and shows the row as it is at that moment. With no such quote, at(0) throws.
    [[nodiscard]] Json quoteRow() const {
        return local->backend().tables().rowsWhere("quotes", "id", Json(quoteId.toStdString())).at(0);
    }
    [[nodiscard]] std::string token() const { return quoteRow()["public_token"].get<std::string>(); }

    // Hands back the task without awaiting it, so that a test can give it to awaitFailure when a
    // refusal is expected. The p_request id that the direct calls below write out is left to
    // rpcOnce here.
    QCoro::Task<Json> emailTask(const QString &to) {
        return repo->rpcOnce<Json>(QStringLiteral("send_quote_email"), {{"p_quote", quoteId.toStdString()},
                                                                   {"p_to", to.toStdString()},
                                                                   {"p_message", "Ju lutem shikoni ofertën."},
                                                                   {"p_pdf", QByteArray("%PDF-1.7 …").toBase64().toStdString()},
                                                                   {"p_lang", "sq"}});
    }
    Json emailQuote(const QString &to) { return awaitTask(emailTask(to)); }

    // The portal runs without sign-in, with the publishable key alone.
    Json asCustomer(const char *procedure, Json params) {
        // User and token are copied before clearSession and put back after the answer, so the test
        // goes on as the owner. Somebody must be signed in when this is called, since both
        // pointers are dereferenced.
        const QString user = client.currentUser()->id;
        const QString accessToken = client.currentSession()->accessToken;
        BackendClient::instance().clearSession();
        const Json answer = awaitTask(BackendClient::instance().rpc(QString::fromLatin1(procedure), std::move(params)));
        BackendClient::instance().setSession(user, accessToken);
        return answer;
    }

    // Declared before the backend and so destroyed after it: the data file's folder outlasts the
    // program that has it open.
    QTemporaryDir folder;
    // Filled by the print callback, which holds a pointer to the fixture; it must outlive the
    // backend, hence its place before it.
    QStringList printed;
    FakePreferences prefs;
    std::unique_ptr<LocalBackend> local;
    AuthClient client;
    QString company;
    // A pointer because the company id it is built with exists only once SetUp has created the
    // company.
    std::unique_ptr<Repo> repo;
    QString quoteId;
    QString itemId;
};

TEST_F(LocalProcedures, TheQuoteEmailIsPrintedWithItsCustomerLinkAndTheQuoteIsSent) {
    // Drops what SetUp's sign-up printed, so that printed[0] below is the first line of the quote
    // e-mail.
    printed.clear();
    // The spaces around the address are deliberate: the printed line below must show it trimmed.
    EXPECT_EQ(emailQuote(QStringLiteral("  arta@example.com ")), Json({{"ok", true}}));
    ASSERT_FALSE(printed.isEmpty());
    const QString number = QString::fromStdString(quoteRow()["number"].get<std::string>());
    // In the quote's language.
    EXPECT_EQ(printed[0], QStringLiteral("E-mail to arta@example.com: Oferta %1 nga Dritare Mira").arg(number));
    EXPECT_TRUE(printed.contains(QStringLiteral("    Ju lutem shikoni ofertën.")));
    // Exactly one printed line may carry the link, and it must hold this quote's own public token.
    // On failure the whole output is shown.
    EXPECT_TRUE(printed.filter(QStringLiteral("/?oferta=") + QString::fromStdString(token())).size() == 1) << printed.join(u'\n').toStdString();
    EXPECT_EQ(quoteRow()["status"], "sent");
    EXPECT_FALSE(quoteRow()["sent_at"].is_null());
    // Clearing the printed lines leaves this record alone, so the mail from SetUp is still
    // counted.
    ASSERT_EQ(local->mail().sent().size(), 2u);  // the sign-up code, then the quote
    EXPECT_EQ(local->mail().sent()[0].subject, "Sign-up code");
    EXPECT_EQ(local->mail().sent()[0].to, kOwner);
}

TEST_F(LocalProcedures, TheQuoteEmailRefusesAnotherCompanyABadAddressAndStopsAtTheDailyLimit) {
    // Called directly rather than through emailTask, because this case and the next need
    // parameters the helper does not offer. Here only the address is bad: "arta" has no domain.
    EXPECT_EQ(awaitFailure<BackendError>(BackendClient::instance().rpc(
                  "send_quote_email", {{"p_request", Repo::newId().toStdString()}, {"p_quote", quoteId.toStdString()}, {"p_to", "arta"}, {"p_message", nullptr},
                                       {"p_pdf", QByteArray("%PDF").toBase64().toStdString()}, {"p_lang", "sq"}}))
                  .code(),
              "22023");
    // Another name for a parameter finds no procedure.
    EXPECT_EQ(awaitFailure<BackendError>(BackendClient::instance().rpc(
                  "send_quote_email", {{"p_request", Repo::newId().toStdString()}, {"p_quote_id", quoteId.toStdString()}, {"p_to", "arta@example.com"}, {"p_message", nullptr},
                                       {"p_pdf", "JVBERg=="}, {"p_lang", "sq"}}))
                  .code(),
              "PGRST202");
    // Fills the day's allowance by writing the rows straight into the table, with no mail sent.
    // With kDailyLimit rows there, the next e-mail is the first one over the limit.
    Json sent = Json::array();
    for (int i = 0; i < QuoteMail::kDailyLimit; ++i) {
        sent.push_back({{"company_id", company.toStdString()}, {"quote_id", quoteId.toStdString()}, {"recipient", "x@example.com"}});
    }
    local->backend().tables().insert("quote_emails", sent);
    printed.clear();
    // The limit is an ordinary answer with ok false, not an error as in the two cases above, so
    // emailQuote returns normally. Nothing may be printed, and the quote must stay a draft.
    EXPECT_EQ(emailQuote(QStringLiteral("arta@example.com")), Json({{"ok", false}, {"code", "limit"}}));
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(quoteRow()["status"], "draft");

    // A member of another company reaches nothing of this quote.
    BackendClient::instance().clearSession();
    // A second AuthClient, but the session it opens goes into the shared BackendClient. From the
    // verification on, calls made through repo run as this user, although repo still names the
    // first company.
    AuthClient other;
    awaitTask(other.signUp(QStringLiteral("tjeter@example.com"), kOwnerPassword, {{"full_name", "Tjetër"}}, "https://app.tesmaro.app"));
    awaitTask(other.verifyOtp(QStringLiteral("tjeter@example.com"),
                              local->backend().auth().lastCode(QStringLiteral("tjeter@example.com"), QStringLiteral("signup")),
                              AuthClient::OtpType::Signup));
    (void)awaitTask(BackendClient::instance().rpc("create_company", {{"p_id", Repo::newId().toStdString()}, {"p_name", "Tjetër"}, {"p_city", nullptr}, {"p_phone", nullptr}}));
    // The quote exists and the address is good, so the membership of the caller is what decides
    // here. The daily limit reached above must not be the answer either.
    const BackendError refused = awaitFailure<BackendError>(emailTask(QStringLiteral("arta@example.com")));
    EXPECT_EQ(refused.code(), QStringLiteral("P0002")); // as a quote that does not exist
}

TEST_F(LocalProcedures, ThePortalShowsTheRealQuoteWithoutCostsAndTheAcceptanceIsWrittenToIt) {
    // A draft is not the customer's to see yet.
    EXPECT_TRUE(asCustomer("portal_quote", {{"p_token", token()}}).is_null());
    // Sending the e-mail moves the quote from draft to sent, which opens it to the portal.
    emailQuote(QStringLiteral("arta@example.com"));

    // This read also writes: the first look by the customer turns sent into viewed, and the answer
    // already carries the new status. The row is checked for it further down.
    const Json payload = asCustomer("portal_quote", {{"p_token", token()}});
    ASSERT_TRUE(payload.is_object()) << payload.dump();
    const PortalData data = PortalData::parse(payload);
    EXPECT_EQ(data.company.name, "Dritare Mira");
    EXPECT_EQ(data.quote.status, "viewed");
    EXPECT_EQ(data.quote.title, std::optional<std::string>("Shtëpia"));
    ASSERT_EQ(data.items.size(), 1u);
    EXPECT_EQ(data.items[0].id, itemId.toStdString());
    EXPECT_EQ(data.items[0].qty, 2);
    EXPECT_DOUBLE_EQ(data.quote.total, 590);  // 2 × 250 and 18 % VAT
    EXPECT_EQ(payload["customer"]["name"], "Arta Berisha");
    EXPECT_FALSE(payload["customer"].contains("notes"));  // the company's own note on the customer
    // Searches the whole answer as text, so a cost would be found at whatever depth it was
    // embedded.
    EXPECT_EQ(payload.dump().find("unit_cost"), std::string::npos);
    EXPECT_EQ(quoteRow()["status"], "viewed");
    EXPECT_TRUE(asCustomer("portal_quote", {{"p_token", "no-such-token"}}).is_null());

    const std::string png = signaturePng().toBase64().toStdString();
    // A refused signature must leave the quote open, since the next call, with the same name and a
    // real PNG, has to succeed.
    EXPECT_EQ(asCustomer("portal_accept", {{"p_token", token()}, {"p_name", " Arta Berisha "}, {"p_signature", "bm90IGEgcG5n"}}),
              Json({{"ok", false}, {"code", "invalid"}}));
    EXPECT_EQ(asCustomer("portal_accept", {{"p_token", token()}, {"p_name", " Arta Berisha "}, {"p_signature", png}}), Json({{"ok", true}}));
    // The second acceptance comes with another name. It is turned away, and the row read below
    // must still hold the first name, trimmed of its spaces.
    EXPECT_EQ(asCustomer("portal_accept", {{"p_token", token()}, {"p_name", "Arta"}, {"p_signature", png}}),
              Json({{"ok", false}, {"code", "not_open"}}));

    // The editor reads the acceptance from the quote row.
    const QuoteRow accepted = awaitTask(repo->quote(quoteId));
    EXPECT_EQ(accepted.status, "accepted");
    EXPECT_EQ(accepted.acceptedName, std::optional<std::string>("Arta Berisha"));
    // The signature went out as base64 and comes back as the image's raw bytes.
    EXPECT_EQ(accepted.signatureData, std::optional<QByteArray>(signaturePng()));
    EXPECT_TRUE(accepted.acceptedAt.has_value());
    // Three acceptances were tried and one succeeded, so there is exactly one notification. It is
    // addressed to the owner and names the quote, by its id.
    const std::vector<Json> notes = local->backend().tables().rowsWhere("notifications", "kind", Json("quote_accepted"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["user_id"], client.currentUser()->id.toStdString());
    EXPECT_EQ(notes[0]["data"]["quote_id"], quoteId.toStdString());
}

TEST_F(LocalProcedures, ADeclineIsWrittenWithItsReasonAndOnlyAnOpenQuoteIsDeclined) {
    // The quote is still a draft, so the decline is refused. The call goes out under the owner's
    // session, directly, because awaitFailure needs the task itself and asCustomer awaits its own.
    EXPECT_EQ(awaitFailure<BackendError>(BackendClient::instance().rpc("portal_decline", {{"p_token", token()}, {"p_reason", ""}})).code(),
              "P0001");
    emailQuote(QStringLiteral("arta@example.com"));
    // A successful decline answers null, unlike portal_accept with its ok object, so the outcome
    // has to be read from the row.
    EXPECT_TRUE(asCustomer("portal_decline", {{"p_token", token()}, {"p_reason", "  Too dear "}}).is_null());
    EXPECT_EQ(quoteRow()["status"], "rejected");
    EXPECT_EQ(quoteRow()["rejected_reason"], "Too dear");
    EXPECT_EQ(local->backend().tables().rowsWhere("notifications", "kind", Json("quote_declined")).size(), 1u);
    // The quote is already rejected, so this throws. The exception leaves asCustomer before it
    // restores the session, so a step added after this line would run signed out.
    EXPECT_ANY_THROW(asCustomer("portal_decline", {{"p_token", token()}, {"p_reason", ""}}));
}

TEST_F(LocalProcedures, TheLastMemberTakesTheCompanyAndItsRowsWithThem) {
    // The owner is the only member the fixture creates, so deleting her account leaves the company
    // with nobody.
    awaitTask(BackendClient::instance().rpc("delete_my_account", Json::object()));
    const std::string id = company.toStdString();
    for (const char *table : {"companies", "memberships", "customers", "quotes", "quote_items", "quote_item_costs", "systems", "articles"}) {
        // The companies table is searched by its own id, the others by company_id. One side is
        // made a std::string so that the texts are compared and not the pointers.
        const QString column = table == std::string("companies") ? QStringLiteral("id") : QStringLiteral("company_id");
        EXPECT_TRUE(local->backend().tables().rowsWhere(QString::fromLatin1(table), column, Json(id)).empty()) << table;
    }
}

// Order numbers restart per company, so a second company's first order is P-0001 too: its unit
// codes carry the company's prefix, every scan finds its own unit, and a position and its order
// follow their least advanced unit. The data file keeps the prefixes and the count of numbers.
TEST_F(LocalProcedures, ASecondCompanySendsItsFirstQuoteToProductionAndScansItsUnits) {
    // The caller chooses the order's id and the procedure answers it. The position has a quantity
    // of 2, so this order gets two units.
    const QString firstOrder = awaitTask(repo->rpc<QString>(QStringLiteral("quote_to_order"), {{"p_quote", quoteId.toStdString()}, {"p_order", Repo::newId().toStdString()}}));

    const QString second = QStringLiteral("besa@example.com");
    // The same client signs up the second owner, so from her verification on the shared session is
    // hers. Calls through repo would run as her until the first owner signs in again below.
    awaitTask(client.signUp(second, kOwnerPassword, {{"full_name", "Besa Krasniqi"}, {"locale", "sq"}}, "https://app.tesmaro.app"));
    awaitTask(client.verifyOtp(second, local->backend().auth().lastCode(second, QStringLiteral("signup")), AuthClient::OtpType::Signup));
    const QString theirs = QString::fromStdString(
        awaitTask(BackendClient::instance().rpc("create_company", {{"p_id", Repo::newId().toStdString()}, {"p_name", "Dyer Besa"},
                                                                   {"p_city", "Pejë"}, {"p_phone", "045"}}))
            .get<std::string>());
    const Repo theirRepo(theirs);
    const QString theirQuote = awaitTask(theirRepo.createQuote(std::nullopt, QStringLiteral("Dyqani")));
    (void)awaitTask(theirRepo.saveItem(Design::single(900, 2100), {}, ItemMeta{.kind = "door"}, QStringLiteral("Derë"), 1, 400, theirQuote,
                                       SaveItemOptions{}));
    // One door makes one unit, so this order's status follows that single unit.
    const QString secondOrder = awaitTask(theirRepo.rpc<QString>(QStringLiteral("quote_to_order"), {{"p_quote", theirQuote.toStdString()}, {"p_order", Repo::newId().toStdString()}}));

    // Reads the table directly, so both companies' orders can be looked up whoever is signed in.
    const auto ordersNumber = [&](const QString &id) {
        return local->backend().tables().rowsWhere("orders", "id", Json(id.toStdString())).at(0).at("number").get<std::string>();
    };
    EXPECT_EQ(ordersNumber(firstOrder), "P-0001");
    EXPECT_EQ(ordersNumber(secondOrder), "P-0001");
    std::set<std::string> codes;
    for (const Json &unit : local->backend().tables().rows("units")) codes.insert(unit.at("code").get<std::string>());
    // A code is put together from company prefix, order number, position and a count within the
    // position. The first order's two windows are C1-P-0001-P1-1 and C1-P-0001-P1-2; the door
    // differs from the first of them only in its prefix.
    EXPECT_EQ(codes, (std::set<std::string>{"C1-P-0001-P1-1", "C1-P-0001-P1-2", "C2-P-0001-P1-1"}));

    // Answers an empty string when the scan was accepted and the error code when it was refused,
    // so both outcomes are compared the same way. An exception of another type still fails the
    // test.
    const auto scan = [&](const Repo &by, const char *code, const char *status) -> QString {
        try {
            awaitTask(by.rpc<void>(QStringLiteral("scan_unit"), {{"p_code", code}, {"p_status", status}}));
        } catch (const BackendError &error) {
            return error.code();
        }
        return {};
    };
    EXPECT_EQ(scan(theirRepo, "C2-P-0001-P1-1", "cutting"), QString());
    EXPECT_EQ(scan(theirRepo, "C1-P-0001-P1-1", "cutting"), QStringLiteral("P0002")); // as a code nobody was given
    // The first owner's units can only be scanned under her own session, which the second sign-up
    // replaced.
    awaitTask(client.signInWithPassword(kOwner, kOwnerPassword));
    EXPECT_EQ(scan(*repo, "C1-P-0001-P1-1", "welding"), QString());
    // Gives the position's status first, then the order's. Taking the first position is enough
    // because each order here has one.
    const auto statuses = [&](const QString &order) {
        const Json row = local->backend().tables().rowsWhere("orders", "id", Json(order.toStdString())).at(0);
        const Json item = local->backend().tables().rowsWhere("order_items", "order_id", Json(order.toStdString())).at(0);
        return item.at("status").get<std::string>() + " " + row.at("status").get<std::string>();
    };
    // One unit is at welding and the other still new, so position and order both stay new.
    EXPECT_EQ(statuses(firstOrder), "new new");
    // The units now stand at welding and cutting. Cutting is the less advanced, so both statuses
    // move to it and not to welding.
    EXPECT_EQ(scan(*repo, "C1-P-0001-P1-2", "cutting"), QString());
    EXPECT_EQ(statuses(firstOrder), "cutting cutting");
    // This order reached cutting with its own single scan; the refused scan and those of the other
    // company have not moved it.
    EXPECT_EQ(statuses(secondOrder), "cutting cutting");

    // After a restart the third company still gets a prefix of its own, and the first company's
    // next quote a number of its own.
    const QString file = folder.filePath(QStringLiteral("backend.sqlite"));
    BackendClient::instance().clearSession();
    // The old backend has to be gone before the new one is built: the assignment alone would
    // construct the second on the same file while the first still had it open.
    local.reset();
    // It is never started, since nothing is called over the network from here on: constructing it
    // loads the tables from the file.
    local = std::make_unique<LocalBackend>(LocalBackend::Options{.dataFile = file, .port = 0, .print = {}, .verbose = false});
    std::set<std::string> prefixes;
    for (const Json &row : local->backend().tables().rows("unit_prefixes")) prefixes.insert(row.at("prefix").get<std::string>());
    EXPECT_EQ(prefixes, (std::set<std::string>{"C1", "C2"}));
    std::set<std::string> counted;
    for (const Json &row : local->backend().tables().rows("number_counters")) {
        // The counters of both companies share one table, so only the first company's are
        // collected. Each becomes its name and last number, as in "orders.number 1" after one
        // order.
        if (row.at("company_id") == company.toStdString()) counted.insert(row.at("name").get<std::string>() + " " + row.at("last").dump());
    }
    EXPECT_EQ(counted, (std::set<std::string>{"orders.number 1", "quotes.number 1"}));
}

// A data file written before the cost rows lost their id: the rows load without it, and the file
// keeps them once, under their article.
TEST(LocalBackendFile, CostRowsStoredUnderAnIdAreStoredAgainUnderTheirKey) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("backend.sqlite"));
    const Json old{{"id", "6f1c1e52-3c1b-4a57-9a53-5d1d2b6c0d11"},
                   {"company_id", "0b7e2a7c-1d2e-4f3a-8b9c-0d1e2f3a4b5c"},
                   {"article_id", "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f"},
                   {"cost_price", 2.5}};
    // Writes the row under its id, as table, key and data. The temporary store is destroyed at the
    // end of this statement, before the backend opens the file.
    TableStore(file).save({{QStringLiteral("article_costs"), QString::fromStdString(old["id"].get<std::string>()), old}});
    Json current = old;
    current.erase("id");
    {
        // Constructing the backend is what loads and rewrites the rows. The block ends its life
        // before the file is read again.
        LocalBackend local(LocalBackend::Options{.dataFile = file});
        EXPECT_EQ(local.backend().tables().rows("article_costs"), std::vector<Json>{current});
    }
    // Read from the file by a fresh store, without the backend. Had the entry under the old id
    // been left beside the new one, there would be two rows here.
    EXPECT_EQ(TableStore(file).rows()[QStringLiteral("article_costs")], std::vector<Json>{current});
}

} // namespace
} // namespace tesmaro::test
