/*
 * Encodes an image to PNG in memory with libpng, then writes the finished bytes to disk in one go.
 * An encoding failure therefore never touches the target file.
 */
#include "tests/support/grab_png.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace tesmaro::test {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *bytes = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Needed although it does nothing: without a flush function libpng falls back to its own, which
// takes the io pointer for a FILE, and here it is a vector.
void flushNothing(png_structp) {}

// The PNG bytes of `image`, or nothing when libpng fails.
std::vector<unsigned char> encodeFast(const QImage &image) {
    const bool alpha = image.hasAlphaChannel();
    // Both formats store their bytes in the order red, green, blue on every machine, as libpng
    // expects them.
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    std::vector<unsigned char> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    // A libpng error in any call below jumps back here, where both structures are freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()), static_cast<png_uint_32>(rows.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < rows.height(); ++y) {
        // Passed row by row because QImage pads lines to four bytes: 5 RGB pixels take 15 bytes of
        // a 16-byte line.
        png_write_row(png, const_cast<png_bytep>(rows.constScanLine(y)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

bool writeGrabPng(const QImage &image, const QString &path) {
    if (image.isNull()) return false;
    const std::vector<unsigned char> bytes = encodeFast(image);
    if (bytes.empty()) return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    // A failed write makes commit() return false and leaves an earlier file at that path
    // unchanged.
    return file.commit();
}

} // namespace tesmaro::test
