// The PDF page module: a PDF's first page rendered by Qt PDF, loaded with the module when the first
// page is rendered.
#include "core/late_module.h"
#include "shared/pdf_first_page.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// Enough for hand-written figures to stay legible; the side limit wins on large pages.
constexpr double kFirstPageDotsPerInch = 200;
constexpr double kFirstPagePointsPerInch = 72;

std::optional<QByteArray> firstPagePng(const QByteArray &pdf, int maxSide) {
    if (pdf.isEmpty() || maxSide < 1) return std::nullopt;
    QByteArray data = pdf;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) return std::nullopt;
    const QSizeF points = document.pagePointSize(0);
    const double longer = std::max(points.width(), points.height());
    if (!(longer > 0)) return std::nullopt;
    const double scale = std::min(kFirstPageDotsPerInch / kFirstPagePointsPerInch, maxSide / longer);
    const QSize pixels(std::clamp(static_cast<int>(std::lround(points.width() * scale)), 1, maxSide),
                       std::clamp(static_cast<int>(std::lround(points.height() * scale)), 1, maxSide));
    const QImage rendered = document.render(0, pixels);
    if (rendered.isNull()) return std::nullopt;
    // Pages are transparent where nothing is drawn; a sketch is read as on paper.
    QImage paper(pixels, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, rendered);
    painter.end();
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly) || !paper.save(&out, "PNG")) return std::nullopt;
    return png;
}

const PdfPageRenderer kRenderer{&firstPagePng};

} // namespace
} // namespace tesmaro

TESMARO_MODULE(pdf_page, tesmaro::kRenderer)
