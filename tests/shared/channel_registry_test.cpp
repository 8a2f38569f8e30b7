/*
 * Exercises a registry that routes a call, by channel name, to a coroutine handler taking a method
 * name and JSON arguments. The tests register a handler, call it and drive the resulting task with
 * waitForTask, which hands back the answer or lets the failure out as a ChannelError whose kind
 * tells the cause. Besides routing and errors they pin down lifetime, since a running call must
 * keep its handler alive after the channel is gone, and the order in which channels are listed.
 */
#include "data/platform/channel_registry.h"

#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

using test::waitForTask;

// Builds a handler that ignores method and arguments and gives a fixed answer. The answer lives in
// the closure and not in the coroutine frame, so the closure must outlive the task.
ChannelHandler answering(QJsonValue answer) {
    return [answer](QString, QJsonObject) -> QCoro::Task<QJsonValue> { co_return answer; };
}

TEST(ChannelRegistry, ACallToAnUnregisteredChannelFailsNamingChannelAndMethod) {
    ChannelRegistry registry;
    try {
        waitForTask(registry.call(QStringLiteral("files"), QStringLiteral("save")));
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test,
        // so a call that succeeds by mistake cannot pass silently.
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::Unregistered);
        EXPECT_EQ(e.channel(), QStringLiteral("files"));
        // The whole text is compared, so any change of wording in the registry's message has to be
        // made here too.
        EXPECT_STREQ(e.what(), "Channel \"files\": no handler is registered (method \"save\")");
    }
}

TEST(ChannelRegistry, HandsMethodAndArgumentsToTheHandlerAndItsResultBack) {
    ChannelRegistry registry;
    QString seenMethod;
    QJsonObject seenArguments;
    // Captures the locals by reference, which holds because the test waits for the task before
    // they go out of scope.
    registry.registerHandler(QStringLiteral("echo"), [&](QString method, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        seenMethod = method;
        seenArguments = arguments;
        co_return QJsonValue(arguments.value(QStringLiteral("text")).toString() + QStringLiteral("!"));
    });
    QJsonObject arguments;
    // The non-ASCII letters show that text survives the trip through the JSON arguments and back.
    arguments.insert(QStringLiteral("text"), QStringLiteral("Përshëndetje"));
    const QJsonValue result = waitForTask(registry.call(QStringLiteral("echo"), QStringLiteral("say"), arguments));
    EXPECT_EQ(seenMethod, QStringLiteral("say"));
    EXPECT_EQ(seenArguments, arguments);
    EXPECT_EQ(result.toString(), QStringLiteral("Përshëndetje!"));
}

TEST(ChannelRegistry, AHandlersOwnFailureArrivesAsAChannelErrorWithItsText) {
    ChannelRegistry registry;
    // With no co_return in its body this is a plain function, so the exception leaves the handler
    // before any task exists.
    registry.registerHandler(QStringLiteral("print"), [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        throw std::runtime_error("no printer is installed");
    });
    try {
        waitForTask(registry.call(QStringLiteral("print"), QStringLiteral("show")));
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        // A foreign exception is wrapped: the kind becomes Failed, and channel and method are put
        // in front of the original text.
        EXPECT_EQ(e.kind(), ChannelError::Kind::Failed);
        EXPECT_STREQ(e.what(), "Channel \"print\": method \"show\" failed: no printer is installed");
    }
}

TEST(ChannelRegistry, AChannelErrorOfTheHandlerPassesUnchanged) {
    ChannelRegistry registry;
    registry.registerHandler(QStringLiteral("files"), [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        throw ChannelError(QStringLiteral("files"), ChannelError::Kind::BadArguments, QStringLiteral("no name"));
    });
    try {
        waitForTask(registry.call(QStringLiteral("files"), QStringLiteral("save")));
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        // The handler's own kind must survive. Wrapping this error like any other exception would
        // turn BadArguments into Failed and lose the reason callers may branch on.
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadArguments);
        EXPECT_EQ(e.message(), QStringLiteral("no name"));
    }
}

TEST(ChannelRegistry, AHandlerThatThrowsBeforeReturningItsTaskFailsTheCallOnly) {
    ChannelRegistry registry;
    registry.registerHandler(QStringLiteral("launch"), [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        throw std::runtime_error("refused");  // not a coroutine: throws at the call itself
    });
    EXPECT_THROW(waitForTask(registry.call(QStringLiteral("launch"), QStringLiteral("open"))), ChannelError);
}

// Counts the live copies of a handler, so the test sees whether a call still holds one.
struct CopyCounter {
    std::shared_ptr<int> live;
    explicit CopyCounter(std::shared_ptr<int> count) : live(std::move(count)) { ++*live; }
    // Declaring a copy constructor suppresses the implicit move, so moving a closure that holds a
    // counter also lands here and is counted. That keeps increments and destructor decrements in
    // balance.
    CopyCounter(const CopyCounter &other) : live(other.live) { ++*live; }
    CopyCounter &operator=(const CopyCounter &) = delete;
    ~CopyCounter() { --*live; }
};

TEST(ChannelRegistry, ACallInProgressKeepsItsHandlerWhenTheChannelIsUnregistered) {
    ChannelRegistry registry;
    auto live = std::make_shared<int>(0);
    {
        // The inner block ends the local counter and the temporary closure, so afterwards the
        // count covers only copies kept through the registry.
        CopyCounter counter(live);
        const QString reply = QStringLiteral("saved to /tmp/oferta-12.pdf");
        registry.registerHandler(QStringLiteral("files"),
                                 [counter, reply](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
                                     // Suspends the handler, which leaves time to unregister the
                                     // channel while the call is under way. QCoro tasks start
                                     // eagerly, so the call has already begun when the task is
                                     // returned.
                                     co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                                     co_return QJsonValue(reply);  // reads the closure after resuming
                                 });
    }
    auto task = registry.call(QStringLiteral("files"), QStringLiteral("save"));
    registry.unregisterHandler(QStringLiteral("files"));
    EXPECT_FALSE(registry.has(QStringLiteral("files")));
    // At least one, not exactly one, since how many copies a call holds is left open.
    EXPECT_GE(*live, 1) << "the call in progress lost its handler";
    EXPECT_EQ(waitForTask(std::move(task)).toString(), QStringLiteral("saved to /tmp/oferta-12.pdf"));
    // Once the call is finished its copy must be released as well; a count above 0 would mean a
    // leaked handler.
    EXPECT_EQ(*live, 0);
}

TEST(ChannelRegistry, ListsChannelsInRegistrationOrderAndReplacesInPlace) {
    ChannelRegistry registry;
    registry.registerHandler(QStringLiteral("deep_links"), answering(1));
    registry.registerHandler(QStringLiteral("files"), answering(2));
    registry.registerHandler(QStringLiteral("preferences"), answering(3));
    // Registering a known name swaps the handler but keeps its place: files stays second, and the
    // call below answers 4 instead of 2.
    registry.registerHandler(QStringLiteral("files"), answering(4));
    EXPECT_EQ(registry.channels(),
              (QStringList{QStringLiteral("deep_links"), QStringLiteral("files"), QStringLiteral("preferences")}));
    EXPECT_EQ(waitForTask(registry.call(QStringLiteral("files"), QStringLiteral("any"))).toInt(), 4);

    // Registering an empty handler removes the channel, and the others keep their order.
    registry.registerHandler(QStringLiteral("deep_links"), ChannelHandler{});
    EXPECT_FALSE(registry.has(QStringLiteral("deep_links")));
    EXPECT_EQ(registry.channels(), (QStringList{QStringLiteral("files"), QStringLiteral("preferences")}));
}

} // namespace
} // namespace tesmaro
