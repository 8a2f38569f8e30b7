/*
 * Lets the user choose a sketch and prepares what the import works on. pickSketchFile waits for
 * the dialog and hands the file to sketchPickOf, which looks at the size first, then for a PDF,
 * then for a picture, and answers a file or a refusal text. A cancelled dialog gives neither.
 */
#include "features/quotes/sketch/sketch_file.h"

#include "features/quotes/sketch/sketch_failure.h"
#include "shared/pdf_first_page.h"
#include "shared/shrink_photo.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace tesmaro {
namespace {

// Whether the bytes look like a picture that an installed plugin reads; whether it decodes
// whole is known only when the import shrinks it.
bool sketchLooksLikePicture(const QByteArray &bytes) {
    if (bytes.isEmpty()) return false;
    // QBuffer works on a non-const array; the copy shares its data with the original as long as it
    // is only read.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    return QImageReader(&buffer).canRead();
}

} // namespace

QStringList SketchFile::extensions() {
    QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
                     QStringLiteral("pdf")};
    for (const QString &phone : {QStringLiteral("heic"), QStringLiteral("heif")}) {
        if (canDecodeImageSuffix(phone)) list << phone;
    }
    return list;
}

bool SketchFile::isPdf(const QString &name, const QByteArray &bytes) {
    return QFileInfo(name).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ||
           bytes.startsWith("%PDF");
}

SketchPick sketchPickOf(const S &s, const PickedFile &chosen) {
    if (chosen.tooLarge) {
        // Goes by the name alone, because a file over the limit is refused unread and has no
        // content to look at.
        const bool pdf = QFileInfo(chosen.name).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
        return {.file = std::nullopt, .refusal = sketchFailureText(s, SketchFailure::tooLarge, pdf)};
    }
    // Asked before the picture check, so that a PDF saved as scan.jpg is known by its "%PDF" start
    // and rendered, not refused as no picture.
    if (SketchFile::isPdf(chosen.name, chosen.bytes)) {
        std::optional<QByteArray> page = pdfFirstPagePng(chosen.bytes, SketchFile::kPdfPageSide);
        if (!page) return {.file = std::nullopt, .refusal = sketchFailureText(s, SketchFailure::pdfNotOpened, true)};
        return {.file = SketchFile{.photo = std::move(*page), .pdf = chosen.bytes}, .refusal = {}};
    }
    if (!sketchLooksLikePicture(chosen.bytes)) return {.file = std::nullopt, .refusal = sketchFailureText(s, SketchFailure::notAPicture, false)};
    return {.file = SketchFile{.photo = chosen.bytes, .pdf = std::nullopt}, .refusal = {}};
}

QCoro::Task<SketchPick> pickSketchFile(S s) {
    const std::optional<PickedFile> chosen = co_await FilePicker::pick(SketchFile::extensions(), SketchFile::kMaxPickBytes);
    if (!chosen) co_return SketchPick{};
    co_return sketchPickOf(s, *chosen);
}

} // namespace tesmaro
