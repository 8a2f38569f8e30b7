/*
 * Checks a key-value store kept in an SQLite file, from plain storage to damaged and unwritable
 * files. A typical test works in its own temporary folder, writes through one store, lets it close
 * at the end of an inner scope, and then looks at the result through a second store, a raw SQLite
 * connection or the file's bytes. The two parameterized suites are fed by small functions that
 * prepare a bad path and return it, so one test body serves several kinds of trouble. The
 * read-only check runs in a forked child, which reports through its exit status.
 */
#include "host/platform/kv_store.h"

#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <ostream>

#include <sys/wait.h>
#include <unistd.h>

namespace tesmaro {
namespace {

// Mode 0600 in octal terms.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// Qt also reports what the current user may do, and those flags depend on who runs the test.
// Masking them leaves the owner, group and other bits, which can be compared with a constant.
QFileDevice::Permissions modeOf(const QString &path) { return QFileInfo(path).permissions() & ~kUserBits; }

// A second connection to the file, as another program would open it.
class RawDb {
public:
    // Without the create flag a missing file is an error, so a test cannot pass on an empty
    // database that this connection made itself.
    explicit RawDb(const QString &path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    // The handle is closed in the destructor, so a copy would close it twice.
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    // The first row's columns, as text.
    [[nodiscard]] QStringList row(const char *sql) const {
        sqlite3_stmt *statement = nullptr;
        QStringList columns;
        // Bad SQL, or a file that cannot be read as a database, is recorded as a test failure and
        // gives an empty list, so callers need no error path of their own.
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(_db);
            return columns;
        }
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite owns the text and drops it when the statement is finalized, hence the
                // copy into a QString. A NULL column becomes a null QString.
                columns.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
            }
        }
        // Stepping stops at the first row, so the statement may still be active here. Finalizing
        // ends its read and lets the connection close completely.
        sqlite3_finalize(statement);
        return columns;
    }

private:
    sqlite3 *_db = nullptr;
};

TEST(KvStore, KeepsItsValuesAcrossReopening) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    // Each character takes two bytes, in UTF-8 as in UTF-16, so this value is 6 MiB.
    const QString catalog = QString(3 * 1024 * 1024, QChar(u'ë'));
    {
        KvStore store(path);
        ASSERT_TRUE(store.isPersistent()) << store.problem().toStdString();
        store.set(QStringLiteral("qm.outbox"), QStringLiteral("[]"));
        // The second write to the same key must replace the first: the key is expected once in the
        // list below, with this value.
        store.set(QStringLiteral("qm.outbox"), QStringLiteral(R"([{"op":"update_quote","quote":"q1"}])"));
        store.set(QStringLiteral("qm.c.catalog.c1.true"), catalog);
        store.set(QStringLiteral("pin.u1"), QString());
        store.set(QStringLiteral("pin.u2"), QStringLiteral("gone"));
        store.remove(QStringLiteral("pin.u2"));
    }
    KvStore reopened(path);
    ASSERT_TRUE(reopened.isPersistent());
    EXPECT_EQ(reopened.get(QStringLiteral("qm.outbox")), QStringLiteral(R"([{"op":"update_quote","quote":"q1"}])"));
    // A plain comparison keeps megabytes of text out of the failure message.
    EXPECT_TRUE(reopened.get(QStringLiteral("qm.c.catalog.c1.true")) == catalog);
    // An empty value is still a value: get must give an empty string here, and nullopt only for
    // the removed key below.
    EXPECT_EQ(reopened.get(QStringLiteral("pin.u1")), QString());
    EXPECT_EQ(reopened.get(QStringLiteral("pin.u2")), std::nullopt);
    // An empty prefix lists all keys, and they are expected in sorted order, whatever order they
    // were written in.
    EXPECT_EQ(reopened.keys(QString()), (QStringList{QStringLiteral("pin.u1"), QStringLiteral("qm.c.catalog.c1.true"),
                                                     QStringLiteral("qm.outbox")}));
}

TEST(KvStore, CreatesItsFolderAndAWalDatabase) {
    QTemporaryDir folder;
    // Neither "share" nor "Tesmaro" exists yet, so the store has to make both levels.
    const QString path = folder.filePath(QStringLiteral("share/Tesmaro/preferences.sqlite"));
    {
        KvStore store(path);
        ASSERT_TRUE(store.isPersistent()) << store.problem().toStdString();
        store.set(QStringLiteral("k"), QStringLiteral("v"));
    }
    // WAL mode is recorded in the database file, so another connection sees it after the store has
    // closed.
    EXPECT_EQ(RawDb(path).row("PRAGMA journal_mode"), QStringList{QStringLiteral("wal")});
    EXPECT_EQ(RawDb(path).row("SELECT key, value FROM kv"), (QStringList{QStringLiteral("k"), QStringLiteral("v")}));
}

TEST(KvStore, ItsFilesAreReadableByTheOwnerOnly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    // The store stays open through the loop because SQLite normally deletes the -wal and -shm
    // files when the last connection closes.
    KvStore store(path);
    store.set(QStringLiteral("pin.u1"), QStringLiteral("salt|digest"));
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(modeOf(file), kOwnerOnly);
    }
}

TEST(KvStore, NarrowsTheModeOfAFileThatOthersCouldRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    {
        KvStore store(path);
        store.set(QStringLiteral("pin.u1"), QStringLiteral("salt|digest"));
    }
    // This makes the mode 0644. Opening alone must bring it back to 0600, as nothing is written
    // before the check.
    QFile::setPermissions(path, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    KvStore reopened(path);
    EXPECT_EQ(modeOf(path), kOwnerOnly);
    EXPECT_EQ(reopened.get(QStringLiteral("pin.u1")), QStringLiteral("salt|digest"));
}

TEST(KvStore, HoldsNoReadLockBetweenCalls) {
    // A statement left unreset keeps a read transaction open, and no checkpoint can empty the WAL.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    KvStore store(path);
    for (const char *key : {"qm.c.a", "qm.c.b", "qm.d", "qm.e"}) {
        store.set(QString::fromLatin1(key), QStringLiteral("{}"));
    }
    (void)store.get(QStringLiteral("qm.c.a"));
    (void)store.keys(QStringLiteral("qm.c."));  // stops at "qm.d", before the rows run out
    const QStringList checkpoint = RawDb(path).row("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_EQ(checkpoint.size(), 3);
    EXPECT_EQ(checkpoint.at(0), QStringLiteral("0")) << "the checkpoint was blocked by a reader";
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

// Gives no bytes for what cannot be opened as a file, such as a folder.
QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- a damaged file is set aside and a fresh one started -------------------------------------

struct DamagedCase {
    // Used as the last part of the test's name, so it must be unique in its suite and hold only
    // letters, digits and underscores.
    const char *name;
    // Prepares the folder and gives the path to open.
    std::function<QString(const QDir &)> arrange;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

class KvStoreDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(KvStoreDamaged, IsSetAsideUnderADatedNameAndAFreshFileTakesItsPlace) {
    QTemporaryDir folder;
    const QString path = GetParam().arrange(QDir(folder.path()));
    // The kind and the bytes are taken before the store is opened, because opening moves the
    // damaged item away from this path.
    const bool wasFolder = QFileInfo(path).isDir();
    const QByteArray before = bytesOf(path);

    {
        KvStore store(path);
        EXPECT_EQ(store.health(), KvStore::Health::Repaired) << store.problem().toStdString();
        EXPECT_TRUE(store.isPersistent());
        EXPECT_TRUE(store.problem().contains(store.setAsidePath())) << store.problem().toStdString();
        const QFileInfo aside(store.setAsidePath());
        EXPECT_EQ(aside.absolutePath(), QFileInfo(path).absolutePath());
        // Only the first character after the dash is fixed, so the rest of the name may differ
        // from run to run.
        EXPECT_TRUE(aside.fileName().startsWith(QStringLiteral("preferences.sqlite.damaged-2"))) << aside.fileName().toStdString();
        // Kept as it was, for a person to look at.
        EXPECT_EQ(aside.isDir(), wasFolder);
        if (!wasFolder) {
            EXPECT_TRUE(bytesOf(store.setAsidePath()) == before) << "the damaged file was changed";
        }
        store.set(QStringLiteral("qm.outbox"), QStringLiteral("[]"));
    }
    EXPECT_EQ(RawDb(path).row("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    // The repair must last: a second opening finds a sound file, with the value written after the
    // first.
    KvStore reopened(path);
    EXPECT_EQ(reopened.health(), KvStore::Health::Sound);
    EXPECT_EQ(reopened.get(QStringLiteral("qm.outbox")), QStringLiteral("[]"));
}

// 500 lines of 51 bytes make 25,500 bytes, longer than an SQLite header but without its opening
// signature. The file is flushed and closed when the function returns, before the store opens it.
QString garbageFile(const QDir &folder) {
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < 500; ++i) {
        file.write("this is no database, but it might be worth keeping\n");
    }
    return path;
}

QString aFolder(const QDir &folder) {
    folder.mkpath(QStringLiteral("preferences.sqlite"));
    return folder.filePath(QStringLiteral("preferences.sqlite"));
}

// A store of many small values with one page in the middle overwritten: the file opens, but
// the pages no longer hold together.
constexpr int kDamagedRows = 3000;
// Number and letter both follow from i, so a value that lands under another key is noticed: 27
// gives "value 27 " and 120 times "b".
QString valueAt(int i) { return QStringLiteral("value %1 ").arg(i) + QString(120, QChar(u'a' + i % 26)); }
// Padding to five digits makes the sorted order the numeric one: 7 gives "qm.c.row.00007".
QString keyAt(int i) { return QStringLiteral("qm.c.row.%1").arg(i, 5, 10, QLatin1Char('0')); }

QString damagedPages(const QDir &folder) {
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    {
        // The store must close before the bytes are read: closing the last connection moves the
        // WAL's content into the main file, where the damage is to be done.
        KvStore store(path);
        store.set(QStringLiteral("qm.outbox"), QStringLiteral(R"([{"op":"update_quote","quote":"q-1"}])"));
        for (int i = 0; i < kDamagedRows; ++i) store.set(keyAt(i), valueAt(i));
    }
    const int pageSize = RawDb(path).row("PRAGMA page_size").value(0).toInt();
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    const QByteArray all = file.readAll();
    const qint64 pages = all.size() / pageSize;
    // A page two thirds in that does not hold the outbox.
    qint64 page = pages * 2 / 3;
    while (all.mid(page * pageSize, pageSize).contains("qm.outbox")) ++page;
    // Pages count from 0 here: of 150 pages of 4096 bytes, page 100 is chosen, at offset 409,600.
    // Exactly one page is replaced, so the file keeps its length and its neighbours stay whole.
    file.seek(page * pageSize);
    file.write(QByteArray(pageSize, char(0xA5)));
    return path;
}

INSTANTIATE_TEST_SUITE_P(KvStore, KvStoreDamaged,
                         ::testing::Values(DamagedCase{"NotADatabase", garbageFile}, DamagedCase{"PathIsAFolder", aFolder},
                                           DamagedCase{"DamagedPages", damagedPages}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KvStore, WhatIsReadableOfADamagedFileIsKeptAndNothingComesBackChanged) {
    QTemporaryDir folder;
    const QString path = damagedPages(QDir(folder.path()));
    // Run before the store opens the file, since the store would repair it and leave nothing to
    // detect.
    ASSERT_NE(RawDb(path).row("PRAGMA quick_check"), QStringList{QStringLiteral("ok")}) << "the damage was not done";

    KvStore store(path);
    ASSERT_EQ(store.health(), KvStore::Health::Repaired);
    EXPECT_EQ(store.get(QStringLiteral("qm.outbox")), QStringLiteral(R"([{"op":"update_quote","quote":"q-1"}])"));
    int kept = 0;
    for (int i = 0; i < kDamagedRows; ++i) {
        const std::optional<QString> value = store.get(keyAt(i));
        // A lost row is allowed and only lowers the count; a row that is present must be exact.
        if (!value) continue;
        ++kept;
        ASSERT_EQ(*value, valueAt(i)) << "row " << i << " came back changed";
    }
    // One page of about forty rows is lost at most.
    EXPECT_GE(kept, kDamagedRows - 100);
    // Listing and reading must agree: no key may be listed whose value could not be read.
    EXPECT_EQ(store.keys(QStringLiteral("qm.c.row.")).size(), kept);
}

// --- a store that cannot be written keeps working in memory --------------------------------------

struct UnwritableCase {
    const char *name;
    std::function<QString(const QDir &)> arrange;
};

void PrintTo(const UnwritableCase &c, std::ostream *os) { *os << c.name; }

class KvStoreUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(KvStoreUnwritable, ReportsWhyAndKeepsValuesInMemory) {
    QTemporaryDir folder;
    const QString path = GetParam().arrange(QDir(folder.path()));
    KvStore store(path);
    EXPECT_EQ(store.health(), KvStore::Health::Unwritable);
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(store.problem().contains(QStringLiteral("kept in memory"))) << store.problem().toStdString();
    // An empty path cannot be named in the message, and every string contains the empty one, so
    // the check would say nothing.
    if (!path.isEmpty()) {
        EXPECT_TRUE(store.problem().contains(path)) << store.problem().toStdString();
    }
    store.set(QStringLiteral("qm.outbox"), QStringLiteral("[]"));
    // The second key shows that the prefix filter works in memory too: only this one may be listed
    // for "pin.".
    store.set(QStringLiteral("pin.u1"), QStringLiteral("salt|digest"));
    EXPECT_EQ(store.get(QStringLiteral("qm.outbox")), QStringLiteral("[]"));
    EXPECT_EQ(store.keys(QStringLiteral("pin.")), QStringList{QStringLiteral("pin.u1")});
    store.remove(QStringLiteral("pin.u1"));
    EXPECT_EQ(store.get(QStringLiteral("pin.u1")), std::nullopt);
}

// "share" is a plain file here, so no folder can be made below it, not even by root, and the case
// does not depend on who runs the tests.
QString underAPlainFile(const QDir &folder) {
    QFile file(folder.filePath(QStringLiteral("share")));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return folder.filePath(QStringLiteral("share/Tesmaro/preferences.sqlite"));
}

QString noPath(const QDir &) { return QString(); }

INSTANTIATE_TEST_SUITE_P(KvStore, KvStoreUnwritable,
                         ::testing::Values(UnwritableCase{"FolderCannotBeMade", underAPlainFile},
                                           UnwritableCase{"NoDataFolder", noPath}),
                         [](const auto &info) { return std::string(info.param.name); });

// What the child below found, as its exit status: 0 when all held, else the first that failed.
enum ReadOnlyFinding { kAllHeld = 0, kNotUnwritable, kSessionUnread, kOutboxUnread, kPinUnread, kWriteLost, kThrew, kNoUser };

// In a folder the program may read but not write (as another user would find it), the stored
// sign-in, PIN record and outbox are still read; changes live in memory.
[[noreturn]] void openReadOnlyAsAnotherUser(const QString &path) {
    // No exception may leave the child, or its copy of the test runner would go on with the
    // remaining tests. _exit also skips the exit handlers inherited from the parent. The group is
    // changed before the user, because setgid would be refused once root is given up.
    try {
        // Root may write anywhere: the check runs as nobody, for whom the modes hold.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kNoUser);
        KvStore store(path);
        if (store.health() != KvStore::Health::Unwritable) _exit(kNotUnwritable);
        if (store.get(QStringLiteral("qm.auth.session")) != QStringLiteral(R"({"refresh_token":"r"})")) _exit(kSessionUnread);
        if (store.get(QStringLiteral("qm.outbox")) != QStringLiteral(R"([{"op":"create_quote"}])")) _exit(kOutboxUnread);
        if (store.keys(QStringLiteral("pin.")) != QStringList{QStringLiteral("pin.u1")}) _exit(kPinUnread);
        // The new value must hide the stored one for this store, while the parent checks that the
        // file's bytes stay the same.
        store.set(QStringLiteral("qm.outbox"), QStringLiteral("[]"));
        if (store.get(QStringLiteral("qm.outbox")) != QStringLiteral("[]")) _exit(kWriteLost);
        _exit(kAllHeld);
    } catch (...) {
        _exit(kThrew);
    }
}

TEST(KvStore, AFolderThatCannotBeWrittenIsStillRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    {
        KvStore store(path);
        store.set(QStringLiteral("qm.auth.session"), QStringLiteral(R"({"refresh_token":"r"})"));
        store.set(QStringLiteral("qm.outbox"), QStringLiteral(R"([{"op":"create_quote"}])"));
        store.set(QStringLiteral("pin.u1"), QStringLiteral("salt|digest"));
    }
    const QByteArray before = bytesOf(path);
    // The owner loses write permission as well, so the check also holds when the tests run as an
    // ordinary user and the child stays the file's owner.
    constexpr auto kReadable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Entering a folder needs the execute bit. A temporary folder is private to its owner, so the
    // group and other bits are what let the child's new user reach the file.
    constexpr auto kEnterable = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path, kReadable));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), kEnterable));

    // Giving up root cannot be undone within a process, so a child does it and the parent keeps
    // its rights for the cleanup.
    const pid_t child = fork();
    if (child == 0) openReadOnlyAsAnotherUser(path);
    int status = 0;
    waitpid(child, &status, 0);
    // Restored before the next assertion can leave the test, since deleting the file in the
    // temporary folder needs write permission on that folder.
    QFile::setPermissions(folder.path(), kEnterable | QFileDevice::WriteOwner);
    ASSERT_TRUE(WIFEXITED(status));
    // A failure shows the number of the first check that did not hold: 3, for example, is
    // kOutboxUnread.
    EXPECT_EQ(WEXITSTATUS(status), kAllHeld);
    EXPECT_TRUE(bytesOf(path) == before) << "the file was changed";
}

} // namespace
} // namespace tesmaro
