#pragma once

#include <QByteArray>

#include <optional>

namespace tesmaro {

// The first page of a PDF as a PNG picture on white paper, at 200 dots per inch but never more
// than `maxSide` pixels on its longer side. None when the bytes are no PDF that renders.
// The page is rendered by the PDF page module (a late module: core/late_module.h), which links Qt
// PDF; none as well when that module cannot be loaded.
[[nodiscard]] std::optional<QByteArray> pdfFirstPagePng(const QByteArray &pdf, int maxSide = 1600);

// What the PDF page module offers.
struct PdfPageRenderer {
    std::optional<QByteArray> (*firstPagePng)(const QByteArray &pdf, int maxSide);
};

} // namespace tesmaro
