#pragma once

#include "l10n/s.h"

#include <QString>

namespace tesmaro {

// Why a sketch gives no positions to review. The reading's error codes map onto the first four;
// the others are found before or after the call.
enum class SketchFailure {
    notConfigured,  // "not_configured": reading is not set up
    busy,           // "busy": the reading service is overloaded
    tooLarge,       // "too_large", or a PDF over the limit found before sending
    unreadable,     // any other code, and every failure of the call or of the answer
    noPositions,    // a reading without positions
    notAPicture,    // a photo that no installed image plugin decodes, refused before sending
    pdfNotOpened,   // a PDF whose first page does not render
};

// The failure of an error code of the reading's answer.
[[nodiscard]] SketchFailure sketchFailureOf(const QString &code);

// The message of a failure in the language of `s`; "too large" names the PDF's limit when the
// sketch is a PDF.
[[nodiscard]] QString sketchFailureText(const S &s, SketchFailure failure, bool pdf);

} // namespace tesmaro
