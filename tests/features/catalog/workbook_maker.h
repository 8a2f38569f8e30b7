#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include <map>
#include <stdexcept>
#include <string>

namespace tesmaro::test {

// Writes a ZIP archive (a workbook when the parts say so) with libzip and answers its bytes.
// Parts are compressed with deflate, as spreadsheet programs write them.
inline QByteArray makeZip(const std::map<std::string, QByteArray> &parts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.zip"));
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    for (const auto &[name, bytes] : parts) {
        // libzip reads the buffer when the archive is closed; the map outlives that.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A worksheet part with the given rows XML inside <sheetData>.
inline QByteArray sheetXml(const QString &rows, const QString &prefix = {}) {
    const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char(':');
    const QString ns = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + QLatin1Char('<') + p +
            QStringLiteral("worksheet ") + ns +
            QStringLiteral(R"(="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><)") + p +
            QStringLiteral("sheetData>") + rows + QStringLiteral("</") + p + QStringLiteral("sheetData></") + p +
            QStringLiteral("worksheet>"))
        .toUtf8();
}

inline QByteArray sharedStringsXml(const QStringList &strings) {
    QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)");
    for (const QString &s : strings) xml += QStringLiteral("<si><t>") + s.toHtmlEscaped() + QStringLiteral("</t></si>");
    return (xml + QStringLiteral("</sst>")).toUtf8();
}

} // namespace tesmaro::test
