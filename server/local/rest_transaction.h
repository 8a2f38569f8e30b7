#pragma once

#include "server/local/rest_tables.h"
#include "server/local/rest_values.h"

#include <map>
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
    QString now = parent != nullptr ? parent->now : rest::transactionTime();
    bool done = false; // committed or rolled back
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
