#include "shared/pdf/pdf_qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace tesmaro {

PdfQrCode::PdfQrCode(const QString &text, double side, QColor color) : _side(side), _color(color) {
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) {
        throw std::runtime_error(QStringLiteral("cannot make a QR code of %1 bytes").arg(bytes.size()).toStdString());
    }
    _modules = code->width;
    _dark.resize(static_cast<std::size_t>(_modules) * static_cast<std::size_t>(_modules));
    for (std::size_t i = 0; i < _dark.size(); ++i) {
        _dark[i] = (code->data[i] & 1) != 0;
    }
}

PdfBlockPtr PdfQrCode::make(const QString &text, double side, QColor color) {
    return std::make_shared<const PdfQrCode>(text, side, color);
}

void PdfQrCode::paint(QPainter &painter, const QRectF &box) const {
    // Horizontal runs of dark modules, in module units under one scale: a PDF writes them as
    // whole-number rectangles filled at once, so neighbouring squares show no seams and a page of
    // labels stays small.
    std::vector<QRect> runs;
    for (int y = 0; y < _modules; ++y) {
        int x = 0;
        while (x < _modules) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < _modules && dark(x, y)) {
                ++x;
            }
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(_side / _modules, _side / _modules);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawRects(runs.data(), static_cast<int>(runs.size()));
    painter.restore();
}

} // namespace tesmaro
