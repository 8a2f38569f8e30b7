// The local backend as the program runs it: what a user writes is on disk before it is
// acknowledged and is there again after a restart, sign-ins survive it, secrets are never stored
// in the clear, and server functions that need outside services say so.
#include "data/backend/auth_client.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "tests/support/await_task.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/wait_until.h"
#include "server/local/local_backend.h"
#include "server/local/sign_in_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace tesmaro::test {
namespace {

const QString kDea = QStringLiteral("dea@example.com");

// The data file opened as another program would, to write what a file of before held.
class BackendFile {
public:
    explicit BackendFile(const QString &path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~BackendFile() { sqlite3_close_v2(_db); }
    BackendFile(const BackendFile &) = delete;
    BackendFile &operator=(const BackendFile &) = delete;

    // Runs the statement with its text parameters; answers the first column of each row.
    QList<QByteArray> run(const char *sql, const QList<QByteArray> &params = {}) {
        QList<QByteArray> rows;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(_db);
            return rows;
        }
        for (int i = 0; i < params.size(); ++i) {
            sqlite3_bind_text64(statement, i + 1, params[i].constData(), sqlite3_uint64(params[i].size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            rows << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), sqlite3_column_bytes(statement, 0));
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(_db);
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3 *_db = nullptr;
};

// The JSON text of a stored row with one member's value replaced by a text as it stands.
QByteArray withMemberText(const QByteArray &row, const char *member, const QByteArray &text) {
    Json value = Json::parse(row.toStdString());
    value[member] = "@member@";
    return QByteArray::fromStdString(value.dump()).replace("\"@member@\"", text);
}

QByteArray objectsNested(int levels) {
    return QByteArray("{\"a\":").repeated(levels) + "1" + QByteArray(levels, '}');
}
const QString kDeaPassword = QStringLiteral("dritare-2026");

class LocalBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        open();
    }

    void TearDown() override {
        BackendClient::instance().clearSession();
        local.reset();
    }

    // Starts the local backend on the data file, as the program does at each start.
    void open(bool verbose = false) {
        local.reset();
        local = std::make_unique<LocalBackend>(LocalBackend::Options{
            .dataFile = dataFile(), .port = 0, .print = [this](const QString &line) { printed << line; }, .verbose = verbose});
        ASSERT_TRUE(local->start());
        local->backend().connectClient();
    }

    [[nodiscard]] QString dataFile() const { return folder.filePath(QStringLiteral("data/backend.sqlite")); }

    // Dea signs up with the code the backend printed and sets up her company; answers its id.
    QString signUpWithACompany(AuthClient &client) {
        awaitTask(client.signUp(kDea, kDeaPassword, {{"full_name", "Dea Krasniqi"}, {"locale", "sq"}}, "https://app.tesmaro.app"));
        const QString line = printed.filter(QStringLiteral("Sign-up code for dea@example.com")).value(0);
        EXPECT_FALSE(line.isEmpty()) << printed.join(u'\n').toStdString();
        awaitTask(client.verifyOtp(kDea, line.section(QStringLiteral(": "), 1, 1).left(6), AuthClient::OtpType::Signup));
        return QString::fromStdString(
            awaitTask(BackendClient::instance().rpc("create_company", {{"p_id", Repo::newId().toStdString()}, {"p_name", "Dritare Dea"}, {"p_city", "Pejë"}, {"p_phone", "049"}}))
                .get<std::string>());
    }

    QTemporaryDir folder;
    QStringList printed;
    FakePreferences prefs;
    std::unique_ptr<LocalBackend> local;
};

TEST_F(LocalBackendTest, WhatAUserWroteIsThereAgainAfterARestartAndTheSignInHolds) {
    AuthClient client;
    const QString company = signUpWithACompany(client);
    const Repo repo(company);
    const Customer ana = awaitTask(repo.saveCustomer({{"name", "Ana"}, {"city", "Pejë"}}));
    const Customer besa = awaitTask(repo.saveCustomer({{"name", "Besa"}}));
    awaitTask(repo.saveCustomer({{"name", "Ana Vila"}}, QString::fromStdString(ana.id)));
    awaitTask(repo.deleteCustomer(QString::fromStdString(besa.id)));
    const std::vector<Json> customers = local->backend().tables().rows("customers");
    const std::vector<Json> memberships = local->backend().tables().rows("memberships");
    const QString token = client.currentSession()->accessToken;
    const QString refresh = client.currentSession()->refreshToken;

    open();

    EXPECT_EQ(local->backend().tables().rows("customers"), customers);
    EXPECT_EQ(local->backend().tables().rows("memberships"), memberships);
    // The session of before the restart still reads the company's rows and still refreshes.
    BackendClient::instance().setSession(client.currentUser()->id, token);
    const std::vector<Customer> read = awaitTask(repo.customers());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Ana Vila");
    EXPECT_EQ(read[0].city, std::optional<std::string>("Pejë"));
    EXPECT_EQ(local->backend().auth().tokenState(token), SignInService::TokenState::Valid);
    awaitTask(client.refreshSession());
    EXPECT_NE(client.currentSession()->refreshToken, refresh);
    // And the password signs in again.
    AuthClient again;
    awaitTask(again.signInWithPassword(kDea, kDeaPassword));
    EXPECT_EQ(again.currentUser()->id, client.currentUser()->id);
}

TEST_F(LocalBackendTest, VerboseLinesShowTheRequestAsItCameAndItsStatus) {
    open(true);
    // URL escapes hold what reads like a placeholder ("%2F"): the line is printed as it came.
    const QByteArray target = "/rest/v1/quotes?select=*&title=eq.https%3A%2F%2Fapp%2F";
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl::fromEncoded(local->url().toEncoded() + target));
    request.setRawHeader("apikey", BackendServer::kKey);
    QNetworkReply *reply = network.get(request);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    ASSERT_GT(status, 0);
    EXPECT_TRUE(printed.contains(QStringLiteral("GET %1 %2").arg(QString::fromLatin1(target), QString::number(status))))
        << printed.join(u'\n').toStdString();
}

// A change is on disk before it is answered: the program killed outright (SIGKILL) right after
// its answers still has every change it acknowledged when it starts again.
TEST_F(LocalBackendTest, NothingAcknowledgedIsLostWhenTheProgramIsKilled) {
    const std::string company = Repo::newId().toStdString();
    const QString dea = local->backend().auth().addUser(kDea, kDeaPassword);
    local->backend().tables().insert("companies", {{"id", company}, {"name", "Dritare Dea"}});
    local->backend().tables().insert(
        "memberships", {{"company_id", company}, {"user_id", dea.toStdString()}, {"role", "owner"}, {"is_active", true}});
    local.reset();

    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tesmaro-local-backend"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const QString urlFile = folder.filePath(QStringLiteral("url"));
    QProcess process;
    process.start(program, {QStringLiteral("--data"), dataFile(), QStringLiteral("--url-file"), urlFile});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(urlFile).size() > 0; }, 10000));
    QFile url(urlFile);
    ASSERT_TRUE(url.open(QIODevice::ReadOnly));
    BackendClient::setup(QUrl(QString::fromUtf8(url.readAll()).trimmed()), QString::fromLatin1(BackendServer::kKey));
    AuthClient client;
    awaitTask(client.signInWithPassword(kDea, kDeaPassword));
    const Repo repo(QString::fromStdString(company));
    std::vector<std::string> acknowledged;
    for (int i = 0; i < 12; ++i) {
        const Customer saved = awaitTask(repo.saveCustomer({{"name", "Klient " + std::to_string(i)}}));
        acknowledged.push_back(saved.id);
        if (i % 4 == 3) awaitTask(repo.saveCustomer({{"name", "Klienti " + std::to_string(i)}}, QString::fromStdString(saved.id)));
    }
    process.kill();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    open();
    const std::vector<Json> stored = local->backend().tables().rows("customers");
    ASSERT_EQ(stored.size(), acknowledged.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i]["id"], acknowledged[i]);
        EXPECT_EQ(stored[i]["name"], (i % 4 == 3 ? "Klienti " : "Klient ") + std::to_string(i));
    }
}

TEST_F(LocalBackendTest, ARefusedRequestStoresNothing) {
    AuthClient client;
    const Repo repo(signUpWithACompany(client));
    const Customer ana = awaitTask(repo.saveCustomer({{"name", "Ana"}}));
    // Two rows in one request, the second a duplicate of the first: neither is kept.
    const std::string twin = Repo::newId().toStdString();
    const std::string company = repo.companyId().toStdString();
    const auto refused = awaitFailure<BackendError>(BackendClient::instance().from("customers").insert(
        Json::array({{{"id", twin}, {"company_id", company}, {"name", "Besa"}},
                     {{"id", twin}, {"company_id", company}, {"name", "Twin"}}})));
    EXPECT_EQ(refused.code(), "23505");
    open();
    ASSERT_EQ(local->backend().tables().rows("customers").size(), 1u);
    EXPECT_EQ(local->backend().tables().rows("customers")[0]["name"], "Ana");
}

TEST_F(LocalBackendTest, AChangeThatCannotBeStoredIsRefusedAndNotKept) {
    AuthClient client;
    const Repo repo(signUpWithACompany(client));
    local->backend().tables().setPersistence([](const std::vector<RestTables::Change> &) {
        throw std::runtime_error("the disk is full");
    });
    const auto error = awaitFailure<BackendError>(repo.saveCustomer({{"name", "Ana"}}));
    EXPECT_EQ(error.status(), 503);
    EXPECT_TRUE(local->backend().tables().rows("customers").empty());
}

TEST_F(LocalBackendTest, TheFileIsTheOwnersAndHoldsNoSecretInTheClear) {
    AuthClient client;
    signUpWithACompany(client);
    const QString token = client.currentSession()->accessToken;
    const QString refresh = client.currentSession()->refreshToken;
    local.reset();  // closed: the write-ahead log is folded into the file
    QFile file(dataFile());
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("dea@example.com"));
    for (const QString &secret : {kDeaPassword, token, refresh}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
    }
}

TEST_F(LocalBackendTest, ADeletedAccountIsGoneForGoodAndTheOnlyOwnerOfATeamMustHandItOverFirst) {
    AuthClient client;
    const QString company = signUpWithACompany(client);
    const QString dea = client.currentUser()->id;
    const QString besa = local->backend().auth().addUser(QStringLiteral("besa@example.com"), kDeaPassword);
    local->backend().tables().insert("memberships", {{"company_id", company.toStdString()},
                                                     {"user_id", besa.toStdString()},
                                                     {"role", "sales"},
                                                     {"is_active", true}});
    const auto refused = awaitFailure<BackendError>(BackendClient::instance().rpc("delete_my_account", Json::object()));
    EXPECT_TRUE(QString::fromUtf8(refused.what()).contains(QStringLiteral("transfer_ownership_first"))) << refused.what();
    EXPECT_TRUE(local->backend().auth().userIdOf(kDea).has_value());

    local->backend().tables().update("memberships", "user_id", besa.toStdString(), {{"is_active", false}});
    awaitTask(BackendClient::instance().rpc("delete_my_account", Json::object()));
    open();
    EXPECT_FALSE(local->backend().auth().userIdOf(kDea).has_value());
    for (const char *table : {"profiles", "memberships"}) {
        for (const Json &row : local->backend().tables().rows(table)) {
            EXPECT_NE(row.value(table == std::string("profiles") ? "id" : "user_id", ""), dea.toStdString()) << table;
        }
    }
    AuthClient again;
    EXPECT_ANY_THROW(awaitTask(again.signInWithPassword(kDea, kDeaPassword)));
}

// A file of before kept the sign-in state as one JSON value, rewritten whole on every change: at
// the first start it becomes rows, written one by one from then on, and every user and session
// of it goes on.
TEST_F(LocalBackendTest, AFileOfBeforeKeepsItsUsersAndSessionsInRowsOfTheirOwn) {
    local.reset();
    BackendServer before;
    const QString dea = before.auth().addUser(kDea, kDeaPassword, {{"full_name", "Dea Krasniqi"}});
    const SignInService::Session session = before.auth().sessionFor(kDea);
    Json state = before.auth().state();
    for (auto &[token, each] : state["refresh"].items()) each.erase("revoked_at");
    BackendFile(dataFile()).run("INSERT INTO state(name, value) VALUES('auth', ?1)", {QByteArray::fromStdString(state.dump())});

    for (int start = 0; start < 2; ++start) {
        open();
        EXPECT_EQ(local->backend().auth().tokenState(session.accessToken), SignInService::TokenState::Valid) << start;
        EXPECT_EQ(local->backend().auth().metadataOf(kDea), Json({{"full_name", "Dea Krasniqi"}}));
        AuthClient client;
        awaitTask(client.signInWithPassword(kDea, kDeaPassword));
        EXPECT_EQ(client.currentUser()->id, dea);
        local.reset();
        BackendFile file(dataFile());
        EXPECT_TRUE(file.run("SELECT name FROM state").isEmpty());
        EXPECT_EQ(file.run("SELECT key FROM sign_in_store WHERE kind = 'users'"), QList<QByteArray>{dea.toUtf8()});
    }
    // The session of before refreshes.
    open();
    HttpRequest refresh;
    refresh.method = "POST";
    refresh.target = "/auth/v1/token?grant_type=refresh_token";
    refresh.headers = {{"apikey", BackendServer::kKey}};
    refresh.body = QByteArray::fromStdString(Json{{"refresh_token", session.refreshToken.toStdString()}}.dump());
    EXPECT_EQ(local->backend().auth().handle(refresh).status, 200);
}

// The whole sign-in state of a file of before, whose user data a version without a limit on depth
// took in nested far too deep: the user stays, with no data, and nothing deeper than the limit is
// ever built (building it ended the checking build).
TEST_F(LocalBackendTest, AFileOfBeforeWithUserDataNestedTooDeepKeepsTheUserWithNoData) {
    local.reset();
    BackendServer before;
    const QString dea = before.auth().addUser(kDea, kDeaPassword, {{"full_name", "Dea Krasniqi"}});
    Json state = before.auth().state();
    state["users"][0]["metadata"] = "@member@";
    const QByteArray text = QByteArray::fromStdString(state.dump()).replace("\"@member@\"", objectsNested(100000));
    BackendFile(dataFile()).run("INSERT INTO state(name, value) VALUES('auth', ?1)", {text});
    open();
    EXPECT_EQ(local->backend().auth().metadataOf(kDea), Json::object());
    AuthClient client;
    awaitTask(client.signInWithPassword(kDea, kDeaPassword));
    EXPECT_EQ(client.currentUser()->id, dea);
}

// A value nested deeper than any backend takes in, which a file of before may hold (such a value
// ended the program whenever it was read): at the start it is cleared, with a line that says so,
// and the rest of its row and of the file serves on.
TEST_F(LocalBackendTest, AValueNestedTooDeepInAFileOfBeforeIsClearedAtTheStart) {
    AuthClient client;
    const QString company = signUpWithACompany(client);
    const QString dea = client.currentUser()->id;
    local.reset();
    {
        BackendFile file(dataFile());
        const QByteArray row = file.run("SELECT data FROM row_store WHERE tbl = 'companies'").value(0);
        file.run("UPDATE row_store SET data = ?1 WHERE tbl = 'companies'", {withMemberText(row, "onboarding", objectsNested(30000))});
        const QByteArray user = file.run("SELECT data FROM sign_in_store WHERE kind = 'users'").value(0);
        file.run("UPDATE sign_in_store SET data = ?1 WHERE kind = 'users'", {withMemberText(user, "metadata", objectsNested(100000))});
    }
    printed.clear();
    open();
    EXPECT_EQ(printed.filter(QStringLiteral("nested deeper than 512 levels: it is cleared")),
              QStringList({QStringLiteral("The stored value of companies.onboarding in the row %1 was nested deeper than 512 levels: it is cleared").arg(company),
                           QStringLiteral("The stored value of users.metadata in the row %1 was nested deeper than 512 levels: it is cleared").arg(dea)}))
        << printed.join(u'\n').toStdString();
    AuthClient again;
    awaitTask(again.signInWithPassword(kDea, kDeaPassword));
    EXPECT_EQ(local->backend().auth().metadataOf(kDea), Json::object());
    const std::vector<Json> companies = awaitTask(BackendClient::instance().from("companies").select("name,onboarding").list());
    ASSERT_EQ(companies.size(), 1U);
    EXPECT_EQ(companies[0], Json({{"name", "Dritare Dea"}, {"onboarding", nullptr}}));
    // Cleared in the file too: the next start says nothing.
    printed.clear();
    open();
    EXPECT_TRUE(printed.filter(QStringLiteral("nested deeper")).isEmpty()) << printed.join(u'\n').toStdString();
}

// A data file of before kept the costs of a position's add-on lines, which every role with quotes
// reads, and a planned cost of 0 that stood for an unknown one: at the next start neither is there,
// in the answers or in the file.
TEST_F(LocalBackendTest, AFileOfBeforeKeepsNoCostInAddOnLinesAndNoZeroForAnUnknownCost) {
    AuthClient client;
    const QString company = signUpWithACompany(client);
    const std::string quote = Repo::newId().toStdString();
    const std::string item = Repo::newId().toStdString();
    awaitTask(BackendClient::instance().rpc(
        "create_quote_with_id", {{"p_id", quote}, {"p_company", company.toStdString()}, {"p_customer", nullptr}, {"p_title", nullptr}}));
    const Json sill = Json::array({{{"kind", "sill"}, {"name", "Prag"}, {"qty", 1}, {"unit", "m"}, {"price", 20}}});
    awaitTask(BackendClient::instance().rpc(
        "save_quote_item", {{"p_quote", quote},
                            {"p_item", {{"id", item}, {"quote_id", quote}, {"position", "P1"}, {"qty", 1}, {"unit_price", 100}, {"extras", sill}}},
                            {"p_cost", {{"item_id", item}, {"company_id", company.toStdString()}, {"unit_cost", 30}, {"bom", Json::array()}}}}));
    local.reset();
    {
        BackendFile file(dataFile());
        Json position = Json::parse(file.run("SELECT data FROM row_store WHERE tbl = 'quote_items'").value(0).toStdString());
        position["extras"][0]["cost"] = 9.5;
        file.run("UPDATE row_store SET data = ?1 WHERE tbl = 'quote_items'", {QByteArray::fromStdString(position.dump())});
        Json cost = Json::parse(file.run("SELECT data FROM row_store WHERE tbl = 'quote_item_costs'").value(0).toStdString());
        cost["unit_cost"] = 0;
        file.run("UPDATE row_store SET data = ?1 WHERE tbl = 'quote_item_costs'", {QByteArray::fromStdString(cost.dump())});
    }
    open();
    AuthClient again;
    awaitTask(again.signInWithPassword(kDea, kDeaPassword));
    const std::vector<Json> positions = awaitTask(BackendClient::instance().from("quote_items").select("extras").list());
    ASSERT_EQ(positions.size(), 1U);
    EXPECT_EQ(positions[0]["extras"], sill);
    const std::vector<Json> costs = awaitTask(BackendClient::instance().from("quote_item_costs").select("unit_cost").list());
    ASSERT_EQ(costs.size(), 1U);
    EXPECT_TRUE(costs[0]["unit_cost"].is_null()) << costs[0].dump();
    local.reset();
    BackendFile file(dataFile());
    EXPECT_FALSE(file.run("SELECT data FROM row_store WHERE tbl = 'quote_items'").value(0).contains("\"cost\""));
    EXPECT_TRUE(Json::parse(file.run("SELECT data FROM row_store WHERE tbl = 'quote_item_costs'").value(0).toStdString())["unit_cost"].is_null());
}

// The program keeps nothing per call (the calls' parameters, the e-mails it printed), but the id
// of a call that must happen once stays, so that its repeat, even after a restart, answers the
// first answer and sends nothing.
TEST_F(LocalBackendTest, NothingIsKeptPerCallButTheIdsOfCallsThatHappenOnce) {
    AuthClient client;
    const Repo repo(signUpWithACompany(client));
    const Customer arta = awaitTask(repo.saveCustomer({{"name", "Arta"}, {"email", "arta@example.com"}}));
    const QString quote = awaitTask(repo.createQuote(QString::fromStdString(arta.id), QStringLiteral("Shtëpia")));
    for (int i = 0; i < 20; ++i) {
        awaitTask(repo.saveItem(Design::single(1000 + i, 1200), {}, ItemMeta{.kind = "window"}, QStringLiteral("Dritare"), 1, 250, quote));
    }
    const Json call{{"p_request", Repo::newId().toStdString()},
                    {"p_quote", quote.toStdString()},
                    {"p_to", "arta@example.com"},
                    {"p_message", "Oferta"},
                    {"p_pdf", QByteArray("%PDF-1.7").toBase64().toStdString()},
                    {"p_lang", "sq"}};
    const auto mailsToArta = [this] { return printed.filter(QStringLiteral("E-mail to arta@example.com")).size(); };
    const Json first = awaitTask(BackendClient::instance().rpc("send_quote_email", call));
    EXPECT_EQ(first, Json({{"ok", true}}));
    EXPECT_EQ(awaitTask(BackendClient::instance().rpc("send_quote_email", call)), first);
    EXPECT_EQ(mailsToArta(), 1);
    EXPECT_TRUE(local->mail().sent().empty());
    EXPECT_TRUE(local->backend().auth().mailbox().empty());
    EXPECT_TRUE(local->backend().requests().empty());
    const QString token = client.currentSession()->accessToken;
    open();
    BackendClient::instance().setSession(client.currentUser()->id, token);
    EXPECT_EQ(awaitTask(BackendClient::instance().rpc("send_quote_email", call)), first);
    EXPECT_EQ(mailsToArta(), 1);
}

TEST_F(LocalBackendTest, ServerFunctionsThatNeedOutsideServicesSaySo) {
    AuthClient client;
    signUpWithACompany(client);
    const auto error = awaitFailure<BackendError>(BackendClient::instance().invoke("social", {{"action", "status"}}));
    EXPECT_EQ(error.status(), 501);
    EXPECT_EQ(error.code(), "not_available_locally");
    EXPECT_TRUE(error.message().contains(QStringLiteral("local backend"))) << error.what();
    // The sketch reading answers in its own terms, which the quote editor shows as not switched on.
    const Json reading = awaitTask(BackendClient::instance().invoke("read-sketch", {{"image", "AA=="}, {"media_type", "image/png"}}));
    EXPECT_EQ(reading.value("ok", Json()), false);
    EXPECT_EQ(reading.value("error", Json()), "not_configured");
    EXPECT_TRUE(QString::fromStdString(reading.value("message", "")).contains(QStringLiteral("local backend")));
}

} // namespace
} // namespace tesmaro::test
