/*
 * Answers three quote procedures of the test backend by working on its REST tables. Each handler
 * first records its call in the shared state that `callsOf` reads, so refused calls are listed
 * too, then reads rows and writes through `insert` or `patch`. `recalc_quote` and
 * `set_quote_total` both end in `recalculate`, which alone derives the stored sums from prices,
 * quantities and rates. The handlers hold a reference to the backend's tables, which must
 * therefore outlive them.
 */
#include "tests/support/quote_backend.h"

#include "engine/money.h"
#include "tests/support/rest_refusal.h"

#include <QUuid>

namespace tesmaro::test {
namespace {

// Makes ids comparable whether they are stored as strings or numbers. A missing id, passed in as
// null, becomes the text "null".
std::string textOf(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Falls back when the key is missing and also when its value is null or not a number, which
// `Json::value` would not do for a null.
double numberOf(const Json &row, const char *key, double fallback = 0) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : fallback;
}

void patch(RestTables &tables, const std::string &table, const std::string &id, const Json &values) {
    HttpRequest request;
    request.method = "PATCH";
    request.target = QByteArray::fromStdString("/rest/v1/" + table + "?id=eq." + id);
    request.body = QByteArray::fromStdString(values.dump());
    const HttpResponse response = tables.handle(request);
    // `handle` reports a refusal by its status, so it is turned into an exception here; otherwise
    // a failed write would go unnoticed by the procedure.
    if (response.status >= 400) throw RestRefusal(response.status, {}, QString::fromUtf8(response.body));
}

// What the hosted `recalc_quote` does: every position's line total, then the quote's subtotal
// (positions and services), discount, VAT and total, each rounded to cents.
void recalculate(RestTables &tables, const std::string &quoteId) {
    double sum = 0;
    for (const Json &item : tables.rows(QStringLiteral("quote_items"))) {
        if (textOf(item.value("quote_id", Json())) != quoteId) continue;
        // Each line is rounded before it is added, so the subtotal equals the sum of the line
        // totals that are stored.
        const double line = roundCents(numberOf(item, "unit_price") * numberOf(item, "qty"));
        patch(tables, "quote_items", textOf(item["id"]), Json{{"line_total", line}});
        sum += line;
    }
    for (const Json &quote : tables.rows(QStringLiteral("quotes"))) {
        if (textOf(quote.value("id", Json())) != quoteId) continue;
        for (const Json &service : quote.value("services", Json::array())) {
            // A service without a quantity counts once; one without a price adds nothing.
            sum += roundCents(numberOf(service, "qty", 1) * numberOf(service, "price"));
        }
        const double subtotal = roundCents(sum);
        // VAT is taken after the discount. With positions of 200, a service of 50, 10 % discount
        // and 18 % VAT: subtotal 250, discount 25, VAT 40.5 on 225, total 265.5.
        const double discount = roundCents(numberOf(quote, "discount_pct") * subtotal / 100);
        const double vat = roundCents(numberOf(quote, "vat_rate") * (subtotal - discount) / 100);
        patch(tables, "quotes", quoteId,
              Json{{"subtotal", subtotal}, {"discount", discount}, {"vat", vat}, {"total", roundCents(subtotal - discount + vat)}});
    }
}

} // namespace

std::vector<Json> QuoteBackend::callsOf(const QString &name) const {
    std::vector<Json> params;
    for (const Call &call : _state->calls) {
        if (call.name == name) params.push_back(call.params);
    }
    return params;
}

QuoteBackend::QuoteBackend(TestBackend &backend) {
    RestTables &tables = backend.tables();
    backend.onRpc(QStringLiteral("create_quote_with_id"), [&tables, state = _state](const Json &params, const HttpRequest &) {
        state->calls.push_back({QStringLiteral("create_quote_with_id"), params});
        const std::string id = textOf(params.value("p_id", Json()));
        for (const Json &row : tables.rows(QStringLiteral("quotes"))) {
            if (textOf(row.value("id", Json())) == id) {
                throw RestRefusal(409, QStringLiteral("23505"),
                                  QStringLiteral("duplicate key value violates unique constraint \"quotes_pkey\""));
            }
        }
        // Reached only when the id is new, so `creations` leaves out refused duplicates, while
        // `calls` keeps them.
        state->creations << QString::fromStdString(id);
        // The number counter rises only for accepted quotes and is padded to four digits, so if it
        // starts at 0 the first is "Q-0001".
        tables.insert(QStringLiteral("quotes"),
                      Json{{"id", id},
                           {"company_id", params.value("p_company", Json())},
                           {"number", QStringLiteral("Q-%1").arg(++state->numbers, 4, 10, QLatin1Char('0')).toStdString()},
                           {"status", "draft"},
                           {"customer_id", params.value("p_customer", Json())},
                           {"title", params.value("p_title", Json())},
                           {"language", "sq"},
                           {"vat_rate", 18},
                           {"discount_pct", 0},
                           {"subtotal", 0},
                           {"discount", 0},
                           {"vat", 0},
                           {"total", 0},
                           {"services", Json::array()},
                           {"template", "plan"},
                           {"public_token", QUuid::createUuid().toString(QUuid::Id128).toStdString()}});
        return Json(id);
    });
    backend.onRpc(QStringLiteral("recalc_quote"), [&tables, state = _state](const Json &params, const HttpRequest &) {
        state->calls.push_back({QStringLiteral("recalc_quote"), params});
        const std::string quoteId = textOf(params.value("p_quote", Json()));
        state->recalcs << QString::fromStdString(quoteId);
        recalculate(tables, quoteId);
        return Json();
    });
    backend.onRpc(QStringLiteral("set_quote_total"), [&tables, state = _state](const Json &params, const HttpRequest &) {
        state->calls.push_back({QStringLiteral("set_quote_total"), params});
        const std::string quoteId = textOf(params.value("p_quote", Json()));
        const double wanted = numberOf(params, "p_total");
        for (const Json &quote : tables.rows(QStringLiteral("quotes"))) {
            if (textOf(quote.value("id", Json())) != quoteId) continue;
            // This is the stored subtotal, not a fresh sum, so the quote must have been
            // recalculated since its prices last changed, or the factor is off.
            const double subtotal = numberOf(quote, "subtotal");
            // The share of the subtotal that ends up in the total: 10 % discount and 18 % VAT give
            // 0.9 × 1.18 = 1.062.
            const double keep = (1 - numberOf(quote, "discount_pct") / 100) * (1 + numberOf(quote, "vat_rate") / 100);
            // Guards the divisions below: an empty quote, a 100 % discount, or a wanted total that
            // is missing or zero is refused before a price is touched. The negated form also
            // catches NaN.
            if (!(subtotal > 0) || !(keep > 0) || !(wanted > 0)) {
                throw RestRefusal(400, QStringLiteral("P0001"), QStringLiteral("nothing to spread the total over"));
            }
            // Undoes VAT and discount, then compares with the current subtotal. For a wanted 531
            // with `keep` 1.062 and subtotal 250, the new subtotal is 500 and the factor 2, so
            // each price doubles.
            const double factor = wanted / keep / subtotal;
            for (const Json &item : tables.rows(QStringLiteral("quote_items"))) {
                if (textOf(item.value("quote_id", Json())) != quoteId) continue;
                patch(tables, "quote_items", textOf(item["id"]),
                      Json{{"unit_price", roundCents(numberOf(item, "unit_price") * factor)}});
            }
            Json services = Json::array();
            for (Json service : quote.value("services", Json::array())) {
                service["price"] = roundCents(numberOf(service, "price") * factor);
                services.push_back(service);
            }
            patch(tables, "quotes", quoteId, Json{{"services", services}});
            // Must come after both price updates, since it reads the stored rows. Prices were
            // rounded one by one, so the total can miss the wanted one slightly: 3 pieces for 100
            // without discount or VAT become 33.33 each, 99.99 in all.
            recalculate(tables, quoteId);
            return Json();
        }
        // Reached only when no row matched, because the loop returns after the first match.
        throw RestRefusal(404, QStringLiteral("P0002"), QStringLiteral("quote not found"));
    });
}

} // namespace tesmaro::test
