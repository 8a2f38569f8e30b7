#pragma once

#include <QByteArray>

namespace tesmaro::test {

// A JPEG with an Exif segment holding only the orientation mark (1 upright … 6 turn a quarter
// clockwise … 8 a quarter anticlockwise), as a phone writes a photo taken on its side.
inline QByteArray withExifOrientation(const QByteArray &jpeg, int orientation) {
    QByteArray exif = QByteArray::fromHex("ffe10022457869660000" // APP1, length 34, "Exif\0\0"
                                          "4d4d002a00000008"     // big-endian TIFF header, first IFD at 8
                                          "0001"                 // one entry
                                          "011200030000000100");  // Orientation, SHORT, count 1, value:
    exif += static_cast<char>(orientation);
    exif += QByteArray::fromHex("0000" "00000000"); // padding, no next IFD
    return jpeg.left(2) + exif + jpeg.mid(2);
}

} // namespace tesmaro::test
