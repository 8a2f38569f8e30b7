#pragma once

#include "server/local/rest_tables.h"
#include "server/local/rest_values.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The transaction of one request or procedure and who it runs as, shared by the files of
// RestTables (reading, writing, storage, row security, upkeep).
namespace tesmaro::test {


// The changes of one request or procedure, made in place and undone when it is refused: each
// entry holds a slot's row from before the change (none for a row the transaction appended).
struct RestTables::Txn {
    Txn(RestTables &tables, Txn *enclosing) : owner(tables), parent(enclosing) {}

    struct Undo {
        QString table;
        std::size_t slot = 0;
        Json before;
        bool appended = false;
    };

    RestTables &owner;
    Txn *parent = nullptr;
    std::vector<Undo> undo;
    std::vector<std::pair<QString, std::size_t>> inserted; // slots of inserted rows, for the listeners
    QString now = parent != nullptr ? parent->now : owner.startTime();
    bool done = false; // committed or rolled back
    bool readOnly = parent != nullptr && parent->readOnly; // a write is refused (25006)
};

// Who the request runs as, with what row security needs to know of that user.
struct RestTables::Context {
    Caller caller;
    std::map<QString, QString> roles; // active memberships: company id → role
    std::set<QString> suspended;      // active memberships of suspended companies
    std::set<QString> coMembers;      // users with a membership in one of those companies
    bool isOperator = false;
    std::map<std::string, QString, std::less<>> roleOf; // roles by the company id as rows hold it

    // The caller's role in the company the row's column names; none when not a member.
    [[nodiscard]] const QString *roleIn(const Json &row, const char *column) const {
        const auto found = row.find(column);
        if (found == row.end() || !found->is_string()) return nullptr;
        const auto role = roleOf.find(found->get_ref<const std::string &>());
        return role == roleOf.end() ? nullptr : &role->second;
    }
};

// Whether the caller may read rows of one table, as mayRead answers, for the many rows of one
// read: where the table's rule depends only on the caller's role in the row's company, it is
// decided once per company of the caller, and each row costs a look at its company column.
struct RestTables::ReadGate {
    struct Company {
        std::string id;
        QString role;
        bool ownRowsOnly = false; // the role reads only the rows that are the caller's own
    };

    const RestTables *tables = nullptr;
    const Context *context = nullptr;
    const TableDef *table = nullptr;
    bool byCompany = false;
    std::vector<Company> companies; // those whose rows the caller's role reads, by id
    std::optional<std::size_t> companyAt; // the company column's position in a stored row

    [[nodiscard]] bool admits(const Json &row) const {
        if (!byCompany) return tables->mayRead(*context, *table, row);
        const Json *company = rest::fieldOf(row, companyAt, "company_id");
        if (company == nullptr || !company->is_string()) return false;
        const std::string &id = company->get_ref<const std::string &>();
        const auto found = std::lower_bound(companies.begin(), companies.end(), id,
                                            [](const Company &each, const std::string &wanted) { return each.id < wanted; });
        if (found == companies.end() || found->id != id) return false;
        return !found->ownRowsOnly || ownsIfMust(*table, found->role, context->caller.userId, row);
    }
};

// Opens a transaction for the duration of a scope, nested in the one already open; what it
// changed is undone unless it was committed.
class TxnScope {
public:
    TxnScope(RestTables::Txn *&open, RestTables &owner) : _open(open), _owner(owner), _txn(owner, open) { _open = &_txn; }
    ~TxnScope() {
        if (!_txn.done) _owner.rollback(_txn);
        _open = _txn.parent;
    }
    TxnScope(const TxnScope &) = delete;
    TxnScope &operator=(const TxnScope &) = delete;
    RestTables::Txn &txn() { return _txn; }

private:
    RestTables::Txn *&_open;
    RestTables &_owner;
    RestTables::Txn _txn;
};

} // namespace tesmaro::test
