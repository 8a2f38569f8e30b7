/*
 * Builds a throwaway PostgreSQL server for the test process and wraps libpq connections to it. The
 * first call of `instance` creates the data folder, starts the server and applies the SQL files;
 * `shutdown` destroys the object, which stops the server and deletes the folder. Failures while
 * starting travel as std::runtime_error, whereas a failed query comes back as a PgResult with a
 * code and message. Connections offer a blocking `exec` and the pair `send` and `collect`, which
 * lets the caller work while the server does.
 */
#include "tests/server/support/postgres_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

#include <stdlib.h>
#include <unistd.h>

namespace tesmaro::test {
namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// A function's static is built at first use, so it does not depend on the order in which globals
// are initialised.
std::unique_ptr<PostgresCluster> &current() {
    static std::unique_ptr<PostgresCluster> cluster;
    return cluster;
}

// The build folder is the test binary's; the source folder is the one its CMake cache names.
QString sourceFolder(const QString &buildFolder) {
    QFile cache(buildFolder + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly)) throw std::runtime_error("no CMakeCache.txt next to the test binary");
    // The multiline option lets ^ and $ match at each line of the cache:
    // `CMAKE_HOME_DIRECTORY:INTERNAL=/src/app` gives `/src/app`.
    static const QRegularExpression home(QStringLiteral("^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = home.match(QString::fromUtf8(cache.readAll()));
    if (!match.hasMatch()) throw std::runtime_error("the CMake cache names no source folder");
    return match.captured(1).trimmed();
}

QString executableFolder() {
    // The link names the running binary whatever the working directory is, and needs no
    // QCoreApplication.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

PgConnection::PgConnection(const std::string &conninfo) : _conn(PQconnectdb(conninfo.c_str())) {
    // Keeps notices, such as those of `drop ... if exists`, out of the test output.
    if (connected()) exec("set client_min_messages = warning");
}

PgConnection::~PgConnection() {
    // libpq wants this call for a connection that failed to open as well, to free its memory.
    if (_conn != nullptr) PQfinish(_conn);
}

bool PgConnection::connected() const {
    return _conn != nullptr && PQstatus(_conn) == CONNECTION_OK;
}

std::string PgConnection::error() const {
    return _conn == nullptr ? std::string("no connection") : std::string(PQerrorMessage(_conn));
}

namespace {

// Copies everything out of the result and leaves freeing it to the caller. A null result counts as
// a fatal error for libpq, so it ends in the error branch with 08000 and the connection's message.
PgResult resultOf(PGresult *result, const std::string &connectionError) {
    PgResult out;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(result); ++row) {
            std::vector<std::optional<std::string>> values;
            for (int column = 0; column < PQnfields(result); ++column) {
                // PQgetvalue gives an empty string for a null, so this check is what tells the two
                // apart.
                if (PQgetisnull(result, row, column)) {
                    values.emplace_back(std::nullopt);
                } else {
                    values.emplace_back(PQgetvalue(result, row, column));
                }
            }
            out.rows.push_back(std::move(values));
        }
        // The count arrives as text: "3" for an insert of three rows, an empty string for a
        // command such as `begin`, which becomes 0.
        const char *changed = PQcmdTuples(result);
        out.changed = changed != nullptr && *changed != '\0' ? std::atoi(changed) : 0;
    } else {
        const char *code = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        out.code = code != nullptr ? code : "08000";
        out.message = result != nullptr ? PQresultErrorMessage(result) : connectionError;
        if (out.message.empty()) out.message = connectionError;
    }
    return out;
}

} // namespace

std::vector<PgResult> PgConnection::script(const std::string &sql) {
    if (!send(sql)) return {resultOf(nullptr, error())};
    return collect();
}

bool PgConnection::send(const std::string &sql) {
    // Returns without waiting for the server. The string may hold several statements, each of
    // which gives a result of its own.
    return PQsendQuery(_conn, sql.c_str()) != 0;
}

std::vector<PgResult> PgConnection::collect() {
    std::vector<PgResult> results;
    // Reading must go on until the null: before that, libpq accepts no new command on the
    // connection.
    while (PGresult *result = PQgetResult(_conn)) {
        results.push_back(resultOf(result, error()));
        PQclear(result);
    }
    return results;
}

std::string PgConnection::literal(const std::optional<std::string> &value) const {
    if (!value) return "null";
    // Adds the quotes itself and doubles those inside: O'Brien becomes 'O''Brien'. The connection
    // is needed for its encoding, and the buffer belongs to libpq, hence PQfreemem.
    char *escaped = PQescapeLiteral(_conn, value->c_str(), value->size());
    std::string out = escaped != nullptr ? escaped : "null";
    PQfreemem(escaped);
    return out;
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<std::optional<std::string>> &params) {
    PGresult *result = nullptr;
    // PQexec takes several statements in one string and returns the last result, or the error that
    // stopped them; the migrations rely on this. PQexecParams allows a single statement.
    if (params.empty()) {
        result = PQexec(_conn, sql.c_str());
    } else {
        std::vector<const char *> values;
        values.reserve(params.size());
        // The pointers reach into `params`, which outlives the call. A null pointer is sent as an
        // SQL null.
        for (const auto &param : params) values.push_back(param ? param->c_str() : nullptr);
        result = PQexecParams(_conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    }
    PgResult out = resultOf(result, error());
    PQclear(result);
    return out;
}

PostgresCluster &PostgresCluster::instance() {
    // A cluster that failed to start fails every later test at once, with the same message.
    static std::string failure;
    if (!failure.empty()) throw std::runtime_error(failure);
    if (!current()) {
        // Held locally until it has started: if `start` throws, the destructor clears away
        // whatever was already set up, and `current` stays empty.
        std::unique_ptr<PostgresCluster> cluster(new PostgresCluster());
        try {
            cluster->start();
        } catch (const std::exception &error) {
            failure = error.what();
            throw;
        }
        current() = std::move(cluster);
    }
    return *current();
}

void PostgresCluster::shutdown() {
    current().reset();
}

PostgresCluster::PostgresCluster() = default;

void PostgresCluster::start() {
    QElapsedTimer timer;
    timer.start();
    if (!QFileInfo::exists(kBin + QStringLiteral("/initdb")) || !QFileInfo::exists(kBin + QStringLiteral("/pg_ctl"))) {
        throw std::runtime_error("PostgreSQL 15 is missing (no " + kBin.toStdString() +
                                 "/initdb): install the Debian package postgresql-15 (./test.sh installs it)");
    }
    const QString build = executableFolder();
    _sqlFolder = sourceFolder(build) + QStringLiteral("/server/sql");
    // A cluster of its own for each shard of the test binary, which run at the same time.
    const QByteArray shard = qgetenv("GTEST_SHARD_INDEX");
    // Shard 2 gets `db-cluster-2`, a run without shards plain `db-cluster`.
    _folder = build + QStringLiteral("/db-cluster") + (shard.isEmpty() ? QString() : u'-' + QString::fromLatin1(shard));
    // The server refuses to run as root: the cluster belongs to the postgres user then.
    _asPostgres = geteuid() == 0;
    // Remains of a run that was cut short must go, since initdb refuses a data folder that is not
    // empty.
    QDir(_folder).removeRecursively();
    if (!QDir().mkpath(_folder)) throw std::runtime_error("cannot make " + _folder.toStdString());
    if (_asPostgres) run(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), _folder});
    // A socket's path has at most 107 bytes, and the postgres user must reach the folder (a build
    // below /root does not let it): otherwise the cluster lives in a private folder of /tmp.
    const bool reachable = !_asPostgres || QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("postgres"),
                                                                                          QStringLiteral("--"), QStringLiteral("test"),
                                                                                          QStringLiteral("-w"), _folder}) == 0;
    // The server adds a name such as `/.s.PGSQL.5432`, 14 bytes, to the folder: 80 + 14 = 94 stays
    // within the limit. The size is taken in UTF-8 because the limit counts bytes, not characters.
    if (!reachable || _folder.toUtf8().size() > 80) {
        QDir(_folder).removeRecursively();
        QByteArray pattern("/tmp/tesmaro-db-XXXXXX");
        // mkdtemp writes the chosen name into the pattern and opens the folder to its owner alone,
        // so as root it must be handed to postgres next.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder in /tmp for the test cluster");
        _folder = QString::fromLatin1(pattern);
        if (_asPostgres) run(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), _folder});
    }
    const QString data = _folder + QStringLiteral("/data");
    run(kBin + QStringLiteral("/initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                                           QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                           QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")});
    // Only the socket in the cluster's folder; durability is of no use to a test run.
    run(kBin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-D"), data, QStringLiteral("-l"),
         _folder + QStringLiteral("/server.log"), QStringLiteral("-o"),
         QStringLiteral("-k %1 -c listen_addresses= -F -c full_page_writes=off -c wal_level=logical -c timezone=UTC").arg(_folder)});
    // Set once the server is up and before the steps that can still throw, so that a failed
    // migration also stops the server.
    _running = true;
    PgConnection connection(conninfo());
    if (!connection.connected()) throw std::runtime_error("cannot connect to the test cluster: " + connection.error());
    // The files run in the order of their names, compared as text: `10_x.sql` would come before
    // `2_x.sql`.
    QStringList files = QDir(_sqlFolder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) throw std::runtime_error("no migrations in " + _sqlFolder.toStdString());
    for (const QString &name : files) {
        QFile file(_sqlFolder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
        // A file goes to the server as one string. Unless it controls transactions itself, its
        // statements form one transaction.
        const PgResult applied = connection.exec(file.readAll().toStdString());
        if (!applied.ok()) throw std::runtime_error("migration " + name.toStdString() + " failed: " + applied.message);
    }
    _startMs = timer.elapsed();
}

PostgresCluster::~PostgresCluster() {
    // No folder was chosen, so there is neither a server nor a file to remove.
    if (_folder.isEmpty()) return;
    try {
        if (_running) {
            // The server stops before its files are deleted. Immediate mode skips the orderly
            // shutdown, which data about to vanish does not need.
            run(kBin + QStringLiteral("/pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-s"), QStringLiteral("-m"),
                                                   QStringLiteral("immediate"), QStringLiteral("-D"), _folder + QStringLiteral("/data")});
        }
    } catch (const std::exception &) {
        // Nothing more to do: the folder goes anyway.
    }
    QDir(_folder).removeRecursively();
}

std::string PostgresCluster::conninfo() const {
    // libpq takes a host that starts with a slash as the folder of a Unix socket.
    return QStringLiteral("host=%1 dbname=postgres user=postgres").arg(_folder).toStdString();
}

void PostgresCluster::run(const QString &program, const QStringList &arguments) const {
    QProcess process;
    // Commands run as postgres need a working directory which that user can enter, and the
    // caller's may not be one.
    process.setWorkingDirectory(_folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Changing an owner takes root, so chown keeps the process's own user while the other programs
    // switch to postgres.
    if (_asPostgres && !program.startsWith(QStringLiteral("chown"))) {
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    } else {
        process.start(program, arguments);
    }
    // A program that cannot be started also fails the wait, which lasts at most two minutes. The
    // merged channels put its error output into the message.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error(QStringLiteral("%1 failed: %2").arg(QFileInfo(program).fileName(),
                                                                      QString::fromUtf8(process.readAll())).toStdString());
    }
}

} // namespace tesmaro::test
