#pragma once

#include <QByteArray>

#include <optional>

namespace tesmaro {

// The first page of a PDF as a PNG picture on white paper, at 200 dots per inch but never more
// than `maxSide` pixels on its longer side. None when the bytes are no PDF that renders.
[[nodiscard]] std::optional<QByteArray> pdfFirstPagePng(const QByteArray &pdf, int maxSide = 1600);

} // namespace tesmaro
