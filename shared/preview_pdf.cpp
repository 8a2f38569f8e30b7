#include "shared/preview_pdf.h"

#include "shared/file_opener.h"
#include "shared/printing.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace tesmaro {
namespace {

constexpr auto kFileName = "Tesmaro.pdf";

// A new folder for every preview, so that an open viewer keeps showing its own document.
QString writePreview(const QByteArray &bytes) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tesmaro_XXXXXX"));
    if (!folder.isValid()) {
        throw std::runtime_error(
            QStringLiteral("cannot create a temporary folder: %1").arg(folder.errorString()).toStdString());
    }
    folder.setAutoRemove(false);
    const QString path = folder.filePath(QString::fromLatin1(kFileName));
    QSaveFile file(path);
    // QSaveFile::commit flushes the bytes to disk before it renames the file into place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
    return path;
}

} // namespace

QCoro::Task<> previewPdf(PdfBuild build) {
    const QByteArray bytes = co_await build();
    const QString path = writePreview(bytes);
    const bool opened = co_await FileOpener::open(path);
    if (!opened) {
        co_await Printing::printPdf(bytes);
    }
}

} // namespace tesmaro
