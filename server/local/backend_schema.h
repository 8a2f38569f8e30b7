#pragma once

#include "engine/format_error.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tesmaro::test {

// The longest texts a client may write, in characters (the database's varchar(N)): more than any
// real name, address or note, far less than a megabyte. The procedures that take such texts
// hold them to the same.
namespace textLimits {
constexpr int kName = 200;
constexpr int kCode = 100;
constexpr int kPhone = 100;
constexpr int kEmail = 320;
constexpr int kAddress = 500;
constexpr int kLine = 500;     // a line's description
constexpr int kFormula = 2000; // a norm's formula or condition
constexpr int kNote = 10000;   // notes, messages, texts of a quote
constexpr int kTag = 100;      // what the program says of itself (platform, build)
constexpr int kKind = 50;      // a kind's text (a position's, whose check holds it to its few values)
// Pictures as base64 text. A drawn signature is a PNG of the signature pad (a dense scribble over
// the whole pad is under 200 kB): at most 1 MiB of PNG. A company's picture is a brand image (at
// most 500 kB) or a system photo (a JPEG of at most 1600 px, under 2 MB even for noise): at most
// 3 MiB. A sketch's photo is a photo shrunk likewise or a PDF's first page as a PNG of at most
// 1600 px: at most 7.5 MiB, the longest text the database's varchar takes.
constexpr int kSignature = 1398104;
constexpr int kPicture = 4194304;
constexpr int kSketchPhoto = 10485760;
} // namespace textLimits

// The hosted backend's tables as the local backend enforces them, described once as data:
// columns with their types, nullability and defaults, primary and unique keys (the keys an
// upsert's on_conflict may name), foreign keys (which also give the embeddable relations), the
// row scope that row security applies, and which roles may read and write.
//
// Types follow the database's own: uuid, text, integer, numeric, boolean, timestamptz, date and
// jsonb. A value is accepted as the database would cast it from JSON and stored in the form the
// REST interface answers with (a timestamp in UTC as "2026-01-02T03:04:05.678+00:00").
enum class ColumnType { Uuid, Text, Integer, Number, Boolean, Timestamp, Date, Json };

// What the database puts into a column an insert leaves out.
enum class Generated {
    None,   // the literal default, or null
    Uuid,   // gen_random_uuid()
    Now,    // now(); rows written in the same millisecond tie
    Today,  // current_date (UTC)
    Number, // the next number of the row's company in this table: prefix + "-" + 4 digits
    Token,  // 32 random hexadecimal digits
};

// The numbers a column's check lets through: only finite ones (never NaN or an infinity), and of
// those only the ones within the bounds.
// A range may leave out 0 (a stock move of nothing means nothing), and may hold only numbers of
// at most so many decimals (quantities of stock to the thousandth, as the program shows and
// writes them: a move of 1e-30 would show as nothing and count all the same).
struct NumberRange {
    double low = 0;
    bool lowIncluded = true;
    double high = 0;
    bool highIncluded = true;
    bool zeroIncluded = true;
    int decimals = -1; // -1: any

    [[nodiscard]] bool holds(double value) const {
        return (lowIncluded ? value >= low : value > low) && (highIncluded ? value <= high : value < high) &&
               (zeroIncluded || value != 0) && (decimals < 0 || hasDecimals(value));
    }

private:
    // The database keeps the number's decimal digits; a double read from them is the nearest to a
    // number of that many decimals exactly when scaling it back and forth gives it again.
    [[nodiscard]] bool hasDecimals(double value) const {
        const double scale = std::pow(10.0, decimals);
        return std::round(value * scale) / scale == value;
    }
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    bool notNull = false;
    Json defaultValue = nullptr;
    Generated generated = Generated::None;
    QString prefix; // of Generated::Number
    // A text column's most characters, as the database's varchar(N); 0: no limit.
    int maxLength = 0;
    // The column's check constraint ("<table>_<column>_check"), which a null value always passes:
    // a number within `range`; a text that is one of `oneOf` (a status, a kind, a language, a
    // unit); a JSON value whose text, as the database writes it, has at most `maxJsonBytes` bytes;
    // and whatever `rule` adds (the lines of a site measurement, the numbers inside a JSON value).
    std::optional<NumberRange> range = std::nullopt;
    QStringList oneOf = {};
    int maxJsonBytes = 0;
    std::function<bool(const Json &value)> rule = {};

    [[nodiscard]] bool checked() const {
        return range.has_value() || !oneOf.isEmpty() || maxJsonBytes > 0 || static_cast<bool>(rule);
    }
};

struct ForeignKey {
    enum class OnDelete { Restrict, Cascade, SetNull };
    QString column;
    QString target; // referenced by its primary key "id"
    OnDelete onDelete = OnDelete::Restrict;
};

// Which rows of a table row security lets a signed-in user reach.
enum class RowScope {
    Company,    // rows whose company_id is a company of the user's active memberships
    CompanyRow, // `companies`: the rows whose id is such a company
    Membership, // `memberships`: read, the rows of those companies and the user's own rows; written,
                // those companies' rows except an owner's and the writer's own
    Profile,    // `profiles`: the user's own row and those of the members of the user's companies
    OwnUser,    // rows whose user_id is the user
    Operator,   // only the service's operators (platform admins)
    Internal,   // not exposed over REST at all
};

// Roles of the user's membership in the row's company that may do something; "*" is every
// active member (of any role), an empty list nobody. For the other scopes only the emptiness
// counts. A grant may hold only for some rows (`when`): a stock move by hand is one that names
// no order and no purchase order, a payment one of a positive amount.
struct RoleRule {
    struct Grant {
        QStringList roles;
        std::function<bool(const Json &row)> when; // none: every row
    };
    std::vector<Grant> grants;

    RoleRule() = default;
    RoleRule(QStringList roles) { // NOLINT(google-explicit-constructor)
        if (!roles.isEmpty()) grants.push_back({std::move(roles), {}});
    }
    RoleRule(std::vector<Grant> each) : grants(std::move(each)) {} // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool nobody() const { return grants.empty(); }
    // Whether the role has a grant, for some rows at least.
    [[nodiscard]] bool allows(const QString &role) const {
        return std::any_of(grants.begin(), grants.end(), [&](const Grant &grant) { return holds(grant, role); });
    }
    // Whether a grant of the role holds for this row.
    [[nodiscard]] bool allows(const QString &role, const Json &row) const {
        return std::any_of(grants.begin(), grants.end(),
                           [&](const Grant &grant) { return holds(grant, role) && (!grant.when || grant.when(row)); });
    }

private:
    [[nodiscard]] static bool holds(const Grant &grant, const QString &role) {
        return grant.roles.contains(QStringLiteral("*")) || grant.roles.contains(role);
    }
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey{QStringLiteral("id")};
    std::vector<QStringList> unique;
    std::vector<ForeignKey> foreignKeys;
    RowScope scope = RowScope::Company;
    RoleRule read;
    RoleRule insert;
    RoleRule update;
    RoleRule remove;
    // Roles that reach only the rows they own within their company: rows whose `ownerColumn` is
    // the user or whose `assigneesColumn` (a JSON list of user ids) holds the user. Empty: none.
    RoleRule ownRowsOnly;
    QString ownerColumn;
    QString assigneesColumn;
    // What the database's triggers keep on a write, whoever makes it (see RestTables::applyWriteRules):
    // columns an update never changes (a row's company, a membership's user);
    QStringList fixedColumns;
    // columns that only the backend's own procedures change, never a user's request (a company's
    // status, which only the operators set);
    QStringList backendColumns;
    // once `sealColumn` is set, a row that nothing changes but `stillChangeable` (a sent
    // measurement, which gets the quote made from it), and `openWhileSealed` only with
    // `sealedNeeds` set (its agenda columns, with a customer), and that no request deletes; a row
    // is sealed only naming one of `sealingNeedsOneOf` (a customer, a quote, the contact's name
    // or phone), as `sealingNames` tells of a column's value (none: any value but null);
    QString sealColumn;
    QStringList stillChangeable;
    QStringList openWhileSealed;
    QString sealedNeeds;
    QStringList sealingNeedsOneOf;
    std::function<bool(const QString &column, const Json &value)> sealingNames;
    // a column that a user's insert fills with that user, whatever the request says.
    QString callerColumn;

    [[nodiscard]] const ColumnDef *column(const QString &name) const;
    [[nodiscard]] const ForeignKey *foreignKey(const QString &column) const;
};

class BackendSchema {
public:
    // The schema of the hosted backend: every table that the client reads or writes.
    [[nodiscard]] static const BackendSchema &hosted();

    [[nodiscard]] const std::vector<TableDef> &tables() const { return _tables; }
    // The table, also an internal one; none for a name the schema does not have.
    [[nodiscard]] const TableDef *table(const QString &name) const;

    // The database's name of a type, as its error messages write it.
    [[nodiscard]] static QString typeName(ColumnType type);
    // The database's type of a column: a limited text is "character varying(N)".
    [[nodiscard]] static QString typeName(const ColumnDef &column);
    // The remote procedures that return nothing: the REST service answers them 204 without a
    // body, whatever a handler of the local backend gives back.
    [[nodiscard]] static const QStringList &proceduresReturningNothing();

    explicit BackendSchema(std::vector<TableDef> tables) : _tables(std::move(tables)) {}

private:
    std::vector<TableDef> _tables;
};

} // namespace tesmaro::test
