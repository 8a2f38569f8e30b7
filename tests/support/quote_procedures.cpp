/*
 * Answers `create_quote_with_id` and `recalc_quote` for a test backend, working directly on its
 * tables. Creation refuses an id that is already stored, and recalculation sums the quote's items
 * and writes the total back through `patchRow`. Both handlers keep a reference to the tables, so
 * these must outlive them.
 */
#include "tests/support/quote_procedures.h"

#include "tests/support/rest_refusal.h"

namespace tesmaro::test {
namespace {

// Lets string and number ids be compared as text; a null id becomes "null".
std::string textOf(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Changes one row through the tables' own REST handling, as an update by id would.
void patchRow(RestTables &tables, const std::string &table, const std::string &id, const Json &values) {
    HttpRequest request;
    request.method = "PATCH";
    request.target = QByteArray::fromStdString("/rest/v1/" + table + "?id=eq." + id);
    request.body = QByteArray::fromStdString(values.dump());
    const HttpResponse response = tables.handle(request);
    if (response.status >= 400) throw RestRefusal(response.status, {}, QString::fromUtf8(response.body));
}

} // namespace

QuoteProcedures::QuoteProcedures(TestBackend &backend) {
    RestTables &tables = backend.tables();
    backend.onRpc(QStringLiteral("create_quote_with_id"), [&tables](const Json &params, const HttpRequest &) {
        const std::string id = textOf(params.value("p_id", Json()));
        // The check runs before the insert, so a repeated creation changes nothing and gets the
        // answer PostgreSQL gives for a duplicate key.
        for (const Json &row : tables.rows(QStringLiteral("quotes"))) {
            if (textOf(row.value("id", Json())) == id) {
                throw RestRefusal(409, QStringLiteral("23505"),
                                  QStringLiteral("duplicate key value violates unique constraint \"quotes_pkey\""),
                                  "Key (id)=(" + id + ") already exists.");
            }
        }
        tables.insert(QStringLiteral("quotes"), Json{{"id", id},
                                                     {"company_id", params.value("p_company", Json())},
                                                     {"customer_id", params.value("p_customer", Json())},
                                                     {"title", params.value("p_title", Json())},
                                                     {"status", "draft"},
                                                     {"total", 0}});
        return Json(id);
    });
    backend.onRpc(QStringLiteral("recalc_quote"), [&tables, state = _state](const Json &params, const HttpRequest &) {
        // Counted before the work, so a recalculation that then fails is counted too.
        ++state->recalcs;
        const std::string quote = textOf(params.value("p_quote", Json()));
        double total = 0;
        for (const Json &item : tables.rows(QStringLiteral("quote_items"))) {
            if (textOf(item.value("quote_id", Json())) != quote) continue;
            // A missing quantity or price counts as 0, but a null one throws. Two pieces at 100
            // and one at 50 give 250; no rounding, discount or VAT is applied.
            total += item.value("qty", 0.0) * item.value("price", 0.0);
        }
        // Sent even when no item matched, which sets the total of an emptied quote back to 0.
        patchRow(tables, "quotes", quote, Json{{"total", total}});
        return Json();
    });
}

} // namespace tesmaro::test
