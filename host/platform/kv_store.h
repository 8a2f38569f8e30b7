#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tesmaro {

// The local key-value store of strings: one SQLite database, table kv(key, value), in WAL mode
// with synchronous=FULL, so an acknowledged write survives a killed process and a power loss,
// and a write cut short leaves the file whole. The file is readable by its owner only.
//
// A store whose file cannot be opened (not a database, a folder that cannot be written) does
// not stop the program: it reports why, leaves the file as it is and keeps the values in
// memory for the run. Failures of single operations are thrown as std::runtime_error.
class KvStore {
public:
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
    // False when the file could not be opened and the values live in memory for this run.
    [[nodiscard]] bool isPersistent() const { return _problem.isEmpty(); }
    // Why the file could not be opened; empty when it was.
    [[nodiscard]] const QString &problem() const { return _problem; }

private:
    struct Database;

    QString _path;
    QString _problem;
    std::unique_ptr<Database> _db;
};

} // namespace tesmaro
