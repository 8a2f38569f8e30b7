#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace tesmaro {

// The local key-value store of strings: one SQLite database, table kv(key, value), in WAL mode
// with synchronous=FULL, so an acknowledged write survives a killed process and a power loss,
// and a write cut short leaves the file whole. The file is readable by its owner only.
//
// The store checks its file when it opens it (SQLite's quick check). A damaged file (not a
// database, damaged pages, a folder in its place) is set aside under a dated name beside it and
// a fresh file holds what could still be read from it. A file that cannot be written (a folder
// that cannot be written or made, a file that can only be read, no data folder) does not stop the
// program either: what can be read from it is kept in memory for the run, with the writes, and
// the store says so. Failures of single operations are thrown as std::runtime_error.
class KvStore {
public:
    enum class Health {
        Sound,       // the file is written as asked
        Repaired,    // the file was damaged: set aside, and a fresh one holds what could be read
        Unwritable,  // the values live in memory for this run
    };

    explicit KvStore(QString path);
    ~KvStore();
    KvStore(const KvStore &) = delete;
    KvStore &operator=(const KvStore &) = delete;

    // The file in the user's data folder; empty when the platform names no data folder.
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] std::optional<QString> get(const QString &key);
    void set(const QString &key, const QString &value);
    void remove(const QString &key);
    // The keys that begin with the prefix, ordered by their UTF-8 bytes.
    [[nodiscard]] QStringList keys(const QString &prefix);

    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] Health health() const { return _health; }
    // False when the values live in memory for this run.
    [[nodiscard]] bool isPersistent() const { return _health != Health::Unwritable; }
    // Why the file was repaired or cannot be written; empty when it is sound.
    [[nodiscard]] const QString &problem() const { return _problem; }
    // Where the damaged file was set aside; empty when none was.
    [[nodiscard]] const QString &setAsidePath() const { return _setAside; }

private:
    struct Database;
    struct OpenFailure;

    // Key to value, as read from a file.
    using Rows = std::map<QByteArray, QByteArray>;

    void repair(const QString &why);
    // Works in memory from what could be read from the file.
    void keepInMemory(const QString &why, const Rows &rows);

    QString _path;
    Health _health = Health::Sound;
    QString _problem;
    QString _setAside;
    std::unique_ptr<Database> _db;
};

} // namespace tesmaro
