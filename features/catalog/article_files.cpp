#include "features/catalog/article_files.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tesmaro {
namespace {

// Windows-1252 at 0x80..0x9F; the other bytes are those of Latin-1. Undefined bytes stay as the
// control characters Latin-1 gives them.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString filesDecodeText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    // Spreadsheets saved on Windows write their own code page rather than UTF-8.
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

QChar filesDelimiter(const QString &text) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QStringView first = end < 0 ? QStringView(text) : QStringView(text).left(end);
    QChar chosen = QLatin1Char(';');
    qsizetype most = 1;
    for (const QChar candidate : {QChar(u';'), QChar(u'\t'), QChar(u',')}) {
        const qsizetype pieces = first.count(candidate) + 1;
        if (pieces > most) {
            most = pieces;
            chosen = candidate;
        }
    }
    return chosen;
}

// --- workbooks ---

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

std::optional<QByteArray> filesEntry(zip_t *archive, const char *name) {
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0) return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        throw ArticleFileError("a part of the workbook cannot be read");
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(kXlsxPartLimit)) {
        throw ArticleFileError("a part of the workbook is larger than 64 MiB");
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) throw ArticleFileError("a part of the workbook cannot be opened");
    QByteArray out;
    char buffer[64 * 1024];
    // The stored size is the archive's word: the bytes themselves are counted too.
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer, sizeof buffer);
        if (read < 0) throw ArticleFileError("a part of the workbook is damaged");
        if (read == 0) break;
        if (out.size() + read > kXlsxPartLimit) throw ArticleFileError("a part of the workbook is larger than 64 MiB");
        out.append(buffer, static_cast<qsizetype>(read));
    }
    return out;
}

[[noreturn]] void filesXmlFailed(const QXmlStreamReader &xml) {
    throw ArticleFileError("the workbook's XML is broken: " + xml.errorString().toStdString());
}

std::vector<QString> filesSharedStrings(const QByteArray &xmlBytes) {
    std::vector<QString> strings;
    QXmlStreamReader xml(xmlBytes);
    int siDepth = 0; // nesting of "si" elements around the current token
    int tDepth = 0;  // nesting of "t" elements inside the current "si"
    QString current;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.qualifiedName() == QLatin1String("si")) {
                if (siDepth++ == 0) current.clear();
            } else if (siDepth > 0 && xml.qualifiedName() == QLatin1String("t")) {
                ++tDepth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.qualifiedName() == QLatin1String("si") && siDepth > 0) {
                if (--siDepth == 0) strings.push_back(current);
            } else if (siDepth > 0 && tDepth > 0 && xml.qualifiedName() == QLatin1String("t")) {
                --tDepth;
            }
        } else if (token == QXmlStreamReader::Characters && siDepth > 0 && tDepth > 0) {
            current += xml.text();
        }
    }
    if (xml.hasError()) filesXmlFailed(xml);
    return strings;
}

// The column of a reference such as "C7": its leading capitals in base 26, less one; -1 when it
// has none. A column beyond XFD is refused rather than padded up to.
int filesColumnOf(QStringView reference) {
    long long number = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
        number = number * 26 + (c.unicode() - 'A' + 1);
        ++letters;
        if (number > kXlsxColumnLimit) throw ArticleFileError("a cell lies beyond the last column of a sheet");
    }
    return letters == 0 ? -1 : static_cast<int>(number - 1);
}

// One cell "c" (the reader stands on its start): its column, type and the texts inside it.
struct FilesCell {
    int column = -1;
    QString type;
    std::optional<QString> raw; // the first "v" child's text
    QString inlineText;         // every "t" inside, joined
};

FilesCell filesReadCell(QXmlStreamReader &xml) {
    FilesCell cell;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == QLatin1String("r")) cell.column = filesColumnOf(attribute.value());
        else if (attribute.qualifiedName() == QLatin1String("t")) cell.type = attribute.value().toString();
    }
    int depth = 1;
    int tDepth = 0;
    bool inV = false;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (depth == 1 && xml.qualifiedName() == QLatin1String("v") && !cell.raw) {
                cell.raw = QString();
                inV = true;
            } else if (xml.qualifiedName() == QLatin1String("t")) {
                ++tDepth;
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (depth == 1 && inV) inV = false;
            if (xml.qualifiedName() == QLatin1String("t") && tDepth > 0) --tDepth;
        } else if (token == QXmlStreamReader::Characters) {
            if (inV) *cell.raw += xml.text();
            if (tDepth > 0) cell.inlineText += xml.text();
        }
    }
    return cell;
}

SheetRows filesSheetRows(const QByteArray &xmlBytes, const std::vector<QString> &shared) {
    SheetRows rows;
    QXmlStreamReader xml(xmlBytes);
    // The depth of each open "row", so that its direct children are known.
    std::vector<int> rowDepths;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.qualifiedName() == QLatin1String("row")) {
                rows.emplace_back();
                rowDepths.push_back(depth);
            } else if (!rowDepths.empty() && depth == rowDepths.back() + 1 && xml.qualifiedName() == QLatin1String("c")) {
                const FilesCell cell = filesReadCell(xml);
                --depth; // the reader is past the cell's end
                std::vector<QString> &row = rows.back();
                const int column = cell.column >= 0 ? cell.column : static_cast<int>(row.size());
                if (static_cast<int>(row.size()) < column + 1) row.resize(static_cast<std::size_t>(column) + 1);
                const QString raw = cell.raw.value_or(QString());
                QString text;
                if (cell.type == QLatin1String("s")) {
                    bool ok = false;
                    const qlonglong index = raw.trimmed().toLongLong(&ok);
                    if (!ok || index < 0) throw ArticleFileError("a shared-string cell has no valid index");
                    if (static_cast<std::size_t>(index) < shared.size()) text = shared[static_cast<std::size_t>(index)];
                } else if (cell.type == QLatin1String("inlineStr")) {
                    text = cell.inlineText;
                } else {
                    text = raw;
                }
                row[static_cast<std::size_t>(column)] = text.trimmed();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!rowDepths.empty() && depth == rowDepths.back()) rowDepths.pop_back();
            --depth;
        }
    }
    if (xml.hasError()) filesXmlFailed(xml);
    return rows;
}

} // namespace

SheetRows readCsv(const QByteArray &bytes) {
    QString text = filesDecodeText(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QChar delimiter = filesDelimiter(text);
    SheetRows rows;
    std::vector<QString> row;
    QString field;
    bool quoted = false;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < length && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == delimiter) {
            row.push_back(field.trimmed());
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row.push_back(field.trimmed());
            field.clear();
            rows.push_back(std::move(row));
            row = {};
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.empty()) {
        row.push_back(field.trimmed());
        rows.push_back(std::move(row));
    }
    return rows;
}

SheetRows readXlsx(const QByteArray &bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw ArticleFileError("the workbook cannot be read");
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        throw ArticleFileError("the file is not a workbook");
    }
    std::vector<QString> shared;
    if (const auto strings = filesEntry(archive.get(), "xl/sharedStrings.xml")) shared = filesSharedStrings(*strings);

    static const QRegularExpression sheetName(QStringLiteral("^xl/worksheets/sheet\\d+\\.xml$"));
    QStringList sheets;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) continue;
        const QString entry = QString::fromUtf8(name);
        if (sheetName.match(entry).hasMatch()) sheets << entry;
    }
    if (sheets.isEmpty()) return {};
    std::sort(sheets.begin(), sheets.end());
    const auto sheet = filesEntry(archive.get(), sheets.front().toUtf8().constData());
    if (!sheet) return {};
    return filesSheetRows(*sheet, shared);
}

} // namespace tesmaro
