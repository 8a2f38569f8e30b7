/*
 * Answers REST requests against tables held in memory, running each table request or procedure
 * call inside a transaction. handle() starts the time budget and turns refusals into responses;
 * run() picks a table or a procedure and opens the scope; the row methods leave undo entries and
 * inserted slots in the Txn. commit() either folds a nested transaction into its parent or does
 * the upkeep, hands the net changes to the persistence callback and only then tells the listeners,
 * while rollback() walks the undo entries backwards. Undo entries name rows by slot number, so a
 * table's slots may be renumbered only when no transaction still needs them.
 */
#include "server/local/rest_tables.h"

#include "server/local/json_depth.h"
#include "server/local/procedure_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"
#include "server/local/thread_time.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace tesmaro::test {

using namespace rest;

namespace {

// The preferences a request asked for that the REST service applied to it, as it reports them in
// Preference-Applied, in its order: the first value asked of each kind that the method uses.
QByteArray appliedPreferences(const QByteArray &method, const QStringList &prefer) {
    const bool post = method == "POST";
    const bool write = post || method == "PATCH" || method == "DELETE";
    struct Kind {
        QString name;
        QStringList values;
        bool applies;
    };
    // The order of this array is the order of the answer: a PATCH asking "count=exact,
    // return=minimal" is told "return=minimal, count=exact".
    const Kind kinds[] = {
        {QStringLiteral("resolution"), {QStringLiteral("merge-duplicates"), QStringLiteral("ignore-duplicates")}, post},
        {QStringLiteral("missing"), {QStringLiteral("default")}, post || method == "PATCH"},
        {QStringLiteral("return"), {QStringLiteral("minimal"), QStringLiteral("headers-only"), QStringLiteral("representation")}, write},
        {QStringLiteral("count"), {QStringLiteral("exact"), QStringLiteral("planned"), QStringLiteral("estimated")}, true},
    };
    QStringList applied;
    for (const Kind &kind : kinds) {
        // The equals sign belongs to the prefix, so a longer word that merely begins with a kind's
        // name does not match. Only the first token of a kind counts: "return=other,
        // return=minimal" reports no return preference, because the first value is not a known
        // one.
        const QString asked = kind.name + u'=';
        const auto token = std::find_if(prefer.begin(), prefer.end(), [&](const QString &each) { return each.startsWith(asked); });
        if (kind.applies && token != prefer.end() && kind.values.contains(token->mid(asked.size()))) applied << *token;
    }
    return applied.join(QStringLiteral(", ")).toUtf8();
}

// The procedures that only read, declared stable in the migrations: the REST service runs them
// for a GET as for a POST. Any other runs a write statement, which a GET's read-only
// transaction refuses even when it would reach no row.
const QSet<QString> kProceduresThatOnlyRead{QStringLiteral("is_platform_admin"), QStringLiteral("admin_overview"),
                                            QStringLiteral("admin_insights"), QStringLiteral("admin_company_detail")};

// The words of a query string that are not a procedure's parameters on a GET.
const QStringList kReservedParameters{QStringLiteral("select"), QStringLiteral("order"), QStringLiteral("limit"),
                                      QStringLiteral("offset"), QStringLiteral("columns"), QStringLiteral("on_conflict"),
                                      QStringLiteral("or"), QStringLiteral("and"), QStringLiteral("not.or"),
                                      QStringLiteral("not.and")};

} // namespace

// The instance holds its own schema, which is why the setters below can change keys and defaults
// without touching another instance.
RestTables::RestTables() : _schema(BackendSchema::hosted().tables()) {
    for (const ProcedureRule &rule : ProcedureRoles::all()) {
        if (rule.check == ProcedureRule::Check::Anyone) _anonymousProcedures.insert(rule.procedure);
    }
    // A stored sketch reading waits for review until its positions are added or it is dropped.
    setDefault(QStringLiteral("sketch_reads"), QStringLiteral("status"), "open");
}

RestTables::~RestTables() = default;

// The reference points into _schema, so it holds only while that vector is not resized; the
// setters below edit its elements in place.
const TableDef &RestTables::tableSpec(const QString &name) const {
    for (const TableDef &table : _schema) {
        if (table.name == name) return table;
    }
    throw RestRefusal(QStringLiteral("PGRST205"),
                      QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
}

// An internal table gets the same refusal, word for word, as one that does not exist, so a request
// cannot tell the two apart. The class's own work goes through tableSpec() and still reaches it.
const TableDef &RestTables::exposedTable(const QString &name) const {
    const TableDef &table = tableSpec(name);
    if (table.scope == RowScope::Internal) {
        throw RestRefusal(QStringLiteral("PGRST205"),
                          QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
    }
    return table;
}

// The table is looked up first, so an unknown name is refused before _tables gains an entry for
// it. The indexes were built for the old keys and are marked stale.
void RestTables::setPrimaryKey(const QString &table, const QStringList &columns) {
    const_cast<TableDef &>(tableSpec(table)).primaryKey = columns;
    _tables[table].indexed = false;
}

void RestTables::addUnique(const QString &table, const QStringList &columns) {
    const_cast<TableDef &>(tableSpec(table)).unique.push_back(columns);
    _tables[table].indexed = false;
}

void RestTables::setDefault(const QString &table, const QString &column, const Json &value) {
    TableDef &def = const_cast<TableDef &>(tableSpec(table));
    for (ColumnDef &each : def.columns) {
        if (each.name == column) {
            // A fixed default and a generated one exclude each other here, so the generator is
            // switched off along with setting the value. No key changes, so the indexes stay
            // valid.
            each.defaultValue = value;
            each.generated = Generated::None;
            return;
        }
    }
    throw unknownColumn(def, column);
}

void RestTables::relate(const QString &table, const QString &column, const QString &target) {
    TableDef &def = const_cast<TableDef &>(tableSpec(table));
    if (def.column(column) == nullptr) throw unknownColumn(def, column);
    // A foreign key the column already has is kept as it is, with its own target and delete rule;
    // only a new one gets Restrict.
    if (def.foreignKey(column) == nullptr) def.foreignKeys.push_back({column, target, ForeignKey::OnDelete::Restrict});
    _tables[table].indexed = false;
}

// Registering a name again replaces the earlier handler. The order of params does not matter,
// because callRpc() sorts both lists before comparing them.
void RestTables::onRpc(const QString &name, RpcHandler handler, QStringList params) {
    _rpcs[name] = {std::move(handler), std::move(params)};
}

void RestTables::restore(const QString &table, std::vector<Json> rows) {
    (void)tableSpec(table);
    // The rows replace what was there outside any transaction: nothing is recorded for undo,
    // persisted or told to the listeners. The old indexes refer to the replaced slots and are
    // marked stale.
    Table &store = _tables[table];
    store.slots = std::move(rows);
    store.indexed = false;
}

int RestTables::onInserted(InsertListener listener) {
    // Ids count up from 1, and removing a listener does not free its id for another.
    _listeners[++_nextListener] = std::move(listener);
    return _nextListener;
}

// --- rows and their indexes ---

void RestTables::rollback(Txn &txn) {
    // Newest first, because one slot may have several entries. A row changed from A to B to C left
    // "before A" and then "before B"; walking back restores B, then A.
    for (auto it = txn.undo.rbegin(); it != txn.undo.rend(); ++it) {
        Table &table = _tables[it->table];
        Json &current = table.slots[it->slot];
        // The slot is null when the entry being undone deleted the row: it is then in no index and
        // not counted in live, so there is nothing to take out.
        if (!current.is_null()) {
            unindexRow(table, current, it->slot);
            --table.live;
        }
        if (it->appended) {
            // Undone in reverse order, the row this entry appended is the last one again.
            table.slots.pop_back();
            continue;
        }
        // The old row goes back into its own slot, so slot numbers in older entries still fit.
        // Index and live count follow, as they must agree with the slots after every step.
        current = std::move(it->before);
        indexRow(table, current, it->slot);
        ++table.live;
    }
    txn.undo.clear();
    txn.inserted.clear();
    txn.done = true;
}

// An unknown table gives an empty list here, whereas rowsWhere() refuses it.
std::vector<Json> RestTables::rows(const QString &table) const {
    if (std::none_of(_schema.begin(), _schema.end(), [&](const TableDef &def) { return def.name == table; })) return {};
    const Table &store = storeOf(table);
    std::vector<Json> out;
    out.reserve(store.live);
    for (const Json &row : store.slots) {
        if (!row.is_null()) out.push_back(row);
    }
    return out;
}

std::vector<Json> RestTables::rowsWhere(const QString &table, const QString &column, const Json &value) const {
    const TableDef &def = tableSpec(table);
    const Table &store = storeOf(def);
    std::vector<Json> out;
    for (const std::size_t slot : slotsWhere(def, column, value)) out.push_back(store.slots[slot]);
    return out;
}

// castValue() works on a column, so the type is wrapped in one that is otherwise left at its
// defaults.
Json RestTables::cast(ColumnType type, const Json &value) {
    ColumnDef column;
    column.type = type;
    return castValue(column, value);
}

void RestTables::commit(Txn &txn) {
    // A nested transaction settles nothing by itself: its entries go behind the parent's, in
    // order, so that a later rollback of the parent undoes them first. Persistence and listeners
    // wait for the outermost commit.
    if (txn.parent != nullptr) {
        for (auto &entry : txn.undo) txn.parent->undo.push_back(std::move(entry));
        for (auto &inserted : txn.inserted) txn.parent->inserted.push_back(std::move(inserted));
        txn.undo.clear();
        txn.inserted.clear();
        txn.done = true;
        return;
    }
    // Upkeep comes before the changes are gathered, so that the rows it writes are persisted, and
    // undone on failure, together with the rows that caused them.
    keepStockLevels(txn);
    keepInvoicePaid(txn);
    keepDeletedItems(txn);
    std::set<QString> touched;
    for (const Txn::Undo &entry : txn.undo) {
        // Comparing with the greatest name only spares an insertion for runs of entries on one
        // table; the set itself drops the remaining repeats.
        if (touched.empty() || *touched.rbegin() != entry.table) touched.insert(entry.table);
    }
    if (_persist && !txn.undo.empty()) {
        // Each slot the transaction touched, once, with its row from before the transaction.
        std::map<std::pair<QString, std::size_t>, const Json *> before;
        std::vector<std::pair<QString, std::size_t>> order;
        for (const Txn::Undo &entry : txn.undo) {
            // emplace() keeps the first entry of a slot and ignores later ones, and undo runs
            // oldest first. The map points into txn.undo, which must not change until the changes
            // are built.
            if (before.emplace(std::pair{entry.table, entry.slot}, &entry.before).second) order.emplace_back(entry.table, entry.slot);
        }
        // Deleted and re-keyed rows go first, so that a key written again is free.
        std::vector<Change> changes;
        std::vector<Change> writes;
        for (const auto &[table, slot] : order) {
            const TableDef &def = tableSpec(table);
            const Json &was = *before[{table, slot}];
            const Json &now = _tables[table].slots[slot];
            const QString oldKey = was.is_null() ? QString() : keyOf(def, was);
            // A row both added and deleted in this transaction was null before and is null now, so
            // it leaves no change at all.
            if (now.is_null()) {
                if (!was.is_null()) changes.push_back({table, oldKey, nullptr});
                continue;
            }
            const QString newKey = keyOf(def, now);
            // To the store, a new key is a different row: the old key is deleted here and the row
            // is written under the new one. A row that ended up equal to what it was is not
            // written.
            if (!was.is_null() && oldKey != newKey) changes.push_back({table, oldKey, nullptr});
            if (was != now) writes.push_back({table, newKey, now});
        }
        // With one row re-keyed from a to b and another from b to c, the list reads delete a,
        // delete b, write b, write c. Taken row by row, delete b would come after write b and lose
        // the row.
        changes.insert(changes.end(), std::make_move_iterator(writes.begin()), std::make_move_iterator(writes.end()));
        if (!changes.empty()) {
            try {
                // This runs while txn.undo is still complete and done is still unset; clearing
                // either earlier would leave nothing to roll back when the write fails.
                _persist(changes);
            } catch (const std::exception &error) {
                // The scope undoes the changes: memory stays what the file holds.
                throw RestRefusal(QStringLiteral("53100"),
                                  QStringLiteral("could not write the tables: %1").arg(QString::fromUtf8(error.what())));
            }
        }
    }
    // From here on the transaction stands and can no longer be undone.
    txn.undo.clear();
    txn.done = true;
    std::vector<std::pair<QString, Json>> inserted;
    if (!_listeners.empty()) {
        // The rows are copied before compaction below renumbers the slots. Listeners get a row as
        // it stands at the end of the transaction, and one inserted and deleted again is left out.
        for (const auto &[table, slot] : txn.inserted) {
            const Json &row = _tables[table].slots[slot];
            if (!row.is_null()) inserted.emplace_back(table, row);
        }
    }
    txn.inserted.clear();
    // Deleted rows' slots are reclaimed once they outnumber the rows.
    for (const QString &name : touched) {
        Table &table = _tables[name];
        const std::size_t dead = table.slots.size() - table.live;
        // Both limits must be reached: 2000 dead slots beside 1000 rows are reclaimed, 1500 beside
        // 2000 are not, and neither are 1000 beside 10. The floor keeps small tables from being
        // rebuilt over and over.
        if (dead < 1024 || dead < table.live) continue;
        std::vector<Json> kept;
        kept.reserve(table.live);
        for (Json &row : table.slots) {
            if (!row.is_null()) kept.push_back(std::move(row));
        }
        table.slots = std::move(kept);
        // Rows keep their order but get new slot numbers, so indexes holding the old ones must be
        // rebuilt. Only an outermost commit gets here, with its undo entries already cleared.
        table.indexed = false;
    }
    // Iterating over a copy lets a listener add or remove listeners while it runs; one removed
    // meanwhile still receives the rest of these rows.
    const auto listeners = _listeners;
    for (const auto &[table, row] : inserted) {
        for (const auto &[id, listener] : listeners) listener(table, row);
    }
}

// The whole list is one transaction, so a refusal at the third row also undoes the first two. The
// answer has the shape of the argument: a list for a list, one row for one object.
Json RestTables::insert(const QString &table, const Json &rows) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    Json stored = Json::array();
    for (const Json &values : rows.is_array() ? rows : Json::array({rows})) {
        keepToStatementTime();
        if (!values.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
        Json row = newRow(txn, def, castValues(def, values));
        // Numbers are filled in before the required values are checked; the other way round, a
        // required number column left empty would be refused.
        keepNumbers(txn, def, row);
        checkNotNull(def, row, true);
        checkParents(def, row, true);
        // Copied before the row is moved into the table on the next line.
        stored.push_back(row);
        txn.inserted.emplace_back(table, appendRow(txn, def, std::move(row), true));
    }
    commit(txn);
    return rows.is_array() ? stored : stored[0];
}

void RestTables::update(const QString &table, const QString &column, const Json &value, const Json &values) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    // Cast once, ahead of the loop, so an unknown column or a bad value is refused even when no
    // row matches.
    const Json cast = castValues(def, values);
    Table &store = storeOf(def);
    // The slots are gathered before the first change, so setting the very column that is searched
    // does not disturb the loop.
    for (const std::size_t slot : slotsWhere(def, column, value)) {
        Json row = store.slots[slot];
        for (const auto &[name, each] : cast.items()) row[name] = each;
        checkNotNull(def, row, true);
        checkParents(def, row, true);
        replaceRow(txn, def, slot, std::move(row), true);
    }
    commit(txn);
}

void RestTables::clear(const QString &table) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    const Table &store = storeOf(def);
    std::vector<std::size_t> all;
    for (std::size_t slot = 0; slot < store.slots.size(); ++slot) {
        if (!store.slots[slot].is_null()) all.push_back(slot);
    }
    // Goes through deleteRows() rather than emptying the vector, so that the foreign keys' rules
    // apply and the deletion can be undone.
    deleteRows(txn, def, all, true);
    commit(txn);
}

void RestTables::remove(const QString &table, const Json &id) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    // Finds the row by its id column, whatever the table's primary key is.
    deleteRows(txn, def, slotsWhere(def, QStringLiteral("id"), id), true);
    commit(txn);
}

QString RestTables::startTime() {
    return rest::transactionTime(_clock != nullptr ? _clock->now() : QDateTime::currentDateTimeUtc(), _lastMicros);
}

QString RestTables::now() {
    // Within a transaction repeated calls answer the same time; outside one, each call takes a new
    // time through startTime().
    return _open != nullptr ? _open->now : startTime();
}

HttpResponse RestTables::handle(const HttpRequest &request) {
    return handle(request, Caller::service());
}

void RestTables::keepToStatementTime() const {
    constexpr unsigned kRowsBetweenLooks = 256;
    // Outside a request _statementEnd is 0 and nothing is limited or counted. Otherwise calls 1 to
    // 255 return at once and the 256th reads the clock, so an overrun can be noticed up to 255
    // rows late.
    if (_statementEnd == 0 || ++_uncheckedRows < kRowsBetweenLooks) return;
    _uncheckedRows = 0;
    if (threadTimeNs() > _statementEnd) {
        throw RestRefusal(QStringLiteral("57014"), QStringLiteral("canceling statement due to statement timeout"));
    }
}

HttpResponse RestTables::handle(const HttpRequest &request, const Caller &caller) {
    // The request's time runs from here; a request handled inside another (none yet) has the
    // outer one's.
    const bool outermost = _statementEnd == 0;
    if (outermost) {
        // The budget in nanoseconds, stretched by the build's factor: 1000 ms gives 1,000,000,000
        // times kSlowerBuild. It is measured in thread time, like the check in
        // keepToStatementTime().
        _statementEnd = threadTimeNs() + qint64(std::chrono::nanoseconds(_statementTime).count()) * kSlowerBuild;
        _uncheckedRows = 0;
    }
    // Runs on every way out, refusals included. A deadline left behind would cut later work
    // outside a request and make the next request look like a nested one.
    const auto done = qScopeGuard([&] {
        if (outermost) _statementEnd = 0;
    });
    try {
        // A refusal leaves run() as an exception, so its TxnScope has already ended before the
        // response is made below.
        return run(request, caller);
    } catch (const RestRefusal &refusal) {
        return refusal.response(caller.kind != Caller::Kind::Anonymous);
    } catch (const JsonDepth::TooDeep &) {
        return stackDepthExceeded().response(caller.kind != Caller::Kind::Anonymous);
    }
}

HttpResponse RestTables::run(const HttpRequest &request, const Caller &caller) {
    // Drops the nine characters of "/rest/v1/", so "/rest/v1/sketch_reads" leaves "sketch_reads".
    // Decoding comes first and the slash check later, so an encoded slash is refused like a plain
    // one.
    const QString below = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path().mid(9)));
    // Must come before the slash check, which would refuse every "rpc/" path.
    if (below.startsWith(QStringLiteral("rpc/"))) return callRpc(below.mid(4), request, caller);
    if (below.isEmpty() || below.contains(u'/')) {
        throw RestRefusal(QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
    }
    const TableDef &table = exposedTable(below);
    // Parsed before the transaction opens, so a malformed query is refused without starting one.
    const Query query = parse(request, table);
    TxnScope scope(_open, *this);
    const Context context = contextOf(caller);
    Txn &txn = scope.txn();
    HttpResponse response;
    if (request.method == "GET" || request.method == "HEAD") {
        response = read(txn, context, query, request.method == "HEAD");
    } else {
        if (request.method == "POST") {
            response = write(txn, context, query, request);
        } else if (request.method == "PATCH") {
            response = change(txn, context, query, request);
        } else if (request.method == "DELETE") {
            response = erase(txn, context, query);
        } else {
            throw RestRefusal(QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
        }
        // The response is already built, but a failed commit throws and the caller gets the
        // refusal instead. Reads skip this, having nothing to keep.
        commit(txn);
    }
    const QByteArray applied = appliedPreferences(request.method, query.prefer);
    if (!applied.isEmpty()) response.headers.append({"Preference-Applied", applied});
    return response;
}

bool RestTables::procedureOnlyReads(const QString &name) {
    return kProceduresThatOnlyRead.contains(name);
}

HttpResponse RestTables::callRpc(const QString &name, const HttpRequest &request, const Caller &caller) {
    // A GET (or HEAD) names the parameters in its query string, as text the database casts to their
    // types, and runs in a read-only transaction: a procedure that writes fails at its first write
    // (25006), one that only reads answers as to a POST.
    const bool readOnly = request.method == "GET" || request.method == "HEAD";
    if (!readOnly && request.method != "POST") {
        throw RestRefusal(QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
    }
    Json params = Json::object();
    if (readOnly) {
        for (const auto &[key, value] : request.queryItems()) {
            // A name given twice keeps the value that comes last.
            if (!kReservedParameters.contains(key)) params[key.toStdString()] = value.toStdString();
        }
    } else if (!request.body.trimmed().isEmpty()) {
        // An empty or blank body skips this and counts as a call without parameters.
        params = request.json();
    }
    if (params.is_discarded() || !params.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    QStringList given;
    for (const auto &[param, value] : params.items()) given << QString::fromStdString(param);
    std::sort(given.begin(), given.end());
    const auto found = _rpcs.find(name);
    const auto notFound = [&] {
        // For the names b and a the refusal reads "(a, b)", as given is already sorted.
        const QString signature = given.isEmpty() ? QStringLiteral(" without parameters") : u'(' + given.join(QStringLiteral(", ")) + u')';
        return RestRefusal(QStringLiteral("PGRST202"),
                           QStringLiteral("Could not find the function public.%1%2 in the schema cache").arg(name, signature));
    };
    if (found == _rpcs.end()) throw notFound();
    QStringList declared = found->second.second;
    std::sort(declared.begin(), declared.end());
    // The names must match as a whole: a procedure declared with a and b is found for b and a, but
    // not for a alone or for a, b and c. There are no optional parameters.
    if (declared != given) throw notFound();
    // Checked after the lookup, so an anonymous call with the wrong parameter names is answered as
    // not found rather than as forbidden.
    if (caller.kind == Caller::Kind::Anonymous && _anonymousProcedures.count(name) == 0) {
        throw RestRefusal(QStringLiteral("42501"), QStringLiteral("permission denied for function %1").arg(name));
    }
    // The parameters reach the procedure as text: from a body's JSON, or as the query gave them.
    if (holdsNul(params)) throw readOnly ? nulInText() : nulInJson();
    // A copy, so the handler stays alive even if its name is registered again while it runs.
    const RpcHandler handler = found->second.first;
    TxnScope scope(_open, *this);
    // Has to be set before the handler runs, since its first write is what the flag refuses.
    scope.txn().readOnly = readOnly;
    const Json answer = handler(params, request);
    // Refused at its first write (25006) unless it refused before; one that wrote no row ran its
    // write statement all the same.
    if (readOnly && !procedureOnlyReads(name)) {
        // Thrown before the commit, so the transaction ends uncommitted.
        throw RestRefusal(QStringLiteral("25006"), QStringLiteral("cannot execute UPDATE in a read-only transaction"));
    }
    commit(scope.txn());
    // A procedure listed as returning nothing answers 204 even if its handler gave a value; the
    // handler's discarded value has the same effect for one not listed.
    if (answer.is_discarded() || BackendSchema::proceduresReturningNothing().contains(name)) return HttpResponse::empty(204);
    HttpResponse response = HttpResponse::json(200, answer);
    // Cleared last, so a HEAD keeps the status and headers that the GET would get.
    if (request.method == "HEAD") response.body.clear();
    return response;
}

} // namespace tesmaro::test
