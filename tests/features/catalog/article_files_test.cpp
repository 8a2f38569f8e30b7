// Reading article files: delimited text and workbooks made here with libzip.
#include "features/catalog/article_files.h"

#include "features/catalog/article_import.h"
#include "tests/features/catalog/workbook_maker.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

using Row = std::vector<QString>;

// Expected rows are written as UTF-8 literals and compared whole, so a missing or extra cell fails
// the test as a wrong text does. QString counts null and empty as equal, so "" matches either.
Row filesRow(std::initializer_list<const char *> cells) {
    Row row;
    for (const char *cell : cells) row.push_back(QString::fromUtf8(cell));
    return row;
}

TEST(ReadCsv, TheTemplateGivesFourRowsOfSixWithoutMarkOrCarriageReturns) {
    const SheetRows rows = readCsv(ArticleImport::importTemplate());
    // An assertion that ends the test, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 4u);
    for (const Row &row : rows) EXPECT_EQ(row.size(), 6u);
    // The template begins with a byte order mark. Left in place it would stick to this first cell.
    EXPECT_EQ(rows[0][0], QStringLiteral("Kodi"));
    EXPECT_EQ(rows[2], filesRow({"DOR-01", "Dorezë dritareje e bardhë", "handle", "copë", "9,00", "4,20"}));
    // The last cell of a line that ends in CR LF, so a carriage return that was not removed would
    // show up here.
    EXPECT_EQ(rows[3][5], QStringLiteral("61,00"));
}

struct DelimiterCase {
    const char *name;
    const char *text;
    std::size_t cells;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DelimiterCase. Failures then print the case name.
void PrintTo(const DelimiterCase &c, std::ostream *os) { *os << c.name; }

class ReadCsvDelimiter : public ::testing::TestWithParam<DelimiterCase> {};

// The cell count reveals which delimiter won. In "a;b;c,d,e,f" three commas beat two semicolons
// and give 4 cells; in "a;b;c,d,e" it is two against two, and splitting at the semicolons gives 3.
TEST_P(ReadCsvDelimiter, IsChosenFromTheFirstLine) {
    const SheetRows rows = readCsv(QByteArray(GetParam().text));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].size(), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Catalog, ReadCsvDelimiter,
                         ::testing::Values(DelimiterCase{"commas_win", "a;b;c,d,e,f\n", 4},
                                           DelimiterCase{"tie_keeps_semicolon", "a;b;c,d,e\n", 3},
                                           DelimiterCase{"tabs", "a\tb\tc\td;e,f\n", 4},
                                           DelimiterCase{"none", "abc\n", 1}));

TEST(ReadCsv, QuotedFieldsKeepDelimitersLineFeedsAndDoubledQuotes) {
    // The line feed inside the quotes does not end the row, so there are two rows and not three.
    // Of the three quotes after x, the first two stand for one quote and the third closes the
    // field.
    const SheetRows rows = readCsv(QByteArray("code;name\r\n\"A;1\";\"Two\nlines \"\"x\"\"\"\r\n"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], filesRow({"A;1", "Two\nlines \"x\""}));
}

TEST(ReadCsv, AnEmptyLineIsOneEmptyTextAndTheLastLineNeedsNoLineFeed) {
    const SheetRows rows = readCsv(QByteArray("a;b\n\n c ; d "));
    ASSERT_EQ(rows.size(), 3u);
    // The blank line keeps its place as a row with one cell, so later rows still match their line
    // numbers in the file.
    EXPECT_EQ(rows[1], filesRow({""}));
    EXPECT_EQ(rows[2], filesRow({"c", "d"}));
    EXPECT_TRUE(readCsv(QByteArray()).empty());
}

TEST(ReadCsv, BytesThatAreNotUtf8AreReadAsWindows1252) {
    // "Dorezë;9,50 €" as a spreadsheet saved on Windows writes it.
    const SheetRows rows = readCsv(QByteArray("Dorez\xEB;9,50 \x80\n"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], filesRow({"Dorezë", "9,50 €"}));
}

const char *const kFilesContentTypes = "<Types/>";

TEST(ReadXlsx, SkippedCellsArePaddedAndNumbersKeepTheirNotation) {
    const QByteArray book = makeZip(
        {{"[Content_Types].xml", kFilesContentTypes},
         {"xl/sharedStrings.xml", sharedStringsXml({QStringLiteral("Kodi"), QStringLiteral("Emri")})},
         {"xl/worksheets/sheet1.xml",
          sheetXml(QStringLiteral(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>)"
                                  R"(<row r="3"><c r="A3" t="inlineStr"><is><t>P70</t><r><t>-R</t></r></is></c>)"
                                  R"(<c><v>7.8</v></c><c r="D3" t="s"><v>99</v></c></row>)"))}});
    // In row 1 the jump from A1 to C1 leaves an empty B1. In row 3 the two inline runs join to
    // "P70-R", the cell without a reference takes the next column, C is padded, and index 99 lies
    // past the two shared strings and reads as empty. Row 2 is absent from the sheet and gets no
    // row.
    const SheetRows rows = readXlsx(book);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], filesRow({"Kodi", "", "Emri"}));
    EXPECT_EQ(rows[1], filesRow({"P70-R", "7.8", "", ""}));
}

TEST(ReadXlsx, TheFirstSheetIsTheFirstNameSortedAsText) {
    const auto cell = [](const char *text) {
        return sheetXml(QStringLiteral(R"(<row><c t="inlineStr"><is><t>%1</t></is></c></row>)").arg(QString::fromUtf8(text)));
    };
    // sheet2 is stored first in the archive, so the order of the entries does not decide.
    EXPECT_EQ(readXlsx(makeZip({{"xl/worksheets/sheet2.xml", cell("two")}, {"xl/worksheets/sheet1.xml", cell("one")}}))[0][0],
              QStringLiteral("one"));
    // Compared as text, "sheet10" comes before "sheet2" because '1' sorts before '2'.
    EXPECT_EQ(readXlsx(makeZip({{"xl/worksheets/sheet2.xml", cell("two")}, {"xl/worksheets/sheet10.xml", cell("ten")}}))[0][0],
              QStringLiteral("ten"));
    // An archive without any worksheet gives no rows and does not throw.
    EXPECT_TRUE(readXlsx(makeZip({{"xl/workbook.xml", "<workbook/>"}})).empty());
}

TEST(ReadXlsx, WithoutSharedStringsNumbersAndInlineStringsStayAndSharedCellsAreEmpty) {
    const SheetRows rows = readXlsx(makeZip({{"xl/worksheets/sheet1.xml",
                                              sheetXml(QStringLiteral(R"(<row><c t="s"><v>0</v></c><c><v>95</v></c>)"
                                                                      R"(<c t="inlineStr"><is><t> Roletë </t></is></c></row>)"))}}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], filesRow({"", "95", "Roletë"}));
}

// The reader looks for "row", and "x:row" is a different name even though the XML is well formed.
// The result is an empty sheet, not an error.
TEST(ReadXlsx, NamesAreComparedInFullSoAPrefixedSheetHasNoRows) {
    const SheetRows rows = readXlsx(makeZip(
        {{"xl/worksheets/sheet1.xml", sheetXml(QStringLiteral(R"(<x:row><x:c><x:v>1</x:v></x:c></x:row>)"), QStringLiteral("x"))}}));
    EXPECT_TRUE(rows.empty());
}

TEST(ReadXlsx, RefusesWhatIsNotAReadableWorkbook) {
    // A column number worked out from this many letters fits no built-in integer, so the reference
    // must be refused before the arithmetic overflows.
    const QByteArray longReference = QByteArray(20000, 'A') + "1";
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {"not a zip", QByteArray("PK this is no archive")},
        {"broken xml", makeZip({{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}})},
        {"bad shared index",
         makeZip({{"xl/sharedStrings.xml", sharedStringsXml({QStringLiteral("a")})},
                  {"xl/worksheets/sheet1.xml", sheetXml(QStringLiteral(R"(<row><c t="s"><v>x1</v></c></row>)"))}})},
        {"negative shared index",
         makeZip({{"xl/worksheets/sheet1.xml", sheetXml(QStringLiteral(R"(<row><c t="s"><v>-1</v></c></row>)"))}})},
        {"20 000-letter reference",
         makeZip({{"xl/worksheets/sheet1.xml",
                   sheetXml(QStringLiteral(R"(<row><c r="%1"><v>1</v></c></row>)").arg(QString::fromLatin1(longReference)))}})},
        {"beyond XFD", makeZip({{"xl/worksheets/sheet1.xml", sheetXml(QStringLiteral(R"(<row><c r="XFE1"><v>1</v></c></row>)"))}})},
    };
    // An index that is no number or is negative throws, unlike index 99 above, which is merely out
    // of range and reads as empty.
    for (const auto &[name, bytes] : cases) {
        EXPECT_THROW((void)readXlsx(bytes), ArticleFileError) << name;
    }
    // The last column itself is allowed.
    EXPECT_EQ(readXlsx(makeZip({{"xl/worksheets/sheet1.xml", sheetXml(QStringLiteral(R"(<row><c r="XFD1"><v>1</v></c></row>)"))}}))[0].size(),
              16384u);
}

TEST(ReadXlsx, APartThatUnzipsBeyond64MiBIsRefused) {
    // The spaces alone exceed the limit by 1024 bytes, and a run of one byte compresses very well.
    QByteArray huge(kXlsxPartLimit + 1024, ' ');
    huge.prepend("<worksheet><sheetData>");
    const QByteArray bomb = makeZip({{"xl/worksheets/sheet1.xml", huge}});
    EXPECT_LT(bomb.size(), 1024 * 1024); // the archive itself is small
    EXPECT_THROW((void)readXlsx(bomb), ArticleFileError);
}

} // namespace
} // namespace tesmaro::test
