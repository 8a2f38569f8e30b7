/*
 * Loads PDF bytes into QtPdf from memory, draws pages or parts of them onto white pictures, and
 * finds the pixels in a picture that satisfy a test. The constructor loads the document, and the
 * other members read from it, except boundsOf, which works on a given picture.
 */
#include "tests/support/rendered_pdf.h"

#include "tests/support/grab_png.h"

#include <QPainter>

#include <algorithm>

namespace tesmaro::test {

// The document reads through the buffer, which reads _bytes, so the three members must keep their
// declared order and live together.
RenderedPdf::RenderedPdf(QByteArray bytes) : _bytes(std::move(bytes)), _buffer(&_bytes) {
    _buffer.open(QIODevice::ReadOnly);
    _document.load(&_buffer);
}

bool RenderedPdf::isValid() const { return _document.status() == QPdfDocument::Status::Ready; }

int RenderedPdf::pageCount() const { return _document.pageCount(); }

QSizeF RenderedPdf::pagePoints(int page) const { return _document.pagePointSize(page); }

QImage RenderedPdf::page(int page, double pixelsPerPoint, const QRectF &clip) const {
    const QSize full = (_document.pagePointSize(page) * pixelsPerPoint).toSize();
    QPdfDocumentRenderOptions options;
    QSize size = full;
    if (!clip.isEmpty()) {
        const QRect scaled(QPoint(qRound(clip.left() * pixelsPerPoint), qRound(clip.top() * pixelsPerPoint)),
                           (clip.size() * pixelsPerPoint).toSize());
        // The scaled size is that of the whole page, so the clip keeps its scale: 30 × 40 points
        // at 2 pixels per point give 60 × 80 pixels.
        options.setScaledSize(full);
        options.setScaledClipRect(scaled);
        size = scaled.size();
    }
    const QImage rendered = _document.render(page, size, options);
    // Rendered pages are transparent where nothing is painted; documents are read on paper.
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, rendered);
    return paper;
}

QString RenderedPdf::text(int page) const { return _document.getAllText(page).text(); }

// Needs 32-bit pixels, as page() delivers. Matches at (3,5) and (7,2) give corners (3,2) and
// (7,5), both inclusive: 5 × 4 pixels.
QRect RenderedPdf::boundsOf(const QImage &image, const std::function<bool(QRgb)> &match) {
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (match(line[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void RenderedPdf::save(int page, double pixelsPerPoint, const QString &path) const {
    if (!writeGrabPng(this->page(page, pixelsPerPoint), path)) ADD_FAILURE() << "could not save " << path.toStdString();
}

} // namespace tesmaro::test
