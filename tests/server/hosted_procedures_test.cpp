// The remote procedures of the migrations compute what the local backend's do: one worked example
// from a new company to its paid invoice and the customer's acceptance, each call sent to both
// backends by the same users, with the same outcome (the answer or the refusal's code) and the
// same rows afterwards (compared by their columns, since the rows a procedure makes get ids of
// their own on each side).
#include "server/local/admin_procedures.h"
#include "server/local/company_procedures.h"
#include "server/local/invoice_procedures.h"
#include "server/local/local_backend.h"
#include "server/local/portal_procedures.h"
#include "app/build_settings.h"
#include "server/local/mail_out.h"
#include "server/local/purchase_procedures.h"
#include "server/local/quote_mail.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"
#include "server/local/team_procedures.h"
#include "server/local/sign_in_service.h"
#include "tests/server/support/db_test.h"
#include "tests/server/support/postgres_cluster.h"
#include "tests/support/named_ids.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace tesmaro::test {
namespace {

// A value as both backends are compared on: numbers by their value, objects with their keys sorted.
Json canonical(const Json &value) {
    // Printing at six fixed decimals makes 2, 2.0 and 2.000000 one text, "2.000000", whether a
    // side held an integer or a float. The result is a string, so a number on one side also equals
    // that same text on the other, and differences beyond the sixth decimal disappear.
    if (value.is_number()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", value.get<double>());
        return text;
    }
    // The order of elements is kept, so two lists with the same elements in another order still
    // differ. Where the order depends on each backend's own clock, the caller passes the result
    // through listsSorted.
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &element : value) out.push_back(canonical(element));
        return out;
    }
    // Going through a std::map gives the keys one alphabetical order before dump() turns the
    // object into text. Without it, two equal objects whose keys were written in different orders
    // could dump to different strings.
    if (value.is_object()) {
        std::map<std::string, Json> sorted;
        for (const auto &[key, element] : value.items()) sorted[key] = canonical(element);
        Json out = Json::object();
        for (auto &[key, element] : sorted) out[key] = std::move(element);
        return out;
    }
    return value;
}

// A numeric column arrives as a JSON number from the local backend and as text from to_jsonb of
// a numeric: both are read as numbers.
Json numberIfNumeric(const Json &value) {
    // Values that are not strings pass through unchanged: numbers, null, booleans and nested
    // objects. Only text is a candidate for the conversion.
    if (!value.is_string()) return value;
    const QString text = QString::fromStdString(value.get<std::string>());
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Text is converted when the whole of it parses as a number: "120.50" becomes 120.5, while
    // "1.4.0" fails to parse and stays text. Text with a minus sign stays text in any case. A
    // digits-only value of a text column is converted too, but only on the database's side,
    // because the local rows do not pass through here; a value such as "42" in a compared text
    // column would then show up as a difference.
    return ok && !text.contains(u'-') ? Json(number) : value;
}

// The rows of a table as compared: the columns named, each row one line, the lines sorted.
std::string snapshot(const std::vector<Json> &rows, std::initializer_list<const char *> columns) {
    std::vector<std::string> lines;
    for (const Json &row : rows) {
        // A column that a row lacks is read as null, so a row without the key and a row with an
        // explicit null compare as equal. This also means that a column name misspelt in a test
        // compares null with null and checks nothing.
        Json picked = Json::object();
        for (const char *column : columns) picked[column] = canonical(row.value(column, Json()));
        lines.push_back(picked.dump());
    }
    // Sorting removes the order in which each backend happens to return its rows. Equal lines are
    // not merged, so a row that exists twice on one side and once on the other still makes the two
    // texts differ.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &line : lines) out += line + "\n";
    return out;
}

// One shape for the outcome of either backend, so that call() can compare them. After a success
// value is the procedure's answer; after a refusal it holds the local error body or the database's
// message and serves the failure output. The fields about status and body describe the local side,
// and returnsVoid the database side.
struct Answer {
    std::string code; // empty on success
    Json value;
    // The local backend's status and body; whether the database's procedure returns nothing.
    int status = 0;
    bool emptyBody = false;
    bool returnsVoid = false;
};

// A procedure's parameters with the client's id of the call, for those that happen once.
Json once(Json params, const std::string &request) {
    // The parameters come in by value, so the caller's object keeps its own id. Tests use this to
    // derive further calls from one set of parameters: with the old id, the backend would take the
    // derived call for a repeat instead of judging its values.
    params["p_request"] = request;
    return params;
}

class HostedProcedures : public DbTest {
public:
    static void SetUpTestSuite() {
        // The base class sets the suite up first, and only then is available() asked; without a
        // database nothing is cleared.
        DbTest::SetUpTestSuite();
        if (available()) clearDatabase();
    }
    static void TearDownTestSuite() {
        // The tables are emptied while the base class's set-up is still in place, so that the rows
        // of the last test do not stay behind for the suites that follow.
        if (available()) clearDatabase();
        DbTest::TearDownTestSuite();
    }

protected:
    // Each test starts from an empty database, as its local backend does.
    void SetUp() override {
        // The base set-up comes first, since the two steps after it use the database connection.
        // The local backend needs no clearing: googletest builds a new fixture object, and with it
        // a new backend, for each test.
        DbTest::SetUp();
        clearDatabase();
        // The deployment's setting that the customer link is made of.
        db().exec("select set_config('tesmaro.web_app_url', $1, false)", {BuildSettings::webAppUrl().toStdString()});
    }

    // A name of its own for the base class's clearing, used by the suite's set-up and tear-down
    // and by each test's SetUp.
    static void clearDatabase() { clearTables(); }

    // A user of both backends with the same id.
    QString addUser(const char *email) {
        // The local sign-in service makes the id, and the database row below takes it over. Ids of
        // users can therefore be compared directly between the backends, unlike the ids that each
        // side makes for its own rows.
        const QString id = auth.addUser(QString::fromLatin1(email), QStringLiteral("procedure-pass-1"));
        // The session's token is kept under the user's id, because callLocal is given only the id
        // and has to send a bearer token. A user that was not made through addUser has no entry
        // and would be sent with an empty token.
        tokens[id] = auth.sessionFor(QString::fromLatin1(email)).accessToken;
        const PgResult stored = db().exec("insert into auth.users (id, email, email_confirmed_at) values ($1, $2, now())",
                                          {id.toStdString(), std::string(email)});
        EXPECT_TRUE(stored.ok()) << stored.message;
        return id;
    }

    // Rows stored by the backend itself on both sides.
    void store(const char *table, const Json &row) {
        // This writes to the table directly and not through a procedure or a user's request, so it
        // can set up states that a member could not create, such as a role, a platform admin or a
        // number. The table has to be one that the hosted schema knows, since the lookup below is
        // dereferenced without a check.
        backend.tables().insert(QString::fromLatin1(table), row);
        const TableDef &def = *BackendSchema::hosted().table(QString::fromLatin1(table));
        std::string columns;
        // Only the columns present in the row are named in the insert. jsonb_populate_record fills
        // the others with null, and naming them would store those nulls; left out, they get their
        // column defaults, as for a memberships row stored without is_active.
        for (const auto &[key, value] : row.items()) columns += (columns.empty() ? "" : ", ") + key;
        const std::string name = qualifiedName(def).toStdString();
        const PgResult stored = db().exec("insert into " + name + " (" + columns + ") select " + columns +
                                              " from jsonb_populate_record(null::" + name + ", $1)",
                                          {row.dump()});
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on without the row, so the first failure reported is the one to look at.
        ASSERT_TRUE(stored.ok()) << table << ": " << stored.message;
    }

    // Sets columns of a row on both sides, as the backend itself.
    void change(const char *table, const std::string &id, const Json &values) {
        // The row is found by its id column, so this works for tables that have one. The
        // procedures are not involved: a test that changes what totals are made of calls
        // recalc_quote afterwards.
        backend.tables().update(QString::fromLatin1(table), QStringLiteral("id"), Json(id), values);
        std::string set;
        for (const auto &[key, value] : values.items()) set += (set.empty() ? "" : ", ") + key;
        const std::string name = std::string("public.") + table;
        // The statement has the form "set (a, b) = (select a, b from ...)", with both lists built
        // from the same keys in the same order, so each value reaches its own column.
        // jsonb_populate_record turns the JSON values into the table's column types. The table is
        // looked for in the public schema.
        const PgResult changed = db().exec("update " + name + " set (" + set + ") = (select " + set + " from jsonb_populate_record(null::" +
                                               name + ", $1)) where id = $2",
                                           {values.dump(), id});
        ASSERT_TRUE(changed.ok()) << table << ": " << changed.message;
    }

    // Sends the call the way a client would, as a POST to the REST path of the procedure, but
    // hands it to the table service in process instead of over a socket. The caller is passed
    // along explicitly, and the headers carry the matching token. An empty user means the
    // anonymous role, which sends the service's key as its bearer.
    Answer callLocal(const char *name, const Json &params, const QString &user) {
        HttpRequest request;
        request.method = "POST";
        request.target = QByteArray("/rest/v1/rpc/") + name;
        const QByteArray bearer = user.isEmpty() ? QByteArray(BackendServer::kKey) : tokens[user].toUtf8();
        request.headers = {{"apikey", BackendServer::kKey}, {"Authorization", "Bearer " + bearer}, {"Content-Type", "application/json"}};
        if (!userAgent.isEmpty()) request.headers.push_back({"User-Agent", userAgent});
        request.body = QByteArray::fromStdString(params.dump());
        const HttpResponse response = backend.tables().handle(request, user.isEmpty() ? Caller::anonymous() : Caller::user(user));
        // The last argument turns exceptions off: a body that is not JSON gives a discarded value
        // instead of ending the test, and the status below then decides how it is reported.
        const Json body = response.body.isEmpty() ? Json() : Json::parse(response.body.toStdString(), nullptr, false);
        // A refusal always gets a code that is not empty. When the body is no object or names no
        // code it becomes "?", because an empty code would read as a success in call().
        if (response.status >= 400) return {body.is_object() ? body.value("code", std::string("?")) : "?", body, response.status};
        return {{}, body, response.status, response.body.isEmpty()};
    }

    // Runs the same procedure in the database under the caller's role, with all parameters passed
    // as one JSON text. It returns the same kind of Answer as callLocal, with the SQLSTATE of a
    // failure as its code.
    Answer callDb(const char *name, const Json &params, const QString &user) {
        bool returnsVoid = false;
        const std::string sql = procedureCall(name, &returnsVoid);
        // When procedureCall gives no statement, the answer is PGRST202, the code PostgREST uses
        // for a function it cannot find. The call is thus reported as a refusal and can be
        // compared, instead of being sent as an empty statement.
        if (sql.empty()) return {"PGRST202", nullptr};
        // PostgREST hands the request's headers to the database as a JSON object with names in
        // lower case, hence "user-agent" here and "User-Agent" in callLocal.
        setRequestHeaders(userAgent.isEmpty() ? "{}" : Json{{"user-agent", userAgent.toStdString()}}.dump());
        const PgResult result = asCaller(user.isEmpty() ? Caller::anonymous() : Caller::user(user), sql, {params.dump()}, true);
        // Reset before the result is looked at, so that both a failed and a successful call leave
        // no headers for the next statement of the session.
        setRequestHeaders("{}");
        if (!result.ok()) return {result.code, result.message};
        // A void procedure, a result without rows and an SQL null all become a JSON null.
        // callLocal reads an empty body as null as well, so same() can compare the two.
        if (returnsVoid || result.rows.empty() || !result.rows[0][0]) return {{}, nullptr, 0, false, returnsVoid};
        return {{}, Json::parse(*result.rows[0][0])};
    }

    // Calls the procedure on both backends; both must succeed, or refuse with the same code. A
    // procedure that returns nothing answers 204 without a body, as the REST layer answers it.
    std::pair<Answer, Answer> call(const char *name, const Json &params, const QString &user) {
        // The local backend goes first and the database second, each with the same parameters. A
        // step that changes data is therefore applied once on either side, and the next step
        // starts from matching states.
        Answer local = callLocal(name, params, user);
        Answer remote = callDb(name, params, user);
        // EXPECT and not ASSERT: googletest allows its fatal assertions only in functions that
        // return void, and this one returns both answers. The message prints both values, which
        // after a refusal hold the error texts.
        EXPECT_EQ(remote.code, local.code) << name << " " << params.dump() << "\nlocal: " << local.value.dump()
                                           << "\ndatabase: " << remote.value.dump();
        if (local.code.empty() && remote.code.empty()) {
            // Compared only when both succeeded, since a refusal has a body of its own. The two
            // sides of the check are "the local answer was a 204 without a body" and "the database
            // function is declared void"; one without the other fails.
            EXPECT_EQ(local.status == 204 && local.emptyBody, remote.returnsVoid) << name << " answered " << local.status;
        }
        return {std::move(local), std::move(remote)};
    }
    // A call both answer with the same value.
    void same(const char *name, const Json &params, const QString &user) {
        // A call that both sides refuse with one code does not pass here either. The local value
        // is then the error object and the database's value the message text, so their dumps
        // differ.
        const auto [local, remote] = call(name, params, user);
        EXPECT_EQ(canonical(remote.value).dump(), canonical(local.value).dump()) << name;
    }
    // A call both refuse with this code.
    void refused(const char *name, const Json &params, const QString &user, const char *code) {
        // Only the local code is held against the expected one, because call() has already
        // compared it with the database's. An expected code of "" means that both must succeed,
        // which the test of the daily limits uses to write allowed and refused calls in one way.
        const auto [local, remote] = call(name, params, user);
        EXPECT_EQ(local.code, code) << name << " " << params.dump();
    }

    std::vector<Json> dbRows(const char *table) {
        const std::string name = qualifiedName(*BackendSchema::hosted().table(QString::fromLatin1(table))).toStdString();
        // to_jsonb turns each row into one JSON object with its column names as keys, so the
        // function works for every table of the hosted schema without listing columns. The query
        // runs on the test's own connection and not through asCaller.
        const PgResult rows = db().exec("select to_jsonb(t)::text from " + name + " t");
        EXPECT_TRUE(rows.ok()) << rows.message;
        std::vector<Json> out;
        for (const auto &row : rows.rows) {
            Json parsed = Json::parse(row[0].value_or("null"));
            // Only the columns themselves are converted. Values inside a jsonb column, such as a
            // position's design or an invoice's lines, stay as they are.
            for (auto &[key, value] : parsed.items()) value = numberIfNumeric(value);
            out.push_back(std::move(parsed));
        }
        return out;
    }

    // The rows of a table hold the same values in these columns on both backends.
    void sameRows(const char *table, std::initializer_list<const char *> columns) {
        const std::string local = snapshot(backend.tables().rows(QString::fromLatin1(table)), columns);
        EXPECT_EQ(snapshot(dbRows(table), columns), local) << table;
        // Two empty tables would compare as equal and prove nothing, so a comparison without rows
        // fails. Where tables are meant to be empty, the tests count the rows instead.
        EXPECT_FALSE(local.empty()) << table;
    }

    // Members are built in the order they are declared and destroyed in the reverse order. The
    // backend comes first because the members below are constructed with it.
    BackendServer backend;
    SignInService &auth = backend.auth();
    // The tests call none of these procedure objects by name; calls reach the local side through
    // backend.tables().handle in callLocal.
    QuoteProcedures quotes{backend};
    CompanyProcedures companies{backend, backend.auth()};
    PortalProcedures portal{backend};
    InvoiceProcedures invoices{backend};
    PurchaseProcedures purchases{backend};
    // Declared before quoteMail, admin and team, which take it in their constructors. It collects
    // what the local side sends, and the tests compare its sent() list with the outbox tables of
    // the database.
    MailOut mail;
    QuoteMail quoteMail{backend, mail};
    RootProcedures root{backend, backend.auth()};
    AdminProcedures admin{backend, backend.auth(), &mail};
    TeamProcedures team{backend, backend.auth(), mail};
    // Access tokens by user id, filled by addUser and read by callLocal.
    std::map<QString, QString> tokens;
    // The User-Agent the calls are made with; none when empty.
    QByteArray userAgent;
};

TEST_F(HostedProcedures, TheDatabaseHasTheLocalBackendsProceduresWithTheirParameters) {
    // Those of the local program itself, so that a class of procedures added to it is counted.
    QTemporaryDir folder;
    // Without the folder the data file below would have no valid path, so the test stops here. The
    // folder is declared before the program, which is therefore destroyed first, before the folder
    // is removed.
    ASSERT_TRUE(folder.isValid());
    LocalBackend::Options options;
    options.dataFile = folder.filePath(QStringLiteral("local.sqlite"));
    LocalBackend program(options);
    std::map<QString, QStringList> expected = program.backend().tables().rpcParameters();
    // Parameters are passed by name, so their order does not matter. Both lists are sorted before
    // they are compared, and a function that declares them in another order still matches.
    for (auto &[name, params] : expected) params.sort();
    // pg_proc lists every function of the public schema, so a helper put there shows up as a
    // difference just like a missing procedure. proargnames is null for a function without named
    // arguments, and coalesce turns that into an empty text.
    const PgResult functions = db().exec(
        "select proname, coalesce(array_to_string(proargnames, ','), '') from pg_proc where pronamespace = 'public'::regnamespace");
    ASSERT_TRUE(functions.ok()) << functions.message;
    std::map<QString, QStringList> actual;
    for (const auto &row : functions.rows) {
        // Splitting an empty text would give a list with one empty name. SkipEmptyParts makes it
        // an empty list, which is what a procedure without parameters has on the local side.
        QStringList params = QString::fromStdString(row[1].value_or("")).split(u',', Qt::SkipEmptyParts);
        params.sort();
        actual[QString::fromStdString(row[0].value_or(""))] = params;
    }
    // One line for each procedure in the form "name(a,b)", so that a failure shows the differing
    // procedures line by line instead of two opaque maps.
    const auto text = [](const std::map<QString, QStringList> &procedures) {
        std::string out;
        for (const auto &[name, params] : procedures) out += name.toStdString() + "(" + params.join(u',').toStdString() + ")\n";
        return out;
    };
    EXPECT_EQ(text(actual), text(expected));
}

// The steps build on each other and share their ids: idFor gives the same id whenever it is asked
// for the same name. An early failure can therefore cause later ones, and a step inserted in the
// middle changes the numbers, labels and counts that are expected further down.
TEST_F(HostedProcedures, AWorkedExampleFromCompanyToPaidInvoiceIsTheSameOnBothBackends) {
    const QString owner = addUser("owner@dritare.example");
    const QString sales = addUser("sales@dritare.example");
    const QString books = addUser("books@dritare.example");
    const QString workshop = addUser("workshop@dritare.example");
    const QString stranger = addUser("stranger@elsewhere.example");
    const std::string company = idFor("proc-company");
    const std::string other = idFor("proc-other-company");

    // A company of one's own, answered again when the call is repeated; another user's is a
    // duplicate.
    const Json newCompany{{"p_id", company}, {"p_name", "Dritare Sh.p.k."}, {"p_city", "Tiranë"}, {"p_phone", "+355 4 222"}};
    // The first call makes the company and the second is the repeat of a client that lost the
    // answer. The same id sent by another user is refused with 23505, PostgreSQL's
    // unique_violation.
    same("create_company", newCompany, owner);
    same("create_company", newCompany, owner);
    refused("create_company", newCompany, stranger, "23505");
    // 23502 is PostgreSQL's not_null_violation: the client has to bring the id itself, since a
    // repeat could not be recognised without one.
    refused("create_company", {{"p_id", nullptr}, {"p_name", "X"}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner, "23502");
    same("create_company", {{"p_id", other}, {"p_name", "Tjetër"}, {"p_city", nullptr}, {"p_phone", nullptr}}, stranger);
    sameRows("companies", {"id", "name", "city", "phone", "status", "vat_rate", "locale"});
    // The owner needs no row here: create_company made the caller a member. These three roles are
    // the ones that later steps allow or refuse: sales for quotes, the accountant for invoices and
    // purchases, production for scanning units.
    for (const auto &[user, role] : {std::pair{sales, "sales"}, std::pair{books, "accountant"}, std::pair{workshop, "production"}}) {
        store("memberships", {{"company_id", company}, {"user_id", user.toStdString()}, {"role", role}});
    }
    // is_active was not part of the stored rows, so this also compares the default that each side
    // gives the column.
    sameRows("memberships", {"company_id", "user_id", "role", "is_active"});
    store("customers", {{"id", idFor("proc-ana")}, {"company_id", company}, {"name", "Ana Hoxha"}});
    // A customer of the other company, used below to show that naming it in this company's quotes
    // and invoices is refused.
    store("customers", {{"id", idFor("proc-theirs")}, {"company_id", other}, {"name", "Theirs"}});

    // A quote with the company's defaults and its number.
    const std::string quote = idFor("proc-quote");
    same("create_quote_with_id", {{"p_id", quote}, {"p_company", company}, {"p_customer", idFor("proc-ana")}, {"p_title", "Kitchen"}}, sales);
    // Unlike create_company, this call is not answered again: an id that is taken is refused with
    // 23505, even for a member of the same company.
    refused("create_quote_with_id", {{"p_id", quote}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, sales, "23505");
    // Someone who is no member gets 42501, insufficient_privilege. The customer of another company
    // in the next call gives 23503, foreign_key_violation, as if that customer did not exist.
    refused("create_quote_with_id",
            {{"p_id", idFor("proc-q-x")}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, stranger, "42501");
    refused("create_quote_with_id",
            {{"p_id", idFor("proc-q-y")}, {"p_company", company}, {"p_customer", idFor("proc-theirs")}, {"p_title", nullptr}}, sales, "23503");
    // Numbers count per company.
    same("create_quote_with_id", {{"p_id", idFor("proc-q-other")}, {"p_company", other}, {"p_customer", nullptr}, {"p_title", nullptr}},
         stranger);
    sameRows("quotes", {"id", "number", "status", "title", "vat_rate", "language", "valid_until", "customer_id"});
    // A change that brings its edit's time stamps the columns it sets with it.
    const std::string stamp = "2026-05-03T08:00:00.000+00:00";
    // The local side gets the change as a PATCH request and the database as the matching update,
    // both as the signed-in stranger and with the same updated_at.
    HttpRequest patch;
    patch.method = "PATCH";
    patch.target = QByteArray::fromStdString("/rest/v1/quotes?id=eq." + idFor("proc-q-other"));
    patch.headers = {{"Content-Type", "application/json"}};
    patch.body = QByteArray::fromStdString(Json{{"title", "Banjo"}, {"updated_at", stamp}}.dump());
    ASSERT_LT(backend.tables().handle(patch, Caller::user(stranger)).status, 300);
    const PgResult patched = asCaller(Caller::user(stranger),
                                      "update public.quotes set title = 'Banjo', updated_at = $1 where id = $2",
                                      {stamp, idFor("proc-q-other")}, true);
    ASSERT_TRUE(patched.ok()) << patched.message;
    // edited_at is a JSON object with a time for each edited column; the one under "title" has to
    // be there after the change.
    const PgResult edited = db().exec("select edited_at ->> 'title' from public.quotes where id = $1", {idFor("proc-q-other")});
    ASSERT_FALSE(edited.value().empty());
    for (const Json &row : backend.tables().rowsWhere("quotes", "id", Json(idFor("proc-q-other")))) {
        // Both texts are parsed and compared as points in time, because the two sides may write
        // one instant in different forms, for example with another offset or number of decimals.
        EXPECT_EQ(QDateTime::fromString(QString::fromStdString(row["edited_at"]["title"].get<std::string>()), Qt::ISODateWithMs),
                  QDateTime::fromString(QString::fromStdString(edited.value()), Qt::ISODateWithMs));
    }

    // Positions with their costs, saved by a role that may not read costs; the totals follow.
    const Json first{{"id", idFor("proc-i1")}, {"quote_id", quote}, {"company_id", company}, {"position", "P1"}, {"kind", "window"},
                     {"name", "Dritare 2 krah"}, {"qty", 2}, {"unit_price", 120.5}, {"sort", 1},
                     {"design", {{"meta", {{"system", "s"}}}}}, {"updated_at", "2026-05-01T10:00:00.000+00:00"}};
    // The cost travels in a parameter of its own beside the item and has to name the item and the
    // company itself. A null p_cost, as in most of the calls below, saves the position alone.
    const Json firstCost{{"item_id", idFor("proc-i1")}, {"company_id", company}, {"unit_cost", 80},
                         {"bom", Json::array({{{"articleId", "a"}, {"qty", 3.5}}})}};
    same("save_quote_item", {{"p_quote", quote}, {"p_item", first}, {"p_cost", firstCost}}, sales);
    // This position has neither a name nor updated_at, so the saves also cover columns that the
    // client leaves out. The missing name matters later, when the invoice's lines are described.
    const Json second{{"id", idFor("proc-i2")}, {"quote_id", quote}, {"company_id", company}, {"position", "P2"}, {"kind", "door"},
                      {"qty", 1}, {"unit_price", 99.99}, {"sort", 2}, {"design", Json::object()}};
    same("save_quote_item", {{"p_quote", quote}, {"p_item", second}, {"p_cost", nullptr}}, sales);
    // Three ways to send a position that does not fit: by a user outside the company (23503), with
    // a company other than the quote's (42501), and under a p_quote that is not the item's own
    // quote_id (22023, invalid_parameter_value).
    refused("save_quote_item", {{"p_quote", quote}, {"p_item", second}, {"p_cost", nullptr}}, stranger, "23503");
    Json foreign = second;
    foreign["company_id"] = other;
    refused("save_quote_item", {{"p_quote", quote}, {"p_item", foreign}, {"p_cost", nullptr}}, sales, "42501");
    refused("save_quote_item", {{"p_quote", idFor("proc-no-quote")}, {"p_item", second}, {"p_cost", nullptr}}, sales, "22023");
    // An older replay of the first position sets only what no later edit set.
    Json late = first;
    // The saves arrive stamped 1 May, 2 May and then 1 April, so the replay with price 1 comes
    // last although it is the oldest. The resulting rows are compared further down, together with
    // those of the cost saves.
    late["unit_price"] = 1;
    late["updated_at"] = "2026-04-01T10:00:00.000+00:00";
    Json newer = first;
    newer["name"] = "Dritare e re";
    newer["updated_at"] = "2026-05-02T10:00:00.000+00:00";
    same("save_quote_item", {{"p_quote", quote}, {"p_item", newer}, {"p_cost", nullptr}}, sales);
    same("save_quote_item", {{"p_quote", quote}, {"p_item", late}, {"p_cost", nullptr}}, sales);
    // The cost row follows the same rule: a save applied late, after a newer one, leaves the
    // newer cost and bill of materials.
    Json costlier = first;
    // Stamped five seconds after the cheaper save but sent before it. The cost of 150 has to
    // survive the later arrival of 60, and the one-line bill of materials that of an empty list.
    costlier["updated_at"] = "2026-05-05T10:00:05.000+00:00";
    Json cheaper = first;
    cheaper["updated_at"] = "2026-05-05T10:00:00.000+00:00";
    const Json newerBom = Json::array({{{"articleId", "a"}, {"qty", 5}}});
    same("save_quote_item",
         {{"p_quote", quote}, {"p_item", costlier},
          {"p_cost", {{"item_id", idFor("proc-i1")}, {"company_id", company}, {"unit_cost", 150}, {"bom", newerBom}}}},
         sales);
    same("save_quote_item",
         {{"p_quote", quote}, {"p_item", cheaper},
          {"p_cost", {{"item_id", idFor("proc-i1")}, {"company_id", company}, {"unit_cost", 60}, {"bom", Json::array()}}}},
         sales);
    // This looks at the local rows only. That the database holds the same cost and bill of
    // materials follows from the comparison of quote_item_costs below.
    for (const Json &row : backend.tables().rowsWhere("quote_item_costs", "item_id", Json(idFor("proc-i1")))) {
        EXPECT_EQ(row["unit_cost"], 150);
        EXPECT_EQ(row["bom"], newerBom);
    }
    // Labels are the backend's: a new position saved from a copy that knew none of the others
    // still comes last with a label of its own; a deleted one's followers move up.
    Json third = second;
    // Label P1 and sort 0 are what a client would send that believed the quote to be empty. Two
    // positions exist already, so the stored label has to be P3.
    third["id"] = idFor("proc-i3");
    third["position"] = "P1";
    third["sort"] = 0;
    same("save_quote_item", {{"p_quote", quote}, {"p_item", third}, {"p_cost", nullptr}}, sales);
    sameRows("quote_items", {"id", "position", "sort"});
    for (const Json &row : backend.tables().rowsWhere("quote_items", "id", Json(idFor("proc-i3")))) EXPECT_EQ(row["position"], "P3");
    // P0002 is no_data_found. A quote of another company is reported like one that does not exist,
    // so the refusal does not tell the stranger that the id is in use.
    refused("delete_quote_item", {{"p_quote", quote}, {"p_item", idFor("proc-i2")}}, stranger, "P0002");
    refused("delete_quote_item", {{"p_quote", idFor("proc-no-quote")}, {"p_item", idFor("proc-i2")}}, sales, "P0002");
    same("delete_quote_item", {{"p_quote", quote}, {"p_item", idFor("proc-i2")}}, sales);
    // Deleted already: no failure, nothing deleted.
    same("delete_quote_item", {{"p_quote", quote}, {"p_item", idFor("proc-i2")}}, sales);
    sameRows("quote_items", {"id", "position", "sort", "line_total"});
    // With P2 deleted, the former P3 is now P2. The order and its unit codes below are made from
    // this new label.
    for (const Json &row : backend.tables().rowsWhere("quote_items", "id", Json(idFor("proc-i3")))) EXPECT_EQ(row["position"], "P2");
    // Written directly to both sides, so that no procedure has a say in the values. The second
    // service has neither kind nor qty, and its price has a third decimal, which makes
    // recalc_quote fill in and round on both sides.
    change("quotes", quote, {{"discount_pct", 10}, {"services", Json::array({{{"kind", "install"}, {"qty", 2}, {"price", 25}}, {{"price", 12.345}}})}});
    same("recalc_quote", {{"p_quote", quote}}, sales);
    sameRows("quote_items", {"id", "position", "name", "qty", "unit_price", "line_total"});
    sameRows("quote_item_costs", {"item_id", "unit_cost", "bom"});
    sameRows("quotes", {"id", "subtotal", "discount", "vat", "total"});

    // A new total spread over the positions and services.
    same("set_quote_total", {{"p_quote", quote}, {"p_total", 1000}}, sales);
    // A total of less than a cent is no total to spread.
    refused("set_quote_total", {{"p_quote", quote}, {"p_total", 0}}, sales, "22023");
    // How the 1000 is divided is not spelt out here; both sides only have to divide it alike, down
    // to each position's price and the services stored in the quote.
    sameRows("quote_items", {"id", "unit_price", "manual_price", "line_total"});
    sameRows("quotes", {"id", "services", "subtotal", "discount", "vat", "total"});

    // Production: the order with a unit per piece, moved through its stages. Both companies make
    // their first order, P-0001; each company's prefix keeps their unit codes apart. The same call
    // again (its answer lost) answers the order it made; another call finds the quote converted.
    const Json toOrder{{"p_quote", quote}, {"p_order", idFor("proc-order")}};
    // The repeat with the same p_order is answered like the first call. An order id that differs
    // or is null cannot be that repeat, so P0001, PostgreSQL's raise_exception, reports the quote
    // as converted.
    same("quote_to_order", toOrder, sales);
    same("quote_to_order", toOrder, sales);
    refused("quote_to_order", {{"p_quote", quote}, {"p_order", idFor("proc-order-2")}}, sales, "P0001");
    refused("quote_to_order", {{"p_quote", quote}, {"p_order", nullptr}}, sales, "P0001");
    refused("quote_to_order", {{"p_quote", idFor("proc-no-quote")}, {"p_order", idFor("proc-order-3")}}, sales, "P0002");
    same("save_quote_item",
         {{"p_quote", idFor("proc-q-other")},
          {"p_item", {{"id", idFor("proc-other-i1")}, {"quote_id", idFor("proc-q-other")}, {"company_id", other}, {"position", "P1"},
                      {"qty", 1}, {"unit_price", 80}, {"design", Json::object()}}},
          {"p_cost", nullptr}},
         stranger);
    // Through call() only success or the refusal's code is compared. The order's values are
    // compared by the rows below.
    call("quote_to_order", {{"p_quote", idFor("proc-q-other")}, {"p_order", idFor("proc-other-order")}}, stranger);
    // Two orders, one for each company: neither the repeated call nor the refused ones left a row
    // behind.
    EXPECT_EQ(backend.tables().rows("orders").size(), 2U);
    sameRows("orders", {"company_id", "number", "status", "customer_id", "quote_id"});
    // These rows have ids of their own on each side, so they are compared by what was copied from
    // the quote and not by id.
    sameRows("order_items", {"company_id", "position", "kind", "qty", "unit_price", "sort", "bom", "design"});
    sameRows("units", {"company_id", "code", "serial", "status"});
    sameRows("quotes", {"id", "status"});
    EXPECT_EQ(db().exec("select string_agg(number, ',' order by number) from public.orders").value(), "P-0001,P-0001");
    // A code is made of the company's prefix, the order's number, the position's label and a
    // serial. P1 has qty 2 and gives C1-P-0001-P1-1 and -2; the former P3, now P2, has qty 1 and
    // gives C1-P-0001-P2-1. The other company's single piece is C2-P-0001-P1-1.
    EXPECT_EQ(db().exec("select string_agg(code, ',' order by code) from public.units").value(),
              "C1-P-0001-P1-1,C1-P-0001-P1-2,C1-P-0001-P2-1,C2-P-0001-P1-1");
    // A unit coded before the prefix (stored so by the backend) is still found by its code.
    store("orders", {{"id", idFor("proc-old-order")}, {"company_id", company}, {"number", "P-0007"}});
    store("order_items", {{"id", idFor("proc-old-item")}, {"company_id", company}, {"order_id", idFor("proc-old-order")}, {"position", "P1"}});
    store("units", {{"company_id", company}, {"order_item_id", idFor("proc-old-item")}, {"code", "P-0007-P1-1"}, {"serial", 1}});
    same("scan_unit", {{"p_code", "P-0007-P1-1"}, {"p_status", "glazing"}}, workshop);

    for (const char *code : {"C1-P-0001-P1-1", "C1-P-0001-P1-2", "C1-P-0001-P2-1"}) {
        same("scan_unit", {{"p_code", code}, {"p_status", "cutting"}}, workshop);
    }
    // From here the units of P1 stand apart, one at cutting and one at done, while the unit of P2
    // is at welding. The statuses checked below depend on this spread.
    same("scan_unit", {{"p_code", "C1-P-0001-P1-2"}, {"p_status", "done"}}, workshop);
    same("scan_unit", {{"p_code", "C1-P-0001-P2-1"}, {"p_status", "welding"}}, workshop);
    same("scan_unit", {{"p_code", "C2-P-0001-P1-1"}, {"p_status", "ready"}}, stranger);
    // A status that does not exist is 22023, while every code the caller cannot reach is P0002, be
    // it unknown or another company's. P-0001-P1-1 without its prefix also finds nothing: both
    // companies have such a unit, and each is stored with a prefix.
    refused("scan_unit", {{"p_code", "C1-P-0001-P1-2"}, {"p_status", "flying"}}, workshop, "22023");
    refused("scan_unit", {{"p_code", "C1-P-0009-P1-1"}, {"p_status", "done"}}, workshop, "P0002");
    refused("scan_unit", {{"p_code", "P-0001-P1-1"}, {"p_status", "done"}}, workshop, "P0002");
    refused("scan_unit", {{"p_code", "C1-P-0001-P1-1"}, {"p_status", "done"}}, stranger, "P0002");
    refused("scan_unit", {{"p_code", "C2-P-0001-P1-1"}, {"p_status", "done"}}, workshop, "P0002");
    sameRows("units", {"code", "status"});
    // A position and its order stand where their least advanced unit is.
    sameRows("order_items", {"company_id", "position", "status"});
    sameRows("orders", {"company_id", "number", "status"});
    // P1 has units at cutting and done and so stands at cutting; P2 has its only unit at welding.
    // The order takes the lesser of the two, cutting. The order stored by hand has one unit,
    // scanned to glazing, and both its position and the order follow it.
    EXPECT_EQ(db().exec("select string_agg(o.number || ' ' || i.position || ' ' || i.status || ' ' || o.status, ','"
                        " order by o.number, i.position) from public.order_items i join public.orders o on o.id = i.order_id"
                        " where o.company_id = $1",
                        {company})
                  .value(),
              "P-0001 P1 cutting cutting,P-0001 P2 welding cutting,P-0007 P1 glazing glazing");

    // Invoices: from the quote once, and with free lines, for the finance roles. The same call
    // again (its answer lost) answers the same invoice and uses up no number. The quote's lines
    // are described as the client names them in the quote's language; what it gives no text for
    // keeps its stored name; its 10 % discount is a line of its own.
    const std::string fromQuote = idFor("proc-invoice-quote");
    // Names are given by position id and, for services, by place in the list. The names object
    // also holds cases that must not be used as text: a number in place of a name, and the id of a
    // position the quote does not have.
    const Json names{{"items", {{idFor("proc-i1"), "Dritare · 2 fusha"}, {idFor("proc-i3"), 17}, {idFor("proc-no-item"), "Tjetër"}}},
                     {"services", Json::array({"Montimi"})}};
    const Json quoteInvoice{{"p_id", fromQuote}, {"p_quote", quote}, {"p_due_days", 15}, {"p_vat_rate", 18}, {"p_names", names}};
    const auto [localInvoice, dbInvoice] = call("invoice_from_quote", quoteInvoice, books);
    // The answer is the id that the client sent, which is how a repeat can be answered without
    // making a second invoice.
    EXPECT_EQ(localInvoice.value, Json(fromQuote));
    same("invoice_from_quote", quoteInvoice, books);
    for (const Json &row : backend.tables().rowsWhere("invoices", "id", Json(fromQuote))) {
        std::vector<std::string> described;
        for (const Json &line : row["lines"]) described.push_back(line["description"].get<std::string>());
        // Sorted because only the set of texts matters here; the order of the lines is compared
        // with the whole lines column further down.
        std::sort(described.begin(), described.end());
        // Five lines: two positions, two services and the discount. The two empty texts are the
        // position sent with 17, which was saved without a name, and the second service, for which
        // the list has no entry. The unknown position id adds no line.
        EXPECT_EQ(described, (std::vector<std::string>{"", "", "Discount 10%", "Dritare · 2 fusha", "Montimi"}));
    }
    // The lines have to add up to the invoice's subtotal, and that has to be the quote's subtotal
    // less its discount. The discount line must therefore carry a negative total. PostgreSQL
    // writes true as "t".
    EXPECT_EQ(db().exec("select i.subtotal = q.subtotal - q.discount and i.subtotal = (select sum((l ->> 'total')::numeric)"
                        " from jsonb_array_elements(i.lines) l) from public.invoices i join public.quotes q on q.id = i.quote_id"
                        " where i.id = $1",
                        {fromQuote})
                  .value(),
              "t");
    // Another id for a quote that already has an invoice is refused with P0001. With a null id the
    // same quote gives 23502 instead, so the id is checked before the question whether the quote
    // was invoiced.
    refused("invoice_from_quote",
            {{"p_id", idFor("proc-invoice-quote-2")}, {"p_quote", quote}, {"p_due_days", 15}, {"p_vat_rate", 18}, {"p_names", nullptr}},
            books, "P0001");
    refused("invoice_from_quote", {{"p_id", nullptr}, {"p_quote", quote}, {"p_due_days", 15}, {"p_vat_rate", 18}, {"p_names", nullptr}},
            books, "23502");
    // 3 times 33.335 is 100.005, half a cent beyond a round sum, so both sides have to round in
    // the same direction.
    const Json lines = Json::array({{{"description", "Montim"}, {"qty", 3}, {"unit_price", 33.335}}, {{"description", "Transport"}, {"qty", 1}, {"unit_price", 50}}});
    const Json freeInvoice{{"p_id", idFor("proc-invoice-free")}, {"p_company", company}, {"p_customer", idFor("proc-ana")}, {"p_lines", lines},
                           {"p_vat_rate", 20}, {"p_due_days", 30}, {"p_notes", "Faleminderit"}};
    same("create_invoice", freeInvoice, sales);
    same("create_invoice", freeInvoice, sales);
    // Only the id differs from the free invoice, and it belongs to the quote's invoice. A known id
    // is thus answered as a repeat only for the invoice that this call made, and is otherwise
    // refused with 23505.
    Json clash = freeInvoice;
    clash["p_id"] = fromQuote;
    refused("create_invoice", clash, sales, "23505");
    // Each of these three calls fails for one reason alone: the role (42501), a customer of
    // another company (P0002) and an empty list of lines (22023). They can share an id because
    // none of them stores an invoice.
    refused("create_invoice", {{"p_id", idFor("proc-invoice-x")}, {"p_company", company}, {"p_customer", idFor("proc-ana")}, {"p_lines", lines},
                               {"p_vat_rate", 20}, {"p_due_days", 30}, {"p_notes", nullptr}}, workshop, "42501");
    refused("create_invoice", {{"p_id", idFor("proc-invoice-x")}, {"p_company", company}, {"p_customer", idFor("proc-theirs")}, {"p_lines", lines},
                               {"p_vat_rate", 20}, {"p_due_days", 30}, {"p_notes", nullptr}}, sales, "P0002");
    refused("create_invoice", {{"p_id", idFor("proc-invoice-x")}, {"p_company", company}, {"p_customer", nullptr}, {"p_lines", Json::array()},
                               {"p_vat_rate", 20}, {"p_due_days", 30}, {"p_notes", nullptr}}, sales, "22023");
    // The other company's first invoice is its F-0001.
    const std::string otherInvoice = idFor("proc-invoice-other");
    // Zero days and zero VAT are real values here, which both sides have to keep apart from a
    // value that was not given.
    same("invoice_from_quote",
         {{"p_id", otherInvoice}, {"p_quote", idFor("proc-q-other")}, {"p_due_days", 0}, {"p_vat_rate", 0}, {"p_names", nullptr}}, stranger);
    EXPECT_EQ(backend.tables().rows("invoices").size(), 3U);
    sameRows("invoices", {"company_id", "number", "status", "customer_id", "quote_id", "lines", "subtotal", "vat_rate", "vat", "total",
                          "paid", "notes", "issue_date", "due_date"});
    // F-0001 for each company's first invoice and F-0002 for the free one. Had the repeats or the
    // refused calls used up numbers, the second would be higher.
    EXPECT_EQ(db().exec("select string_agg(number, ',' order by number) from public.invoices").value(), "F-0001,F-0001,F-0002");

    // Payments keep the invoice's paid sum; a refund counts against it whichever sign it was
    // stored with.
    const auto pay = [&](const std::string &payingCompany, const std::string &invoice, double amount, const char *kind) {
        // The payment goes directly into both tables, so the paid sum has to follow from the
        // insert itself and not from a procedure call.
        backend.tables().insert("payments", {{"company_id", payingCompany}, {"invoice_id", invoice}, {"amount", amount}, {"kind", kind}});
        const PgResult paid = db().exec("insert into public.payments (company_id, invoice_id, amount, kind) values ($1, $2, $3, $4)",
                                        {payingCompany, invoice, std::to_string(amount), std::string(kind)});
        ASSERT_TRUE(paid.ok()) << paid.message;
    };
    pay(company, fromQuote, 300, "payment");
    pay(company, fromQuote, 45.5, "refund");
    pay(other, otherInvoice, 100, "deposit");
    // The refund is stored as -20 here and as 45.5 above, and both have to reduce the sum: 300 -
    // 45.5 = 254.50 and 100 - 20 = 80.00.
    pay(other, otherInvoice, -20, "refund");
    sameRows("invoices", {"company_id", "number", "paid"});
    EXPECT_EQ(db().exec("select string_agg(paid::text, ',' order by paid) from public.invoices where id in ($1, $2)", {fromQuote, otherInvoice})
                  .value(),
              "80.00,254.50");

    // Stock levels follow the moves.
    store("articles", {{"id", idFor("proc-article")}, {"company_id", company}, {"code", "PR-70"}, {"name", "Profil 70"}});
    store("stock_moves", {{"company_id", company}, {"article_id", idFor("proc-article")}, {"kind", "adjust"}, {"qty", 12.5}});
    store("stock_moves", {{"company_id", company}, {"article_id", idFor("proc-article")}, {"kind", "adjust"}, {"qty", -4.25}});
    // The test writes moves only, never levels. The two moves add up to 8.25 (12.5 - 4.25), and
    // neither names a warehouse, so that column is compared without a value.
    sameRows("stock_levels", {"company_id", "article_id", "warehouse_id", "on_hand"});

    // Purchase orders for the cost roles, of the company's own suppliers.
    store("suppliers", {{"id", idFor("proc-supplier")}, {"company_id", company}, {"name", "Profile Sh.p.k."}});
    // The same call again answers the same order; the id of another company's order is a duplicate.
    const Json order{{"p_id", idFor("proc-po")}, {"p_company", company}, {"p_supplier", idFor("proc-supplier")}};
    same("create_purchase_order", order, books);
    same("create_purchase_order", order, books);
    // The other company needs a supplier of its own, so that its call with the taken order id
    // fails for the id (23505) and not for the supplier.
    store("suppliers", {{"id", idFor("proc-their-supplier")}, {"company_id", other}, {"name", "Theirs"}});
    refused("create_purchase_order", {{"p_id", idFor("proc-po")}, {"p_company", other}, {"p_supplier", idFor("proc-their-supplier")}},
            stranger, "23505");
    // Sales may make quotes and invoices but no purchase orders, hence 42501. The owner is allowed
    // to, and is refused only because the supplier does not exist (P0002).
    refused("create_purchase_order", {{"p_id", idFor("proc-po-x")}, {"p_company", company}, {"p_supplier", idFor("proc-supplier")}}, sales, "42501");
    refused("create_purchase_order", {{"p_id", idFor("proc-po-x")}, {"p_company", company}, {"p_supplier", idFor("proc-no-supplier")}}, owner, "P0002");
    // The other company's first order is its PO-0001.
    same("create_purchase_order", {{"p_id", idFor("proc-po-other")}, {"p_company", other}, {"p_supplier", idFor("proc-their-supplier")}},
         stranger);
    EXPECT_EQ(backend.tables().rows("purchase_orders").size(), 2U);
    sameRows("purchase_orders", {"company_id", "number", "status", "supplier_id", "total"});
    EXPECT_EQ(db().exec("select string_agg(number, ',' order by number) from public.purchase_orders").value(), "PO-0001,PO-0001");

    // Receiving books what is open on each line once: the same receipt again (its answer lost)
    // books nothing more, nor does a second receipt from another computer.
    store("articles", {{"id", idFor("proc-article-2")}, {"company_id", company}, {"code", "XH-4"}, {"name", "Xham 4"}});
    // The three lines cover the cases of a receipt: partly received (10 ordered, 4 received, 6
    // open), nothing received yet (2.5 open), and a line without an article, for which no stock is
    // booked.
    store("purchase_order_lines", {{"id", idFor("proc-po-l1")}, {"company_id", company}, {"po_id", idFor("proc-po")},
                                   {"article_id", idFor("proc-article")}, {"description", "PR-70 · Profil 70"}, {"qty", 10},
                                   {"received_qty", 4}, {"unit_cost", 3}});
    store("purchase_order_lines", {{"id", idFor("proc-po-l2")}, {"company_id", company}, {"po_id", idFor("proc-po")},
                                   {"article_id", idFor("proc-article-2")}, {"description", "XH-4 · Xham 4"}, {"qty", 2.5},
                                   {"unit_cost", 8}});
    store("purchase_order_lines", {{"id", idFor("proc-po-l3")}, {"company_id", company}, {"po_id", idFor("proc-po")},
                                   {"description", "Transport"}, {"qty", 1}, {"unit_cost", 20}});
    const Json receipt{{"p_id", idFor("proc-receipt")}, {"p_order", idFor("proc-po")}};
    // Sales belongs to the company and is told that the role is not enough (42501). For the
    // stranger the order does not exist (P0002), the same answer as for an id that nobody has.
    refused("receive_purchase_order", receipt, sales, "42501");
    refused("receive_purchase_order", receipt, stranger, "P0002");
    refused("receive_purchase_order", {{"p_id", idFor("proc-receipt")}, {"p_order", idFor("proc-no-po")}}, books, "P0002");
    refused("receive_purchase_order", {{"p_id", nullptr}, {"p_order", idFor("proc-po")}}, books, "23502");
    same("receive_purchase_order", receipt, books);
    same("receive_purchase_order", receipt, books);
    // A new receipt id for an order on which nothing is open any more: it succeeds but adds no
    // moves, as the list of purchase quantities at the end shows.
    same("receive_purchase_order", {{"p_id", idFor("proc-receipt-2")}, {"p_order", idFor("proc-po")}}, books);
    // The other company's order of the same number is not touched.
    same("receive_purchase_order", {{"p_id", idFor("proc-receipt-3")}, {"p_order", idFor("proc-po-other")}}, stranger);
    sameRows("purchase_order_lines", {"id", "qty", "received_qty"});
    sameRows("purchase_orders", {"company_id", "number", "status"});
    sameRows("stock_moves", {"company_id", "article_id", "kind", "qty", "po_id", "note", "actor"});
    // A receipt's moves have ids made from the receipt's and the line's: the same on both.
    std::vector<Json> localMoves;
    for (const Json &move : backend.tables().rows("stock_moves")) {
        // Only the moves made by receipts are compared by id. The adjustments stored above were
        // written without an id, so their ids need not agree between the two sides.
        if (move["kind"] == "purchase") localMoves.push_back(move);
    }
    std::vector<Json> dbMoves;
    for (const Json &move : dbRows("stock_moves")) {
        if (move["kind"] == "purchase") dbMoves.push_back(move);
    }
    EXPECT_EQ(snapshot(dbMoves, {"id", "qty"}), snapshot(localMoves, {"id", "qty"}));
    sameRows("stock_levels", {"company_id", "article_id", "on_hand"});
    // 6 is the open rest of the first line (10 - 4) and 2.5 the whole of the second. The transport
    // line has no article and gives no move, and the two further receipts have added nothing.
    EXPECT_EQ(db().exec("select string_agg(qty::text, ',' order by qty) from public.stock_moves where kind = 'purchase'").value(), "2.5,6");
}

// Numbers are the backend's: per company and kind, each given once (not again after its row was
// deleted, nor past nine digits), never written by a member.
TEST_F(HostedProcedures, NumbersArePerCompanyGivenOnlyByTheBackendAndNeverTwice) {
    const QString owner = addUser("numbers-owner@dritare.example");
    const QString theirs = addUser("numbers-theirs@elsewhere.example");
    const std::string company = idFor("numbers-company");
    const std::string other = idFor("numbers-other");
    same("create_company", {{"p_id", company}, {"p_name", "Numra"}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    same("create_company", {{"p_id", other}, {"p_name", "Tjetër"}, {"p_city", nullptr}, {"p_phone", nullptr}}, theirs);
    const auto quoteOf = [&](const char *name, const std::string &where, const QString &user) {
        // Customer and title are left out because only the number matters in this test.
        same("create_quote_with_id", {{"p_id", idFor(name)}, {"p_company", where}, {"p_customer", nullptr}, {"p_title", nullptr}}, user);
    };
    quoteOf("numbers-q1", company, owner);
    quoteOf("numbers-q1-theirs", other, theirs);

    // A member's request that writes a number is refused on both backends, on insert and change.
    const auto request = [&](QByteArray method, const std::string &target, const Json &body) {
        // Sends a request to the local REST interface as the owner of the first company and
        // returns the code of a refusal, or an empty text on success. A Json() body stands for a
        // request without one, as for DELETE.
        HttpRequest sent;
        sent.method = std::move(method);
        sent.target = QByteArray::fromStdString("/rest/v1/" + target);
        sent.headers = {{"Content-Type", "application/json"}};
        if (!body.is_null()) sent.body = QByteArray::fromStdString(body.dump());
        const HttpResponse response = backend.tables().handle(sent, Caller::user(owner));
        // A successful answer may have no body. With exceptions turned off, parsing it gives a
        // discarded value, which the next line does not look at when the status is below 300.
        const Json answer = Json::parse(response.body.toStdString(), nullptr, false);
        return response.status < 300 ? std::string() : answer.is_object() ? answer.value("code", std::string("?")) : "?";
    };
    EXPECT_EQ(request("POST", "quotes", {{"company_id", company}, {"number", "Q-0777"}}), "42501");
    // The same write in SQL under the member's role, for the database's side. Only the code
    // matters, since a refused insert leaves no row.
    EXPECT_EQ(asCaller(Caller::user(owner), "insert into public.quotes (company_id, number) values ($1, 'Q-0777')", {company}).code, "42501");
    // Q-0001-B is tried on a quote of the caller's own, so the refusal is about the number and not
    // about access to the row.
    EXPECT_EQ(request("PATCH", "quotes?id=eq." + idFor("numbers-q1"), {{"number", "Q-0001-B"}}), "42501");
    EXPECT_EQ(asCaller(Caller::user(owner), "update public.quotes set number = 'Q-0001-B' where id = $1", {idFor("numbers-q1")}).code,
              "42501");
    // One it leaves as it is may come along.
    EXPECT_EQ(request("PATCH", "quotes?id=eq." + idFor("numbers-q1"), {{"number", "Q-0001"}, {"title", "Banjo"}}), "");
    EXPECT_EQ(asCaller(Caller::user(owner), "update public.quotes set number = 'Q-0001', title = 'Banjo' where id = $1",
                       {idFor("numbers-q1")}).code,
              "");

    // A number the backend gives itself moves the count past it, beyond nine digits too.
    store("quotes", {{"id", idFor("numbers-q-high")}, {"company_id", company}, {"number", "Q-999999999"}});
    // The stored Q-999999999 has moved the count, so the next two quotes are Q-1000000000 and
    // Q-1000000001. The other company does not notice and goes on with its Q-0002.
    quoteOf("numbers-q2", company, owner);
    quoteOf("numbers-q3", company, owner);
    quoteOf("numbers-q2-theirs", other, theirs);
    sameRows("quotes", {"id", "company_id", "number"});
    // Ordered by creation first, because as text "Q-1000000000" would sort before "Q-999999999".
    EXPECT_EQ(db().exec("select string_agg(number, ',' order by created_at, number) from public.quotes where company_id = $1", {company}).value(),
              "Q-0001,Q-999999999,Q-1000000000,Q-1000000001");

    // The number of a deleted purchase order is not given again.
    store("suppliers", {{"id", idFor("numbers-supplier")}, {"company_id", company}, {"name", "Profile"}});
    const auto order = [&](const char *name) {
        same("create_purchase_order", {{"p_id", idFor(name)}, {"p_company", company}, {"p_supplier", idFor("numbers-supplier")}}, owner);
    };
    order("numbers-po1");
    order("numbers-po2");
    // PO-0002 is deleted on both sides, through REST on the local one and as SQL in the database,
    // before the third order is made.
    EXPECT_EQ(request("DELETE", "purchase_orders?id=eq." + idFor("numbers-po2"), Json()), "");
    EXPECT_TRUE(asCaller(Caller::user(owner), "delete from public.purchase_orders where id = $1", {idFor("numbers-po2")}, true).ok());
    order("numbers-po3");
    sameRows("purchase_orders", {"id", "number"});
    // The gap between PO-0001 and PO-0003 is the point: a number derived from the highest
    // remaining row would have given PO-0002 a second time.
    EXPECT_EQ(db().exec("select string_agg(number, ',' order by number) from public.purchase_orders").value(), "PO-0001,PO-0003");
}

// A deleted position stays deleted on both backends: a save of its id is refused (P0002) however
// late it comes and whatever label it carries, also after its quote was deleted and made again;
// only the roles that have quotes delete positions or spread a total.
TEST_F(HostedProcedures, ADeletedPositionStaysDeletedOnBothBackends) {
    const QString owner = addUser("deleted-owner@dritare.example");
    const QString sales = addUser("deleted-sales@dritare.example");
    const QString field = addUser("deleted-field@dritare.example");
    const std::string company = idFor("deleted-company");
    same("create_company", {{"p_id", company}, {"p_name", "Fshirje"}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    store("memberships", {{"company_id", company}, {"user_id", sales.toStdString()}, {"role", "sales"}});
    // The field role is a member of the company but, as the refusals below show, may neither
    // delete positions nor spread a total.
    store("memberships", {{"company_id", company}, {"user_id", field.toStdString()}, {"role", "field"}});
    const std::string quote = idFor("deleted-quote");
    const Json newQuote{{"p_id", quote}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}};
    same("create_quote_with_id", newQuote, sales);
    const auto position = [&](const char *name, const char *label, double price) {
        // The stamp is the same for every position made here. The late saves below replace it with
        // a later one, so that their refusal cannot be put down to an older time.
        return Json{{"id", idFor(name)}, {"quote_id", quote}, {"company_id", company}, {"position", label}, {"qty", 1},
                    {"unit_price", price}, {"updated_at", "2026-05-01T10:00:00.000+00:00"}};
    };
    for (const auto &[name, label, price] : {std::tuple{"deleted-x", "P1", 100.0}, {"deleted-y", "P2", 50.0}, {"deleted-w", "P3", 500.0}}) {
        same("save_quote_item", {{"p_quote", quote}, {"p_item", position(name, label, price)}, {"p_cost", nullptr}}, sales);
    }
    // Tried before the owner deletes the position, while there is still something to delete, so
    // that 42501 speaks of the role and not of a missing row.
    refused("delete_quote_item", {{"p_quote", quote}, {"p_item", idFor("deleted-w")}}, field, "42501");
    refused("set_quote_total", {{"p_quote", quote}, {"p_total", 100}}, field, "42501");
    same("delete_quote_item", {{"p_quote", quote}, {"p_item", idFor("deleted-w")}}, owner);

    // A late save of w: with the label its new position was sent with, later than the delete, and
    // as a change of its columns alone (no label, no company).
    Json late = position("deleted-w", "P3", 500);
    late["updated_at"] = "2026-05-09T10:00:00.000+00:00";
    // The stamp of 9 May is later than that of the original save, so by the rule of the later edit
    // it would win. The position was deleted, and that outweighs any stamp.
    refused("save_quote_item", {{"p_quote", quote}, {"p_item", late}, {"p_cost", nullptr}}, sales, "P0002");
    // A change of single columns for a position that exists no longer. It must not be taken for a
    // new position, which would bring the deleted one back with a name and nothing else.
    refused("save_quote_item",
            {{"p_quote", quote}, {"p_item", {{"id", idFor("deleted-w")}, {"quote_id", quote}, {"name", "W"}}}, {"p_cost", nullptr}}, sales,
            "P0002");
    // A change of a remaining position's columns names no company: it is the quote's.
    same("save_quote_item",
         {{"p_quote", quote},
          {"p_item", {{"id", idFor("deleted-y")}, {"quote_id", quote}, {"name", "Dera"}, {"updated_at", "2026-05-09T10:00:00.000+00:00"}}},
          {"p_cost", nullptr}},
         sales);
    sameRows("quote_items", {"id", "company_id", "position", "sort", "name", "line_total"});
    sameRows("quotes", {"id", "subtotal", "total"});
    // 100 + 50 = 150. The deleted position's 500 is gone from the subtotal, and the refused saves
    // have not brought it back.
    EXPECT_EQ(db().exec("select subtotal from public.quotes where id = $1", {quote}).value(), "150.00");
    sameRows("deleted_quote_items", {"id", "company_id", "quote_id"});

    // The quote deleted (by the backend: no request deletes one) takes its positions with it, and
    // leaves their ids behind: a save into the same quote made again is refused too.
    HttpRequest remove;
    remove.method = "DELETE";
    remove.target = QByteArray::fromStdString("/rest/v1/quotes?id=eq." + quote);
    // Sent as the service and not as a user, because a member's request does not delete quotes.
    ASSERT_LT(backend.tables().handle(remove, Caller::service()).status, 300);
    ASSERT_TRUE(db().exec("delete from public.quotes where id = $1", {quote}).ok());
    // The same id can be used again because the quote's row is gone. That makes the next step a
    // real trial: the quote exists once more, and only the memory of the deleted position stands
    // against the save.
    same("create_quote_with_id", newQuote, sales);
    refused("save_quote_item", {{"p_quote", quote}, {"p_item", position("deleted-x", "P1", 100)}, {"p_cost", nullptr}}, sales, "P0002");
    sameRows("deleted_quote_items", {"id", "company_id", "quote_id"});
    // Three ids are remembered: the position deleted on its own and the two that went with their
    // quote.
    EXPECT_EQ(backend.tables().rows("deleted_quote_items").size(), 3u);
}

// Follows one quote from draft to acceptance through the calls a customer makes without an
// account, passed here as an empty user. The steps depend on the quote's status, so their order
// matters: the draft is asked for before the e-mail, and the acceptance comes after the first
// look.
TEST_F(HostedProcedures, TheCustomerPortalIsTheSameOnBothBackends) {
    const QString owner = addUser("portal-owner@dritare.example");
    const QString sales = addUser("portal-sales@dritare.example");
    const std::string company = idFor("portal-company");
    same("create_company", {{"p_id", company}, {"p_name", "Portal Sh.p.k."}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    store("memberships", {{"company_id", company}, {"user_id", sales.toStdString()}, {"role", "sales"}});
    store("customers", {{"id", idFor("portal-ana")}, {"company_id", company}, {"name", "Ana"}});
    const std::string quote = idFor("portal-quote");
    same("create_quote_with_id", {{"p_id", quote}, {"p_company", company}, {"p_customer", idFor("portal-ana")}, {"p_title", nullptr}}, owner);
    same("save_quote_item",
         {{"p_quote", quote},
          {"p_item", {{"id", idFor("portal-i1")}, {"quote_id", quote}, {"company_id", company}, {"position", "P1"}, {"qty", 1},
                      {"unit_price", 250}, {"design", Json::object()}}},
          {"p_cost", {{"item_id", idFor("portal-i1")}, {"company_id", company}, {"unit_cost", 100}}}},
         owner);
    // The same public token on both sides, so that the portal's calls are the same.
    const std::string token = "0123456789abcdef0123456789abcdef";
    // Set directly on both sides, since a token that each side made itself would differ, and one
    // call could not address both.
    change("quotes", quote, {{"public_token", token}});

    // A draft is nobody's to see; an unknown token neither.
    same("portal_quote", {{"p_token", token}}, {});
    same("portal_accept", {{"p_token", "nothing"}, {"p_name", "Ana"}, {"p_signature", "iVBORw0KGgo="}}, {});

    // Sent by e-mail: the message waits in the outbox for the sender, the quote is "sent".
    const std::string pdf = QByteArray("%PDF-1.7 quote").toBase64().toStdString();
    // The recipient has spaces around it on purpose, and the message has two lines. The outbox
    // comparison below shows whether both sides treat them alike.
    const Json email{{"p_request", idFor("portal-mail")}, {"p_quote", quote}, {"p_to", " ana@example.com "},
                     {"p_message", "Përshëndetje,\noferta juaj."}, {"p_pdf", pdf}, {"p_lang", "sq"}};
    same("send_quote_email", email, sales);
    // Each refused variant gets an id of its own. With the first mail's id it would count as a
    // repeat and be answered with the first answer, and its faulty value would never be looked at.
    Json notPdf = once(email, idFor("portal-mail-gif"));
    notPdf["p_pdf"] = QByteArray("GIF89a").toBase64().toStdString();
    refused("send_quote_email", notPdf, sales, "22023");
    Json noAddress = once(email, idFor("portal-mail-no-address"));
    noAddress["p_to"] = "ana.example.com";
    refused("send_quote_email", noAddress, sales, "22023");
    const PgResult outbox = db().exec("select recipient, subject, body, attachment_name, attachment_base64 from private.mail_outbox");
    // One mail on each side, although three calls were made: the two refused ones left nothing to
    // send.
    ASSERT_EQ(outbox.rows.size(), 1U) << outbox.message;
    ASSERT_EQ(mail.sent().size(), 1U);
    EXPECT_EQ(outbox.rows[0][0].value_or(""), mail.sent()[0].to.toStdString());
    EXPECT_EQ(outbox.rows[0][1].value_or(""), mail.sent()[0].subject.toStdString());
    EXPECT_EQ(outbox.rows[0][2].value_or(""), mail.sent()[0].lines.join(u'\n').toStdString());
    EXPECT_EQ(outbox.rows[0][3].value_or(""), "oferta-Q-0001.pdf");
    // The PDF is kept in the base64 form in which the client sent it.
    EXPECT_EQ(outbox.rows[0][4].value_or(""), pdf);
    sameRows("quotes", {"id", "status"});
    // Not through same(), because parts of the answer legitimately differ in the precision of
    // their times. The parts are therefore compared one by one, and the quote and the items by
    // chosen fields.
    const auto [local, remote] = call("portal_quote", {{"p_token", token}}, {});
    ASSERT_TRUE(local.value.is_object() && remote.value.is_object());
    for (const char *part : {"company", "customer", "assets", "systems", "glass", "colors"}) {
        Json mine = remote.value[part];
        Json theirs = local.value[part];
        // Times are compared only as far as the local backend keeps them (milliseconds).
        if (mine.is_object()) mine.erase("created_at");
        if (theirs.is_object()) theirs.erase("created_at");
        EXPECT_EQ(canonical(mine).dump(), canonical(theirs).dump()) << part;
    }
    // The customer's look at the quote has changed its status from sent to viewed, and the answer
    // already shows the new status.
    EXPECT_EQ(remote.value["quote"]["status"], "viewed");
    EXPECT_EQ(local.value["quote"]["status"], "viewed");
    // The customer sees the quote without the company's internal id and, further down, the
    // positions without their costs, although a unit_cost of 100 was stored for this one.
    EXPECT_FALSE(remote.value["quote"].contains("company_id"));
    EXPECT_EQ(snapshot(remote.value["items"], {"id", "position", "unit_price", "line_total"}),
              snapshot(local.value["items"], {"id", "position", "unit_price", "line_total"}));
    EXPECT_FALSE(remote.value["items"][0].contains("unit_cost"));

    // A blank name, an unusable signature, the acceptance and its repeat all go through same():
    // the portal answers such cases with a value that the page can show, not with an error code.
    // The decline after the acceptance is refused as an error.
    same("portal_accept", {{"p_token", token}, {"p_name", " "}, {"p_signature", "iVBORw0KGgo="}}, {});
    same("portal_accept", {{"p_token", token}, {"p_name", "Ana Hoxha"}, {"p_signature", "bm90IGEgcG5n"}}, {});
    same("portal_accept", {{"p_token", token}, {"p_name", "Ana Hoxha"}, {"p_signature", "iVBORw0KGgo="}}, {});
    same("portal_accept", {{"p_token", token}, {"p_name", "Ana Hoxha"}, {"p_signature", "iVBORw0KGgo="}}, {});
    refused("portal_decline", {{"p_token", token}, {"p_reason", "late"}}, {}, "P0001");
    // Another company's first quote is its Q-0001 too: its link shows that company's quote, and its
    // decline tells that company's members only.
    const QString theirOwner = addUser("portal-theirs@elsewhere.example");
    const std::string theirCompany = idFor("portal-their-company");
    same("create_company", {{"p_id", theirCompany}, {"p_name", "Tjetër Sh.p.k."}, {"p_city", nullptr}, {"p_phone", nullptr}}, theirOwner);
    const std::string theirQuote = idFor("portal-their-quote");
    same("create_quote_with_id", {{"p_id", theirQuote}, {"p_company", theirCompany}, {"p_customer", nullptr}, {"p_title", nullptr}},
         theirOwner);
    const std::string theirToken = "fedcba9876543210fedcba9876543210";
    // Token and status are set in one step, without an e-mail, so this quote does not appear in
    // the outbox. It has no positions, which is why its list of items is expected to be empty.
    change("quotes", theirQuote, {{"public_token", theirToken}, {"status", "sent"}});
    const auto [theirLocal, theirRemote] = call("portal_quote", {{"p_token", theirToken}}, {});
    // Both answers are checked against the literal values. A comparison with each other alone
    // would also pass if both sides showed the wrong company's Q-0001.
    for (const Json *shown : {&theirLocal.value, &theirRemote.value}) {
        ASSERT_TRUE(shown->is_object()) << shown->dump();
        EXPECT_EQ((*shown)["company"]["name"], "Tjetër Sh.p.k.");
        EXPECT_EQ((*shown)["quote"]["number"], "Q-0001");
        EXPECT_EQ((*shown)["items"].size(), 0U);
    }
    same("portal_decline", {{"p_token", theirToken}, {"p_reason", "Shumë shtrenjtë"}}, {});
    sameRows("quotes", {"id", "number", "status", "accepted_name", "signature_data"});
    sameRows("notifications", {"user_id", "company_id", "kind", "title", "body", "data"});
    // Joining the memberships gives the role of each person told. The acceptance reached the owner
    // and the salesperson of the first company, and the decline only the owner of the second.
    EXPECT_EQ(db().exec("select string_agg(n.kind || ' ' || m.role, ',' order by n.kind, m.role) from public.notifications n"
                        " join public.memberships m on m.user_id = n.user_id and m.company_id = n.company_id")
                  .value(),
              "quote_accepted owner,quote_accepted sales,quote_declined owner");
    // The data names the quote and whom its texts are made of, for each reader's own language.
    EXPECT_EQ(db().exec("select distinct (data - 'quote_id')::text from public.notifications where kind = 'quote_declined'").value(),
              R"({"name": null, "number": "Q-0001", "reason": "Shumë shtrenjtë"})");
    // Two people were told of the acceptance, but distinct leaves one row, since both got the same
    // data.
    EXPECT_EQ(db().exec("select distinct (data - 'quote_id')::text from public.notifications where kind = 'quote_accepted'").value(),
              R"({"name": "Ana Hoxha", "number": "Q-0001"})");
    // The only member of the second company leaves, and the company goes with them. This is needed
    // for the end of the test, where the tables of all companies are expected to be empty.
    same("delete_my_account", Json::object(), theirOwner);
    // Members call the rest of the procedures, not the anonymous role.
    refused("recalc_quote", {{"p_quote", quote}}, {}, "42501");

    // The bell: the caller's notifications read, nobody else's.
    same("mark_notifications_read", Json::object(), sales);
    // The time of reading differs between the sides, so each row is reduced to its user and
    // whether it is still unread.
    const auto unread = [](const std::vector<Json> &rows) {
        std::vector<Json> out;
        for (const Json &row : rows) out.push_back({{"user_id", row["user_id"]}, {"unread", row["read_at"].is_null()}});
        return out;
    };
    EXPECT_EQ(snapshot(unread(dbRows("notifications")), {"user_id", "unread"}),
              snapshot(unread(backend.tables().rows("notifications")), {"user_id", "unread"}));
    // The start: the opening recorded, with the company only for its members.
    same("track_open", {{"p_company", company}, {"p_platform", "linux"}, {"p_version", "1.4.0"}}, sales);
    const QString outsider = addUser("portal-outsider@elsewhere.example");
    // A user outside the company is not refused: the opening is recorded, but without the company
    // they named. Only the anonymous role is turned away.
    same("track_open", {{"p_company", company}, {"p_platform", "linux"}, {"p_version", "1.4.0"}}, outsider);
    refused("track_open", {{"p_company", company}, {"p_platform", "linux"}, {"p_version", "1.4.0"}}, {}, "42501");
    sameRows("app_opens", {"user_id", "company_id", "platform", "build"});
    same("is_platform_admin", Json::object(), sales);

    // Deleting one's account: not while the only owner of a team; the last member takes the
    // company with all its rows along.
    refused("delete_my_account", Json::object(), owner, "P0001");
    same("delete_my_account", Json::object(), sales);
    same("delete_my_account", Json::object(), owner);
    for (const char *table : {"companies", "memberships", "quotes", "quote_items", "quote_item_costs", "customers", "notifications"}) {
        // Rows are counted instead of using sameRows, which fails when a table has no rows.
        EXPECT_EQ(dbRows(table).size(), 0U) << table;
        EXPECT_EQ(backend.tables().rows(QString::fromLatin1(table)).size(), 0U) << table;
    }
    // The outsider still has an account, so the table is not empty, and the comparison shows that
    // just the deleted users' profiles are gone.
    sameRows("profiles", {"id", "email"});
    EXPECT_EQ(db().exec("select count(*) from auth.users where id in ($1, $2)", {owner.toStdString(), sales.toStdString()}).value(), "0");
}

// The quote e-mail as the customer reads it, in the quote's language: "{link}" stands for the
// customer link.
struct QuoteMailCase {
    // Passed as p_lang, and also named in the trace, so that a failure shows which language it
    // belongs to.
    const char *lang;
    const char *message;  // none when null
    // The whole subject, compared exactly with both the outbox row and the mail that the local
    // side sent.
    const char *subject;
    const char *body;
    bool otherCompany = false;  // the other company's Q-0001, with a blank name
};

// Each case sends one e-mail on both sides and compares subject, body and attachment name with
// fixed texts. Checking against these texts, and not only one side against the other, also catches
// a mistake that both sides share.
TEST_F(HostedProcedures, TheQuoteEmailIsWrittenInTheQuotesLanguageOnBothBackends) {
    const QString sales = addUser("mail-sales@fensterbau.example");
    const QString theirSales = addUser("mail-sales@dritare.example");
    // Two companies whose first quotes are both Q-0001.
    const std::string company = idFor("mail-company");
    const std::string other = idFor("mail-other");
    same("create_company", {{"p_id", company}, {"p_name", "Fensterbau Müller GmbH"}, {"p_city", nullptr}, {"p_phone", nullptr}},
         addUser("mail-owner@fensterbau.example"));
    same("create_company", {{"p_id", other}, {"p_name", "Dritare Sh.p.k."}, {"p_city", nullptr}, {"p_phone", nullptr}},
         addUser("mail-owner@dritare.example"));
    store("memberships", {{"company_id", company}, {"user_id", sales.toStdString()}, {"role", "sales"}});
    store("memberships", {{"company_id", other}, {"user_id", theirSales.toStdString()}, {"role", "sales"}});
    const std::string quote = idFor("mail-quote");
    const std::string theirQuote = idFor("mail-their-quote");
    same("create_quote_with_id", {{"p_id", quote}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, sales);
    same("create_quote_with_id", {{"p_id", theirQuote}, {"p_company", other}, {"p_customer", nullptr}, {"p_title", nullptr}},
         theirSales);
    change("quotes", quote, {{"public_token", "0123456789abcdef0123456789abcdef"}});
    change("quotes", theirQuote, {{"public_token", "fedcba9876543210fedcba9876543210"}});
    // Blanked after both companies exist. The name consists of spaces and a tab, so it has to be
    // trimmed before it counts as empty; the last case then expects a subject and a closing
    // without a name.
    change("companies", other, {{"name", " \t "}});
    // Slashes at the end of the configured address are cut off, because the expected link adds
    // "/?oferta=" itself and would otherwise contain two in a row.
    QString base = BuildSettings::webAppUrl();
    while (base.endsWith(u'/')) base.chop(1);

    // The texts are written out in full. The first six cases have no message and show each
    // language's greeting; the last two cover a message that needs trimming and one that is blank
    // and so falls back to the greeting.
    const std::vector<QuoteMailCase> cases{
        {"sq", nullptr, "Oferta Q-0001 nga Fensterbau Müller GmbH",
         "Përshëndetje,\n\nBashkëngjitur gjeni ofertën tonë Q-0001 në PDF.\n"
         "Ofertën mund ta shikoni dhe ta pranoni edhe online:\n{link}\n\nMe respekt,\nFensterbau Müller GmbH"},
        {"en", nullptr, "Quote Q-0001 from Fensterbau Müller GmbH",
         "Hello,\n\nPlease find attached our quote Q-0001 as a PDF.\n"
         "You can also view the quote online and accept it there:\n{link}\n\nKind regards,\nFensterbau Müller GmbH"},
        {"sr", nullptr, "Ponuda Q-0001 od Fensterbau Müller GmbH",
         "Poštovani,\n\nU prilogu Vam šaljemo našu ponudu Q-0001 u PDF formatu.\n"
         "Ponudu možete pogledati i prihvatiti i na internetu:\n{link}\n\nSrdačan pozdrav,\nFensterbau Müller GmbH"},
        {"de", nullptr, "Angebot Q-0001 von Fensterbau Müller GmbH",
         "Guten Tag,\n\nIm Anhang erhalten Sie unser Angebot Q-0001 als PDF.\n"
         "Sie können das Angebot auch online ansehen und annehmen:\n{link}\n\nMit freundlichen Grüßen\nFensterbau Müller GmbH"},
        {"it", nullptr, "Offerta Q-0001 di Fensterbau Müller GmbH",
         "Buongiorno,\n\nIn allegato trova la nostra offerta Q-0001 in formato PDF.\n"
         "Può anche visualizzare e accettare l'offerta online:\n{link}\n\nCordiali saluti\nFensterbau Müller GmbH"},
        {"fr", nullptr, "Offre Q-0001 de la part de Fensterbau Müller GmbH",
         "Bonjour,\n\nVeuillez trouver ci-joint notre offre Q-0001 au format PDF.\n"
         "Vous pouvez également consulter et accepter l'offre en ligne :\n{link}\n\nCordialement,\nFensterbau Müller GmbH"},
        // The user's message, trimmed, stands where the greeting would.
        {"de", "\n  Sehr geehrte Frau Weber,\nwie besprochen.\n\t", "Angebot Q-0001 von Fensterbau Müller GmbH",
         "Sehr geehrte Frau Weber,\nwie besprochen.\n\nIm Anhang erhalten Sie unser Angebot Q-0001 als PDF.\n"
         "Sie können das Angebot auch online ansehen und annehmen:\n{link}\n\nMit freundlichen Grüßen\nFensterbau Müller GmbH"},
        // The other company's Q-0001: its own link; without a name, none is written.
        {"sq", " ", "Oferta Q-0001",
         "Përshëndetje,\n\nBashkëngjitur gjeni ofertën tonë Q-0001 në PDF.\n"
         "Ofertën mund ta shikoni dhe ta pranoni edhe online:\n{link}\n\nMe respekt,",
         true},
    };
    const std::string pdf = QByteArray("%PDF-1.7 oferta").toBase64().toStdString();
    int sent = 0;
    for (const QuoteMailCase &c : cases) {
        SCOPED_TRACE(std::string(c.lang) + (c.message != nullptr ? " with a message" : "") + (c.otherCompany ? " other company" : ""));
        // The database's outbox is emptied before each case, so that its only row belongs to this
        // case. The local list cannot be emptied this way and keeps growing, hence its size is
        // compared with the counter.
        ASSERT_TRUE(db().exec("delete from private.mail_outbox").ok());
        const Json message = c.message != nullptr ? Json(c.message) : Json();
        // The counter also makes the request id new for each case. With a repeated id the call
        // would be answered from the first one, and nothing would be sent.
        same("send_quote_email",
             {{"p_request", idFor("mail-" + std::to_string(++sent))}, {"p_quote", c.otherCompany ? theirQuote : quote},
              {"p_to", "kunde@example.de"}, {"p_message", message}, {"p_pdf", pdf}, {"p_lang", c.lang}},
             c.otherCompany ? theirSales : sales);
        const QString link = base + QStringLiteral("/?oferta=") +
                             QString::fromLatin1(c.otherCompany ? "fedcba9876543210fedcba9876543210" : "0123456789abcdef0123456789abcdef");
        // The placeholder is replaced by the link of the quote being mailed. As both quotes are
        // Q-0001, only the token shows whether the mail points to the right one.
        const std::string body = QString::fromUtf8(c.body).replace(QStringLiteral("{link}"), link).toStdString();
        const PgResult outbox = db().exec("select subject, body, attachment_name from private.mail_outbox");
        ASSERT_EQ(outbox.rows.size(), 1U) << outbox.message;
        ASSERT_EQ(mail.sent().size(), std::size_t(sent));
        EXPECT_EQ(outbox.rows[0][0].value_or(""), c.subject);
        EXPECT_EQ(outbox.rows[0][1].value_or(""), body);
        EXPECT_EQ(outbox.rows[0][2].value_or(""), "oferta-Q-0001.pdf");
        EXPECT_EQ(mail.sent().back().subject.toStdString(), c.subject);
        EXPECT_EQ(mail.sent().back().lines.join(u'\n').toStdString(), body);
    }
}

// The answer without the keys that hold times, which each backend stamps itself.
Json withoutTimes(Json value) {
    // Works on its own copy and goes down to every depth, so the times inside nested lists are
    // removed too. The keys are erased whatever they hold, which means that a wrong time is not
    // noticed by comparisons that use this function.
    if (value.is_array()) {
        for (Json &element : value) element = withoutTimes(std::move(element));
    } else if (value.is_object()) {
        // Erasing a key that an object does not have does nothing, so one list of names serves all
        // the answers.
        for (const char *key : {"created_at", "last_sign_in", "last_activity", "last_seen", "last", "last_open", "joined"}) value.erase(key);
        for (auto &[key, element] : value.items()) element = withoutTimes(std::move(element));
    }
    return value;
}

// Sets up a known amount of activity, sends one e-mail and one push message as the operator, and
// then compares the two console answers. The counts at the end follow from the rows stored here,
// so a further user, opening or reading changes them.
TEST_F(HostedProcedures, TheOperatorConsoleSeesTheSameOnBothBackends) {
    const QString operatorUser = addUser("operator@tesmaro.example");
    const QString owner = addUser("console-owner@dritare.example");
    const QString lonely = addUser("lonely@example.com");
    // Being an operator is a row in this table, stored directly. A membership in a company gives
    // no access to the console, as the owner's refusals show.
    store("platform_admins", {{"user_id", operatorUser.toStdString()}});
    const std::string company = idFor("console-company");
    same("create_company", {{"p_id", company}, {"p_name", "Konsol Sh.p.k."}, {"p_city", "Durrës"}, {"p_phone", nullptr}}, owner);
    store("customers", {{"id", idFor("console-ana")}, {"company_id", company}, {"name", "Ana"}});
    same("create_quote_with_id", {{"p_id", idFor("console-quote")}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, owner);
    // The program's own User-Agent is recorded with the opening; a request without one records none.
    userAgent = "Tesmaro/20261203184723";
    same("track_open", {{"p_company", company}, {"p_platform", "linux"}, {"p_version", "1.4.0"}}, owner);
    // Cleared so that the next opening comes from a request without the header, which has to be
    // recorded without a value and not with the previous one.
    userAgent.clear();
    same("track_open", {{"p_company", nullptr}, {"p_platform", "windows"}, {"p_version", "1.3.9"}}, lonely);
    sameRows("app_opens", {"user_id", "company_id", "platform", "build", "user_agent"});
    // The web page's contact requests and the cost recorded with each AI reading (one of an
    // earlier month).
    store("contact_requests", {{"name", "Arben"}, {"company", "Alu Sh.p.k."}, {"email", "arben@alu.example"}, {"phone", "+383 44 1"},
                               {"kind", "demo"}, {"message", "Na thirrni."}, {"created_at", "2026-01-02T10:00:00Z"}});
    // The times are fixed and one day apart, because the overview lists the newest request first
    // and is checked by position. This request leaves out the optional fields that the first one
    // fills.
    store("contact_requests", {{"name", "Vesa"}, {"email", "vesa@example.com"}, {"created_at", "2026-01-03T10:00:00Z"}});
    // The first reading is stamped with the current time, so that it falls into this month, and
    // the second with January 2025, so that it counts only in the totals. Without a fixed date in
    // the past, both would be in the monthly sum.
    store("ai_usage", {{"company_id", company}, {"user_id", owner.toStdString()}, {"model", "haiku"}, {"input_tokens", 1499},
                       {"output_tokens", 1500}, {"cost_usd", 0.0125},
                       {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}});
    store("ai_usage", {{"company_id", company}, {"user_id", owner.toStdString()}, {"input_tokens", 100}, {"output_tokens", 20},
                       {"cost_usd", 0.5}, {"created_at", "2025-01-01T10:00:00Z"}});

    refused("admin_overview", Json::object(), owner, "42501");
    refused("admin_insights", Json::object(), {}, "42501");
    const Json email{{"p_request", idFor("console-mail")},
                     {"p_emails", Json::array({"console-owner@dritare.example", "someone@example.com"})},
                     {"p_subject", "Lajm"},
                     {"p_body", "Përshëndetje {name},\nkemi një version të ri."},
                     {"p_button", "Shkarko"},
                     {"p_link", "https://tesmaro.example/download"},
                     {"p_audience", "all"}};
    same("admin_send_email", email, operatorUser);
    refused("admin_send_email", once(email, idFor("console-mail-owner")), owner, "42501");
    Json badAddress = once(email, idFor("console-mail-bad"));
    // One entry that holds two addresses separated by a comma. It has to be refused as a whole,
    // since a mail program could read it as two recipients.
    badAddress["p_emails"] = Json::array({"a@b.c, d@e.f"});
    refused("admin_send_email", badAddress, operatorUser, "22023");
    Json buttonOnly = once(email, idFor("console-mail-button"));
    // A button text without a link leads nowhere, so the pair is refused with 22023.
    buttonOnly["p_link"] = nullptr;
    refused("admin_send_email", buttonOnly, operatorUser, "22023");
    same("admin_send_push",
         {{"p_request", idFor("console-push")}, {"p_companies", Json::array({company})}, {"p_title", "Njoftim"}, {"p_body", "Teksti"},
          {"p_audience", nullptr}},
         operatorUser);
    refused("admin_send_push",
            {{"p_request", idFor("console-push-empty")}, {"p_companies", Json::array()}, {"p_title", "Njoftim"}, {"p_body", "Teksti"},
             {"p_audience", nullptr}},
            operatorUser, "22023");
    // Mails of one call may carry the same time, so the recipient decides between them.
    // Alphabetical order is here also the order in p_emails, which is why the rows can be compared
    // with the local list by index.
    const PgResult outbox = db().exec("select recipient, subject, body from private.mail_outbox order by created_at, recipient");
    ASSERT_EQ(outbox.rows.size(), 2U) << outbox.message;
    // At least two and not exactly two: the push message also ends up in the local side's list,
    // after the e-mails, while the database keeps it in another outbox.
    ASSERT_GE(mail.sent().size(), 2U);
    for (std::size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(outbox.rows[index][0].value_or(""), mail.sent()[index].to.toStdString());
        EXPECT_EQ(outbox.rows[index][1].value_or(""), mail.sent()[index].subject.toStdString());
        EXPECT_EQ(outbox.rows[index][2].value_or(""), mail.sent()[index].lines.join(u'\n').toStdString());
    }

    for (const char *name : {"admin_overview", "admin_insights"}) {
        const auto [local, remote] = call(name, Json::object(), operatorUser);
        // The times are removed first and the rest is brought into canonical form. The lists keep
        // their order, so both sides also have to sort them alike.
        EXPECT_EQ(canonical(withoutTimes(remote.value)).dump(2), canonical(withoutTimes(local.value)).dump(2)) << name;
        if (std::string(name) == "admin_overview") {
            ASSERT_EQ(remote.value["companies"].size(), 1U);
            EXPECT_EQ(remote.value["companies"][0]["owner_email"], "console-owner@dritare.example");
            EXPECT_EQ(remote.value["companies"][0]["quotes"], 1);
            EXPECT_EQ(remote.value["stuck"].size(), 2U); // the operator and the lonely user
            // The e-mail and the push message; the refused sends are not listed.
            EXPECT_EQ(remote.value["messages"].size(), 2U);
            ASSERT_EQ(remote.value["contacts"].size(), 2U);
            EXPECT_EQ(remote.value["contacts"][0]["name"], "Vesa"); // newest first
            EXPECT_EQ(remote.value["contacts"][1]["message"], "Na thirrni.");
        } else {
            EXPECT_EQ(remote.value["people"].size(), 3U);
            EXPECT_EQ(remote.value["signups"].size(), 30U);
            EXPECT_EQ(remote.value["opens"].size(), 2U);
            // Both readings count in the totals: 0.0125 + 0.5 = 0.5125 for the cost and 1499 + 100
            // = 1599 for the input tokens. The monthly sum has the first one only, 0.0125.
            EXPECT_EQ(remote.value["ai_total"]["calls"], 2);
            EXPECT_DOUBLE_EQ(remote.value["ai_total"]["cost"].get<double>(), 0.5125);
            EXPECT_EQ(remote.value["ai_total"]["input"], 1599);
            EXPECT_DOUBLE_EQ(remote.value["ai_month"].get<double>(), 0.0125);
            // The list has 30 days and ends with the current one, so index 29 is the day of the
            // reading stamped with the current time.
            EXPECT_DOUBLE_EQ(remote.value["signups"][29]["ai"].get<double>(), 0.0125);
            ASSERT_EQ(remote.value["ai_by_company"].size(), 1U);
            EXPECT_DOUBLE_EQ(remote.value["ai_by_company"][0]["cost"].get<double>(), 0.5125);
        }
    }
}

// Every list of the answer in one order, for answers whose lists are ordered by times that each
// backend stamps itself.
Json listsSorted(Json value) {
    if (value.is_array()) {
        std::vector<Json> elements;
        // The inner lists are sorted before the outer one. Elements are ordered by their text, and
        // two equal elements whose inner lists were still in different orders would otherwise be
        // placed differently.
        for (const Json &element : value) elements.push_back(listsSorted(element));
        std::sort(elements.begin(), elements.end(), [](const Json &a, const Json &b) { return a.dump() < b.dump(); });
        return Json(elements);
    }
    if (value.is_object()) {
        for (auto &[key, element] : value.items()) element = listsSorted(element);
    }
    return value;
}

// Goes through a company's life under suspension: what the operator sees, what members are refused
// in the meantime, and that everything works again afterwards. The same detail is asked for before
// and during the suspension, the second time after one of its members has left.
TEST_F(HostedProcedures, AnOperatorSuspendsACompanyOnBothBackends) {
    const QString operatorUser = addUser("suspend-operator@tesmaro.example");
    const QString owner = addUser("suspend-owner@dritare.example");
    const QString sales = addUser("suspend-sales@dritare.example");
    store("platform_admins", {{"user_id", operatorUser.toStdString()}});
    const std::string company = idFor("suspend-company");
    same("create_company", {{"p_id", company}, {"p_name", "Pezull Sh.p.k."}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    store("memberships", {{"company_id", company}, {"user_id", sales.toStdString()}, {"role", "sales"}});
    store("customers", {{"id", idFor("suspend-ana")}, {"company_id", company}, {"name", "Ana"}});
    same("create_quote_with_id", {{"p_id", idFor("suspend-q1")}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, sales);
    store("sketch_reads", {{"company_id", company}, {"quote_id", idFor("suspend-q1")}, {"status", "open"}});
    store("ai_usage", {{"company_id", company}, {"user_id", sales.toStdString()}, {"model", "haiku"}, {"input_tokens", 900},
                       {"output_tokens", 300}, {"cost_usd", 0.004}});
    userAgent = "Mozilla/5.0 (X11; Linux x86_64)";
    same("track_open", {{"p_company", company}, {"p_platform", "linux"}, {"p_version", "1.4.0"}}, sales);
    userAgent.clear();
    // The owner's opening comes second and without a User-Agent, so it can be told apart from the
    // first by its version and by the missing header.
    same("track_open", {{"p_company", company}, {"p_platform", "windows"}, {"p_version", "1.3.9"}}, owner);
    // Another company with its own customer and its own Q-0001, which the detail leaves out.
    const QString theirOwner = addUser("suspend-theirs@elsewhere.example");
    const std::string theirCompany = idFor("suspend-their-company");
    same("create_company", {{"p_id", theirCompany}, {"p_name", "Tjetër"}, {"p_city", nullptr}, {"p_phone", nullptr}}, theirOwner);
    store("customers", {{"id", idFor("suspend-besa")}, {"company_id", theirCompany}, {"name", "Besa"}});
    same("create_quote_with_id", {{"p_id", idFor("suspend-their-q1")}, {"p_company", theirCompany}, {"p_customer", nullptr}, {"p_title", nullptr}},
         theirOwner);
    // Both companies have a Q-0001, so a detail that looked quotes up by number instead of by
    // company would show one too many.
    EXPECT_EQ(db().exec("select string_agg(number, ',') from public.quotes").value(), "Q-0001,Q-0001");

    // What the console shows of the company: its members, openings, readings and what was made.
    const auto detail = [&] {
        const auto [local, remote] = call("admin_company_detail", {{"p_company", company}}, operatorUser);
        // canonical comes before listsSorted, because the sorting goes by the elements' text:
        // numbers and keys first need one form on both sides. The order of the lists is lost in
        // this comparison and is checked separately where it matters.
        EXPECT_EQ(listsSorted(canonical(withoutTimes(remote.value))).dump(2), listsSorted(canonical(withoutTimes(local.value))).dump(2));
        return remote.value;
    };
    const Json shown = detail();
    EXPECT_EQ(shown["members"].size(), 2U);
    ASSERT_EQ(shown["opens"].size(), 2U);
    // Newest first: index 0 is the owner's opening without a User-Agent, index 1 the salesperson's
    // earlier one.
    EXPECT_EQ(shown["opens"][0]["user_agent"], nullptr);
    EXPECT_EQ(shown["opens"][0]["app_version"], "1.3.9");
    EXPECT_EQ(shown["opens"][1]["user_agent"], "Mozilla/5.0 (X11; Linux x86_64)");
    EXPECT_EQ(shown["activity"].size(), 2U); // the customer and the quote
    ASSERT_EQ(shown["ai"].size(), 1U);
    EXPECT_EQ(shown["ai"][0]["email"], "suspend-sales@dritare.example");
    EXPECT_DOUBLE_EQ(shown["ai"][0]["cost_usd"].get<double>(), 0.004);
    refused("admin_company_detail", {{"p_company", company}}, owner, "42501");
    // An id that no company has is P0002, while a null id is a faulty parameter, 22023. The owner
    // of the company itself is refused because the detail is for operators only.
    refused("admin_company_detail", {{"p_company", idFor("suspend-nothing")}}, operatorUser, "P0002");
    refused("admin_company_detail", {{"p_company", nullptr}}, operatorUser, "22023");

    // Only operators set the status, to one of the two.
    refused("admin_update_company", {{"p_company", company}, {"p_status", "suspended"}}, owner, "42501");
    refused("admin_update_company", {{"p_company", company}, {"p_status", "closed"}}, operatorUser, "22023");
    refused("admin_update_company", {{"p_company", idFor("suspend-nothing")}, {"p_status", "active"}}, operatorUser, "P0002");
    same("admin_update_company", {{"p_company", company}, {"p_status", "suspended"}}, operatorUser);
    sameRows("companies", {"id", "status"});

    // Its members are refused everything (its quotes are as hidden as missing ones); their
    // openings are recorded without the company.
    refused("create_quote_with_id", {{"p_id", idFor("suspend-q2")}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}},
            sales, "42501");
    // Even the owner is refused, with the code for missing rights. Recalculating the quote gives
    // P0002 instead, since the quote is looked up first and is not found for its own members.
    refused("invite_member",
            {{"p_request", idFor("suspend-invite")}, {"p_company", company}, {"p_email", "new@example.com"}, {"p_role", "sales"}}, owner,
            "42501");
    refused("recalc_quote", {{"p_quote", idFor("suspend-q1")}}, sales, "P0002");
    // The same call as before the suspension. It still succeeds, so the program can start, but the
    // new row names no company, which the comparison of app_opens checks.
    same("track_open", {{"p_company", company}, {"p_platform", "linux"}, {"p_version", "1.4.0"}}, sales);
    sameRows("app_opens", {"user_id", "company_id", "platform", "build", "user_agent"});
    // Deleting an account neither waits for the suspended company nor takes it along.
    same("delete_my_account", Json::object(), owner);
    // The company is still there and still suspended, although its only owner has deleted the
    // account while another member remained. For an active company that call is refused with
    // P0001.
    sameRows("companies", {"id", "status"});
    // The detail has to agree also now that a member is gone and an opening without the company
    // has been recorded.
    detail();

    // Active again, it is theirs as before.
    same("admin_update_company", {{"p_company", company}, {"p_status", "active"}}, operatorUser);
    // The id is the one that was refused during the suspension, so that refusal did not leave it
    // taken.
    same("create_quote_with_id", {{"p_id", idFor("suspend-q2")}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, sales);
    sameRows("quotes", {"id", "company_id", "number", "status"});
}

// Follows invitations from sending to acceptance and compares at each stage the rows, the e-mails
// and the notifications. The sequence of the calls matters, because the list of expected e-mails
// below is read by index.
TEST_F(HostedProcedures, TheTeamInvitesTheSameOnBothBackends) {
    const QString owner = addUser("team-owner@dritare.example");
    const QString admin = addUser("team-admin@dritare.example");
    const QString sales = addUser("team-sales@dritare.example");
    const QString known = addUser("known@example.com");
    const QString stranger = addUser("team-stranger@elsewhere.example");
    const std::string company = idFor("team-company");
    same("create_company", {{"p_id", company}, {"p_name", "Ekipi Sh.p.k."}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    store("memberships", {{"company_id", company}, {"user_id", admin.toStdString()}, {"role", "admin"}});
    store("memberships", {{"company_id", company}, {"user_id", sales.toStdString()}, {"role", "sales"}});

    // Owners and admins invite, to any role but owner, a real address.
    // Each call its own id.
    int calls = 0;
    const auto invite = [&](const char *email, const char *role) {
        // Counting up gives each call an id of its own, so that a repeated address is treated as a
        // new invitation and not as a repeat of the earlier request.
        return Json{{"p_request", idFor("team-invite-" + std::to_string(++calls))}, {"p_company", company}, {"p_email", email}, {"p_role", role}};
    };
    const auto resend = [&](const std::string &invitation) {
        return Json{{"p_request", idFor("team-resend-" + std::to_string(++calls))}, {"p_invite", invitation}};
    };
    refused("invite_member", invite("drita@example.com", "field"), sales, "42501");
    refused("invite_member", invite("drita@example.com", "field"), stranger, "42501");
    refused("invite_member", invite("drita@example.com", "field"), {}, "42501");
    // The address without an @ and the role of owner are both 22023: the caller has the right to
    // invite, but the value is not acceptable.
    refused("invite_member", invite("drita.example.com", "field"), admin, "22023");
    refused("invite_member", invite("drita@example.com", "owner"), admin, "22023");
    // Someone new gets one invitation, whose role a repeat changes.
    same("invite_member", invite("  Drita@Example.com ", "field"), admin);
    // The same person as before, whose address was then written with capitals and spaces. This
    // changes the role of the waiting invitation and sends another e-mail, but makes no second
    // row.
    same("invite_member", invite("drita@example.com", "sales"), owner);
    same("invite_member", invite("besa+work@example.com", "production"), owner);
    same("invite_member", invite("genc@example.com", "admin"), owner);
    same("invite_member", invite("arta@example.com", "partner"), admin);
    // Someone with an account joins at once, once.
    same("invite_member", invite("known@example.com", "accountant"), owner);
    // Now that the person has joined, inviting them again is a duplicate. The same holds for a
    // member who was never invited at all, such as the salesperson.
    refused("invite_member", invite("known@example.com", "accountant"), owner, "23505");
    refused("invite_member", invite("team-sales@dritare.example", "field"), owner, "23505");
    sameRows("invitations", {"company_id", "email", "role", "invited_by", "accepted_at"});
    sameRows("memberships", {"company_id", "user_id", "role", "is_active"});

    // The same invitation ids on both sides, so that the calls that name one are the same.
    std::string drita;
    for (const Json &row : backend.tables().rows("invitations")) {
        // The database's row takes the local id. The e-mail address is enough to find it, because
        // each address has a single invitation in this test.
        const PgResult moved = db().exec("update public.invitations set id = $1 where email = $2", {row["id"].get<std::string>(), row["email"].get<std::string>()});
        ASSERT_TRUE(moved.ok()) << moved.message;
        if (row["email"] == "drita@example.com") drita = row["id"].get<std::string>();
    }
    same("resend_invite", resend(drita), admin);
    // The salesperson belongs to the company and is refused for the role (42501). For the stranger
    // the invitation is reported as not found, exactly like an id that does not exist.
    refused("resend_invite", resend(drita), sales, "42501");
    refused("resend_invite", resend(drita), stranger, "P0002");
    refused("resend_invite", resend(idFor("team-no-invitation")), owner, "P0002");
    refused("resend_invite", resend(drita), {}, "42501");

    // The e-mails wait in the outbox for the sender, as the local backend sends them.
    const PgResult outbox = db().exec("select recipient, subject, body from private.mail_outbox order by created_at, id");
    ASSERT_TRUE(outbox.ok()) << outbox.message;
    ASSERT_EQ(outbox.rows.size(), mail.sent().size());
    // Five e-mails for invitations, as one address was invited twice, one for the person added at
    // once and one for the resend. The refused calls sent nothing. This number is also the length
    // of the list of first lines, so the loop below stays within it.
    ASSERT_EQ(outbox.rows.size(), 7U);
    for (std::size_t index = 0; index < outbox.rows.size(); ++index) {
        EXPECT_EQ(outbox.rows[index][0].value_or(""), mail.sent()[index].to.toStdString());
        EXPECT_EQ(outbox.rows[index][1].value_or(""), mail.sent()[index].subject.toStdString());
        EXPECT_EQ(outbox.rows[index][2].value_or(""), mail.sent()[index].lines.join(u'\n').toStdString());
    }
    // Each names the role as a person reads it, not by its key.
    const char *firstLines[] = {"Ekipi Sh.p.k. invites you to work with them in Tesmaro. Your role: Field.",
                                "Ekipi Sh.p.k. invites you to work with them in Tesmaro. Your role: Sales.",
                                "Ekipi Sh.p.k. invites you to work with them in Tesmaro. Your role: Production.",
                                "Ekipi Sh.p.k. invites you to work with them in Tesmaro. Your role: Admin.",
                                "Ekipi Sh.p.k. invites you to work with them in Tesmaro. Your role: Partner (reseller).",
                                "Ekipi Sh.p.k. added you to its team in Tesmaro. Your role: Accountant.",
                                "Ekipi Sh.p.k. invites you to work with them in Tesmaro. Your role: Sales."};
    for (std::size_t index = 0; index < outbox.rows.size(); ++index) {
        const std::string body = outbox.rows[index][2].value_or("");
        // Only the first line is compared with the fixed text, since it names the company and the
        // role; the whole bodies were compared with each other above. The index tells which of the
        // e-mails differs.
        EXPECT_EQ(body.substr(0, body.find('\n')), firstLines[index]) << index;
    }
    // So does the notification of the person added, on both.
    const PgResult told = db().exec("select body from public.notifications where kind = 'added_to_company'");
    ASSERT_TRUE(told.ok()) << told.message;
    ASSERT_EQ(told.rows.size(), 1U);
    EXPECT_EQ(told.rows[0][0].value_or(""), "Ekipi Sh.p.k. added you to its team. Your role: Accountant.");
    std::vector<std::string> localTold;
    for (const Json &row : backend.tables().rows("notifications")) {
        if (row["kind"] == "added_to_company") localTold.push_back(row["body"].get<std::string>());
    }
    // Comparing whole lists also checks that the local side made exactly one such notification.
    EXPECT_EQ(localTold, std::vector<std::string>{told.rows[0][0].value_or("")});

    // Signing up takes the invitations up: at once without confirmation, or on confirming the code.
    const auto signUp = [&](const char *email) {
        HttpRequest request;
        request.method = "POST";
        request.target = "/auth/v1/signup";
        request.headers = {{"apikey", BackendServer::kKey}, {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(Json{{"email", email}, {"password", "procedure-pass-1"}}.dump());
        EXPECT_LT(auth.handle(request).status, 300) << email;
        // Returns the id that the local side gave the new user, so that the database's row can be
        // inserted with it. An unknown address gives an empty text, with which that insert would
        // fail.
        return auth.userIdOf(QString::fromLatin1(email)).value_or(QString()).toStdString();
    };
    auth.setConfirmationRequired(false);
    const std::string dritaUser = signUp("Drita@example.com");
    // The database has no sign-up service in this test, so the insert into auth.users stands for
    // it. With email_confirmed_at set, the account counts as confirmed from the start.
    const PgResult dritaStored = db().exec("insert into auth.users (id, email, email_confirmed_at) values ($1, 'Drita@example.com', now())", {dritaUser});
    ASSERT_TRUE(dritaStored.ok()) << dritaStored.message;
    auth.setConfirmationRequired(true);
    const std::string besaUser = signUp("besa+work@example.com");
    // This time without a confirmation time. The account exists, but the invitation has to stay
    // untouched, as the count of zero memberships shows.
    const PgResult besaStored = db().exec("insert into auth.users (id, email) values ($1, 'besa+work@example.com')", {besaUser});
    ASSERT_TRUE(besaStored.ok()) << besaStored.message;
    EXPECT_EQ(db().exec("select count(*) from public.memberships where user_id = $1", {besaUser}).value(), "0");
    HttpRequest verify;
    verify.method = "POST";
    verify.target = "/auth/v1/verify";
    verify.headers = {{"apikey", BackendServer::kKey}, {"Content-Type", "application/json"}};
    // The code is taken from the sign-in service itself, in place of the e-mail that the user
    // would read it in.
    verify.body = QByteArray::fromStdString(
        Json{{"type", "signup"}, {"email", "besa+work@example.com"}, {"token", auth.lastCode("besa+work@example.com", "signup").toStdString()}}.dump());
    ASSERT_LT(auth.handle(verify).status, 300);
    // Setting the time is the database's form of confirming. Only this update may turn the
    // invitation into a membership.
    const PgResult confirmed = db().exec("update auth.users set email_confirmed_at = now() where id = $1", {besaUser});
    ASSERT_TRUE(confirmed.ok()) << confirmed.message;
    sameRows("memberships", {"company_id", "user_id", "role", "is_active"});
    // The acceptance times differ between the sides, so each is reduced to whether the invitation
    // was taken up.
    const auto takenUp = [](const std::vector<Json> &rows) {
        std::vector<Json> out;
        for (const Json &row : rows) out.push_back({{"email", row["email"]}, {"role", row["role"]}, {"taken", !row["accepted_at"].is_null()}});
        return out;
    };
    EXPECT_EQ(snapshot(takenUp(dbRows("invitations")), {"email", "role", "taken"}),
              snapshot(takenUp(backend.tables().rows("invitations")), {"email", "role", "taken"}));
    // The owner, the two members stored at the start, the person added at once and the two who
    // signed up. The two other invited people have no account and are not counted.
    EXPECT_EQ(db().exec("select count(*) from public.memberships where company_id = $1", {company}).value(), "6");
    // A taken-up invitation is not sent again.
    refused("resend_invite", resend(drita), admin, "P0002");
}

// What the backends sent so far: the e-mails and push messages waiting in the database's outboxes,
// and those the local backend printed.
struct Sent {
    // Both kinds of messages in one number, since the local side also keeps them in one list. The
    // tests look at the growth between two moments, not at the numbers themselves.
    int database = 0;
    int local = 0;
};

// A call that must happen once: a repeat of its id answers the first answer and sends nothing
// more, also with other values; the id of another user's or another procedure's call is a
// duplicate; a call without an id is refused.
TEST_F(HostedProcedures, ARepeatedRequestAnswersItsFirstAnswerAndSendsNothingMore) {
    const QString operatorUser = addUser("once-operator@tesmaro.example");
    const QString owner = addUser("once-owner@dritare.example");
    const QString known = addUser("once-known@example.com");
    store("platform_admins", {{"user_id", operatorUser.toStdString()}});
    const std::string company = idFor("once-company");
    same("create_company", {{"p_id", company}, {"p_name", "Një Herë Sh.p.k."}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    const std::string quote = idFor("once-quote");
    same("create_quote_with_id", {{"p_id", quote}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, owner);
    const auto sent = [&] {
        const PgResult outboxes = db().exec("select (select count(*) from private.mail_outbox) + (select count(*) from private.push_outbox)");
        return Sent{std::stoi(outboxes.value()), int(mail.sent().size())};
    };
    // The waiting invitation that the resend names, with the same id on both sides.
    same("invite_member", {{"p_request", idFor("once-invitation")}, {"p_company", company}, {"p_email", "drita@example.com"}, {"p_role", "field"}},
         owner);
    // at() throws when there is no invitation, which ends the test here instead of carrying on
    // with an empty id.
    const std::string invitation = backend.tables().rows("invitations").at(0)["id"].get<std::string>();
    // Without a condition, because this is the only invitation at this point.
    ASSERT_TRUE(db().exec("update public.invitations set id = $1", {invitation}).ok());

    struct Step {
        // One procedure that has to happen once, with valid parameters and the user allowed to
        // call it. The last two fields describe a repeat in which the client sends the old id with
        // something else.
        const char *procedure;
        Json params;
        QString user;
        const char *changed; // a parameter the repeat sends with another value
        Json otherValue;
    };
    const std::string pdf = QByteArray("%PDF-1.7 once").toBase64().toStdString();
    // invite_member appears twice because it has two paths: an unknown address gets an invitation,
    // and one with an account joins at once. For resend_invite the other value is the same
    // invitation, so its changed repeat is an exact one.
    const std::vector<Step> steps{
        {"admin_send_email",
         {{"p_request", idFor("once-email")}, {"p_emails", Json::array({"once-known@example.com", "x@example.com"})}, {"p_subject", "Lajm"},
          {"p_body", "Përshëndetje {name}"}, {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", "custom"}},
         operatorUser, "p_subject", "Lajm tjetër"},
        {"admin_send_push",
         {{"p_request", idFor("once-push")}, {"p_companies", Json::array({company})}, {"p_title", "Njoftim"}, {"p_body", "Teksti"},
          {"p_audience", nullptr}},
         operatorUser, "p_title", "Tjetër"},
        {"invite_member", {{"p_request", idFor("once-invite")}, {"p_company", company}, {"p_email", "besa@example.com"}, {"p_role", "sales"}},
         owner, "p_role", "production"},
        {"invite_member", {{"p_request", idFor("once-add")}, {"p_company", company}, {"p_email", "once-known@example.com"}, {"p_role", "sales"}},
         owner, "p_role", "field"},
        {"resend_invite", {{"p_request", idFor("once-resend")}, {"p_invite", invitation}}, owner, "p_invite", invitation},
        {"send_quote_email",
         {{"p_request", idFor("once-quote-mail")}, {"p_quote", quote}, {"p_to", "ana@example.com"}, {"p_message", nullptr}, {"p_pdf", pdf},
          {"p_lang", "sq"}},
         owner, "p_to", "other@example.com"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.procedure);
        // Counted before and after each step, since the outboxes are not emptied and the earlier
        // steps' messages are still in them.
        const Sent before = sent();
        const auto [first, firstDb] = call(step.procedure, step.params, step.user);
        ASSERT_TRUE(first.code.empty()) << first.value.dump();
        const Sent after = sent();
        // The e-mail step has two recipients and therefore two messages. Every other step sends
        // one, also the one that adds a person with an account.
        EXPECT_EQ(after.database, before.database + (std::string(step.procedure) == "admin_send_email" ? 2 : 1));
        EXPECT_EQ(after.local - before.local, after.database - before.database);
        // The network, or the user, sends the call again: the same answer, nothing sent.
        same(step.procedure, step.params, step.user);
        Json changed = step.params;
        changed[step.changed] = step.otherValue;
        const auto [again, againDb] = call(step.procedure, changed, step.user);
        // Each side is held against its own first answer. A repeat that judged the changed value
        // anew could still give the same result on both sides, and a comparison between the sides
        // would miss it.
        EXPECT_EQ(canonical(again.value).dump(), canonical(first.value).dump());
        EXPECT_EQ(canonical(againDb.value).dump(), canonical(firstDb.value).dump());
        EXPECT_EQ(sent().database, after.database);
        EXPECT_EQ(sent().local, after.local);
        // Its id is no other call's.
        refused(std::string(step.procedure) == "admin_send_push" ? "admin_send_email" : "admin_send_push",
                once(std::string(step.procedure) == "admin_send_push" ? steps[0].params : steps[1].params, step.params["p_request"]),
                operatorUser, "23505");
        // Another user with the same id is refused as well, in the last step even for the very
        // same procedure. The code is 23505 each time, whatever this user may do with the quote.
        refused("send_quote_email", once(steps.back().params, step.params["p_request"]), known, "23505");
        Json without = step.params;
        without["p_request"] = nullptr;
        // 23502 even though the other parameters are valid and were accepted a moment ago: without
        // an id a repeat could not be recognised, so the call is refused instead of being sent
        // unprotected.
        refused(step.procedure, without, step.user, "23502");
    }
    // One membership and one notification for the person added, one waiting invitation each.
    sameRows("memberships", {"company_id", "user_id", "role", "is_active"});
    sameRows("notifications", {"user_id", "company_id", "kind", "title", "body", "data"});
    sameRows("invitations", {"company_id", "email", "role", "accepted_at"});
    // The notification belongs to the person who was added at once. The repeats of that step made
    // no second one.
    EXPECT_EQ(backend.tables().rows("notifications").size(), 1U);
    // The invitation made before the steps and the one from the first invite step. The person with
    // an account never had one.
    EXPECT_EQ(backend.tables().rows("invitations").size(), 2U);
}

// Invitation e-mails: 50 a company and 50 a user each day, 3 a day to one address from all
// companies; quote e-mails: 100 a company and 100 a user each day; 5 companies a user owns.
TEST_F(HostedProcedures, TheDailyLimitsAreTheSameOnBothBackends) {
    int requests = 0;
    const auto fresh = [&] { return idFor("limit-request-" + std::to_string(++requests)); };
    const auto invite = [&](const std::string &company, const std::string &email, const QString &user, const char *code = "") {
        // An empty code, the default, expects the invitation to succeed. Each call has a fresh id,
        // because a repeated one would be answered from the earlier call and never reach the
        // limit.
        refused("invite_member", {{"p_request", fresh()}, {"p_company", company}, {"p_email", email}, {"p_role", "sales"}}, user, code);
    };
    const auto makeCompany = [&](const char *name, const QString &owner, const char *code = "") {
        const std::string id = idFor(std::string("limit-") + name);
        refused("create_company", {{"p_id", id}, {"p_name", name}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner, code);
        // The id is returned also when the call was refused, which the sixth company's caller
        // ignores.
        return id;
    };

    // Five companies of one owner; a sixth is refused, the fifth's call again still answers.
    const QString owner = addUser("limit-owner@dritare.example");
    std::vector<std::string> owned;
    for (const char *name : {"Një", "Dy", "Tre", "Katër", "Pesë"}) owned.push_back(makeCompany(name, owner));
    makeCompany("Gjashtë", owner, "LIMIT");
    // The repeat of the fifth call comes when the owner is already at the limit. It has to be
    // recognised as a repeat before the companies are counted.
    same("create_company", {{"p_id", owned.back()}, {"p_name", "Pesë"}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    sameRows("companies", {"id", "name"});

    // Three invitations to one address a day, whichever companies send them; its resend neither.
    for (int index = 0; index < 3; ++index) invite(owned[std::size_t(index)], "target@example.com", owner);
    // The fourth invitation comes from a company that has sent none so far, so only the count for
    // the address can be the reason.
    invite(owned[3], "target@example.com", owner, "LIMIT");
    const std::string waiting = backend.tables().rowsWhere("invitations", "company_id", Json(owned[0])).at(0)["id"].get<std::string>();
    // The database's invitation of the first company gets the local id, so that one resend can
    // name it on both sides.
    ASSERT_TRUE(db().exec("update public.invitations set id = $1 where company_id = $2", {waiting, owned[0]}).ok());
    refused("resend_invite", {{"p_request", fresh()}, {"p_invite", waiting}}, owner, "LIMIT");

    // Fifty from one company, by two of its admins; its admins may still invite elsewhere.
    const QString first = addUser("limit-first@dritare.example");
    const QString second = addUser("limit-second@dritare.example");
    // Each of these companies has an owner of its own, because the first owner has no room for
    // another one under the limit of five.
    const std::string busy = makeCompany("Plot", addUser("limit-busy@dritare.example"));
    const std::string calm = makeCompany("Qetë", addUser("limit-calm@dritare.example"));
    for (const std::string &company : {busy, calm}) {
        for (const QString &admin : {first, second}) store("memberships", {{"company_id", company}, {"user_id", admin.toStdString()}, {"role", "admin"}});
    }
    for (int index = 0; index < 50; ++index) {
        // The two admins take turns and send 25 each. Neither comes near the limit of 50 for a
        // user, so the refusal of the next invitation can only come from the company's.
        invite(busy, "busy-" + std::to_string(index) + "@example.com", index % 2 == 0 ? first : second);
    }
    invite(busy, "busy-50@example.com", second, "LIMIT");
    // The same admin succeeds in the other company, which shows that the refusal before was not
    // theirs. It is their 26th invitation.
    invite(calm, "calm-0@example.com", second);

    // Fifty from one user over two companies; the other admin may still invite there.
    const QString keen = addUser("limit-keen@dritare.example");
    const QString other = addUser("limit-other@dritare.example");
    const std::string left = makeCompany("Majtas", addUser("limit-left@dritare.example"));
    const std::string right = makeCompany("Djathtas", addUser("limit-right@dritare.example"));
    for (const std::string &company : {left, right}) {
        for (const QString &admin : {keen, other}) store("memberships", {{"company_id", company}, {"user_id", admin.toStdString()}, {"role", "admin"}});
    }
    // 30 from one company and 20 from the other: together 50 for the user, but neither company has
    // reached 50. The next refusal is therefore the user's limit.
    for (int index = 0; index < 50; ++index) invite(index < 30 ? left : right, "keen-" + std::to_string(index) + "@example.com", keen);
    invite(right, "keen-50@example.com", keen, "LIMIT");
    // The address that was just refused goes through for the other admin of the same company, so
    // the company and the address still had room.
    invite(right, "keen-50@example.com", other);
    sameRows("invitations", {"company_id", "email", "role"});
    // Three to the single address, 50 and one from the pair of admins, 50 and one from the second
    // pair. Refused invitations and the refused resend are not counted.
    EXPECT_EQ(backend.tables().rows("invitation_mails").size(), 3U + 51U + 51U);

    // A hundred quote e-mails a day from one user over two companies; the others still send.
    const QString seller = addUser("limit-seller@dritare.example");
    const QString colleague = addUser("limit-colleague@dritare.example");
    const std::string pdf = QByteArray("%PDF-1.7 limit").toBase64().toStdString();
    std::vector<std::string> quotes;
    for (const std::string &company : {left, right}) {
        for (const QString &member : {seller, colleague}) store("memberships", {{"company_id", company}, {"user_id", member.toStdString()}, {"role", "sales"}});
        quotes.push_back(idFor("limit-quote-" + company));
        same("create_quote_with_id", {{"p_id", quotes.back()}, {"p_company", company}, {"p_customer", nullptr}, {"p_title", nullptr}}, seller);
    }
    const auto mailQuote = [&](const std::string &quote, const QString &user) {
        // Through call() and not refused(): at its limit this procedure does not raise an error
        // but answers with ok false and the code "limit", so the test looks at the values.
        return call("send_quote_email", {{"p_request", fresh()}, {"p_quote", quote}, {"p_to", "ana@example.com"}, {"p_message", nullptr},
                                         {"p_pdf", pdf}, {"p_lang", "sq"}}, user);
    };
    for (int index = 0; index < 100; ++index) {
        // 60 e-mails from one company and 40 from the other make 100 for the user, while both
        // companies stay below their own 100.
        const auto [local, remote] = mailQuote(quotes[index < 60 ? 0 : 1], seller);
        ASSERT_EQ(local.value, Json({{"ok", true}})) << index;
        ASSERT_EQ(remote.value, Json({{"ok", true}})) << index;
    }
    const auto [limited, limitedDb] = mailQuote(quotes[1], seller);
    EXPECT_EQ(limited.value, Json({{"ok", false}, {"code", "limit"}}));
    EXPECT_EQ(limitedDb.value, limited.value);
    // The second company has sent 40, so a colleague can still mail the same quote that the first
    // user was refused.
    const auto [colleagues, colleaguesDb] = mailQuote(quotes[1], colleague);
    EXPECT_EQ(colleagues.value, Json({{"ok", true}}));
    EXPECT_EQ(colleaguesDb.value, colleagues.value);
}

// The claims and the limits hold with two sessions at once: the second call of an id waits for
// the first and answers its answer, and of two calls that the limit leaves room for one, one is
// refused.
TEST_F(HostedProcedures, TwoSessionsAtOnceSendOnceAndWithinTheLimits) {
    const QString operatorUser = addUser("race-operator@tesmaro.example");
    const QString owner = addUser("race-owner@dritare.example");
    const QString partner = addUser("race-partner@dritare.example");
    store("platform_admins", {{"user_id", operatorUser.toStdString()}});
    const std::string company = idFor("race-company");
    const std::string other = idFor("race-other");
    same("create_company", {{"p_id", company}, {"p_name", "Gara"}, {"p_city", nullptr}, {"p_phone", nullptr}}, owner);
    same("create_company", {{"p_id", other}, {"p_name", "Tjetër"}, {"p_city", nullptr}, {"p_phone", nullptr}}, partner);

    // A session of its own that runs one call as the user and holds its transaction open.
    struct Session {
        // A connection of its own is what makes the two calls concurrent: on the test's shared
        // connection the second statement could not start before the first had ended.
        PgConnection connection{PostgresCluster::instance().conninfo()};
        void send(const QString &user, const std::string &sql, const Json &params) {
            // The claims and the role below are what the database knows a signed-in caller by,
            // here set by hand for a session that does not go through asCaller.
            const Json claims{{"sub", user.toStdString()}, {"role", "authenticated"}};
            std::string statement = sql;
            const std::string value = connection.literal(params.dump());
            // PostgreSQL accepts several statements in one text only without parameters, so the
            // value is written into the text as a quoted literal. The search goes on behind the
            // inserted value, so a "$1" inside the parameters is left alone.
            for (std::size_t at = statement.find("$1"); at != std::string::npos; at = statement.find("$1", at + value.size())) {
                statement.replace(at, 2, value);
            }
            // Role and claims are set inside the transaction and end with it. They have to come
            // before the call, which checks the caller. No commit follows, so whatever the call
            // has claimed stays held until end().
            ASSERT_TRUE(connection.send("begin; set local role authenticated; select set_config('request.jwt.claims', " +
                                        connection.literal(claims.dump()) + ", true); " + statement));
        }
        // The call's own result, the transaction still open.
        PgResult answer() {
            std::vector<PgResult> results = connection.collect();
            // One result for each statement: begin, set role, set_config and, at index 3, the
            // call. With fewer results an earlier statement failed and the last one tells why;
            // with none, 08000, PostgreSQL's connection_exception, carries the connection's own
            // error.
            return results.size() > 3 ? results[3] : results.empty() ? PgResult{"08000", connection.error(), {}, 0} : results.back();
        }
        // After a failed call the transaction is aborted, and PostgreSQL then treats the commit as
        // a rollback, so this ends either case.
        void end() { connection.exec("commit"); }
    };
    const auto waiting = [] {
        // Sees the waiting from outside, as a lock in pg_locks that has been asked for and not
        // granted. Looking for this instead of sleeping makes sure that the second call really met
        // the first while it was open.
        return waitUntil([] { return db().exec("select count(*) from pg_locks where not granted").value() != "0"; }, 5000);
    };
    const auto outbox = [] { return db().exec("select count(*) from private.mail_outbox").value(); };

    // One id twice at once.
    const std::vector<std::pair<const char *, Json>> calls{
        {"invite_member", {{"p_request", idFor("race-invite")}, {"p_company", company}, {"p_email", "drita@example.com"}, {"p_role", "sales"}}},
        {"admin_send_email",
         {{"p_request", idFor("race-email")}, {"p_emails", Json::array({"a@example.com"})}, {"p_subject", "S"}, {"p_body", "B"},
          {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", nullptr}}}};
    for (const auto &[procedure, params] : calls) {
        SCOPED_TRACE(procedure);
        const QString user = std::string(procedure) == "admin_send_email" ? operatorUser : owner;
        const std::string sql = procedureCall(procedure);
        const std::string before = outbox();
        Session one;
        Session two;
        one.send(user, sql, params);
        // The answer is read while the transaction stays open. At this moment the first call is
        // done but not yet visible to others, which is the gap a second call could slip through.
        const PgResult firstAnswer = one.answer();
        ASSERT_TRUE(firstAnswer.ok()) << firstAnswer.message;
        two.send(user, sql, params);
        ASSERT_TRUE(waiting()) << "the second call did not wait for the first";
        // Only now can the second call go on. The order is fixed: reading its answer before this
        // commit would wait forever, because the second session waits for the first.
        one.end();
        const PgResult secondAnswer = two.answer();
        two.end();
        ASSERT_TRUE(secondAnswer.ok()) << secondAnswer.message;
        // The second session did not run the procedure's work again but gives the rows of the
        // first answer, and the outbox has grown by a single message.
        EXPECT_EQ(secondAnswer.rows, firstAnswer.rows);
        EXPECT_EQ(std::stoi(outbox()), std::stoi(before) + 1);
    }

    // An address that got two invitations today takes one more, not two.
    same("invite_member", {{"p_request", idFor("race-second")}, {"p_company", other}, {"p_email", "drita@example.com"}, {"p_role", "sales"}}, partner);
    const std::string sql = procedureCall("invite_member");
    Session one;
    Session two;
    // The third invitation of the day to this address, the last that the limit leaves room for. It
    // comes from one company, and the competing one from another company and another user, so the
    // address is what the two have in common.
    one.send(owner, sql, {{"p_request", idFor("race-third-a")}, {"p_company", company}, {"p_email", "drita@example.com"}, {"p_role", "field"}});
    const PgResult firstAnswer = one.answer();
    ASSERT_TRUE(firstAnswer.ok()) << firstAnswer.message;
    two.send(partner, sql, {{"p_request", idFor("race-third-b")}, {"p_company", other}, {"p_email", "drita@example.com"}, {"p_role", "field"}});
    // If the second call did not wait, it would count only the two committed invitations, find
    // room and send a fourth in the end.
    ASSERT_TRUE(waiting()) << "the second call did not wait for the first";
    one.end();
    const PgResult secondAnswer = two.answer();
    two.end();
    EXPECT_EQ(secondAnswer.code, "LIMIT") << secondAnswer.message;
    // One from the first loop, one from the partner's company and one of the two competing calls.
    // The refused call has left no entry that would count against the address.
    EXPECT_EQ(db().exec("select count(*) from private.invitation_mails where recipient = 'drita@example.com'").value(), "3");
}

// The procedures that return nothing, which the REST service answers 204 without a body, are
// those the local backend answers so.
TEST_F(HostedProcedures, TheProceduresThatReturnNothingAreTheDatabases) {
    // The functions are chosen by their declared return type void, so trigger functions, which
    // return trigger, are not among them.
    const PgResult procedures = db().exec("select proname from pg_proc where pronamespace = 'public'::regnamespace"
                                          " and prorettype = 'void'::regtype order by 1");
    ASSERT_TRUE(procedures.ok()) << procedures.message;
    QStringList actual;
    for (const auto &row : procedures.rows) actual << QString::fromStdString(row[0].value_or(""));
    QStringList expected = BackendSchema::proceduresReturningNothing();
    // Both lists are brought into name order and joined, so that a failure shows the two sets side
    // by side. A procedure whose return type changes has to be added to or removed from the local
    // list as well.
    expected.sort();
    EXPECT_EQ(actual.join(u','), expected.join(u','));
}

} // namespace
} // namespace tesmaro::test
