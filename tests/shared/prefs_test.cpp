/*
 * Checks that texts saved through the Prefs facade come back unchanged, that keys are listed by
 * prefix, and that failures reach the caller as a ChannelError of the right kind. A call goes from
 * the facade over the "preferences" channel to whichever handler is registered there: the
 * in-memory fake, the handler over a KvStore file, or a lambda with a prepared reply. The
 * round-trip and prefix tests run against both fake and store, which keeps the fake true to the
 * store that other tests replace with it. The channel registry is shared by the whole process, so
 * each test takes its handlers off again.
 */
#include "data/platform/prefs.h"

#include "host/platform/kv_store.h"
#include "host/platform/platform_handlers.h"
#include "host/platform/preferences_handler.h"
#include "data/platform/channel_registry.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <variant>

namespace tesmaro {
namespace {

using test::FakePreferences;
using test::ScopedChannelHandler;
using test::waitForTask;

// These four wait for the facade's tasks, so the tests can read as plain calls. A ChannelError
// passes through them to the caller.
std::optional<QString> get(const QString &key) { return waitForTask(Prefs::get(key)); }
void set(const QString &key, const QString &value) { waitForTask(Prefs::set(key, value)); }
void remove(const QString &key) { waitForTask(Prefs::remove(key)); }
QStringList keys(const QString &prefix) { return waitForTask(Prefs::keys(prefix)); }

enum class Backend { Fake, Store };

// Serves the "preferences" channel for one test, by the fake or by a real store in a fresh folder.
class PrefsBackend {
public:
    explicit PrefsBackend(Backend backend) {
        if (backend == Backend::Fake) {
            _served.emplace<FakePreferences>();
        } else {
            // The handler receives the store as a shared pointer, because this local one ends with
            // the constructor while calls keep coming.
            auto store = std::make_shared<KvStore>(_folder.filePath(QStringLiteral("preferences.sqlite")));
            // Without this check, a store that could not use its file might still pass the round
            // trip. The store's own problem text goes into the failure message.
            EXPECT_TRUE(store->isPersistent()) << store->problem().toStdString();
            _served.emplace<ScopedChannelHandler>(Prefs::channel, preferencesHandler(store));
        }
    }

private:
    // Declared before the handler and so destroyed after it: the store is let go before its folder
    // is deleted.
    QTemporaryDir _folder;
    // Starts as monostate, so the constructor can build the chosen one in place. Destroying the
    // variant ends the serving of the channel.
    std::variant<std::monostate, FakePreferences, ScopedChannelHandler> _served;
};

const char *nameOf(Backend backend) { return backend == Backend::Fake ? "Fake" : "Store"; }
void PrintTo(Backend backend, std::ostream *os) { *os << nameOf(backend); }

// Twelve characters: six, the NUL and five more. The explicit length only bounds "before"; the NUL
// is added as a QChar. Code that treated the text as a C string would return just the first six.
QString withNul() { return QString::fromUtf8("before", 6) + QChar(u'\0') + QStringLiteral("after"); }

QString large() {
    // About 4 MB of mixed one-, two-, three- and four-byte UTF-8.
    const QString piece = QStringLiteral("Dritare PVC 1300 × 1400 mm · Pogrešan · 窗户 · 🪟\n");
    QString text;
    // Reserved in UTF-16 units: the piece has 48, the emoji counting as two, so 3,840,000 in all,
    // and the loop appends without growing the buffer.
    text.reserve(piece.size() * 80000);
    for (int i = 0; i < 80000; ++i) {
        text += piece;
    }
    return text;
}

// The name also becomes part of the test's name, so it holds only letters and spaces, and the
// spaces are replaced later.
struct TextCase {
    const char *name;
    QString key;
    QString value;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

// Each row is a text that a careless store would change: cut at a NUL, trimmed of blanks, broken
// outside ASCII or badly quoted. An empty value has to come back as a held value, since nullopt is
// kept for a missing key. An empty key is a key like the others.
std::vector<TextCase> textCases() {
    return {
        {"empty value", QStringLiteral("qm.c.empty"), QString()},
        {"blank value", QStringLiteral("qm.c.blank"), QStringLiteral(" \t\r\n ")},
        {"albanian", QStringLiteral("qm.c.sq"), QStringLiteral("Kodi nuk është i saktë")},
        {"serbian", QStringLiteral("qm.c.sr"), QStringLiteral("Pogrešan PIN · Previše pokušaja")},
        {"beyond the basic plane", QStringLiteral("qm.c.astral"), QStringLiteral("🪟 𝄞 窗户")},
        {"nul inside", QStringLiteral("qm.c.nul"), withNul()},
        {"outbox json", QStringLiteral("qm.outbox"),
         QStringLiteral(R"([{"op":"create_quote","quote":"6f1c","company":"c1","customer":null,)"
                        R"("title":"Dritare \"PVC\"\\ në katin 2\n"}])")},
        {"pin record", QStringLiteral("pin.0b8e3d4c-1f2a-4b5c-9d6e-7f8091a2b3c4"),
         QStringLiteral("AAECAwQFBgcICQoL|") + QString(64, QChar(u'f'))},
        {"key beyond ascii", QStringLiteral("qm.c.quote.ë→窗"), QStringLiteral("x")},
        {"empty key", QString(), QStringLiteral("held under the empty key")},
        {"large value", QStringLiteral("qm.c.catalog.c1.true"), large()},
    };
}

// Both backends with each of the 11 texts, 22 tests in all.
class PrefsText : public ::testing::TestWithParam<std::tuple<Backend, TextCase>> {};

TEST_P(PrefsText, ComesBackExactlyAndGoesWhenRemoved) {
    const auto &[backend, c] = GetParam();
    PrefsBackend served(backend);
    // The backend is fresh, so a value found here could only have leaked in from elsewhere.
    EXPECT_EQ(get(c.key), std::nullopt);
    set(c.key, c.value);
    const std::optional<QString> stored = get(c.key);
    ASSERT_TRUE(stored.has_value());
    // Compared on its own first, so a cut text shows as two numbers in the failure message.
    EXPECT_EQ(stored->size(), c.value.size());
    // EXPECT_TRUE over == on purpose: EXPECT_EQ would print both texts on failure, and one of them
    // has millions of characters.
    EXPECT_TRUE(*stored == c.value);
    // The empty prefix matches every key, so this also shows that set() added exactly one.
    EXPECT_EQ(keys(QString()), QStringList{c.key});

    set(c.key, QStringLiteral("replaced"));
    EXPECT_EQ(get(c.key), QStringLiteral("replaced"));
    remove(c.key);
    EXPECT_EQ(get(c.key), std::nullopt);
    remove(c.key);  // removing nothing is no failure
    EXPECT_TRUE(keys(QString()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Prefs, PrefsText, ::testing::Combine(::testing::Values(Backend::Fake, Backend::Store),
                                                              ::testing::ValuesIn(textCases())),
                         [](const auto &info) {
                             QString name = QString::fromLatin1(nameOf(std::get<0>(info.param))) + QLatin1Char('_')
                                            + QString::fromLatin1(std::get<1>(info.param).name);
                             // Test names may hold only letters, digits and underscores, so "nul
                             // inside" on the fake becomes Fake_nul_inside.
                             return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
                         });

struct PrefixCase {
    const char *prefix;
    QStringList expected;
};

void PrintTo(const PrefixCase &c, std::ostream *os) { *os << '"' << c.prefix << '"'; }

// Stored in no particular order, so a sorted list has to come from the backend. Close neighbours
// such as "qm.c", "qm.cx" and "qm.c.z" test where a prefix ends, and "q%m_c." holds the two
// wildcard characters of SQL's LIKE.
const QStringList storedKeys{
    QStringLiteral("qm.outbox"),       QStringLiteral("qm.c.session.u1"), QStringLiteral("qm.c.catalog.c1.true"),
    QStringLiteral("qm.c.catalog.c1.false"), QStringLiteral("qm.cx"),     QStringLiteral("qm.c"),
    QStringLiteral("pin.u1"),          QStringLiteral("pin.u2"),          QStringLiteral("q%m_c."),
    QStringLiteral("qm.c.ë"),          QStringLiteral("qm.c.z"),          QStringLiteral("qm.c.窗"),
};

class PrefsKeys : public ::testing::TestWithParam<std::tuple<Backend, PrefixCase>> {};

TEST_P(PrefsKeys, ListsExactlyTheKeysWithThePrefixInByteOrder) {
    const auto &[backend, c] = GetParam();
    PrefsBackend served(backend);
    for (const QString &key : storedKeys) {
        set(key, QStringLiteral("{}"));
    }
    // Lists are compared with their order, so both a missing key and a misplaced one fail.
    EXPECT_EQ(keys(QString::fromUtf8(c.prefix)), c.expected);
}

// The order is that of the UTF-8 bytes: z (7A) comes before ë (C3) and ë before 窗 (E7), with no
// sorting by language. The dot (2E) comes before x (78), so "qm.cx" follows all the "qm.c." keys,
// and "q%m_c." stands before "qm.c" because % (25) is below m. The prefix "qm.c." leaves out
// "qm.c" itself, and an unknown prefix gives an empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsKeys,
    ::testing::Combine(
        ::testing::Values(Backend::Fake, Backend::Store),
        ::testing::Values(
            PrefixCase{"qm.c.",
                       {QStringLiteral("qm.c.catalog.c1.false"), QStringLiteral("qm.c.catalog.c1.true"),
                        QStringLiteral("qm.c.session.u1"), QStringLiteral("qm.c.z"), QStringLiteral("qm.c.ë"),
                        QStringLiteral("qm.c.窗")}},
            PrefixCase{"qm.c",
                       {QStringLiteral("qm.c"), QStringLiteral("qm.c.catalog.c1.false"),
                        QStringLiteral("qm.c.catalog.c1.true"), QStringLiteral("qm.c.session.u1"),
                        QStringLiteral("qm.c.z"), QStringLiteral("qm.c.ë"), QStringLiteral("qm.c.窗"),
                        QStringLiteral("qm.cx")}},
            PrefixCase{"pin.", {QStringLiteral("pin.u1"), QStringLiteral("pin.u2")}},
            PrefixCase{"qm.outbox", {QStringLiteral("qm.outbox")}},
            PrefixCase{"q%", {QStringLiteral("q%m_c.")}},  // no wildcard matching
            PrefixCase{"qm.c.ë", {QStringLiteral("qm.c.ë")}},
            PrefixCase{"pin.u3", {}},
            PrefixCase{"", {QStringLiteral("pin.u1"), QStringLiteral("pin.u2"), QStringLiteral("q%m_c."),
                            QStringLiteral("qm.c"), QStringLiteral("qm.c.catalog.c1.false"),
                            QStringLiteral("qm.c.catalog.c1.true"), QStringLiteral("qm.c.session.u1"),
                            QStringLiteral("qm.c.z"), QStringLiteral("qm.c.ë"), QStringLiteral("qm.c.窗"),
                            QStringLiteral("qm.cx"), QStringLiteral("qm.outbox")}})),
    [](const auto &info) {
        // Prefixes hold dots and percent signs, which a test name may not, so the running index is
        // used: Fake_0 to Fake_7, then Store_8 to Store_15.
        return std::string(nameOf(std::get<0>(info.param))) + "_" + std::to_string(info.index);
    });

TEST(Prefs, FailsClearlyWhenNoHandlerServesTheChannel) {
    // A handler left behind by an earlier test in the same process would answer the call, so the
    // test stops here in that case.
    ASSERT_FALSE(ChannelRegistry::instance().has(Prefs::channel));
    try {
        (void)get(QStringLiteral("qm.outbox"));
        FAIL() << "get succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::Unregistered);
        // The message names both the channel and the method, so the failing call can be found from
        // the text alone.
        EXPECT_STREQ(e.what(), "Channel \"preferences\": no handler is registered (method \"get\")");
    }
}

TEST(Prefs, AFailedWriteReachesTheCaller) {
    FakePreferences fake;
    fake.setFailingWrites(true);
    EXPECT_THROW(set(QStringLiteral("pin.u1"), QStringLiteral("x")), ChannelError);
    // Removing counts as a write too and fails in the same way, even for a key that was never
    // stored.
    EXPECT_THROW(remove(QStringLiteral("pin.u1")), ChannelError);
    EXPECT_TRUE(fake.values().empty());
}

struct ReplyCase {
    const char *name;
    QLatin1String method;
    QJsonValue reply;
};

void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

class PrefsReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(PrefsReply, AReplyOfTheWrongTypeIsABadReply) {
    const ReplyCase &c = GetParam();
    // The coroutine reads the reply from the lambda's own copy, so the lambda has to live until
    // the call has ended; served holds it for the whole test.
    ScopedChannelHandler served(Prefs::channel, [reply = c.reply](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        co_return reply;
    });
    try {
        if (c.method == Prefs::methodGet) {
            (void)get(QStringLiteral("qm.outbox"));
        } else {
            (void)keys(QStringLiteral("qm.c."));
        }
        FAIL() << "the reply was accepted";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadReply);
    }
}

// A null is no valid answer to keys, where an empty result has to be an empty array. The last row
// has the right container but numbers inside, so the elements must be checked as well as the
// array.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsReply,
                         ::testing::Values(ReplyCase{"get_number", Prefs::methodGet, QJsonValue(42)},
                                           ReplyCase{"get_array", Prefs::methodGet, QJsonArray{}},
                                           ReplyCase{"keys_null", Prefs::methodKeys, QJsonValue(QJsonValue::Null)},
                                           ReplyCase{"keys_of_numbers", Prefs::methodKeys, QJsonArray{1, 2}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Prefs, TheProgramsHandlersServeThemFromTheStoreFile) {
    QTemporaryDir folder;
    // The folder "data" does not exist yet, so it has to be created on the way to the store file.
    const QString path = folder.filePath(QStringLiteral("data/preferences.sqlite"));
    // Remembers which channels were served already, so that the clean-up below takes off only
    // those added here. Left in place, they would break the tests that expect a channel without a
    // handler.
    const QStringList before = ChannelRegistry::instance().channels();
    registerPlatformHandlers(path);
    set(QStringLiteral("pin.u1"), QStringLiteral("salt|digest"));
    for (const QString &channel : ChannelRegistry::instance().channels()) {
        if (!before.contains(channel)) {
            ChannelRegistry::instance().unregisterHandler(channel);
        }
    }

    // A second store on the same path, opened after the handlers are gone: the value can only come
    // from the file, not from the memory of the first store.
    KvStore reopened(path);
    EXPECT_EQ(reopened.get(QStringLiteral("pin.u1")), QStringLiteral("salt|digest"));
}

TEST(Prefs, TheStoresHandlerRefusesMissingArgumentsAndUnknownMethods) {
    QTemporaryDir folder;
    ScopedChannelHandler served(
        Prefs::channel, preferencesHandler(std::make_shared<KvStore>(folder.filePath(QStringLiteral("p.sqlite")))));
    auto &registry = ChannelRegistry::instance();
    // Lacks the value for set and the prefix for keys, so one object serves as the incomplete
    // arguments of both.
    QJsonObject keyOnly;
    keyOnly.insert(Prefs::argKey, QStringLiteral("pin.u1"));
    QJsonObject numericValue = keyOnly;
    // The value is present but is a number: it must be refused, not turned into the text "1234".
    numericValue.insert(Prefs::argValue, 1234);

    struct Call {
        const char *method;
        QJsonObject arguments;
        ChannelError::Kind kind;
    };
    // The calls go to the registry directly, because the facade always sends complete arguments.
    // An unknown method has a kind of its own, so "clear" is told apart from a known method with
    // bad arguments.
    for (const Call &call : {Call{"set", keyOnly, ChannelError::Kind::BadArguments},
                             Call{"set", numericValue, ChannelError::Kind::BadArguments},
                             Call{"get", QJsonObject{}, ChannelError::Kind::BadArguments},
                             Call{"keys", keyOnly, ChannelError::Kind::BadArguments},
                             Call{"clear", keyOnly, ChannelError::Kind::UnknownMethod}}) {
        SCOPED_TRACE(call.method);
        try {
            waitForTask(registry.call(Prefs::channel, QString::fromLatin1(call.method), call.arguments));
            // Records the failure without leaving the test, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "the call succeeded";
        } catch (const ChannelError &e) {
            EXPECT_EQ(e.kind(), call.kind);
        }
    }
    // Neither of the refused set calls has left anything under the key.
    EXPECT_EQ(waitForTask(Prefs::get(QStringLiteral("pin.u1"))), std::nullopt);
}

} // namespace
} // namespace tesmaro
