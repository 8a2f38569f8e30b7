#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace tesmaro {

// A table of texts read from a file: rows in file order, each a list of trimmed cell texts.
using SheetRows = std::vector<std::vector<QString>>;

// Reading refused: not a workbook, broken XML, a bad shared-string index, a column beyond the
// sheet's last (XFD) or a part that unzips beyond the size a price list can have.
class ArticleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Delimited text (CSV, TXT): UTF-8 with or without a byte-order mark, or Windows-1252 when the
// bytes are not valid UTF-8; the delimiter (";", tab or ",") chosen from the first line; double
// quotes around fields that hold delimiters, line breaks or doubled quotes. Never fails.
[[nodiscard]] SheetRows readCsv(const QByteArray &bytes);

// The first worksheet of an XLSX workbook (of the parts xl/worksheets/sheetN.xml sorted as texts),
// with shared and inline strings; numbers as the file writes them. Rows the file leaves out do
// not appear; skipped cells are empty texts. Raises ArticleFileError.
[[nodiscard]] SheetRows readXlsx(const QByteArray &bytes);

// The most a part of a workbook may unzip to.
inline constexpr qint64 kXlsxPartLimit = 64LL * 1024 * 1024;
// The last column of a sheet, XFD.
inline constexpr int kXlsxColumnLimit = 16384;

} // namespace tesmaro
