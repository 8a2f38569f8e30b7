// A quote's amounts are the backend's, on both backends alike: computed from its positions,
// services, discount percentage and VAT rate; a change of those brings them up to date in the
// same request; a request's write of them changes nothing, whoever sends it; and an invoice made
// from the quote bills what the quote says at that moment, its discount a line of its own, so
// that its lines add up to its net. Two companies whose numbers coincide (both have Q-0001 … at
// the same figures), a member of each role in the first and the second's owner. The program's
// own copies compute the same figures to the cent (Repo::recalcLocal).
#include "data/repo.h"
#include "server/local/invoice_procedures.h"
#include "server/local/procedure_roles.h"
#include "server/local/quote_procedures.h"
#include "tests/server/support/table_requests.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/support/named_ids.h"

#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro::test {
namespace {

const char *const kAmountRolesOfA[] = {"owner", "admin", "sales", "production", "field", "accountant", "partner"};

// The roles that change quotes over REST.
bool changesQuotes(const std::string &role) {
    return role == "owner" || role == "admin" || role == "sales" || role == "accountant" || role == "partner";
}

// Money as both backends are compared on: to the cent.
std::string cents(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// "subtotal discount vat total".
std::string amountsOf(double subtotal, double discount, double vat, double total) {
    return cents(subtotal) + " " + cents(discount) + " " + cents(vat) + " " + cents(total);
}

double numberIn(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0;
}

// One position of a quote: unit price × pieces.
struct AmountPosition {
    double price;
    int qty;
};

// One service line: its quantity (none: the line has none, which counts as 1) and price.
struct AmountService {
    std::optional<double> qty;
    double price;
};

struct AmountCase {
    const char *name;
    std::vector<AmountPosition> positions;
    std::vector<AmountService> services;
    double discountPct;
    double vatRate;
    const char *amounts; // "subtotal discount vat total"
};

void PrintTo(const AmountCase &c, std::ostream *out) { *out << c.name; }

class QuoteAmountRules : public TwoCompaniesTest {
public:
    QuoteAmountRules() : TwoCompaniesTest("qa", "amounts.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        for (const char *role : kAmountRolesOfA) addPerson(role);
        addPerson("b-owner");
        storeCompanies();
        for (const char *role : kAmountRolesOfA) member("a", role, role);
        member("b", "b-owner", "owner");
        // Both companies' Q-0001: one window at 1 000, VAT 18 %, no discount.
        for (const char *company : {"a", "b"}) makeQuote(company, 1, {{1000, 1}}, 18);
    }

    [[nodiscard]] std::string quoteId(const std::string &company, int number) const {
        return idFor("qa-quote-" + company + "-" + std::to_string(number));
    }
    [[nodiscard]] static std::string ownerOf(const std::string &company) { return company == "a" ? "owner" : "b-owner"; }

    // A quote of the company numbered Q-000n, stored by the backend, whose positions its owner
    // saves.
    void makeQuote(const std::string &company, int number, const std::vector<AmountPosition> &positions, double vatRate) {
        char label[16];
        std::snprintf(label, sizeof label, "Q-%04d", number);
        const std::string id = quoteId(company, number);
        store("quotes", {{"id", id}, {"company_id", rowId("companies", company)}, {"number", label}, {"status", "accepted"},
                         {"vat_rate", vatRate}});
        int place = 0;
        for (const AmountPosition &position : positions) {
            ++place;
            const Json item{{"id", idFor("qa-item-" + company + "-" + std::to_string(number) + "-" + std::to_string(place))},
                            {"quote_id", id},
                            {"company_id", rowId("companies", company)},
                            {"position", "P" + std::to_string(place)},
                            {"kind", "window"},
                            {"name", "Dritare"},
                            {"qty", position.qty},
                            {"unit_price", position.price},
                            {"design", Json::object()}};
            expectBoth(call("save_quote_item", {{"p_quote", id}, {"p_item", item}, {"p_cost", nullptr}}, ownerOf(company)), "done",
                       "saves a position");
        }
    }

    // Calls a procedure on both backends as the person; "done" or "refused <code>" from each.
    std::pair<std::string, std::string> call(const char *name, const Json &params, const std::string &person) {
        HttpRequest request;
        request.method = "POST";
        request.target = QByteArray("/rest/v1/rpc/") + name;
        request.headers = {{"apikey", BackendServer::kKey},
                           {"Authorization", "Bearer " + tokenOf(person).toUtf8()},
                           {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(params.dump());
        const HttpResponse response = backend.tables().handle(request, Caller::user(userId(person)));
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        const std::string local =
            response.status < 400 ? "done" : "refused " + (body.is_object() ? body.value("code", std::string("?")) : std::string("?"));
        const PgResult result = asCaller(Caller::user(userId(person)), procedureCall(name), {params.dump()}, true);
        return {local, result.ok() ? "done" : "refused " + result.code};
    }

    // A request of the person to a table, sent to both backends; "changed <n>" or "refused <code>".
    std::pair<std::string, std::string> send(const std::string &person, const char *table, const TableRequest &request) {
        const TableDef &def = *BackendSchema::hosted().table(QString::fromLatin1(table));
        sendToDb(Caller::user(userId(person)), def, request, true);
        const std::string remote = dbOutcome(request);
        return {localOutcome(backend.tables(), Caller::user(userId(person)), def, request), remote};
    }
    static TableRequest change(const std::string &id, Json body) { return {{}, TableRequest::Kind::Update, std::move(body), id, {}}; }

    static void expectBoth(const std::pair<std::string, std::string> &outcomes, const std::string &expected, const std::string &what) {
        EXPECT_EQ(outcomes.first, expected) << "local backend: " << what;
        EXPECT_EQ(outcomes.second, expected) << "database: " << what;
    }

    [[nodiscard]] Json localRow(const char *table, const std::string &id) {
        const std::vector<Json> rows = backend.tables().rowsWhere(QString::fromLatin1(table), QStringLiteral("id"), Json(id));
        return rows.empty() ? Json() : rows.front();
    }

    // The quote's stored amounts on each backend.
    [[nodiscard]] std::pair<std::string, std::string> amounts(const std::string &quote) {
        const Json local = localRow("quotes", quote);
        const PgResult remote = db().exec("select subtotal::float8, discount::float8, vat::float8, total::float8 from public.quotes where id = $1",
                                          {quote});
        EXPECT_TRUE(remote.ok() && remote.rows.size() == 1) << remote.message;
        const auto at = [&remote](int column) { return std::stod(remote.rows.at(0).at(column).value_or("0")); };
        return {amountsOf(numberIn(local, "subtotal"), numberIn(local, "discount"), numberIn(local, "vat"), numberIn(local, "total")),
                amountsOf(at(0), at(1), at(2), at(3))};
    }

    // An invoice on each backend: "subtotal vat total | the sum of its lines | their descriptions".
    [[nodiscard]] std::pair<std::string, std::string> invoice(const std::string &id) {
        const auto described = [](const Json &row) {
            double sum = 0;
            std::string texts;
            for (const Json &line : row.value("lines", Json::array())) {
                sum += numberIn(line, "total");
                texts += (texts.empty() ? "" : ", ") + line.value("description", std::string()) + " " + cents(numberIn(line, "total"));
            }
            return cents(numberIn(row, "subtotal")) + " " + cents(numberIn(row, "vat")) + " " + cents(numberIn(row, "total")) + " | " +
                   cents(sum) + " | " + texts;
        };
        const PgResult remote = db().exec(
            "select jsonb_build_object('subtotal', subtotal::float8, 'vat', vat::float8, 'total', total::float8,"
            " 'lines', (select jsonb_agg(jsonb_set(l, '{total}', to_jsonb((l ->> 'total')::float8))) from jsonb_array_elements(lines) l))::text"
            " from public.invoices where id = $1",
            {id});
        EXPECT_TRUE(remote.ok() && remote.rows.size() == 1) << remote.message;
        return {described(localRow("invoices", id)), described(Json::parse(remote.value()))};
    }

    // Invoices the quote as the person, at 18 % VAT, with the client's id `tag`.
    std::pair<std::string, std::string> invoiceQuote(const std::string &quote, const std::string &tag, const std::string &person) {
        return call("invoice_from_quote",
                    {{"p_id", idFor("qa-invoice-" + tag)}, {"p_quote", quote}, {"p_due_days", 15}, {"p_vat_rate", 18}, {"p_names", nullptr}},
                    person);
    }

    QuoteProcedures quotes{backend};
    InvoiceProcedures invoicing{backend};
};

// Whoever sends it, a request that writes a quote's amounts or a position's line total changes
// none of them: the quote roles' change answers 2xx and leaves the amounts as they were (the rest
// of the change stays), the other roles and the other company reach no row.
TEST_F(QuoteAmountRules, ARequestsWriteOfTheAmountsChangesNothingForAnyRole) {
    const std::string mine = quoteId("a", 1);
    const std::string theirs = quoteId("b", 1);
    const std::string kept = amountsOf(1000, 0, 180, 1180);
    std::vector<std::string> senders(std::begin(kAmountRolesOfA), std::end(kAmountRolesOfA));
    senders.push_back("b-owner");
    for (const std::string &sender : senders) {
        SCOPED_TRACE(sender);
        const std::string outcome = changesQuotes(sender) ? "changed 1" : "changed 0";
        expectBoth(send(sender, "quotes", change(mine, {{"subtotal", 1}, {"discount", 0}, {"vat", 0}, {"total", 1.18}})), outcome,
                   "writes the amounts");
        // As the program sends a change, with its time, beside a column it may set.
        expectBoth(send(sender, "quotes",
                        change(mine, {{"title", "by " + sender}, {"total", 1}, {"updated_at", "2026-05-03T08:00:00.000+00:00"}})),
                   outcome, "writes the total with a title");
        expectBoth(send(sender, "quote_items", change(idFor("qa-item-a-1-1"), {{"line_total", 1}})), "changed 0", "writes a line total");
        EXPECT_EQ(amounts(mine), std::make_pair(kept, kept));
        EXPECT_EQ(amounts(theirs), std::make_pair(kept, kept));
    }
    EXPECT_EQ(localRow("quotes", mine)["title"], "by partner");
    EXPECT_EQ(db().exec("select title from public.quotes where id = $1", {mine}).value(), "by partner");
    EXPECT_EQ(db().exec("select line_total::float8 from public.quote_items where quote_id = $1", {mine}).value(), "1000");
    EXPECT_EQ(localRow("quote_items", idFor("qa-item-a-1-1"))["line_total"], 1000);
    // Billed as the quote says.
    expectBoth(invoiceQuote(mine, "write-a", "accountant"), "done", "invoices the quote");
    const std::string billed = "1000.00 180.00 1180.00 | 1000.00 | Dritare 1000.00";
    EXPECT_EQ(invoice(idFor("qa-invoice-write-a")), std::make_pair(billed, billed));
}

// A change of the discount or the VAT rate is one request: its amounts come with it, on both
// backends, for each role that changes quotes; the other roles and the other company change
// nothing, and neither company's quote moves the other's.
TEST_F(QuoteAmountRules, ADiscountOrVatChangeBringsItsAmountsInTheSameRequest) {
    const std::string mine = quoteId("a", 1);
    const std::string theirs = quoteId("b", 1);
    struct Change {
        const char *sender;
        double discountPct;
        double vatRate;
        const char *amounts; // after it
    };
    const std::vector<Change> changes{
        {"owner", 10, 20, "1000.00 100.00 180.00 1080.00"},    {"production", 90, 0, "1000.00 100.00 180.00 1080.00"},
        {"admin", 12.5, 18, "1000.00 125.00 157.50 1032.50"},  {"field", 90, 0, "1000.00 125.00 157.50 1032.50"},
        {"sales", 33, 8.5, "1000.00 330.00 56.95 726.95"},     {"b-owner", 90, 0, "1000.00 330.00 56.95 726.95"},
        {"accountant", 50, 18, "1000.00 500.00 90.00 590.00"}, {"partner", 7, 0, "1000.00 70.00 0.00 930.00"},
    };
    const std::string untouched = amountsOf(1000, 0, 180, 1180);
    for (const Change &c : changes) {
        SCOPED_TRACE(c.sender);
        expectBoth(send(c.sender, "quotes", change(mine, {{"discount_pct", c.discountPct}, {"vat_rate", c.vatRate}})),
                   changesQuotes(c.sender) ? "changed 1" : "changed 0", "changes discount and VAT");
        EXPECT_EQ(amounts(mine), std::make_pair(std::string(c.amounts), std::string(c.amounts)));
        EXPECT_EQ(amounts(theirs), std::make_pair(untouched, untouched));
    }
    // Services are part of what the amounts are made of: 2 × 25 + 12,345 → 12,35.
    expectBoth(send("sales", "quotes", change(mine, {{"services", Json::array({{{"kind", "montim"}, {"qty", 2}, {"price", 25}},
                                                                               {{"price", 12.345}}})}})),
               "changed 1", "adds services");
    const std::string withServices = amountsOf(1062.35, 74.36, 0, 987.99);
    EXPECT_EQ(amounts(mine), std::make_pair(withServices, withServices));
    // B's owner discounts B's quote: A's stays.
    expectBoth(send("b-owner", "quotes", change(theirs, {{"discount_pct", 50}})), "changed 1", "discounts B's quote");
    const std::string halved = amountsOf(1000, 500, 90, 590);
    EXPECT_EQ(amounts(theirs), std::make_pair(halved, halved));
    EXPECT_EQ(amounts(mine), std::make_pair(withServices, withServices));
    // The recalculation that callers may still send changes nothing more.
    expectBoth(call("recalc_quote", {{"p_quote", mine}}, "sales"), "done", "recalculates");
    EXPECT_EQ(amounts(mine), std::make_pair(withServices, withServices));
}

// One window at 1 000 in both companies (each its Q-0002, Q-0003 and Q-0004): a discount of 50 %
// set by a request alone is billed 590,00; after a request wrote subtotal = 1 the invoice is
// still 1 180,00 and its lines add up; and figures an earlier backend left stale (stored with
// the quote) bill what the positions and the discount percentage make.
TEST_F(QuoteAmountRules, AnInvoiceBillsWhatTheQuoteSays) {
    for (const std::string company : {"a", "b"}) {
        SCOPED_TRACE(company);
        const std::string person = ownerOf(company);
        const std::string biller = company == "a" ? "accountant" : "b-owner";
        makeQuote(company, 2, {{1000, 1}}, 18);
        expectBoth(send(company == "a" ? "sales" : person, "quotes", change(quoteId(company, 2), {{"discount_pct", 50}})), "changed 1",
                   "discounts");
        expectBoth(invoiceQuote(quoteId(company, 2), "discount-" + company, biller), "done", "invoices the discounted quote");
        const std::string discounted = "500.00 90.00 590.00 | 500.00 | Dritare 1000.00, Discount 50% -500.00";
        EXPECT_EQ(invoice(idFor("qa-invoice-discount-" + company)), std::make_pair(discounted, discounted));

        makeQuote(company, 3, {{1000, 1}}, 18);
        expectBoth(send(company == "a" ? "partner" : person, "quotes", change(quoteId(company, 3), {{"subtotal", 1}})), "changed 1",
                   "writes subtotal = 1");
        expectBoth(invoiceQuote(quoteId(company, 3), "subtotal-" + company, biller), "done", "invoices the quote");
        const std::string whole = "1000.00 180.00 1180.00 | 1000.00 | Dritare 1000.00";
        EXPECT_EQ(invoice(idFor("qa-invoice-subtotal-" + company)), std::make_pair(whole, whole));

        // Stored by the backend itself with figures that say something else.
        const std::string stale = quoteId(company, 4);
        store("quotes", {{"id", stale}, {"company_id", rowId("companies", company)}, {"number", "Q-0004"}, {"status", "accepted"},
                         {"vat_rate", 18}, {"discount_pct", 50}, {"subtotal", 1}, {"discount", 0}, {"vat", 0.18}, {"total", 1.18}});
        store("quote_items", {{"id", idFor("qa-stale-item-" + company)}, {"quote_id", stale}, {"company_id", rowId("companies", company)},
                              {"position", "P1"}, {"kind", "window"}, {"name", "Dritare"}, {"qty", 2}, {"unit_price", 500}, {"line_total", 1}});
        expectBoth(invoiceQuote(stale, "stale-" + company, biller), "done", "invoices the stale quote");
        EXPECT_EQ(invoice(idFor("qa-invoice-stale-" + company)), std::make_pair(discounted, discounted));
    }
    EXPECT_EQ(db().exec("select string_agg(number, ',' order by number) from public.invoices").value(),
              "F-0001,F-0001,F-0002,F-0002,F-0003,F-0003");
}

class QuoteAmountTable : public QuoteAmountRules, public ::testing::WithParamInterface<AmountCase> {};

// The program's own copies (Repo::recalcLocal), the local backend and the database compute the
// same amounts to the cent, and they are the table's; the invoice of the quote bills its net.
TEST_P(QuoteAmountTable, FiguresOfTheProgramAndBothBackendsAgreeToTheCent) {
    const AmountCase &c = GetParam();
    const std::string quote = quoteId("a", 2);
    makeQuote("a", 2, c.positions, c.vatRate);
    Json services = Json::array();
    for (const AmountService &service : c.services) {
        Json line{{"kind", "other"}, {"name", "Shërbim"}, {"price", service.price}};
        if (service.qty) line["qty"] = *service.qty;
        services.push_back(line);
    }
    expectBoth(send("sales", "quotes", change(quote, {{"services", services}, {"discount_pct", c.discountPct}})), "changed 1",
               "sets services and discount");
    EXPECT_EQ(amounts(quote), std::make_pair(std::string(c.amounts), std::string(c.amounts)));
    std::vector<Json> items = backend.tables().rowsWhere(QStringLiteral("quote_items"), QStringLiteral("quote_id"), Json(quote));
    const Json own = Repo::recalcLocal(localRow("quotes", quote), items);
    EXPECT_EQ(amountsOf(numberIn(own, "subtotal"), numberIn(own, "discount"), numberIn(own, "vat"), numberIn(own, "total")), c.amounts);
    // Each position's line total too.
    for (const Json &item : items) {
        const PgResult stored = db().exec("select line_total::float8 from public.quote_items where id = $1", {item["id"].get<std::string>()});
        EXPECT_EQ(cents(std::stod(stored.value())), cents(numberIn(item, "line_total")));
        EXPECT_EQ(cents(numberIn(localRow("quote_items", item["id"].get<std::string>()), "line_total")), cents(numberIn(item, "line_total")));
    }
    expectBoth(invoiceQuote(quote, std::string("table-") + c.name, "accountant"), "done", "invoices the quote");
    const auto [local, remote] = invoice(idFor(std::string("qa-invoice-table-") + c.name));
    EXPECT_EQ(remote, local);
    // The invoice's net is the quote's subtotal less its discount, and its lines add up to it.
    const QStringList figures = QString::fromUtf8(c.amounts).split(u' ');
    const std::string net = cents(figures[0].toDouble() - figures[1].toDouble());
    EXPECT_EQ(local.substr(0, local.find(' ')), net);
    EXPECT_EQ(local.substr(local.find("| ") + 2, net.size()), net);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, QuoteAmountTable,
    ::testing::Values(
        AmountCase{"a_half_cent_line", {{0.125, 1}}, {}, 0, 0, "0.13 0.00 0.00 0.13"},
        AmountCase{"a_price_held_below_its_half_cent", {{1.005, 1}}, {}, 0, 18, "1.01 0.00 0.18 1.19"},
        AmountCase{"pieces_of_a_third", {{33.335, 3}}, {}, 0, 0, "100.01 0.00 0.00 100.01"},
        AmountCase{"positions_a_service_without_quantity_discount_and_vat", {{100, 2}, {50.5, 1}}, {{std::nullopt, 30}}, 10, 18,
                   "280.50 28.05 45.44 297.89"},
        AmountCase{"a_discount_of_a_fraction", {{999.99, 1}}, {}, 12.5, 18, "999.99 125.00 157.50 1032.49"},
        AmountCase{"a_service_of_two_and_a_half", {}, {{2.5, 19.99}}, 0, 18, "49.98 0.00 9.00 58.98"},
        AmountCase{"vat_of_half_a_cent", {{0.25, 1}}, {}, 0, 18, "0.25 0.00 0.05 0.30"},
        AmountCase{"a_discount_of_half_a_cent", {{0.5, 1}}, {}, 7, 0, "0.50 0.04 0.00 0.46"},
        AmountCase{"large_amounts", {{123456.78, 1000}}, {}, 3, 20, "123456780.00 3703703.40 23950615.32 143703691.92"},
        AmountCase{"a_position_below_zero", {{-50, 1}, {200, 1}}, {}, 0, 18, "150.00 0.00 27.00 177.00"},
        AmountCase{"services_with_and_without_quantity", {{19.99, 3}}, {{1, 45.5}, {std::nullopt, 12.345}}, 5, 18,
                   "117.82 5.89 20.15 132.08"},
        AmountCase{"prices_held_below_their_half_cents", {{0.285, 3}, {2.675, 1}}, {}, 0, 0, "3.54 0.00 0.00 3.54"},
        AmountCase{"half_off_one_window", {{1000, 1}}, {}, 50, 18, "1000.00 500.00 90.00 590.00"}),
    [](const ::testing::TestParamInfo<AmountCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
