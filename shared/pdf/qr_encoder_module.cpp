// The QR module: QR codes made by libqrencode, loaded with the module when the first code is made.
#include "core/late_module.h"
#include "shared/pdf/qr_encoder.h"

#include <qrencode.h>

#include <memory>

namespace tesmaro {
namespace {

std::optional<QrModules> encode(const QByteArray &bytes) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) return std::nullopt;
    QrModules modules;
    modules.side = code->width;
    modules.dark.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = (code->data[i] & 1) != 0;
    return modules;
}

const QrEncoder kEncoder{&encode};

} // namespace
} // namespace tesmaro

TESMARO_MODULE(qr, tesmaro::kEncoder)
