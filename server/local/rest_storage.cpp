#include "server/local/rest_tables.h"

#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"

#include <algorithm>
#include <QSet>

namespace tesmaro::test {

using namespace rest;

RestTables::Table &RestTables::storeOf(const TableDef &def) const {
    Table &table = _tables[def.name];
    if (!table.indexed) buildIndexes(def, table);
    return table;
}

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
    add(def.primaryKey, true, def.name + QStringLiteral("_pkey"));
    for (const QStringList &columns : def.unique) {
        add(columns, true, def.name + u'_' + columns.join(u'_') + QStringLiteral("_key"));
    }
    // Rows are looked up by id, by company, by user and along every foreign key.
    QStringList looked{QStringLiteral("id"), QStringLiteral("company_id"), QStringLiteral("user_id")};
    for (const ForeignKey &foreign : def.foreignKeys) looked << foreign.column;
    for (const QString &column : looked) {
        if (def.column(column) == nullptr) continue;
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

void RestTables::indexRow(Table &table, const Json &row, std::size_t slot) {
    ++table.version;
    for (Index &index : table.indexes) {
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        if (index.unique) {
            index.one.emplace(*rowKey, slot);
        } else {
            std::vector<std::size_t> &slots = index.many[*rowKey];
            if (slots.empty() || slots.back() < slot) {
                slots.push_back(slot);
            } else {
                const auto at = std::lower_bound(slots.begin(), slots.end(), slot);
                if (at == slots.end() || *at != slot) slots.insert(at, slot);
            }
        }
    }
}

void RestTables::unindexRow(Table &table, const Json &row, std::size_t slot) {
    ++table.version;
    for (Index &index : table.indexes) {
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        if (index.unique) {
            const auto found = index.one.find(*rowKey);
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
    const std::size_t slot = table.slots.size();
    table.slots.push_back(std::move(row));
    indexRow(table, table.slots[slot], slot);
    ++table.live;
    txn.undo.push_back({def.name, slot, nullptr, true});
    return slot;
}

void RestTables::replaceRow(Txn &txn, const TableDef &def, std::size_t slot, Json row, bool reveal) {
    refuseInReadOnly(txn, "UPDATE");
    Table &table = storeOf(def);
    claimKeys(def, table, row, slot, reveal);
    unindexRow(table, table.slots[slot], slot);
    txn.undo.push_back({def.name, slot, std::move(table.slots[slot]), false});
    table.slots[slot] = std::move(row);
    indexRow(table, table.slots[slot], slot);
}

void RestTables::eraseRow(Txn &txn, const TableDef &def, std::size_t slot) {
    refuseInReadOnly(txn, "DELETE");
    Table &table = storeOf(def);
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
        return out;
    }
    const std::string name = key(column);
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        const Json &row = table.slots[slot];
        if (row.is_null()) continue;
        const auto found = row.find(name);
        if (found != row.end() && !found->is_null() && indexText(*found) == wanted) out.push_back(slot);
    }
    return out;
}

const Json *RestTables::rowById(const QString &table, const Json &id) const {
    const TableDef &def = tableSpec(table);
    const std::vector<std::size_t> slots = slotsWhere(def, QStringLiteral("id"), id);
    return slots.empty() ? nullptr : &storeOf(def).slots[slots.front()];
}

std::vector<std::size_t> RestTables::reach(const Context &context, const TableDef &def, const std::vector<RestFilter> &filters,
                                           const ReadGate *gate, bool *admitted, const RestFilter **gathered) const {
    if (admitted != nullptr) *admitted = false;
    if (gathered != nullptr) *gathered = nullptr;
    const Table &table = storeOf(def);
    const auto indexOn = [&](const QString &column) -> const Index * {
        for (const Index &index : table.indexes) {
            if (index.columns.size() == 1 && index.columns.front() == column) return &index;
        }
        return nullptr;
    };
    const auto gather = [](const Index &index, const QStringList &values) {
        std::vector<std::size_t> slots;
        for (const QString &value : values) {
            const std::string wanted = value.toStdString();
            if (index.unique) {
                const auto found = index.one.find(wanted);
                if (found != index.one.end()) slots.push_back(found->second);
            } else {
                const auto found = index.many.find(wanted);
                if (found != index.many.end()) slots.insert(slots.end(), found->second.begin(), found->second.end());
            }
        }
        if (values.size() > 1) {
            std::sort(slots.begin(), slots.end());
            slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        }
        return slots;
    };
    // How many slots an index finds for these values, counted before any is gathered: the
    // narrowest equality is the only one gathered (a company's index alone can hold every row).
    const auto count = [](const Index &index, const QStringList &values) {
        std::size_t found = 0;
        for (const QString &value : values) {
            const std::string wanted = value.toStdString();
            if (index.unique) {
                found += index.one.count(wanted);
            } else {
                const auto slots = index.many.find(wanted);
                if (slots != index.many.end()) found += slots->second.size();
            }
        }
        return found;
    };
    const Index *narrowest = nullptr;
    const RestFilter *narrowestFilter = nullptr;
    QStringList narrowestValues;
    std::size_t narrowestCount = 0;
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
        const std::size_t found = count(*index, equal->second);
        if (narrowest == nullptr || found < narrowestCount) {
            narrowest = index;
            narrowestFilter = &filter;
            narrowestValues = equal->second;
            narrowestCount = found;
        }
    }
    std::optional<std::vector<std::size_t>> best;
    if (context.caller.kind == Caller::Kind::Anonymous) return {};
    if (narrowest != nullptr) {
        best = gather(*narrowest, narrowestValues);
        if (gathered != nullptr) *gathered = narrowestFilter;
    }
    if (!best && context.caller.kind == Caller::Kind::User) {
        // Row security limits a user to the rows of their companies, or their own.
        QStringList values;
        const Index *index = nullptr;
        if (def.scope == RowScope::Company) {
            index = indexOn(QStringLiteral("company_id"));
            // A company's rows all carry its id, so where the caller's role there reads every row,
            // its index entry is what the read may answer, without a look at each row.
            const bool gated = gate != nullptr && gate->byCompany &&
                               std::none_of(gate->companies.begin(), gate->companies.end(),
                                            [](const ReadGate::Company &company) { return company.ownRowsOnly; });
            if (gated) {
                for (const ReadGate::Company &company : gate->companies) values << QString::fromStdString(company.id);
            } else {
                for (const auto &[company, role] : context.roles) values << company;
            }
            if (admitted != nullptr) *admitted = gated && index != nullptr;
        } else if (def.scope == RowScope::OwnUser) {
            index = indexOn(QStringLiteral("user_id"));
            values << context.caller.userId;
        }
        if (index != nullptr) best = gather(*index, values);
        if (index != nullptr && values.size() > 1) std::sort(best->begin(), best->end());
    }
    if (best) return std::move(*best);
    std::vector<std::size_t> all;
    all.reserve(table.live);
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        if (!table.slots[slot].is_null()) all.push_back(slot);
    }
    return all;
}

} // namespace tesmaro::test
