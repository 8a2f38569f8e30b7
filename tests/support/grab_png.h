#pragma once

#include <QString>

class QImage;

namespace tesmaro::test {

// Writes a grab as a PNG file, creating its folder. Grabs are written for people to look at, and
// a test run writes hundreds of them: they are compressed quickly (no row filters, the fastest
// deflate level) rather than small, which takes about a quarter of the time of Qt's own PNG writer
// at a sixth more bytes. Returns false when the file cannot be written.
bool writeGrabPng(const QImage &image, const QString &path);

} // namespace tesmaro::test
