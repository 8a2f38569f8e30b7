// The open dialog of the "files" channel: one chosen file's bytes read by the program's handler,
// with the byte limit decided from the file's size before anything is read.
#include "host/platform/files_handler.h"
#include "host/platform/open_dialog.h"
#include "shared/files.h"
#include "tests/support/fake_files.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using test::FakeFiles;
using test::ScopedChannelHandler;
using test::waitForTask;

// The program's handler with a dialog that answers a set path and keeps what it was asked.
class OpenHandler : public ::testing::Test {
protected:
    // An ASSERT cannot be used in a function that returns a value, hence the EXPECT. The file
    // closes as the function returns, so its bytes are on the disk before a handler opens the
    // path.
    QString write(const QString &name, const QByteArray &bytes) const {
        const QString path = _folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Passing no path plays a user who cancels. The save dialog is handed over only because the
    // handler takes both; these tests do not open it.
    void serveChoosing(std::optional<QString> chosen) {
        // A copy of the shared pointer for the lambda, so the dialog writes into the same list
        // that asked() reads, without holding the fixture itself.
        auto asked = _asked;
        // emplace() destroys a handler served earlier before it builds the new one, so two are
        // never registered for the channel at once.
        _served.emplace(Files::channel,
                        filesHandler(showSaveDialog, [chosen, asked](QStringList extensions) -> QCoro::Task<std::optional<QString>> {
                            *asked = std::move(extensions);
                            co_return chosen;
                        }));
    }

    // Empty until the dialog has run with some extensions, which lets a test see that no dialog
    // was reached.
    [[nodiscard]] QStringList asked() const { return *_asked; }

    QTemporaryDir _folder;

private:
    std::shared_ptr<QStringList> _asked = std::make_shared<QStringList>();
    std::optional<ScopedChannelHandler> _served;
};

// The name has a space, a letter outside ASCII and an ending in capitals, and must come back
// unchanged. The content starts with 0xff, which UTF-8 never contains, so passing the bytes
// through text on the way would damage them.
TEST_F(OpenHandler, GivesTheChosenFilesNameAndBytes) {
    const QByteArray bytes("\xff\xd8 skica e katit të dytë \x00\x01", 27);
    serveChoosing(write(QStringLiteral("Skicë 2.JPG"), bytes));
    const std::optional<OpenedFile> opened =
        waitForTask(Files::open({QStringLiteral("jpg"), QStringLiteral("pdf")}, 1024));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->name, QStringLiteral("Skicë 2.JPG"));
    EXPECT_EQ(opened->bytes, bytes);
    EXPECT_EQ(opened->size, bytes.size());
    EXPECT_FALSE(opened->overLimit);
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("jpg"), QStringLiteral("pdf")}));
}

struct OpenLimitCase {
    qint64 size;
    qint64 limit;
    bool overLimit;
};

void PrintTo(const OpenLimitCase &c, std::ostream *os) { *os << c.size << " of " << c.limit; }

class OpenHandlerLimits : public OpenHandler, public ::testing::WithParamInterface<OpenLimitCase> {};

// The size is reported on both sides of the limit, but the bytes only within it. A caller must
// look at overLimit, since empty bytes also belong to an empty file.
TEST_P(OpenHandlerLimits, ReadOnlyFilesWithinTheLimit) {
    const OpenLimitCase &c = GetParam();
    serveChoosing(write(QStringLiteral("skica.pdf"), QByteArray(static_cast<int>(c.size), 'p')));
    const std::optional<OpenedFile> opened = waitForTask(Files::open({QStringLiteral("pdf")}, c.limit));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->overLimit, c.overLimit);
    EXPECT_EQ(opened->size, c.size);
    EXPECT_EQ(opened->bytes.size(), c.overLimit ? 0 : c.size);
}

// The limit is inclusive: 4194304 bytes of 4194304 are read, and one byte more is refused. An
// empty file is within the limit, and a limit of 0 is valid and refuses a single byte.
INSTANTIATE_TEST_SUITE_P(Sizes, OpenHandlerLimits,
                         ::testing::Values(OpenLimitCase{4194304, 4194304, false}, OpenLimitCase{4194305, 4194304, true},
                                           OpenLimitCase{0, 4194304, false}, OpenLimitCase{1, 0, true}));

// Three gigabytes that are never read: the size alone refuses the file at once.
TEST_F(OpenHandler, AHugeFileIsRefusedFromItsSizeAlone) {
    const QString path = _folder.filePath(QStringLiteral("video.webp"));
    {
        // The inner block closes the file before the handler looks at it. resize() sets the length
        // without writing the content from here, and the LL keeps the product, 3221225472, from
        // overflowing an int.
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(3LL * 1024 * 1024 * 1024));
    }
    serveChoosing(path);
    const std::optional<OpenedFile> opened = waitForTask(Files::open({QStringLiteral("webp")}, 50LL * 1024 * 1024));
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->overLimit);
    EXPECT_EQ(opened->size, 3LL * 1024 * 1024 * 1024);
    EXPECT_TRUE(opened->bytes.isEmpty());
}

// Cancelling is an ordinary answer, none, and not an error. An empty list of extensions is
// accepted as well.
TEST_F(OpenHandler, ACancelledDialogGivesNone) {
    serveChoosing(std::nullopt);
    EXPECT_EQ(waitForTask(Files::open({}, 100)), std::nullopt);
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(OpenHandler, AFileThatCannotBeReadFails) {
    // The path is never written, so the dialog's choice does not exist when the handler comes to
    // read it. That must raise an error, so that it cannot be taken for a cancelled dialog.
    serveChoosing(_folder.filePath(QStringLiteral("gone.png")));
    try {
        waitForTask(Files::open({QStringLiteral("png")}, 100));
        // Without this line an open that succeeded would pass the test, since the check of the
        // error stands in the catch.
        FAIL() << "the open succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::Failed);
    }
}

// An undefined value stands for an argument that is left out, which is not the same as a null one.
struct OpenBadArguments {
    const char *what;
    QJsonValue extensions;
    QJsonValue maxBytes;
};

void PrintTo(const OpenBadArguments &c, std::ostream *os) { *os << c.what; }

class OpenHandlerRefuses : public OpenHandler, public ::testing::WithParamInterface<OpenBadArguments> {};

// The channel is called directly with JSON, because Files::open takes typed arguments and could
// not send these shapes. A readable file is on offer, so the arguments are the only reason left to
// refuse.
TEST_P(OpenHandlerRefuses, ArgumentsOfTheWrongShapeBeforeAnyDialog) {
    serveChoosing(write(QStringLiteral("a.png"), "png"));
    QJsonObject arguments;
    if (!GetParam().extensions.isUndefined()) arguments.insert(Files::argExtensions, GetParam().extensions);
    if (!GetParam().maxBytes.isUndefined()) arguments.insert(Files::argMaxBytes, GetParam().maxBytes);
    try {
        waitForTask(ChannelRegistry::instance().call(Files::channel, Files::methodOpen, arguments));
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadArguments);
    }
    // The extensions are recorded when the dialog runs, so an empty list shows that the check came
    // before it.
    EXPECT_TRUE(asked().isEmpty());
}

// Each row has one argument wrong and the other valid, so a refusal can be traced to that
// argument.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OpenHandlerRefuses,
    ::testing::Values(OpenBadArguments{"no extensions", QJsonValue(QJsonValue::Undefined), QJsonValue(10)},
                      OpenBadArguments{"extensions as text", QJsonValue(QStringLiteral("png")), QJsonValue(10)},
                      OpenBadArguments{"an empty extension", QJsonValue(QJsonArray{QStringLiteral("")}), QJsonValue(10)},
                      OpenBadArguments{"no limit", QJsonValue(QJsonArray{QStringLiteral("png")}),
                                       QJsonValue(QJsonValue::Undefined)},
                      OpenBadArguments{"a negative limit", QJsonValue(QJsonArray{QStringLiteral("png")}), QJsonValue(-1)}));

// Some file systems tell capitals apart, so each pattern is given in both cases: without *.JPG a
// photo with that ending would not be listed there. No extensions means no filter at all.
TEST(OpenDialogFilters, OfferTheExtensionsInBothCases) {
    EXPECT_EQ(openNameFilters({QStringLiteral("jpg"), QStringLiteral("pdf")}),
              QStringList{QStringLiteral("JPG, PDF (*.jpg *.JPG *.pdf *.PDF)")});
    EXPECT_TRUE(openNameFilters({}).isEmpty());
}

// Tests elsewhere rely on the fake, so it has to draw the same line: 11 bytes pass a limit of 11
// and exceed one of 10. One offer answers both opens, and offering none plays a cancelled dialog.
TEST(OpenFakeFiles, AnswersLikeTheProgramsHandler) {
    FakeFiles files;
    files.offer(FakeFiles::Offer{QStringLiteral("a.pdf"), QByteArray(11, 'x')});
    const std::optional<OpenedFile> within = waitForTask(Files::open({QStringLiteral("pdf")}, 11));
    const std::optional<OpenedFile> over = waitForTask(Files::open({QStringLiteral("pdf")}, 10));
    ASSERT_TRUE(within && over);
    EXPECT_EQ(within->bytes, QByteArray(11, 'x'));
    EXPECT_TRUE(over->overLimit);
    ASSERT_EQ(files.openRequests().size(), 2u);
    EXPECT_EQ(files.openRequests()[1].maxBytes, 10);
    files.offer(std::nullopt);
    EXPECT_EQ(waitForTask(Files::open({}, 10)), std::nullopt);
}

// The program's own dialog, driven as a user would.
class OpenDialogDriven : public ::testing::Test {
protected:
    OpenDialogDriven() : _served(Files::channel, filesHandler()) {}

    // Waits with the event loop turning, which the dialog needs in order to appear, and looks
    // through the top-level windows for a visible one. It gives null when the waiting time runs
    // out, so callers check before using it.
    static QFileDialog *shownOpenDialog() {
        QFileDialog *found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        return shown ? found : nullptr;
    }

    QTemporaryDir _folder;

private:
    ScopedChannelHandler _served;
};

TEST_F(OpenDialogDriven, OffersTheExtensionsAndReadsTheChosenFile) {
    const QString path = _folder.filePath(QStringLiteral("skica.PNG"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
    }
    // The task is kept and not waited for yet: waiting here would block the test before it could
    // press anything in the dialog.
    auto opening = Files::open({QStringLiteral("png"), QStringLiteral("pdf")}, 1000);
    QFileDialog *dialog = shownOpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PNG, PDF (*.png *.PNG *.pdf *.PDF)")});
    dialog->selectFile(path);
    // The buttons can be found because the dialog is built of Qt's own widgets. A native dialog of
    // the platform would have no such child.
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    QPushButton *open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    const std::optional<OpenedFile> opened = waitForTask(std::move(opening));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->name, QStringLiteral("skica.PNG"));
    EXPECT_EQ(opened->bytes, QByteArray("png bytes"));
}

// Escape must end the waiting task with none, the same answer the handler gives for a dialog that
// chose nothing.
TEST_F(OpenDialogDriven, EscapeCancels) {
    auto opening = Files::open({QStringLiteral("csv")}, 1000);
    QFileDialog *dialog = shownOpenDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(waitForTask(std::move(opening)), std::nullopt);
}

} // namespace
} // namespace tesmaro
