/*
 * Builds small PDFs from blocks, renders them to bytes and reads the result back through
 * RenderedPdf, either as page text or as pixels. The flow tests share numberedFlow(), whose fixed
 * margins, header and footer give known body heights, so page breaks can be worked out by hand.
 * The block tests mostly call measure() with an offered width and compare the size it returns.
 * Where position matters, a block is painted in a plain colour, the page is drawn at a known
 * scale, and the bounds of that colour are turned back into points.
 */
#include "shared/pdf/pdf_document.h"

#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_qr_code.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_text.h"
#include "tests/support/grab_png.h"
#include "tests/support/qt_printers.h"
#include "tests/support/rendered_pdf.h"
#include "tests/support/grab_dir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using test::RenderedPdf;

// Pixel positions are divided by this to get back to points. At 2, one pixel is half a point,
// which is the tolerance of 0.5 used in most position checks.
constexpr double kDocumentPixelsPerPoint = 2;
QString documentGrabs() { return test::grabDir() + QStringLiteral("/documents/"); }

// The fixed height is what the page breaking has to deal with, so a test can choose where pages
// end without knowing how tall the text is. The fill lets pixel tests find the block.
PdfBlockPtr label(const QString &text, double height, QColor fill = QColor(0xEE, 0xEE, 0xEE)) {
    return PdfBox::make(PdfText::make(text, PdfTextStyle{.size = 9}),
                        PdfBoxStyle{.height = height, .expand = true, .fill = fill});
}

// A flow on A4 with margins 36, 36, 36, 40, a 20-point footer "Page n/N" and, after the first
// page, a 30-point header: the body has 745.89 points on page one and 715.89 on the others.
PdfFlow numberedFlow(std::vector<PdfBlockPtr> blocks) {
    PdfFlow flow;
    flow.margins = QMarginsF(36, 36, 36, 40);
    flow.blocks = std::move(blocks);
    // The return type is written out because one path returns nullptr and the other a box; without
    // it the lambda could not deduce a single type.
    flow.header = [](PdfPageNo page) -> PdfBlockPtr {
        // No header means no room taken: 841.89 − 36 − 40 − 20 = 745.89 points of body on page
        // one. From page two the 30 points come off as well, which leaves 715.89.
        if (page.number == 1) {
            return nullptr;
        }
        return PdfBox::make(PdfText::make(QStringLiteral("Header of page %1").arg(page.number), PdfTextStyle{.size = 8}),
                            PdfBoxStyle{.height = 30, .fill = QColor(0xCC, 0xF2, 0xCC)});
    };
    // The total is part of the text, so the number of pages in the whole document must be settled
    // before a footer can be drawn.
    flow.footer = [](PdfPageNo page) {
        return PdfBox::make(PdfText::make(QStringLiteral("Page %1/%2").arg(page.number).arg(page.count),
                                          PdfTextStyle{.size = 7, .face = PdfFace::Mono}),
                            PdfBoxStyle{.height = 20, .fill = QColor(0xCC, 0xDD, 0xFF), .align = Qt::AlignLeft | Qt::AlignBottom});
    };
    return flow;
}

QString pageText(const RenderedPdf &pdf, int page) { return pdf.text(page).simplified(); }

TEST(PdfFlow, KeepsEachBlockWholeAndNumbersThePagesNOfN) {
    std::vector<PdfBlockPtr> blocks;
    for (int i = 1; i <= 20; ++i) {
        // The full stop closes the number: a search for "Block 1." is not answered by "Block 11.",
        // as a search for "Block 1" would be.
        blocks.push_back(label(QStringLiteral("Block %1.").arg(i), 100));
    }
    PdfDocument document;
    document.add(numberedFlow(blocks));
    // Asked before rendering, so the count has to come from the layout alone. The assertion after
    // it checks that the rendered file agrees, and stops the test before a missing page is read.
    // Twenty blocks split as 7 + 7 + 6.
    EXPECT_EQ(document.pageCount(), 3);
    const RenderedPdf pdf(document.render());
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        pdf.save(page, kDocumentPixelsPerPoint, documentGrabs() + QStringLiteral("flow-page-%1.png").arg(page + 1));
    }
    // Seven blocks of 100 points fit each page; the eighth would cross the foot and moves on.
    const QString first = pageText(pdf, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("Block 7."))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Block 8."))) << first.toStdString();
    EXPECT_TRUE(pageText(pdf, 1).contains(QStringLiteral("Block 8.")));
    EXPECT_TRUE(pageText(pdf, 1).contains(QStringLiteral("Block 14.")));
    EXPECT_TRUE(pageText(pdf, 2).contains(QStringLiteral("Block 20.")));
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(pageText(pdf, page).contains(QStringLiteral("Page %1/3").arg(page + 1))) << page;
    }
    EXPECT_FALSE(first.contains(QStringLiteral("Header")));
    EXPECT_TRUE(pageText(pdf, 2).contains(QStringLiteral("Header of page 3")));
}

TEST(PdfFlow, TheFooterSitsOnTheBottomMarginAndTheHeaderAboveTheBody) {
    PdfDocument document;
    // Two blocks of 700 points need two pages, since 1400 is more than 745.89. One still fits
    // below the header, since 700 is less than 715.89, so both pages show a red block starting at
    // the top of the body.
    document.add(numberedFlow({label(QStringLiteral("One"), 700, Qt::red), label(QStringLiteral("Two"), 700, Qt::red)}));
    const RenderedPdf pdf(document.render());
    ASSERT_EQ(pdf.pageCount(), 2);
    // Thresholds rather than an exact colour, so slightly blended pixels still count as red.
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    // The pale fills are matched exactly. The alpha bits are set first, because qRgb() gives an
    // opaque value and a pixel with another alpha would not compare equal.
    const auto headerGreen = [](QRgb c) { return qRgb(0xCC, 0xF2, 0xCC) == (c | 0xFF000000); };
    const auto footerBlue = [](QRgb c) { return qRgb(0xCC, 0xDD, 0xFF) == (c | 0xFF000000); };
    // Built from left, top, width and height because QRect::right() and bottom() name the last
    // pixel inside, one short of the edge. Pixel rows 72 to 131 give a top of 36 and a height of
    // 30, so the bottom of the QRectF is 66.
    const auto points = [](const QRect &r) {
        return QRectF(r.left() / kDocumentPixelsPerPoint, r.top() / kDocumentPixelsPerPoint, (r.width()) / kDocumentPixelsPerPoint,
                      (r.height()) / kDocumentPixelsPerPoint);
    };
    const QImage first = pdf.page(0, kDocumentPixelsPerPoint);
    const QImage second = pdf.page(1, kDocumentPixelsPerPoint);
    // Empty bounds mean that no pixel had the header's colour.
    EXPECT_TRUE(RenderedPdf::boundsOf(first, headerGreen).isEmpty()) << "a header on the first page";
    EXPECT_NEAR(points(RenderedPdf::boundsOf(first, red)).top(), 36, 0.5);
    const QRectF header = points(RenderedPdf::boundsOf(second, headerGreen));
    EXPECT_NEAR(header.top(), 36, 0.5);
    EXPECT_NEAR(header.bottom(), 66, 0.5);
    // The body starts where the header ends: 36 + 30 = 66. On page one, without a header, it
    // started at 36.
    EXPECT_NEAR(points(RenderedPdf::boundsOf(second, red)).top(), 66, 0.5);
    for (const QImage &page : {first, second}) {
        const QRectF footer = points(RenderedPdf::boundsOf(page, footerBlue));
        // The footer hangs from the bottom margin, so it runs from 781.89 to 801.89 on both pages,
        // however much of the body is filled.
        EXPECT_NEAR(footer.top(), 841.89 - 40 - 20, 0.5);
        EXPECT_NEAR(footer.bottom(), 841.89 - 40, 0.5);
    }
}

TEST(PdfFlow, AParagraphTallerThanAPageIsCutBetweenLinesLosingNoWord) {
    QStringList words;
    // Numbered words make a lost, repeated or misplaced word show up as a gap in the sequence.
    for (int i = 1; i <= 2500; ++i) {
        words.append(QStringLiteral("w%1").arg(i));
    }
    PdfDocument document;
    // The first block leaves 745.89 − 300 = 445.89 points on page one, so the paragraph has to be
    // cut there and again at the foot of a full page.
    document.add(numberedFlow({label(QStringLiteral("Before"), 300),
                               PdfText::make(words.join(QLatin1Char(' ')), PdfTextStyle{.size = 10})}));
    const RenderedPdf pdf(document.render());
    ASSERT_GE(pdf.pageCount(), 3);
    pdf.save(1, kDocumentPixelsPerPoint, documentGrabs() + QStringLiteral("flow-cut-paragraph.png"));
    QString all;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        // The space keeps the last word of one page from joining the first of the next, which
        // would hide both from the word boundaries in the pattern below.
        all += pageText(pdf, page) + QLatin1Char(' ');
    }
    // Digits must follow the w directly, so the numbers in "Header of page 2" and "Page 2/5" are
    // not taken for words of the paragraph.
    const QRegularExpression word(QStringLiteral("\\bw(\\d+)\\b"));
    std::vector<int> seen;
    for (auto match = word.globalMatch(all); match.hasNext();) {
        seen.push_back(match.next().captured(1).toInt());
    }
    // The count is checked first: it catches repeated words, and the loop below may then index all
    // 2500 entries.
    ASSERT_EQ(seen.size(), 2500u);
    for (int i = 0; i < 2500; ++i) {
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    }
    // The paragraph starts right below the first block, on the first page.
    EXPECT_TRUE(pageText(pdf, 0).contains(QStringLiteral("w1 w2 w3")));
}

TEST(PdfFlow, ABlockThatCannotBeCutStandsAloneAndIsCutOffAboveTheFooter) {
    PdfDocument document;
    // After "Small", 695.89 points are left, yet the 2000-point block starts on a page of its own
    // instead of being squeezed in. It uses up that whole page, so "After" goes to a third.
    document.add(numberedFlow({label(QStringLiteral("Small"), 50), label(QStringLiteral("Huge"), 2000, Qt::red),
                               label(QStringLiteral("After"), 50)}));
    const RenderedPdf pdf(document.render());
    ASSERT_EQ(pdf.pageCount(), 3);
    EXPECT_TRUE(pageText(pdf, 1).contains(QStringLiteral("Huge")));
    EXPECT_TRUE(pageText(pdf, 2).contains(QStringLiteral("After")));
    // bottom() is the last red pixel row, half a point above the real edge at this scale; the
    // tolerance of 1 below covers that.
    const QRect red = RenderedPdf::boundsOf(pdf.page(1, kDocumentPixelsPerPoint), [](QRgb c) {
        return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
    });
    // The body ends where the 20-point footer begins, 60 points above the foot of the page.
    EXPECT_NEAR(red.bottom() / kDocumentPixelsPerPoint, 841.89 - 60, 1);
}

TEST(PdfDocument, PagesOfDifferentFormatsKeepTheirOwnSize) {
    PdfDocument document;
    PdfPage label;
    // mm() turns millimetres into points, the unit of the page size: 62 mm is about 175.7 points
    // and 40 mm about 113.4.
    label.format = {PdfPageFormat::mm(62), PdfPageFormat::mm(40)};
    // The "1/2" here is plain text of the label and has nothing to do with the page count, which
    // is 3.
    label.content = [](PdfPageNo) { return PdfText::make(QStringLiteral("P1 · 1/2"), PdfTextStyle{.size = 9}); };
    document.add(label);
    PdfFlow landscape;
    landscape.format = PdfPageFormat::a4Landscape();
    landscape.blocks = {PdfText::make(QStringLiteral("Cutting list"), PdfTextStyle{})};
    document.add(landscape);
    document.add(numberedFlow({PdfText::make(QStringLiteral("Portrait"), PdfTextStyle{})}));
    const RenderedPdf pdf(document.render());
    ASSERT_EQ(pdf.pageCount(), 3);
    EXPECT_NEAR(pdf.pagePoints(0).width(), PdfPageFormat::mm(62), 1);
    EXPECT_NEAR(pdf.pagePoints(0).height(), PdfPageFormat::mm(40), 1);
    EXPECT_NEAR(pdf.pagePoints(1).width(), 841.89, 1);
    EXPECT_NEAR(pdf.pagePoints(1).height(), 595.28, 1);
    EXPECT_NEAR(pdf.pagePoints(2).width(), 595.28, 1);
    // Pages are numbered through the whole document.
    EXPECT_TRUE(pageText(pdf, 2).contains(QStringLiteral("Page 3/3")));
}

TEST(PdfDocument, AnEmptyDocumentHasOneBlankPage) {
    // Both the count and the rendering work on a const document, and both must include the blank
    // page.
    const PdfDocument document;
    EXPECT_EQ(document.pageCount(), 1);
    EXPECT_EQ(RenderedPdf(document.render()).pageCount(), 1);
}

// A row's cells, painted as coloured boxes: the pixels show where each landed.
TEST(PdfRow, FixedCellsKeepTheirWidthAndFlexibleCellsShareTheRest) {
    const auto cell = [](QColor color) {
        // The box has a height but no width of its own and expands, so the painted width is the
        // width the row gave to the cell.
        return PdfBox::make(nullptr, PdfBoxStyle{.height = 20, .expand = true, .fill = color});
    };
    const PdfBlockPtr row = PdfRow::make({PdfRow::fixed(30, cell(Qt::red)), PdfRow::flex(cell(Qt::green), 1),
                                          PdfRow::flex(cell(Qt::blue), 2), PdfRow::fixed(74, cell(Qt::black))});
    // With flexible cells the row uses up the full 400 points offered; its height is that of its
    // cells.
    EXPECT_EQ(row->measure(400), QSizeF(400, 20));
    PdfDocument document;
    PdfPage page;
    page.margins = QMarginsF(50, 50, 50, 50);
    // The box pins the row to 400 points, whatever width the page leaves between its margins.
    page.content = [row](PdfPageNo) { return PdfBox::make(row, PdfBoxStyle{.width = 400}); };
    document.add(page);
    const QImage image = RenderedPdf(document.render()).page(0, kDocumentPixelsPerPoint, QRectF(0, 0, 500, 100));
    // Gives a colour's left and right edge in points, counted from the start of the row at 50. Red
    // pixels 100 to 159 give 100 / 2 − 50 = 0 and 160 / 2 − 50 = 30; the + 1 turns the last pixel
    // into an edge.
    const auto span = [&](auto match) {
        const QRect r = RenderedPdf::boundsOf(image, match);
        return std::pair{r.left() / kDocumentPixelsPerPoint - 50, (r.right() + 1) / kDocumentPixelsPerPoint - 50};
    };
    // 400 − 30 − 74 = 296 points shared 1 : 2.
    const auto [redFrom, redTo] = span([](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; });
    const auto [greenFrom, greenTo] = span([](QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; });
    const auto [blueFrom, blueTo] = span([](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; });
    EXPECT_NEAR(redFrom, 0, 0.5);
    EXPECT_NEAR(redTo, 30, 0.5);
    // Green gets 296 / 3 = 98.67 points and ends at 128.67, where blue begins. Blue gets 197.33
    // and ends at 326, the left edge of the last fixed cell.
    EXPECT_NEAR(greenTo, 30 + 296.0 / 3, 0.5);
    EXPECT_NEAR(blueFrom, 30 + 296.0 / 3, 0.5);
    EXPECT_NEAR(blueTo, 400 - 74, 0.5);
    (void)greenFrom;
    (void)blueTo;
}

TEST(PdfText, WrapsAtTheWidthGivenAndAlignsEachLineInItsBox) {
    const PdfTextStyle style{.size = 10};
    const PdfBlockPtr text = PdfText::make(QStringLiteral("Dritare me dy krahë, 1300 × 1400 mm"), style,
                                           Qt::AlignRight);
    const QSizeF oneLine = text->measure(1000);
    EXPECT_NEAR(oneLine.height(), 13, 0.2);  // Geist's line is 1.3 em
    // Six tenths of the line's own width forces a second line whatever the exact width of the
    // letters, so the height doubles from 13 to 26.
    const QSizeF wrapped = text->measure(oneLine.width() * 0.6);
    EXPECT_NEAR(wrapped.height(), 26, 0.3);
    EXPECT_LE(wrapped.width(), oneLine.width() * 0.6);
    // An empty text takes no room at all, not even the height of one line.
    EXPECT_EQ(PdfText::make(QString(), style)->measure(100), QSizeF(0, 0));
    // Each way of ending a line starts one new line.
    for (const char *text : {"Kushtet\nPagesa", "Kushtet\r\nPagesa", "Kushtet\rPagesa"}) {
        // Nothing wraps at 1000 points, so 26 means exactly two lines. If the pair of return and
        // line feed counted twice, the height would be 39.
        EXPECT_NEAR(PdfText::make(QString::fromUtf8(text), style)->measure(1000).height(), 26, 0.3) << text;
    }
    // The right edge of the ink is the right edge of a 200-point cell.
    PdfDocument document;
    PdfPage page;
    page.margins = QMarginsF(50, 50, 50, 50);
    page.content = [text](PdfPageNo) { return PdfRow::make({PdfRow::fixed(200, text)}); };
    document.add(page);
    const QImage image = RenderedPdf(document.render()).page(0, 4, QRectF(0, 0, 300, 100));
    const QRect ink = RenderedPdf::boundsOf(image, [](QRgb c) { return qGray(c) < 128; });
    // The cell ends at 50 + 200 = 250. The tolerance leaves room for the blank strip a glyph may
    // have beside its ink.
    EXPECT_NEAR((ink.right() + 1) / 4.0, 250, 1.2);
}

TEST(PdfText, LetterSpacingWidensTheLine) {
    const PdfTextStyle plain{.size = 6.5, .face = PdfFace::Mono};
    PdfTextStyle spaced = plain;
    spaced.letterSpacing = 0.8;
    const QString label = QStringLiteral("PËRSHKRIMI");
    const double without = PdfText::make(label, plain)->measure(500).width();
    const double with = PdfText::make(label, spaced)->measure(500).width();
    // Ten letters at 0.8 add 8 points. The tolerance is just over one spacing, so the result may
    // or may not include the spacing after the last letter.
    EXPECT_NEAR(with - without, 0.8 * label.size(), 0.85);
}

TEST(PdfQrCode, DrawsEveryDarkModuleAsASquareAndNothingElse) {
    const PdfQrCode code(QStringLiteral("TSM-000123-01"), 62.362);
    // 13 bytes at level L fit version 1: 21 modules a side.
    ASSERT_EQ(code.modules(), 21);
    // The page's content has to be a shared block, so a second code is made from the same text;
    // the first one serves as the reference for the modules.
    const auto block = std::make_shared<const PdfQrCode>(QStringLiteral("TSM-000123-01"), 62.362);
    PdfDocument document;
    PdfPage page;
    page.margins = QMarginsF(20, 20, 20, 20);
    page.content = [block](PdfPageNo) { return block; };
    document.add(page);
    constexpr double kScale = 8;
    // The clip starts at the margin and has the size of the code, so pixel 0 of the image is the
    // left edge of module 0.
    const QImage image = RenderedPdf(document.render()).page(0, kScale, QRectF(20, 20, 62.362, 62.362));
    test::writeGrabPng(image, documentGrabs() + QStringLiteral("qr-code.png"));
    const double module = 62.362 / 21 * kScale;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            // Sampled at the centre, away from smoothed edges. A module is about 23.76 pixels
            // wide, so module 0 is read at pixel 11 and module 20 at pixel 487.
            const QRgb centre = image.pixel(static_cast<int>((x + 0.5) * module), static_cast<int>((y + 0.5) * module));
            // Compared for light modules too, so a stray dark spot fails just as a missing square
            // does.
            ASSERT_EQ(qGray(centre) < 128, code.dark(x, y)) << "module " << x << ", " << y;
        }
    }
    // The three finder patterns sit in the corners.
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{14, 0}, std::pair{0, 14}}) {
        // A finder pattern is a dark ring 7 modules wide, a light ring inside it and a dark core:
        // corner and opposite corner dark, one step in light, the middle dark. From 14, six steps
        // reach module 20, the last one.
        EXPECT_TRUE(code.dark(x, y) && code.dark(x + 6, y + 6) && !code.dark(x + 1, y + 1) && code.dark(x + 3, y + 3));
    }
}

TEST(PdfQrCode, ATextTooLongForAnyCodeFails) {
    // The largest QR code holds 2953 bytes, so 4000 cannot fit at any size. The constructor itself
    // throws, before anything is measured or drawn.
    EXPECT_THROW(PdfQrCode(QString(4000, QLatin1Char('x')), 50), std::runtime_error);
}

TEST(PdfColumn, LeavesOutNullChildrenAndStacksTheRest) {
    const PdfBlockPtr column = PdfColumn::make({PdfGap::vertical(10), nullptr, PdfGap::vertical(4),
                                                PdfBox::make(nullptr, PdfBoxStyle{.width = 120, .height = 6})});
    // The heights add up to 10 + 4 + 6 = 20 and the null child adds nothing. The width is that of
    // the widest child, 120.
    EXPECT_EQ(column->measure(500), QSizeF(120, 20));
    // Stretch makes the column take the full width offered, even though its one child is a mere
    // gap.
    EXPECT_EQ(PdfColumn::make({PdfGap::vertical(10)}, PdfCross::Stretch)->measure(500), QSizeF(500, 10));
}

} // namespace
} // namespace tesmaro
