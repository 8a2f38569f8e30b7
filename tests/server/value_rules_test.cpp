// Numbers that are numbers and texts with a limit, on both backends. The same users send the same
// requests and procedure calls to the local backend and to the database the migrations make, and
// both answer what the table says, with the same code and message: NaN, the infinities, 1e400,
// quantities of 0 or less and 1 MB texts are refused where a client writes them. Two companies
// whose numbers coincide (both have F-0001). Then every bounded column of the schema, probed at
// its bounds by the backend itself, gives both backends the outcome its description says.
#include "server/local/invoice_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/portal_procedures.h"
#include "server/local/quote_mail.h"
#include "server/local/quote_procedures.h"
#include "server/local/team_procedures.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/support/named_ids.h"

#include <QRegularExpression>

#include <cmath>
#include <map>
#include <variant>

namespace tesmaro::test {
namespace {

// These names do several jobs: addPerson() registers them, "{name}" in a request stands for their
// ids, and a case's sender is one of them. A sender missing here makes the lookup in callerOf()
// throw. The first four are also the names of their roles in company A.
const char *const kValueSenders[] = {"owner", "sales", "production", "field", "b-owner"};

// A request to a table: insert (no key) or update of the row with that key.
struct ValueWrite {
    // The bare table name without a schema: it goes into the REST path as it is, and writeDb()
    // puts "public." before it.
    const char *table;
    Json body;
    // The default lets a case leave the key out, which makes it an insert. Otherwise it is matched
    // against the column "id", so a table keyed by another column cannot be updated this way.
    std::string key = {};
};

// A procedure call by parameter name. callLocal() sends the params as one JSON body, callDb()
// turns each of them into a named SQL argument, so the names must be those of the procedure in the
// database.
struct ValueCall {
    const char *name;
    Json params;
};

// One line of the table: who sends what, and what both backends answer ("changed <n>", "done",
// or "refused <code> <message>"). In a body, "{name}" is a person's id, "[row]" a row's, and a
// text "@…" goes on the wire as it is written (a number beyond a double: "@1e400").
struct ValueCase {
    // One of kValueSenders, the people SetUp() registers.
    const char *sender;
    const char *what;
    // expectAll() asks for the ValueCall and takes whatever else it finds as a ValueWrite, so a
    // third kind of request would need its own branch there.
    std::variant<ValueWrite, ValueCall> request;
    // Compared as one whole string with both answers, so the code and the message have to match to
    // the letter, and a write's refusal also shows whether it came with details.
    std::string outcome;
};

// Relies on the name PostgreSQL gives a column's check, table_column_check:
// checkRefusal("payments", "amount") ends in "payments_amount_check". A migration that names a
// check differently changes the message and fails the cases that expect it.
std::string checkRefusal(const char *table, const char *column) {
    return std::string("refused 23514 new row for relation \"") + table + "\" violates check constraint \"" + table + "_" + column +
           "_check\"";
}

// The limit is part of the message, so tooLongRefusal(200) holds for a varchar(200) column and no
// other length. Changing a column's limit in a migration means changing the number here too.
std::string tooLongRefusal(int characters) {
    return "refused 22001 value too long for type character varying(" + std::to_string(characters) + ")";
}

// PostgreSQL checks an insert's row security before the column checks, so a caller who may not
// write the row gets this answer even when the value is bad as well.
std::string securityRefusal(const char *table) {
    return std::string("refused 42501 new row violates row-level security policy for table \"") + table + "\"";
}

// 22023 is what the procedures raise for a parameter they look at themselves. The message is their
// own wording, without a table or constraint name.
std::string parameterRefusal(const char *parameterMessage) {
    return std::string("refused 22023 ") + parameterMessage;
}

// 1,048,576 characters, all of them one byte. Being longer than 1000 characters, it passes through
// filled() without a search for names.
const std::string kOneMegabyte(1 << 20, 'x');

// The JSON text sent: "@…" texts unquoted.
std::string onTheWire(const Json &value) {
    static const QRegularExpression raw(QStringLiteral("\"@([^\"]*)\""));
    return QString::fromStdString(value.dump()).replace(raw, QStringLiteral("\\1")).toStdString();
}

// The first line of the database's error and whether it has details.
std::string dbRefusalOf(const PgResult &result, bool withDetails) {
    // libpq's message carries the detail on a line of its own. Just its presence is compared,
    // since the text of a detail can hold the values of the row.
    const bool details = result.message.find("\nDETAIL:") != std::string::npos;
    return "refused " + result.code + " " + result.primary() + (withDetails && details ? " +details" : "");
}

// Runs the same requests against both backends on freshly stored data. A test lists its cases;
// expectAll() fills in the ids, sends each case to the local backend and then to the database, and
// compares both texts with the expected one. The write and call helpers come in pairs that must
// send the same JSON text, otherwise a difference in the answers would say nothing about the
// rules.
class ValueRules : public TwoCompaniesTest {
public:
    // The tag "vr" is also the prefix filled() puts before a row's name, which is what makes
    // "[quotes-a]" the same id as rowId("quotes", "a"). The two have to change together.
    ValueRules() : TwoCompaniesTest("vr", "values.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        // The cases keep what they write, so the tables are emptied before each test; otherwise
        // rows with the same ids would still be there from the test before.
        clearTables();
        // People come first, because memberships and rows look up their ids, then the companies
        // those rows belong to, and the rows of the other tables last.
        for (const char *person : kValueSenders) addPerson(person);
        storeCompanies();
        // In company A a person's name doubles as the role, so the sender of a case also tells
        // which role is being tried.
        for (const char *role : {"owner", "sales", "production", "field"}) member("a", role, role);
        member("b", "b-owner", "owner");
        storeEveryTable();
        // A measurement still in progress, made by and assigned to "field", for the cases that
        // edit it as "[draft]". It comes on top of the visit storeEveryTable() made, whose id is
        // "[visits-a]".
        store("visits", {{"id", idFor("vr-draft")},
                         {"company_id", rowId("companies", "a")},
                         {"kind", "measurement"},
                         {"status", "in_progress"},
                         {"created_by", person("field")},
                         {"assignees", Json::array({person("field")})}});
        // The last argument, false, makes the setting last for the session instead of one
        // transaction, so statements run later on this connection still see it.
        ASSERT_TRUE(db().exec("select set_config('tesmaro.web_app_url', 'https://app.example', false)").ok());
    }

    // "{name}" → that person's id, "[row]" → idFor("vr-row"), in every text of the value.
    std::string filled(std::string text) const {
        // The first group is a person, the second a row: "{sales}" becomes that user's id and
        // "[quote_items-a]" becomes idFor("vr-quote_items-a"). Names are lower case without
        // spaces, so ordinary texts in brackets are left alone, and so are nested arrays written
        // with spaces.
        static const QRegularExpression names(QStringLiteral("\\{([a-z-]+)\\}|\\[([a-z_0-9-]+)\\]"));
        QString out = QString::fromStdString(text);
        // The next search begins where the last match began and not at its old end, because the id
        // put in has another length than the name it replaced.
        for (QRegularExpressionMatch match = names.match(out); match.hasMatch(); match = names.match(out, match.capturedStart())) {
            // A person who was not added makes userId() throw. A row's name is not checked: a
            // misspelt one gives the id of a row that does not exist, and the case then fails by
            // its outcome.
            const QString id = match.hasCaptured(1) ? userId(match.captured(1).toStdString())
                                                    : QString::fromStdString(idFor("vr-" + match.captured(2).toStdString()));
            out.replace(match.capturedStart(), match.capturedLength(), id);
        }
        return out.toStdString();
    }
    Json filled(const Json &value) const {
        // Texts above 1000 characters are returned untouched, which spares a regular expression
        // run over megabytes. A name inside such a long text is therefore not replaced.
        if (value.is_string()) return value.get_ref<const std::string &>().size() > 1000 ? value : Json(filled(value.get<std::string>()));
        // Numbers, booleans and null hold no names.
        if (!value.is_structured()) return value;
        Json out = value;
        // The loop variable refers to the copy's own element, so assigning it changes `out` in
        // place, at every depth through the recursion. Keys are left as they are.
        for (auto &[key, element] : out.items()) element = filled(element);
        return out;
    }

    Caller callerOf(const char *sender) const { return Caller::user(userId(sender)); }

    // Puts a REST error body into the same text as dbRefusalOf(), so that one expected string
    // serves both backends.
    static std::string localRefusal(const HttpResponse &response, bool withDetails) {
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        if (!body.is_object()) return "refused ?";
        // A missing "details" and one that is null both count as none.
        const bool details = !body.value("details", Json()).is_null();
        return "refused " + body.value("code", std::string("?")) + " " + body.value("message", std::string()) +
               (withDetails && details ? " +details" : "");
    }

    // The REST half of a write: without a key a POST to "/rest/v1/payments", with one a PATCH to
    // "/rest/v1/offcuts?id=eq.<id>". The count is asked for so that the answer tells how many rows
    // were changed.
    std::string writeLocal(const ValueWrite &write, const char *sender) {
        HttpRequest http;
        http.method = write.key.empty() ? "POST" : "PATCH";
        http.target = QByteArray::fromStdString("/rest/v1/" + std::string(write.table) + (write.key.empty() ? "" : "?id=eq." + write.key));
        http.headers = {{"Content-Type", "application/json"}, {"Prefer", "count=exact"}};
        http.body = QByteArray::fromStdString(onTheWire(write.body));
        // The tables are called directly, without a server or socket; the caller passed along says
        // who is asking.
        const HttpResponse response = backend.tables().handle(http, callerOf(sender));
        if (response.status >= 400) return localRefusal(response, true);
        for (const auto &[header, value] : response.headers) {
            if (header.compare("Content-Range", Qt::CaseInsensitive) == 0) {
                // "0-0/1" gives "changed 1". An update that reaches none of the rows is no refusal
                // but "changed 0", which is what a sender without access to the row gets.
                return "changed " + value.mid(value.indexOf('/') + 1).toStdString();
            }
        }
        return "changed ?";
    }

    // As the REST service writes a body: its columns from json_populate_record.
    std::string writeDb(const ValueWrite &write, const char *sender) {
        // The database half of writeLocal(): the same JSON text, turned into an insert or an
        // update by a single statement.
        const std::string name = "public." + std::string(write.table);
        std::string columns;
        // Just the columns of the body are written. The record holds null for the others, and
        // selecting those too would overwrite defaults and stored values.
        for (const auto &[column, value] : write.body.items()) columns += (columns.empty() ? "" : ", ") + column;
        const std::string record = "json_populate_record(null::" + name + ", $1)";
        // The JSON goes in as text, so "1e400" reaches the database digit for digit and is
        // converted by the column's own type. The closing true keeps the change, as the local
        // backend keeps its own, so that later cases and the checks after the table meet the same
        // rows on both sides.
        const PgResult result =
            write.key.empty()
                ? asCaller(callerOf(sender), "insert into " + name + " (" + columns + ") select " + columns + " from " + record,
                           {onTheWire(write.body)}, true)
                : asCaller(callerOf(sender),
                           "update " + name + " set (" + columns + ") = (select " + columns + " from " + record + ") where id = $2",
                           {onTheWire(write.body), write.key}, true);
        // An update reports the rows it matched, so a row hidden from the sender gives "changed 0"
        // here as well.
        return result.ok() ? "changed " + std::to_string(result.changed) : dbRefusalOf(result, true);
    }

    // The REST half of a procedure call, with the sender's own token beside the key. What the
    // procedure returns is not looked at: a status below 400 is "done", and a test that cares
    // about the effect reads the rows afterwards.
    std::string callLocal(const ValueCall &call, const char *sender) {
        HttpRequest request;
        request.method = "POST";
        request.target = QByteArray("/rest/v1/rpc/") + call.name;
        request.headers = {{"apikey", BackendServer::kKey},
                           {"Authorization", "Bearer " + tokenOf(sender).toUtf8()},
                           {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(onTheWire(call.params));
        const HttpResponse response = backend.tables().handle(request, callerOf(sender));
        // Details are left out for procedures, here and in callDb(), so their cases compare the
        // code and message alone.
        return response.status < 400 ? "done" : localRefusal(response, false);
    }

    // As the REST service calls a procedure: each parameter from its JSON value's text.
    std::string callDb(const ValueCall &call, const char *sender) {
        // Builds a call by name, such as select public.set_quote_total(p_quote => '<id>', p_total
        // => '0.004')::text. The literals carry no type, so the database reads each of them as the
        // type of the parameter it is for.
        std::string arguments;
        for (const auto &[param, value] : call.params.items()) {
            // A string is taken without JSON quotes, as a text or uuid parameter expects it;
            // objects, lists and numbers go as JSON text, with the "@" texts inside them already
            // unquoted.
            std::string text = value.is_string() ? value.get<std::string>() : onTheWire(value);
            // A parameter that is itself an "@" text has not been through onTheWire(), so its mark
            // is taken off here: "@1e400" becomes 1e400.
            if (value.is_string() && text.rfind('@', 0) == 0) text.erase(0, 1);
            // A JSON null becomes the SQL keyword; its text would be the four letters 'null',
            // which is a value.
            arguments += (arguments.empty() ? "" : ", ") + param + " => " + (value.is_null() ? "null" : db().literal(text));
        }
        const PgResult result =
            asCaller(callerOf(sender), "select public." + std::string(call.name) + "(" + arguments + ")::text", {}, true);
        return result.ok() ? "done" : dbRefusalOf(result, false);
    }

    // The cases run in order and build on each other, because accepted writes are kept: a case
    // that sends a measurement off changes what the next one on the same row meets. A mismatch is
    // reported and the remaining cases still run.
    void expectAll(const std::vector<ValueCase> &lines) {
        for (const ValueCase &line : lines) {
            std::string local;
            std::string remote;
            if (const ValueCall *call = std::get_if<ValueCall>(&line.request)) {
                // Filled in once and sent to both sides, so that they get the same ids. The
                // caller's table keeps its readable names.
                const ValueCall sent{call->name, filled(call->params)};
                local = callLocal(sent, line.sender);
                remote = callDb(sent, line.sender);
            } else {
                const ValueWrite &write = std::get<ValueWrite>(line.request);
                // The key is filled in too, as cases name it "[offcuts-a]"; an empty key stays
                // empty and still means an insert.
                const ValueWrite sent{write.table, filled(write.body), filled(write.key)};
                local = writeLocal(sent, line.sender);
                remote = writeDb(sent, line.sender);
            }
            EXPECT_EQ(local, line.outcome) << "local backend, " << line.sender << ": " << line.what;
            EXPECT_EQ(remote, line.outcome) << "database, " << line.sender << ": " << line.what;
        }
    }

    // These are built around the fixture's backend, and the tests do not call them by name: calls
    // go through backend.tables(). Members are constructed in the order they are declared, so
    // `mail` has to stay above quoteMail and team, which take it by reference.
    QuoteProcedures quotes{backend};
    InvoiceProcedures invoices{backend};
    MailOut mail;
    QuoteMail quoteMail{backend, mail};
    TeamProcedures team{backend, backend.auth(), mail};
    PortalProcedures portal{backend};
};

// The amount is Json and not a double, so that "NaN" and "@1e400" can be sent too. The company
// stays A whatever the invoice, so paymentOf("NaN", "[invoices-b]") is a payment of A on B's
// invoice.
Json paymentOf(const Json &amount, const char *invoice = "[invoices-a]") {
    return {{"company_id", "[companies-a]"}, {"invoice_id", invoice}, {"amount", amount}, {"kind", "payment"}};
}

// A movement of kind "adjust" on A's article, complete but for the quantity, so that a refusal
// concerns the quantity or the sender's rights.
Json handMove(const Json &qty) {
    return {{"company_id", "[companies-a]"}, {"article_id", "[articles-a]"}, {"kind", "adjust"}, {"qty", qty}};
}

// A change of some columns of company A's position, as the program saves one.
Json positionChange(Json columns) {
    // The ids are set after the given columns and so win over any the caller passed. A null p_cost
    // leaves the cost row out of the save.
    columns["id"] = "[quote_items-a]";
    columns["quote_id"] = "[quotes-a]";
    return {{"p_quote", "[quotes-a]"}, {"p_item", std::move(columns)}, {"p_cost", nullptr}};
}

// The suffix gives each invoice an id of its own, so cases within a test do not collide: "1"
// becomes idFor("vr-invoice-1"). The defaults are valid, so a case spells out just the value it is
// about, and those before it in the order of parameters.
Json freeInvoice(const std::string &id, Json lines, const Json &vat = 18, const Json &notes = "") {
    return {{"p_id", idFor("vr-invoice-" + id)},
            {"p_company", "[companies-a]"},
            {"p_customer", nullptr},
            {"p_lines", std::move(lines)},
            {"p_vat_rate", vat},
            {"p_due_days", 15},
            {"p_notes", notes}};
}

// Quantity and price are Json for the same reason as in paymentOf(); the default description is
// short enough to be accepted.
Json invoiceLine(const Json &qty, const Json &price, const Json &description = "Montim") {
    return {{"description", description}, {"qty", qty}, {"unit_price", price}};
}

// A list of `count` copies of the line.
Json lines(std::size_t count, const Json &line = Json::object()) {
    // With the default line the list holds empty objects, so nothing but their number can be
    // refused: lines(1000) against lines(1001).
    return Json(std::vector<Json>(count, line));
}

// Arrays nested `levels` deep around a 1 (spaced, so that no "[…]" in it reads as a row's name).
Json nested(int levels) {
    // nested(2) gives "@[ [ 1 ] ]", sent as [ [ 1 ] ]. It is a text and not a nested Json value,
    // so its depth is that of the text sent, whatever a parser would have allowed while building
    // it.
    std::string text = "@";
    for (int i = 0; i < levels; ++i) text += "[ ";
    text += "1";
    for (int i = 0; i < levels; ++i) text += " ]";
    return text;
}

// A list of one opening. The other values are within their bounds, so a refusal is due to the
// width or the quantity.
Json measurementOf(const Json &width, const Json &qty = 1) {
    return Json::array(
        {{{"room", "Kuzhina"}, {"kind", "window2"}, {"width", width}, {"height", 1400}, {"qty", qty}, {"shutter", false}, {"notes", ""}}});
}

// "NaN" is above every number to the database, so it passes "amount > 0" of the payments' row
// security and meets the column's check; "-Infinity" does not, and is refused by row security.
TEST_F(ValueRules, BadNumbersAndLongTextsAreRefusedAlikeOnBothBackends) {
    // Base64 of a few bytes that begin as a PDF does, so that the e-mail cases are refused for the
    // value they are about and not for the attachment.
    const std::string pdf = QByteArray("%PDF-1.4 quote").toBase64().toStdString();
    // A position with an id not yet stored, so that the save creates it. It is complete, which
    // leaves the quantity of 0 as the reason for the refusal.
    Json position{{"id", "[new-position]"}, {"quote_id", "[quotes-a]"}, {"company_id", "[companies-a]"},
                  {"kind", "window"},       {"position", "P9"},         {"qty", 0}};
    // A quote of A without an invoice yet.
    Json bareQuote = rowOf(*BackendSchema::hosted().table(QStringLiteral("quotes")), "a");
    // Everything but the id is as in A's first quote. The case that invoices it is then refused
    // for its service name of 1 MB.
    bareQuote["id"] = idFor("vr-bare-quote");
    store("quotes", bareQuote);
    // Which refusal comes first matters here. A text too long fails while the database converts
    // the JSON to the column's type, before row security or the checks see a row. That is why the
    // payment noted with 1 MB answers 22001 although it names no company, invoice or amount. An
    // integer column fails at the same stage: "NaN" millimetres is 22P02, while a numeric quantity
    // of "NaN" gets as far as its check.
    expectAll({
        // Payments.
        {"sales", "records a payment of \"NaN\"", ValueWrite{"payments", paymentOf("NaN")}, checkRefusal("payments", "amount")},
        {"sales", "records \"Infinity\"", ValueWrite{"payments", paymentOf("Infinity")}, checkRefusal("payments", "amount")},
        {"sales", "records 1e400", ValueWrite{"payments", paymentOf("@1e400")}, checkRefusal("payments", "amount")},
        {"sales", "records \"-Infinity\"", ValueWrite{"payments", paymentOf("-Infinity")}, securityRefusal("payments")},
        {"sales", "records -1", ValueWrite{"payments", paymentOf(-1)}, securityRefusal("payments")},
        {"sales", "records 0", ValueWrite{"payments", paymentOf(0)}, securityRefusal("payments")},
        {"sales", "records \"NaN\" on B's F-0001", ValueWrite{"payments", paymentOf("NaN", "[invoices-b]")}, securityRefusal("payments")},
        {"b-owner", "records \"NaN\" on A's F-0001", ValueWrite{"payments", paymentOf("NaN")}, securityRefusal("payments")},
        {"production", "records a payment noted with 1 MB", ValueWrite{"payments", {{"notes", kOneMegabyte}}}, tooLongRefusal(10000)},
        {"sales", "records 999999999999.99", ValueWrite{"payments", paymentOf(999999999999.99)}, "changed 1"},
        // Stock moves by hand: a level is a number.
        {"production", "moves \"NaN\"", ValueWrite{"stock_moves", handMove("NaN")}, checkRefusal("stock_moves", "qty")},
        {"production", "moves \"-Infinity\"", ValueWrite{"stock_moves", handMove("-Infinity")}, checkRefusal("stock_moves", "qty")},
        {"production", "moves -1e400", ValueWrite{"stock_moves", handMove("@-1e400")}, checkRefusal("stock_moves", "qty")},
        {"field", "moves \"NaN\"", ValueWrite{"stock_moves", handMove("NaN")}, securityRefusal("stock_moves")},
        {"production", "moves -3", ValueWrite{"stock_moves", handMove(-3)}, "changed 1"},
        // Positions and their costs.
        {"sales", "sets a position's quantity to 0", ValueCall{"save_quote_item", positionChange({{"qty", 0}})},
         checkRefusal("quote_items", "qty")},
        {"sales", "sets it to -1", ValueCall{"save_quote_item", positionChange({{"qty", -1}})}, checkRefusal("quote_items", "qty")},
        {"sales", "prices it \"NaN\"", ValueCall{"save_quote_item", positionChange({{"unit_price", "NaN"}})},
         checkRefusal("quote_items", "unit_price")},
        {"sales", "names it with 1 MB", ValueCall{"save_quote_item", positionChange({{"name", kOneMegabyte}})}, tooLongRefusal(200)},
        {"owner", "saves a new position of quantity 0",
         ValueCall{"save_quote_item", {{"p_quote", "[quotes-a]"}, {"p_item", position}, {"p_cost", nullptr}}},
         checkRefusal("quote_items", "qty")},
        // Invoices: a line of quantity 0 or less invoices nothing.
        {"sales", "invoices a line of quantity -1", ValueCall{"create_invoice", freeInvoice("1", Json::array({invoiceLine(-1, 10)}))},
         parameterRefusal("a line's qty must be a number above 0 and below 1000000000")},
        {"sales", "invoices a line of quantity 0", ValueCall{"create_invoice", freeInvoice("2", Json::array({invoiceLine(0, 10)}))},
         parameterRefusal("a line's qty must be a number above 0 and below 1000000000")},
        {"sales", "invoices a quantity of 1e400", ValueCall{"create_invoice", freeInvoice("3", Json::array({invoiceLine("@1e400", 10)}))},
         parameterRefusal("a line's qty must be a number above 0 and below 1000000000")},
        {"sales", "invoices a price of 1e400", ValueCall{"create_invoice", freeInvoice("4", Json::array({invoiceLine(1, "@1e400")}))},
         parameterRefusal("a line's unit_price must be a number above -1000000000000 and below 1000000000000")},
        {"sales", "invoices a 1 MB description",
         ValueCall{"create_invoice", freeInvoice("5", Json::array({invoiceLine(1, 10, kOneMegabyte)}))},
         parameterRefusal("a line's description must be a text of at most 500 characters")},
        {"sales", "invoices at a VAT rate of \"NaN\"",
         ValueCall{"create_invoice", freeInvoice("6", Json::array({invoiceLine(1, 10)}), "NaN")},
         parameterRefusal("p_vat_rate must be a number from 0 to 100")},
        {"sales", "invoices with a 1 MB note",
         ValueCall{"create_invoice", freeInvoice("7", Json::array({invoiceLine(1, 10)}), 18, kOneMegabyte)}, tooLongRefusal(10000)},
        {"sales", "invoices a quote naming a service with 1 MB",
         ValueCall{"invoice_from_quote",
                   {{"p_id", idFor("vr-invoice-9")},
                    {"p_quote", "[bare-quote]"},
                    {"p_due_days", 15},
                    {"p_vat_rate", 18},
                    {"p_names", {{"items", Json::object()}, {"services", Json::array({kOneMegabyte})}}}}},
         parameterRefusal("a line's description must be a text of at most 500 characters")},
        {"sales", "invoices a discount line",
         ValueCall{"create_invoice", freeInvoice("8", Json::array({invoiceLine(2, 10.5), invoiceLine(1, -5, "Zbritje")}))}, "done"},
        // Expenses may be below zero; never NaN.
        {"owner", "spends \"NaN\"", ValueWrite{"expenses", {{"company_id", "[companies-a]"}, {"category", "fuel"}, {"amount", "NaN"}}},
         checkRefusal("expenses", "amount")},
        {"owner", "spends 1e400", ValueWrite{"expenses", {{"company_id", "[companies-a]"}, {"category", "fuel"}, {"amount", "@1e400"}}},
         checkRefusal("expenses", "amount")},
        {"owner", "books a credit of -50", ValueWrite{"expenses", {{"company_id", "[companies-a]"}, {"category", "fuel"}, {"amount", -50}}},
         "changed 1"},
        // Purchase order lines and offcuts.
        {"owner", "orders 0 of an article", ValueWrite{"purchase_order_lines", {{"qty", 0}}, "[purchase_order_lines-a]"},
         checkRefusal("purchase_order_lines", "qty")},
        {"owner", "orders -2", ValueWrite{"purchase_order_lines", {{"qty", -2}}, "[purchase_order_lines-a]"},
         checkRefusal("purchase_order_lines", "qty")},
        {"owner", "buys at \"NaN\"", ValueWrite{"purchase_order_lines", {{"unit_cost", "NaN"}}, "[purchase_order_lines-a]"},
         checkRefusal("purchase_order_lines", "unit_cost")},
        {"production", "keeps an offcut of 0 mm", ValueWrite{"offcuts", {{"length_mm", 0}}, "[offcuts-a]"},
         checkRefusal("offcuts", "length_mm")},
        {"production", "keeps one of \"NaN\" mm", ValueWrite{"offcuts", {{"length_mm", "NaN"}}, "[offcuts-a]"},
         "refused 22P02 invalid input syntax for type integer: \"NaN\""},
        {"production", "keeps one of 1e400 mm", ValueWrite{"offcuts", {{"length_mm", "@1e400"}}, "[offcuts-a]"},
         "refused 22P02 invalid input syntax for type integer: \"1e400\""},
        // Measured sizes.
        {"field", "measures a width of \"NaN\"", ValueWrite{"visits", {{"measurements", measurementOf("NaN")}}, "[draft]"},
         checkRefusal("visits", "measurements")},
        {"field", "measures 1e400", ValueWrite{"visits", {{"measurements", measurementOf("@1e400")}}, "[draft]"},
         checkRefusal("visits", "measurements")},
        {"field", "measures -1", ValueWrite{"visits", {{"measurements", measurementOf(-1)}}, "[draft]"},
         checkRefusal("visits", "measurements")},
        {"field", "measures 0 openings", ValueWrite{"visits", {{"measurements", measurementOf(1200, 0)}}, "[draft]"},
         checkRefusal("visits", "measurements")},
        {"field", "notes 1 MB", ValueWrite{"visits", {{"notes", kOneMegabyte}}, "[draft]"}, tooLongRefusal(10000)},
        {"field", "measures 1200 before measuring the height", ValueWrite{"visits", {{"measurements", measurementOf(1200)}}, "[draft]"},
         "changed 1"},
        // Texts: at most the limit, spaces past it cut off as the database cuts them.
        {"sales", "adds a customer named with 1 MB", ValueWrite{"customers", {{"company_id", "[companies-a]"}, {"name", kOneMegabyte}}},
         tooLongRefusal(200)},
        {"sales", "adds one named with 201 characters",
         ValueWrite{"customers", {{"company_id", "[companies-a]"}, {"name", std::string(201, 'e')}}}, tooLongRefusal(200)},
        {"sales", "adds one named with 200 \"ë\" and spaces",
         ValueWrite{"customers", {{"company_id", "[companies-a]"}, {"name", QString(200, QChar(0xEB)).toStdString() + "   "}}},
         "changed 1"},
        {"owner", "sets the company's VAT rate to \"NaN\"", ValueWrite{"companies", {{"vat_rate", "NaN"}}, "[companies-a]"},
         checkRefusal("companies", "vat_rate")},
        {"owner", "prices an article at \"-Infinity\"", ValueWrite{"articles", {{"sell_price", "-Infinity"}}, "[articles-a]"},
         checkRefusal("articles", "sell_price")},
        // The quote e-mail and the team's invitation.
        {"owner", "e-mails a quote with a 1 MB message",
         ValueCall{"send_quote_email",
                   {{"p_request", "[mail-1]"},
                    {"p_quote", "[quotes-a]"},
                    {"p_to", "ana@example.com"},
                    {"p_message", kOneMegabyte},
                    {"p_pdf", pdf},
                    {"p_lang", "sq"}}},
         parameterRefusal("p_message must be at most 10000 characters")},
        {"owner", "e-mails it to a 1 MB address",
         ValueCall{"send_quote_email",
                   {{"p_request", "[mail-2]"},
                    {"p_quote", "[quotes-a]"},
                    {"p_to", kOneMegabyte + "@example.com"},
                    {"p_message", ""},
                    {"p_pdf", pdf},
                    {"p_lang", "sq"}}},
         parameterRefusal("not an e-mail address")},
        {"owner", "invites a 1 MB address",
         ValueCall{"invite_member",
                   {{"p_request", "[invite-1]"},
                    {"p_company", "[companies-a]"},
                    {"p_email", kOneMegabyte + "@example.com"},
                    {"p_role", "sales"}}},
         parameterRefusal("not an e-mail address")},
    });
    // The name kept its 200 characters on both, the spaces cut off.
    const QString name = QString(200, QChar(0xEB));
    // The limit counts characters, not bytes: 200 "ë" are 400 bytes in UTF-8. Three spaces were
    // sent after them, so finding the row by the bare name shows that they were cut off.
    EXPECT_EQ(db().exec("select count(*) from public.customers where name = $1", {name.toStdString()}).value(), "1");
    EXPECT_EQ(backend.tables().rowsWhere(QStringLiteral("customers"), QStringLiteral("name"), Json(name.toStdString())).size(), 1U);
}

// What was still unbounded, as the roles write it: numbers inside JSON values (a service priced
// 1e300 would leave its quote unsaveable and go into its invoice), texts and pictures, the
// columns of a few values, values that mean nothing, the quote e-mail's language and PDF.
TEST_F(ValueRules, WhatWasStillUnboundedIsRefusedAlikeOnBothBackends) {
    const std::string pdf = QByteArray("%PDF-1.4 quote").toBase64().toStdString();
    // The request's name gives each e-mail an id of its own. The language is Json so that null can
    // be sent, and the address and message are valid, which leaves the language and the attachment
    // to be refused. Within this test the name hides the fixture's member `mail`.
    const auto mail = [&](const char *request, const Json &language, const std::string &attachment) {
        return ValueCall{"send_quote_email",
                         {{"p_request", request}, {"p_quote", "[quotes-a]"}, {"p_to", "ana@example.com"}, {"p_message", ""},
                          {"p_pdf", attachment}, {"p_lang", language}}};
    };
    // An update of company A's own row of the table: change("quotes", …) gets the key
    // "[quotes-a]".
    const auto change = [](const char *table, Json body) { return ValueWrite{table, std::move(body), std::string("[") + table + "-a]"}; };
    // The item names just its ids, so the save has nothing else of the position to refuse and the
    // answer is about the cost row.
    Json cost{{"p_quote", "[quotes-a]"},
              {"p_item", {{"id", "[quote_items-a]"}, {"quote_id", "[quotes-a]"}}},
              {"p_cost", {{"item_id", "[quote_items-a]"}, {"company_id", "[companies-a]"}, {"unit_cost", -1}}}};
    Json materials = cost;
    // Replaces the whole cost row of the copy, so the cost of -1 is gone and the material's
    // quantity of 1e300 is the one bad value left.
    materials["p_cost"] = {{"item_id", "[quote_items-a]"}, {"company_id", "[companies-a]"}, {"bom", lines(1, {{"qty", 1e300}})}};
    // Some values are fine alone and refused together: a price of 6e11 is below a trillion, but a
    // quantity of 2 makes it 1.2e12. The PDF said to be of 16 MB is 20,971,524 characters, four
    // past the limit, so that its length is still a multiple of four as base64 needs. The accepted
    // cases change rows the checks below read.
    expectAll({
        // Numbers inside JSON values.
        {"sales", "prices a service at 1e300", change("quotes", {{"services", lines(1, {{"name", "Montim"}, {"price", 1e300}})}}),
         checkRefusal("quotes", "services")},
        {"sales", "orders 2 of a service at 600 billion",
         change("quotes", {{"services", lines(1, {{"name", "Montim"}, {"qty", 2}, {"price", 6e11}})}}), checkRefusal("quotes", "services")},
        {"sales", "prices a service at 120", change("quotes", {{"services", lines(1, {{"name", "Montim"}, {"qty", 2}, {"price", 120}})}}),
         "changed 1"},
        {"sales", "prices a position's add-on at 1e300",
         ValueCall{"save_quote_item", positionChange({{"extras", lines(1, {{"kind", "shutter"}, {"price", 1e300}})}})},
         checkRefusal("quote_items", "extras")},
        {"owner", "costs a position at -1", ValueCall{"save_quote_item", cost}, checkRefusal("quote_item_costs", "unit_cost")},
        {"owner", "needs 1e300 of an article", ValueCall{"save_quote_item", materials}, checkRefusal("quote_item_costs", "bom")},
        {"owner", "makes a system's frame 1e300 mm wide", change("systems", {{"geometry", {{"frame_face", 1e300}}}}),
         checkRefusal("systems", "geometry")},
        {"owner", "keeps 1e300 in the company's bank accounts", change("companies", {{"bank_accounts", lines(1, {{"bank", 1e300}})}}),
         checkRefusal("companies", "bank_accounts")},
        {"field", "sends a name to the measurement as its assignee", ValueWrite{"visits", {{"assignees", Json::array({"Arta"})}}, "[draft]"},
         checkRefusal("visits", "assignees")},
        // Values that mean nothing.
        {"production", "moves 0", ValueWrite{"stock_moves", handMove(0)}, checkRefusal("stock_moves", "qty")},
        {"owner", "makes a glass of 0 panes", change("glass_types", {{"panes", 0}}), checkRefusal("glass_types", "panes")},
        {"owner", "makes quotes valid for -1 days", change("companies", {{"quote_valid_days", -1}}),
         checkRefusal("companies", "quote_valid_days")},
        // Columns of a few values.
        {"owner", "makes an article a \"profile\"", change("articles", {{"kind", "profile"}}), checkRefusal("articles", "kind")},
        {"owner", "counts an article in \"copë\"", change("articles", {{"unit", "copë"}}), checkRefusal("articles", "unit")},
        {"owner", "sets the company's language to \"es\"", change("companies", {{"locale", "es"}}), checkRefusal("companies", "locale")},
        {"owner", "repeats an expense weekly", change("expenses", {{"recurring", "weekly"}}), checkRefusal("expenses", "recurring")},
        {"owner", "counts a norm per \"tiltTurnLeft\"", change("norms", {{"opening", "tiltTurnLeft"}}), checkRefusal("norms", "opening")},
        {"owner", "loses a purchase order", change("purchase_orders", {{"status", "lost"}}), checkRefusal("purchase_orders", "status")},
        {"owner", "orders in \"meters\"", change("purchase_order_lines", {{"unit", "meters"}}),
         checkRefusal("purchase_order_lines", "unit")},
        {"sales", "archives a quote", change("quotes", {{"status", "archived"}}), checkRefusal("quotes", "status")},
        {"sales", "writes a quote in \"es\"", change("quotes", {{"language", "es"}}), checkRefusal("quotes", "language")},
        {"sales", "designs a quote \"fancy\"", change("quotes", {{"template", "fancy"}}), checkRefusal("quotes", "template")},
        {"sales", "closes a photo reading", change("sketch_reads", {{"status", "closed"}}), checkRefusal("sketch_reads", "status")},
        {"production", "books a move \"in\"", ValueWrite{"stock_moves", {{"company_id", "[companies-a]"}, {"article_id", "[articles-a]"},
                                                                         {"kind", "in"}, {"qty", 5}}},
         checkRefusal("stock_moves", "kind")},
        {"owner", "makes a system of steel", change("systems", {{"material", "steel"}}), checkRefusal("systems", "material")},
        {"field", "makes its measurement a repair", ValueWrite{"visits", {{"kind", "repair"}}, "[draft]"}, checkRefusal("visits", "kind")},
        {"field", "pauses its measurement", ValueWrite{"visits", {{"status", "paused"}}, "[draft]"}, checkRefusal("visits", "status")},
        {"field", "finishes its measurement", ValueWrite{"visits", {{"status", "done"}}, "[draft]"}, "changed 1"},
        // Texts, pictures and JSON with a limit.
        {"sales", "signs a quote with 5 MB", change("quotes", {{"signature_data", std::string(5 << 20, 'A')}}), tooLongRefusal(1398104)},
        // Edit times are times: the megabyte is in a column's name.
        {"sales", "stamps a quote's edits with 1 MB", change("quotes", {{"edited_at", {{kOneMegabyte, "2025-01-01T00:00:00+00:00"}}}}),
         checkRefusal("quotes", "edited_at")},
        {"owner", "colours with 1 MB", change("colors", {{"hex", kOneMegabyte}}), tooLongRefusal(20)},
        {"owner", "keeps a 5 MB logo", change("company_assets", {{"data", std::string(5 << 20, 'A')}}), tooLongRefusal(4194304)},
        {"owner", "types its logo as 1 MB", change("company_assets", {{"mime", kOneMegabyte}}), tooLongRefusal(100)},
        {"sales", "stores an 11 MB sketch", change("sketch_reads", {{"photo", std::string(11 << 20, 'A')}}), tooLongRefusal(10485760)},
        {"sales", "stores a 1 MB reading of it", change("sketch_reads", {{"result", {{"notes", kOneMegabyte}}}}),
         checkRefusal("sketch_reads", "result")},
        {"sales", "names a position's kind with 51 characters", ValueCall{"save_quote_item", positionChange({{"kind", std::string(51, 'k')}})},
         tooLongRefusal(50)},
        // The quote e-mail: the documents' languages, a PDF that mail servers take.
        {"sales", "e-mails a quote in \"es\"", mail("[mail-lang]", "es", pdf), parameterRefusal("p_lang must be one of sq, en, sr, de, it, fr")},
        {"sales", "e-mails a quote in no language", mail("[mail-none]", nullptr, pdf),
         parameterRefusal("p_lang must be one of sq, en, sr, de, it, fr")},
        {"sales", "e-mails a 16 MB PDF", mail("[mail-big]", "de", std::string(20971524, 'A')),
         parameterRefusal("p_pdf must be at most 20971520 characters")},
        {"sales", "e-mails a quote in German", mail("[mail-de]", "de", pdf), "done"},
    });
    // Nothing of what was refused stayed: the service is the one priced 120 (compared whatever the
    // order of its keys).
    const nlohmann::json kept = nlohmann::json::parse(R"([{"name": "Montim", "qty": 2, "price": 120}])");
    // Of the three services sent, the one priced 120 was the last and the one accepted, so it is
    // what both sides must hold.
    EXPECT_EQ(nlohmann::json::parse(db().exec("select services::text from public.quotes where id = $1", {rowId("quotes", "a")}).value()), kept);
    EXPECT_EQ(nlohmann::json::parse(
                  backend.tables().rowsWhere(QStringLiteral("quotes"), QStringLiteral("id"), Json(rowId("quotes", "a")))[0]["services"].dump()),
              kept);
}

// The last values that were still unbounded, as the roles write them: a position's design (numbers
// of any size, JSON nested past what either backend reads), the kinds of a position, a customer
// and a company's picture, a colour's screen colour, a stock move or an ordered quantity that
// would show as nothing, a total spread over a quote of less than a cent, a customer's signature
// and name written by a member, a measurement sent naming nobody readable.
TEST_F(ValueRules, TheLastUnboundedValuesAreRefusedAlikeOnBothBackends) {
    const auto change = [](const char *table, Json body) { return ValueWrite{table, std::move(body), std::string("[") + table + "-a]"}; };
    // The amount is Json, and each case aims at A's quote, so what differs between the cases is
    // the amount and the sender.
    const auto total = [](const Json &amount) { return ValueCall{"set_quote_total", {{"p_quote", "[quotes-a]"}, {"p_total", amount}}}; };
    // The picture has no data: the cases are about its kind and about who may store it.
    const auto picture = [](const std::string &kind) {
        return ValueWrite{"company_assets", {{"company_id", "[companies-a]"}, {"kind", kind}, {"mime", "image/png"}}};
    };
    const auto customer = [](const char *kind) {
        return ValueWrite{"customers", {{"company_id", "[companies-a]"}, {"kind", kind}, {"name", "Arta Berisha"}}};
    };
    // Sending is the same in each case, with sent_at and status set here, so the answer depends on
    // the contact alone. A refused case leaves the visit unsent, which lets the next one use the
    // same draft.
    const auto send = [](const char *visit, Json contact) {
        contact["sent_at"] = "2026-03-04T10:00:00+00:00";
        contact["status"] = "done";
        return ValueWrite{"visits", std::move(contact), visit};
    };
    // A design as the configurator saves it, with a nested field and empty choices. It is the last
    // design accepted in the table below, so the closing checks compare both sides with it.
    Json drawn{{"width", 1200}, {"height", 1400}, {"threshold", false},
               {"root", {{"type", "leaf"}, {"id", "A1"}, {"opening", "tiltTurnLeft"}, {"fill", "glass"}}},
               {"meta", {{"system", ""}, {"glass", ""}, {"color_in", ""}, {"color_out", ""}, {"kind", "window"}}}};
    // A second measurement in progress: the first accepted contact sends "[draft]" off, and the
    // case with the phone number after it needs one that is still unsent.
    store("visits", {{"id", idFor("vr-draft-2")}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                     {"status", "in_progress"}, {"created_by", person("field")}, {"assignees", Json::array({person("field")})}});
    const std::string stockMove = checkRefusal("stock_moves", "qty");
    // The same text for four cases: a no-break space, a zero-width space and a "-" name nobody,
    // whether they stand in the name or in the phone.
    const std::string unnamed =
        "refused 23502 a row of table \"visits\" whose sent_at is set names one of customer_id, quote_id, contact_name, contact_phone";
    const std::string kept = "refused 42501 column \"%1\" of table \"quotes\" is not changed by a request";
    // Puts the column's name in place of "%1", so keptColumn("accepted_name") gives the refusal
    // for that column.
    const auto keptColumn = [&](const char *column) { return QString::fromStdString(kept).arg(QLatin1String(column)).toStdString(); };
    // A total of 1e-30 meets three different answers, which shows the order of the procedure's
    // checks: B's owner is told the quote is not found, "field" that it is not allowed, and
    // "sales", who may do it, that the amount is out of range. 0.004 is less than half a cent and
    // refused, while 0.005 passes as a cent and gets as far as finding nothing to spread over.
    // Signing the quote as "production" or B's owner is "changed 0", because no row is reached
    // whose column could be refused.
    expectAll({
        // A position's design: what the configurator draws.
        {"sales", "saves a design of width 1e300", ValueCall{"save_quote_item", positionChange({{"design", {{"w", 1e300}}}})},
         checkRefusal("quote_items", "design")},
        {"sales", "saves one of height -1", ValueCall{"save_quote_item", positionChange({{"design", {{"height", -1}}}})},
         checkRefusal("quote_items", "design")},
        {"owner", "saves one nested 501 deep", ValueCall{"save_quote_item", positionChange({{"design", nested(501)}})},
         checkRefusal("quote_items", "design")},
        {"owner", "saves one nested 500 deep", ValueCall{"save_quote_item", positionChange({{"design", nested(500)}})}, "done"},
        {"sales", "saves a drawn window", ValueCall{"save_quote_item", positionChange({{"design", drawn}})}, "done"},
        // The kinds of a few values.
        {"sales", "saves a position of no kind", ValueCall{"save_quote_item", positionChange({{"kind", ""}})},
         checkRefusal("quote_items", "kind")},
        {"owner", "saves one of kind \"zzz\"", ValueCall{"save_quote_item", positionChange({{"kind", "zzz"}})},
         checkRefusal("quote_items", "kind")},
        {"sales", "saves a balcony door", ValueCall{"save_quote_item", positionChange({{"kind", "balcony_door"}})}, "done"},
        {"sales", "adds a customer of kind \"zzz\"", customer("zzz"), checkRefusal("customers", "kind")},
        {"sales", "adds a business", customer("business"), "changed 1"},
        {"owner", "colours \"zzzz\"", change("colors", {{"hex", "zzzz"}}), checkRefusal("colors", "hex")},
        {"owner", "colours \"#12345\"", change("colors", {{"hex", "#12345"}}), checkRefusal("colors", "hex")},
        {"owner", "colours \"#3B4045\"", change("colors", {{"hex", "#3B4045"}}), "changed 1"},
        {"owner", "keeps a picture of a kind of 2000 characters", picture(std::string(2000, 'z')), checkRefusal("company_assets", "kind")},
        {"sales", "keeps a system's photo", picture("sys:" + rowId("systems", "a") + ":1"), securityRefusal("company_assets")},
        {"owner", "keeps a system's photo", picture("sys:" + rowId("systems", "a") + ":1"), "changed 1"},
        // Quantities of stock to the thousandth, a total to the cent.
        {"production", "moves 1e-30", ValueWrite{"stock_moves", handMove(1e-30)}, stockMove},
        {"production", "moves 0.0005", ValueWrite{"stock_moves", handMove(0.0005)}, stockMove},
        {"production", "moves 2.0004", ValueWrite{"stock_moves", handMove(2.0004)}, stockMove},
        {"production", "moves 0.001", ValueWrite{"stock_moves", handMove(0.001)}, "changed 1"},
        {"owner", "orders 0.0001 of an article", change("purchase_order_lines", {{"qty", 0.0001}}), checkRefusal("purchase_order_lines", "qty")},
        {"owner", "orders 2.125", change("purchase_order_lines", {{"qty", 2.125}}), "changed 1"},
        {"sales", "spreads a total of 1e-30", total(1e-30), parameterRefusal("p_total must be a number from 0.01 to below 1000000000000000")},
        {"sales", "spreads 0.004", total(0.004), parameterRefusal("p_total must be a number from 0.01 to below 1000000000000000")},
        {"owner", "spreads 1e15", total(1e15), parameterRefusal("p_total must be a number from 0.01 to below 1000000000000000")},
        {"field", "spreads 1e-30", total(1e-30), "refused 42501 not allowed in this company"},
        {"b-owner", "spreads 1e-30 over A's quote", total(1e-30), "refused P0002 quote not found"},
        {"sales", "spreads 0.005 over a quote of nothing", total(0.005), "refused P0001 nothing to spread the total over"},
        // The customer's acceptance is the portal's.
        {"sales", "signs A's quote", change("quotes", {{"signature_data", "iVBORw0KGgo="}}), keptColumn("signature_data")},
        {"owner", "names who accepted it", change("quotes", {{"accepted_name", "Arta Berisha"}}), keptColumn("accepted_name")},
        {"production", "signs it", change("quotes", {{"signature_data", "iVBORw0KGgo="}}), "changed 0"},
        {"b-owner", "signs it", change("quotes", {{"signature_data", "iVBORw0KGgo="}}), "changed 0"},
        {"sales", "marks it accepted by the customer",
         change("quotes", {{"status", "accepted"}, {"accepted_at", "2026-03-04T10:00:00+00:00"}}), "changed 1"},
        // A measurement sent names someone readable.
        {"field", "sends one named with a no-break space", send("[draft]", {{"contact_name", "\u00a0"}}), unnamed},
        {"field", "sends one named with a zero-width space", send("[draft]", {{"contact_name", "\u200b"}}), unnamed},
        {"field", "sends one of phone \"-\"", send("[draft]", {{"contact_phone", "-"}}), unnamed},
        {"field", "sends one named \"-\" of phone \"\u200b\"", send("[draft]", {{"contact_name", "-"}, {"contact_phone", "\u200b"}}), unnamed},
        {"field", "sends one named in Cyrillic", send("[draft]", {{"contact_name", "Љубица"}}), "changed 1"},
        {"field", "sends one of phone \"044 123 456\"", send("[draft-2]", {{"contact_name", "\u200b"}, {"contact_phone", "044 123 456"}}),
         "changed 1"},
    });
    // Neither kept the refused design, kind or signature.
    const std::string position = rowId("quote_items", "a");
    const Json local = backend.tables().rowsWhere(QStringLiteral("quote_items"), QStringLiteral("id"), Json(position))[0];
    // Parsed once more as nlohmann::json, whose comparison ignores the order of the keys; the
    // database's jsonb does not keep the order they were sent in.
    EXPECT_EQ(nlohmann::json::parse(local["design"].dump()), nlohmann::json::parse(drawn.dump()));
    EXPECT_EQ(nlohmann::json::parse(db().exec("select design::text from public.quote_items where id = $1", {position}).value()),
              nlohmann::json::parse(drawn.dump()));
    // The empty kind and "zzz" were sent before this one and refused; "balcony_door" was the one
    // accepted.
    EXPECT_EQ(local["kind"], Json("balcony_door"));
    // Reads the kind and the quote's signature in one text. Without the coalesce a missing
    // signature would make the whole concatenation null, and value() would give an empty string.
    EXPECT_EQ(db().exec("select kind || ' ' || coalesce((select signature_data from public.quotes where id = $2), 'none')"
                        " from public.quote_items where id = $1", {position, rowId("quotes", "a")}).value(),
              "balcony_door none");
}

// A design nested 5 000 deep (beyond what the local backend reads of any request, within what the
// database reads) is refused on both and kept by neither: the local backend refuses the call as
// JSON nested too deep, the database the design by its check.
TEST_F(ValueRules, ADesignNestedThousandsDeepIsKeptByNeither) {
    // Not run through expectAll(), which expects one outcome for both sides: here the local
    // backend refuses to read the JSON, and the database reads it and refuses it by the column's
    // check.
    const ValueCall sent{"save_quote_item", filled(positionChange({{"design", nested(5000)}}))};
    EXPECT_EQ(callLocal(sent, "sales"), "refused 54001 stack depth limit exceeded");
    EXPECT_EQ(callDb(sent, "sales"), checkRefusal("quote_items", "design"));
    const std::string position = rowId("quote_items", "a");
    // The position was stored without a design, so null means that nothing of the refused one
    // stayed.
    EXPECT_TRUE(backend.tables().rowsWhere(QStringLiteral("quote_items"), QStringLiteral("id"), Json(position))[0]["design"].is_null());
    EXPECT_EQ(db().exec("select coalesce(design::text, 'none') from public.quote_items where id = $1", {position}).value(), "none");
}

// A position's creation, and its cost row's, is the backend's to date: a save that says
// "-infinity" makes the position now, and a later save that says 1900 leaves its time.
TEST_F(ValueRules, APositionIsMadeAtTheBackendsTimeWhateverTheSaveSays) {
    // "[dated]" becomes idFor("vr-dated"), the id createdAt() looks up below. "-infinity" is a
    // value a timestamp can hold, so the save is not refused and the test can see that the date is
    // replaced.
    Json made{{"id", "[dated]"}, {"quote_id", "[quotes-a]"}, {"company_id", "[companies-a]"}, {"kind", "window"},
              {"position", "P2"}, {"qty", 1}, {"created_at", "-infinity"}};
    // The cost row belongs to the position through item_id, and that is also the column it is
    // looked up by.
    Json cost{{"item_id", "[dated]"}, {"company_id", "[companies-a]"}, {"unit_cost", 10}, {"created_at", "-infinity"}};
    const auto save = [&](const Json &item, const Json &costRow) {
        return ValueCall{"save_quote_item", {{"p_quote", "[quotes-a]"}, {"p_item", item}, {"p_cost", costRow}}};
    };
    Json later = made;
    later["created_at"] = "1900-01-01T00:00:00+00:00";
    // The quantity changes too, so the second save really updates the row and its time has to
    // survive that.
    later["qty"] = 2;
    Json laterCost = cost;
    laterCost["created_at"] = "1900-01-01T00:00:00+00:00";
    // A minute of slack before, and another after in the check below, allows for the database and
    // the test reading the time separately.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Returns the time a row was made at as a pair, the local backend's first and the database's
    // second. The database's is written in UTC with milliseconds, so that both can be read by the
    // same ISO format and compared exactly.
    const auto createdAt = [&](const char *table, const char *key) {
        const std::string id = idFor("vr-dated");
        const QString local = QString::fromStdString(
            backend.tables().rowsWhere(QString::fromLatin1(table), QString::fromLatin1(key), Json(id))[0]["created_at"].get<std::string>());
        const QString remote = QString::fromStdString(
            db().exec(std::string("select to_char(created_at at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') from public.") +
                      table + " where " + key + " = $1", {id}).value());
        return std::pair{QDateTime::fromString(local, Qt::ISODateWithMs), QDateTime::fromString(remote, Qt::ISODateWithMs)};
    };
    expectAll({{"owner", "makes a position dated -infinity", save(made, cost), "done"}});
    const auto [localMade, remoteMade] = createdAt("quote_items", "id");
    const auto [localCost, remoteCost] = createdAt("quote_item_costs", "item_id");
    // Both backends date both rows themselves, so four times are checked. "-infinity" would fail
    // here by being no valid date or by lying before the test.
    for (const QDateTime &at : {localMade, remoteMade, localCost, remoteCost}) {
        EXPECT_TRUE(at.isValid());
        EXPECT_GE(at, before);
        EXPECT_LE(at, QDateTime::currentDateTimeUtc().addSecs(60));
    }
    expectAll({{"sales", "saves it again dated 1900", save(later, laterCost), "done"}});
    // Compared with the times of the first save, to the millisecond: a save that took over 1900,
    // or that dated the row anew, would show.
    EXPECT_EQ(createdAt("quote_items", "id"), std::pair(localMade, remoteMade));
    EXPECT_EQ(createdAt("quote_item_costs", "item_id"), std::pair(localCost, remoteCost));
}

// A quote's invoice takes whatever discount the quote holds: a discount of 450 billion (a total's,
// beyond a line's unit price) is its invoice's last line, on both backends.
TEST_F(ValueRules, AQuoteOfAnyDiscountItHoldsIsInvoiced) {
    // Starts from a valid quote and changes just what the discount needs: an id and number of its
    // own, and half off.
    Json large = rowOf(*BackendSchema::hosted().table(QStringLiteral("quotes")), "a");
    large["id"] = idFor("vr-large-quote");
    large["number"] = "Q-0900";
    large["discount_pct"] = 50;
    store("quotes", large);
    Json item = rowOf(*BackendSchema::hosted().table(QStringLiteral("quote_items")), "a");
    item["id"] = idFor("vr-large-item");
    item["quote_id"] = idFor("vr-large-quote");
    // 1000 pieces at 9e11 make 9e14, and half of that is a discount of 4.5e14. The price itself
    // stays below the 1e12 a unit price may reach, while the discount is far beyond it.
    item["qty"] = 1000;
    item["unit_price"] = 9e11;
    store("quote_items", item);
    expectAll({{"sales", "invoices a quote discounted by 450 billion",
                ValueCall{"invoice_from_quote", {{"p_id", "[large-invoice]"}, {"p_quote", "[large-quote]"}, {"p_due_days", 15},
                                                {"p_vat_rate", 18}, {"p_names", Json::object()}}},
                "done"}});
    const std::string id = idFor("vr-large-invoice");
    const Json local = backend.tables().rowsWhere(QStringLiteral("invoices"), QStringLiteral("id"), Json(id))[0];
    // The discount is the last line and has the whole amount as a negative unit price.
    EXPECT_EQ(local["lines"].back().value("unit_price", Json()), Json(-4.5e14));
    // "lines -> -1" is the last element. The detour through numeric and float8 gives the number
    // one spelling, however many decimals the stored JSON has.
    EXPECT_EQ(db().exec("select (lines -> -1 ->> 'unit_price')::numeric::float8::text from public.invoices where id = $1", {id}).value(),
              "-450000000000000");
}

// The anonymous portal takes a drawn signature of what the pad draws, not more: one longer than
// 1 MiB of PNG is "invalid" on both backends before it is decoded, and the quote keeps none.
TEST_F(ValueRules, ThePortalStoresNoSignatureBeyondWhatThePadDraws) {
    // The portal knows a quote by its public token and not by a user, so this one is stored as
    // sent and with a token the calls below can name.
    Json sent = rowOf(*BackendSchema::hosted().table(QStringLiteral("quotes")), "a");
    sent["id"] = idFor("vr-sent-quote");
    sent["status"] = "sent";
    sent["public_token"] = "vr-portal-token";
    store("quotes", sent);
    // A PNG's signature, then zeros: base64 of any length that is a multiple of four.
    const auto signature = [](std::size_t characters) { return "iVBORw0KGgo" + std::string(characters - 11, 'A'); };
    // Sends the same acceptance to both backends as an anonymous visitor, for whom the bearer
    // token is the public key itself. Returns both answers, local first, parsed and written again
    // so that their spacing does not differ.
    const auto accept = [&](const std::string &png) {
        const Json params{{"p_token", "vr-portal-token"}, {"p_name", "Arta"}, {"p_signature", png}};
        HttpRequest request;
        request.method = "POST";
        request.target = "/rest/v1/rpc/portal_accept";
        request.headers = {{"apikey", BackendServer::kKey}, {"Authorization", QByteArray("Bearer ") + BackendServer::kKey},
                           {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(params.dump());
        const HttpResponse local = backend.tables().handle(request, Caller::anonymous());
        const PgResult remote = asCaller(Caller::anonymous(), procedureCall("portal_accept"), {params.dump()}, true);
        // Turning a signature down is an answer and not an error: the statement succeeds, and "ok"
        // inside the JSON says how it went.
        EXPECT_TRUE(remote.ok()) << remote.message;
        return std::pair{Json::parse(local.body.toStdString(), nullptr, false).dump(), Json::parse(remote.value(), nullptr, false).dump()};
    };
    // The quote's status and the length of its signature on each side, such as "sent none" before
    // and "accepted 1398104" after. A single comparison then shows that neither part changed
    // without the other.
    const auto stored = [&] {
        const Json local = backend.tables().rowsWhere(QStringLiteral("quotes"), QStringLiteral("id"), Json(idFor("vr-sent-quote")))[0];
        const std::string remote =
            db().exec("select status || ' ' || coalesce(char_length(signature_data)::text, 'none') from public.quotes where id = $1",
                      {idFor("vr-sent-quote")})
                .value();
        const Json signature = local.value("signature_data", Json());
        return std::pair{local["status"].get<std::string>() + " " +
                             (signature.is_string() ? std::to_string(signature.get<std::string>().size()) : std::string("none")),
                         remote};
    };
    const std::string invalid = R"({"code":"invalid","ok":false})";
    // 1 MiB takes 349,526 base64 groups of four characters, 1,398,104 in all. The first length
    // tried is one group more, the second 5,242,880; both are multiples of four, so the length as
    // such is valid base64.
    for (const std::size_t beyond : {std::size_t(1398108), std::size_t(5) << 20}) {
        const auto [local, remote] = accept(signature(beyond));
        EXPECT_EQ(nlohmann::json::parse(local), nlohmann::json::parse(invalid)) << beyond;
        EXPECT_EQ(nlohmann::json::parse(remote), nlohmann::json::parse(invalid)) << beyond;
        // Checked after each refusal, since the quote has to be still "sent" for the acceptance
        // below to go through.
        EXPECT_EQ(stored(), std::pair(std::string("sent none"), std::string("sent none")));
    }
    // Exactly the longest signature allowed, on the same quote that refused the longer ones.
    const auto [local, remote] = accept(signature(1398104));
    EXPECT_EQ(nlohmann::json::parse(local), nlohmann::json::parse(R"({"ok":true})"));
    EXPECT_EQ(nlohmann::json::parse(remote), nlohmann::json::parse(R"({"ok":true})"));
    EXPECT_EQ(stored(), std::pair(std::string("accepted 1398104"), std::string("accepted 1398104")));
}

// A value sent to a column and what its description says of it: "ok" or "refused <code>".
// The sign-in service takes any name at sign-up; the profile keeps its first 200 characters, on
// both backends, so that a sign-up never fails on a long name.
TEST_F(ValueRules, ALongNameGivenAtSignUpIsKeptToWhatTheProfileHolds) {
    // The cut falls among the "b"s: 150 "a" and 50 "b" are kept. What is kept is ASCII, so the
    // first 200 bytes taken by substr() are also the first 200 characters.
    const std::string name = std::string(150, 'a') + std::string(100, 'b') + "ë";
    const QString id = auth.addUser(QStringLiteral("long-name@rules.example"), QStringLiteral("long-name-pass-1"),
                                    Json{{"full_name", name}});
    const std::vector<Json> local = backend.tables().rowsWhere(QStringLiteral("profiles"), QStringLiteral("id"), Json(id.toStdString()));
    ASSERT_EQ(local.size(), 1U);
    EXPECT_EQ(local.front().value("full_name", std::string()), name.substr(0, 200));
    // The test stores just the user. The profile read afterwards is made by the database itself
    // from the user's data, as the local backend made its own in addUser().
    const PgResult stored = db().exec("insert into auth.users (id, email, raw_user_meta_data) values ($1, $2, $3::jsonb)",
                                      {id.toStdString(), "long-name@rules.example", Json{{"full_name", name}}.dump()});
    ASSERT_TRUE(stored.ok()) << stored.message;
    EXPECT_EQ(db().exec("select full_name from public.profiles where id = $1", {id.toStdString()}).value(), name.substr(0, 200));
}

// JSON nested past what either backend reads: the database runs out of the stack it allows itself
// (near 13 000 levels), the local backend stops at 512; both answer 54001 in a body and in a
// procedure's parameter, and keep nothing. JSON nested as deep as the program's own is taken.
TEST_F(ValueRules, JsonNestedTooDeepIsRefusedAlikeOnBothBackends) {
    // Spaced, so that no "[…]" in it reads as a row's name.
    const auto arrays = [](int levels) {
        std::string text = "@";
        for (int i = 0; i < levels; ++i) text += "[ ";
        text += "1";
        for (int i = 0; i < levels; ++i) text += " ]";
        return text;
    };
    const std::string tooDeep = "refused 54001 stack depth limit exceeded";
    // 30,000 levels lie beyond what either side reads, so both give the same answer; a depth
    // between the two limits would be refused with different ones, as in the test with 5000 levels
    // above.
    expectAll({
        {"owner", "keeps onboarding nested 30000 deep", ValueWrite{"companies", {{"onboarding", arrays(30000)}}, "[companies-a]"}, tooDeep},
        {"owner", "keeps onboarding nested 200 deep", ValueWrite{"companies", {{"onboarding", arrays(200)}}, "[companies-a]"}, "changed 1"},
        {"sales", "saves a position whose design is nested 30000 deep", ValueCall{"save_quote_item", positionChange({{"design", arrays(30000)}})},
         tooDeep},
    });
}

// U+0000, which no text of the database holds: in a body's text or JSON column and in any
// parameter of a procedure, the REST service hands the request's JSON to the database, which
// cannot turn "\u0000" into text (22P05); a filter's value reaches it as a parameter's bytes,
// refused as no UTF-8 text (22021); the sign-in service keeps a user's data in the database too.
// Both backends refuse alike and keep nothing.
TEST_F(ValueRules, TextHoldingNulIsRefusedAsTheDatabaseRefusesIt) {
    // Put together from parts, because a literal with the NUL inside would end there when turned
    // into a string. The result has 13 characters, the NUL being the fifth.
    const std::string nul = std::string("Arta") + '\0' + " Berisha";
    const std::string escape = "refused 22P05 unsupported Unicode escape sequence";
    // The writes compare whether there are details, so their expected text ends in "+details"; the
    // procedure calls below compare without them.
    expectAll({
        {"owner", "names a customer with U+0000", ValueWrite{"customers", {{"company_id", "[companies-a]"}, {"name", nul}}},
         escape + " +details"},
        {"owner", "keeps U+0000 in a JSON column",
         ValueWrite{"companies", {{"bank_accounts", Json::array({{{"bank", "BKT"}, {"iban", nul}}})}}, "[companies-a]"},
         escape + " +details"},
        {"owner", "keeps U+0000 in a JSON column's key",
         ValueWrite{"companies", {{"onboarding", {{nul, true}}}}, "[companies-a]"}, escape + " +details"},
        {"owner", "names a customer without it", ValueWrite{"customers", {{"company_id", "[companies-a]"}, {"name", "Arta Berisha"}}},
         "changed 1"},
    });
    // Procedures, called as the REST service calls them: their parameters from the request's JSON.
    struct NulCall {
        // Says in a failure which parameter was sent, since the procedure's name alone does not.
        const char *what;
        ValueCall call;
    };
    // One parameter of each type: JSON, text and uuid. The uuid gives the same error as the others
    // and not one about its syntax, because the escape has to become text before that text can be
    // read as an id.
    const NulCall calls[] = {
        {"a position's name (JSON)", {"save_quote_item", positionChange({{"name", nul}})}},
        {"an invoice's notes (text)", {"create_invoice", freeInvoice("nul", Json::array({invoiceLine(1, 10)}), 18, nul)}},
        {"a quote's id (uuid)", {"recalc_quote", {{"p_quote", nul}}}},
    };
    // Not run through expectAll(), because callDb() writes parameters as SQL literals, and those
    // cannot hold a NUL. Here the whole params object goes in as one JSON text in which the NUL is
    // written as an escape.
    for (const NulCall &each : calls) {
        const ValueCall sent{each.call.name, filled(each.call.params)};
        EXPECT_EQ(callLocal(sent, "owner"), escape) << "local backend: " << each.what;
        const PgResult result = asCaller(callerOf("owner"), procedureCall(sent.name), {sent.params.dump()});
        EXPECT_EQ(dbRefusalOf(result, false), escape) << "database: " << each.what;
    }
    // A filter's value.
    HttpRequest read;
    read.method = "GET";
    // "%00" is the NUL in a URL; once decoded, the filter's value ends in that byte.
    read.target = "/rest/v1/customers?name=eq.Arta%00";
    const std::string utf8 = "refused 22021 invalid byte sequence for encoding \"UTF8\": 0x00";
    EXPECT_EQ(localRefusal(backend.tables().handle(read, callerOf("owner")), false), utf8);
    // A text parameter of libpq ends at its first NUL, so the byte could not be sent that way. It
    // goes as bytea in hexadecimal, and convert_from() checks it as UTF-8 and raises the error a
    // filter's value meets.
    const PgResult filtered =
        asCaller(callerOf("owner"), "select count(*) from public.customers where name = convert_from($1::bytea, 'UTF8')", {"\\x417200"});
    EXPECT_EQ(dbRefusalOf(filtered, false), utf8);
    // A user's data at sign-up: the local service answers as the hosted one when its database refuses.
    HttpRequest signUp;
    signUp.method = "POST";
    signUp.target = "/auth/v1/signup";
    signUp.headers = {{"apikey", BackendServer::kKey}, {"X-Supabase-Api-Version", "2024-01-01"}};
    // The address and password are good, so the name in the user's data is what fails.
    signUp.body = QByteArray::fromStdString(Json{{"email", "nul@rules.example"}, {"password", "nul-pass-1"}, {"data", {{"full_name", nul}}}}.dump());
    const HttpResponse answer = auth.handle(signUp);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(Json::parse(answer.body.toStdString()).value("code", std::string()), "unexpected_failure");
    // The refused sign-up left no user behind under that address.
    EXPECT_FALSE(auth.userIdOf(QStringLiteral("nul@rules.example")));
    // The statement the hosted service's database would refuse: the cast to jsonb fails on the
    // escape, before there is a row to insert.
    const PgResult stored = db().exec("insert into auth.users (id, email, raw_user_meta_data) values ($1, 'nul@rules.example', $2::jsonb)",
                                      {idFor("vr-nul-user"), Json{{"full_name", nul}}.dump()});
    EXPECT_EQ(stored.code, "22P05") << stored.message;
    // Nothing of it was kept.
    EXPECT_EQ(db().exec("select count(*) from public.customers where name like 'Arta%'").value(), "1");
    EXPECT_EQ(backend.tables().rowsWhere(QStringLiteral("customers"), QStringLiteral("name"), Json("Arta Berisha")).size(), 1U);
}

// A value to write into one column and the answer both backends owe: "ok", or "refused" and the
// code. A text beginning with "@" goes out unquoted, as in the cases above.
struct Probe {
    Json value;
    std::string expected;
};

// The values that tell a bounded column's rule: each bound and what lies just past it, NaN, the
// infinities and 1e400 (numbers); the limit and one more character, spaces past it, characters
// of two bytes (texts); the most bytes and one more, as the database writes the JSON (JSON).
std::vector<Probe> probesOf(const ColumnDef &column, const std::function<std::size_t(const Json &)> &jsonBytes) {
    std::vector<Probe> probes;
    const auto expect = [](bool ok, const char *code) { return ok ? std::string("ok") : std::string("refused ") + code; };
    // A column can have several kinds of limit at once; the probes of each add up.
    if (column.range) {
        const NumberRange range = *column.range;
        const bool whole = column.type == ColumnType::Integer;
        const auto number = [&](double value) { return whole ? Json(static_cast<long long>(value)) : Json(value); };
        // The step past a bound grows with the range, because a double at a high value cannot tell
        // small differences apart: for a bound of 1e12 it is a million, for 100 it is 1. A
        // whole-number column steps by 1.
        const double step = whole ? 1 : std::max(1.0, range.high / 1e6);
        for (const double value : {range.low, range.low - step, range.high, range.high + step, (range.low + range.high) / 2}) {
            // The middle of a whole-number range can be a half: from 1 to 10 it is 5.5 and 5 is
            // sent. The expected answer comes from the range itself, so it also fits a range that
            // leaves out one of its ends.
            const double sent = whole ? std::floor(value) : value;
            probes.push_back({number(sent), expect(range.holds(sent), "23514")});
        }
        for (const char *special : {"NaN", "Infinity", "-Infinity", "@1e400"}) {
            // An integer type has no way to write these, so the conversion fails with 22P02 before
            // the check is reached. A numeric column takes them in, and its check refuses them.
            probes.push_back({special, whole ? "refused 22P02" : "refused 23514"});
        }
        // A range of so many decimals: its least step, and what shows as nothing at that many.
        if (range.decimals >= 0) {
            // With three decimals the values are 0.001, 1.001, 0.0005, 1.0005 and 1e-30. Which of
            // them are taken is again asked of the range, because 0 may or may not be allowed.
            const double least = std::pow(10.0, -range.decimals);
            for (const double value : {least, 1 + least, least / 2, 1 + least / 2, 1e-30}) {
                probes.push_back({value, expect(range.holds(value), "23514")});
            }
        }
    }
    if (column.maxLength > 0) {
        // A text at its limit is one of the column's values only where any text is.
        const auto text = [&](std::string value) {
            // Being short enough is not all: a row of "x" fits the length of a colour's code but
            // is no colour, so the few values and the rule are asked as well.
            const bool taken = (column.oneOf.isEmpty() || column.oneOf.contains(QString::fromStdString(value))) &&
                               (!column.rule || column.rule(Json(value)));
            return Probe{Json(std::move(value)), taken ? "ok" : "refused 23514"};
        };
        const int most = column.maxLength;
        probes.push_back(text(std::string(std::size_t(most), 'x')));
        // Expected whatever the column's rule says, because the length is enforced on conversion,
        // before a check is run.
        probes.push_back({std::string(std::size_t(most) + 1, 'x'), "refused 22001"});
        // Spaces past the limit are cut off without an error, so this text counts as long enough
        // and not as too long.
        probes.push_back(text(std::string(std::size_t(most), 'x') + "    "));
        // U+0161 takes two bytes in UTF-8. A limit of 200 therefore lets 400 bytes through, and a
        // backend that counted bytes would refuse them.
        probes.push_back(text(QString(most, QChar(0x161)).toStdString()));
        probes.push_back({QString(most, QChar(0x161)).toStdString() + "x", "refused 22001"});
    }
    if (!column.oneOf.isEmpty()) {
        // Each of the few values, and what is none of them: another text, an empty one, a value in
        // other letters.
        for (const QString &value : column.oneOf) probes.push_back({value.toStdString(), "ok"});
        // The last of the three shows that upper and lower case are told apart. It needs a first
        // value with a lower-case letter in it, since one already in capitals would be sent
        // unchanged and be accepted.
        for (const std::string &other : {std::string("unknown"), std::string(), column.oneOf.front().toUpper().toStdString()}) {
            probes.push_back({other, "refused 23514"});
        }
    }
    if (column.maxJsonBytes > 0) {
        // {"a": ["…", "é\n"]}: escapes and two-byte characters counted as the database counts them;
        // in a list of one for a rule that takes lists of objects. A rule that takes neither (a
        // list of ids) has its size told by its own probes.
        const Json object{{"a", Json::array({"", "\xC3\xA9\n"})}};
        // The rule itself is tried on the sample to find the shape it takes: if a bare object is
        // refused, the sample goes into a list.
        const bool inList = column.rule && !column.rule(object);
        if (!column.rule || column.rule(object) || column.rule(Json::array({object}))) {
            // Makes a value of exactly the given number of bytes: it measures the sample with its
            // text still empty and then fills in the difference. The bare object is 19 bytes as
            // the database writes it, so for 1000 bytes 981 letters go in. The size asked for must
            // not be below the sample's own, as the subtraction is unsigned.
            const auto sized = [&](std::size_t bytes) {
                if (column.name == QLatin1String("edited_at")) {
                    // Each column's edit time is a time (one an edit can have), so the bytes go into the
                    // column's name.
                    const std::string at = "2025-01-01T00:00:00+00:00";
                    const Json value{{"\xC3\xA9\n", at}};
                    // The letters are added to the key, and the time stays a valid one, so the
                    // size is the one thing that changes.
                    return Json{{"\xC3\xA9\n" + std::string(bytes - jsonBytes(value), 'y'), at}};
                }
                Json value = inList ? Json::array({object}) : object;
                // A reference into `value`, so that filling the text below changes the value that
                // is returned.
                Json &text = inList ? value[0]["a"][0] : value["a"][0];
                text = std::string(bytes - jsonBytes(value), 'y');
                return value;
            };
            probes.push_back({sized(std::size_t(column.maxJsonBytes)), "ok"});
            // One byte more than the probe before it, which is enough to be refused: the limit
            // itself still belongs to what is allowed.
            probes.push_back({sized(std::size_t(column.maxJsonBytes) + 1), "refused 23514"});
        }
    }
    return probes;
}

// What each JSON rule lets through and what it does not, at its bounds: the numbers inside the
// value within the range of the column each stands for, the shape the program writes. Every
// column with a rule has its line here.
const std::map<std::string, std::vector<Probe>> &ruleProbes() {
    // Built on the first call and shared afterwards. The keys are "table.column", as the last test
    // puts them together. Many pairs stand on both sides of a bound, and some bounds are on a
    // product: a service of 2 at 4.9e11 comes to 9.8e11 and is taken, 2 at 5e11 comes to a
    // trillion and is refused. Lists of empty objects try the number of lines alone, and numbers
    // beyond a double are written with "@".
    static const std::map<std::string, std::vector<Probe>> probes{
        {"quotes.services",
         {{Json::array(), "ok"},
          {lines(1, {{"kind", "transport"}, {"name", "Transport"}, {"qty", 2}, {"unit", "paushall"}, {"price", 50}}), "ok"},
          {lines(1, {{"price", 999999999999.99}}), "ok"}, // a missing qty counts 1
          {lines(1, {{"qty", -999999999.5}, {"price", 1}}), "ok"},
          {lines(1, {{"qty", 2}, {"price", 4.9e11}}), "ok"},
          {lines(1, {{"price", nullptr}}), "ok"},
          {lines(1000), "ok"},
          {lines(1001), "refused 23514"},
          {lines(1, {{"price", 1e300}}), "refused 23514"},
          {lines(1, {{"price", "@1e400"}}), "refused 23514"},
          {lines(1, {{"price", 1e12}}), "refused 23514"},
          {lines(1, {{"qty", 1e9}, {"price", 0}}), "refused 23514"},
          {lines(1, {{"qty", 2}, {"price", 5e11}}), "refused 23514"}, // an amount of a trillion
          {lines(1, {{"price", "50"}}), "refused 23514"},
          {Json::array({"Transport"}), "refused 23514"},
          {Json{{"price", 50}}, "refused 23514"}}},
        {"quote_items.extras",
         {{lines(1, {{"kind", "shutter"}, {"name", "Roletë"}, {"qty", 1.68}, {"unit", "m²"}, {"price", 84}, {"cost", 0},
                     {"article_id", nullptr}}),
           "ok"},
          {lines(1, {{"cost", -999999999999.99}, {"price", 999999999999.99}, {"qty", 999999999}}), "ok"},
          {lines(1000), "ok"},
          {lines(1001), "refused 23514"},
          {lines(1, {{"price", 1e300}}), "refused 23514"},
          {lines(1, {{"cost", 1e12}}), "refused 23514"},
          {lines(1, {{"qty", -1e9}}), "refused 23514"},
          {lines(1, {{"cost", "@-1e400"}}), "refused 23514"},
          {Json::array({5}), "refused 23514"}}},
        {"quote_item_costs.bom",
         {{lines(1, {{"article_id", "a1"}, {"qty", 12.345}, {"unit", "m"}, {"label", "Rama"}}), "ok"},
          {lines(1, {{"qty", -999999999}}), "ok"},
          {lines(2000), "ok"},
          {lines(1, {{"qty", 1e9}}), "refused 23514"},
          {lines(1, {{"qty", "@1e400"}}), "refused 23514"},
          {lines(1, {{"qty", "2"}}), "refused 23514"},
          {Json::array({"Rama"}), "refused 23514"}}},
        {"systems.geometry",
         {{Json{{"frame_face", 64}, {"mullion_face", 84}, {"sash_face", 76}, {"sash_overlap", 8}, {"threshold_face", 20},
                {"weld_allowance", 3}, {"mullion_allowance", 2}, {"glass_gap_fixed", 12}, {"glass_gap_sash", 12},
                {"reinforcement_deduction", 25}, {"welded", true}},
           "ok"},
          {Json{{"frame_face", 100000}, {"sash_overlap", 0}}, "ok"},
          {Json{{"note", -5}}, "ok"}, // not a size of the geometry
          {Json{{"frame_face", 100000.5}}, "refused 23514"},
          {Json{{"sash_overlap", -1}}, "refused 23514"},
          {Json{{"reinforcement_deduction", 1e300}}, "refused 23514"},
          {Json{{"glass_gap_sash", "@1e400"}}, "refused 23514"},
          {Json::array(), "refused 23514"}}},
        {"invoices.lines",
         {{lines(1, {{"position", 1}, {"description", "Montim"}, {"qty", 2}, {"unit_price", 10.5}, {"total", 21}}), "ok"},
          // A quote's discount, one piece at minus the discount: a total's.
          {lines(1, {{"kind", "discount"}, {"qty", 1}, {"unit_price", -999999999999999}, {"total", -999999999999999}}), "ok"},
          {lines(1, {{"kind", "discount"}, {"qty", 1}, {"unit_price", -1e15}, {"total", 0}}), "refused 23514"},
          {lines(1, {{"kind", "service"}, {"qty", 1}, {"unit_price", -1e12}, {"total", 0}}), "refused 23514"},
          {lines(1, {{"qty", -999999999}, {"unit_price", -999999999999.99}, {"total", -999999999999999}}), "ok"},
          {lines(3000), "ok"},
          {lines(1, {{"unit_price", 1e12}}), "refused 23514"},
          {lines(1, {{"total", 1e15}}), "refused 23514"},
          {lines(1, {{"qty", 1e300}}), "refused 23514"},
          {lines(1, {{"total", "@1e400"}}), "refused 23514"},
          {Json{{"qty", 1}}, "refused 23514"}}},
        {"companies.bank_accounts",
         {{lines(1, {{"bank", "Banka"}, {"iban", "XK05 1212 0123 4567 8906"}}), "ok"},
          {lines(1, {{"bank", "Banka"}, {"n", 999999999999999}}), "ok"},
          {lines(1, {{"n", 1e15}}), "refused 23514"},
          {lines(1, {{"n", "@1e400"}}), "refused 23514"},
          {Json::array({Json::array({Json::array({-1e15})})}), "refused 23514"}}},
        {"companies.quote_texts",
         {{Json{{"sq", {{"intro", "Hyrje"}, {"terms", "Kushtet"}}}}, "ok"},
          {Json{{"de", {{"days", -999999999999999}}}}, "ok"},
          {Json{{"de", {{"days", 1e300}}}}, "refused 23514"}}},
        {"companies.onboarding",
         {{Json{{"company", true}, {"hidden", false}}, "ok"},
          {Json{{"steps", 3}}, "ok"},
          {Json{{"steps", "@-1e400"}}, "refused 23514"}}},
        {"quote_items.design",
         {{Json{{"width", 1200}, {"height", 1400}, {"threshold", false},
                {"shutter", {{"box", 220}, {"drive", "motor"}}},
                {"root", {{"type", "split"}, {"id", "S1"}, {"axis", "vertical"}, {"adapter", true}, {"passive", 1},
                          {"parts", Json::array({{{"size", 600}, {"field", {{"type", "leaf"}, {"id", "A1"}, {"opening", "fixed"}}}},
                                                 {{"size", 600}, {"field", {{"type", "leaf"}, {"id", "A2"}, {"opening", "tiltTurnLeft"}}}}})}}},
                {"meta", {{"system", "s1"}, {"kind", "window"}}}},
           "ok"},
          {Json{{"width", 100000}, {"height", 0}, {"ext_bottom", 0.5}}, "ok"},
          {nested(500), "ok"},
          {nested(501), "refused 23514"},
          {Json{{"w", 1e300}}, "refused 23514"},
          {Json{{"width", 100000.5}}, "refused 23514"},
          {Json{{"ext_top", -1}}, "refused 23514"},
          {Json{{"root", {{"parts", Json::array({{{"size", "@1e400"}}})}}}}, "refused 23514"}}},
        {"colors.hex",
         {{"#3B4045", "ok"},
          {"#FFFFFF", "ok"},
          {"#3b4045", "ok"},
          {"3B4045", "ok"},
          {"#12345", "refused 23514"},
          {"#3B40455", "refused 23514"},
          {"zzzz", "refused 23514"},
          {"", "refused 23514"}}},
        {"company_assets.kind",
         {{"logo", "ok"},
          {"signature", "ok"},
          {"stamp", "ok"},
          {"sys:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d:1", "ok"},
          {"sys:demo-pvc70:2", "ok"},
          {"sys:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d:3", "refused 23514"},
          {"sys::1", "refused 23514"},
          {"Logo", "refused 23514"},
          {std::string(2000, 'z'), "refused 23514"},
          {"", "refused 23514"}}},
        {"visits.assignees",
         {{Json::array(), "ok"},
          {Json::array({"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"}), "ok"},
          {Json::array({"0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d"}), "refused 23514"},
          {Json::array({"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"}), "refused 23514"},
          {Json::array({"Arta"}), "refused 23514"},
          {Json::array({5}), "refused 23514"},
          {Json::array({nullptr}), "refused 23514"},
          {Json{{"a", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}}, "refused 23514"}}},
        {"visits.measurements",
         {{lines(1, {{"room", "Kuzhina"}, {"kind", "window2"}, {"width", 1200}, {"height", 1400}, {"qty", 1}, {"shutter", false},
                     {"notes", ""}}),
           "ok"},
          {lines(500, {{"width", 100000}, {"height", 0}, {"qty", 10000}}), "ok"},
          {lines(501), "refused 23514"},
          {lines(1, {{"width", 100000.5}}), "refused 23514"},
          {lines(1, {{"qty", 0}}), "refused 23514"},
          {lines(1, {{"room", std::string(201, 'r')}}), "refused 23514"}}},
    };
    return probes;
}

// The tables report a refusal by throwing when they are called directly, without an HTTP answer.
// It becomes the same "ok" or "refused <code>" a probe expects; other exceptions pass through and
// fail the test.
std::string localCode(const std::function<void()> &write) {
    try {
        write();
        return "ok";
    } catch (const RestRefusal &refusal) {
        return "refused " + refusal.code().toStdString();
    }
}

// Every column with a limit or a check, written by the backend itself into its company's row: both
// backends answer what the schema's description of the column says.
TEST_F(ValueRules, EveryBoundedColumnKeepsItsBoundsOnBothBackends) {
    const auto jsonBytes = [](const Json &value) {
        // The size is counted by the database on its own writing of the value, with its spaces and
        // escapes, so the probes land on the very byte its check counts. If the statement failed,
        // value() would be empty and stoul() would throw.
        return std::stoul(db().exec("select octet_length($1::jsonb::text)", {value.dump()}).value());
    };
    // Counted so that the test cannot pass by probing next to nothing, for example when the
    // filters on tables and columns leave too much out.
    int probed = 0;
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        if (table.scope != RowScope::Company && table.scope != RowScope::CompanyRow) continue;
        const std::string name = qualifiedName(table).toStdString();
        const QString keyColumn = table.primaryKey.front();
        // The key under which storeEveryTable() stored A's row: rowOf() knows it where the key is
        // an "id" or points to a parent, as a cost row's item_id does. The second argument serves
        // a key that rowOf() leaves out.
        const Json key = rowOf(table, "a").value(keyColumn.toStdString(), Json(rowId(table.name, "a")));
        for (const ColumnDef &column : table.columns) {
            const std::string columnName = column.name.toStdString();
            std::vector<Probe> probes = probesOf(column, jsonBytes);
            if (column.rule) {
                const auto found = ruleProbes().find(table.name.toStdString() + "." + columnName);
                // A column that gains a rule without an entry in ruleProbes() stops the test here
                // and is named, so a new rule cannot go untried.
                ASSERT_NE(found, ruleProbes().end()) << "no probes of the rule of " << table.name.toStdString() << "." << columnName;
                probes.insert(probes.end(), found->second.begin(), found->second.end());
            }
            for (const Probe &probe : probes) {
                const Json values{{columnName, probe.value}};
                // The values as the local backend reads a request's body.
                HttpRequest sent;
                // The value goes through the request's own JSON reader and not straight from the
                // probe, so that "@1e400" arrives as a number beyond a double, just as a client
                // would send it.
                sent.body = QByteArray::fromStdString(onTheWire(values));
                const std::string local = localCode([&] { backend.tables().update(table.name, keyColumn, key, sent.json()); });
                // Run as the service and not as a member, so that the answer is about the value
                // and not about a role. The record converts the JSON to the column's type before
                // the update, which is where 22001 and 22P02 come from.
                const PgResult result =
                    asCaller(Caller::service(),
                             "update " + name + " set " + columnName + " = (select " + columnName +
                                 " from json_populate_record(null::" + name + ", $1)) where " + keyColumn.toStdString() + " = $2",
                             {onTheWire(values), key.get<std::string>()});
                // "ok" needs exactly one changed row. An update with a wrong key succeeds in SQL
                // without touching a row; it then reads "changed 0" and does not pass for an
                // accepted value.
                const std::string remote =
                    result.ok() ? (result.changed == 1 ? "ok" : "changed " + std::to_string(result.changed)) : "refused " + result.code;
                const std::string text = probe.value.is_string() ? probe.value.get<std::string>() : probe.value.dump();
                // Long values are cut to their first 12 bytes and their length, as some probes are
                // megabytes and would bury the failure's message.
                const std::string shown = text.size() > 24 ? text.substr(0, 12) + "… (" + std::to_string(text.size()) + " bytes)" : text;
                EXPECT_EQ(local, probe.expected) << "local backend, " << table.name.toStdString() << "." << columnName << " = " << shown;
                EXPECT_EQ(remote, probe.expected) << "database, " << table.name.toStdString() << "." << columnName << " = " << shown;
                ++probed;
            }
        }
    }
    // A floor and not the exact number, so that columns can come and go without a change here.
    EXPECT_GT(probed, 400);
}

} // namespace
} // namespace tesmaro::test
