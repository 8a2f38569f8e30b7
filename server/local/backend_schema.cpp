#include "server/local/backend_schema.h"

namespace tesmaro::test {
namespace {

using Type = ColumnType;
using Delete = ForeignKey::OnDelete;

const QStringList kEveryMember{QStringLiteral("*")};
const QStringList kNobody{};
const QStringList kManagers{QStringLiteral("owner"), QStringLiteral("admin")};
// The roles a membership may hold; nobody is made owner but by setting up a company.
const QStringList kAssignableRoles{QStringLiteral("admin"),      QStringLiteral("sales"), QStringLiteral("production"),
                                   QStringLiteral("field"),      QStringLiteral("accountant"),
                                   QStringLiteral("partner")};
// Who reads quotes, their positions, sketch readings and customers: every role but "field", whose
// work is the site measurements only (no quotes, no prices, no customers).
const QStringList kOfficeRoles{QStringLiteral("owner"),      QStringLiteral("admin"),      QStringLiteral("sales"),
                               QStringLiteral("production"), QStringLiteral("accountant"), QStringLiteral("partner")};
// The quotes module's roles, who make and change quotes and customers (production reads them for
// its orders, the field worker not at all).
const QStringList kQuoteRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                              QStringLiteral("accountant"), QStringLiteral("partner")};
// Costs, margins, purchase prices, suppliers, purchase orders and expenses.
const QStringList kCostRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("accountant")};
// Who sees invoices and payments and records payments: the roles given the finance module.
const QStringList kFinanceRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                                QStringLiteral("accountant")};
// Who plans and records field visits and site measurements.
const QStringList kVisitRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                              QStringLiteral("field")};
// Who moves stock by hand (the stock screen's movements) and keeps offcuts.
const QStringList kStockHandRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("production"),
                                  QStringLiteral("sales")};
// Who has the production module: moves an order's units through the stages, takes its material
// from stock, and reads the stock moves (the finance roles count an order's consume moves).
const QStringList kProductionRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("production"),
                                   QStringLiteral("sales"), QStringLiteral("accountant")};
// Anyone allowed to do it (for scopes that are not about a company role).
const QStringList kAllowed{QStringLiteral("*")};

bool isNull(const Json &row, const char *column) {
    const auto found = row.find(column);
    return found == row.end() || found->is_null();
}

bool textIs(const Json &row, const char *column, const char *value) {
    const auto found = row.find(column);
    return found != row.end() && found->is_string() && found->get_ref<const std::string &>() == value;
}

// Stock moves a user writes: by hand (no order, no purchase order) for the stock screen's roles,
// an order's consumption for the production module's. A purchase order's receipt is booked only by
// its procedure (receive_purchase_order), which ties it to the order's open quantity.
RoleRule stockMoveInserts() {
    return RoleRule(std::vector<RoleRule::Grant>{
        {kStockHandRoles, [](const Json &row) { return isNull(row, "order_id") && isNull(row, "po_id"); }},
        {kProductionRoles,
         [](const Json &row) { return !isNull(row, "order_id") && isNull(row, "po_id") && textIs(row, "kind", "consume"); }},
    });
}

// A payment a user records: money received (a deposit or a payment) of more than zero. Refunds
// are the backend's.
RoleRule paymentInserts() {
    return RoleRule(std::vector<RoleRule::Grant>{{kFinanceRoles, [](const Json &row) {
        const auto amount = row.find("amount");
        return amount != row.end() && amount->is_number() && amount->get<double>() > 0 &&
               (textIs(row, "kind", "payment") || textIs(row, "kind", "deposit"));
    }}});
}

// A membership's role changed by owner or admin: one of the roles, never "owner".
RoleRule membershipChanges() {
    return RoleRule(std::vector<RoleRule::Grant>{{kManagers, [](const Json &row) {
        const auto role = row.find("role");
        return role != row.end() && role->is_string() && kAssignableRoles.contains(QString::fromStdString(role->get<std::string>()));
    }}});
}

class Table {
public:
    Table(const char *name, RowScope scope) {
        _def.name = QString::fromLatin1(name);
        _def.scope = scope;
    }

    // A uuid primary key made by the database.
    Table &id() { return add({QStringLiteral("id"), Type::Uuid, true, nullptr, Generated::Uuid, {}}); }
    // The owning company: required, and the rows go with their company.
    Table &company() {
        add({QStringLiteral("company_id"), Type::Uuid, true, nullptr, Generated::None, {}});
        _def.foreignKeys.push_back({QStringLiteral("company_id"), QStringLiteral("companies"), Delete::Cascade});
        return *this;
    }
    Table &optional(const char *name, Type type, Json fallback = nullptr) {
        return add({QString::fromLatin1(name), type, false, std::move(fallback), Generated::None, {}});
    }
    Table &required(const char *name, Type type, Json fallback = nullptr) {
        return add({QString::fromLatin1(name), type, true, std::move(fallback), Generated::None, {}});
    }
    Table &generated(const char *name, Type type, Generated how, const char *prefix = "") {
        return add({QString::fromLatin1(name), type, true, nullptr, how, QString::fromLatin1(prefix)});
    }
    Table &reference(const char *name, const char *target, Delete onDelete, bool notNull = false) {
        add({QString::fromLatin1(name), Type::Uuid, notNull, nullptr, Generated::None, {}});
        _def.foreignKeys.push_back({QString::fromLatin1(name), QString::fromLatin1(target), onDelete});
        return *this;
    }
    Table &createdAt() { return generated("created_at", Type::Timestamp, Generated::Now); }
    Table &key(QStringList columns) {
        _def.primaryKey = std::move(columns);
        return *this;
    }
    Table &unique(QStringList columns) {
        _def.unique.push_back(std::move(columns));
        return *this;
    }
    Table &access(RoleRule read, RoleRule insert, RoleRule update, RoleRule remove) {
        _def.read = std::move(read);
        _def.insert = std::move(insert);
        _def.update = std::move(update);
        _def.remove = std::move(remove);
        return *this;
    }
    // Read by every member, changed by none: the backend keeps these rows itself.
    // The roles that reach only their own rows (see TableDef::ownRowsOnly).
    Table &ownRows(const QStringList &roles, const char *ownerColumn, const char *assigneesColumn) {
        _def.ownRowsOnly = {roles};
        _def.ownerColumn = QString::fromLatin1(ownerColumn);
        _def.assigneesColumn = QString::fromLatin1(assigneesColumn);
        return *this;
    }
    Table &readOnly() { return access(kEveryMember, kNobody, kNobody, kNobody); }
    // Read and written by these roles alike.
    Table &openTo(const QStringList &roles) { return access(roles, roles, roles, roles); }
    // Columns an update leaves as they are (see TableDef).
    Table &fixed(const char *column) {
        _def.fixedColumns << QString::fromLatin1(column);
        return *this;
    }
    Table &keptByBackend(const char *column) {
        _def.backendColumns << QString::fromLatin1(column);
        return *this;
    }
    Table &sealedBy(const char *column, QStringList stillChangeable, QStringList openWhileSealed = {}, const char *needs = "") {
        _def.sealColumn = QString::fromLatin1(column);
        _def.stillChangeable = std::move(stillChangeable);
        _def.openWhileSealed = std::move(openWhileSealed);
        _def.sealedNeeds = QString::fromLatin1(needs);
        return *this;
    }
    Table &stampedWithCaller(const char *column) {
        _def.callerColumn = QString::fromLatin1(column);
        return *this;
    }

    operator TableDef() const { return _def; } // NOLINT(google-explicit-constructor)

private:
    Table &add(ColumnDef column) {
        _def.columns.push_back(std::move(column));
        return *this;
    }

    TableDef _def;
};

// Every table that the client reads or writes, with the columns that its Parts name and the keys
// and relations that its reads, upserts and embeddings rely on.
std::vector<TableDef> hostedTables() {
    std::vector<TableDef> tables;

    // --- the company and its people ---
    tables.push_back(Table("companies", RowScope::CompanyRow)
                         .id()
                         .required("name", Type::Text)
                         .optional("legal_name", Type::Text)
                         .optional("business_no", Type::Text)
                         .optional("vat_no", Type::Text)
                         .optional("address", Type::Text)
                         .optional("city", Type::Text)
                         .optional("phone", Type::Text)
                         .optional("email", Type::Text)
                         .optional("vat_rate", Type::Number, 18)
                         .optional("quote_terms", Type::Text)
                         .optional("quote_valid_days", Type::Integer)
                         .optional("brand_color", Type::Text)
                         .optional("bank_accounts", Type::Json, Json::array())
                         .optional("quote_texts", Type::Json, Json::object())
                         .optional("onboarding", Type::Json)
                         .optional("locale", Type::Text, "sq")
                         .required("status", Type::Text, "active")
                         .createdAt()
                         .access(kEveryMember, kNobody, kManagers, kNobody)
                         // Suspending and reactivating is the operators' (admin_update_company).
                         .keptByBackend("status"));
    tables.push_back(Table("profiles", RowScope::Profile)
                         .key({QStringLiteral("id")})
                         .required("id", Type::Uuid)
                         .optional("full_name", Type::Text)
                         .optional("email", Type::Text)
                         .createdAt()
                         .access(kAllowed, kNobody, kAllowed, kNobody));
    tables.push_back(Table("memberships", RowScope::Membership)
                         .id()
                         .company()
                         .reference("user_id", "profiles", Delete::Cascade, true)
                         .required("role", Type::Text)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("user_id")})
                         // Leaving a company is `leave_company`; a role is one of the roles.
                         .access(kEveryMember, kNobody, membershipChanges(), kManagers)
                         .fixed("user_id"));
    tables.push_back(Table("invitations", RowScope::Company)
                         .id()
                         .company()
                         .required("email", Type::Text)
                         .required("role", Type::Text)
                         .reference("invited_by", "profiles", Delete::SetNull)
                         .optional("accepted_at", Type::Timestamp)
                         .createdAt()
                         .access(kManagers, kNobody, kNobody, kManagers));
    tables.push_back(Table("company_assets", RowScope::Company)
                         .id()
                         .company()
                         .required("kind", Type::Text)
                         .optional("mime", Type::Text)
                         .optional("data", Type::Text)
                         .optional("updated_at", Type::Timestamp)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("kind")})
                         .access(kEveryMember, kManagers, kManagers, kManagers));

    // --- sales ---
    tables.push_back(Table("customers", RowScope::Company)
                         .id()
                         .company()
                         .required("kind", Type::Text, "person")
                         .required("name", Type::Text)
                         .optional("phone", Type::Text)
                         .optional("email", Type::Text)
                         .optional("address", Type::Text)
                         .optional("city", Type::Text)
                         .optional("business_no", Type::Text)
                         .optional("notes", Type::Text)
                         .createdAt()
                         .access(kOfficeRoles, kQuoteRoles, kQuoteRoles, kQuoteRoles));
    tables.push_back(Table("quotes", RowScope::Company)
                         .id()
                         .company()
                         .generated("number", Type::Text, Generated::Number, "Q")
                         .required("status", Type::Text, "draft")
                         .reference("customer_id", "customers", Delete::Restrict)
                         .optional("title", Type::Text)
                         .optional("intro_text", Type::Text)
                         .optional("notes", Type::Text)
                         .optional("services", Type::Json, Json::array())
                         .optional("subtotal", Type::Number, 0)
                         .optional("discount_pct", Type::Number, 0)
                         .optional("discount", Type::Number, 0)
                         .optional("vat_rate", Type::Number, 18)
                         .optional("vat", Type::Number, 0)
                         .optional("total", Type::Number, 0)
                         .generated("public_token", Type::Text, Generated::Token)
                         .optional("valid_until", Type::Date)
                         .required("template", Type::Text, "plan")
                         .required("language", Type::Text, "sq")
                         .optional("signature_data", Type::Text)
                         .optional("accepted_name", Type::Text)
                         .optional("accepted_at", Type::Timestamp)
                         .optional("rejected_reason", Type::Text)
                         .optional("sent_at", Type::Timestamp)
                         .optional("viewed_at", Type::Timestamp)
                         .createdAt()
                         .optional("updated_at", Type::Timestamp)
                         // Column → the time of the edit that set it last, stamped by the update
                         // trigger; a replayed edit sets only the columns no later edit has set.
                         .optional("edited_at", Type::Json)
                         .unique({QStringLiteral("public_token")})
                         // Numbers restart per company and are unique in it.
                         .unique({QStringLiteral("company_id"), QStringLiteral("number")})
                         // Made by create_quote_with_id (its number, defaults and token), deleted by nobody.
                         .access(kOfficeRoles, kNobody, kQuoteRoles, kNobody));
    tables.push_back(Table("quote_items", RowScope::Company)
                         .id()
                         .reference("quote_id", "quotes", Delete::Cascade, true)
                         .company()
                         .required("kind", Type::Text, "window")
                         .optional("name", Type::Text)
                         .required("qty", Type::Integer, 1)
                         .optional("width_mm", Type::Integer)
                         .optional("height_mm", Type::Integer)
                         .optional("design", Type::Json)
                         .optional("unit_price", Type::Number, 0)
                         .optional("manual_price", Type::Boolean, false)
                         .optional("extras", Type::Json, Json::array())
                         .optional("notes", Type::Text)
                         .required("position", Type::Text)
                         .optional("sort", Type::Integer, 0)
                         .optional("line_total", Type::Number, 0)
                         .createdAt()
                         // The time of the edit that wrote the row last, as the client stamps it, and
                         // each column's, as for quotes.
                         .optional("updated_at", Type::Timestamp)
                         .optional("edited_at", Type::Json)
                         // Labels, order, totals and deleted positions are kept by the procedures
                         // that write positions; no request writes them.
                         .access(kOfficeRoles, kNobody, kNobody, kNobody));
    // Keyed by the position, without an id of its own. Written with the position by
    // `save_quote_item` alone; read only by the roles that may see costs.
    tables.push_back(Table("quote_item_costs", RowScope::Company)
                         .key({QStringLiteral("item_id")})
                         .reference("item_id", "quote_items", Delete::Cascade, true)
                         .company()
                         // No default: a position saved by a role without costs has none.
                         .optional("unit_cost", Type::Number)
                         .optional("bom", Type::Json, Json::array())
                         .createdAt()
                         // The edit times of the position's save that wrote the row, as for
                         // positions, so that a late save never puts back an older cost.
                         .optional("updated_at", Type::Timestamp)
                         .optional("edited_at", Type::Json)
                         .access(kCostRoles, kNobody, kNobody, kNobody));
    tables.push_back(Table("sketch_reads", RowScope::Company)
                         .id()
                         .company()
                         .reference("quote_id", "quotes", Delete::Cascade, true)
                         .optional("result", Type::Json)
                         .optional("photo", Type::Text)
                         .required("status", Type::Text, "open")
                         .createdAt()
                         // Stored by the photo import and closed (done or dropped), never deleted by a request.
                         .access(kOfficeRoles, kQuoteRoles, kQuoteRoles, kNobody));

    // --- production: the backend writes these ---
    tables.push_back(Table("orders", RowScope::Company)
                         .id()
                         .company()
                         .generated("number", Type::Text, Generated::Number, "P")
                         .required("status", Type::Text, "new")
                         .reference("customer_id", "customers", Delete::Restrict)
                         .reference("quote_id", "quotes", Delete::SetNull)
                         .optional("due_date", Type::Date)
                         .optional("notes", Type::Text)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("number")})
                         .readOnly());
    tables.push_back(Table("order_items", RowScope::Company)
                         .id()
                         .company()
                         .reference("order_id", "orders", Delete::Cascade, true)
                         .reference("quote_item_id", "quote_items", Delete::SetNull)
                         .required("position", Type::Text)
                         .required("kind", Type::Text, "window")
                         .optional("name", Type::Text)
                         .required("status", Type::Text, "new")
                         .required("qty", Type::Integer, 1)
                         .optional("design", Type::Json)
                         .optional("bom", Type::Json, Json::array())
                         .optional("unit_price", Type::Number, 0)
                         .optional("sort", Type::Integer, 0)
                         .createdAt()
                         .readOnly());
    tables.push_back(Table("units", RowScope::Company)
                         .id()
                         .company()
                         .reference("order_item_id", "order_items", Delete::Cascade, true)
                         .required("code", Type::Text)
                         .required("serial", Type::Integer)
                         .required("status", Type::Text, "new")
                         .createdAt()
                         // Unique across the backend: a scan finds the unit by its code alone.
                         .unique({QStringLiteral("code")})
                         .readOnly());

    // --- the catalogue: read by every member, kept by owner and admin ---
    const QStringList manage = kManagers;
    tables.push_back(Table("systems", RowScope::Company)
                         .id()
                         .company()
                         .required("name", Type::Text)
                         .optional("brand", Type::Text)
                         .required("material", Type::Text, "pvc")
                         .optional("geometry", Type::Json)
                         .optional("uf", Type::Number)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("articles", RowScope::Company)
                         .id()
                         .company()
                         .reference("system_id", "systems", Delete::SetNull)
                         .required("code", Type::Text)
                         .required("name", Type::Text)
                         .required("kind", Type::Text, "other")
                         .required("unit", Type::Text, "pcs")
                         .optional("sell_price", Type::Number, 0)
                         .optional("waste_pct", Type::Number, 0)
                         .optional("bar_length_mm", Type::Integer)
                         .optional("color_dependent", Type::Boolean, false)
                         .optional("min_stock", Type::Number)
                         .optional("weight_per_unit", Type::Number)
                         .optional("u_value", Type::Number)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("glass_types", RowScope::Company)
                         .id()
                         .company()
                         .required("code", Type::Text)
                         .required("name", Type::Text)
                         .optional("composition", Type::Text)
                         .optional("panes", Type::Integer)
                         .optional("thickness_mm", Type::Number)
                         .optional("ug", Type::Number)
                         .optional("price_m2", Type::Number, 0)
                         .optional("min_area_m2", Type::Number, 0.3)
                         .optional("is_favorite", Type::Boolean, false)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("colors", RowScope::Company)
                         .id()
                         .company()
                         .required("code", Type::Text)
                         .required("name", Type::Text)
                         .optional("hex", Type::Text)
                         .optional("surcharge_pct", Type::Number, 0)
                         .optional("is_foil", Type::Boolean, false)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("norms", RowScope::Company)
                         .id()
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .required("qty_formula", Type::Text)
                         .reference("system_id", "systems", Delete::Cascade)
                         .optional("opening", Type::Text)
                         .optional("condition", Type::Text)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("article_costs", RowScope::Company)
                         .key({QStringLiteral("article_id")})
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .optional("cost_price", Type::Number, 0)
                         .createdAt()
                         .access(kCostRoles, manage, manage, manage));
    tables.push_back(Table("glass_costs", RowScope::Company)
                         .key({QStringLiteral("glass_id")})
                         .company()
                         .reference("glass_id", "glass_types", Delete::Cascade, true)
                         .optional("cost_m2", Type::Number, 0)
                         .createdAt()
                         .access(kCostRoles, manage, manage, manage));
    tables.push_back(Table("warehouses", RowScope::Company)
                         .id()
                         .company()
                         .required("name", Type::Text)
                         .optional("is_default", Type::Boolean, false)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));

    // --- stock ---
    tables.push_back(Table("stock_levels", RowScope::Company)
                         .id()
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .reference("warehouse_id", "warehouses", Delete::Cascade)
                         .optional("on_hand", Type::Number)
                         .optional("updated_at", Type::Timestamp)
                         .createdAt()
                         .readOnly());
    tables.push_back(Table("suppliers", RowScope::Company)
                         .id()
                         .company()
                         .required("name", Type::Text)
                         .optional("contact_person", Type::Text)
                         .optional("phone", Type::Text)
                         .optional("email", Type::Text)
                         .optional("address", Type::Text)
                         .optional("notes", Type::Text)
                         .createdAt()
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));
    tables.push_back(Table("purchase_orders", RowScope::Company)
                         .id()
                         .company()
                         .generated("number", Type::Text, Generated::Number, "PO")
                         .required("status", Type::Text, "draft")
                         .reference("supplier_id", "suppliers", Delete::Restrict)
                         .optional("total", Type::Number, 0)
                         .optional("notes", Type::Text)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("number")})
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));
    tables.push_back(Table("purchase_order_lines", RowScope::Company)
                         .id()
                         .company()
                         .reference("po_id", "purchase_orders", Delete::Cascade, true)
                         .reference("article_id", "articles", Delete::Restrict)
                         .optional("description", Type::Text)
                         .optional("qty", Type::Number, 0)
                         .optional("unit", Type::Text)
                         .optional("unit_cost", Type::Number, 0)
                         .optional("received_qty", Type::Number)
                         .createdAt()
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));
    tables.push_back(Table("stock_moves", RowScope::Company)
                         .id()
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .required("kind", Type::Text)
                         .required("qty", Type::Number)
                         .optional("note", Type::Text)
                         .optional("actor", Type::Uuid)
                         .reference("po_id", "purchase_orders", Delete::SetNull)
                         .reference("order_id", "orders", Delete::SetNull)
                         .createdAt()
                         // An order's material is taken from stock once: one move per article.
                         .unique({QStringLiteral("order_id"), QStringLiteral("article_id")})
                         .access(kProductionRoles, stockMoveInserts(), kNobody, kNobody)
                         .stampedWithCaller("actor"));
    tables.push_back(Table("offcuts", RowScope::Company)
                         .id()
                         .company()
                         .reference("article_id", "articles", Delete::SetNull)
                         .required("length_mm", Type::Integer)
                         .optional("location", Type::Text)
                         .generated("code", Type::Text, Generated::Number, "OC")
                         .optional("used_at", Type::Timestamp)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("code")})
                         .access(kEveryMember, kStockHandRoles, kStockHandRoles, kStockHandRoles));

    // --- field work ---
    tables.push_back(Table("visits", RowScope::Company)
                         .id()
                         .company()
                         .required("kind", Type::Text, "measurement")
                         .required("status", Type::Text, "planned")
                         .reference("customer_id", "customers", Delete::Restrict)
                         .optional("contact_name", Type::Text)
                         .optional("contact_phone", Type::Text)
                         .optional("address", Type::Text)
                         .optional("notes", Type::Text)
                         .optional("measurements", Type::Json, Json::array())
                         .optional("starts_at", Type::Timestamp)
                         .optional("ends_at", Type::Timestamp)
                         .optional("assignees", Type::Json, Json::array())
                         .optional("created_by", Type::Uuid)
                         .createdAt()
                         .optional("sent_at", Type::Timestamp)
                         .optional("completed_at", Type::Timestamp)
                         .reference("quote_id", "quotes", Delete::SetNull)
                         .access(kEveryMember, kVisitRoles, kVisitRoles, kVisitRoles)
                         // A field worker sees and changes only the visits made by or given to them.
                         .ownRows({QStringLiteral("field")}, "created_by", "assignees")
                         // A measurement sent to the office keeps its lines and sent state; the
                         // quote made from it is linked afterwards, and its agenda columns stay
                         // the planners', with a customer.
                         .sealedBy("sent_at", {QStringLiteral("quote_id")},
                                   {QStringLiteral("customer_id"), QStringLiteral("starts_at"), QStringLiteral("ends_at"),
                                    QStringLiteral("address"), QStringLiteral("notes"), QStringLiteral("assignees")},
                                   "customer_id"));

    // --- finance ---
    tables.push_back(Table("invoices", RowScope::Company)
                         .id()
                         .company()
                         .generated("number", Type::Text, Generated::Number, "F")
                         .reference("customer_id", "customers", Delete::Restrict)
                         .reference("order_id", "orders", Delete::SetNull)
                         .reference("quote_id", "quotes", Delete::SetNull)
                         .required("status", Type::Text, "issued")
                         .generated("issue_date", Type::Date, Generated::Today)
                         .optional("due_date", Type::Date)
                         .optional("lines", Type::Json, Json::array())
                         .optional("subtotal", Type::Number, 0)
                         .optional("vat_rate", Type::Number, 0)
                         .optional("vat", Type::Number, 0)
                         .optional("total", Type::Number, 0)
                         .optional("paid", Type::Number, 0)
                         .optional("notes", Type::Text)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("number")})
                         // Written by the invoicing procedures only.
                         .access(kFinanceRoles, kNobody, kNobody, kNobody));
    tables.push_back(Table("payments", RowScope::Company)
                         .id()
                         .company()
                         .reference("invoice_id", "invoices", Delete::Cascade, true)
                         .reference("customer_id", "customers", Delete::Restrict)
                         .reference("order_id", "orders", Delete::SetNull)
                         .required("amount", Type::Number)
                         .optional("method", Type::Text)
                         .required("kind", Type::Text, "payment")
                         .optional("paid_at", Type::Date)
                         .optional("notes", Type::Text)
                         .optional("created_by", Type::Uuid)
                         .createdAt()
                         // Recorded, never changed or deleted.
                         .access(kFinanceRoles, paymentInserts(), kNobody, kNobody));
    tables.push_back(Table("expenses", RowScope::Company)
                         .id()
                         .company()
                         .required("category", Type::Text)
                         .required("amount", Type::Number)
                         .generated("spent_at", Type::Date, Generated::Today)
                         .optional("notes", Type::Text)
                         .optional("recurring", Type::Text)
                         .reference("order_id", "orders", Delete::SetNull)
                         .optional("created_by", Type::Uuid)
                         .createdAt()
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));

    // --- the user's notifications: written by the backend only ---
    tables.push_back(Table("notifications", RowScope::OwnUser)
                         .id()
                         .reference("user_id", "profiles", Delete::Cascade, true)
                         .reference("company_id", "companies", Delete::Cascade)
                         .required("kind", Type::Text)
                         .required("title", Type::Text)
                         .required("body", Type::Text)
                         .optional("data", Type::Json, Json::object())
                         .optional("read_at", Type::Timestamp)
                         .createdAt()
                         .access(kAllowed, kNobody, kNobody, kNobody));

    // --- the operator console ---
    tables.push_back(Table("social_posts", RowScope::Operator)
                         .id()
                         .required("due_at", Type::Timestamp)
                         .required("status", Type::Text, "planned")
                         .optional("manual", Type::Boolean, false)
                         .optional("title", Type::Text)
                         .optional("theme", Type::Text)
                         .required("kind", Type::Text, "photo")
                         .optional("media", Type::Json)
                         .optional("thumb", Type::Text)
                         .optional("cover", Type::Text)
                         .optional("pillar", Type::Text)
                         .optional("caption_ig", Type::Text)
                         .optional("caption_fb", Type::Text)
                         .optional("caption_li", Type::Text)
                         .optional("li_done_at", Type::Timestamp)
                         .optional("stickers", Type::Json)
                         .optional("note", Type::Text)
                         .optional("to_fb", Type::Boolean, true)
                         .optional("to_ig", Type::Boolean, true)
                         .optional("fb_state", Type::Text)
                         .optional("ig_state", Type::Text)
                         .optional("fb_url", Type::Text)
                         .optional("ig_url", Type::Text)
                         .optional("fb_error", Type::Text)
                         .optional("ig_error", Type::Text)
                         .optional("published_at", Type::Timestamp)
                         .optional("edited_at", Type::Timestamp)
                         .createdAt()
                         .access(kAllowed, kAllowed, kAllowed, kAllowed));
    tables.push_back(Table("social_account", RowScope::Operator)
                         .required("id", Type::Boolean, true)
                         .optional("auto_publish", Type::Boolean, false)
                         .optional("checked_at", Type::Timestamp)
                         .optional("error", Type::Text)
                         .optional("page_name", Type::Text)
                         .optional("ig_username", Type::Text)
                         .optional("token_expires_at", Type::Timestamp)
                         .access(kAllowed, kNobody, kAllowed, kNobody));

    // --- the backend's own bookkeeping, not reachable over REST ---
    tables.push_back(Table("platform_admins", RowScope::Internal)
                         .key({QStringLiteral("user_id")})
                         .reference("user_id", "profiles", Delete::Cascade, true)
                         .createdAt()
                         .access(kNobody, kNobody, kNobody, kNobody));
    tables.push_back(Table("app_opens", RowScope::Internal)
                         .id()
                         .reference("user_id", "profiles", Delete::Cascade, true)
                         .reference("company_id", "companies", Delete::Cascade)
                         .optional("platform", Type::Text)
                         .optional("build", Type::Text)
                         .optional("user_agent", Type::Text)
                         .createdAt()
                         .access(kNobody, kNobody, kNobody, kNobody));
    // The last number given per company and column ("quotes.number", …), so that no number is
    // given twice, not even after its row was deleted.
    tables.push_back(Table("number_counters", RowScope::Internal)
                         .key({QStringLiteral("company_id"), QStringLiteral("name")})
                         .company()
                         .required("name", Type::Text)
                         .required("last", Type::Number)
                         .access(kNobody, kNobody, kNobody, kNobody));
    // The prefix of a company's unit codes ("C1", …), given when it first sends a quote to
    // production.
    tables.push_back(Table("unit_prefixes", RowScope::Internal)
                         .key({QStringLiteral("company_id")})
                         .company()
                         .required("prefix", Type::Text)
                         .unique({QStringLiteral("prefix")})
                         .access(kNobody, kNobody, kNobody, kNobody));
    // The ids of deleted positions, kept after their rows (and after their quote or company): a
    // save of one, however late it arrives, is refused rather than making the position again.
    tables.push_back(Table("deleted_quote_items", RowScope::Internal)
                         .key({QStringLiteral("id")})
                         .required("id", Type::Uuid)
                         .required("company_id", Type::Uuid)
                         .required("quote_id", Type::Uuid)
                         .generated("deleted_at", Type::Timestamp, Generated::Now)
                         .access(kNobody, kNobody, kNobody, kNobody));
    // The quote e-mails sent, which the daily limit of a company counts.
    tables.push_back(Table("quote_emails", RowScope::Internal)
                         .id()
                         .company()
                         .reference("quote_id", "quotes", Delete::Cascade, true)
                         .required("recipient", Type::Text)
                         .createdAt()
                         .reference("sent_by", "profiles", Delete::SetNull)
                         .access(kNobody, kNobody, kNobody, kNobody));
    // The calls that must happen once, by the client's id of each, with what they answered.
    tables.push_back(Table("handled_requests", RowScope::Internal)
                         .id()
                         .reference("user_id", "profiles", Delete::Cascade, true)
                         .required("procedure", Type::Text)
                         .optional("answer", Type::Json)
                         .createdAt()
                         .access(kNobody, kNobody, kNobody, kNobody));
    // The invitation e-mails sent, which the daily limits of a company, a user and an address count.
    tables.push_back(Table("invitation_mails", RowScope::Internal)
                         .id()
                         .company()
                         .reference("sent_by", "profiles", Delete::SetNull)
                         .required("recipient", Type::Text)
                         .createdAt()
                         .access(kNobody, kNobody, kNobody, kNobody));
    // Requests sent from the public web page's contact form, which the operator console lists.
    tables.push_back(Table("contact_requests", RowScope::Internal)
                         .id()
                         .required("name", Type::Text)
                         .optional("company", Type::Text)
                         .required("email", Type::Text)
                         .optional("phone", Type::Text)
                         .optional("kind", Type::Text)
                         .optional("message", Type::Text)
                         .createdAt()
                         .access(kNobody, kNobody, kNobody, kNobody));
    // What each reading with AI cost, as the server function that made it records it.
    tables.push_back(Table("ai_usage", RowScope::Internal)
                         .id()
                         .company()
                         .reference("user_id", "profiles", Delete::SetNull)
                         .required("feature", Type::Text, "read-sketch")
                         .optional("model", Type::Text)
                         .optional("input_tokens", Type::Integer, 0)
                         .optional("output_tokens", Type::Integer, 0)
                         .optional("cost_usd", Type::Number, 0)
                         .createdAt()
                         .access(kNobody, kNobody, kNobody, kNobody));
    // A row stays with its company: no update moves it to another.
    for (TableDef &table : tables) {
        if (table.column(QStringLiteral("company_id")) != nullptr) table.fixedColumns.prepend(QStringLiteral("company_id"));
    }
    return tables;
}

} // namespace

const ColumnDef *TableDef::column(const QString &name) const {
    for (const ColumnDef &def : columns) {
        if (def.name == name) return &def;
    }
    return nullptr;
}

const ForeignKey *TableDef::foreignKey(const QString &name) const {
    for (const ForeignKey &key : foreignKeys) {
        if (key.column == name) return &key;
    }
    return nullptr;
}

const BackendSchema &BackendSchema::hosted() {
    static const BackendSchema schema(hostedTables());
    return schema;
}

const TableDef *BackendSchema::table(const QString &name) const {
    for (const TableDef &def : _tables) {
        if (def.name == name) return &def;
    }
    return nullptr;
}

const QStringList &BackendSchema::proceduresReturningNothing() {
    static const QStringList names{
        QStringLiteral("admin_send_email"),  QStringLiteral("admin_send_push"), QStringLiteral("admin_update_company"),
        QStringLiteral("delete_my_account"), QStringLiteral("leave_company"),   QStringLiteral("mark_notifications_read"),
        QStringLiteral("portal_decline"),
        QStringLiteral("recalc_quote"),      QStringLiteral("resend_invite"),   QStringLiteral("save_quote_item"),
        QStringLiteral("scan_unit"),         QStringLiteral("set_quote_total"), QStringLiteral("track_open")};
    return names;
}

QString BackendSchema::typeName(ColumnType type) {
    switch (type) {
    case ColumnType::Uuid: return QStringLiteral("uuid");
    case ColumnType::Text: return QStringLiteral("text");
    case ColumnType::Integer: return QStringLiteral("integer");
    case ColumnType::Number: return QStringLiteral("numeric");
    case ColumnType::Boolean: return QStringLiteral("boolean");
    case ColumnType::Timestamp: return QStringLiteral("timestamp with time zone");
    case ColumnType::Date: return QStringLiteral("date");
    case ColumnType::Json: return QStringLiteral("jsonb");
    }
    return QStringLiteral("text");
}

} // namespace tesmaro::test
