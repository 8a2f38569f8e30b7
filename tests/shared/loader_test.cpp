/*
 * Drives a Loader through its spinner, view and error faces with loads that the test finishes by
 * hand. ManualLoads leaves a promise open for each load; deliver(), fail() and failWith() settle
 * one by index and then run the event loop, so expectations can follow directly. labelBuilder()
 * turns a value into a label and shownText() reads it back. The cases fix what starts a load,
 * which result counts when several overlap, and what stays on screen meanwhile. ManualLoads is
 * declared before the loader because the load callable points back into it.
 */
#include "shared/loader.h"

#include "core/v_text.h"
#include "data/backend/backend_error.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QTest>
#include <QVBoxLayout>
#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tesmaro {
namespace {

// Loads that the test ends by hand, in any order: each call of load() opens one.
template <typename T>
class ManualLoads {
public:
    // The callable holds a pointer to this object, so it must not be called after the ManualLoads
    // is gone. QCoro starts a task at once, so the promise is already in the list when the call
    // returns; the coroutine then waits at co_await until the test settles that promise.
    typename Loader<T>::Load load() {
        return [this]() -> QCoro::Task<T> {
            // Shared between the list and the waiting coroutine, so that the promise lives on if
            // either of them goes first.
            auto promise = std::make_shared<QPromise<T>>();
            promise->start();
            _open.push_back(promise);
            QFuture<T> future = promise->future();
            co_return co_await future;
        };
    }

    // Counts the calls so far, finished or not.
    [[nodiscard]] int started() const { return static_cast<int>(_open.size()); }

    // Ends a load with a value. The index counts loads in the order they started, from 0, so
    // deliver(1, ...) ends the second one; an index that has not started yet makes at() throw.
    void deliver(int index, T value) {
        auto &promise = *_open.at(static_cast<std::size_t>(index));
        // The result has to go in before finish(), since a finished promise takes no more results.
        promise.addResult(std::move(value));
        promise.finish();
        settle();
    }
    // Ends a load with any exception, which the coroutine meets as a throw at its co_await. It
    // serves the cases that need a typed error such as BackendError.
    void failWith(int index, std::exception_ptr error) {
        auto &promise = *_open.at(static_cast<std::size_t>(index));
        promise.setException(std::move(error));
        promise.finish();
        settle();
    }
    // Shorthand for a failure of which just the text matters: the message becomes what() of a
    // std::runtime_error.
    void fail(int index, const std::string &message) {
        auto &promise = *_open.at(static_cast<std::size_t>(index));
        promise.setException(std::make_exception_ptr(std::runtime_error(message)));
        promise.finish();
        settle();
    }

private:
    // Runs inside deliver() and the failing methods, so that the loader has taken the outcome by
    // the time they return.
    static void settle() {
        // The awaiting coroutines resume from the event loop.
        for (int i = 0; i < 5; ++i) {
            test::processEvents();
        }
    }

    // Entries stay after they are settled; otherwise the indexes of later loads would shift.
    std::vector<std::shared_ptr<QPromise<T>>> _open;
};

// Views that show their value, so that a test can tell which value is on screen.
template <typename T>
typename Loader<T>::Builder labelBuilder(std::function<QString(const T &)> text,
                                         std::function<void()> *reload = nullptr) {
    // The pointer behind "reload" is kept and written at each build, so the variable must outlive
    // the loader. The test gets the callback of the latest view through it.
    return [text, reload](QWidget *, const T &value, std::function<void()> again) -> QWidget * {
        if (reload != nullptr) {
            *reload = again;
        }
        auto *label = new VLabel(text(value), VText::body, &VColors::text);
        label->setObjectName(QStringLiteral("built"));
        return label;
    };
}

// Gives a null string when there is no view or the view is no VLabel, so a wrong face fails the
// comparison and does not crash the test.
QString shownText(LoaderBase &loader) {
    auto *label = qobject_cast<VLabel *>(loader.view());
    return label != nullptr ? label->text() : QString();
}

std::function<QString(const int &)> number() {
    return [](const int &v) { return QString::number(v); };
}

TEST(Loader, LoadsOnFirstDisplayAndShowsTheSpinnerMeanwhile) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    Loader<int> loader(loads.load(), labelBuilder<int>(number()));
    loader.resize(300, 200);
    EXPECT_EQ(loads.started(), 0) << "no load before first display";
    test::showAndWait(&loader);
    EXPECT_EQ(loads.started(), 1);
    EXPECT_EQ(loader.face(), LoaderBase::Face::spinner);
    auto *spinner = loader.findChild<QWidget *>(QStringLiteral("spinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->size(), QSize(18, 18));
    // The spinner sits at ((300 - 18) / 2, (200 - 18) / 2) = (141, 91). QRect::center() of an 18
    // pixel square is (8, 8), not (9, 9), which gives (149, 99).
    EXPECT_EQ(spinner->mapTo(&loader, spinner->rect().center()), QPoint(149, 99));
    test::saveGrab(&loader, QStringLiteral("shared/loader_spinner"));

    // Showing again and rebuilding with another load start nothing.
    loader.hide();
    loader.show();
    loader.setLoad(loads.load());
    EXPECT_EQ(loads.started(), 1);

    // The load that was running before setLoad() still counts.
    loads.deliver(0, 42);
    EXPECT_EQ(loader.face(), LoaderBase::Face::view);
    EXPECT_EQ(shownText(loader), QStringLiteral("42"));
}

TEST(Loader, ALoadThatDeliversNoneKeepsTheSpinner) {
    test::ManualAnimationDriver driver;
    ManualLoads<std::optional<int>> loads;
    // The builder reads the optional without checking it, so the loader must not call it for an
    // empty one.
    Loader<std::optional<int>> loader(loads.load(), labelBuilder<std::optional<int>>([](const std::optional<int> &v) {
                                          return QString::number(*v);
                                      }));
    test::showAndWait(&loader);
    loads.deliver(0, std::nullopt);
    EXPECT_EQ(loader.face(), LoaderBase::Face::spinner);
    EXPECT_EQ(loader.view(), nullptr);
    // The load is over although the spinner stays: the face and loading() are separate answers.
    EXPECT_FALSE(loader.loading());
}

TEST(Loader, AFailureShowsItsFirstLineAndTheRetryLoadsAgain) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    Loader<int> loader(loads.load(), labelBuilder<int>(number()));
    loader.resize(400, 300);
    test::showAndWait(&loader);
    // Two lines, so that the test can tell whether the second, technical one is kept off the
    // screen.
    loads.fail(0, "Could not reach the server.\nstatus 503: upstream timed out");
    EXPECT_EQ(loader.face(), LoaderBase::Face::error);
    EXPECT_EQ(loader.errorLine(), QStringLiteral("Could not reach the server."));
    auto *line = test::requireByName<VLabel>(&loader, QStringLiteral("errorText"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Could not reach the server."));
    test::saveGrab(&loader, QStringLiteral("shared/loader_error"));

    test::clickByName(&loader, QStringLiteral("retry"));
    EXPECT_EQ(loads.started(), 2);
    // The error stays while the retry runs.
    EXPECT_EQ(loader.face(), LoaderBase::Face::error);
    // The retry is the second load, hence index 1.
    loads.deliver(1, 7);
    EXPECT_EQ(loader.face(), LoaderBase::Face::view);
    EXPECT_EQ(shownText(loader), QStringLiteral("7"));
}

// One failed load and the text expected for it. A null "line" means that the expectation is the
// first line of the error's own message.
struct UnreachableCase {
    const char *name;
    std::exception_ptr error;
    const char *line; // what the error line says
};

// A backend out of reach is said in the user's language with what to check, not in the
// transport's words ("Connection refused"); a refusal of the backend keeps its own first line.
TEST(Loader, AnUnreachableBackendIsSaidWithWhatToCheck) {
    const char *unreachable = "The service cannot be reached. Check your internet connection; if it works, the service may be down "
                              "for a while. Try again shortly.";
    // The status decides between the two wordings: a refusal with 503 counts as out of reach, one
    // with 403 keeps its own message.
    const UnreachableCase cases[] = {
        {"connection refused", std::make_exception_ptr(BackendError::transport(QStringLiteral("Connection refused"))), unreachable},
        {"time-out", std::make_exception_ptr(BackendError::timeout(std::chrono::milliseconds(12000))), unreachable},
        {"gateway", std::make_exception_ptr(BackendError::refusal(503, QString(), QStringLiteral("upstream down"))), unreachable},
        {"refusal", std::make_exception_ptr(BackendError::refusal(403, QStringLiteral("42501"), QStringLiteral("not an operator"))),
         nullptr},
    };
    for (const UnreachableCase &c : cases) {
        test::ManualAnimationDriver driver;
        ManualLoads<int> loads;
        auto *loader = new Loader<int>(loads.load(), labelBuilder<int>(number()));
        // The scope fixes the language to English, which the expected sentence is written in.
        StringsScope scope(S(Lang::en), loader);
        scope.resize(600, 300);
        test::showAndWait(&scope);
        loads.failWith(0, c.error);
        ASSERT_EQ(loader->face(), LoaderBase::Face::error) << c.name;
        // An exception_ptr does not give access to its message, so the error is thrown again and
        // caught to read what().
        const QString raw = [&] {
            try {
                std::rethrow_exception(c.error);
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
        }();
        EXPECT_EQ(loader->errorLine(), c.line != nullptr ? QString::fromUtf8(c.line) : LoaderBase::firstLine(raw)) << c.name;
        // The three unreachable cases show the same sentence and share one grab name.
        if (c.line != nullptr) test::saveGrab(&scope, QStringLiteral("shared/loader_unreachable"));
    }
}

TEST(Loader, FirstLineCutsAtTheFirstBreak) {
    struct Case {
        const char *text;
        const char *line;
    };
    // The pair "\r\n" must not leave a "\r" at the end of the line, and a text that starts with a
    // break gives an empty line, not the second one.
    const Case cases[] = {
        {"one", "one"}, {"one\ntwo\nthree", "one"}, {"one\r\ntwo", "one"}, {"\nsecond", ""}, {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoaderBase::firstLine(QString::fromUtf8(c.text)), QString::fromUtf8(c.line));
    }
}

TEST(Loader, AReloadKeepsTheOldViewUntilTheNewValueArrives) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    std::function<void()> reload;
    Loader<int> loader(loads.load(), labelBuilder<int>(number(), &reload));
    test::showAndWait(&loader);
    loads.deliver(0, 1);
    ASSERT_TRUE(reload);
    // A QPointer, because the loader may delete the old view when the new one comes; a plain
    // pointer could dangle by the end of the test.
    QPointer<QWidget> first = loader.view();

    reload();
    EXPECT_EQ(loads.started(), 2);
    EXPECT_TRUE(loader.loading());
    EXPECT_EQ(loader.face(), LoaderBase::Face::view);
    // The very same widget, not a rebuilt one with the same text.
    EXPECT_EQ(loader.view(), first.data());
    EXPECT_TRUE(first->isVisible());

    loads.deliver(1, 2);
    EXPECT_EQ(shownText(loader), QStringLiteral("2"));
    // Deleted or just hidden: either way the old view is off the screen.
    EXPECT_TRUE(first.isNull() || !first->isVisible());
}

// A view with the keyboard focus (a list the user clicked) that a reload replaces, by another
// view or an empty state, hands the focus to the loader: it does not wander to the first control
// of the window, which would show a focus ring there as if the user had tabbed to it.
TEST(Loader, AReplacedViewWithTheFocusLeavesItInTheLoaderNotOnAnotherButton) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    std::function<void()> reload;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Stands before the loader in the focus chain. Qt passes the focus of a widget that gets
    // hidden to the next one in the chain, which is how it could end up here.
    auto *first = new VButton({.label = QStringLiteral("Bell"), .onPressed = [] {}});
    column->addWidget(first);
    auto *loader = new Loader<int>(loads.load(), [&reload](QWidget *, const int &value, std::function<void()> again) -> QWidget * {
        reload = again;
        auto *list = new VLabel(QString::number(value), VText::body, &VColors::text);
        // A label takes no focus by itself; with this policy the click below gives it the focus,
        // as with a real list.
        list->setFocusPolicy(Qt::StrongFocus);
        list->setObjectName(QStringLiteral("list"));
        return list;
    });
    column->addWidget(loader);
    window.resize(300, 200);
    test::showAndWait(&window);
    loads.deliver(0, 1);
    QWidget *list = loader->view();
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
    // A precondition: without the focus in the old view there would be nothing to hand over.
    ASSERT_TRUE(list->hasFocus());
    reload();
    loads.deliver(1, 2);
    EXPECT_EQ(shownText(*loader), QStringLiteral("2"));
    EXPECT_FALSE(first->hasFocus());
    EXPECT_FALSE(first->focusVisible());
    // The focus may be on the loader or on something inside it. With no focus widget at all,
    // isAncestorOf() is false, so a focus that is simply lost fails too.
    EXPECT_TRUE(loader->isAncestorOf(QApplication::focusWidget()) || loader->hasFocus());
}

TEST(Loader, AReloadThatFailsReplacesTheViewWithTheError) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    Loader<int> loader(loads.load(), labelBuilder<int>(number()));
    test::showAndWait(&loader);
    loads.deliver(0, 1);
    loader.reload();
    loads.fail(1, "gone");
    EXPECT_EQ(loader.face(), LoaderBase::Face::error);
    EXPECT_EQ(loader.errorLine(), QStringLiteral("gone"));
    // The earlier value 1 goes together with its view, so that no stale value is left beside the
    // error.
    EXPECT_FALSE(loader.value().has_value());
}

TEST(Loader, ASupersededResultIsIgnored) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    Loader<int> loader(loads.load(), labelBuilder<int>(number()));
    test::showAndWait(&loader);
    // Reloading while the first load is still open starts a second one next to it; it does not
    // wait for the first.
    loader.reload();
    EXPECT_EQ(loads.started(), 2);
    // The first load ends last but counts for nothing; so does its failure.
    loads.deliver(1, 20);
    EXPECT_EQ(shownText(loader), QStringLiteral("20"));
    loads.deliver(0, 10);
    EXPECT_EQ(shownText(loader), QStringLiteral("20"));

    // These two start loads 2 and 3. Load 2 is out of date at once, so its failure neither shows
    // the error nor ends the loading state, which now belongs to load 3.
    loader.reload();
    loader.reload();
    loads.fail(2, "old failure");
    EXPECT_EQ(loader.face(), LoaderBase::Face::view);
    EXPECT_TRUE(loader.loading());
    loads.deliver(3, 30);
    EXPECT_EQ(shownText(loader), QStringLiteral("30"));
}

TEST(Loader, ANewKeyStartsAfreshWithTheSpinner) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    Loader<int> loader(loads.load(), labelBuilder<int>(number()), QStringLiteral("search: a"));
    test::showAndWait(&loader);
    loads.deliver(0, 1);
    EXPECT_EQ(loader.face(), LoaderBase::Face::view);

    loader.setKey(QStringLiteral("search: a"));
    EXPECT_EQ(loads.started(), 1) << "the same key changes nothing";
    EXPECT_EQ(loader.face(), LoaderBase::Face::view);

    // The reload opens load 1 under the old key and the new key opens load 2, which makes three
    // with the first.
    loader.reload();
    loader.setKey(QStringLiteral("search: ab"));
    EXPECT_EQ(loads.started(), 3);
    EXPECT_EQ(loader.face(), LoaderBase::Face::spinner);
    // Unlike a reload, a new key drops the old value and view at once: they answer another
    // question.
    EXPECT_FALSE(loader.value().has_value());
    loads.deliver(1, 11); // the reload under the old key
    EXPECT_EQ(loader.face(), LoaderBase::Face::spinner);
    loads.deliver(2, 12);
    EXPECT_EQ(shownText(loader), QStringLiteral("12"));
}

TEST(Loader, AKeyChangedBeforeDisplayWaitsForIt) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    // The key is a number here and a text in the case above; the loader takes both.
    Loader<int> loader(loads.load(), labelBuilder<int>(number()), 1);
    loader.setKey(2);
    EXPECT_EQ(loads.started(), 0);
    test::showAndWait(&loader);
    // One load, not one for each key: the change before the display adds none.
    EXPECT_EQ(loads.started(), 1);
    // Ended, so that no load is left waiting when the test is over.
    loads.deliver(0, 2);
    EXPECT_EQ(shownText(loader), QStringLiteral("2"));
}

TEST(Loader, ALoaderThatLeftTheScreenIgnoresItsLoad) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    auto loader = std::make_unique<Loader<int>>(loads.load(), labelBuilder<int>(number()));
    test::showAndWait(loader.get());
    // Destroys the loader while its load is still waiting; the promise lives on in "loads".
    loader.reset();
    loads.deliver(0, 5); // resumes a coroutine whose loader is gone
    // Coming this far without a crash is the whole check.
    SUCCEED();
}

TEST(Loader, ANewBuilderRebuildsTheViewWithoutLoading) {
    test::ManualAnimationDriver driver;
    ManualLoads<int> loads;
    Loader<int> loader(loads.load(), labelBuilder<int>(number()));
    test::showAndWait(&loader);
    loads.deliver(0, 3);
    // The loader builds again from the value 3 that it holds, so the new text is there without
    // running the event loop.
    loader.setBuilder(labelBuilder<int>([](const int &v) { return QStringLiteral("#%1").arg(v); }));
    EXPECT_EQ(shownText(loader), QStringLiteral("#3"));
    EXPECT_EQ(loads.started(), 1);
}

} // namespace
} // namespace tesmaro
