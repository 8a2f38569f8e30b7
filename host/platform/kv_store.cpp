#include "host/platform/kv_store.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tesmaro {
namespace {

constexpr auto kFileName = "preferences.sqlite";
// Another running copy of the program may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// How far past the last readable row a walk over a damaged table looks for more.
constexpr sqlite3_int64 kRowsPastDamage = 100000;

// A failure of SQLite with its result code, so that opening can tell a damaged file from one
// that cannot be written. Its text names what failed and SQLite's reason, never a value.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString &text) : std::runtime_error(text.toStdString()), _code(code) {}
    [[nodiscard]] int code() const { return _code; }

private:
    int _code;
};

[[noreturn]] void fail(sqlite3 *db, int rc, const QString &what) {
    const QString reason = db == nullptr ? QStringLiteral("out of memory") : QString::fromUtf8(sqlite3_errmsg(db));
    throw SqliteError(db == nullptr ? rc : sqlite3_extended_errcode(db), QStringLiteral("%1 failed: %2").arg(what, reason));
}

void check(sqlite3 *db, int rc, const QString &what) {
    if (rc != SQLITE_OK) {
        fail(db, rc, what);
    }
}

// A file that is no database, or whose pages do not hold together.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// One use of a prepared statement; it is reset and unbound when the use ends, on every path, so
// it holds no read lock and no copy of a value between calls.
class StatementUse {
public:
    StatementUse(sqlite3 *db, sqlite3_stmt *statement) : _db(db), _statement(statement) {}
    ~StatementUse() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

    void bind(int index, const QByteArray &bytes) {
        check(_db, sqlite3_bind_text64(_statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8),
              QStringLiteral("binding a value"));
    }
    void bind(int index, const QString &text) { bind(index, text.toUtf8()); }
    void bind(int index, sqlite3_int64 number) {
        check(_db, sqlite3_bind_int64(_statement, index, number), QStringLiteral("binding a number"));
    }

    // True for a row, false when done.
    [[nodiscard]] bool step(const QString &what) {
        const int rc = sqlite3_step(_statement);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            fail(_db, rc, what);
        }
        return false;
    }

    [[nodiscard]] QByteArray bytes(int column) const {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
        return QByteArray(text, sqlite3_column_bytes(_statement, column));
    }
    [[nodiscard]] sqlite3_int64 number(int column) const { return sqlite3_column_int64(_statement, column); }

private:
    sqlite3 *_db;
    sqlite3_stmt *_statement;
};

// A statement prepared for one use, finalized with it.
class OneShot {
public:
    OneShot(sqlite3 *db, const char *sql) : _db(db) {
        check(db, sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr), QString::fromUtf8(sql));
    }
    ~OneShot() { sqlite3_finalize(_statement); }
    OneShot(const OneShot &) = delete;
    OneShot &operator=(const OneShot &) = delete;

    [[nodiscard]] StatementUse use() const { return {_db, _statement}; }

private:
    sqlite3 *_db;
    sqlite3_stmt *_statement = nullptr;
};

void execute(sqlite3 *db, const char *sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), QString::fromUtf8(sql));
}

QString queryText(sqlite3 *db, const char *sql) {
    const OneShot statement(db, sql);
    StatementUse use = statement.use();
    return use.step(QString::fromUtf8(sql)) ? QString::fromUtf8(use.bytes(0)) : QString();
}

using Rows = std::map<QByteArray, QByteArray>;

// Reads what can still be read from a file that is damaged or cannot be written: every row of
// kv whose page is whole. The file is opened read-only and is not changed.
Rows readWhatCanBeRead(const QString &path) {
    Rows rows;
    if (!QFileInfo(path).isFile()) {
        return rows;
    }
    sqlite3 *db = nullptr;
    const QByteArray base = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    // Read-only first (it sees the WAL); a folder that cannot even hold the WAL's index needs the
    // file taken as it stands.
    for (const char *mode : {"?mode=ro", "?immutable=1"}) {
        if (sqlite3_open_v2((base + mode).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
            break;
        }
        sqlite3_close_v2(db);
        db = nullptr;
    }
    if (db == nullptr) {
        return rows;
    }
    try {
        // All at once while the pages hold; row by row past a damaged one.
        sqlite3_int64 last = 0;
        bool whole = true;
        try {
            const OneShot all(db, "SELECT rowid, key, value FROM kv ORDER BY rowid");
            StatementUse use = all.use();
            while (use.step(QStringLiteral("reading the rows"))) {
                last = use.number(0);
                rows.emplace(use.bytes(1), use.bytes(2));
            }
        } catch (const SqliteError &) {
            whole = false;
        }
        if (!whole) {
            sqlite3_int64 end = last + kRowsPastDamage;
            try {
                const OneShot highest(db, "SELECT max(rowid) FROM kv");
                StatementUse use = highest.use();
                if (use.step(QStringLiteral("finding the last row"))) {
                    end = std::max(end, use.number(0));
                }
            } catch (const SqliteError &) {
            }
            const OneShot one(db, "SELECT key, value FROM kv WHERE rowid = ?1");
            for (sqlite3_int64 rowid = last + 1; rowid <= end; ++rowid) {
                try {
                    StatementUse use = one.use();
                    use.bind(1, rowid);
                    if (use.step(QStringLiteral("reading a row"))) {
                        rows.emplace(use.bytes(0), use.bytes(1));
                    }
                } catch (const SqliteError &) {
                    // A row on a damaged page is lost; the next one may be whole.
                }
            }
        }
    } catch (const SqliteError &) {
        // No table kv to read from.
    }
    sqlite3_close_v2(db);
    return rows;
}

// A name beside the file for it to be set aside under: "preferences.sqlite.damaged-<time>".
QString asideName(const QString &path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmssZ"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    }
    return aside;
}

bool moveAside(const QString &path, const QString &aside) {
    if (QFileInfo(path).isDir()) {
        return QDir().rename(path, aside);
    }
    if (!QFile::rename(path, aside)) {
        return false;
    }
    // The log belongs to the file it was written for; the shared-memory index is rebuilt.
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal)) {
        QFile::rename(wal, aside + QStringLiteral("-wal"));
    }
    QFile::remove(path + QStringLiteral("-shm"));
    return true;
}

} // namespace

// Why a file could not be opened for use, as the store acts on it.
struct KvStore::OpenFailure {
    bool damaged = false;
    QString why;
};

struct KvStore::Database {
    sqlite3 *db = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *upsert = nullptr;
    sqlite3_stmt *erase = nullptr;
    sqlite3_stmt *keysFrom = nullptr;

    Database() = default;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    ~Database() {
        for (sqlite3_stmt *statement : {select, upsert, erase, keysFrom}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(db);
    }

    // Opens the file for reading and writing, or an in-memory database when path is empty;
    // raises OpenFailure.
    static std::unique_ptr<Database> open(const QString &path) {
        try {
            return openOrThrow(path);
        } catch (const SqliteError &e) {
            throw OpenFailure{isDamage(e.code()), QString::fromUtf8(e.what())};
        }
    }

    static std::unique_ptr<Database> openOrThrow(const QString &path) {
        auto database = std::make_unique<Database>();
        const bool onDisk = !path.isEmpty();
        const QByteArray name = onDisk ? QFile::encodeName(path) : QByteArray(":memory:");
        const int rc = sqlite3_open_v2(name.constData(), &database->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3 *db = database->db;
        check(db, rc, QStringLiteral("opening"));
        sqlite3_extended_result_codes(db, 1);
        if (onDisk) {
            if (sqlite3_db_readonly(db, "main") == 1) {
                throw OpenFailure{false, QStringLiteral("the file can only be read")};
            }
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // Reading the header and every page's structure: what finds a file that is no
            // database or whose pages are damaged, before anything is read from it or written.
            const QString verdict = queryText(db, "PRAGMA quick_check");
            if (verdict != QLatin1String("ok")) {
                throw OpenFailure{true, QStringLiteral("the quick check found damaged pages")};
            }
            const QString mode = queryText(db, "PRAGMA journal_mode=WAL");
            if (mode != QLatin1String("wal")) {
                qWarning().noquote() << "Local store: the file system refused the WAL journal; using" << mode;
            }
            // fullfsync makes the flush reach the disk itself on macOS; elsewhere it changes nothing.
            execute(db, "PRAGMA synchronous=FULL; PRAGMA fullfsync=ON; PRAGMA checkpoint_fullfsync=ON");
        }
        execute(db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT)");
        if (onDisk) {
            // Takes the write lock once, so an unwritable folder (no WAL file) shows now.
            execute(db, "BEGIN IMMEDIATE; COMMIT");
        }
        database->select = prepare(db, "SELECT value FROM kv WHERE key = ?1");
        database->upsert = prepare(db, "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        database->erase = prepare(db, "DELETE FROM kv WHERE key = ?1");
        database->keysFrom = prepare(db, "SELECT key FROM kv WHERE key >= ?1 ORDER BY key");
        return database;
    }

    static sqlite3_stmt *prepare(sqlite3 *db, const char *sql) {
        sqlite3_stmt *statement = nullptr;
        check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
              QStringLiteral("preparing \"%1\"").arg(QString::fromUtf8(sql)));
        return statement;
    }

    // Writes the rows in one transaction.
    void fill(const Rows &rows) {
        execute(db, "BEGIN");
        try {
            for (const auto &[key, value] : rows) {
                StatementUse use(db, upsert);
                use.bind(1, key);
                use.bind(2, value);
                (void)use.step(QStringLiteral("restoring a row"));
            }
            execute(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

KvStore::KvStore(QString path) : _path(std::move(path)) {
    if (_path.isEmpty()) {
        keepInMemory(QStringLiteral("the platform names no data folder"), {});
        return;
    }
    const QFileInfo info(_path);
    if (!QDir().mkpath(info.absolutePath())) {
        keepInMemory(QStringLiteral("the folder cannot be made"), {});
        return;
    }
    if (info.isDir()) {
        repair(QStringLiteral("a folder stands in its place"));
        return;
    }
    if (!info.exists()) {
        // Readable by its owner only before SQLite opens it; SQLite gives its WAL and
        // shared-memory files the same mode.
        QFile file(_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
            keepInMemory(QStringLiteral("the file cannot be made"), {});
            return;
        }
    } else {
        constexpr auto kUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        if ((info.permissions() & ~kUserBits) != kOwnerOnly && !QFile::setPermissions(_path, kOwnerOnly)) {
            qWarning().noquote() << "Local store: cannot make" << _path << "readable by its owner only";
        }
    }
    try {
        _db = Database::open(_path);
    } catch (const OpenFailure &failure) {
        _db.reset();
        if (failure.damaged) {
            repair(failure.why);
        } else {
            keepInMemory(failure.why, readWhatCanBeRead(_path));
        }
    }
}

KvStore::~KvStore() = default;

void KvStore::repair(const QString &why) {
    const Rows rows = readWhatCanBeRead(_path);
    const QString aside = asideName(_path);
    if (!moveAside(_path, aside)) {
        keepInMemory(why + QStringLiteral(", and it cannot be set aside"), rows);
        return;
    }
    _setAside = aside;
    try {
        QFile fresh(_path);
        if (!fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
            throw OpenFailure{false, QStringLiteral("a fresh file cannot be made")};
        }
        fresh.close();
        _db = Database::open(_path);
        _db->fill(rows);
    } catch (const OpenFailure &failure) {
        _db.reset();
        keepInMemory(why + QStringLiteral("; ") + failure.why, rows);
        return;
    } catch (const std::exception &e) {
        _db.reset();
        keepInMemory(why + QStringLiteral("; ") + QString::fromUtf8(e.what()), rows);
        return;
    }
    _health = Health::Repaired;
    _problem = QStringLiteral("%1 was damaged (%2); it is kept as %3 and a fresh file holds the %4 values that could be read")
                   .arg(_path, why, aside)
                   .arg(rows.size());
    qWarning().noquote() << "Local store:" << _problem;
}

void KvStore::keepInMemory(const QString &why, const Rows &rows) {
    _health = Health::Unwritable;
    _problem = QStringLiteral("cannot write %1 (%2); the %3 values that could be read and every change are kept in "
                              "memory and are lost when the program ends")
                   .arg(_path.isEmpty() ? QStringLiteral("the local store") : _path, why)
                   .arg(rows.size());
    qWarning().noquote() << "Local store:" << _problem;
    _db = Database::open(QString());
    _db->fill(rows);
}

QString KvStore::defaultPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(kFileName));
}

std::optional<QString> KvStore::get(const QString &key) {
    StatementUse use(_db->db, _db->select);
    use.bind(1, key);
    if (!use.step(QStringLiteral("reading a value"))) {
        return std::nullopt;
    }
    return QString::fromUtf8(use.bytes(0));
}

void KvStore::set(const QString &key, const QString &value) {
    StatementUse use(_db->db, _db->upsert);
    use.bind(1, key);
    use.bind(2, value);
    (void)use.step(QStringLiteral("writing a value"));
}

void KvStore::remove(const QString &key) {
    StatementUse use(_db->db, _db->erase);
    use.bind(1, key);
    (void)use.step(QStringLiteral("removing a value"));
}

QStringList KvStore::keys(const QString &prefix) {
    // Keys compare by their bytes, so those with the prefix follow one another from the prefix on.
    const QByteArray start = prefix.toUtf8();
    StatementUse use(_db->db, _db->keysFrom);
    use.bind(1, prefix);
    QStringList keys;
    const QString what = QStringLiteral("listing keys");
    while (use.step(what)) {
        const QByteArray key = use.bytes(0);
        if (!key.startsWith(start)) {
            break;
        }
        keys.append(QString::fromUtf8(key));
    }
    return keys;
}

} // namespace tesmaro
