#pragma once

#include "l10n/s.h"
#include "shared/file_picker.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tesmaro {

// What the sketch import reads: the picture it shows and stores, and the PDF itself when the
// user chose one (its first page rendered is then the picture).
struct SketchFile {
    // Beyond any phone's photo; a larger file is refused before it is read.
    static constexpr qint64 kMaxPickBytes = 50LL * 1024 * 1024;
    // The longer side of a PDF's first page as a picture, in pixels.
    static constexpr int kPdfPageSide = 1600;

    QByteArray photo;
    std::optional<QByteArray> pdf;

    // What the open dialog offers: jpg, jpeg, png, webp and pdf, and heic and heif where an
    // installed image plugin reads them.
    [[nodiscard]] static QStringList extensions();
    // By the name's extension in any case, or by the bytes' "%PDF" start.
    [[nodiscard]] static bool isPdf(const QString &name, const QByteArray &bytes);
};

// The outcome of choosing a sketch: a file for the import, nothing (the dialog was cancelled),
// or a refusal, shown as an error toast, for a file that cannot be read.
struct SketchPick {
    std::optional<SketchFile> file;
    QString refusal;
};

// Turns the chosen file into the import's input: a PDF's first page rendered, a photo checked to
// be a picture at all, a file over the limit refused by its kind.
[[nodiscard]] SketchPick sketchPickOf(const S &s, const PickedFile &chosen);

// Shows the open dialog for a sketch and reads the chosen file. A failing dialog is thrown.
[[nodiscard]] QCoro::Task<SketchPick> pickSketchFile(S s);

} // namespace tesmaro
