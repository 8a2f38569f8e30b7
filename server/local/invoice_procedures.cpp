#include "server/local/invoice_procedures.h"

#include "data/quote_amounts.h"
#include "engine/money.h"
#include "server/local/procedure_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tesmaro::test {
namespace {

std::string invoiceText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A JSON number of the row, or the fallback. A number too large for a double (1e400) arrives as
// the text of its digits (HttpRequest::json) and counts as the infinity it overflows to.
double invoiceNumber(const Json &row, const char *key, double fallback = 0) {
    static const QRegularExpression overflowing(QStringLiteral("^-?\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?$"));
    const auto found = row.find(key);
    if (found == row.end()) return fallback;
    if (found->is_number()) return found->get<double>();
    if (!found->is_string() || !overflowing.match(QString::fromStdString(found->get<std::string>())).hasMatch()) return fallback;
    const double number = std::strtod(found->get_ref<const std::string &>().c_str(), nullptr);
    return std::isinf(number) ? number : fallback;
}

std::optional<Json> invoiceRowOf(const RestTables &tables, const char *table, const std::string &id) {
    std::vector<Json> found = tables.rowsWhere(QString::fromLatin1(table), QStringLiteral("id"), Json(id));
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// The terms as the database takes its numeric and integer parameters (22P02 for what is no
// number), then checks them.
struct InvoiceTerms {
    Json rate;
    Json dueDays;

    static InvoiceTerms of(const Json &params) {
        return {RestTables::cast(ColumnType::Number, params.value("p_vat_rate", Json())),
                RestTables::cast(ColumnType::Integer, params.value("p_due_days", Json()))};
    }
    [[nodiscard]] double checkedRate() const {
        // NaN fails both comparisons, as it fails "<= 100" on the database.
        if (!rate.is_number() || !(rate.get<double>() >= 0 && rate.get<double>() <= 100)) {
            throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_vat_rate must be a number from 0 to 100"));
        }
        return rate.get<double>();
    }
    [[nodiscard]] int checkedDueDays() const {
        if (!dueDays.is_number_integer() || dueDays.get<long long>() < 0 || dueDays.get<long long>() > 9999) {
            throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_due_days must be a whole number from 0 to 9999"));
        }
        return dueDays.get<int>();
    }
};

// A line's description, or a name given to a line, longer than a line's description may be; only
// a text counts.
bool longerThanLine(const Json &text) {
    return text.is_string() && rest::textLength(text.get_ref<const std::string &>()) > std::size_t(textLimits::kLine);
}

RestRefusal tooLongDescription() {
    return RestRefusal(QStringLiteral("22023"),
                       QStringLiteral("a line's description must be a text of at most %1 characters").arg(textLimits::kLine));
}

// The values of a free invoice's lines, each rule over all lines in turn as the database checks
// them: a quantity above 0 (0 or less invoices nothing), amounts below a trillion euro, a short
// description.
void checkLines(const Json &lines) {
    const auto any = [&](const auto &broken) { return std::any_of(lines.begin(), lines.end(), broken); };
    if (any([](const Json &line) {
            const double qty = invoiceNumber(line, "qty");
            return !(qty > 0 && qty < 1e9);
        })) {
        throw RestRefusal(QStringLiteral("22023"), QStringLiteral("a line's qty must be a number above 0 and below 1000000000"));
    }
    if (any([](const Json &line) {
            const double price = invoiceNumber(line, "unit_price");
            return !(price > -1e12 && price < 1e12);
        })) {
        throw RestRefusal(QStringLiteral("22023"),
                          QStringLiteral("a line's unit_price must be a number above -1000000000000 and below 1000000000000"));
    }
    if (any([](const Json &line) {
            const auto description = line.find("description");
            if (description == line.end() || description->is_null()) return false;
            return !description->is_string() || longerThanLine(*description);
        })) {
        throw tooLongDescription();
    }
}

Json invoiceIdOf(const Json &params) {
    const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_id", Json()));
    if (id.is_null()) {
        throw rest::notNullViolation(QStringLiteral("invoices"), QStringLiteral("id"));
    }
    return id;
}

// The same call again, after its answer was lost: the invoice it made (no number used up). Any
// other invoice with the id is a duplicate key.
std::optional<Json> madeBefore(const RestTables &tables, const Json &id, const std::string &company, const Json &customer,
                               const Json &quote) {
    const std::optional<Json> row = invoiceRowOf(tables, "invoices", invoiceText(id));
    if (!row) return std::nullopt;
    if (invoiceText(row->value("company_id", Json())) == company && row->value("customer_id", Json()) == customer &&
        row->value("quote_id", Json()) == quote) {
        return id;
    }
    throw RestRefusal(QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint \"invoices_pkey\""));
}

// Stores the invoice with its amounts computed from the lines' totals and answers its id.
Json storeInvoice(RestTables &tables, Json invoice, const Json &lines, double net, double rate, int dueDays) {
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const double subtotal = roundCents(net);
    const double vat = roundCents(subtotal * rate / 100.0);
    invoice["status"] = "issued";
    invoice["issue_date"] = today.toString(Qt::ISODate).toStdString();
    invoice["due_date"] = today.addDays(dueDays).toString(Qt::ISODate).toStdString();
    invoice["lines"] = lines;
    invoice["subtotal"] = subtotal;
    invoice["vat_rate"] = rate;
    invoice["vat"] = vat;
    invoice["total"] = roundCents(subtotal + vat);
    invoice["paid"] = 0;
    return tables.insert(QStringLiteral("invoices"), invoice)["id"];
}

// A name the client gives a line is a description like a free invoice's. Only texts count;
// anything else names nothing.
void checkGivenNames(const Json &itemNames, const Json &serviceNames) {
    bool found = false;
    if (itemNames.is_object()) {
        for (const auto &[item, name] : itemNames.items()) found = found || longerThanLine(name);
    }
    if (serviceNames.is_array()) found = found || std::any_of(serviceNames.begin(), serviceNames.end(), longerThanLine);
    if (found) throw tooLongDescription();
}

// The description the client gave a line in the quote's language, else its stored name; only
// a text counts.
Json lineName(const Json &given, const Json &stored) {
    if (given.is_string()) return given;
    return stored.is_string() ? stored : Json("");
}

// The quote's discount as a line of the invoice: kind "discount" with its percentage, one piece
// at minus the discount, described in English for any other reader (the program words it in its
// reader's language). The percentage is written as the database writes a numeric without
// trailing zeros.
Json discountLine(double percent, double discount) {
    QString written = QString::number(percent, 'f', 12);
    while (written.endsWith(u'0')) written.chop(1);
    if (written.endsWith(u'.')) written.chop(1);
    return Json{{"position", nullptr},
                {"kind", "discount"},
                {"discount_pct", percent},
                {"description", "Discount " + written.toStdString() + "%"},
                {"qty", 1},
                {"unit_price", -discount},
                {"total", -discount}};
}

} // namespace

InvoiceProcedures::InvoiceProcedures(BackendServer &backend) {
    BackendServer *const server = &backend;
    RestTables &tables = backend.tables();
    backend.onRpc(
        QStringLiteral("create_invoice"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("create_invoice"), params});
            const InvoiceTerms terms = InvoiceTerms::of(params);
            const std::string company = invoiceText(RestTables::cast(ColumnType::Uuid, params.value("p_company", Json())));
            ProcedureRoles::require(*server, request, QStringLiteral("create_invoice"), QString::fromStdString(company));
            const Json id = invoiceIdOf(params);
            const Json customer = RestTables::cast(ColumnType::Uuid, params.value("p_customer", Json()));
            if (const std::optional<Json> made = madeBefore(tables, id, company, customer, Json())) return *made;
            if (!customer.is_null()) {
                const std::optional<Json> row = invoiceRowOf(tables, "customers", invoiceText(customer));
                if (!row || invoiceText(row->value("company_id", Json())) != company) {
                    throw RestRefusal(QStringLiteral("P0002"), QStringLiteral("customer not found"));
                }
            }
            const Json given = params.value("p_lines", Json());
            if (!given.is_array() || given.empty() || given.size() > 1000) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_lines must name from 1 to 1000 lines"));
            }
            if (std::any_of(given.begin(), given.end(), [](const Json &line) { return !line.is_object(); })) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("a line must be an object"));
            }
            const double rate = terms.checkedRate();
            const int dueDays = terms.checkedDueDays();
            checkLines(given);
            Json lines = Json::array();
            double net = 0;
            for (const Json &line : given) {
                const double qty = invoiceNumber(line, "qty");
                const double price = invoiceNumber(line, "unit_price");
                const double total = roundCents(qty * price);
                net += total;
                lines.push_back({{"position", int(lines.size()) + 1},
                                 {"description", line.value("description", Json(""))},
                                 {"qty", qty},
                                 {"unit_price", price},
                                 {"total", total}});
            }
            if (!(net > -1e12 && net < 1e12)) {
                throw RestRefusal(QStringLiteral("22023"),
                                  QStringLiteral("the lines' net must be above -1000000000000 and below 1000000000000"));
            }
            const Json notes = params.value("p_notes", Json());
            return storeInvoice(tables,
                                Json{{"id", id},
                                     {"company_id", company},
                                     {"customer_id", customer},
                                     {"notes", notes.is_string() && !notes.get<std::string>().empty() ? notes : Json()}},
                                lines, net, rate, dueDays);
        },
        QStringList{"p_id", "p_company", "p_customer", "p_lines", "p_vat_rate", "p_due_days", "p_notes"});

    backend.onRpc(
        QStringLiteral("invoice_from_quote"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("invoice_from_quote"), params});
            const InvoiceTerms terms = InvoiceTerms::of(params);
            const std::string quoteId = invoiceText(RestTables::cast(ColumnType::Uuid, params.value("p_quote", Json())));
            const std::optional<Json> quote = invoiceRowOf(tables, "quotes", quoteId);
            ProcedureRoles::require(*server, request, QStringLiteral("invoice_from_quote"), quote ? &*quote : nullptr,
                                    RestRefusal(QStringLiteral("P0002"), QStringLiteral("quote not found")));
            const std::string company = invoiceText(quote->value("company_id", Json()));
            const Json id = invoiceIdOf(params);
            if (const std::optional<Json> made = madeBefore(tables, id, company, quote->value("customer_id", Json()), Json(quoteId))) {
                return *made;
            }
            for (const Json &invoice : tables.rowsWhere(QStringLiteral("invoices"), QStringLiteral("quote_id"), Json(quoteId))) {
                if (invoice.value("status", Json()) != Json("cancelled")) {
                    throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("the quote has an invoice already"));
                }
            }
            const double rate = terms.checkedRate();
            const int dueDays = terms.checkedDueDays();
            const Json names = params.value("p_names", Json());
            const Json itemNames = names.is_object() ? names.value("items", Json()) : Json();
            const Json serviceNames = names.is_object() ? names.value("services", Json()) : Json();
            checkGivenNames(itemNames, serviceNames);
            // The positions as they stand, in their order (sort, then creation, then id).
            std::vector<Json> items;
            for (Json &item : tables.rowsWhere(QStringLiteral("quote_items"), QStringLiteral("quote_id"), Json(quoteId))) {
                if (invoiceText(item.value("company_id", Json())) == company) items.push_back(std::move(item));
            }
            std::stable_sort(items.begin(), items.end(), [](const Json &a, const Json &b) {
                const double sa = invoiceNumber(a, "sort"), sb = invoiceNumber(b, "sort");
                if (sa != sb) return sa < sb;
                const std::string ca = invoiceText(a.value("created_at", Json())), cb = invoiceText(b.value("created_at", Json()));
                if (ca != cb) return ca < cb;
                return invoiceText(a.value("id", Json())) < invoiceText(b.value("id", Json()));
            });
            Json lines = Json::array();
            for (const Json &item : items) {
                const double qty = invoiceNumber(item, "qty", 1);
                const double price = invoiceNumber(item, "unit_price");
                const std::string itemId = invoiceText(item.value("id", Json()));
                const Json given = itemNames.is_object() ? itemNames.value(itemId, Json()) : Json();
                lines.push_back({{"position", int(lines.size()) + 1},
                                 {"description", lineName(given, item.value("name", Json()))},
                                 {"qty", qty},
                                 {"unit_price", price},
                                 {"total", QuoteAmounts::positionLine(item)}});
            }
            std::size_t serviceIndex = 0;
            for (const Json &service : quote->value("services", Json::array())) {
                if (!service.is_object()) continue;
                // Named by its place among the quote's services.
                const Json given = serviceNames.is_array() && serviceIndex < serviceNames.size() ? serviceNames[serviceIndex] : Json();
                ++serviceIndex;
                lines.push_back({{"position", int(lines.size()) + 1},
                                 {"description", lineName(given, service.value("name", Json()))},
                                 {"qty", invoiceNumber(service, "qty", 1)},
                                 {"unit_price", invoiceNumber(service, "price")},
                                 {"total", QuoteAmounts::serviceLine(service)}});
            }
            // What the quote says now, whatever its stored figures: the discount is a line of its
            // own, so that the lines add up to the net.
            const QuoteAmounts amounts = QuoteAmounts::of(*quote, items);
            if (amounts.discount != 0) lines.push_back(discountLine(invoiceNumber(*quote, "discount_pct"), amounts.discount));
            return storeInvoice(tables,
                                Json{{"id", id},
                                     {"company_id", company},
                                     {"customer_id", quote->value("customer_id", Json())},
                                     {"quote_id", quoteId}},
                                lines, amounts.subtotal - amounts.discount, rate, dueDays);
        },
        QStringList{"p_id", "p_quote", "p_due_days", "p_vat_rate", "p_names"});
}

} // namespace tesmaro::test
