#include "server/local/table_store.h"

#include "server/local/json_depth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

namespace tesmaro::test {
namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void fail(sqlite3 *db, const char *what) {
    throw std::runtime_error(std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

void check(sqlite3 *db, int rc, const char *what) {
    if (rc != SQLITE_OK) fail(db, what);
}

void execute(sqlite3 *db, const char *sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

// A prepared statement for one use: reset and unbound when the use ends.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : _db(db) {
        check(db, sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr), sql);
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QByteArray &text) {
        check(_db, sqlite3_bind_text64(_statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                       SQLITE_UTF8),
              "binding a value");
    }
    [[nodiscard]] bool step() {
        const int rc = sqlite3_step(_statement);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(_db, "a statement");
        return false;
    }
    void again() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    [[nodiscard]] QByteArray text(int column) const {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(_statement, column));
    }

private:
    sqlite3 *_db;
    sqlite3_stmt *_statement = nullptr;
};

// Creates the file readable by its owner only before SQLite opens it; SQLite gives its WAL and
// shared-memory files the same mode.
void prepareFile(const QString &path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw std::runtime_error("cannot create the folder " + info.absolutePath().toStdString());
    }
    if (info.exists()) {
        QFile::setPermissions(path, kOwnerOnly);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        throw std::runtime_error("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
    }
}

} // namespace

struct TableStore::Database {
    sqlite3 *db = nullptr;
    ~Database() { sqlite3_close_v2(db); }
};

TableStore::TableStore(const QString &path) : _db(std::make_unique<Database>()) {
    prepareFile(path);
    const QByteArray name = QFile::encodeName(path);
    check(_db->db, sqlite3_open_v2(name.constData(), &_db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          "opening the local backend's file");
    sqlite3 *db = _db->db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    {
        Statement journal(db, "PRAGMA journal_mode=WAL");
        if (!journal.step() || journal.text(0) != "wal") throw std::runtime_error("the file system refused the WAL journal");
    }
    // fullfsync makes the flush reach the disk itself on macOS; elsewhere it changes nothing.
    execute(db, "PRAGMA synchronous=FULL; PRAGMA fullfsync=ON; PRAGMA checkpoint_fullfsync=ON");
    execute(db, "CREATE TABLE IF NOT EXISTS row_store(tbl TEXT NOT NULL, pk TEXT NOT NULL, data TEXT NOT NULL, "
                "PRIMARY KEY(tbl, pk));"
                "CREATE TABLE IF NOT EXISTS sign_in_store(kind TEXT NOT NULL, key TEXT NOT NULL, data TEXT NOT NULL, "
                "PRIMARY KEY(kind, key));"
                "CREATE TABLE IF NOT EXISTS state(name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    // Takes the write lock once, so that an unwritable folder shows now and not at the first write.
    execute(db, "BEGIN IMMEDIATE; COMMIT");
}

TableStore::~TableStore() = default;

namespace {

// The rows of one of the store's tables (tbl or kind, key, data), in the order first written.
std::vector<RestTables::Change> storedRows(sqlite3 *db, const char *select, const TableStore::OnCut &onCut) {
    std::vector<RestTables::Change> rows;
    Statement statement(db, select);
    while (statement.step()) {
        const QString table = QString::fromUtf8(statement.text(0));
        const QString key = QString::fromUtf8(statement.text(1));
        std::vector<std::string> cut;
        Json row = JsonDepth::readStored(statement.text(2).toStdString(), cut);
        if (row.is_discarded()) throw std::runtime_error("a stored row is no JSON");
        if (!cut.empty() && onCut) onCut(table, key, cut);
        rows.push_back({table, key, std::move(row)});
    }
    return rows;
}

// Writes changed rows in one transaction; `also` runs in it last.
void saveRows(sqlite3 *db, const char *upsertSql, const char *eraseSql, const std::vector<RestTables::Change> &changes,
              const std::function<void()> &also = {}) {
    execute(db, "BEGIN IMMEDIATE");
    try {
        Statement upsert(db, upsertSql);
        Statement erase(db, eraseSql);
        for (const RestTables::Change &change : changes) {
            Statement &statement = change.row.is_null() ? erase : upsert;
            statement.bind(1, change.table.toUtf8());
            statement.bind(2, change.key.toUtf8());
            if (!change.row.is_null()) statement.bind(3, QByteArray::fromStdString(change.row.dump()));
            (void)statement.step();
            statement.again();
        }
        if (also) also();
        execute(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

std::map<QString, std::vector<Json>> TableStore::rows(const OnCut &onCut) const {
    std::map<QString, std::vector<Json>> tables;
    for (RestTables::Change &row : storedRows(_db->db, "SELECT tbl, pk, data FROM row_store ORDER BY rowid", onCut)) {
        tables[row.table].push_back(std::move(row.row));
    }
    return tables;
}

void TableStore::save(const std::vector<RestTables::Change> &changes) {
    // An update keeps the row's rowid, and with it its place in the table.
    saveRows(_db->db,
             "INSERT INTO row_store(tbl, pk, data) VALUES(?1, ?2, ?3) ON CONFLICT(tbl, pk) DO UPDATE SET data = excluded.data",
             "DELETE FROM row_store WHERE tbl = ?1 AND pk = ?2", changes);
}

std::vector<RestTables::Change> TableStore::signInRows(const OnCut &onCut) const {
    return storedRows(_db->db, "SELECT kind, key, data FROM sign_in_store ORDER BY rowid", onCut);
}

void TableStore::saveSignIn(const std::vector<RestTables::Change> &rows, const QString &replacedState) {
    sqlite3 *db = _db->db;
    saveRows(db,
             "INSERT INTO sign_in_store(kind, key, data) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(kind, key) DO UPDATE SET data = excluded.data",
             "DELETE FROM sign_in_store WHERE kind = ?1 AND key = ?2", rows, [&] {
                 if (replacedState.isEmpty()) return;
                 Statement drop(db, "DELETE FROM state WHERE name = ?1");
                 drop.bind(1, replacedState.toUtf8());
                 (void)drop.step();
             });
}

Json TableStore::state(const QString &name) const {
    Statement select(_db->db, "SELECT value FROM state WHERE name = ?1");
    select.bind(1, name.toUtf8());
    if (!select.step()) return nullptr;
    // Kept whole by versions before the limit on depth: read capped a few levels below a row's
    // members, so that nothing past the limit is built and the reader can tell what went past it.
    return Json::parse(JsonDepth::capped(select.text(0).toStdString(), nullptr, JsonDepth::kMax + 4), nullptr, false);
}

} // namespace tesmaro::test
