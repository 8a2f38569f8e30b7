#include "server/local/local_backend.h"

#include "server/local/json_depth.h"
#include "server/local/rest_values.h"
#include "server/local/sign_in_service.h"

#include <algorithm>

namespace tesmaro::test {
namespace {

constexpr auto kAuthState = "auth";

MailOut::Mail codeMail(const SignInService::Mail &mail) {
    const QString what = mail.type == QLatin1String("recovery") ? QStringLiteral("Password reset code")
                                                                 : QStringLiteral("Sign-up code");
    MailOut::Mail out{mail.email, what, {QStringLiteral("%1 for %2: %3").arg(what, mail.email, mail.code)}};
    if (!mail.redirectTo.isEmpty()) out.lines << QStringLiteral("The e-mail would link to %1").arg(mail.redirectTo);
    return out;
}

QString storedText(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Rows written under an earlier schema lose the columns the table no longer has; a row that was
// stored under an id the table is no longer keyed by (cost rows) is stored again under its key.
std::vector<Json> currentRows(const TableDef &table, std::vector<Json> rows, TableStore &store) {
    std::vector<RestTables::Change> moved;
    for (Json &row : rows) {
        if (!row.is_object()) continue;
        Json kept = Json::object();
        for (const auto &[column, value] : row.items()) {
            if (table.column(QString::fromStdString(column)) != nullptr) kept[column] = value;
        }
        if (kept.size() == row.size()) continue;
        if (row.contains("id") && table.primaryKey != QStringList{QStringLiteral("id")}) {
            QStringList key;
            for (const QString &column : table.primaryKey) key << storedText(kept.value(column.toStdString(), Json()));
            moved.push_back({table.name, storedText(row["id"]), nullptr});
            moved.push_back({table.name, key.join(u'|'), kept});
        }
        row = std::move(kept);
    }
    if (!moved.empty()) store.save(moved);
    return rows;
}

// Edit times that earlier versions stored and the backend no longer takes, mended as the hosted
// database's migrations mend them (private.repair_edit_times): a row's time or a column's before
// the program existed, or no time at all, is dropped (the row's becomes null, the column's leaves
// edited_at), so that the next edit sets it; one later than `now`, or infinite, becomes `now`.
// Until then a position holding one refused every edit. The rows are stored so again.
std::vector<Json> withEditTimesMended(const TableDef &table, std::vector<Json> rows, const QString &now, TableStore &store,
                                      const std::function<void(const QString &)> &tell) {
    const ColumnDef *times = table.column(QStringLiteral("edited_at"));
    if (times == nullptr || times->type != ColumnType::Json) return rows;
    std::vector<RestTables::Change> mended;
    for (Json &row : rows) {
        if (!row.is_object()) continue;
        const QString key = rest::keyOf(table, row);
        bool changed = false;
        const auto mend = [&](Json &value, const QString &field) -> bool {
            const std::optional<Json> repaired = rest::repairedEditTime(value, now);
            if (repaired == value) return true;
            changed = true;
            tell(repaired ? QStringLiteral("The stored edit time %1.%2 in the row %3 was later than the backend's clock or infinite: it is now")
                                .arg(table.name, field, key)
                          : QStringLiteral("The stored edit time %1.%2 in the row %3 was before 2024-01-01 or no time: it is dropped")
                                .arg(table.name, field, key));
            if (!repaired) return false;
            value = *repaired;
            return true;
        };
        if (const auto at = row.find("updated_at"); at != row.end() && !at->is_null() && !mend(*at, QStringLiteral("updated_at"))) {
            *at = nullptr;
        }
        if (const auto edited = row.find("edited_at"); edited != row.end() && edited->is_object()) {
            for (auto entry = edited->begin(); entry != edited->end();) {
                entry = mend(entry.value(), QStringLiteral("edited_at.") + QString::fromStdString(entry.key())) ? std::next(entry)
                                                                                                                 : edited->erase(entry);
            }
        }
        if (changed) mended.push_back({table.name, key, row});
    }
    if (!mended.empty()) store.save(mended);
    return rows;
}

// The members of stored rows that were cut for nesting too deep take their column's default
// (null for most), and the rows are stored so again.
std::vector<Json> withDefaultsForCut(const TableDef &table, std::vector<Json> rows,
                                     const std::vector<std::pair<QString, std::vector<std::string>>> &cut, TableStore &store) {
    const std::map<QString, std::vector<std::string>> byKey(cut.begin(), cut.end());
    std::vector<RestTables::Change> repaired;
    for (Json &row : rows) {
        if (!row.is_object()) continue;
        const QString key = rest::keyOf(table, row);
        const auto found = byKey.find(key);
        if (found == byKey.end()) continue;
        for (const std::string &member : found->second) {
            const ColumnDef *column = table.column(QString::fromStdString(member));
            row[member] = column == nullptr ? Json() : column->defaultValue;
        }
        repaired.push_back({table.name, key, row});
    }
    if (!repaired.empty()) store.save(repaired);
    return rows;
}

// Costs that an earlier data file kept where they no longer belong: the costs of add-on lines in
// the positions, which every role with quotes reads, and the planned cost 0 that stood for an
// unknown one, which the roles seeing costs now price themselves. Stored so again.
std::vector<Json> withoutStaleCosts(const TableDef &table, std::vector<Json> rows, TableStore &store) {
    std::vector<RestTables::Change> mended;
    for (Json &row : rows) {
        if (!row.is_object()) continue;
        bool changed = false;
        if (table.name == QLatin1String("quote_items") && row.value("extras", Json()).is_array()) {
            for (Json &line : row["extras"]) changed = (line.is_object() && line.erase("cost") > 0) || changed;
        } else if (table.name == QLatin1String("quote_item_costs") && row.value("unit_cost", Json()) == Json(0)) {
            row["unit_cost"] = nullptr;
            changed = true;
        }
        if (changed) mended.push_back({table.name, rest::keyOf(table, row), row});
    }
    if (!mended.empty()) store.save(mended);
    return rows;
}

} // namespace

LocalBackend::LocalBackend(Options options)
    : _options(std::move(options)), _store(std::make_unique<TableStore>(_options.dataFile)) {
    RestTables &tables = _backend.tables();
    // A program that runs for months keeps nothing per call; a test may ask to read it back.
    _backend.setKeepRecords(_options.keepRecords);
    _mail.setKeepSent(_options.keepRecords);
    const auto tell = [this](const QString &line) {
        if (_options.print) _options.print(line);
    };
    // Values nested deeper than any backend takes in, which a file written before the limit may
    // hold: no request could have them either, and each ended the program when it was read.
    std::map<QString, std::vector<std::pair<QString, std::vector<std::string>>>> cut;
    const auto onCut = [&](const QString &table, const QString &key, const std::vector<std::string> &members) {
        cut[table].emplace_back(key, members);
        for (const std::string &member : members) {
            tell(QStringLiteral("The stored value of %1.%2 in the row %3 was nested deeper than %4 levels: it is cleared")
                     .arg(table, QString::fromStdString(member), key)
                     .arg(JsonDepth::kMax));
        }
    };
    // The moment of the start, which stands for a stored edit time later than it.
    const QString startedAt = tables.now();
    for (auto &[table, rows] : _store->rows(onCut)) {
        const TableDef *def = BackendSchema::hosted().table(table);
        if (def == nullptr) {
            tell(QStringLiteral("Skipping the rows of the former table %1").arg(table));
            continue;
        }
        rows = withEditTimesMended(*def, std::move(rows), startedAt, *_store, tell);
        if (cut.count(table) != 0) rows = withDefaultsForCut(*def, std::move(rows), cut[table], *_store);
        tables.restore(table, withoutStaleCosts(*def, currentRows(*def, std::move(rows), *_store), *_store));
    }
    SignInService &auth = _backend.auth();
    TableStore *store = _store.get();
    const Json whole = store->state(QString::fromLatin1(kAuthState));
    if (whole.is_object()) {
        // A file of before kept the sign-in state as one value: it becomes rows, once.
        auth.restore(whole);
        store->saveSignIn(auth.rows(), QString::fromLatin1(kAuthState));
    } else {
        auth.restoreRows(store->signInRows(onCut));
        // A user's data cut for nesting too deep is stored as the empty data it now is.
        if (cut.count(QStringLiteral("users")) != 0) store->saveSignIn(auth.rows());
    }
    // Every change is on disk before its request is answered.
    tables.setPersistence([store](const std::vector<RestTables::Change> &changes) { store->save(changes); });
    auth.setOnChange([store](const std::vector<RestTables::Change> &rows) { store->saveSignIn(rows); });
    _mail.setPrinter(_options.print);
    // Only a confirmed address counts: anyone may sign up with any address.
    tables.setOperatorCheck([&auth, emails = _options.operatorEmails](const QString &userId) {
        return std::any_of(emails.begin(), emails.end(), [&](const QString &email) {
            return auth.userIdOf(email) == userId && auth.isConfirmed(email);
        });
    });
    auth.setMailListener([this](const SignInService::Mail &mail) { _mail.send(codeMail(mail)); });
    // In the function's own answer, whose "not_configured" the program shows as reading from
    // photos not being switched on.
    _backend.onFunction(QStringLiteral("read-sketch"), [](const Json &, const HttpRequest &) {
        return HttpResponse::json(200, {{"ok", false},
                                        {"error", "not_configured"},
                                        {"message", notAvailableText(QStringLiteral("Reading a sketch")).toStdString()}});
    });
    if (_options.verbose && _options.print) {
        _backend.server().setObserver([print = _options.print](const LoggedRequest &logged) {
            // The request line carries no secret: tokens and passwords travel in headers and bodies.
            // One arg call: a chained one would also replace a "%2" inside the line's URL escapes.
            print(QStringLiteral("%1 %2").arg(QString::fromUtf8(logged.request.line()), QString::number(logged.status)));
        });
    }
}

LocalBackend::~LocalBackend() = default;

bool LocalBackend::start() {
    return _backend.start(_options.port);
}

QString LocalBackend::notAvailableText(const QString &what) {
    return what + QStringLiteral(" needs the hosted backend's services; the local backend cannot do it.");
}

HttpResponse LocalBackend::notAvailable(const QString &what) {
    return HttpResponse::json(501, {{"code", "not_available_locally"}, {"message", notAvailableText(what).toStdString()}});
}

} // namespace tesmaro::test
