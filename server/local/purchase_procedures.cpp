/*
 * Registers two handlers on the backend: one makes a draft purchase order, the other turns what is
 * open on an order's lines into stock moves. A call is first recorded if the backend keeps
 * records, then the caller's role is checked, and only after that are tables written. Repeats are
 * recognised by ids the client supplies: the order's own id when creating, and move ids derived
 * from the receipt's id when receiving. The handlers share the lists of recorded calls with the
 * PurchaseProcedures object.
 */
#include "server/local/purchase_procedures.h"

#include "server/local/procedure_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace tesmaro::test {
namespace {

// A value that is no string gives its JSON text, so a null id or description becomes the word null
// instead of raising.
std::string purchaseIdText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A missing, null or non-numeric value counts as 0, so a line without received_qty is open in
// full.
double purchaseNumber(const Json &row, const char *key) {
    const Json value = row.value(key, Json());
    return value.is_number() ? value.get<double>() : 0.0;
}

// The id of the stock move a receipt makes for a line: an MD5 of both ids, read as a uuid.
std::string receiptMove(const std::string &receipt, const std::string &line) {
    // The 32 hex digits are cut into 8, 4, 4, 4 and 12: 0123456789abcdef0123456789abcdef would
    // read 01234567-89ab-cdef-0123-456789abcdef. The same pair of ids has to give the same result
    // each time, since receive finds an earlier booking by it.
    const QByteArray hex = QCryptographicHash::hash(QByteArray::fromStdString(receipt + ":" + line), QCryptographicHash::Md5).toHex();
    return (hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20)).toStdString();
}

// Receives the order `orderId` with the receipt `receiptId`; answers the number of lines booked.
Json receive(BackendServer &server, const HttpRequest &request, const Json &receiptId, const std::string &orderId) {
    RestTables &tables = server.tables();
    // Another company's order answers as one that does not exist.
    const std::vector<Json> found = tables.rowsWhere(QStringLiteral("purchase_orders"), QStringLiteral("id"), Json(orderId));
    const QString user = ProcedureRoles::require(
        server, request, QStringLiteral("receive_purchase_order"), found.empty() ? nullptr : &found.front(),
        RestRefusal(QStringLiteral("P0002"), QStringLiteral("purchase order not found")));
    // The role check above throws when nothing was found, so front() has a row here; the two must
    // keep this order.
    const Json &order = found.front();
    const Json company = order.value("company_id", Json());
    if (receiptId.is_null()) {
        throw rest::notNullViolation(QStringLiteral("stock_moves"), QStringLiteral("id"));
    }
    std::vector<Json> lines;
    for (Json &line : tables.rowsWhere(QStringLiteral("purchase_order_lines"), QStringLiteral("po_id"), Json(orderId))) {
        if (line.value("company_id", Json()) == company) lines.push_back(std::move(line));
    }
    const std::string receipt = purchaseIdText(receiptId);
    // The same receipt again: what it booked is there already.
    const auto made = std::count_if(lines.begin(), lines.end(), [&](const Json &line) {
        return !tables.rowsWhere(QStringLiteral("stock_moves"), QStringLiteral("id"), Json(receiptMove(receipt, purchaseIdText(line["id"])))).empty();
    });
    // Only booked lines have a move, so the count repeats the first answer: of three lines with
    // one lacking an article, two were booked and two are found. Returning here also leaves the
    // order's status alone.
    if (made > 0) return Json(made);
    std::stable_sort(lines.begin(), lines.end(), [](const Json &a, const Json &b) {
        return std::pair(purchaseIdText(a.value("description", Json())), purchaseIdText(a["id"])) <
               std::pair(purchaseIdText(b.value("description", Json())), purchaseIdText(b["id"]));
    });
    int booked = 0;
    for (const Json &line : lines) {
        // Decimal quantities subtract exactly, as the database's numeric does.
        const double open = std::round((purchaseNumber(line, "qty") - purchaseNumber(line, "received_qty")) * 1e6) / 1e6;
        // With 0.3 ordered and 0.1 received, the plain difference is 0.19999999999999998 and the
        // rounding makes it 0.2. A line received beyond its quantity has a negative open and is
        // skipped, as is one without an article; neither gets its received_qty changed.
        if (line.value("article_id", Json()).is_null() || !(open > 0)) continue;
        tables.insert(QStringLiteral("stock_moves"), Json{{"id", receiptMove(receipt, purchaseIdText(line["id"]))},
                                                          {"company_id", company},
                                                          {"article_id", line["article_id"]},
                                                          {"kind", "purchase"},
                                                          {"qty", open},
                                                          {"po_id", orderId},
                                                          {"note", order.value("number", Json())},
                                                          {"actor", user.toStdString()}});
        // Set to the full quantity, not added to: with 10 ordered and 4 received, the move books 6
        // and this makes it 10, so a later receipt finds 0 open.
        tables.update(QStringLiteral("purchase_order_lines"), QStringLiteral("id"), line["id"],
                      Json{{"received_qty", line.value("qty", Json())}});
        ++booked;
    }
    // Runs even when no line was booked, for example when none has an article.
    tables.update(QStringLiteral("purchase_orders"), QStringLiteral("id"), Json(orderId), Json{{"status", "received"}});
    return Json(booked);
}

} // namespace

PurchaseProcedures::PurchaseProcedures(BackendServer &backend) {
    BackendServer *const server = &backend;
    // The handler holds its own copy of the shared pointer, so the recorded calls stay valid for
    // it even after this object is gone.
    backend.onRpc(
        QStringLiteral("create_purchase_order"),
        [server, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back(params);
            RestTables &tables = server->tables();
            const std::string company = purchaseIdText(RestTables::cast(ColumnType::Uuid, params.value("p_company", Json())));
            const std::string supplier = purchaseIdText(RestTables::cast(ColumnType::Uuid, params.value("p_supplier", Json())));
            ProcedureRoles::require(*server, request, QStringLiteral("create_purchase_order"), QString::fromStdString(company));
            const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_id", Json()));
            if (id.is_null()) {
                throw rest::notNullViolation(QStringLiteral("purchase_orders"), QStringLiteral("id"));
            }
            bool found = false;
            for (const Json &row : tables.rowsWhere(QStringLiteral("suppliers"), QStringLiteral("id"), Json(supplier))) {
                found = found || purchaseIdText(row.value("company_id", Json())) == company;
            }
            if (!found) throw RestRefusal(QStringLiteral("P0002"), QStringLiteral("supplier not found"));
            // The same call again, after its answer was lost: that order, not another. Any other
            // row with the id is a duplicate key.
            for (const Json &row : tables.rowsWhere(QStringLiteral("purchase_orders"), QStringLiteral("id"), id)) {
                // The loop ends at its first row, by return or by throw. The order's status is not
                // compared, so a repeat after the order was received still answers its id and
                // changes nothing.
                if (purchaseIdText(row.value("company_id", Json())) == company && purchaseIdText(row.value("supplier_id", Json())) == supplier) {
                    return Json(purchaseIdText(id));
                }
                throw RestRefusal(QStringLiteral("23505"),
                                  QStringLiteral("duplicate key value violates unique constraint \"purchase_orders_pkey\""));
            }
            const Json order = tables.insert(QStringLiteral("purchase_orders"), Json{{"id", id},
                                                                                     {"company_id", company},
                                                                                     {"supplier_id", supplier},
                                                                                     {"status", "draft"},
                                                                                     {"total", 0}});
            return Json(purchaseIdText(order["id"]));
        },
        QStringList{"p_id", "p_company", "p_supplier"});

    backend.onRpc(
        QStringLiteral("receive_purchase_order"),
        [server, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->receipts.push_back(params);
            const Json receiptId = RestTables::cast(ColumnType::Uuid, params.value("p_id", Json()));
            const Json orderId = RestTables::cast(ColumnType::Uuid, params.value("p_order", Json()));
            // The receipt's id goes on as Json so that receive can still tell a null from an id;
            // the order's goes as text.
            return receive(*server, request, receiptId, purchaseIdText(orderId));
        },
        QStringList{"p_id", "p_order"});
}

} // namespace tesmaro::test
