/*
 * Keeps the rows of each table as numbered slots, with indexes from key text to slot beside them.
 * Inserts, updates and deletes refuse a read-only transaction first, check unique keys where a row
 * is written, and only then change slots, indexes and the transaction's undo list together. A
 * deleted row leaves a null slot, so the slot numbers held by indexes and undo entries stay valid
 * and ascending slots give table order. Lookups go through the indexes and fall back to a scan,
 * and reach picks the cheapest way to the rows a request may need.
 */
#include "server/local/rest_tables.h"

#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"

#include <algorithm>
#include <QSet>

namespace tesmaro::test {

using namespace rest;

// Readers come through here as well, so a const lookup can create an empty table and build its
// indexes. Code that reads the indexes has to get its table here, or it may see them before they
// match the slots.
RestTables::Table &RestTables::storeOf(const TableDef &def) const {
    Table &table = _tables[def.name];
    if (!table.indexed) buildIndexes(def, table);
    return table;
}

// Derives the indexes and the live count from the slots alone and uses nothing of their former
// state, so clearing the indexed flag is enough to have both made anew at the next access.
void RestTables::buildIndexes(const TableDef &def, Table &table) const {
    // Rows restored or slots reclaimed: orders kept of the old slots are stale.
    ++table.version;
    table.indexes.clear();
    const auto add = [&](const QStringList &columns, bool unique, QString name) {
        Index index;
        index.columns = columns;
        index.unique = unique;
        index.name = std::move(name);
        for (const QString &column : columns) index.keys.push_back(key(column));
        table.indexes.push_back(std::move(index));
    };
    // Constraint names take PostgreSQL's default form, because claimKeys quotes them in its
    // message: a table orders gives orders_pkey, and a unique pair (company_id, number) on it
    // gives orders_company_id_number_key.
    add(def.primaryKey, true, def.name + QStringLiteral("_pkey"));
    for (const QStringList &columns : def.unique) {
        add(columns, true, def.name + u'_' + columns.join(u'_') + QStringLiteral("_key"));
    }
    // Rows are looked up by id, by company, by user and along every foreign key.
    QStringList looked{QStringLiteral("id"), QStringLiteral("company_id"), QStringLiteral("user_id")};
    for (const ForeignKey &foreign : def.foreignKeys) looked << foreign.column;
    for (const QString &column : looked) {
        if (def.column(column) == nullptr) continue;
        // Only an index on exactly this one column covers it; one on (company_id, number) cannot
        // answer a lookup by company_id alone. The test also sees indexes added by this loop, so a
        // column listed twice, such as company_id as a foreign key, gets one index.
        const bool covered = std::any_of(table.indexes.begin(), table.indexes.end(),
                                         [&](const Index &index) { return index.columns == QStringList{column}; });
        if (!covered) add({column}, false, {});
    }
    table.live = 0;
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        if (table.slots[slot].is_null()) continue;
        indexRow(table, table.slots[slot], slot);
        ++table.live;
    }
    table.indexed = true;
}

// The row is passed beside its slot number and must be the content of that slot, since unindexRow
// later finds the entries again by computing the same keys from it.
void RestTables::indexRow(Table &table, const Json &row, std::size_t slot) {
    ++table.version;
    for (Index &index : table.indexes) {
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        // A row that yields no key is left out of this index. claimKeys skips it in the same way,
        // so such rows never conflict with one another.
        if (!rowKey) continue;
        if (index.unique) {
            // An entry already there stays as it is. In appendRow and replaceRow, claimKeys has
            // run before, so the key is free by now.
            index.one.emplace(*rowKey, slot);
        } else {
            std::vector<std::size_t> &slots = index.many[*rowKey];
            // A new row has the highest slot and goes to the end. A replaced row may belong in the
            // middle: with slots 2, 5 and 9, replacing row 5 under the same key first leaves 2 and
            // 9, then puts 5 back between them. The searches here and in unindexRow, and gather's
            // single-value case, rely on this ascending order.
            if (slots.empty() || slots.back() < slot) {
                slots.push_back(slot);
            } else {
                const auto at = std::lower_bound(slots.begin(), slots.end(), slot);
                if (at == slots.end() || *at != slot) slots.insert(at, slot);
            }
        }
    }
}

// Needs the row as it was indexed, so callers run it before they move the old content out of the
// slot.
void RestTables::unindexRow(Table &table, const Json &row, std::size_t slot) {
    ++table.version;
    for (Index &index : table.indexes) {
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        if (index.unique) {
            const auto found = index.one.find(*rowKey);
            // The slot is compared too, so that an entry which belongs to another row with the
            // same key survives.
            if (found != index.one.end() && found->second == slot) index.one.erase(found);
        } else {
            const auto found = index.many.find(*rowKey);
            if (found == index.many.end()) continue;
            std::vector<std::size_t> &slots = found->second;
            const auto at = std::lower_bound(slots.begin(), slots.end(), slot);
            if (at != slots.end() && *at == slot) slots.erase(at);
            if (slots.empty()) index.many.erase(found);
        }
    }
}

// Changes nothing and throws on the first taken key, so running it before any write leaves table
// and undo list untouched by a refused row. self is the slot being replaced, which lets an updated
// row keep its own keys; an insert passes none.
void RestTables::claimKeys(const TableDef &def, const Table &table, const Json &row, std::optional<std::size_t> self,
                           bool reveal) const {
    (void)def;
    for (const Index &index : table.indexes) {
        if (!index.unique) continue;
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        const auto found = index.one.find(*rowKey);
        if (found == index.one.end() || (self && found->second == *self)) continue;
        QStringList values;
        for (const QString &column : index.columns) values << textOf(valueOf(row, column));
        // Under row security the database names no key values: they may be another company's.
        throw RestRefusal(QStringLiteral("23505"),
                          QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(index.name),
                          reveal ? Json((refusalDetail(index.columns, values) + QStringLiteral(" already exists.")).toStdString())
                                 : Json());
    }
}

namespace {

void refuseInReadOnly(const RestTables::Txn &txn, const char *statement) {
    if (!txn.readOnly) return;
    throw RestRefusal(QStringLiteral("25006"),
                      QStringLiteral("cannot execute %1 in a read-only transaction").arg(QLatin1String(statement)));
}

} // namespace

std::size_t RestTables::appendRow(Txn &txn, const TableDef &def, Json row, bool reveal) {
    refuseInReadOnly(txn, "INSERT");
    Table &table = storeOf(def);
    claimKeys(def, table, row, std::nullopt, reveal);
    // A new row always goes at the end, even when earlier slots are null, so a slot number
    // recorded elsewhere never comes to mean a different row through an insert.
    const std::size_t slot = table.slots.size();
    table.slots.push_back(std::move(row));
    indexRow(table, table.slots[slot], slot);
    ++table.live;
    // There was no earlier content to keep, hence the null; the flag tells this entry from those
    // of replaceRow and eraseRow, which carry the old row.
    txn.undo.push_back({def.name, slot, nullptr, true});
    return slot;
}

// The slot must hold a row, as the live count is not adjusted here.
void RestTables::replaceRow(Txn &txn, const TableDef &def, std::size_t slot, Json row, bool reveal) {
    refuseInReadOnly(txn, "UPDATE");
    Table &table = storeOf(def);
    claimKeys(def, table, row, slot, reveal);
    // The order matters: the old keys are computed from the old row, which the next statement
    // moves into the undo entry.
    unindexRow(table, table.slots[slot], slot);
    txn.undo.push_back({def.name, slot, std::move(table.slots[slot]), false});
    table.slots[slot] = std::move(row);
    indexRow(table, table.slots[slot], slot);
}

void RestTables::eraseRow(Txn &txn, const TableDef &def, std::size_t slot) {
    refuseInReadOnly(txn, "DELETE");
    Table &table = storeOf(def);
    // Deleting an already empty slot does nothing, which keeps the live count right and the undo
    // list free of an entry without a row.
    if (table.slots[slot].is_null()) return;
    unindexRow(table, table.slots[slot], slot);
    txn.undo.push_back({def.name, slot, std::move(table.slots[slot]), false});
    table.slots[slot] = nullptr;
    --table.live;
}

std::optional<std::size_t> RestTables::findUnique(const TableDef &def, const QStringList &columns, const Json &row) const {
    const Table &table = storeOf(def);
    const QSet<QString> wanted(columns.begin(), columns.end());
    for (const Index &index : table.indexes) {
        // Columns are compared as sets, so (number, company_id) finds the constraint on
        // (company_id, number); the key is still built in the index's own order. No such
        // constraint, no key in the row and no match all give the same empty result.
        if (!index.unique || QSet<QString>(index.columns.begin(), index.columns.end()) != wanted) continue;
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) return std::nullopt;
        const auto found = index.one.find(*rowKey);
        if (found == index.one.end()) return std::nullopt;
        return found->second;
    }
    return std::nullopt;
}

std::vector<std::size_t> RestTables::slotsWhere(const TableDef &def, const QString &column, const Json &value) const {
    const Table &table = storeOf(def);
    std::vector<std::size_t> out;
    // As in SQL, equality with null matches no row.
    if (value.is_null()) return out;
    const std::string wanted = indexText(value);
    for (const Index &index : table.indexes) {
        if (index.columns.size() != 1 || index.columns.front() != column) continue;
        if (index.unique) {
            const auto found = index.one.find(wanted);
            if (found != index.one.end()) out.push_back(found->second);
        } else {
            const auto found = index.many.find(wanted);
            if (found != index.many.end()) out.assign(found->second.begin(), found->second.end());
        }
        // The index holds every row with a value in this column, so a miss is final and needs no
        // scan.
        return out;
    }
    const std::string name = key(column);
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        const Json &row = table.slots[slot];
        if (row.is_null()) continue;
        const auto found = row.find(name);
        // The scan compares the same text form that the index lookup uses, so both ways agree on
        // what is equal.
        if (found != row.end() && !found->is_null() && indexText(*found) == wanted) out.push_back(slot);
    }
    return out;
}

// The pointer leads into the slot vector: an insert can move the storage and an update or delete
// changes the slot, so use it before the next write to this table.
const Json *RestTables::rowById(const QString &table, const Json &id) const {
    const TableDef &def = tableSpec(table);
    const std::vector<std::size_t> slots = slotsWhere(def, QStringLiteral("id"), id);
    return slots.empty() ? nullptr : &storeOf(def).slots[slots.front()];
}

// Returns candidates, narrowed by at most one filter or by row security's columns, never by both.
// The caller still has to apply the rest: gathered names the filter the slots already meet, and
// admitted says that row security is already met.
std::vector<std::size_t> RestTables::reach(const Context &context, const TableDef &def, const std::vector<RestFilter> &filters,
                                           const ReadGate *gate, bool *admitted, const RestFilter **gathered) const {
    if (admitted != nullptr) *admitted = false;
    if (gathered != nullptr) *gathered = nullptr;
    if (context.caller.kind == Caller::Kind::Anonymous) return {};
    const Table &table = storeOf(def);
    const auto indexOn = [&](const QString &column) -> const Index * {
        for (const Index &index : table.indexes) {
            if (index.columns.size() == 1 && index.columns.front() == column) return &index;
        }
        return nullptr;
    };
    // Values looked up in one index.
    struct Lookup {
        const Index *index = nullptr;
        QStringList values;
    };
    // How many slots lookups find, counted before any is gathered.
    const auto count = [](const std::vector<Lookup> &lookups) {
        // A slot found by two lookups counts twice, so this is an upper bound, which is enough to
        // compare ways.
        std::size_t found = 0;
        for (const Lookup &lookup : lookups) {
            for (const QString &value : lookup.values) {
                const std::string wanted = value.toStdString();
                if (lookup.index->unique) {
                    found += lookup.index->one.count(wanted);
                } else {
                    const auto slots = lookup.index->many.find(wanted);
                    if (slots != lookup.index->many.end()) found += slots->second.size();
                }
            }
        }
        return found;
    };
    // The slots lookups find, in table order, each once.
    const auto gather = [](const std::vector<Lookup> &lookups) {
        std::vector<std::size_t> slots;
        std::size_t values = 0;
        for (const Lookup &lookup : lookups) {
            for (const QString &value : lookup.values) {
                ++values;
                const std::string wanted = value.toStdString();
                if (lookup.index->unique) {
                    const auto found = lookup.index->one.find(wanted);
                    if (found != lookup.index->one.end()) slots.push_back(found->second);
                } else {
                    const auto found = lookup.index->many.find(wanted);
                    if (found != lookup.index->many.end()) slots.insert(slots.end(), found->second.begin(), found->second.end());
                }
            }
        }
        // One value gives slots that are already ascending and distinct. Several can overlap: 2
        // and 9 from one lookup with 2 and 5 from another become 2, 5, 9.
        if (values > 1) {
            std::sort(slots.begin(), slots.end());
            slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        }
        return slots;
    };
    // The narrowest equality filter that an index serves.
    std::vector<Lookup> byFilter;
    // Points into the caller's filters, so what gathered receives lives no longer than that
    // vector.
    const RestFilter *filterUsed = nullptr;
    std::size_t byFilterCount = 0;
    for (const RestFilter &filter : filters) {
        const auto equal = filter.equalities();
        if (!equal) continue;
        const ColumnDef *column = def.column(equal->first);
        // Only types whose stored text is the filter's canonical text.
        if (column == nullptr || !(column->type == ColumnType::Uuid || column->type == ColumnType::Text ||
                                   column->type == ColumnType::Integer)) {
            continue;
        }
        const Index *index = indexOn(equal->first);
        if (index == nullptr) continue;
        std::vector<Lookup> lookups{{index, equal->second}};
        const std::size_t found = count(lookups);
        // With 400 rows for one filter and 1 for the next, the second wins; on a tie the earlier
        // one stays.
        if (filterUsed == nullptr || found < byFilterCount) {
            byFilter = std::move(lookups);
            filterUsed = &filter;
            byFilterCount = found;
        }
    }
    // Every row row security lets a signed-in user reach, through the indexes on the columns it
    // compares with what the user is: the user's companies, the user's own rows, the profiles of
    // the user's fellow members. A user of a small company beside a large one, or of none, looks
    // at the rows of neither, whatever the request filters on (another company's id, a parent of
    // another company).
    std::optional<std::vector<Lookup>> bySecurity;
    bool securityAdmits = false;
    if (context.caller.kind == Caller::Kind::User) {
        std::vector<Lookup> lookups;
        // If one needed column has no index, the other lookups would miss rows, so the whole list
        // is dropped rather than used in part.
        bool indexed = true;
        const auto lookUp = [&](const char *column, QStringList values) {
            const Index *index = indexOn(QString::fromLatin1(column));
            if (index == nullptr) indexed = false;
            lookups.push_back({index, std::move(values)});
        };
        QStringList companies;
        for (const auto &[company, role] : context.roles) companies << company;
        switch (def.scope) {
        case RowScope::Company: {
            // A company's rows all carry its id, so where the caller's role there reads every row,
            // its index entry is what the read may answer, without a look at each row.
            const bool gated = gate != nullptr && gate->byCompany &&
                               std::none_of(gate->companies.begin(), gate->companies.end(),
                                            [](const ReadGate::Company &company) { return company.ownRowsOnly; });
            // A single company where the caller reads only their own rows rules this out for all
            // of them: its index entry would include rows to be withheld. The companies from the
            // roles are then looked up instead and admitted stays false.
            if (gated) {
                companies.clear();
                for (const ReadGate::Company &company : gate->companies) companies << QString::fromStdString(company.id);
            }
            lookUp("company_id", companies);
            securityAdmits = gated;
            break;
        }
        case RowScope::CompanyRow:
            for (const QString &company : context.suspended) companies << company;
            lookUp("id", companies);
            break;
        case RowScope::Membership:
            // The two lookups add up, so the user's own memberships are found even in a company
            // missing from the roles.
            lookUp("user_id", {context.caller.userId});
            lookUp("company_id", companies);
            break;
        case RowScope::Profile: {
            QStringList users{context.caller.userId};
            for (const QString &user : context.coMembers) users << user;
            lookUp("id", users);
            break;
        }
        case RowScope::OwnUser: lookUp("user_id", {context.caller.userId}); break;
        case RowScope::Operator:
            // The service's operators read every row; nobody else any.
            if (context.isOperator) indexed = false;
            break;
        case RowScope::Internal: break;
        }
        // An empty list differs from none: for internal tables, and operator tables read by anyone
        // else, it yields no rows, whereas no list at all leaves a filter or the full scan.
        if (indexed) bySecurity = std::move(lookups);
    }
    std::vector<std::size_t> slots;
    // If the filter finds 3 rows and security 40, the filter's are taken; at 5000 against 40,
    // security's are. The filter's way leaves admitted false, since its rows may belong to any
    // company.
    if (filterUsed != nullptr && (!bySecurity || byFilterCount <= count(*bySecurity))) {
        slots = gather(byFilter);
        if (gathered != nullptr) *gathered = filterUsed;
    } else if (bySecurity) {
        slots = gather(*bySecurity);
        if (admitted != nullptr) *admitted = securityAdmits;
    } else {
        // Reached when neither an indexed filter nor a security list can narrow the read; the live
        // count is the exact size, as null slots are skipped.
        slots.reserve(table.live);
        for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
            if (!table.slots[slot].is_null()) slots.push_back(slot);
        }
    }
    _rowsLookedAt += slots.size();
    return slots;
}

} // namespace tesmaro::test
