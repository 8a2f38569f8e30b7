#pragma once

#include "core/clock.h"
#include "engine/format_error.h"
#include "server/local/backend_schema.h"
#include "server/local/http_server.h"
#include "server/local/rest_filter.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmaro::test {

// Who a request runs as: the backend itself (its procedures, and a test's fixtures), the
// anonymous role (a request that carries only the publishable key) or a signed-in user.
struct Caller {
    enum class Kind { Service, Anonymous, User };
    Kind kind = Kind::Service;
    QString userId;

    [[nodiscard]] static Caller service() { return {Kind::Service, {}}; }
    [[nodiscard]] static Caller anonymous() { return {Kind::Anonymous, {}}; }
    [[nodiscard]] static Caller user(QString id) { return {Kind::User, std::move(id)}; }
};

// The local backend's tables behind the subset of the REST dialect that the client speaks, as
// strict as the hosted backend:
// - the schema of BackendSchema::hosted(): a table it does not have answers 404 PGRST205; an
//   unknown column in a body 400 PGRST204, in a select, filter or order 400 42703; a value its
//   column's type cannot take 400 22P02 (22007 for dates and timestamps); a missing required
//   value 400 23502; a text longer than its column's limit 400 22001; a value its column's
//   check refuses (NaN, an infinity, a number out of range, JSON too long) 400 23514; a
//   duplicate key 409 23505; a missing parent, or deleting a row that others still refer to,
//   409 23503; an on_conflict that names no key 400 42P10; a bulk insert whose
//   objects differ in their keys 400 PGRST102. Rows are stored whole, in column order, with the
//   database's defaults (ids, created_at, numbers, tokens; created_at values may tie).
// - row security: a request runs as its Caller. Rows of companies the user is no active member
//   of are invisible (reads leave them out, updates and deletes reach none and still answer
//   2xx); an insert or a change the user may not make answers 42501 (403, or 401 for the
//   anonymous role); each table's roles (BackendSchema) decide who reads and writes, so costs
//   reach only owner, admin and accountant. The anonymous role sees no rows.
//   A child row's parents must be rows of the child's own company, which the writer need not
//   read (another company's parent answers 42501, as a missing one does), and an upsert needs the
//   writer to read the row it inserts or merges into.
// - at most rowCap() rows (1000 unless a test sets another) in a read, whatever limit asks;
//   offset and the Range header (on GET only) page; every read answers Content-Range ("0-999/*",
//   or the total with Prefer: count=exact, then 206 for a part and 416 past the end); changes
//   answer their count with Prefer: count=exact.
// - select with embedded rows along the foreign keys (a list of the rows that refer to a row, or
//   one object, null without one, where the key that refers is unique), filters (eq, neq, gt,
//   gte, lt, lte, like, ilike, is, in, not., or=(…), and=(…)), order, limit, offset, single-row
//   reads (406 PGRST116 unless exactly one row), insert, upsert (merge or ignore duplicates on a
//   key), update and delete by filter, and remote procedures (404 PGRST202 for one that is not
//   registered or is called with other parameter names; only the customer portal's may be called
//   anonymously).
// Each request is one transaction: a refused one changes nothing. What tests store through
// insert() passes the same schema checks, without row security. A request's work on the rows is
// cut at its statement time, of the event loop thread's own time (500 57014 "canceling
// statement due to statement timeout", as the database cancels a statement past the hosted
// service's statement_timeout): one request cannot hold the single event loop, and everyone
// else's requests, for longer.
// Rows are kept in memory with hash indexes on the keys, the unique keys, the company and the
// foreign keys, so that a request costs what it reaches rather than the size of its table.
class RestTables {
public:
    using RpcHandler = std::function<Json(const Json &params, const HttpRequest &request)>;
    // What a procedure that returns nothing (void) answers from its handler: 204 without a body.
    [[nodiscard]] static Json voidResult() { return Json(Json::value_t::discarded); }
    // A committed row: `row` is the stored row, or null when it was deleted.
    struct Change {
        QString table;
        QString key;
        Json row;
    };
    // Called with every committed change before the request is answered; a failure refuses it.
    using Persist = std::function<void(const std::vector<Change> &changes)>;
    using InsertListener = std::function<void(const QString &table, const Json &row)>;

    static constexpr int kRowCap = 1000;
    // What a request may take of the thread's time: a read of the most columns a select names
    // over the most rows a read answers takes a third of it.
    static constexpr std::chrono::milliseconds kStatementTime{1000};

    RestTables();
    ~RestTables();
    RestTables(const RestTables &) = delete;
    RestTables &operator=(const RestTables &) = delete;

    // Handles a request below /rest/v1/ as the backend itself.
    [[nodiscard]] HttpResponse handle(const HttpRequest &request);
    // Handles a request below /rest/v1/ as the caller.
    [[nodiscard]] HttpResponse handle(const HttpRequest &request, const Caller &caller);

    // Stores a row, or a list of rows, as the backend itself would (defaults filled in, every
    // schema rule checked, no row security) and answers what was stored; raises RestRefusal.
    Json insert(const QString &table, const Json &rows);
    // Sets columns of the rows whose column equals the value, as the backend itself.
    void update(const QString &table, const QString &column, const Json &value, const Json &values);
    // Every stored row of the table, also those no user may see.
    [[nodiscard]] std::vector<Json> rows(const QString &table) const;
    // The stored rows whose column equals the value, in table order (through an index where the
    // column has one), also those no user may see.
    [[nodiscard]] std::vector<Json> rowsWhere(const QString &table, const QString &column, const Json &value) const;
    // Deletes every row of the table, with what refers to them as the foreign keys say.
    void clear(const QString &table);
    // Deletes the row with this id as the backend itself, with what refers to it as the foreign
    // keys say.
    void remove(const QString &table, const Json &id);

    // How many stored rows the requests have looked at so far: those the indexes gave them, or
    // every row of a table that a request had to scan (as the database counts the rows its scans
    // read). What a read costs, for a test to hold.
    [[nodiscard]] std::uint64_t rowsLookedAt() const { return _rowsLookedAt; }

    // The clock the backend's transactions read (the system's when none is set): a test sets one
    // to have the backend's time run apart from the program's. The caller keeps it alive.
    void setClock(const Clock *clock) { _clock = clock; }
    // The time of the transaction under way (of a new one when none is): what the rows written
    // now carry, and the latest edit time the backend takes.
    [[nodiscard]] QString now();

    // The most of the thread's time a request takes (kStatementTime unless set).
    void setStatementTime(std::chrono::milliseconds time) { _statementTime = time; }
    // The most rows a read answers.
    void setRowCap(int rows) { _rowCap = rows; }
    [[nodiscard]] int rowCap() const { return _rowCap; }

    // A value cast to a column type as the database casts a procedure's parameter; raises
    // RestRefusal (22P02, 22007) for a value the type cannot take.
    [[nodiscard]] static Json cast(ColumnType type, const Json &value);

    // The active memberships of a user that give access: company id → role. A suspended
    // company's members have none in it: its rows are hidden from them, their writes and its
    // procedures refused (42501, or a row it names as a missing one), and only their own
    // membership and the company's row (whose status tells the program to show its notice) stay
    // readable.
    [[nodiscard]] std::map<QString, QString> rolesOf(const QString &userId) const;
    // The suspended companies the user is an active member of.
    [[nodiscard]] std::set<QString> suspendedOf(const QString &userId) const;
    [[nodiscard]] bool isSuspended(const QString &companyId) const;
    [[nodiscard]] bool isOperator(const QString &userId) const;
    // Users who are operators besides those listed in `platform_admins` (the local program's
    // operators named by e-mail).
    void setOperatorCheck(std::function<bool(const QString &userId)> check) { _operatorCheck = std::move(check); }
    // Whether row security lets the caller read this row of the table (realtime delivers only
    // such rows).
    [[nodiscard]] bool canRead(const Caller &caller, const QString &table, const Json &row) const;

    // Changes to the schema of this instance, for a test that needs a key or a default the
    // hosted schema does not have.
    void setPrimaryKey(const QString &table, const QStringList &columns);
    void addUnique(const QString &table, const QStringList &columns);
    void setDefault(const QString &table, const QString &column, const Json &value);
    // table.column refers to `target` (by its id), which makes them embeddable in each other.
    void relate(const QString &table, const QString &column, const QString &target);

    // A remote procedure with the names of its parameters; raise RestRefusal from the handler to
    // answer with an error, answer voidResult() for a procedure that returns nothing. A call
    // whose named parameters differ from `params` is not found (404 PGRST202), as the backend
    // looks functions up by their parameter names.
    void onRpc(const QString &name, RpcHandler handler, QStringList params);
    [[nodiscard]] bool hasRpc(const QString &name) const { return _rpcs.count(name) != 0; }
    // Every registered procedure with the names of its parameters.
    [[nodiscard]] std::map<QString, QStringList> rpcParameters() const {
        std::map<QString, QStringList> out;
        for (const auto &[name, entry] : _rpcs) out[name] = entry.second;
        return out;
    }
    // Whether the procedure only reads (declared stable in the migrations): a GET calls it as a
    // POST does; a GET of any other is refused in its read-only transaction (25006, 405) unless
    // the procedure refuses the call before it writes.
    [[nodiscard]] static bool procedureOnlyReads(const QString &name);
    // Procedures that the anonymous role may call (the customer portal's by default).
    void allowAnonymous(const QString &procedure) { _anonymousProcedures.insert(procedure); }

    // Rows loaded from a store at start; replaces the table's rows without checks.
    void restore(const QString &table, std::vector<Json> rows);
    void setPersistence(Persist persist) { _persist = std::move(persist); }
    // Called after every committed insert with the stored row; answers an id for removal.
    int onInserted(InsertListener listener);
    void removeListener(int id) { _listeners.erase(id); }

    struct Txn;

private:
    friend class TxnScope;
    struct Context;
    struct ReadGate;
    struct SelectItem {
        bool all = false;
        bool embed = false;
        QString alias;
        QString name;
        std::vector<SelectItem> children;
    };
    struct OrderItem {
        QString column;
        bool descending = false;
        bool nullsFirst = false;
    };
    struct Query {
        QString table;
        std::vector<SelectItem> select;
        std::vector<RestFilter> filters;
        std::vector<OrderItem> order;
        // Never negative.
        std::optional<std::int64_t> limit;
        std::int64_t offset = 0;
        QStringList onConflict;
        std::optional<QStringList> columns; // columns=: what a write takes from its body
        bool objectWanted = false;
        QStringList prefer;
        bool countWanted = false;
        // The filters and order as the request wrote them: reads with the same key, by the same
        // caller, page through the same ordered rows.
        QString orderKey;
    };

    [[nodiscard]] HttpResponse run(const HttpRequest &request, const Caller &caller);
    // Raises 57014 once the request being handled has had its statement time; called for each
    // row a request's work passes over, it looks at the clock once in many calls.
    void keepToStatementTime() const;
    [[nodiscard]] const TableDef &exposedTable(const QString &name) const;
    [[nodiscard]] const TableDef &tableSpec(const QString &name) const;
    [[nodiscard]] Query parse(const HttpRequest &request, const TableDef &table) const;
    void validateSelect(const TableDef &table, const std::vector<SelectItem> &items) const;
    // Refuses (54011) a select that names more than the database's 1 664 entries at one level,
    // `more` of them added for the order.
    void limitTargetList(const TableDef &table, const std::vector<SelectItem> &items, std::size_t more) const;
    [[nodiscard]] HttpResponse read(Txn &txn, const Context &context, const Query &query, bool head) const;
    [[nodiscard]] HttpResponse write(Txn &txn, const Context &context, const Query &query, const HttpRequest &request);
    [[nodiscard]] HttpResponse change(Txn &txn, const Context &context, const Query &query, const HttpRequest &request);
    [[nodiscard]] HttpResponse erase(Txn &txn, const Context &context, const Query &query);
    [[nodiscard]] HttpResponse callRpc(const QString &name, const HttpRequest &request, const Caller &caller);
    [[nodiscard]] HttpResponse represent(const Txn &txn, const Context &context, const Query &query,
                                         const std::vector<Json> &rows, int status) const;
    [[nodiscard]] HttpResponse represent(const Txn &txn, const Context &context, const Query &query,
                                         const std::vector<const Json *> &rows, int status) const;

    [[nodiscard]] Json project(const Txn &txn, const Context &context, const TableDef &table, const Json &row,
                               const std::vector<SelectItem> &items) const;
    // A select list made ready to write many rows into `out` as project() makes them, straight
    // from the stored values (rest_reading.cpp).
    struct Projection;
    [[nodiscard]] std::unique_ptr<Projection> projection(const TableDef &table, const std::vector<SelectItem> &items,
                                                         std::string &out) const;
    void writeProjected(const Txn &txn, const Context &context, const Projection &projection, const Json &row) const;
    [[nodiscard]] Json embedded(const Txn &txn, const Context &context, const TableDef &table, const Json &row,
                                const SelectItem &item) const;

    // The stored form of a new row: every column, given values cast, defaults filled in.
    [[nodiscard]] Json newRow(const Txn &txn, const TableDef &table, Json values) const;
    // The given values cast to their columns' types; unknown columns refused.
    [[nodiscard]] Json castValues(const TableDef &table, Json values) const;
    // The constraints of a row: its required values (23502), then its columns' checks (23514);
    // `reveal`: the caller is spared row security, and the refusal shows the row as the database
    // does.
    void checkNotNull(const TableDef &table, const Json &row, bool reveal) const;
    void checkParents(const TableDef &table, const Json &row, bool reveal) const;
    // The parents of a row a user writes: rows of the row's own company (read by the user or not);
    // another company's parent is refused as a missing one (42501).
    void checkParentCompanies(const Context &context, const TableDef &table, const Json &row) const;
    // What the database's triggers keep on a request's write (TableDef: fixed columns, columns
    // only the backend changes, sealed rows, the caller's column; a quote's amounts,
    // keepQuoteAmounts): `before` is the stored row of
    // an update, none for an insert; raises 42501 (23502 for a sealed row's open columns changed
    // without the column they need).
    void applyWriteRules(const Context &context, const TableDef &table, const Json *before, Json &row) const;
    // What the database's triggers make after a request's write (the "measurement_sent"
    // notifications).
    void raiseEvents(Txn &txn, const Context &context, const TableDef &table, const Json *before, const Json &after);
    // Deletes the rows in these slots and applies the foreign keys' rules to their children.
    void deleteRows(Txn &txn, const TableDef &table, std::vector<std::size_t> slots, bool reveal);
    void commit(Txn &txn);
    // The database's upkeep of stock_levels: the row of a company's article without a warehouse
    // holds the sum of that article's stock_moves; moves changed in the transaction bring their
    // articles' rows up to date before it commits.
    void keepStockLevels(Txn &txn);
    void keepInvoicePaid(Txn &txn);
    // A quote's amounts (subtotal, discount, vat, total) on a write of the row (`before` the stored
    // row): a change of what they are made of (services, discount_pct, vat_rate) computes them
    // from the quote's positions as they stand (QuoteAmounts), whoever writes; otherwise a
    // request's write leaves them as they were, whatever it says of them.
    void keepQuoteAmounts(const Context &context, const Json &before, Json &row) const;
    // The database's trace of deleted positions: the id of every quote_items row the transaction
    // deleted (by a procedure, or with its quote or company) goes into deleted_quote_items.
    void keepDeletedItems(Txn &txn);
    // The database's numbering of a proposed row ("Q-0001", …): a number column left empty gets
    // one more than the last its company was given there (number_counters; at first the highest
    // stored); a number the backend gives itself moves the counter past it. No number is given
    // twice, not even after its row was deleted.
    void keepNumbers(Txn &txn, const TableDef &table, Json &row);
    // Numbers are the backend's: a user's (or the anonymous role's) insert that gives one, or
    // update (`stored` the row it reaches) that changes one, is refused (42501).
    static void refuseNumbers(const Caller &caller, const TableDef &table, const Json &values, const Json *stored);
    // The keys (by `keyOf`) of the rows of `table` that the transaction added, changed or deleted:
    // only the figures kept for these can differ.
    template <typename KeyOf>
    [[nodiscard]] auto touchedBy(const Txn &txn, const QString &table, KeyOf keyOf) const;
    void rollback(Txn &txn);

    // A table's rows in the order first written (a deleted row leaves a null slot until the table
    // is compacted outside a transaction) and its indexes.
    struct Index {
        QStringList columns;
        std::vector<std::string> keys;
        bool unique = false;
        QString name; // the constraint's name, for a unique one
        std::unordered_map<std::string, std::size_t> one;
        // The slots of each key in ascending order: rows are appended, so a new slot goes at the
        // end, and a company's index, which can hold every row of a table, is read as one block.
        // (A row removed from the middle moves the slots after it: deletes run from the last slot.)
        std::unordered_map<std::string, std::vector<std::size_t>> many;
    };
    struct Table {
        std::vector<Json> slots;
        std::size_t live = 0;
        bool indexed = false;
        std::vector<Index> indexes;
        // Counts every change of the rows (and of their slots), so that a kept order knows it is
        // out of date.
        std::uint64_t version = 0;
    };
    // The matching rows of a read in its order, kept for the read's next pages: a client pages
    // through a large table with one request a page, and sorting every matching row again for
    // each page costs the square of the table's size. Any change of the table's rows, or of the
    // rows that row security reads (memberships, companies, operators), makes it stale.
    struct KeptOrder {
        QString key; // the caller, the table and the request's filters and order
        std::uint64_t version = 0;
        std::uint64_t access = 0;
        // A read seen once answers only its own page; from the second page on the whole order is
        // sorted and kept (`slots`).
        bool whole = false;
        std::vector<std::size_t> slots;
    };
    [[nodiscard]] std::uint64_t accessVersion() const;
    [[nodiscard]] std::vector<std::size_t> orderedSlots(const Context &context, const Query &query, std::size_t skip,
                                                        std::size_t wanted) const;
    [[nodiscard]] Table &storeOf(const TableDef &def) const;
    [[nodiscard]] Table &storeOf(const QString &name) const { return storeOf(tableSpec(name)); }
    void buildIndexes(const TableDef &def, Table &table) const;
    static void indexRow(Table &table, const Json &row, std::size_t slot);
    static void unindexRow(Table &table, const Json &row, std::size_t slot);
    // Refuses (23505) a row whose unique key another row than `self` already holds.
    void claimKeys(const TableDef &def, const Table &table, const Json &row, std::optional<std::size_t> self,
                   bool reveal) const;
    std::size_t appendRow(Txn &txn, const TableDef &def, Json row, bool reveal);
    void replaceRow(Txn &txn, const TableDef &def, std::size_t slot, Json row, bool reveal);
    void eraseRow(Txn &txn, const TableDef &def, std::size_t slot);
    // The slot of the row whose unique key (these columns) has the values of `row`.
    [[nodiscard]] std::optional<std::size_t> findUnique(const TableDef &def, const QStringList &columns,
                                                        const Json &row) const;
    // The row of the table with this id, or null.
    [[nodiscard]] const Json *rowById(const QString &table, const Json &id) const;
    // The slots a filtered request need look at, in table order: the fewer of those an index on an
    // equality filter finds and those the indexes on what row security compares find (the
    // caller's companies, own rows, fellow members), or every slot.
    // Given a read's gate, a read of a company's table gathers only the companies whose rows the
    // caller's role reads, and `admitted` tells whether every slot answered is one the gate admits.
    // `gathered` tells which filter's index gathered the slots (each of them matches it), if any.
    [[nodiscard]] std::vector<std::size_t> reach(const Context &context, const TableDef &def,
                                                 const std::vector<RestFilter> &filters, const ReadGate *gate = nullptr,
                                                 bool *admitted = nullptr, const RestFilter **gathered = nullptr) const;
    [[nodiscard]] std::vector<std::size_t> slotsWhere(const TableDef &def, const QString &column, const Json &value) const;

    // For a role that reaches only its own rows of the table: whether `row` is the user's.
    [[nodiscard]] static bool ownsIfMust(const TableDef &table, const QString &role, const QString &user, const Json &row);
    [[nodiscard]] bool mayRead(const Context &context, const TableDef &table, const Json &row) const;
    // mayRead for the many rows of one read of one table.
    [[nodiscard]] ReadGate readGate(const Context &context, const TableDef &table) const;
    [[nodiscard]] bool mayWrite(const Context &context, const TableDef &table, const Json &row,
                                const RoleRule &rule) const;
    [[nodiscard]] Context contextOf(const Caller &caller) const;

    std::vector<TableDef> _schema;
    mutable std::map<QString, Table> _tables;
    mutable std::deque<KeptOrder> _keptOrders; // the newest first
    std::map<QString, std::pair<RpcHandler, QStringList>> _rpcs;
    std::set<QString> _anonymousProcedures;
    std::map<int, InsertListener> _listeners;
    int _nextListener = 0;
    Persist _persist;
    int _rowCap = kRowCap;
    mutable std::uint64_t _rowsLookedAt = 0;
    std::chrono::milliseconds _statementTime = kStatementTime;
    // When the request being handled runs out of time, on the thread's clock (ns); 0 outside one.
    qint64 _statementEnd = 0;
    mutable unsigned _uncheckedRows = 0;
    Txn *_open = nullptr; // the transaction of the request or procedure being handled
    const Clock *_clock = nullptr;
    qint64 _lastMicros = 0; // the latest transaction time given
    // The time of a transaction that starts now.
    [[nodiscard]] QString startTime();
    std::function<bool(const QString &userId)> _operatorCheck;
};

} // namespace tesmaro::test
