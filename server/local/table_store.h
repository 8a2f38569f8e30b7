#pragma once

#include "engine/format_error.h"
#include "server/local/rest_tables.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesmaro::test {

// The local backend's tables and sign-in state kept in one SQLite file, so that what a user
// typed survives a restart of the local backend; each change writes only the rows it changed.
// The file is readable by its owner only, in WAL mode with synchronous=FULL: a change is on disk
// before the request that made it is answered, so nothing acknowledged is lost when the program
// or the computer stops. Rows keep the order they were first written in.
class TableStore {
public:
    // Opens or creates the file; raises std::runtime_error when it cannot.
    explicit TableStore(const QString &path);
    ~TableStore();
    TableStore(const TableStore &) = delete;
    TableStore &operator=(const TableStore &) = delete;

    // Called for a stored row that holds members nested deeper than the backend reads
    // (JsonDepth), which a file written before that limit may hold: they are read as null.
    using OnCut = std::function<void(const QString &table, const QString &key, const std::vector<std::string> &members)>;

    // Every stored row, by table, in the order first written.
    [[nodiscard]] std::map<QString, std::vector<Json>> rows(const OnCut &onCut = {}) const;
    // Writes the changes of one committed request in one transaction; raises on failure.
    void save(const std::vector<RestTables::Change> &changes);

    // The sign-in service's state as rows (SignInService::rows), kept apart from the tables: `table`
    // is the row's kind.
    [[nodiscard]] std::vector<RestTables::Change> signInRows(const OnCut &onCut = {}) const;
    // Writes the changed rows of that state in one transaction (a null row is deleted), and with
    // them drops the whole-JSON state they replace, when one is named; raises on failure.
    void saveSignIn(const std::vector<RestTables::Change> &rows, const QString &replacedState = {});

    // A named JSON value of the backend's own state, as files of before kept the sign-in state
    // (users and sessions in one value, rewritten whole on every change); null when there is none.
    // Read as it is, however deep: the reader copies from it only what it bounds itself.
    [[nodiscard]] Json state(const QString &name) const;

private:
    struct Database;
    std::unique_ptr<Database> _db;
};

} // namespace tesmaro::test
