// A writer killed with SIGKILL in the middle of its writes: the file must open, pass SQLite's
// integrity check and hold every value whose write had returned before the kill.
#include "host/platform/kv_store.h"

#include "tests/support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmaro {
namespace {

QString keyOf(int round, int i) { return QStringLiteral("qm.c.r%1.%2").arg(round).arg(i, 6, 10, QLatin1Char('0')); }
QString lastKey(int round) { return QStringLiteral("qm.r%1.last").arg(round); }

// Values from 1 KB to about 200 KB, different for every write, so a kill often lands inside one.
QString valueOf(int round, int i) {
    const int length = 1024 + (i * 7919) % (200 * 1024);
    return QStringLiteral("r%1.i%2|").arg(round).arg(i) + QString(length, QChar(i % 2 == 0 ? u'ë' : u'a' + i % 26));
}

// The child: writes until it is killed, acknowledging each finished write on the pipe.
[[noreturn]] void writeUntilKilled(const QString &path, int round, int ackFd) {
    try {
        KvStore store(path);
        if (!store.isPersistent()) {
            _exit(2);
        }
        for (int i = 0;; ++i) {
            store.set(keyOf(round, i), valueOf(round, i));
            store.set(lastKey(round), QString::number(i));
            if (write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
                _exit(3);
            }
        }
    } catch (...) {
        _exit(4);
    }
}

bool readAck(int fd, int *ack) {
    std::size_t got = 0;
    auto *bytes = reinterpret_cast<char *>(ack);
    while (got < sizeof *ack) {
        const ssize_t n = read(fd, bytes + got, sizeof *ack - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Starts a writer, lets it acknowledge at least `atLeast` writes, kills it and gives the last
// acknowledged write (including those acknowledged between the kill and the child's end).
int killWriterAfter(const QString &path, int round, int atLeast, std::mt19937 &random) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        writeUntilKilled(path, round, pipeFds[1]);
    }
    close(pipeFds[1]);
    int acked = -1;
    int ack = 0;
    while (acked < atLeast && readAck(pipeFds[0], &ack)) {
        acked = ack;
    }
    // A little jitter so the kill lands at different points of a write.
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (readAck(pipeFds[0], &ack)) {
        acked = ack;
    }
    close(pipeFds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself with status " << WEXITSTATUS(status);
    EXPECT_GE(acked, atLeast);
    return acked;
}

class Connection {
public:
    explicit Connection(const QString &path) {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~Connection() { sqlite3_close_v2(_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    [[nodiscard]] QStringList column(const char *sql, const QString &argument = {}) const {
        sqlite3_stmt *statement = nullptr;
        QStringList values;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(_db);
            return values;
        }
        const QByteArray bound = argument.toUtf8();
        if (!argument.isNull()) {
            sqlite3_bind_text(statement, 1, bound.constData(), static_cast<int>(bound.size()), SQLITE_STATIC);
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            values.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3 *_db = nullptr;
};

void expectRoundKept(const Connection &db, int round, int acked) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i <= acked; ++i) {
        const QStringList value = db.column("SELECT value FROM kv WHERE key = ?1", keyOf(round, i));
        ASSERT_EQ(value.size(), 1) << "acknowledged write " << i << " of " << acked << " is lost";
        ASSERT_TRUE(value.first() == valueOf(round, i)) << "write " << i << " came back changed";
    }
    // The write under way at the kill is there whole or not at all.
    const QStringList unacknowledged = db.column("SELECT value FROM kv WHERE key = ?1", keyOf(round, acked + 1));
    if (!unacknowledged.isEmpty()) {
        EXPECT_TRUE(unacknowledged.first() == valueOf(round, acked + 1)) << "a torn value";
    }
    const QStringList count =
        db.column("SELECT count(*) FROM kv WHERE key >= ?1 AND key < ?1 || '~'", QStringLiteral("qm.c.r%1.").arg(round));
    EXPECT_EQ(count, QStringList{QString::number(acked + 1 + (unacknowledged.isEmpty() ? 0 : 1))});
    const QStringList last = db.column("SELECT value FROM kv WHERE key = ?1", lastKey(round));
    ASSERT_EQ(last.size(), 1);
    EXPECT_TRUE(last.first() == QString::number(acked) || last.first() == QString::number(acked + 1))
        << "last is " << last.first().toStdString() << ", acknowledged " << acked;
}

TEST(KvStoreCrash, AWriterKilledMidWriteLosesNoAcknowledgedValue) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    std::mt19937 random(20261203);
    std::vector<int> acked;
    for (int round = 0; round < 5; ++round) {
        acked.push_back(killWriterAfter(path, round, 30 + 17 * round, random));
        ASSERT_GE(acked.back(), 0);
        const Connection db(path);
        ASSERT_EQ(db.column("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        for (int earlier = 0; earlier <= round; ++earlier) {
            expectRoundKept(db, earlier, acked[earlier]);
        }
    }
    // And the program's own store opens it and reads what was written.
    KvStore store(path);
    ASSERT_TRUE(store.isPersistent()) << store.problem().toStdString();
    EXPECT_TRUE(store.get(keyOf(4, acked[4])) == valueOf(4, acked[4]));
}

} // namespace
} // namespace tesmaro
