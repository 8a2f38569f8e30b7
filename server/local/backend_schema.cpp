#include "server/local/backend_schema.h"

#include "data/readable_contact.h"
#include "server/local/company_roles.h"
#include "server/local/json_depth.h"
#include "server/local/rest_values.h"
#include "server/local/value_sets.h"

#include <QRegularExpression>

#include <cmath>

namespace tesmaro::test {
namespace {

using Type = ColumnType;
using Delete = ForeignKey::OnDelete;

const QStringList kEveryMember{QStringLiteral("*")};
const QStringList kNobody{};
// The sets of roles, as the procedures name them too.
using roles::kAssignableRoles;
using roles::kCostRoles;
using roles::kFinanceRoles;
using roles::kManagers;
using roles::kOfficeRoles;
using roles::kProductionRoles;
using roles::kQuoteRoles;
using roles::kStockHandRoles;
using roles::kVisitRoles;

// Anyone allowed to do it (for scopes that are not about a company role).
const QStringList kAllowed{QStringLiteral("*")};

using namespace textLimits;
// The most bytes of a JSON column's text: lists and settings, and documents (a window's design,
// a position's materials, a company's quote texts, a site measurement).
constexpr int kJsonList = 100000;
constexpr int kJsonDocument = 500000;

// The numbers a client may write. Amounts and prices in euro stay below a trillion, totals made of
// them below a thousand times that; quantities below a billion; sizes in millimetres up to 100 m.
constexpr double kMoney = 1e12;
constexpr double kSum = 1e15;
constexpr double kQuantity = 1e9;
constexpr double kMillimetres = 100000;
const NumberRange kAnyMoney{-kMoney, false, kMoney, false};
const NumberRange kMoneyFromZero{0, true, kMoney, false};
const NumberRange kAnySum{-kSum, false, kSum, false};
const NumberRange kSumFromZero{0, true, kSum, false};
const NumberRange kPercent{0, true, 100, true};
const NumberRange kSurchargePercent{-100, true, 1000, true};
const NumberRange kAnyQuantity{-kQuantity, false, kQuantity, false};
const NumberRange kQuantityFromZero{0, true, kQuantity, false};
const NumberRange kPieces{1, true, 100000, true};
const NumberRange kMillimetresFromZero{0, true, kMillimetres, true};
const NumberRange kMillimetresFromOne{1, true, kMillimetres, true};
const NumberRange kThermal{0, true, 100, false};         // U values, W/m²K
const NumberRange kWeight{0, true, 1e6, false};          // kg per unit
const NumberRange kThickness{0, false, 1000, false};     // mm of glass
const NumberRange kArea{0, true, 1000, false};           // m²
// Quantities of stock, to the thousandth the program shows and writes them in: a move of nothing
// (or of less than a thousandth, which shows as nothing) means nothing.
const NumberRange kStockMove{-kQuantity, false, kQuantity, false, false, 3};
const NumberRange kStockOrdered{0, false, kQuantity, false, true, 3};
const NumberRange kStockReceived{0, true, kQuantity, false, true, 3};
const NumberRange kPanes{1, true, 10, true};
const NumberRange kValidDays{0, true, 3650, true};       // up to ten years

// A JSON value that is missing or null, or a number within the bounds.
bool jsonNumberFits(const Json &line, const char *key, double low, double high) {
    const auto found = line.find(key);
    if (found == line.end() || found->is_null()) return true;
    if (!found->is_number()) return false;
    const double value = found->get<double>();
    return value >= low && value <= high;
}

// A JSON value that is missing or null, or a text of at most that many characters.
bool jsonTextFits(const Json &line, const char *key, int most) {
    const auto found = line.find(key);
    if (found == line.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    return rest::textLength(found->get_ref<const std::string &>()) <= std::size_t(most);
}

// The lines of a site measurement: a list of at most 500 objects whose sizes are millimetres from
// 0 (not measured yet) to 100 m, whose quantity is 1 to 10000 openings and whose texts are short.
bool measurementLinesFit(const Json &lines) {
    if (!lines.is_array() || lines.size() > 500) return false;
    return std::all_of(lines.begin(), lines.end(), [](const Json &line) {
        return line.is_object() && jsonNumberFits(line, "width", 0, kMillimetres) &&
               jsonNumberFits(line, "height", 0, kMillimetres) && jsonNumberFits(line, "qty", 1, 10000) &&
               jsonTextFits(line, "room", kName) && jsonTextFits(line, "kind", 50) && jsonTextFits(line, "notes", 2000);
    });
}

bool isNull(const Json &row, const char *column) {
    const auto found = row.find(column);
    return found == row.end() || found->is_null();
}

bool textIs(const Json &row, const char *column, const char *value) {
    const auto found = row.find(column);
    return found != row.end() && found->is_string() && found->get_ref<const std::string &>() == value;
}

// --- numbers inside JSON, each within the range of the column it stands for ---

using KeyRanges = std::vector<std::pair<const char *, NumberRange>>;

// A value that is missing or null, or a number within the range (a number too large for a double,
// which a request carries as its digits, is none).
bool numberWithin(const Json &object, const char *key, const NumberRange &range) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    return found->is_number() && range.holds(found->get<double>());
}

// An object whose numbers under these keys fit their ranges.
bool objectFits(const Json &value, const KeyRanges &ranges) {
    return value.is_object() && std::all_of(ranges.begin(), ranges.end(), [&](const auto &each) {
               return numberWithin(value, each.first, each.second);
           });
}

// A list of such objects, of at most `most` (0: any number).
bool linesFit(const Json &lines, std::size_t most, const KeyRanges &ranges) {
    return lines.is_array() && (most == 0 || lines.size() <= most) &&
           std::all_of(lines.begin(), lines.end(), [&](const Json &line) { return objectFits(line, ranges); });
}

// Every number anywhere in the value within the range; a number's digits carried as a text for
// being too large for a double count as a number out of it.
bool numbersWithin(const Json &value, const NumberRange &range) {
    if (value.is_number()) return range.holds(value.get<double>());
    if (value.is_string()) return !rest::overflowingNumber(value.get_ref<const std::string &>());
    if (!value.is_structured()) return true;
    return std::all_of(value.begin(), value.end(), [&](const Json &each) { return numbersWithin(each, range); });
}

// A quote's services: at most 1000 lines (like an invoice's), each quantity and price within their
// columns' ranges, and each line's amount (qty × price, a missing qty counting 1) below a trillion
// euro, so that their sum stays within a total's range.
bool servicesFit(const Json &services) {
    if (!linesFit(services, 1000, {{"qty", kAnyQuantity}, {"price", kAnyMoney}})) return false;
    return std::all_of(services.begin(), services.end(), [](const Json &line) {
        const auto number = [&](const char *key, double fallback) {
            const auto found = line.find(key);
            return found != line.end() && found->is_number() ? found->get<double>() : fallback;
        };
        return kAnyMoney.holds(number("qty", 1) * number("price", 0));
    });
}

// A position's add-on lines: their quantities, prices and costs (already for one unit).
bool extrasFit(const Json &extras) {
    return linesFit(extras, 1000, {{"qty", kAnyQuantity}, {"price", kAnyMoney}, {"cost", kAnyMoney}});
}

// A position's bill of materials: the quantity of each article.
bool materialsFit(const Json &bom) {
    return linesFit(bom, 0, {{"qty", kAnyQuantity}});
}

// A system's geometry: its sizes are millimetres from 0 to 100 m.
bool geometryFits(const Json &geometry) {
    KeyRanges sizes;
    for (const char *key : {"frame_face", "mullion_face", "sash_face", "sash_overlap", "threshold_face", "weld_allowance",
                            "mullion_allowance", "glass_gap_fixed", "glass_gap_sash", "reinforcement_deduction"}) {
        sizes.emplace_back(key, kMillimetresFromZero);
    }
    return objectFits(geometry, sizes);
}

// An invoice's lines: quantities, unit prices and line totals within their columns' ranges. The
// line of a quote's discount is one piece at minus the discount, which is a total's: the invoice
// takes whatever discount its quote holds.
bool invoiceLinesFit(const Json &lines) {
    if (!linesFit(lines, 0, {{"qty", kAnyQuantity}, {"total", kAnySum}})) return false;
    return std::all_of(lines.begin(), lines.end(), [](const Json &line) {
        const bool discount = textIs(line, "kind", "discount");
        return numberWithin(line, "unit_price", discount ? kAnySum : kAnyMoney);
    });
}

// A company's settings (its bank accounts, quote texts, set-up checklist) hold texts; a number
// anywhere in them stays within the widest range of any column, a total's.
bool settingsFit(const Json &settings) {
    return numbersWithin(settings, kAnySum);
}

// A position's design, as the configurator draws and saves it: every number a length of 0 to
// 100 m in millimetres (or a small count, an adapter's passive sash), nested no deeper than 500
// levels (the program's own designs nest about 200 deep; a call that saves one carries it two
// levels down, within the 512 that this backend reads of any request).
constexpr int kDesignLevels = 500;
bool designFits(const Json &design) {
    return numbersWithin(design, kMillimetresFromZero) && !JsonDepth::deeperThan(design, kDesignLevels);
}

// A colour's screen colour: six hexadecimal digits, which the catalogue writes after a "#" in upper
// case and the program reads with or without it, in either case.
bool screenColourFits(const Json &hex) {
    static const QRegularExpression colour(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
    return hex.is_string() && colour.match(QString::fromStdString(hex.get<std::string>())).hasMatch();
}

// A company's picture: its logo, signature or stamp, or a system's photo ("sys:" + the system's
// id + ":1" outside or ":2" inside).
bool assetKindFits(const Json &kind) {
    static const QRegularExpression systemPhoto(QStringLiteral("^sys:[0-9A-Za-z-]{1,100}:[12]$"));
    if (!kind.is_string()) return false;
    const QString text = QString::fromStdString(kind.get<std::string>());
    return values::kBrandAssetKinds.contains(text) || systemPhoto.match(text).hasMatch();
}

// Whom a sent measurement names in each column: a customer or quote by its id, a contact by a name
// with a letter or digit or a phone with a digit (ReadableContact).
bool measurementNames(const QString &column, const Json &value) {
    if (value.is_null()) return false;
    if (!value.is_string()) return true;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (column == QLatin1String("contact_name")) return ReadableContact::name(text);
    if (column == QLatin1String("contact_phone")) return ReadableContact::phone(text);
    return true;
}

// A list of user ids, each written as the database writes a uuid (either case).
bool idsFit(const Json &ids) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return ids.is_array() && std::all_of(ids.begin(), ids.end(), [](const Json &id) {
               return id.is_string() && uuid.match(QString::fromStdString(id.get<std::string>())).hasMatch();
           });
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
        // As the database compares numerics: NaN above every number (its check refuses it then).
        return amount != row.end() && amount->is_number() && (std::isnan(amount->get<double>()) || amount->get<double>() > 0) &&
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
    // The last column added holds at most this many characters (varchar(N)).
    Table &upTo(int characters) {
        _def.columns.back().maxLength = characters;
        return *this;
    }
    // The last column added holds only numbers within the range (a check).
    Table &within(NumberRange range) {
        _def.columns.back().range = range;
        return *this;
    }
    // The last column added holds JSON of at most this many bytes as text (a check).
    Table &jsonUpTo(int bytes) {
        _def.columns.back().maxJsonBytes = bytes;
        return *this;
    }
    // The last column added holds only one of these texts (a check).
    Table &oneOf(QStringList values) {
        _def.columns.back().oneOf = std::move(values);
        return *this;
    }
    Table &checkedBy(std::function<bool(const Json &value)> rule) {
        _def.columns.back().rule = std::move(rule);
        return *this;
    }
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
    Table &sealedNaming(QStringList oneOf, std::function<bool(const QString &column, const Json &value)> names) {
        _def.sealingNeedsOneOf = std::move(oneOf);
        _def.sealingNames = std::move(names);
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
                         .required("name", Type::Text).upTo(kName)
                         .optional("legal_name", Type::Text).upTo(kName)
                         .optional("business_no", Type::Text).upTo(kCode)
                         .optional("vat_no", Type::Text).upTo(kCode)
                         .optional("address", Type::Text).upTo(kAddress)
                         .optional("city", Type::Text).upTo(kName)
                         .optional("phone", Type::Text).upTo(kPhone)
                         .optional("email", Type::Text).upTo(kEmail)
                         .optional("vat_rate", Type::Number, 18).within(kPercent)
                         .optional("quote_terms", Type::Text).upTo(kNote)
                         .optional("quote_valid_days", Type::Integer).within(kValidDays)
                         .optional("brand_color", Type::Text).upTo(20)
                         .optional("bank_accounts", Type::Json, Json::array()).jsonUpTo(kJsonList).checkedBy(settingsFit)
                         .optional("quote_texts", Type::Json, Json::object()).jsonUpTo(kJsonDocument).checkedBy(settingsFit)
                         .optional("onboarding", Type::Json).jsonUpTo(kJsonList).checkedBy(settingsFit)
                         .optional("locale", Type::Text, "sq").oneOf(values::kLanguages)
                         .required("status", Type::Text, "active")
                         .createdAt()
                         .access(kEveryMember, kNobody, kManagers, kNobody)
                         // Suspending and reactivating is the operators' (admin_update_company).
                         .keptByBackend("status"));
    tables.push_back(Table("profiles", RowScope::Profile)
                         .key({QStringLiteral("id")})
                         .required("id", Type::Uuid)
                         .optional("full_name", Type::Text).upTo(kName)
                         .optional("email", Type::Text)
                         .createdAt()
                         .access(kAllowed, kNobody, kAllowed, kNobody)
                         // The account's address, which the sign-in service keeps: no request
                         // writes another (two members would carry one address).
                         .keptByBackend("email"));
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
                         .required("email", Type::Text).upTo(kEmail)
                         .required("role", Type::Text)
                         .reference("invited_by", "profiles", Delete::SetNull)
                         .optional("accepted_at", Type::Timestamp)
                         .createdAt()
                         .access(kManagers, kNobody, kNobody, kManagers));
    tables.push_back(Table("company_assets", RowScope::Company)
                         .id()
                         .company()
                         .required("kind", Type::Text).checkedBy(assetKindFits)
                         .optional("mime", Type::Text).upTo(kCode)
                         .optional("data", Type::Text).upTo(kPicture)
                         .optional("updated_at", Type::Timestamp)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("kind")})
                         .access(kEveryMember, kManagers, kManagers, kManagers));

    // --- sales ---
    tables.push_back(Table("customers", RowScope::Company)
                         .id()
                         .company()
                         .required("kind", Type::Text, "person").upTo(50).oneOf(values::kCustomerKinds)
                         .required("name", Type::Text).upTo(kName)
                         .optional("phone", Type::Text).upTo(kPhone)
                         .optional("email", Type::Text).upTo(kEmail)
                         .optional("address", Type::Text).upTo(kAddress)
                         .optional("city", Type::Text).upTo(kName)
                         .optional("business_no", Type::Text).upTo(kCode)
                         .optional("notes", Type::Text).upTo(kNote)
                         .createdAt()
                         .access(kOfficeRoles, kQuoteRoles, kQuoteRoles, kQuoteRoles));
    tables.push_back(Table("quotes", RowScope::Company)
                         .id()
                         .company()
                         .generated("number", Type::Text, Generated::Number, "Q")
                         .required("status", Type::Text, "draft").oneOf(values::kQuoteStatuses)
                         .reference("customer_id", "customers", Delete::Restrict)
                         .optional("title", Type::Text).upTo(kName)
                         .optional("intro_text", Type::Text).upTo(kNote)
                         .optional("notes", Type::Text).upTo(kNote)
                         .optional("services", Type::Json, Json::array()).jsonUpTo(kJsonList).checkedBy(servicesFit)
                         .optional("subtotal", Type::Number, 0).within(kAnySum)
                         .optional("discount_pct", Type::Number, 0).within(kPercent)
                         .optional("discount", Type::Number, 0).within(kAnySum)
                         .optional("vat_rate", Type::Number, 18).within(kPercent)
                         .optional("vat", Type::Number, 0).within(kAnySum)
                         .optional("total", Type::Number, 0).within(kAnySum)
                         .generated("public_token", Type::Text, Generated::Token)
                         .optional("valid_until", Type::Date)
                         .required("template", Type::Text, "plan").oneOf(values::kQuoteTemplates)
                         .required("language", Type::Text, "sq").oneOf(values::kLanguages)
                         .optional("signature_data", Type::Text).upTo(kSignature)
                         .optional("accepted_name", Type::Text).upTo(kName)
                         .optional("accepted_at", Type::Timestamp)
                         .optional("rejected_reason", Type::Text).upTo(kNote)
                         .optional("sent_at", Type::Timestamp)
                         .optional("viewed_at", Type::Timestamp)
                         .createdAt()
                         .optional("updated_at", Type::Timestamp)
                         // Column → the time of the edit that set it last, stamped by the update
                         // trigger; a replayed edit sets only the columns no later edit has set.
                         .optional("edited_at", Type::Json).jsonUpTo(kJsonList)
                         .unique({QStringLiteral("public_token")})
                         // Numbers restart per company and are unique in it.
                         .unique({QStringLiteral("company_id"), QStringLiteral("number")})
                         // Made by create_quote_with_id (its number, defaults and token), deleted by nobody.
                         .access(kOfficeRoles, kNobody, kQuoteRoles, kNobody)
                         // The customer's own acceptance on the portal (portal_accept): a user's
                         // "Customer accepted" sets the status and accepted_at, never a signature
                         // or a name that would read as the customer's online acceptance.
                         .keptByBackend("signature_data")
                         .keptByBackend("accepted_name"));
    tables.push_back(Table("quote_items", RowScope::Company)
                         .id()
                         .reference("quote_id", "quotes", Delete::Cascade, true)
                         .company()
                         .required("kind", Type::Text, "window").upTo(kKind).oneOf(values::kPositionKinds)
                         .optional("name", Type::Text).upTo(kName)
                         .required("qty", Type::Integer, 1).within(kPieces)
                         .optional("width_mm", Type::Integer).within(kMillimetresFromZero)
                         .optional("height_mm", Type::Integer).within(kMillimetresFromZero)
                         .optional("design", Type::Json).jsonUpTo(kJsonDocument).checkedBy(designFits)
                         .optional("unit_price", Type::Number, 0).within(kAnyMoney)
                         .optional("manual_price", Type::Boolean, false)
                         .optional("extras", Type::Json, Json::array()).jsonUpTo(kJsonList).checkedBy(extrasFit)
                         .optional("notes", Type::Text).upTo(kNote)
                         .required("position", Type::Text)
                         .optional("sort", Type::Integer, 0)
                         .optional("line_total", Type::Number, 0).within(kAnySum)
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
                         .optional("unit_cost", Type::Number).within(kMoneyFromZero)
                         .optional("bom", Type::Json, Json::array()).jsonUpTo(kJsonDocument).checkedBy(materialsFit)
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
                         .optional("result", Type::Json).jsonUpTo(kJsonDocument)
                         .optional("photo", Type::Text).upTo(kSketchPhoto)
                         .required("status", Type::Text, "open").oneOf(values::kSketchReadStatuses)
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
                         .required("name", Type::Text).upTo(kName)
                         .optional("brand", Type::Text).upTo(kName)
                         .required("material", Type::Text, "pvc").oneOf(values::kMaterials)
                         .optional("geometry", Type::Json).jsonUpTo(kJsonList).checkedBy(geometryFits)
                         .optional("uf", Type::Number).within(kThermal)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("articles", RowScope::Company)
                         .id()
                         .company()
                         .reference("system_id", "systems", Delete::SetNull)
                         .required("code", Type::Text).upTo(kCode)
                         .required("name", Type::Text).upTo(kName)
                         .required("kind", Type::Text, "other").oneOf(values::kArticleKinds)
                         .required("unit", Type::Text, "pcs").oneOf(values::kUnits)
                         .optional("sell_price", Type::Number, 0).within(kMoneyFromZero)
                         .optional("waste_pct", Type::Number, 0).within(kPercent)
                         .optional("bar_length_mm", Type::Integer).within(kMillimetresFromOne)
                         .optional("color_dependent", Type::Boolean, false)
                         .optional("min_stock", Type::Number).within(kQuantityFromZero)
                         .optional("weight_per_unit", Type::Number).within(kWeight)
                         .optional("u_value", Type::Number).within(kThermal)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("glass_types", RowScope::Company)
                         .id()
                         .company()
                         .required("code", Type::Text).upTo(kCode)
                         .required("name", Type::Text).upTo(kName)
                         .optional("composition", Type::Text).upTo(kName)
                         .optional("panes", Type::Integer).within(kPanes)
                         .optional("thickness_mm", Type::Number).within(kThickness)
                         .optional("ug", Type::Number).within(kThermal)
                         .optional("price_m2", Type::Number, 0).within(kMoneyFromZero)
                         .optional("min_area_m2", Type::Number, 0.3).within(kArea)
                         .optional("is_favorite", Type::Boolean, false)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("colors", RowScope::Company)
                         .id()
                         .company()
                         .required("code", Type::Text).upTo(kCode)
                         .required("name", Type::Text).upTo(kName)
                         .optional("hex", Type::Text).upTo(20).checkedBy(screenColourFits)
                         .optional("surcharge_pct", Type::Number, 0).within(kSurchargePercent)
                         .optional("is_foil", Type::Boolean, false)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("norms", RowScope::Company)
                         .id()
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .required("qty_formula", Type::Text).upTo(kFormula)
                         .reference("system_id", "systems", Delete::Cascade)
                         .optional("opening", Type::Text).oneOf(values::kNormOpenings)
                         .optional("condition", Type::Text).upTo(kFormula)
                         .optional("sort", Type::Integer, 0)
                         .optional("is_active", Type::Boolean, true)
                         .createdAt()
                         .access(kEveryMember, manage, manage, manage));
    tables.push_back(Table("article_costs", RowScope::Company)
                         .key({QStringLiteral("article_id")})
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .optional("cost_price", Type::Number, 0).within(kMoneyFromZero)
                         .createdAt()
                         .access(kCostRoles, manage, manage, manage));
    tables.push_back(Table("glass_costs", RowScope::Company)
                         .key({QStringLiteral("glass_id")})
                         .company()
                         .reference("glass_id", "glass_types", Delete::Cascade, true)
                         .optional("cost_m2", Type::Number, 0).within(kMoneyFromZero)
                         .createdAt()
                         .access(kCostRoles, manage, manage, manage));
    tables.push_back(Table("warehouses", RowScope::Company)
                         .id()
                         .company()
                         .required("name", Type::Text).upTo(kName)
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
                         .required("name", Type::Text).upTo(kName)
                         .optional("contact_person", Type::Text).upTo(kName)
                         .optional("phone", Type::Text).upTo(kPhone)
                         .optional("email", Type::Text).upTo(kEmail)
                         .optional("address", Type::Text).upTo(kAddress)
                         .optional("notes", Type::Text).upTo(kNote)
                         .createdAt()
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));
    tables.push_back(Table("purchase_orders", RowScope::Company)
                         .id()
                         .company()
                         .generated("number", Type::Text, Generated::Number, "PO")
                         .required("status", Type::Text, "draft").oneOf(values::kPurchaseOrderStatuses)
                         .reference("supplier_id", "suppliers", Delete::Restrict)
                         .optional("total", Type::Number, 0).within(kSumFromZero)
                         .optional("notes", Type::Text).upTo(kNote)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("number")})
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));
    tables.push_back(Table("purchase_order_lines", RowScope::Company)
                         .id()
                         .company()
                         .reference("po_id", "purchase_orders", Delete::Cascade, true)
                         .reference("article_id", "articles", Delete::Restrict)
                         .optional("description", Type::Text).upTo(kLine)
                         .optional("qty", Type::Number).within(kStockOrdered)
                         .optional("unit", Type::Text).oneOf(values::kUnits)
                         .optional("unit_cost", Type::Number, 0).within(kMoneyFromZero)
                         .optional("received_qty", Type::Number).within(kStockReceived)
                         .createdAt()
                         .access(kCostRoles, kCostRoles, kCostRoles, kCostRoles));
    tables.push_back(Table("stock_moves", RowScope::Company)
                         .id()
                         .company()
                         .reference("article_id", "articles", Delete::Cascade, true)
                         .required("kind", Type::Text).oneOf(values::kStockMoveKinds)
                         .required("qty", Type::Number).within(kStockMove)
                         .optional("note", Type::Text).upTo(kNote)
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
                         .required("length_mm", Type::Integer).within(kMillimetresFromOne)
                         .optional("location", Type::Text).upTo(kName)
                         .generated("code", Type::Text, Generated::Number, "OC")
                         .optional("used_at", Type::Timestamp)
                         .createdAt()
                         .unique({QStringLiteral("company_id"), QStringLiteral("code")})
                         .access(kEveryMember, kStockHandRoles, kStockHandRoles, kStockHandRoles));

    // --- field work ---
    tables.push_back(Table("visits", RowScope::Company)
                         .id()
                         .company()
                         .required("kind", Type::Text, "measurement").oneOf(values::kVisitKinds)
                         .required("status", Type::Text, "planned").oneOf(values::kVisitStatuses)
                         .reference("customer_id", "customers", Delete::Restrict)
                         .optional("contact_name", Type::Text).upTo(kName)
                         .optional("contact_phone", Type::Text).upTo(kPhone)
                         .optional("address", Type::Text).upTo(kAddress)
                         .optional("notes", Type::Text).upTo(kNote)
                         .optional("measurements", Type::Json, Json::array())
                         .jsonUpTo(kJsonDocument)
                         .checkedBy(measurementLinesFit)
                         .optional("starts_at", Type::Timestamp)
                         .optional("ends_at", Type::Timestamp)
                         .optional("assignees", Type::Json, Json::array()).jsonUpTo(kJsonList).checkedBy(idsFit)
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
                                   "customer_id")
                         // Sent, it names whom it measured (the contact's name with a letter or
                         // digit, or phone with a digit) or the customer or quote it was planned
                         // for: the office makes its quote.
                         .sealedNaming({QStringLiteral("customer_id"), QStringLiteral("quote_id"), QStringLiteral("contact_name"),
                                        QStringLiteral("contact_phone")},
                                       measurementNames));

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
                         .optional("lines", Type::Json, Json::array()).checkedBy(invoiceLinesFit)
                         .optional("subtotal", Type::Number, 0)
                         .optional("vat_rate", Type::Number, 0)
                         .optional("vat", Type::Number, 0)
                         .optional("total", Type::Number, 0)
                         .optional("paid", Type::Number, 0)
                         .optional("notes", Type::Text).upTo(kNote)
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
                         .required("amount", Type::Number).within(kAnyMoney)
                         .optional("method", Type::Text).upTo(kCode)
                         .required("kind", Type::Text, "payment")
                         .optional("paid_at", Type::Date)
                         .optional("notes", Type::Text).upTo(kNote)
                         .optional("created_by", Type::Uuid)
                         .createdAt()
                         // Recorded, never changed or deleted.
                         .access(kFinanceRoles, paymentInserts(), kNobody, kNobody));
    tables.push_back(Table("expenses", RowScope::Company)
                         .id()
                         .company()
                         .required("category", Type::Text).upTo(kName)
                         .required("amount", Type::Number).within(kAnyMoney)
                         .generated("spent_at", Type::Date, Generated::Today)
                         .optional("notes", Type::Text).upTo(kNote)
                         .optional("recurring", Type::Text).oneOf(values::kRecurrences)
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
                         .optional("platform", Type::Text).upTo(kTag)
                         .optional("build", Type::Text).upTo(kTag)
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
    // The quote that Create quote made from each site measurement, before and after it is linked:
    // a later press, on any computer, takes it up instead of making another.
    tables.push_back(Table("measurement_quotes", RowScope::Internal)
                         .key({QStringLiteral("visit_id")})
                         .reference("visit_id", "visits", Delete::Cascade, true)
                         .reference("quote_id", "quotes", Delete::Cascade, true)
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
        QStringLiteral("delete_my_account"), QStringLiteral("leave_company"),   QStringLiteral("link_measurement_quote"),
        QStringLiteral("mark_notifications_read"),
        QStringLiteral("portal_decline"),
        QStringLiteral("recalc_quote"),      QStringLiteral("resend_invite"),   QStringLiteral("save_quote_item"),
        QStringLiteral("scan_unit"),         QStringLiteral("set_quote_total"), QStringLiteral("track_open")};
    return names;
}

QString BackendSchema::typeName(const ColumnDef &column) {
    if (column.type == ColumnType::Text && column.maxLength > 0) {
        return QStringLiteral("character varying(%1)").arg(column.maxLength);
    }
    return typeName(column.type);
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
