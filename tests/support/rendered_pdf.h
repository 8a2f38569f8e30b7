#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>
#include <QRect>
#include <QString>

#include <functional>

namespace tesmaro::test {

// A PDF read back with QtPdf, to look at its pages as pictures.
class RenderedPdf {
public:
    explicit RenderedPdf(QByteArray bytes);

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] QSizeF pagePoints(int page) const;
    // The page on white at the given number of pixels per point; only the part inside clip
    // (in points from the page's top-left corner) when one is given.
    [[nodiscard]] QImage page(int page, double pixelsPerPoint, const QRectF &clip = {}) const;
    // The text of a page as QtPdf extracts it.
    [[nodiscard]] QString text(int page) const;

    // The smallest rectangle of pixels that match, in pixels; empty when none does.
    [[nodiscard]] static QRect boundsOf(const QImage &image, const std::function<bool(QRgb)> &match);
    // Saves the page as a PNG file, making its folder.
    void save(int page, double pixelsPerPoint, const QString &path) const;

private:
    QByteArray _bytes;
    QBuffer _buffer;
    mutable QPdfDocument _document;
};

} // namespace tesmaro::test
