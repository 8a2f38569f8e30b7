#include "host/platform/kv_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <stdexcept>

namespace tesmaro {
namespace {

constexpr auto kFileName = "preferences.sqlite";
// Another running copy of the program may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void fail(sqlite3 *db, const QString &what) {
    const QString reason = db == nullptr ? QStringLiteral("out of memory") : QString::fromUtf8(sqlite3_errmsg(db));
    throw std::runtime_error(QStringLiteral("%1 failed: %2").arg(what, reason).toStdString());
}

void check(sqlite3 *db, int rc, const QString &what) {
    if (rc != SQLITE_OK) {
        fail(db, what);
    }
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

    void bind(int index, const QString &text) {
        const QByteArray bytes = text.toUtf8();
        check(_db, sqlite3_bind_text64(_statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8),
              QStringLiteral("binding a value"));
    }

    // True for a row, false when done.
    [[nodiscard]] bool step(const QString &what) {
        const int rc = sqlite3_step(_statement);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            fail(_db, what);
        }
        return false;
    }

    [[nodiscard]] QByteArray bytes(int column) const {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
        return QByteArray(text, sqlite3_column_bytes(_statement, column));
    }

private:
    sqlite3 *_db;
    sqlite3_stmt *_statement;
};

void execute(sqlite3 *db, const char *sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), QString::fromUtf8(sql));
}

QString queryText(sqlite3 *db, const char *sql) {
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), QString::fromUtf8(sql));
    QString text;
    {
        StatementUse use(db, statement);
        if (use.step(QString::fromUtf8(sql))) {
            text = QString::fromUtf8(use.bytes(0));
        }
    }
    sqlite3_finalize(statement);
    return text;
}

// Creates the file readable by its owner only before SQLite opens it; SQLite gives its WAL and
// shared-memory files the same mode.
void prepareFile(const QString &path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()).toStdString());
    }
    if (!info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
            throw std::runtime_error(QStringLiteral("cannot create the file: %1").arg(file.errorString()).toStdString());
        }
        return;
    }
    constexpr auto kUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    if ((info.permissions() & ~kUserBits) != kOwnerOnly && !QFile::setPermissions(path, kOwnerOnly)) {
        qWarning().noquote() << "Local store: cannot make" << path << "readable by its owner only";
    }
}

} // namespace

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

    // Opens the file, or an in-memory database when path is empty.
    static std::unique_ptr<Database> open(const QString &path) {
        auto database = std::make_unique<Database>();
        const bool onDisk = !path.isEmpty();
        const QByteArray name = onDisk ? QFile::encodeName(path) : QByteArray(":memory:");
        const int rc = sqlite3_open_v2(name.constData(), &database->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3 *db = database->db;
        check(db, rc, QStringLiteral("opening"));
        sqlite3_extended_result_codes(db, 1);
        if (onDisk) {
            if (sqlite3_db_readonly(db, "main") == 1) {
                throw std::runtime_error("the file can only be read");
            }
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // Reading the header here is what finds a file that is no database.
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
};

KvStore::KvStore(QString path) : _path(std::move(path)) {
    try {
        if (_path.isEmpty()) {
            throw std::runtime_error("the platform names no data folder");
        }
        prepareFile(_path);
        _db = Database::open(_path);
    } catch (const std::exception &e) {
        _db.reset();
        _problem = QStringLiteral("cannot open %1 (%2); values are kept in memory and are lost when the program ends")
                       .arg(_path.isEmpty() ? QStringLiteral("the local store") : _path, QString::fromUtf8(e.what()));
        qWarning().noquote() << "Local store:" << _problem;
        _db = Database::open(QString());
    }
}

KvStore::~KvStore() = default;

QString KvStore::defaultPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(kFileName));
}

std::optional<QString> KvStore::get(const QString &key) {
    StatementUse use(_db->db, _db->select);
    use.bind(1, key);
    if (!use.step(QStringLiteral("reading \"%1\"").arg(key))) {
        return std::nullopt;
    }
    return QString::fromUtf8(use.bytes(0));
}

void KvStore::set(const QString &key, const QString &value) {
    StatementUse use(_db->db, _db->upsert);
    use.bind(1, key);
    use.bind(2, value);
    (void)use.step(QStringLiteral("writing \"%1\"").arg(key));
}

void KvStore::remove(const QString &key) {
    StatementUse use(_db->db, _db->erase);
    use.bind(1, key);
    (void)use.step(QStringLiteral("removing \"%1\"").arg(key));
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
