#include "shared/preview_pdf.h"

#include "tests/support/fake_file_opener.h"
#include "tests/support/fake_printing.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tesmaro {
namespace {

using test::FakeFileOpener;
using test::FakePrinting;
using test::waitForTask;

QByteArray readPreview(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

PdfBuild building(QByteArray bytes) {
    return [bytes]() -> QCoro::Task<QByteArray> { co_return bytes; };
}

// Removes the folders that previews leave behind, once the test has looked at them.
class PreviewPdf : public ::testing::Test {
protected:
    ~PreviewPdf() override {
        for (const QString &path : _opener.opened()) {
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
        }
    }

    FakeFileOpener _opener;
    FakePrinting _printing;
};

TEST_F(PreviewPdf, WritesTesmaroPdfIntoANewTemporaryFolderAndOpensIt) {
    const QByteArray bytes = QByteArrayLiteral("%PDF-1.4\n% preview\n%%EOF\n");
    waitForTask(previewPdf(building(bytes)));
    ASSERT_EQ(_opener.opened().size(), 1);
    const QFileInfo file(_opener.opened()[0]);
    EXPECT_EQ(file.fileName(), QStringLiteral("Tesmaro.pdf"));
    EXPECT_TRUE(file.dir().dirName().startsWith(QStringLiteral("tesmaro_"))) << file.dir().dirName().toStdString();
    EXPECT_EQ(QDir(file.dir().absolutePath() + QStringLiteral("/..")).canonicalPath(),
              QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(readPreview(file.filePath()), bytes);
    EXPECT_TRUE(_printing.documents().empty());
}

TEST_F(PreviewPdf, TwoPreviewsMakeTwoFoldersEachWithItsOwnDocument) {
    waitForTask(previewPdf(building(QByteArrayLiteral("%PDF first"))));
    waitForTask(previewPdf(building(QByteArrayLiteral("%PDF second"))));
    ASSERT_EQ(_opener.opened().size(), 2);
    const QFileInfo first(_opener.opened()[0]);
    const QFileInfo second(_opener.opened()[1]);
    EXPECT_NE(first.absolutePath(), second.absolutePath());
    EXPECT_EQ(first.fileName(), QStringLiteral("Tesmaro.pdf"));
    EXPECT_EQ(second.fileName(), QStringLiteral("Tesmaro.pdf"));
    // The first preview's file is left in place for a viewer that still shows it.
    EXPECT_EQ(readPreview(first.filePath()), QByteArrayLiteral("%PDF first"));
    EXPECT_EQ(readPreview(second.filePath()), QByteArrayLiteral("%PDF second"));
}

TEST_F(PreviewPdf, WhenNoViewerOpensItThePrintDialogGetsTheSameBytes) {
    _opener.setOpens(false);
    const QByteArray bytes = QByteArrayLiteral("%PDF-1.4\n% no viewer\n%%EOF\n");
    waitForTask(previewPdf(building(bytes)));
    ASSERT_EQ(_printing.documents().size(), 1u);
    EXPECT_EQ(_printing.documents()[0], bytes);
    // The file is written all the same.
    ASSERT_EQ(_opener.opened().size(), 1);
    EXPECT_EQ(readPreview(_opener.opened()[0]), bytes);
}

TEST_F(PreviewPdf, AFailingBuildReachesTheCallerAndNothingIsOpened) {
    const PdfBuild failing = []() -> QCoro::Task<QByteArray> {
        throw std::runtime_error("no system in the catalogue");
        co_return QByteArray();
    };
    EXPECT_THROW(waitForTask(previewPdf(failing)), std::runtime_error);
    EXPECT_TRUE(_opener.opened().isEmpty());
    EXPECT_TRUE(_printing.documents().empty());
}

TEST_F(PreviewPdf, AFailingOpenRequestReachesTheCallerWithoutPrinting) {
    _opener.setFailing(true);
    EXPECT_THROW(waitForTask(previewPdf(building(QByteArrayLiteral("%PDF")))), ChannelError);
    EXPECT_TRUE(_printing.documents().empty());
}

} // namespace
} // namespace tesmaro
