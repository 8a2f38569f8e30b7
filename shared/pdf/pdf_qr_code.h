#pragma once

#include "shared/pdf/pdf_block.h"

#include <QColor>
#include <QString>

#include <vector>

namespace tesmaro {

// A QR code of a text (its UTF-8 bytes, error correction level L, the smallest version that
// holds them), drawn as vector squares filling a square of the given side, without quiet zone.
class PdfQrCode final : public PdfBlock {
public:
    // Fails when the text is too long for any QR code.
    PdfQrCode(const QString &text, double side, QColor color = QColor(0x17, 0x18, 0x1A));

    [[nodiscard]] static PdfBlockPtr make(const QString &text, double side, QColor color = QColor(0x17, 0x18, 0x1A));

    [[nodiscard]] QSizeF measure(double) const override { return {_side, _side}; }
    void paint(QPainter &painter, const QRectF &box) const override;

    // Modules per side.
    [[nodiscard]] int modules() const { return _modules; }
    [[nodiscard]] bool dark(int x, int y) const { return _dark[static_cast<std::size_t>(y * _modules + x)]; }

private:
    double _side;
    QColor _color;
    int _modules = 0;
    std::vector<bool> _dark;
};

} // namespace tesmaro
