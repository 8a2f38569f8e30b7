#pragma once

#include "shared/signature_painter.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

// The dialog in which a signature is drawn by hand on a 480 × 200 pad. It closes with the PNG of
// the whole pad, or with nothing when cancelled.
class SignatureDialog {
public:
    static constexpr int kPngWidth = 960;
    static constexpr int kPngHeight = 400;
    static constexpr int kButtonGap = 180;

    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> show(const QWidget *context);
    // The PNG of the strokes: the whole pad at twice its size, transparent but for the ink, no
    // guide line; none when it cannot be encoded.
    [[nodiscard]] static std::optional<QByteArray> png(const std::vector<SignatureStroke> &strokes);
};

} // namespace tesmaro
