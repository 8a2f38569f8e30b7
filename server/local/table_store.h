#pragma once

#include "engine/format_error.h"
#include "server/local/rest_tables.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace tesmaro::test {

// The local backend's tables and sign-in state kept in one SQLite file, so that what a user
// typed survives a restart of the local backend. The file is readable by its owner only, in WAL
// mode with synchronous=FULL: a change is on disk before the request that made it is answered,
// so nothing acknowledged is lost when the program or the computer stops. Rows keep the order
// they were first written in.
class TableStore {
public:
    // Opens or creates the file; raises std::runtime_error when it cannot.
    explicit TableStore(const QString &path);
    ~TableStore();
    TableStore(const TableStore &) = delete;
    TableStore &operator=(const TableStore &) = delete;

    // Every stored row, by table, in the order first written.
    [[nodiscard]] std::map<QString, std::vector<Json>> rows() const;
    // Writes the changes of one committed request in one transaction; raises on failure.
    void save(const std::vector<RestTables::Change> &changes);

    // A named JSON value of the backend's own state (the sign-in service's users and sessions).
    [[nodiscard]] Json state(const QString &name) const;
    void saveState(const QString &name, const Json &value);

private:
    struct Database;
    std::unique_ptr<Database> _db;
};

} // namespace tesmaro::test
