#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace tesmaro {

// The squares ("modules") of a QR code, `side` by `side`, row by row, true where dark.
struct QrModules {
    int side = 0;
    std::vector<bool> dark;
};

// What the QR module (a late module: core/late_module.h) offers: the code of bytes at error
// correction level L in the smallest version that holds them; none when they fit no version.
struct QrEncoder {
    std::optional<QrModules> (*encode)(const QByteArray &bytes);
};

} // namespace tesmaro
