#include "server/local/purchase_procedures.h"

#include "server/local/rest_refusal.h"

namespace tesmaro::test {
namespace {

std::string purchaseIdText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

bool purchaseCostRole(const QString &role) {
    return role == QLatin1String("owner") || role == QLatin1String("admin") || role == QLatin1String("accountant");
}

} // namespace

PurchaseProcedures::PurchaseProcedures(BackendServer &backend) {
    BackendServer *const server = &backend;
    backend.onRpc(
        QStringLiteral("create_purchase_order"),
        [server, state = _state](const Json &params, const HttpRequest &request) {
            state->calls.push_back(params);
            RestTables &tables = server->tables();
            const std::optional<QString> user = server->userOf(request);
            if (!user) throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
            const std::string company = purchaseIdText(RestTables::cast(ColumnType::Uuid, params.value("p_company", Json())));
            const std::string supplier = purchaseIdText(RestTables::cast(ColumnType::Uuid, params.value("p_supplier", Json())));
            const std::map<QString, QString> roles = tables.rolesOf(*user);
            const auto role = roles.find(QString::fromStdString(company));
            if (role == roles.end() || !purchaseCostRole(role->second)) {
                throw RestRefusal(403, QStringLiteral("42501"), QStringLiteral("permission denied for table purchase_orders"));
            }
            const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_id", Json()));
            if (id.is_null()) {
                throw RestRefusal(400, QStringLiteral("23502"),
                                  QStringLiteral("null value in column \"id\" of relation \"purchase_orders\" violates not-null constraint"));
            }
            bool found = false;
            for (const Json &row : tables.rows(QStringLiteral("suppliers"))) {
                if (purchaseIdText(row.value("id", Json())) == supplier && purchaseIdText(row.value("company_id", Json())) == company) {
                    found = true;
                    break;
                }
            }
            if (!found) throw RestRefusal(400, QStringLiteral("P0002"), QStringLiteral("supplier not found"));
            // The same call again, after its answer was lost: that order, not another. Any other
            // row with the id is a duplicate key.
            for (const Json &row : tables.rows(QStringLiteral("purchase_orders"))) {
                if (purchaseIdText(row.value("id", Json())) != purchaseIdText(id)) continue;
                if (purchaseIdText(row.value("company_id", Json())) == company && purchaseIdText(row.value("supplier_id", Json())) == supplier) {
                    return Json(purchaseIdText(id));
                }
                throw RestRefusal(409, QStringLiteral("23505"),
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
}

} // namespace tesmaro::test
