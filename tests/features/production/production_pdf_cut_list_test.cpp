/*
 * Renders cutting lists to PDF and checks them through the text, positions and colours read back
 * from the pages. Tests of a single detail build bars by hand with barWith() and articleWith() and
 * pass them to cutListOf(), so that every figure is known in advance. Tests of paging and order
 * let ProductionPlan::of() plan real windows from the shared catalogue. Text is compared after its
 * whitespace is collapsed, so expected strings follow the reading order of the page and not its
 * line breaks. The names of the production documents are checked at the end.
 */
#include "features/production/production_pdf.h"

#include "tests/features/production/production_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/grab_dir.h"
#include "tests/support/rendered_pdf.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

using namespace production_test;
using test::RenderedPdf;

const QString kCutCompany = QStringLiteral("Dritaret e Veriut");
// The width of landscape A4 in points less both side margins, which is the length a full bar is
// drawn at.
constexpr double kContentWidth = 841.89 - 2 * ProductionPdf::kCutListMargin;

// Fills one bar by hand. Of the stock, 20 mm are not usable, and used adds up the cut lengths
// alone. The remainder printed later is smaller still by 4 mm for each cut: cuts of 1235 and 1100
// mm leave 6480 - 2335 - 8 = 4137 mm.
CutBar barWith(const std::vector<CutRequest> &cuts, double stock = 6500) {
    CutBar bar{StockPiece{stock, false}, stock - 20, {}, 0};
    for (const CutRequest &cut : cuts) {
        bar.cuts.push_back(cut);
        bar.used += cut.length;
    }
    return bar;
}

// Name and code replace those from profile(), so headings read "Frame 70 white F70-W". The bar
// length belongs to the article and is independent of the stock in the bars.
ArticlePlan articleWith(std::vector<CutBar> bars, std::vector<CutRequest> unplaced = {},
                        std::optional<int> barLength = 6500, std::string id = "frame-a") {
    CatalogArticle article = profile(std::move(id), "frame", "sys-a", barLength);
    article.name = "Frame 70 white";
    article.code = "F70-W";
    return ArticlePlan{article.ref(), PieceRole::frame, CutPlan(std::move(bars), std::move(unplaced))};
}

// Skips the planner: the document gets exactly these articles, in this order.
QByteArray cutListOf(std::vector<ArticlePlan> articles, std::optional<std::string> customer = "Arben Hoxha",
                     Lang lang = Lang::en) {
    return ProductionPdf::cutListDocument(kCutCompany, orderRow("PO-7", std::move(customer)),
                                          ProductionPlan(std::move(articles), {}), S(lang));
}

// simplified() trims the text and turns each run of whitespace, line breaks included, into one
// blank.
QString cutText(const RenderedPdf &pdf, int page) { return pdf.text(page).simplified(); }

std::vector<OrderItem> windows(int count) {
    std::vector<OrderItem> items;
    for (int i = 0; i < count; ++i) {
        // Each window is 20 mm wider and 10 mm lower than the one before, from 1000 x 1200 to 1080
        // x 1160 for five, so their pieces differ in length.
        items.push_back(position("P" + std::to_string(i + 1), 1, Design::single(1000 + 20 * i, 1200 - 10 * i)));
    }
    return items;
}

// That five windows fill three pages follows from the catalogue and the layout together; a change
// to either can alter the count that the tests expect.
QByteArray threePages() {
    return ProductionPdf::cutListDocument(kCutCompany, orderRow("PO-7", "Arben Hoxha"),
                                          ProductionPlan::of(windows(5), planCatalog()), S(Lang::en));
}

int pixelsLike(const QImage &image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Two steps of tolerance in each channel absorb small rounding differences in the
            // rendering.
            if (std::abs(c.red() - colour.red()) <= 2 && std::abs(c.green() - colour.green()) <= 2 &&
                std::abs(c.blue() - colour.blue()) <= 2) {
                ++count;
            }
        }
    }
    return count;
}

// Has to equal the fill that the document gives to offcuts, because the remainder test recognises
// an offcut by this colour alone.
const QColor kOffcutColour(0xFB, 0xE6, 0xDC);

TEST(ProductionCutList, EveryPageHasTheHeaderWithItsNumberAndTheCount) {
    const QByteArray bytes = threePages();
    const RenderedPdf pdf(bytes);
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        const QString text = cutText(pdf, page);
        EXPECT_TRUE(text.startsWith(QStringLiteral("CUTTING LIST · PO-7 Arben Hoxha Dritaret e Veriut · %1/3").arg(page + 1)))
            << text.toStdString();
    }
    pdf.save(0, 1.5, test::grabDir() + QStringLiteral("/documents/production-cut-list-1.png"));
    pdf.save(2, 1.5, test::grabDir() + QStringLiteral("/documents/production-cut-list-3.png"));
}

TEST(ProductionCutList, AnArticleHeadingNeverStandsAloneAndBarsKeepTheirPiecesOnTheirPage) {
    const RenderedPdf pdf(threePages());
    int bars = 0;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QString text = cutText(pdf, page);
        // Every heading on a page is followed by its first bar on that page.
        qsizetype at = text.indexOf(QStringLiteral("Yield"));
        while (at >= 0) {
            // "Yield" stands once in each heading, so the text up to the next one belongs to a
            // single article, and its first bar must come in between. If no such bar follows,
            // indexOf() gives -1 and the check fails.
            const qsizetype next = text.indexOf(QStringLiteral("Yield"), at + 1);
            const qsizetype first = text.indexOf(QStringLiteral("Bar 1 ·"), at);
            EXPECT_TRUE(first > at && (next < 0 || first < next)) << page << ": " << text.toStdString();
            at = next;
        }
        // Frames come in 6500 mm bars and sashes in 6000 mm bars, and the pattern takes both. A
        // heading such as "1 × 6500 mm" does not match, as it lacks the word and number of a bar.
        bars += static_cast<int>(text.count(QRegularExpression(QStringLiteral("Bar \\d+ · 6[05]00 mm"))));
    }
    int planned = 0;
    // Named: a range-for over a member of a temporary reads it after the temporary is gone.
    const ProductionPlan plan = ProductionPlan::of(windows(5), planCatalog());
    for (const ArticlePlan &article : plan.articles()) {
        planned += static_cast<int>(article.plan.bars().size());
    }
    // A bar repeated on a second page would make the count too high, and a dropped one too low.
    EXPECT_EQ(bars, planned);
}

TEST(ProductionCutList, WithoutACustomerTheHeaderLeavesItsPlaceEmpty) {
    const RenderedPdf pdf(cutListOf({articleWith({barWith({{1235, "P1 · Rama · lart", 45, 45}})})}, std::nullopt));
    EXPECT_TRUE(cutText(pdf, 0).startsWith(QStringLiteral("CUTTING LIST · PO-7 Dritaret e Veriut · 1/1")))
        << cutText(pdf, 0).toStdString();
}

struct RemainderCase {
    const char *name;
    double cut;      // one cut on a 6500 mm bar: its remainder is 6476 less the cut
    const char *shown;
    bool offcut;
};

void PrintTo(const RemainderCase &c, std::ostream *os) { *os << c.name; }

class ProductionCutListRemainder : public ::testing::TestWithParam<RemainderCase> {};

TEST_P(ProductionCutListRemainder, RemaindersFromFiveHundredMillimetresAreMarkedAsOffcuts) {
    const RemainderCase c = GetParam();
    const CutBar bar = barWith({{c.cut, "P1 · Rama · lart", 90, 90}});
    const RenderedPdf pdf(cutListOf({articleWith({bar})}));
    const QString text = cutText(pdf, 0);
    // With no figure expected, the angles must be followed directly by the label beneath the bar;
    // a remainder would stand between the two.
    if (QByteArray(c.shown).isEmpty()) {
        EXPECT_TRUE(text.contains(QStringLiteral("90°/90° 6480: "))) << text.toStdString();
    } else {
        EXPECT_TRUE(text.contains(QStringLiteral("90°/90° %1 ").arg(QString::fromUtf8(c.shown)))) << text.toStdString();
    }
    // Asks for more than a hundred matching pixels, so a few stray ones at the edges of letters or
    // lines do not count as a marked offcut.
    EXPECT_EQ(pixelsLike(pdf.page(0, 1), kOffcutColour) > 100, c.offcut);
}

// 6476 - 5976 is exactly 500 and is marked. 6476 - 5976.4 is 499.6, which is printed as 500 but
// not marked: the limit applies to the exact length, before rounding.
INSTANTIATE_TEST_SUITE_P(Lengths, ProductionCutListRemainder,
                         ::testing::Values(RemainderCase{"exactly500", 5976, "500", true},
                                           RemainderCase{"just499_6", 5976.4, "500", false},
                                           RemainderCase{"long", 2000, "4476", true},
                                           // Only the trims are left: too narrow a cell for any figure.
                                           RemainderCase{"full", 6480, "", false}));

struct EmptyArticleCase {
    const char *name;
    std::optional<int> barLength;
    const char *summary;
};

void PrintTo(const EmptyArticleCase &c, std::ostream *os) { *os << c.name; }

class ProductionCutListEmptyArticle : public ::testing::TestWithParam<EmptyArticleCase> {};

TEST_P(ProductionCutListEmptyArticle, AnArticleWithoutBarsShowsItsHeadingAndWhatCouldNotBePlaced) {
    const EmptyArticleCase c = GetParam();
    const std::vector<CutRequest> tooLong{{7000, "P1 · Rama · lart", 45, 45}, {7000, "P1 · Rama · poshtë", 45, 45}};
    const QByteArray bytes = cutListOf({articleWith({}, tooLong, c.barLength)});
    const QString text = cutText(RenderedPdf(bytes), 0);
    // Without bars there is no stock to divide by, and the yield reads 100.0%. The heading still
    // names a bar length: the article's own, or 6500 mm if it has none.
    EXPECT_TRUE(text.contains(QStringLiteral("Frame 70 white F70-W %1 · Yield 100.0%").arg(QString::fromUtf8(c.summary))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Bar 1"))) << text.toStdString();
    // The labels go in as "Rama · lart" and "Rama · poshtë" and come out in the language of the
    // document, for pieces without a bar too.
    EXPECT_TRUE(text.contains(QStringLiteral("Not placed 7000: P1 · Frame · top 7000: P1 · Frame · bottom")))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Bars, ProductionCutListEmptyArticle,
                         ::testing::Values(EmptyArticleCase{"noLength", std::nullopt, "0 × 6500 mm"},
                                           EmptyArticleCase{"ownLength", 6000, "0 × 6000 mm"}));

TEST(ProductionCutList, PiecesThatFitNoBarAreListedAfterTheBarsOfTheirArticle) {
    // From the plan itself: the 6506 mm frame pieces of a 6500 mm window fit no 6500 mm bar.
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, Design::single(6500, 1200))}, planCatalog());
    const QString text = cutText(RenderedPdf(ProductionPdf::cutListDocument(
                                     kCutCompany, orderRow("PO-7", std::nullopt), plan, S(Lang::en))),
                                 0);
    // The pieces are 6 mm longer than the window's sides, so 6500 gives 6506, too long for the
    // bar, while 1200 gives 1206, which fits. If the text is missing, the position is -1 and the
    // next check fails.
    const qsizetype notPlaced = text.indexOf(QStringLiteral("Not placed 6506: P1 · Frame · top 6506: P1 · Frame · bottom"));
    EXPECT_GT(notPlaced, text.indexOf(QStringLiteral("1206: P1 · Frame · left"))) << text.toStdString();
    // Comes before the sash heading, so the list belongs to the frame article and is not gathered
    // at the end of the document.
    EXPECT_LT(notPlaced, text.indexOf(QStringLiteral("Profile sash-a"))) << text.toStdString();
}

TEST(ProductionCutList, ACutShowsItsLengthOverItsAnglesAndItsLabelBeneathTheBar) {
    // The odd angles show the rounding to whole degrees: 44.6 prints as 45 and 89.5 as 90.
    const CutBar bar = barWith({{1235, "P1 · Rama · lart", 45, 90}, {1100, "P2/3 · Krah · majtas", 44.6, 89.5}});
    const QString text = cutText(RenderedPdf(cutListOf({articleWith({bar})})), 0);
    // (The extracted text may or may not put a blank between the bar's name and its first cut.)
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Bar 1 · 6500 mm ?1235 45°/90° 1100 45°/90° 4137"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1235: P1 · Frame · top 1100: P2/3 · Sash · left"))) << text.toStdString();
    // 2335 of 6500 mm is 35.92%, printed with one decimal.
    EXPECT_TRUE(text.contains(QStringLiteral("1 × 6500 mm · Yield 35.9%"))) << text.toStdString();
}

TEST(ProductionCutList, TheYieldIsTheCutLengthOverTheStockWithOneDecimal) {
    // The yield divides by the whole stock and not by the usable 6480 mm a bar: 5250 / 13000 is
    // 40.4%, whereas 5250 / 12960 would give 40.5%.
    const std::vector<CutBar> bars{barWith({{3250, "a", 90, 90}}), barWith({{1000, "b", 90, 90}, {1000, "c", 90, 90}})};
    const QString text = cutText(RenderedPdf(cutListOf({articleWith(bars)})), 0);
    // 5250 of 13000 mm.
    EXPECT_TRUE(text.contains(QStringLiteral("2 × 6500 mm · Yield 40.4%"))) << text.toStdString();
    // Each bar is named in the singular, by its number.
    EXPECT_TRUE(text.contains(QStringLiteral("Bar 1 · 6500 mm"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bar 2 · 6500 mm"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Bars"))) << text.toStdString();
}

TEST(ProductionCutList, ShortCutsShrinkIntoTheirCellsAndLeaveTheirAnglesOut) {
    std::vector<CutRequest> cuts{{1235, "long", 45, 90}};
    // Six cuts of 101 to 111 mm, all different, so that each figure can be found on its own. At
    // this scale a cell of 101 mm is at most about 13 points wide.
    for (int length = 101; length <= 111; length += 2) cuts.push_back({static_cast<double>(length), "short", 45, 45});
    const CutBar bar = barWith(cuts);
    QByteArray bytes = cutListOf({articleWith({bar})});
    const RenderedPdf pdf(bytes);
    pdf.save(0, 3, test::grabDir() + QStringLiteral("/documents/production-cut-list-short-cuts.png"));
    const QString text = cutText(pdf, 0);
    // None of the six short cuts prints its angles, while the long one keeps them; its different
    // pair of angles makes the two countable apart.
    EXPECT_EQ(text.count(QStringLiteral("45°/45°")), 0) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("45°/90°")), 1) << text.toStdString();

    // Opened a second time with QPdfDocument because the place of a character is needed. The
    // buffer reads from bytes and the document from the buffer, so they are declared in this order
    // and destroyed in reverse.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Kept as extracted: the match position is used as a character index into the page, and
    // collapsing the whitespace would shift it.
    const QString all = document.getAllText(0).text();
    // Follows the left edge of each cell. The first cut starts at the margin, and each cell takes
    // the share of the width that its cut has of 6500 mm.
    double left = ProductionPdf::kCutListMargin;
    for (const CutRequest &cut : cuts) {
        const double width = kContentWidth * cut.length / 6500;
        const QString figure = QString::number(cut.length);
        // The search starts at the bar's name, so no figure in the heading can match, and the word
        // boundaries keep 101 from matching inside a longer number. The first hit is the figure in
        // the cell, as the labels come after the bar.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("\\b%1\\b").arg(figure)).match(all, all.indexOf(QStringLiteral("Bar 1")));
        ASSERT_TRUE(match.hasMatch()) << figure.toStdString();
        const QRectF at = document.getSelectionAtIndex(0, static_cast<int>(match.capturedStart()), figure.size())
                              .boundingRectangle();
        // The figure has to lie within its own cell, give or take 0.3 points for the measured
        // outline of the letters.
        EXPECT_GE(at.left(), left - 0.3) << figure.toStdString();
        EXPECT_LE(at.right(), left + width + 0.3) << figure.toStdString();
        left += width;
    }
}

struct WordsCase {
    Lang lang;
    const char *title;
    const char *summary;
    const char *bar;
    const char *notPlaced;
    const char *pieces;
};

void PrintTo(const WordsCase &c, std::ostream *os) { *os << c.lang.code().toStdString(); }

class ProductionCutListWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ProductionCutListWords, TheTextsAreInTheInterfaceLanguage) {
    const WordsCase c = GetParam();
    // One piece that is placed and one that is not, so that all the wording under test appears on
    // a single page.
    const QByteArray bytes = cutListOf({articleWith({barWith({{3250, "P1 · Rama · lart", 45, 45}})},
                                                    {{7000, "P1 · Rama · poshtë", 45, 45}})},
                                       "Arben Hoxha", c.lang);
    const QString text = cutText(RenderedPdf(bytes), 0);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.title) + QStringLiteral(" · PO-7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.summary))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.bar) + QStringLiteral(" 1 · 6500 mm"))) << text.toStdString();
    // Stops at the position so that the name of the piece, which differs by language, is left to
    // the next check.
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.notPlaced) + QStringLiteral(" 7000: P1"))) << text.toStdString();
    // The pieces are named in the headings' language.
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.pieces))) << text.toStdString();
}

// The piece always goes in as "Rama · lart". Albanian prints it unchanged, and the other two
// translate both words. The yield is 3250 of 6500 mm in each case.
INSTANTIATE_TEST_SUITE_P(
    Languages, ProductionCutListWords,
    ::testing::Values(WordsCase{Lang::sq, "LISTA E PRERJES", "1 × 6500 mm · Shfrytëzimi 50.0%", "Shufra", "Nuk u vendos",
                                "3250: P1 · Rama · lart"},
                      WordsCase{Lang::en, "CUTTING LIST", "1 × 6500 mm · Yield 50.0%", "Bar", "Not placed",
                                "3250: P1 · Frame · top"},
                      WordsCase{Lang::sr, "LISTA SEČENJA", "1 × 6500 mm · Iskorišćenost 50.0%", "Šipka",
                                "Nije raspoređeno", "3250: P1 · Ram · gore"}));

TEST(ProductionCutList, ThePagesAreA4LandscapeAndTheDocumentIsTitledInTheLanguage) {
    QByteArray bytes = cutListOf({articleWith({barWith({{3250, "a", 90, 90}})})}, "Arben Hoxha", Lang::sq);
    const RenderedPdf pdf(bytes);
    EXPECT_NEAR(pdf.pagePoints(0).width(), 841.89, 0.5);
    EXPECT_NEAR(pdf.pagePoints(0).height(), 595.28, 0.5);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // The title in the metadata is in sentence case, unlike the capitals of the heading on the
    // page, and carries the number without the dot between.
    EXPECT_EQ(document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Lista e prerjes PO-7"));
}

TEST(ProductionCutList, AnEmptyPlanGivesOnePageWithTheHeader) {
    const RenderedPdf pdf(cutListOf({}));
    ASSERT_EQ(pdf.pageCount(), 1);
    // Compares the whole text of the page, so anything printed besides the header would fail.
    EXPECT_EQ(cutText(pdf, 0), QStringLiteral("CUTTING LIST · PO-7 Arben Hoxha Dritaret e Veriut · 1/1"));
}

TEST(ProductionCutList, TheAsynchronousFormBuildsTheSameDocument) {
    const ProductionPlan plan = ProductionPlan::of(windows(5), planCatalog());
    // The inputs are those of threePages(), so the three pages expected are the ones that the
    // direct call gives.
    const QByteArray bytes =
        test::awaitTask(ProductionPdf::cutList(kCutCompany, orderRow("PO-7", "Arben Hoxha"), plan, S(Lang::en)));
    EXPECT_EQ(RenderedPdf(bytes).pageCount(), 3);
}

struct FileNameCase {
    const char *number;
    const char *cutList;
    const char *labels;
    const char *sheet;
};

void PrintTo(const FileNameCase &c, std::ostream *os) { *os << c.number; }

class ProductionFileNames : public ::testing::TestWithParam<FileNameCase> {};

// The functions take only the order, so the Albanian first word of each name does not vary with
// the interface language.
TEST_P(ProductionFileNames, DocumentsAreNamedAfterTheOrderNumberMadeSafe) {
    const FileNameCase c = GetParam();
    const OrderRow order = orderRow(c.number, std::nullopt);
    EXPECT_EQ(ProductionPdf::cutListFileName(order), QString::fromUtf8(c.cutList));
    EXPECT_EQ(ProductionPdf::labelsFileName(order), QString::fromUtf8(c.labels));
    EXPECT_EQ(ProductionPdf::orderSheetFileName(order), QString::fromUtf8(c.sheet));
}

// In the second case slashes and the colon become dashes and the dots at the front are dropped,
// while those further in stay: "../../etc/PO:7" turns into "-..-etc-PO-7", which follows the dash
// after the first word. An empty number leaves out that dash as well.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ProductionFileNames,
    ::testing::Values(FileNameCase{"PO-2026-0007", "prerja-PO-2026-0007.pdf", "etiketat-PO-2026-0007.pdf",
                                   "porosia-PO-2026-0007.pdf"},
                      FileNameCase{"../../etc/PO:7", "prerja--..-etc-PO-7.pdf", "etiketat--..-etc-PO-7.pdf",
                                   "porosia--..-etc-PO-7.pdf"},
                      FileNameCase{"", "prerja.pdf", "etiketat.pdf", "porosia.pdf"}));

} // namespace
} // namespace tesmaro
