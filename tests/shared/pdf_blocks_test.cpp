/*
 * Checks the PDF building blocks by measuring them directly and by rendering them into a document
 * and reading the page back. blocksPage puts one block on a page and turns it into an image, and
 * blocksBounds finds the area of a given colour in points, so expected positions include the
 * 50-point margin. The paragraph test reads the page's text instead, and the file name test
 * compares plain strings.
 */
#include "shared/pdf/pdf_canvas.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_file_name.h"
#include "shared/pdf/pdf_image.h"
#include "shared/pdf/pdf_text.h"
#include "shared/pdf/pdf_turned.h"
#include "tests/support/grab_dir.h"
#include "tests/support/rendered_pdf.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using test::RenderedPdf;

// One pixel is half a point, so a tolerance of 0.5 allows an edge to be one pixel off.
constexpr double kBlocksPixelsPerPoint = 2;

// One A4 page with the block at (50, 50), read back at two pixels per point.
QImage blocksPage(PdfBlockPtr block, const QString &grab = {}) {
    PdfDocument document;
    PdfPage page;
    page.margins = QMarginsF(50, 50, 50, 50);
    // The lambda holds its own copy of the block pointer and returns the same block whatever the
    // page number.
    page.content = [block](PdfPageNo) { return block; };
    document.add(page);
    const RenderedPdf pdf(document.render());
    if (!grab.isEmpty()) {
        pdf.save(0, kBlocksPixelsPerPoint, test::grabDir() + QStringLiteral("/documents/") + grab);
    }
    return pdf.page(0, kBlocksPixelsPerPoint);
}

// The rectangle of matching pixels in points from the page's top-left corner.
QRectF blocksBounds(const QImage &image, const std::function<bool(QRgb)> &match) {
    // Pixel 100 becomes point 50, which is where an unshifted block starts.
    const QRect r = RenderedPdf::boundsOf(image, match);
    return {r.left() / kBlocksPixelsPerPoint, r.top() / kBlocksPixelsPerPoint, (r.width()) / kBlocksPixelsPerPoint,
            (r.height()) / kBlocksPixelsPerPoint};
}

// Half-way grey as the limit leaves out the faint blurred edges of letters.
bool blocksDark(QRgb c) { return qGray(c) < 128; }
bool blocksRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

TEST(PdfTurned, ALineOfTextReadsUpwardsAndTakesItsLengthInHeight) {
    const PdfBlockPtr text = PdfText::make(QStringLiteral("Lartësia 1450 mm"), PdfTextStyle{.size = 12});
    // 1000 points is wide enough to keep the text on one line, which gives its flat size.
    const QSizeF flat = text->measure(1000);
    const PdfBlockPtr turned = PdfTurned::make(text);
    // Width and height change places, and the 10 points offered do not make the text wrap.
    EXPECT_NEAR(turned->measure(10).width(), flat.height(), 0.01);
    EXPECT_NEAR(turned->measure(10).height(), flat.width(), 0.01);
    const QRectF ink = blocksBounds(blocksPage(turned, QStringLiteral("turned-text.png")), blocksDark);
    ASSERT_FALSE(ink.isEmpty());
    // Sizes alone would not show that the drawing is turned too; the ink has to be clearly taller
    // than wide.
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_GE(ink.left(), 50 - 0.5);
    EXPECT_GE(ink.top(), 50 - 0.5);
    EXPECT_LE(ink.bottom(), 50 + flat.width() + 0.5);
}

TEST(PdfImage, AStretchedPictureFillsItsBoxAndAFittedOneKeepsItsProportions) {
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QRectF stretched = blocksBounds(blocksPage(PdfImage::stretched(red, QSizeF(200, 40))), blocksRed);
    EXPECT_NEAR(stretched.left(), 50, 1);
    EXPECT_NEAR(stretched.width(), 200, 1);
    EXPECT_NEAR(stretched.height(), 40, 1);
    // The square picture is scaled by the smaller of 200 / 10 and 40 / 10, so it becomes 40 × 40
    // and is centred in the box at 50 + 200 / 2 = 150.
    const QRectF fitted = blocksBounds(blocksPage(PdfImage::make(red, QSizeF(200, 40))), blocksRed);
    EXPECT_NEAR(fitted.width(), 40, 1);
    EXPECT_NEAR(fitted.height(), 40, 1);
    EXPECT_NEAR(fitted.center().x(), 150, 1);
}

TEST(PdfCanvas, AClippedCanvasShowsNothingOutsideItsBox) {
    // Paints from 30 points before the box's corner to beyond its far edges, so it would spill
    // over on all four sides.
    const auto draw = [](QPainter &painter, QSizeF) { painter.fillRect(QRectF(-30, -30, 200, 200), Qt::red); };
    const QRectF clipped = blocksBounds(blocksPage(PdfCanvas::clipped(QSizeF(60, 40), draw)), blocksRed);
    EXPECT_NEAR(clipped.left(), 50, 0.5);
    EXPECT_NEAR(clipped.top(), 50, 0.5);
    EXPECT_NEAR(clipped.width(), 60, 0.5);
    EXPECT_NEAR(clipped.height(), 40, 0.5);
    // Without clipping the red starts at 50 - 30 = 20, inside the page margin, which shows that
    // the clipping and not the page made the difference above.
    const QRectF free = blocksBounds(blocksPage(PdfCanvas::make(QSizeF(60, 40), draw)), blocksRed);
    EXPECT_NEAR(free.left(), 20, 0.5);
}

TEST(PdfText, ALimitedParagraphStopsAfterItsLinesWithAnEllipsis) {
    QStringList words;
    for (int i = 0; i < 80; ++i) {
        words.append(QStringLiteral("dritare"));
    }
    const PdfTextStyle style{.size = 10};
    const double lineHeight = PdfText::make(QStringLiteral("x"), style)->measure(100).height();
    const PdfBlockPtr limited = PdfText::limited(words.join(QLatin1Char(' ')), style, 2);
    EXPECT_NEAR(limited->measure(150).height(), 2 * lineHeight, 0.5);
    // A limited paragraph must not continue on a next page, so splitting yields nothing even where
    // just one of its two lines fits.
    EXPECT_FALSE(limited->split(150, lineHeight).has_value());
    PdfDocument document;
    PdfPage page;
    page.content = [limited](PdfPageNo) { return limited; };
    document.add(page);
    // Looks for the ellipsis character in the text of the rendered page, so it must really be
    // drawn and not just counted in the height.
    const QString text = RenderedPdf(document.render()).text(0);
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    // A short text stays whole, with no mark.
    const auto shortText = std::dynamic_pointer_cast<const PdfText>(PdfText::limited(QStringLiteral("Dritare"), style, 2));
    EXPECT_NEAR(shortText->measure(150).height(), lineHeight, 0.5);
}

TEST(PdfText, AnUnbrokenLineStaysOneLineInANarrowBox) {
    const PdfTextStyle style{.size = 10};
    const PdfBlockPtr line = PdfText::line(QStringLiteral("12 345,67 €"), style, Qt::AlignRight);
    const PdfBlockPtr wrapped = PdfText::make(QStringLiteral("12 345,67 €"), style, Qt::AlignRight);
    // A factor of 1.5 shows that the ordinary text took at least a second line in the same 20
    // points.
    EXPECT_GT(wrapped->measure(20).height(), line->measure(20).height() * 1.5);
    EXPECT_NEAR(line->measure(20).height(), line->measure(1000).height(), 0.01);
}

struct FileNameCase {
    const char *number;
    const char *expected;
};

// Separators, reserved characters and control characters each become one hyphen, while dots are
// dropped only at the start: "../../etc/passwd" turns into "-..-etc-passwd" behind the prefix. A
// number of nothing but spaces also loses the prefix's hyphen, giving "oferta.pdf". Inner spaces
// and letters such as ë stay.
TEST(PdfFileName, LosesWhatCouldMoveTheFileOrHideIt) {
    const FileNameCase cases[] = {
        {"Q-2025-0042", "oferta-Q-2025-0042.pdf"},
        {"../../etc/passwd", "oferta--..-etc-passwd.pdf"},
        {"a\\b:c*d?e\"f<g>h|i", "oferta-a-b-c-d-e-f-g-h-i.pdf"},
        {"Q\n42\t\x01", "oferta-Q-42--.pdf"},
        {"..hidden", "oferta-hidden.pdf"},
        {"  ", "oferta.pdf"},
        {"", "oferta.pdf"},
        {"Ofertë 7", "oferta-Ofertë 7.pdf"},
    };
    for (const FileNameCase &c : cases) {
        // Both strings are read as UTF-8, which the ë in the last case needs.
        EXPECT_EQ(pdfFileName(QStringLiteral("oferta-"), QString::fromUtf8(c.number)), QString::fromUtf8(c.expected))
            << c.number;
    }
}

} // namespace
} // namespace tesmaro
