// The open dialog of the "pick_file" channel: one chosen file's bytes read by the program's
// handler, with the byte limit decided from the file's size before anything is read.
#include "host/platform/file_picker_handler.h"
#include "shared/file_picker.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tesmaro {
namespace {

using test::ScopedChannelHandler;
using test::waitForTask;

// The program's handler with a dialog that answers a set path and keeps the filters it was given.
class PickerHandler : public ::testing::Test {
protected:
    // Returns the full path for serveChoosing. The QFile closes when it goes out of scope, so the
    // bytes are flushed before a handler opens the path.
    QString write(const QString &name, const QByteArray &bytes) const {
        const QString path = _pickerFolder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Registers a handler whose dialog is replaced by a coroutine that returns at once: a path
    // stands for a chosen file, nullopt for a cancelled dialog. It has to be called before
    // FilePicker::pick.
    void serveChoosing(std::optional<QString> chosen) {
        // The lambda gets its own share of the list, not the fixture's this pointer, so the list
        // stays valid for as long as the handler holds the lambda.
        auto asked = _asked;
        // Drops an earlier registration before the same channel is registered again.
        _served.reset();
        _served.emplace(FilePicker::channel,
                        filePickerHandler([chosen, asked](QStringList filters) -> QCoro::Task<std::optional<QString>> {
                            *asked = std::move(filters);
                            // The captured value is copied out, so the same handler could answer
                            // more than one pick.
                            co_return chosen;
                        }));
    }

    [[nodiscard]] QStringList asked() const { return *_asked; }

    // Declared before the handler member, so the folder with its files is removed only after the
    // handler is gone.
    QTemporaryDir _pickerFolder;

private:
    // Written by the fake dialog and read by asked(). It starts as an empty list, so asked() can
    // be called even before a pick has run.
    std::shared_ptr<QStringList> _asked = std::make_shared<QStringList>();
    std::optional<ScopedChannelHandler> _served;
};

TEST_F(PickerHandler, GivesTheChosenFilesNameAndBytes) {
    const QByteArray bytes("\xff\xd8 skica e katit të dytë \x00\x01", 27);
    serveChoosing(write(QStringLiteral("Skicë 2.JPG"), bytes));
    const std::optional<PickedFile> picked = waitForTask(FilePicker::pick({QStringLiteral("jpg"), QStringLiteral("pdf")}, 1024));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, QStringLiteral("Skicë 2.JPG"));
    EXPECT_EQ(picked->bytes, bytes);
    EXPECT_EQ(picked->size, bytes.size());
    EXPECT_FALSE(picked->tooLarge);
    // Both extensions share one filter entry: the label lists them in capitals, and the patterns
    // give the lower-case form and then the upper-case form of each.
    EXPECT_EQ(asked(), QStringList{QStringLiteral("JPG, PDF (*.jpg *.JPG *.pdf *.PDF)")});
}

struct PickerLimitCase {
    qint64 size;
    qint64 limit;
    bool tooLarge;
};

void PrintTo(const PickerLimitCase &c, std::ostream *os) { *os << c.size << " of " << c.limit; }

// Adds the parameter through WithParamInterface because PickerHandler is already a Test.
// TestWithParam would bring in a second Test base and make the fixture ambiguous.
class PickerHandlerLimits : public PickerHandler, public ::testing::WithParamInterface<PickerLimitCase> {};

TEST_P(PickerHandlerLimits, ReadOnlyFilesWithinTheLimit) {
    const PickerLimitCase &c = GetParam();
    serveChoosing(write(QStringLiteral("skica.pdf"), QByteArray(static_cast<int>(c.size), 'p')));
    const std::optional<PickedFile> picked = waitForTask(FilePicker::pick({QStringLiteral("pdf")}, c.limit));
    ASSERT_TRUE(picked.has_value());
    // The limit itself is still allowed: 4194304 bytes against a limit of 4194304 are read, and
    // one byte more is refused.
    EXPECT_EQ(picked->tooLarge, c.tooLarge);
    EXPECT_EQ(picked->size, c.size);
    // A refused file still reports its true size but carries no bytes, so a caller has to look at
    // tooLarge before using them. An empty file also has no bytes, yet is not too large.
    EXPECT_EQ(picked->bytes.size(), c.tooLarge ? 0 : c.size);
}

// A limit of 0 reads every file whole.
INSTANTIATE_TEST_SUITE_P(Sizes, PickerHandlerLimits,
                         ::testing::Values(PickerLimitCase{4194304, 4194304, false},
                                           PickerLimitCase{4194305, 4194304, true}, PickerLimitCase{0, 4194304, false},
                                           PickerLimitCase{2, 1, true}, PickerLimitCase{70000, 0, false}));

// Three gigabytes that are never read: the size alone refuses the file at once.
TEST_F(PickerHandler, AHugeFileIsRefusedFromItsSizeAlone) {
    const QString path = _pickerFolder.filePath(QStringLiteral("video.webp"));
    {
        // The inner block closes the file before the handler looks at it.
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // Extends the file without writing its content, which costs little where the file system
        // supports sparse files. The LL suffix is needed because 3221225472 does not fit in a
        // 32-bit int.
        ASSERT_TRUE(huge.resize(3LL * 1024 * 1024 * 1024));
    }
    serveChoosing(path);
    const std::optional<PickedFile> picked = waitForTask(FilePicker::pick({QStringLiteral("webp")}, 50LL * 1024 * 1024));
    ASSERT_TRUE(picked.has_value());
    EXPECT_TRUE(picked->tooLarge);
    EXPECT_EQ(picked->size, 3LL * 1024 * 1024 * 1024);
    EXPECT_TRUE(picked->bytes.isEmpty());
}

TEST_F(PickerHandler, ACancelledDialogGivesNone) {
    serveChoosing(std::nullopt);
    EXPECT_EQ(waitForTask(FilePicker::pick({}, 100)), std::nullopt);
    EXPECT_TRUE(asked().isEmpty()) << "no extensions offer every file";
}

TEST_F(PickerHandler, AFileThatCannotBeReadFails) {
    // This name was never written to the folder, so the dialog answers with a path that has no
    // file behind it.
    serveChoosing(_pickerFolder.filePath(QStringLiteral("gone.png")));
    try {
        waitForTask(FilePicker::pick({QStringLiteral("png")}, 100));
        FAIL() << "the pick succeeded";
    } catch (const ChannelError &e) {
        // An unreadable file has to come back as an error, not as nullopt, which would look the
        // same as a cancelled dialog.
        EXPECT_EQ(e.kind(), ChannelError::Kind::Failed);
    }
}

TEST(PickerNameFilters, OfferTheExtensionsInBothCasesOrThePlatformsImages) {
    EXPECT_EQ(openNameFilters({QStringLiteral("jpg"), QStringLiteral("pdf")}, false),
              QStringList{QStringLiteral("JPG, PDF (*.jpg *.JPG *.pdf *.PDF)")});
    EXPECT_TRUE(openNameFilters({}, false).isEmpty());
    // The flag matters here because no extensions are given. The image formats depend on the
    // platform, so the test checks for one entry that contains webp and not for the full text.
    const QStringList images = openNameFilters({}, true);
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.front().contains(QLatin1String("*.webp"))) << images.front().toStdString();
}

// The program's own dialog, driven as a user would.
class PickerDialogDriven : public ::testing::Test {
protected:
    // Without an argument filePickerHandler brings its own dialog, in contrast to the fixture
    // above, which passes a fake one.
    PickerDialogDriven() : _served(FilePicker::channel, filePickerHandler()) {}

    // Waits until a visible QFileDialog is among the top-level windows, since it may appear only
    // after events have run. Returns null when the wait gives up, so callers have to assert on the
    // result.
    static QFileDialog *shownPickerDialog() {
        QFileDialog *found = nullptr;
        const bool shown = test::waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        return shown ? found : nullptr;
    }

    QTemporaryDir _dialogFolder;

private:
    ScopedChannelHandler _served;
};

TEST_F(PickerDialogDriven, OffersTheExtensionsAndReadsTheChosenFile) {
    const QString path = _dialogFolder.filePath(QStringLiteral("skica.PNG"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
    }
    // The task is kept and not waited for yet: it cannot finish until the test has worked the
    // dialog, so waiting here would block the steps below.
    auto picking = FilePicker::pick({QStringLiteral("png"), QStringLiteral("pdf")}, 1000);
    QFileDialog *dialog = shownPickerDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PNG, PDF (*.png *.PNG *.pdf *.PDF)")});
    dialog->selectFile(path);
    // The click goes to a button inside the dialog's own widgets, so this needs Qt's widget
    // dialog. The null checks end the test cleanly if the box or the button is not there.
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    QPushButton *open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    // Only now can the task complete. It is moved because a QCoro task cannot be copied.
    const std::optional<PickedFile> picked = waitForTask(std::move(picking));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, QStringLiteral("skica.PNG"));
    EXPECT_EQ(picked->bytes, QByteArray("png bytes"));
}

TEST_F(PickerDialogDriven, EscapeCancels) {
    auto picking = FilePicker::pick({QStringLiteral("csv")}, 1000);
    QFileDialog *dialog = shownPickerDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(waitForTask(std::move(picking)), std::nullopt);
}

} // namespace
} // namespace tesmaro
