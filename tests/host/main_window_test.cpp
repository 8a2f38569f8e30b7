// The program's window: its size between runs, its frame when the content goes in, closing it with
// a dialog open, and the order in which the program registers its channels.
#include "host/main_window.h"

#include "data/platform/channel_registry.h"
#include "host/platform/kv_store.h"
#include "host/platform/platform_handlers.h"
#include "host/platform/save_dialog.h"

#include "tests/support/event_wait.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tesmaro::test {
namespace {

// One row of the table below. The name becomes part of the test's name, so it keeps to letters,
// digits and underscores, which GoogleTest requires.
struct FitCase {
    const char *name;
    // A default-made QSize is invalid and stands for a size that was never stored.
    QSize wanted;
    QRect available;
    QSize fitted;
};

class MainWindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(MainWindowFit, TheSizeIsFittedIntoTheScreen) {
    EXPECT_EQ(MainWindow::fitted(GetParam().wanted, GetParam().available), GetParam().fitted);
}

// Width and height are limited separately: 3000x700 on a 1920x1040 area becomes 1920x700. The
// screen wins over the minimum, so 50x20 on a 400x300 area gives 400x300 and not kMinimumSize. An
// empty area, as without a screen, sets no limit, and 900x600 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowFit,
    ::testing::Values(FitCase{"fits", QSize(1000, 700), QRect(0, 0, 1920, 1080), QSize(1000, 700)},
                      FitCase{"too_wide", QSize(3000, 700), QRect(0, 0, 1920, 1040), QSize(1920, 700)},
                      FitCase{"too_large", QSize(5000, 4000), QRect(0, 30, 1366, 738), QSize(1366, 738)},
                      FitCase{"nothing_stored", QSize(), QRect(0, 0, 1920, 1080), MainWindow::kDefaultSize},
                      FitCase{"default_on_small_screen", QSize(), QRect(0, 0, 1024, 700), QSize(1024, 700)},
                      FitCase{"below_minimum", QSize(50, 20), QRect(0, 0, 1920, 1080), MainWindow::kMinimumSize},
                      FitCase{"tiny_screen", QSize(50, 20), QRect(0, 0, 400, 300), QSize(400, 300)},
                      FitCase{"no_screen", QSize(900, 600), QRect(), QSize(900, 600)}),
    [](const auto &info) { return std::string(info.param.name); });

// Each test gets a fresh folder and so a fresh store file; nothing stored by one test reaches
// another.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    [[nodiscard]] QString storePath() const { return folder.filePath(QStringLiteral("preferences.sqlite")); }
    [[nodiscard]] static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QTemporaryDir folder;
};

TEST_F(MainWindowTest, TheSizeAndMaximisedStateOfTheLastRunComeBack) {
    // The size goes through fitted() first because restoring fits it too. A plain 640x480 could
    // come back changed on a small screen and fail the comparison.
    const QSize size = MainWindow::fitted(QSize(640, 480), available());
    {
        // The blocks stand for separate runs: the store and window of one are destroyed before the
        // next opens the same file, so what comes back must have been stored.
        KvStore store(storePath());
        MainWindow window;
        window.resize(size);
        window.saveTo(store);
    }
    {
        KvStore store(storePath());
        EXPECT_EQ(store.get(QString::fromLatin1(MainWindow::kMaximizedKey)), QStringLiteral("false"));
        MainWindow window;
        window.restoreFrom(store);
        EXPECT_EQ(window.size(), size);
        EXPECT_FALSE(window.isMaximized());
        window.setWindowState(Qt::WindowMaximized);
        window.saveTo(store);
    }
    KvStore store(storePath());
    MainWindow window;
    window.restoreFrom(store);
    // This window is never shown, so the test reads the state it would open with.
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(MainWindowTest, AStoredSizeLargerThanTheScreenIsFittedAndNonsenseIsIgnored) {
    KvStore store(storePath());
    // The values are written straight into the store as text, past saveTo(), because a window
    // would hardly save such sizes itself.
    store.set(QString::fromLatin1(MainWindow::kWidthKey), QStringLiteral("20000"));
    store.set(QString::fromLatin1(MainWindow::kHeightKey), QStringLiteral("15000"));
    MainWindow window;
    window.restoreFrom(store);
    EXPECT_EQ(window.size(), available().size());

    // One value is no number and the other is negative. Neither gives a usable size, so the window
    // falls back to the default size, fitted to the screen as usual.
    store.set(QString::fromLatin1(MainWindow::kWidthKey), QStringLiteral("wide"));
    store.set(QString::fromLatin1(MainWindow::kHeightKey), QStringLiteral("-4"));
    MainWindow other;
    other.restoreFrom(store);
    EXPECT_EQ(other.size(), MainWindow::fitted(MainWindow::kDefaultSize, available()));
    EXPECT_FALSE(other.isMaximized());
}

TEST_F(MainWindowTest, TheFrameAfterTheContentIsInstalledIsTheFrameBefore) {
    const QRect frame(QPoint(20, 30), MainWindow::fitted(QSize(600, 420), available()));
    // Content that would rather be larger than the window.
    const auto content = [] {
        auto *made = new QLabel(QString(200, QLatin1Char('x')));
        made->setMinimumSize(900, 700);
        return made;
    };
    // A plain main window grows for such content: what the frame is kept against.
    QMainWindow plain;
    // The window is shown and exposed before the content goes in, since the test is about a frame
    // the user already sees.
    plain.setGeometry(frame);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const QRect plainBefore = plain.geometry();
    plain.setCentralWidget(content());
    // Qt works out the new layout from posted events, so they must run before the geometry is
    // compared; otherwise the growth would not show yet.
    QCoreApplication::processEvents();
    // This is the control. The content needs at least 900x700 and the frame is at most 600x420
    // unless the minimum is larger, so a plain window must grow. If it did not, the check on
    // MainWindow below would prove nothing.
    ASSERT_NE(plain.geometry().size(), plainBefore.size()) << "this content leaves any window as it was";
    plain.hide();

    MainWindow window;
    window.setGeometry(frame);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    QLabel *installed = content();
    window.installContent(installed);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), before);
    EXPECT_EQ(window.centralWidget(), installed);
}

// Closing the window while the save dialog is open leaves no window behind (the program would
// otherwise run on without one), and the dialog answers as cancelled.
TEST_F(MainWindowTest, ClosingTheWindowWithTheSaveDialogOpenLeavesNoWindow) {
    MainWindow window;
    window.show();
    // showSaveDialog() is given no parent, yet the dialog is looked for below among this window's
    // children. The window is therefore made the active one first.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The task is kept and not awaited, so the test can close the window while the dialog is still
    // open. Its answer is fetched further down.
    QCoro::Task<std::optional<QString>> saving = showSaveDialog(QStringLiteral("fatura-1"), QStringLiteral("pdf"));
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window.findChild<QFileDialog *>();
        return dialog != nullptr && dialog->isVisible();
    }));
    EXPECT_TRUE(window.close());
    // Waiting with a limit comes first: if closing the window did not end the dialog, the test
    // would fail here instead of hanging in runTask().
    ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }));
    EXPECT_EQ(runTask(std::move(saving)), std::nullopt);
    // The list also holds hidden widgets, so what counts is that none of them is visible.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->isVisible()) << qPrintable(top->metaObject()->className());
    }
}

TEST_F(MainWindowTest, TheChannelsAreRegisteredInTheirFixedOrder) {
    ChannelRegistry &registry = ChannelRegistry::instance();
    // The registry is shared by the whole process. The names are copied first, because
    // unregistering changes the registry while the loop runs, and emptying it leaves just the
    // channels registered below.
    const QStringList before = registry.channels();
    for (const QString &channel : before) registry.unregisterHandler(channel);
    registerPlatformHandlers(storePath());
    // Comparing lists checks the order as well as the names, so a channel added or moved in
    // registerPlatformHandlers() must be changed here too.
    EXPECT_EQ(registry.channels(), (QStringList{QStringLiteral("deep_links"), QStringLiteral("pick_file"), QStringLiteral("files"),
                                                QStringLiteral("printing"), QStringLiteral("preferences"),
                                                QStringLiteral("url_launcher"), QStringLiteral("open_file")}));
    // The handlers were given a store path in this test's folder, which is deleted at its end, so
    // they must not stay registered for later tests.
    for (const QString &channel : registry.channels()) registry.unregisterHandler(channel);
}

} // namespace
} // namespace tesmaro::test
