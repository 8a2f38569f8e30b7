/*
 * Turns the bytes of a price list into rows of trimmed cell texts, from delimited text or from an
 * XLSX workbook. The text path decodes the bytes, picks a delimiter from the first line and walks
 * the characters once with a flag for quotes. The workbook path opens the archive through a
 * late-bound module, loads the shared strings and then streams the first sheet; its cells hold
 * indexes into that table, so the strings have to be read before the sheet. Both paths give the
 * same row shape, and broken XML raises ArticleFileError.
 */
#include "features/catalog/article_files.h"

#include "core/late_module.h"
#include "features/catalog/workbook_archive.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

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

// UTF-8 is tried first because it can fail: accented text in another code page rarely forms valid
// UTF-8, while the fallback accepts any byte and so could not tell the two apart.
QString filesDecodeText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    // Spreadsheets saved on Windows write their own code page rather than UTF-8.
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // A plain char may be signed, and 0xEB ("ë") would then be negative; as unsigned it lies
        // above the table and maps to U+00EB, while 0x80 takes table entry 0, the euro sign.
        const auto b = static_cast<unsigned char>(byte);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

// Picks the candidate that cuts the first line into the most pieces. The comparison is strict, so
// a tie keeps the earlier candidate: "a;b,c" gives two pieces either way and stays with ";". A
// line with none of the three also gives ";".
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

[[noreturn]] void filesXmlFailed(const QXmlStreamReader &xml) {
    throw ArticleFileError("the workbook's XML is broken: " + xml.errorString().toStdString());
}

// Collects the shared strings in file order, one entry per outermost "si", even an empty one,
// because cells refer to them by position. Text counts only inside "t", so a string split into
// formatted runs "Ra" and "ma" joins to "Rama" and the whitespace between elements is dropped.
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
    // The reader also reports its end after a parse error, so the loop alone cannot tell a
    // complete table from a broken one.
    if (xml.hasError()) filesXmlFailed(xml);
    return strings;
}

// The column of a reference such as "C7": its leading capitals in base 26, less one; -1 when it
// has none. A column beyond XFD is refused rather than padded up to.
int filesColumnOf(QStringView reference) {
    // "C7" gives 3 - 1 = 2 and "AA1" gives 1 * 26 + 1 - 1 = 26. "XFD" reaches exactly 16384 and
    // passes, "XFE" throws. Checking inside the loop also keeps a long run of letters from
    // overflowing the number.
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
    // Unset until a "v" is met, so that an empty "v" still counts as the first and a second one is
    // ignored.
    std::optional<QString> raw; // the first "v" child's text
    QString inlineText;         // every "t" inside, joined
};

// Consumes the cell up to and including its end tag, with depth 1 meaning directly inside "c". The
// caller has to take that end tag into account in its own depth. If the XML breaks off midway, the
// loop stops and the caller's error check reports it.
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

// Streams the sheet and takes a "c" as a cell only as a direct child of an open "row". Every "row"
// element adds an entry, even without cells.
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
                // A cell without a reference goes right after the last one filled. Growing the row
                // pads skipped columns: a first cell "C7" makes three entries, the first two
                // empty.
                const int column = cell.column >= 0 ? cell.column : static_cast<int>(row.size());
                if (static_cast<int>(row.size()) < column + 1) row.resize(static_cast<std::size_t>(column) + 1);
                const QString raw = cell.raw.value_or(QString());
                QString text;
                // The type decides what the raw text means: "s" is an index into the shared
                // strings, "inlineStr" carries its own text, and the rest, such as numbers, is
                // taken as written. An index that is no number or negative throws, one past the
                // table's end leaves the cell empty.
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

// A single pass with one state, inside or outside quotes. Inside them delimiters and line breaks
// are plain text, and a doubled quote stands for one: "a""b" in quotes gives a"b. A quote left
// open takes the rest of the file into its field without an error.
SheetRows readCsv(const QByteArray &bytes) {
    QString text = filesDecodeText(bytes);
    // Left in place, the mark would stick to the first header, which would then no longer equal
    // "kodi".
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
            // Carriage returns outside quotes are dropped, so CRLF and LF files give the same
            // rows.
            field += c;
        }
    }
    // Adds a last line that has no line break. After a final line break both are empty, and no
    // extra row appears.
    if (!field.isEmpty() || !row.empty()) {
        row.push_back(field.trimmed());
        rows.push_back(std::move(row));
    }
    return rows;
}

// A workbook without a shared-string part is read with an empty table, and one without a worksheet
// gives no rows rather than an error; the import then finds no header in it.
SheetRows readXlsx(const QByteArray &bytes) {
    const WorkbookArchives *archives = LateModule::get<WorkbookArchives>("workbook");
    if (archives == nullptr) throw ArticleFileError("workbooks cannot be read: the workbook module is missing");
    const std::unique_ptr<WorkbookArchive> archive = archives->open(bytes);
    std::vector<QString> shared;
    if (const auto strings = archive->entry("xl/sharedStrings.xml")) shared = filesSharedStrings(*strings);

    static const QRegularExpression sheetName(QStringLiteral("^xl/worksheets/sheet\\d+\\.xml$"));
    QStringList sheets;
    for (const QString &entry : archive->names()) {
        if (sheetName.match(entry).hasMatch()) sheets << entry;
    }
    if (sheets.isEmpty()) return {};
    // Sorting as texts puts "sheet1.xml" before "sheet10.xml", and that before "sheet2.xml", so
    // the result does not depend on the archive's order.
    std::sort(sheets.begin(), sheets.end());
    const auto sheet = archive->entry(sheets.front().toUtf8().constData());
    if (!sheet) return {};
    return filesSheetRows(*sheet, shared);
}

} // namespace tesmaro
