#include "server/local/rest_tables.h"

#include "server/local/company_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"

#include <QUuid>

#include <algorithm>

namespace tesmaro::test {

using namespace rest;

namespace {

// The trigger of the tables that keep the time of each column's last edit ("edited_at"): an
// update that carries its edit's time ("updated_at") and not the times themselves stamps every
// column it sets with that time.
void stampEdits(const TableDef &table, const Json &values, Json &row) {
    const ColumnDef *times = table.column(QStringLiteral("edited_at"));
    if (times == nullptr || times->type != ColumnType::Json || values.contains("edited_at")) return;
    const auto at = values.find("updated_at");
    if (at == values.end() || at->is_null()) return;
    Json edited = row.value("edited_at", Json());
    if (!edited.is_object()) edited = Json::object();
    for (const auto &[name, value] : values.items()) {
        if (name != "updated_at") edited[name] = *at;
    }
    row["edited_at"] = edited;
}

// The database's trigger that keeps edit times the backend's, on the tables that keep the time of
// each column's last edit: a row's "updated_at" and the times in its "edited_at", where a write
// sets them, are times (22007 for anything else, an infinity or a time before the program existed
// included) and no later than the transaction's (a later one counts as that: the moment the edit
// arrived). It runs before the trigger that stamps the columns with the row's time.
Json keptEditTimes(const TableDef &table, const QString &now, Json values, const Json *before) {
    const ColumnDef *times = table.column(QStringLiteral("edited_at"));
    if (times == nullptr || times->type != ColumnType::Json) return values;
    const auto sets = [&](const char *column) {
        const auto given = values.find(column);
        return given != values.end() && (before == nullptr || valueOf(*before, QString::fromLatin1(column)) != *given);
    };
    if (sets("updated_at")) values["updated_at"] = editTime(values["updated_at"], now);
    if (sets("edited_at") && values["edited_at"].is_object()) {
        for (auto &[name, at] : values["edited_at"].items()) at = editTime(at, now);
    }
    return values;
}

// The columns that columns= names, taken from a body object; one it lacks is null when asked.
Json chosenColumns(const Json &object, const QStringList &columns, bool missingAsNull) {
    Json chosen = Json::object();
    for (const QString &column : columns) {
        const std::string name = key(column);
        if (object.contains(name)) {
            chosen[name] = object[name];
        } else if (missingAsNull) {
            chosen[name] = nullptr;
        }
    }
    return chosen;
}

// 42501 for a write the database's triggers refuse.
RestRefusal refusedChange(const QString &message) {
    return {QStringLiteral("42501"), message};
}

// A row sealed now (its seal column set by this write) names one of the columns it must name.
void checkSealing(const TableDef &table, const Json *before, const Json &row) {
    if (table.sealColumn.isEmpty() || table.sealingNeedsOneOf.isEmpty() || valueOf(row, table.sealColumn).is_null()) return;
    if (before != nullptr && !valueOf(*before, table.sealColumn).is_null()) return;
    const bool named = std::any_of(table.sealingNeedsOneOf.begin(), table.sealingNeedsOneOf.end(), [&](const QString &column) {
        const Json value = valueOf(row, column);
        return table.sealingNames ? table.sealingNames(column, value) : !value.is_null();
    });
    if (!named) {
        throw RestRefusal(QStringLiteral("23502"),
                          QStringLiteral("a row of table \"%1\" whose %2 is set names one of %3")
                              .arg(table.name, table.sealColumn, table.sealingNeedsOneOf.join(QStringLiteral(", "))));
    }
}

// A stored value as the database prints it in an error's detail, null as "null", cut after 64
// bytes (never inside a character) with "..." after it.
QString printedValue(const ColumnDef &column, const Json &value) {
    QByteArray text;
    if (value.is_null()) {
        text = "null";
    } else if (column.type == ColumnType::Json) {
        text = QByteArray::fromStdString(jsonbText(value));
    } else if (value.is_boolean()) {
        text = value.get<bool>() ? "t" : "f";
    } else if (value.is_string()) {
        text = QByteArray::fromStdString(value.get<std::string>());
        // Stored as "2026-03-04T05:06:07.123+00:00", printed in the session's zone, UTC.
        if (column.type == ColumnType::Timestamp) text.replace('T', ' ').replace("+00:00", "+00");
    } else {
        text = QByteArray::fromStdString(value.dump());
    }
    constexpr qsizetype kMost = 64;
    if (text.size() <= kMost) return QString::fromUtf8(text);
    qsizetype cut = kMost;
    while (cut > 0 && !startsCharacter(text[cut])) --cut;
    return QString::fromUtf8(text.left(cut)) + QStringLiteral("...");
}

// What the database tells of a row that breaks a constraint, to a caller row security does not
// apply to: its values in the table's order.
QString failingRow(const TableDef &table, const Json &row) {
    QStringList values;
    for (const ColumnDef &column : table.columns) values << printedValue(column, valueOf(row, column.name));
    return QStringLiteral("Failing row contains (%1).").arg(values.join(QStringLiteral(", ")));
}

} // namespace

// The rules the database keeps with triggers, for a write through a request of any caller; in
// one place, and applied where the database applies them: after the row is made and before row
// security checks it.
void RestTables::applyWriteRules(const Context &context, const TableDef &table, const Json *before, Json &row) const {
    if (before == nullptr) {
        if (!table.callerColumn.isEmpty() && context.caller.kind == Caller::Kind::User) {
            row[key(table.callerColumn)] = context.caller.userId.toStdString();
        }
        checkSealing(table, nullptr, row);
        return;
    }
    const auto changed = [&](const QString &column) { return valueOf(*before, column) != valueOf(row, column); };
    for (const QString &column : table.fixedColumns) {
        if (changed(column)) {
            throw refusedChange(QStringLiteral("column \"%1\" of table \"%2\" cannot be changed").arg(column, table.name));
        }
    }
    if (context.caller.kind != Caller::Kind::Service) {
        for (const QString &column : table.backendColumns) {
            if (changed(column)) {
                throw refusedChange(QStringLiteral("column \"%1\" of table \"%2\" is not changed by a request").arg(column, table.name));
            }
        }
    }
    if (table.name == QLatin1String("quotes")) keepQuoteAmounts(context, *before, row);
    if (!table.sealColumn.isEmpty() && !valueOf(*before, table.sealColumn).is_null()) {
        bool opened = false;
        for (const ColumnDef &column : table.columns) {
            if (table.stillChangeable.contains(column.name) || !changed(column.name)) continue;
            if (!table.openWhileSealed.contains(column.name)) {
                throw refusedChange(QStringLiteral("a row of table \"%1\" whose %2 is set cannot be changed").arg(table.name, table.sealColumn));
            }
            opened = true;
        }
        if (opened && valueOf(row, table.sealedNeeds).is_null()) {
            throw notNullViolation(table.name, table.sealedNeeds);
        }
    }
    checkSealing(table, before, row);
}

// What the database's triggers make after a write: a measurement sent to the office tells the
// office roles of its company (all but the sender) with a notification "measurement_sent".
void RestTables::raiseEvents(Txn &txn, const Context &context, const TableDef &table, const Json *before, const Json &after) {
    if (table.name != QLatin1String("visits") || valueOf(after, QStringLiteral("kind")) != Json("measurement")) return;
    if (valueOf(after, QStringLiteral("sent_at")).is_null()) return;
    if (before != nullptr && !valueOf(*before, QStringLiteral("sent_at")).is_null()) return;
    const Json company = valueOf(after, QStringLiteral("company_id"));
    // Whom it measured, for the program to word the notification in each reader's language.
    QString contact = textOf(valueOf(after, QStringLiteral("contact_name"))).trimmed();
    if (contact.isEmpty()) contact = textOf(valueOf(after, QStringLiteral("address"))).trimmed();
    const TableDef &notifications = tableSpec(QStringLiteral("notifications"));
    for (const Json &member : rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), company)) {
        const QString user = textOf(valueOf(member, QStringLiteral("user_id")));
        if (valueOf(member, QStringLiteral("is_active")) != Json(true) ||
            !roles::kMeasurementReaders.contains(textOf(valueOf(member, QStringLiteral("role")))) ||
            (context.caller.kind == Caller::Kind::User && user == context.caller.userId)) {
            continue;
        }
        Json row = newRow(txn, notifications,
                          Json{{"user_id", user.toStdString()},
                               {"company_id", company},
                               {"kind", "measurement_sent"},
                               {"title", "Measurement sent"},
                               {"body", QStringLiteral("The measurement of %1 was sent to the office.")
                                            .arg(contact.isEmpty() ? QStringLiteral("a customer") : contact)
                                            .toStdString()},
                               {"data",
                                {{"visit_id", valueOf(after, QStringLiteral("id"))},
                                 {"contact", contact.isEmpty() ? Json() : Json(contact.toStdString())}}}});
        txn.inserted.emplace_back(notifications.name, appendRow(txn, notifications, std::move(row), true));
    }
}

Json RestTables::castValues(const TableDef &table, Json values) const {
    Json cast = Json::object();
    for (auto &&[name, value] : values.items()) {
        const ColumnDef *column = table.column(QString::fromStdString(name));
        if (column == nullptr) {
            throw badRequest(QStringLiteral("PGRST204"),
                             QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                                 .arg(QString::fromStdString(name), table.name));
        }
        cast[name] = castValue(*column, std::move(value));
    }
    return cast;
}

Json RestTables::newRow(const Txn &txn, const TableDef &table, Json values) const {
    Json row = Json::object();
    for (const ColumnDef &column : table.columns) {
        const std::string name = key(column.name);
        const auto given = values.find(name);
        if (given != values.end()) {
            row[name] = std::move(*given);
            continue;
        }
        switch (column.generated) {
        case Generated::None: row[name] = castValue(column, column.defaultValue); break;
        case Generated::Uuid: row[name] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); break;
        case Generated::Now: row[name] = txn.now.toStdString(); break;
        case Generated::Today: row[name] = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString(); break;
        case Generated::Token: row[name] = randomToken().toStdString(); break;
        // Given by keepNumbers() once the row is proposed, as the database's trigger does.
        case Generated::Number: row[name] = nullptr; break;
        }
    }
    return row;
}

void RestTables::checkNotNull(const TableDef &table, const Json &row, bool reveal) const {
    for (const ColumnDef &column : table.columns) {
        if (!column.notNull || !valueOf(row, column.name).is_null()) continue;
        // Under row security the database shows none of the row.
        throw notNullViolation(table.name, column.name, reveal ? Json(failingRow(table, row).toStdString()) : Json());
    }
    // The check constraints come next, as the database checks them after the not-null ones.
    checkColumns(table, row);
}

void RestTables::checkParents(const TableDef &table, const Json &row, bool reveal) const {
    for (const ForeignKey &foreign : table.foreignKeys) {
        const Json value = valueOf(row, foreign.column);
        if (value.is_null() || rowById(foreign.target, value) != nullptr) continue;
        // Under row security the database names no key values.
        throw missingParent(table.name, foreign.column,
                            reveal ? Json((refusalDetail({foreign.column}, {textOf(value)})
                                           + QStringLiteral(" is not present in table \"%1\".").arg(foreign.target))
                                              .toStdString())
                                   : Json());
    }
}

void RestTables::checkParentCompanies(const Context &context, const TableDef &table, const Json &row) const {
    if (context.caller.kind != Caller::Kind::User) return;
    // Foreign keys ignore row security: without this a member could hang rows under another
    // company's parent. The parent need not be one the writer reads (a field worker saves the
    // visit of a customer it does not read); another company's parent is refused as a missing
    // one, so that the refusal tells nothing of it.
    const bool ownCompany = table.column(QStringLiteral("company_id")) != nullptr;
    for (const ForeignKey &foreign : table.foreignKeys) {
        const Json value = valueOf(row, foreign.column);
        if (value.is_null()) continue;
        const TableDef &parentDef = tableSpec(foreign.target);
        if (parentDef.scope == RowScope::Company) {
            if (!ownCompany) continue;
            const Json *parent = rowById(foreign.target, value);
            if (parent == nullptr || valueOf(*parent, QStringLiteral("company_id")) != valueOf(row, QStringLiteral("company_id"))) {
                throw rowSecurity(table);
            }
        } else if (parentDef.scope == RowScope::CompanyRow) {
            const Json *parent = rowById(foreign.target, value);
            if (parent != nullptr && !mayRead(context, parentDef, *parent)) throw rowSecurity(table);
        }
    }
}

void RestTables::deleteRows(Txn &txn, const TableDef &table, std::vector<std::size_t> slots, bool reveal) {
    if (slots.empty()) return;
    Table &store = storeOf(table);
    // From the last slot down: each leaves its indexes' slot lists from their end.
    std::sort(slots.begin(), slots.end(), std::greater<>());
    std::vector<Json> ids;
    for (const std::size_t slot : slots) {
        keepToStatementTime();
        if (store.slots[slot].is_null()) continue;
        const Json id = valueOf(store.slots[slot], QStringLiteral("id"));
        if (!id.is_null()) ids.push_back(id);
        eraseRow(txn, table, slot);
    }
    if (ids.empty()) return;
    for (const TableDef &child : _schema) {
        for (const ForeignKey &foreign : child.foreignKeys) {
            if (foreign.target != table.name) continue;
            std::vector<std::size_t> referring;
            for (const Json &id : ids) {
                const std::vector<std::size_t> found = slotsWhere(child, foreign.column, id);
                referring.insert(referring.end(), found.begin(), found.end());
            }
            if (referring.empty()) continue;
            std::sort(referring.begin(), referring.end());
            referring.erase(std::unique(referring.begin(), referring.end()), referring.end());
            Table &children = storeOf(child);
            switch (foreign.onDelete) {
            case ForeignKey::OnDelete::Restrict:
                throw RestRefusal(QStringLiteral("23503"),
                    QStringLiteral("update or delete on table \"%1\" violates foreign key constraint \"%2_%3_fkey\" on table \"%2\"")
                        .arg(table.name, child.name, foreign.column),
                    reveal ? Json((refusalDetail({QStringLiteral("id")}, {textOf(valueOf(children.slots[referring[0]], foreign.column))})
                                   + QStringLiteral(" is still referenced from table \"%1\".").arg(child.name))
                                      .toStdString())
                           : Json());
            case ForeignKey::OnDelete::Cascade: deleteRows(txn, child, referring, reveal); break;
            case ForeignKey::OnDelete::SetNull: {
                for (const std::size_t slot : referring) {
                    Json changed = children.slots[slot];
                    changed[key(foreign.column)] = nullptr;
                    // The foreign key's action runs as the table's owner, whom row security spares.
                    checkNotNull(child, changed, true);
                    replaceRow(txn, child, slot, std::move(changed), reveal);
                }
                break;
            }
            }
        }
    }
}

HttpResponse RestTables::write(Txn &txn, const Context &context, const Query &query, const HttpRequest &request) {
    const TableDef &table = tableSpec(query.table);
    Json body = request.json();
    if (body.is_discarded() || !(body.is_object() || body.is_array())) {
        throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    std::vector<Json> incoming;
    if (body.is_array()) {
        incoming.reserve(body.size());
        for (Json &row : body) incoming.push_back(std::move(row));
    } else {
        incoming.push_back(std::move(body));
    }
    if (query.columns) {
        // columns= names what is inserted: other keys are ignored, a missing one is null (or its
        // default with Prefer: missing=default).
        const bool defaults = query.prefer.contains(QStringLiteral("missing=default"));
        for (Json &row : incoming) {
            if (!row.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
            row = chosenColumns(row, *query.columns, !defaults);
        }
    } else {
        // A bulk insert takes its columns from the objects; they must all name the same ones (an
        // object's keys are distinct: as many, each in the first, are the same).
        const Json *first = nullptr;
        for (const Json &row : incoming) {
            keepToStatementTime();
            if (!row.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
            if (first == nullptr) first = &row;
            bool same = row.size() == first->size();
            for (auto each = row.begin(); same && each != row.end(); ++each) same = first->contains(each.key());
            if (!same) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
        }
    }
    const bool merge = query.prefer.contains(QStringLiteral("resolution=merge-duplicates"));
    const bool ignore = query.prefer.contains(QStringLiteral("resolution=ignore-duplicates"));
    const QStringList conflict = query.onConflict.isEmpty() ? table.primaryKey : query.onConflict;
    if (merge || ignore) {
        const auto sameSet = [&](const QStringList &columns) {
            return QSet<QString>(columns.begin(), columns.end()) == QSet<QString>(conflict.begin(), conflict.end());
        };
        if (!sameSet(table.primaryKey) && std::none_of(table.unique.begin(), table.unique.end(), sameSet)) {
            throw badRequest(QStringLiteral("42P10"),
                             QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
        }
    }
    const bool upsert = merge || ignore;
    const bool reveal = context.caller.kind == Caller::Kind::Service;
    Table &store = storeOf(table);
    std::set<std::size_t> statement; // the rows this request inserted or merged into
    std::vector<std::size_t> touched;
    bool insertedAny = false;
    for (Json &raw : incoming) {
        keepToStatementTime();
        const Json values = keptEditTimes(table, txn.now, castValues(table, std::move(raw)), nullptr);
        refuseNumbers(context.caller, table, values, nullptr);
        Json proposed = newRow(txn, table, values);
        keepNumbers(txn, table, proposed);
        applyWriteRules(context, table, nullptr, proposed);
        if (!mayWrite(context, table, proposed, table.insert)) throw rowSecurity(table);
        // An upsert reads the row it may conflict with: its writer must be allowed to see it,
        // whether the row exists or not.
        if (upsert && !mayRead(context, table, proposed)) throw rowSecurity(table);
        // Row security (the parents' company included) comes before the row's constraints.
        checkParentCompanies(context, table, proposed);
        checkNotNull(table, proposed, reveal);
        const std::optional<std::size_t> existing = upsert ? findUnique(table, conflict, proposed) : std::nullopt;
        if (existing) {
            if (ignore) continue;
            if (statement.count(*existing) != 0) {
                throw RestRefusal(QStringLiteral("21000"),
                                  QStringLiteral("ON CONFLICT DO UPDATE command cannot affect row a second time"), nullptr,
                                  "Ensure that no rows proposed for insertion within the same command have duplicate constrained values.");
            }
            // The row that is there must be one the user may change, and stay one.
            const Json &current = store.slots[*existing];
            if (!mayRead(context, table, current) || !mayWrite(context, table, current, table.update)) {
                throw rowSecurity(table);
            }
            Json merged = current;
            for (const auto &[name, value] : values.items()) merged[name] = value;
            stampEdits(table, values, merged);
            applyWriteRules(context, table, &current, merged);
            if (!mayWrite(context, table, merged, table.update) || !mayRead(context, table, merged)) {
                throw rowSecurity(table);
            }
            checkParentCompanies(context, table, merged);
            checkNotNull(table, merged, reveal);
            checkParents(table, merged, reveal);
            const Json was = current;
            replaceRow(txn, table, *existing, std::move(merged), reveal);
            raiseEvents(txn, context, table, &was, store.slots[*existing]);
            statement.insert(*existing);
            touched.push_back(*existing);
        } else {
            checkParents(table, proposed, reveal);
            const std::size_t slot = appendRow(txn, table, std::move(proposed), reveal);
            txn.inserted.emplace_back(table.name, slot);
            raiseEvents(txn, context, table, nullptr, store.slots[slot]);
            statement.insert(slot);
            touched.push_back(slot);
            insertedAny = true;
        }
    }
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    std::vector<const Json *> affected;
    if (representation) {
        // Answering the rows reads them: each must be one the writer may see.
        for (const std::size_t slot : touched) {
            if (!mayRead(context, table, store.slots[slot])) throw rowSecurity(table);
            affected.push_back(&store.slots[slot]);
        }
    }
    // A merging upsert that inserted nothing created nothing; one that ignores duplicates is
    // answered 201 whatever it inserted, as the hosted REST service answers it.
    const int status = merge && !insertedAny ? 200 : 201;
    HttpResponse response = representation ? represent(txn, context, query, affected, status) : HttpResponse::empty(status);
    response.headers.append({"Content-Range", contentRange(0, 0, query.countWanted ? std::optional(touched.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::change(Txn &txn, const Context &context, const Query &query, const HttpRequest &request) {
    const TableDef &table = tableSpec(query.table);
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"));
    const Json body = request.json();
    if (body.is_discarded() || !body.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    const Json values = castValues(table, query.columns ? chosenColumns(body, *query.columns, false) : body);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    const bool reveal = context.caller.kind == Caller::Kind::Service;
    Table &store = storeOf(table);
    std::vector<Json> affected;
    for (const std::size_t slot : reach(context, table, query.filters)) {
        keepToStatementTime();
        const Json &row = store.slots[slot];
        // Rows the user may not see or change are not reached; that is no error.
        if (!matchesAll(query.filters, row) || !mayRead(context, table, row) || !mayWrite(context, table, row, table.update)) {
            continue;
        }
        const Json kept = keptEditTimes(table, txn.now, values, &row);
        refuseNumbers(context.caller, table, kept, &row);
        Json changed = row;
        for (const auto &[name, value] : kept.items()) changed[name] = value;
        stampEdits(table, kept, changed);
        applyWriteRules(context, table, &row, changed);
        if (!mayWrite(context, table, changed, table.update)) throw rowSecurity(table);
        if (representation && !mayRead(context, table, changed)) throw rowSecurity(table);
        checkParentCompanies(context, table, changed);
        checkNotNull(table, changed, reveal);
        checkParents(table, changed, reveal);
        const Json was = row;
        replaceRow(txn, table, slot, std::move(changed), reveal);
        raiseEvents(txn, context, table, &was, store.slots[slot]);
        affected.push_back(store.slots[slot]);
    }
    HttpResponse response = representation ? represent(txn, context, query, affected, 200) : HttpResponse::empty(204);
    response.headers.append({"Content-Range", contentRange(0, affected.size(), query.countWanted ? std::optional(affected.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::erase(Txn &txn, const Context &context, const Query &query) {
    const TableDef &table = tableSpec(query.table);
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"));
    std::vector<std::size_t> slots;
    std::vector<Json> affected;
    const Table &store = storeOf(table);
    for (const std::size_t slot : reach(context, table, query.filters)) {
        keepToStatementTime();
        const Json &row = store.slots[slot];
        if (!matchesAll(query.filters, row) || !mayRead(context, table, row) || !mayWrite(context, table, row, table.remove)) {
            continue;
        }
        // A sealed row (a measurement sent to the office) stays; the backend's own deletions (a
        // company's, with its rows) are no request's.
        if (!table.sealColumn.isEmpty() && !valueOf(row, table.sealColumn).is_null() && context.caller.kind != Caller::Kind::Service) {
            throw refusedChange(QStringLiteral("a row of table \"%1\" whose %2 is set cannot be deleted").arg(table.name, table.sealColumn));
        }
        slots.push_back(slot);
        affected.push_back(row);
    }
    // Represented before the rows go, as the database answers with the deleted rows.
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(txn, context, query, affected, 200) : HttpResponse::empty(204);
    deleteRows(txn, table, slots, context.caller.kind == Caller::Kind::Service);
    response.headers.append({"Content-Range", contentRange(0, 0, query.countWanted ? std::optional(affected.size()) : std::nullopt)});
    return response;
}

} // namespace tesmaro::test
