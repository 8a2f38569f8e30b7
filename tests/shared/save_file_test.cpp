#include "shared/save_file.h"

#include "host/platform/files_handler.h"
#include "shared/files.h"
#include "tests/support/fake_files.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

using test::FakeFiles;
using test::ScopedChannelHandler;
using test::waitForTask;

QByteArray readSaved(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray samplePdf() { return QByteArrayLiteral("%PDF-1.4\n% Oferta nr. 2024-0012\n%%EOF\n"); }

struct SaveNameCase {
    const char *name;
    const char *extension;
};

void PrintTo(const SaveNameCase &c, std::ostream *os) { *os << '"' << c.name << '"'; }

class SaveFileOffers : public ::testing::TestWithParam<SaveNameCase> {};

TEST_P(SaveFileOffers, OnlyTheExtensionAfterTheNamesLastDot) {
    const SaveNameCase &c = GetParam();
    FakeFiles files;
    files.choose(QStringLiteral("/tmp/chosen"));
    waitForTask(saveFile(samplePdf(), QString::fromUtf8(c.name)));
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].name, QString::fromUtf8(c.name));
    EXPECT_EQ(files.requests()[0].extension, QString::fromUtf8(c.extension));
    EXPECT_EQ(files.requests()[0].bytes, samplePdf());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveFileOffers,
                         ::testing::Values(SaveNameCase{"oferta-2024-0012.pdf", "pdf"},
                                           SaveNameCase{"tesmaro-artikujt.csv", "csv"},
                                           SaveNameCase{"fatura-F-2025-7.pdf", "pdf"},
                                           SaveNameCase{"porosia-P.12.pdf", "pdf"},
                                           SaveNameCase{"shenime", ""},
                                           SaveNameCase{"kopja.", ""}));

TEST(SaveFile, ACancelledDialogIsNoFailure) {
    FakeFiles files;
    files.choose(std::nullopt);
    EXPECT_NO_THROW(waitForTask(saveFile(samplePdf(), QStringLiteral("oferta-7.pdf"))));
    EXPECT_EQ(files.requests().size(), 1u);
}

TEST(SaveFile, WithoutTheFilesServiceTheCallFails) {
    EXPECT_THROW(waitForTask(saveFile(samplePdf(), QStringLiteral("oferta-7.pdf"))), ChannelError);
}

// The program's handler, with a dialog that answers a set path.
class SaveHandler : public ::testing::Test {
protected:
    QString path(const char *name) const { return _folder.filePath(QString::fromUtf8(name)); }

    void serveChoosing(std::optional<QString> chosen) {
        _served.emplace(Files::channel, filesHandler([chosen](QString, QString) -> QCoro::Task<std::optional<QString>> {
                            co_return chosen;
                        }));
    }

private:
    QTemporaryDir _folder;
    std::optional<ScopedChannelHandler> _served;
};

TEST_F(SaveHandler, SavingOverAnExistingFileReplacesAllOfIt) {
    const QString target = path("oferta-2024-0012.pdf");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(64 * 1024, 'x'));
    }
    serveChoosing(target);
    waitForTask(saveFile(samplePdf(), QStringLiteral("oferta-2024-0012.pdf")));
    EXPECT_EQ(readSaved(target), samplePdf());
}

TEST_F(SaveHandler, WritesEmptyBytesAsAnEmptyFile) {
    const QString target = path("bosh.csv");
    serveChoosing(target);
    waitForTask(saveFile(QByteArray(), QStringLiteral("bosh.csv")));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(QFile(target).size(), 0);
}

TEST_F(SaveHandler, ACancelledDialogWritesNothing) {
    serveChoosing(std::nullopt);
    EXPECT_NO_THROW(waitForTask(saveFile(samplePdf(), QStringLiteral("oferta-7.pdf"))));
    EXPECT_TRUE(QDir(path("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SaveHandler, AWriteThatFailsReachesTheCaller) {
    serveChoosing(path("no-such-folder/oferta-7.pdf"));
    try {
        waitForTask(saveFile(samplePdf(), QStringLiteral("oferta-7.pdf")));
        FAIL() << "the save succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::Failed);
        EXPECT_TRUE(e.message().contains(QStringLiteral("no-such-folder"))) << e.what();
    }
}

TEST_F(SaveHandler, RefusesBytesThatAreNoBase64) {
    serveChoosing(path("x.pdf"));
    QJsonObject arguments;
    arguments.insert(Files::argName, QStringLiteral("x.pdf"));
    arguments.insert(Files::argExtension, QStringLiteral("pdf"));
    arguments.insert(Files::argBytes, QStringLiteral("not base64!"));
    try {
        waitForTask(ChannelRegistry::instance().call(Files::channel, Files::methodSave, arguments));
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadArguments);
    }
    EXPECT_FALSE(QFile::exists(path("x.pdf")));
}

// The program's own dialog, driven as a user would.
class SaveDialogDriven : public ::testing::Test {
protected:
    SaveDialogDriven() : _served(Files::channel, filesHandler()) {}

    static QFileDialog *openDialog() {
        QFileDialog *found = nullptr;
        const bool shown = test::waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) {
                    found = dialog;
                }
            }
            return found != nullptr;
        });
        return shown ? found : nullptr;
    }

    // Picks the path and presses the dialog's Save button, as a user would.
    static void choose(QFileDialog *dialog, const QString &path) {
        dialog->selectFile(path);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QPushButton *save = buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
    }

    QTemporaryDir _folder;

private:
    ScopedChannelHandler _served;
};

TEST_F(SaveDialogDriven, ANameEndingInPdfOffersOnlyPdfFilesAndTheChosenFileGetsTheBytes) {
    auto saving = saveFile(samplePdf(), QStringLiteral("oferta-2024-0012.pdf"));
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("oferta-2024-0012.pdf"));
    const QString target = _folder.filePath(QStringLiteral("oferta-2024-0012.pdf"));
    choose(dialog, target);
    waitForTask(std::move(saving));
    EXPECT_EQ(readSaved(target), samplePdf());
}

TEST_F(SaveDialogDriven, ANameWithoutADotOffersEveryFileType) {
    auto saving = saveFile(QByteArrayLiteral("a;b\n"), QStringLiteral("shenime"));
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("All Files (*)")});
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    waitForTask(std::move(saving));
}

TEST_F(SaveDialogDriven, CancellingWritesNothingAndReportsNothing) {
    auto saving = saveFile(samplePdf(), QStringLiteral("oferta-7.pdf"));
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_NO_THROW(waitForTask(std::move(saving)));
    EXPECT_TRUE(QDir(_folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SaveDialogDriven, ADialogClosedByTheProgramCountsAsCancelled) {
    auto saving = saveFile(samplePdf(), QStringLiteral("oferta-7.pdf"));
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    delete dialog;
    EXPECT_NO_THROW(waitForTask(std::move(saving)));
}

} // namespace
} // namespace tesmaro
