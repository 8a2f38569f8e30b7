#pragma once

#include <QString>

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro::test {

// What a statement answered: its rows as text (null as std::nullopt), the rows it changed, or the
// database's error code (SQLSTATE) and message.
struct PgResult {
    std::string code; // empty on success
    std::string message;
    std::vector<std::vector<std::optional<std::string>>> rows;
    int changed = 0;

    [[nodiscard]] bool ok() const { return code.empty(); }
    // The error's own message, without its severity, detail and context.
    [[nodiscard]] std::string primary() const {
        const std::string::size_type start = message.rfind("ERROR:  ", 0) == 0 ? 8 : 0;
        return message.substr(start, message.find('\n', start) - start);
    }
    // The first column of the first row; empty when there is none.
    [[nodiscard]] std::string value() const { return rows.empty() || rows[0].empty() || !rows[0][0] ? std::string() : *rows[0][0]; }
};

// One connection to the test cluster, as its superuser.
class PgConnection {
public:
    explicit PgConnection(const std::string &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    [[nodiscard]] bool connected() const;
    [[nodiscard]] std::string error() const;
    // Runs one statement with text parameters ($1, …; std::nullopt is null), or several without.
    PgResult exec(const std::string &sql, const std::vector<std::optional<std::string>> &params = {});
    // Runs statements separated by ";" in one round trip: the result of each statement run, up to
    // and including the first that failed.
    std::vector<PgResult> script(const std::string &sql);
    // The same in two halves, so that the caller can work while the database does: send, then
    // collect the results.
    bool send(const std::string &sql);
    std::vector<PgResult> collect();
    // A value as an SQL literal (null for std::nullopt).
    [[nodiscard]] std::string literal(const std::optional<std::string> &value) const;

private:
    PGconn *_conn = nullptr;
};

// A private PostgreSQL 15 cluster for the test run, in the build folder: made with initdb from
// Debian's packages (as the `postgres` user when the tests run as root), listening only on a unix
// socket in its own folder (no TCP port to clash with), every migration of server/sql applied in
// order to an empty database. Started once per process, stopped and removed at its end.
class PostgresCluster {
public:
    // The running cluster, started on first use; raises std::runtime_error with a clear message
    // when PostgreSQL is missing or a migration fails.
    static PostgresCluster &instance();
    static void shutdown();

    [[nodiscard]] std::string conninfo() const;
    // The folder of the migrations.
    [[nodiscard]] QString sqlFolder() const { return _sqlFolder; }
    // Milliseconds spent starting the cluster and applying the migrations.
    [[nodiscard]] qint64 startMs() const { return _startMs; }

    ~PostgresCluster();

private:
    PostgresCluster();
    void start();
    void run(const QString &program, const QStringList &arguments) const;

    QString _folder;
    QString _sqlFolder;
    QString _bin;
    bool _asPostgres = false;
    bool _running = false;
    qint64 _startMs = 0;
};

} // namespace tesmaro::test
