#include "shared/pdf/pdf_qr_code.h"

#include "core/late_module.h"
#include "shared/pdf/qr_encoder.h"

#include <QPainter>

#include <stdexcept>

namespace tesmaro {

PdfQrCode::PdfQrCode(const QString &text, double side, QColor color) : _side(side), _color(color) {
    const QByteArray bytes = text.toUtf8();
    const QrEncoder *encoder = LateModule::get<QrEncoder>("qr");
    if (encoder == nullptr) throw std::runtime_error("QR codes cannot be made: the QR module is missing");
    std::optional<QrModules> code = encoder->encode(bytes);
    if (!code) {
        throw std::runtime_error(QStringLiteral("cannot make a QR code of %1 bytes").arg(bytes.size()).toStdString());
    }
    _modules = code->side;
    _dark = std::move(code->dark);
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
