#include "host/platform/kv_store.h"

#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace tesmaro {
namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

QFileDevice::Permissions modeOf(const QString &path) { return QFileInfo(path).permissions() & ~kUserBits; }

// A second connection to the file, as another program would open it.
class RawDb {
public:
    explicit RawDb(const QString &path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    // The first row's columns, as text.
    [[nodiscard]] QStringList row(const char *sql) const {
        sqlite3_stmt *statement = nullptr;
        QStringList columns;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(_db);
            return columns;
        }
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                columns.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
            }
        }
        sqlite3_finalize(statement);
        return columns;
    }

private:
    sqlite3 *_db = nullptr;
};

TEST(KvStore, KeepsItsValuesAcrossReopening) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    const QString catalog = QString(3 * 1024 * 1024, QChar(u'ë'));
    {
        KvStore store(path);
        ASSERT_TRUE(store.isPersistent()) << store.problem().toStdString();
        store.set(QStringLiteral("qm.outbox"), QStringLiteral("[]"));
        store.set(QStringLiteral("qm.outbox"), QStringLiteral(R"([{"op":"update_quote","quote":"q1"}])"));
        store.set(QStringLiteral("qm.c.catalog.c1.true"), catalog);
        store.set(QStringLiteral("pin.u1"), QString());
        store.set(QStringLiteral("pin.u2"), QStringLiteral("gone"));
        store.remove(QStringLiteral("pin.u2"));
    }
    KvStore reopened(path);
    ASSERT_TRUE(reopened.isPersistent());
    EXPECT_EQ(reopened.get(QStringLiteral("qm.outbox")), QStringLiteral(R"([{"op":"update_quote","quote":"q1"}])"));
    EXPECT_TRUE(reopened.get(QStringLiteral("qm.c.catalog.c1.true")) == catalog);
    EXPECT_EQ(reopened.get(QStringLiteral("pin.u1")), QString());
    EXPECT_EQ(reopened.get(QStringLiteral("pin.u2")), std::nullopt);
    EXPECT_EQ(reopened.keys(QString()), (QStringList{QStringLiteral("pin.u1"), QStringLiteral("qm.c.catalog.c1.true"),
                                                     QStringLiteral("qm.outbox")}));
}

TEST(KvStore, CreatesItsFolderAndAWalDatabase) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("share/Tesmaro/preferences.sqlite"));
    {
        KvStore store(path);
        ASSERT_TRUE(store.isPersistent()) << store.problem().toStdString();
        store.set(QStringLiteral("k"), QStringLiteral("v"));
    }
    EXPECT_EQ(RawDb(path).row("PRAGMA journal_mode"), QStringList{QStringLiteral("wal")});
    EXPECT_EQ(RawDb(path).row("SELECT key, value FROM kv"), (QStringList{QStringLiteral("k"), QStringLiteral("v")}));
}

TEST(KvStore, ItsFilesAreReadableByTheOwnerOnly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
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

struct UnopenableCase {
    const char *name;
    // Prepares the folder and gives the path to open.
    std::function<QString(const QDir &)> arrange;
};

void PrintTo(const UnopenableCase &c, std::ostream *os) { *os << c.name; }

class KvStoreUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(KvStoreUnopenable, ReportsWhyAndKeepsValuesInMemoryLeavingTheFileAlone) {
    QTemporaryDir folder;
    const QString path = GetParam().arrange(QDir(folder.path()));
    const QByteArray before = QFileInfo(path).isFile() ? [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }()
                                                       : QByteArray();

    KvStore store(path);
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(store.problem().contains(QStringLiteral("kept in memory"))) << store.problem().toStdString();
    if (!path.isEmpty()) {
        EXPECT_TRUE(store.problem().contains(path)) << store.problem().toStdString();
    }
    store.set(QStringLiteral("qm.outbox"), QStringLiteral("[]"));
    store.set(QStringLiteral("pin.u1"), QStringLiteral("salt|digest"));
    EXPECT_EQ(store.get(QStringLiteral("qm.outbox")), QStringLiteral("[]"));
    EXPECT_EQ(store.keys(QStringLiteral("pin.")), QStringList{QStringLiteral("pin.u1")});
    store.remove(QStringLiteral("pin.u1"));
    EXPECT_EQ(store.get(QStringLiteral("pin.u1")), std::nullopt);

    if (!before.isEmpty()) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(file.readAll(), before) << "the unreadable file was changed";
    }
}

QString garbageFile(const QDir &folder) {
    const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < 500; ++i) {
        file.write("this is no database, but it might be worth keeping\n");
    }
    return path;
}

QString underAPlainFile(const QDir &folder) {
    QFile file(folder.filePath(QStringLiteral("share")));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return folder.filePath(QStringLiteral("share/Tesmaro/preferences.sqlite"));
}

QString aFolder(const QDir &folder) {
    folder.mkpath(QStringLiteral("preferences.sqlite"));
    return folder.filePath(QStringLiteral("preferences.sqlite"));
}

QString noPath(const QDir &) { return QString(); }

INSTANTIATE_TEST_SUITE_P(KvStore, KvStoreUnopenable,
                         ::testing::Values(UnopenableCase{"NotADatabase", garbageFile},
                                           UnopenableCase{"FolderCannotBeMade", underAPlainFile},
                                           UnopenableCase{"PathIsAFolder", aFolder},
                                           UnopenableCase{"NoDataFolder", noPath}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
