/*
 * Serves a customer who holds a quote's token with three calls: reading the quote, declining it
 * and accepting it. Each call first turns the token into a quote row and checks the row's status
 * before it writes. Reading moves a sent quote to viewed and gathers the quote, its company,
 * customer, positions and catalogue entries into one answer. Declining and accepting store the new
 * status first and then leave notifications for the company's active members. The state lives in
 * the backend's tables, so nothing is carried here from one call to the next.
 */
#include "server/local/portal_procedures.h"

#include "server/local/backend_schema.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <set>

namespace tesmaro::test {
namespace {

// The columns that go out to the customer, picked by name: a column added to the table stays out
// of the answer until it is listed here.
const char *const kCompanyColumns[] = {"id",          "name",          "legal_name", "business_no", "vat_no",
                                       "address",     "city",          "phone",      "email",       "vat_rate",
                                       "quote_terms", "brand_color",   "bank_accounts", "quote_texts"};
const char *const kCustomerColumns[] = {"id", "kind", "name", "phone", "email", "address", "city", "business_no", "created_at"};
const char *const kItemColumns[] = {"id",         "position",   "sort",   "kind",        "name",  "qty",
                                    "width_mm",   "height_mm",  "design", "unit_price",  "manual_price",
                                    "line_total", "extras",     "notes"};

// Null, a number or another type gives empty text, so optional columns can be read without get()
// throwing on a wrong type.
std::string portalString(const Json &value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A listed column that the row lacks comes out as null, so the keys are the same for every row.
// The row has to be an object, since value() throws on null; namedRows skips a null row before it
// comes here.
Json columnsOf(const Json &row, const auto &columns) {
    Json out = Json::object();
    for (const char *column : columns) out[column] = row.value(column, Json());
    return out;
}

// A null value ends the search before the table is read: a quote without a customer gets null,
// whatever the table holds in that column. Of several matches the first one counts.
Json firstWhere(const RestTables &tables, const char *table, const char *column, const Json &value) {
    if (value.is_null()) return nullptr;
    const std::vector<Json> rows = tables.rowsWhere(QString::fromLatin1(table), QString::fromLatin1(column), value);
    return rows.empty() ? Json() : rows.front();
}

// The quote of the token; null for none, and for a draft, which is not the customer's to see yet.
Json quoteOfToken(const RestTables &tables, const Json &params) {
    const Json token = params.value("p_token", Json());
    if (!token.is_string() || token.get<std::string>().empty()) return nullptr;
    const Json quote = firstWhere(tables, "quotes", "public_token", token);
    // A draft gives the same null as a token that matches nothing, so the callers' answers do not
    // reveal that the draft exists.
    if (quote.is_null() || quote.value("status", Json()) == Json("draft")) return nullptr;
    return quote;
}

// Accepting and declining both move the status out of these two, so a quote takes one answer and a
// second one finds it closed.
bool isOpen(const Json &quote) {
    const std::string status = portalString(quote.value("status", Json()));
    return status == "sent" || status == "viewed";
}

// The last day still counts in full, by UTC: a quote with valid_until "2024-05-31" is not past on
// 31 May and is past from 1 June. The first ten characters drop a time that may follow the date. A
// missing or unreadable date is invalid, so such a quote never runs out by its date.
bool pastValidity(const Json &quote) {
    const QDate day = QDate::fromString(QString::fromStdString(portalString(quote.value("valid_until", Json()))).left(10), Qt::ISODate);
    return day.isValid() && day < QDateTime::currentDateTimeUtc().date();
}

// UTC with milliseconds, as in "2024-05-31T08:15:30.250Z", so that stored times do not depend on
// the computer's time zone.
QString nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Rows of the catalogue table that the positions name under that key of their design's meta, of
// the quote's company only.
Json namedRows(const RestTables &tables, const char *table, const std::vector<Json> &items, std::initializer_list<const char *> keys,
               const Json &company, std::initializer_list<const char *> columns) {
    // Shared by all positions and keys: a colour named as both color_in and color_out, or by two
    // positions, is listed once. An id that is dropped further down stays in the set too and is
    // not looked up again.
    std::set<std::string> seen;
    Json out = Json::array();
    for (const Json &item : items) {
        const Json meta = item.value("design", Json::object()).is_object() ? item["design"].value("meta", Json::object()) : Json::object();
        for (const char *key : keys) {
            const std::string id = portalString(meta.is_object() ? meta.value(key, Json()) : Json());
            if (id.empty() || !seen.insert(id).second) continue;
            // Ids that are no uuid (a demo catalogue's) name no stored row.
            if (QUuid::fromString(QString::fromStdString(id)).isNull()) continue;
            const Json row = firstWhere(tables, table, "id", Json(id));
            // The lookup goes by id alone; this comparison is what keeps another company's row
            // out.
            if (row.is_null() || row.value("company_id", Json()) != company) continue;
            out.push_back(columnsOf(row, columns));
        }
    }
    return out;
}

Json payloadOf(const RestTables &tables, const Json &quote) {
    const Json company = quote["company_id"];
    std::vector<Json> stored;
    for (Json &item : tables.rowsWhere(QStringLiteral("quote_items"), QStringLiteral("quote_id"), quote["id"])) {
        // A position under another company's id is left out, and so are the catalogue rows it
        // names, since namedRows reads this same list.
        if (item.value("company_id", Json()) == company) stored.push_back(std::move(item));
    }
    // A position without a numeric sort counts as 0: sorts of 2, null and 1 come out as null, 1,
    // 2. The stable sort leaves equal ones in the order the table gave them.
    const auto sortOf = [](const Json &item) {
        const Json sort = item.value("sort", Json());
        return sort.is_number() ? sort.get<double>() : 0.0;
    };
    std::stable_sort(stored.begin(), stored.end(), [&sortOf](const Json &a, const Json &b) { return sortOf(a) < sortOf(b); });
    Json items = Json::array();
    for (const Json &item : stored) items.push_back(columnsOf(item, kItemColumns));
    Json assets = Json::object();
    for (const Json &asset : tables.rowsWhere(QStringLiteral("company_assets"), QStringLiteral("company_id"), company)) {
        // Keyed by kind, so of two assets of one kind the later row replaces the earlier.
        if (asset.value("data", Json()).is_string()) assets[portalString(asset["kind"])] = asset["data"];
    }
    const Json customer = firstWhere(tables, "customers", "id", quote.value("customer_id", Json()));
    Json quoteOut = quote;
    // The quote goes out whole but for this column, unlike the rows picked by a column list;
    // another column meant to stay inside has to be erased here as well.
    quoteOut.erase("company_id");
    return Json{{"company", columnsOf(firstWhere(tables, "companies", "id", company), kCompanyColumns)},
                {"quote", quoteOut},
                {"customer", customer.is_null() || customer.value("company_id", Json()) != company ? Json() : columnsOf(customer, kCustomerColumns)},
                {"items", items},
                {"assets", assets},
                {"systems", namedRows(tables, "systems", stored, {"system"}, company, {"id", "name", "brand", "material", "geometry", "uf"})},
                {"glass", namedRows(tables, "glass_types", stored, {"glass"}, company, {"id", "name", "ug"})},
                {"colors", namedRows(tables, "colors", stored, {"color_in", "color_out"}, company, {"id", "name", "hex"})}};
}

// Tells every active member of the quote's company.
// The data holds the quote's number and the names its texts are made of, so that each reader's
// program words it in its own language; title and body stay in English.
void notifyMembers(RestTables &tables, const Json &quote, const char *kind, const QString &title, const QString &body,
                   const Json &data) {
    // The caller's data is merged over these two, so a key it shares with them would win. A
    // decline ends up with quote_id, number, name and reason.
    Json allData = {{"quote_id", quote["id"]}, {"number", quote.value("number", Json())}};
    allData.update(data);
    Json rows = Json::array();
    for (const Json &member : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), quote["company_id"])) {
        // A membership without the column counts as active; one that holds false or null is passed
        // over.
        if (member.value("is_active", Json(true)) != Json(true)) continue;
        rows.push_back({{"user_id", member["user_id"]},
                        {"company_id", quote["company_id"]},
                        {"kind", kind},
                        {"title", title.toStdString()},
                        {"body", body.toStdString()},
                        {"data", allData}});
    }
    if (!rows.empty()) tables.insert(QStringLiteral("notifications"), rows);
}

// The quote's customer's name; empty for none.
QString customerName(const RestTables &tables, const Json &quote) {
    const Json customer = firstWhere(tables, "customers", "id", quote.value("customer_id", Json()));
    return QString::fromStdString(portalString(customer.is_object() ? customer.value("name", Json()) : Json()));
}

} // namespace

// The handlers keep a reference to the backend's tables and none to this object, so it is the
// backend that has to outlive them.
PortalProcedures::PortalProcedures(BackendServer &backend) {
    RestTables &tables = backend.tables();
    backend.onRpc(
        QStringLiteral("portal_quote"),
        [&tables](const Json &params, const HttpRequest &) {
            Json quote = quoteOfToken(tables, params);
            if (quote.is_null()) return Json();
            // Only the first reading writes: later ones find "viewed" or a later status, so
            // viewed_at keeps the time of the first.
            if (quote.value("status", Json()) == Json("sent")) {
                const Json changes{{"status", "viewed"}, {"viewed_at", nowText().toStdString()}};
                tables.update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"], changes);
                // The row was read before the update; without this the first answer would still
                // say "sent".
                for (const auto &[key, value] : changes.items()) quote[key] = value;
            }
            return payloadOf(tables, quote);
        },
        QStringList{"p_token"});
    backend.onRpc(
        QStringLiteral("portal_decline"),
        [&tables](const Json &params, const HttpRequest &) {
            const Json quote = quoteOfToken(tables, params);
            // The null test comes first because isOpen reads the row as an object. This call
            // refuses by throwing, while portal_accept returns ok false with a code.
            if (quote.is_null() || !isOpen(quote)) throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("not_open"));
            const QString reason = QString::fromStdString(portalString(params.value("p_reason", Json()))).trimmed();
            tables.update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"],
                          Json{{"status", "rejected"}, {"rejected_reason", reason.toStdString()}});
            const QString number = QString::fromStdString(portalString(quote.value("number", Json())));
            const QString customer = customerName(tables, quote);
            // Without a name or a reason the body is "The customer declined the quote."; with the
            // reason "too late" it ends in "declined the quote: too late".
            notifyMembers(tables, quote, "quote_declined", QStringLiteral("Quote %1 declined").arg(number),
                          (customer.isEmpty() ? QStringLiteral("The customer") : customer) + QStringLiteral(" declined the quote") +
                              (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason),
                          {{"name", customer.isEmpty() ? Json() : Json(customer.toStdString())}, {"reason", reason.toStdString()}});
            return RestTables::voidResult();
        },
        QStringList{"p_token", "p_reason"});
    backend.onRpc(
        QStringLiteral("portal_accept"),
        [&tables](const Json &params, const HttpRequest &) {
            const Json quote = quoteOfToken(tables, params);
            if (quote.is_null()) return Json{{"ok", false}, {"code", "not_found"}};
            // The date matters only while the quote is open: one accepted in time and read after
            // its last day falls through to "not_open", not "expired".
            if (quote.value("status", Json()) == Json("expired") || (isOpen(quote) && pastValidity(quote))) {
                return Json{{"ok", false}, {"code", "expired"}};
            }
            if (!isOpen(quote)) return Json{{"ok", false}, {"code", "not_open"}};
            const QString name = QString::fromStdString(portalString(params.value("p_name", Json()))).trimmed();
            const std::string signature = portalString(params.value("p_signature", Json()));
            // A signature beyond what the pad draws is refused before it is decoded, let alone stored.
            if (rest::textLength(signature) > std::size_t(textLimits::kSignature)) return Json{{"ok", false}, {"code", "invalid"}};
            const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(signature));
            // The decoded bytes serve this check alone, which looks at the first four; the base64
            // text is what gets stored. A name of nothing but spaces is empty after trimming and
            // is refused too.
            if (name.isEmpty() || !png.startsWith("\x89PNG")) return Json{{"ok", false}, {"code", "invalid"}};
            // Status, name, time and signature go in one update, so that no quote is stored as
            // accepted without the others.
            tables.update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"],
                          Json{{"status", "accepted"},
                               {"accepted_name", name.toStdString()},
                               {"accepted_at", nowText().toStdString()},
                               {"signature_data", signature}});
            const QString number = QString::fromStdString(portalString(quote.value("number", Json())));
            notifyMembers(tables, quote, "quote_accepted", QStringLiteral("Quote %1 accepted").arg(number),
                          name + QStringLiteral(" accepted and signed the quote."), {{"name", name.toStdString()}});
            return Json{{"ok", true}};
        },
        QStringList{"p_token", "p_name", "p_signature"});
}

} // namespace tesmaro::test
