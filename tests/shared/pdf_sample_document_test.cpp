// A sample document built the way the company documents are, saved as a PDF and read back with
// the poppler tools: the fonts are embedded and every word comes back as text.
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_canvas.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_company_name.h"
#include "shared/pdf/pdf_company_signature.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_qr_code.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_rule.h"
#include "shared/pdf/pdf_text.h"
#include "tests/support/qt_printers.h"
#include "tests/support/rendered_pdf.h"
#include "tests/support/grab_dir.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

using test::RenderedPdf;

const QColor kInk(0x17, 0x18, 0x1A);
const QColor kGrey(0x6B, 0x6D, 0x72);
const QColor kAccent(0xE4, 0x52, 0x1B);

// The colour comes before the face, so a call that wants another face has to name the colour too,
// as in t(9, kInk, PdfFace::Mono).
PdfTextStyle t(double size, QColor color = kInk, PdfFace face = PdfFace::Regular, double spacing = 0) {
    return PdfTextStyle{.size = size, .color = color, .face = face, .letterSpacing = spacing};
}

// An overline label: upper case, mono 6.5, letter spacing 0.8.
PdfBlockPtr over(const QString &text, Qt::Alignment align = Qt::AlignLeft) {
    // The text itself is changed to upper case, not just its look, so the words read back from the
    // PDF are "OFERTA" and "PËRSHKRIMI".
    return PdfText::make(text.toUpper(), t(6.5, kGrey, PdfFace::Mono, 0.8), align);
}

QByteArray stampPng() {
    QImage image(240, 240, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first; transparent, so that what lies
    // under the stamp can show through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2B, 0x4A, 0xA8), 10));
    // The pen is 10 wide and centred on the outline, so the outer ring covers 5 to 235 and stays
    // inside the 240-pixel image.
    painter.drawEllipse(QRectF(10, 10, 220, 220));
    painter.drawEllipse(QRectF(45, 45, 150, 150));
    // Painting is ended before the image is encoded, so that the PNG is made from finished pixels.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name from which it could be taken.
    image.save(&buffer, "PNG");
    return bytes;
}

// A two-sash window in vector lines, as the position drawings are.
PdfBlockPtr drawing() {
    // The canvas has a fixed size of 80 by 86 points, and the function draws within the size
    // handed to it.
    return PdfCanvas::make(QSizeF(80, 86), [](QPainter &painter, QSizeF size) {
        painter.setPen(QPen(kInk, 0.8));
        painter.setBrush(QColor(0xDD, 0xEE, 0xF6));
        painter.drawRect(QRectF(QPointF(0, 0), size));
        // With a width of 80, each sash is 40 − 5 = 35 wide: one runs from 5 to 40 and the other
        // from 40 to 75, with 5 points of frame around them.
        painter.drawRect(QRectF(5, 5, size.width() / 2 - 5, size.height() - 10));
        painter.drawRect(QRectF(size.width() / 2, 5, size.width() / 2 - 5, size.height() - 10));
        QPainterPath opening;
        // The opening mark goes from (5, 5) to the middle at (40, 43) and back to (5, 81), all
        // within the left sash.
        opening.moveTo(5, 5);
        opening.lineTo(size.width() / 2, size.height() / 2);
        opening.lineTo(5, size.height() - 5);
        // drawPath() fills an open path as if it were closed, so without this the mark would
        // become a filled triangle instead of two lines.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(opening);
    });
}

// Holds the finished texts of one row, so the same strings can be printed and later searched for.
struct Position {
    QString name;
    QString size;
    QString price;
};

// Called once to build the document and again to list the expected words, so it must give the same
// list on each call.
std::vector<Position> positions() {
    std::vector<Position> list;
    // The names hold Albanian and Serbian letters, an arrow, and groups such as ffi, ffl and fl
    // that fonts often draw as one glyph. All of them have to come back as ordinary letters.
    const QStringList names = {
        QStringLiteral("Dritare me dy krahë, hapje dhe anim"),
        QStringLiteral("Derë hyrëse alumini me panel fiksues"),
        QStringLiteral("Office affluent fixed flow → final offer"),
        QStringLiteral("Balkonska vrata sa roletnom, šina i čelik"),
    };
    // A row is at least 86 + 5 + 5 = 96 points high, so 44 rows need more than 4224 points. That
    // is over five A4 pages, which brings the running header and page numbers into play.
    for (int i = 0; i < 44; ++i) {
        // The four names repeat, so the number tells the rows apart. The fifth row, i = 4, has the
        // first name with "Nr5", "940 × 1400 mm" and "328,50 €".
        list.push_back({names[i % names.size()] + QStringLiteral(" Nr%1").arg(i + 1),
                        QStringLiteral("%1 × 1400 mm").arg(900 + 10 * i),
                        QStringLiteral("%1,50 €").arg(300 + 7 * i)});
    }
    return list;
}

PdfBlockPtr positionRow(int number, const Position &p) {
    // The widths 30, 88, flexible and 74 are the ones of the heading row in sampleDocument();
    // change them in both places or the columns no longer line up. The 80-point drawing leaves 8
    // points before the name.
    return PdfBox::make(PdfRow::make({PdfRow::fixed(30, PdfText::make(QString::number(number), t(9, kInk, PdfFace::Mono))),
                                      PdfRow::fixed(88, drawing()),
                                      PdfRow::flex(PdfColumn::make({PdfText::make(p.name, t(9)),
                                                                    PdfGap::vertical(2),
                                                                    PdfText::make(p.size, t(8, kGrey, PdfFace::Mono))})),
                                      PdfRow::fixed(74, PdfText::make(p.price, t(9, kInk, PdfFace::Mono), Qt::AlignRight))}),
                        PdfBoxStyle{.padding = QMarginsF(0, 5, 0, 5), .borderColor = QColor(0xE0, 0xDC, 0xD3),
                                    .borderWidth = 0.5, .borders = Qt::BottomEdge});
}

// Blocks are added in reading order: letterhead, rule, column headings, positions, closing words,
// signature with the QR code. The header and footer are functions of the page instead, because
// their content depends on its number.
QByteArray sampleDocument() {
    CompanyAssets assets;
    // The same assets go to the company name and to the signature. A stamp is the one image in
    // them, and the text test expects to find the company name as words.
    assets.insert(QStringLiteral("stamp"), stampPng());
    const QString company = QStringLiteral("Dritaret e Veriut Sh.p.k.");
    PdfFlow flow;
    flow.margins = QMarginsF(36, 36, 36, 40);
    // The left column is flexible and takes the spare width, which moves the offer number to the
    // right margin.
    flow.blocks.push_back(PdfRow::make(
        {PdfRow::flex(PdfColumn::make({pdfCompanyName(assets, company, t(18), t(11)), PdfGap::vertical(4),
                                       PdfText::make(QStringLiteral("Rruga e Kavajës 12, Tiranë"), t(7.5, kGrey)),
                                       PdfText::make(QStringLiteral("NUI L91234567A"), t(7.5, kGrey))})),
         PdfColumn::make({over(QStringLiteral("Oferta"), Qt::AlignRight),
                          PdfText::make(QStringLiteral("Q-2025-0042"), t(20, kInk, PdfFace::Mono), Qt::AlignRight),
                          PdfGap::vertical(4),
                          PdfText::make(QStringLiteral("Data: 03.12.2025"), t(8, kGrey, PdfFace::Mono), Qt::AlignRight)},
                         PdfCross::End)}));
    flow.blocks.push_back(PdfGap::vertical(14));
    flow.blocks.push_back(PdfRule::make(1.2, kAccent));
    flow.blocks.push_back(PdfGap::vertical(14));
    // Same widths as in positionRow(). Between the margins there are 595.28 − 72 = 523.28 points,
    // so the flexible column gets 523.28 − 192 = 331.28.
    flow.blocks.push_back(PdfRow::make({PdfRow::fixed(30, over(QStringLiteral("Poz."))),
                                        PdfRow::fixed(88, over(QStringLiteral("Pamje nga brenda"))),
                                        PdfRow::flex(over(QStringLiteral("Përshkrimi"))),
                                        PdfRow::fixed(74, over(QStringLiteral("Vlera"), Qt::AlignRight))}));
    flow.blocks.push_back(PdfGap::vertical(4));
    const std::vector<Position> list = positions();
    for (std::size_t i = 0; i < list.size(); ++i) {
        flow.blocks.push_back(positionRow(static_cast<int>(i) + 1, list[i]));
    }
    flow.blocks.push_back(PdfGap::vertical(24));
    flow.blocks.push_back(PdfText::make(QStringLiteral("Faleminderit për besimin."), t(9, kGrey)));
    flow.blocks.push_back(PdfGap::vertical(10));
    // The empty flexible cell between the signature and the QR code takes up the spare width and
    // so keeps the two at opposite margins. End lines them up at the bottom, since their heights
    // differ.
    flow.blocks.push_back(PdfRow::make(
        {pdfCompanySignature(assets, company + QStringLiteral(" · nënshkrimi dhe vula"), t(7, kGrey)),
         PdfRow::flex(nullptr),
         PdfColumn::make({PdfQrCode::make(QStringLiteral("https://app.tesmaro.app/?oferta=Xy7k2"), 62.362),
                          PdfGap::vertical(3), PdfText::make(QStringLiteral("Xy7k2"), t(7, kGrey, PdfFace::Mono))})},
        PdfCross::End));
    // The first page already has the full letterhead. The name is captured by value, so the
    // function does not depend on a local variable of its maker.
    flow.header = [company](PdfPageNo page) -> PdfBlockPtr {
        if (page.number == 1) {
            return nullptr;
        }
        // The bottom padding of 12 is part of the header's height, so it keeps the body clear of
        // the header text.
        return PdfBox::make(PdfRow::make({PdfRow::flex(PdfText::make(company, t(8, kGrey))),
                                          PdfText::make(QStringLiteral("Oferta nr. Q-2025-0042"), t(8, kGrey, PdfFace::Mono))}),
                            PdfBoxStyle{.padding = QMarginsF(0, 0, 0, 12)});
    };
    // The gaps and the rule take 8 + 0.5 + 8 = 16.5 points, and the line of text comes on top; all
    // of it is taken from the body of the page.
    flow.footer = [](PdfPageNo page) {
        return PdfColumn::make({PdfGap::vertical(8), PdfRule::make(0.5, QColor(0xE0, 0xDC, 0xD3)), PdfGap::vertical(8),
                                PdfRow::make({PdfRow::flex(PdfText::make(QStringLiteral("Oferta nr. Q-2025-0042"),
                                                                         t(7, kGrey, PdfFace::Mono))),
                                              PdfText::make(QStringLiteral("Faqe %1/%2").arg(page.number).arg(page.count),
                                                            t(7, kGrey, PdfFace::Mono))})});
    };
    // These three values go into the document's properties, not onto a page; the pdfinfo test
    // reads them back.
    PdfDocument document(PdfInfo{.title = QStringLiteral("Oferta nr. Q-2025-0042"), .author = company,
                                 .creator = QStringLiteral("Tesmaro")});
    document.add(flow);
    return document.render();
}

// Returns the tool's output. On failure it records the error and returns an empty text;
// ADD_FAILURE is used because the fatal assertions need a function that returns void.
QString run(const QString &tool, const QStringList &arguments) {
    QProcess process;
    process.start(tool, arguments);
    // The wait comes first, since an exit code means something once the process has ended. It also
    // returns false if the program could not start or is still running after 60 seconds.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

class SampleDocument : public ::testing::Test {
protected:
    // Builds the document once for all tests of the suite that run in this process; they just read
    // the bytes and the file.
    static void SetUpTestSuite() {
        _bytes = sampleDocument();
        // The tools read a copy of this process's own: ctest runs each test in a process of its own.
        _folder = std::make_unique<QTemporaryDir>();
        _path = _folder->filePath(QStringLiteral("sample-document.pdf"));
        const QString grabs = (test::grabDir() + QStringLiteral("/documents"));
        QDir().mkpath(grabs);
        // One copy is for the tools and one is kept beside the page images. QSaveFile puts the
        // file in place on commit(), so when several processes write the kept copy at once, a
        // reader still finds a whole file.
        for (const QString &path : {_path, grabs + QStringLiteral("/sample-document.pdf")}) {
            QSaveFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(_bytes);
            ASSERT_TRUE(file.commit());
        }
        const RenderedPdf pdf(_bytes);
        for (int page = 0; page < pdf.pageCount(); ++page) {
            pdf.save(page, 1.5, grabs + QStringLiteral("/sample-document-%1.png").arg(page + 1));
        }
    }

    // Destroying the QTemporaryDir deletes the folder. Doing it here, instead of leaving it to the
    // end of static lifetime, keeps it within the run of the tests.
    static void TearDownTestSuite() { _folder.reset(); }

    // Returns an empty path if the program is not found, which the tests take as a reason to skip.
    static QString tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

    // Static because googletest makes a new fixture object for each test, while these must last
    // for the whole suite.
    static inline std::unique_ptr<QTemporaryDir> _folder;
    static inline QString _path;
    static inline QByteArray _bytes;
};

TEST_F(SampleDocument, EmbedsGeistAndGeistMonoAndNoOtherFont) {
    const QString pdffonts = tool("pdffonts");
    if (pdffonts.isEmpty()) {
        GTEST_SKIP() << "pdffonts is not installed";
    }
    // The first two lines of the output are the column titles and a row of dashes.
    const QStringList lines = run(pdffonts, {_path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QStringList names;
    for (const QString &line : lines) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        // name, type (two words), encoding, emb, sub, uni, object, generation
        const QString embedded = columns[columns.size() - 5];
        // Counted from the end, because the type may be one word or two. In "ABCDEF+Geist-Regular
        // CID TrueType Identity-H yes yes yes 12 0" there are nine columns, and 9 − 5 = 4 is the
        // first "yes".
        EXPECT_EQ(embedded, QStringLiteral("yes")) << line.toStdString();
        // An embedded subset carries a tag before a plus sign. The last section drops it, and a
        // name without a plus stays whole.
        names.append(columns[0].section(QLatin1Char('+'), -1));
    }
    // Sorted so that the order in which the fonts were written does not matter. The comparison of
    // whole lists also fails for a fallback font or for a font embedded twice.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Geist-Regular"), QStringLiteral("GeistMono-Regular")}));
}

TEST_F(SampleDocument, GivesBackItsWordsAsText) {
    const QString pdftotext = tool("pdftotext");
    if (pdftotext.isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    // The final dash sends the text to standard output, and the encoding matches the UTF-8
    // decoding in run().
    const QString text = run(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), _path, QStringLiteral("-")});
    // Line breaks and runs of spaces become single spaces, so a phrase that was wrapped onto two
    // lines is still found.
    const QString flat = text.simplified();
    QStringList expected = {
        QStringLiteral("Dritaret e Veriut Sh.p.k."), QStringLiteral("Rruga e Kavajës 12, Tiranë"),
        QStringLiteral("OFERTA"), QStringLiteral("Q-2025-0042"), QStringLiteral("Data: 03.12.2025"),
        QStringLiteral("PËRSHKRIMI"), QStringLiteral("PAMJE NGA BRENDA"), QStringLiteral("Faleminderit për besimin."),
        QStringLiteral("nënshkrimi dhe vula"), QStringLiteral("Xy7k2"),
    };
    for (const Position &p : positions()) {
        expected.append(p.name);
        expected.append(p.size);
        expected.append(p.price);
    }
    for (const QString &phrase : expected) {
        // EXPECT rather than ASSERT, so one run lists all the missing phrases.
        EXPECT_TRUE(flat.contains(phrase)) << "missing: " << phrase.toStdString();
    }
    // The total comes from the rendered file, so a footer that printed a wrong count would not be
    // found.
    const RenderedPdf pdf(_bytes);
    for (int page = 1; page <= pdf.pageCount(); ++page) {
        EXPECT_TRUE(flat.contains(QStringLiteral("Faqe %1/%2").arg(page).arg(pdf.pageCount()))) << page;
    }
}

TEST_F(SampleDocument, CarriesTitleAuthorAndCreator) {
    const QString pdfinfo = tool("pdfinfo");
    if (pdfinfo.isEmpty()) {
        GTEST_SKIP() << "pdfinfo is not installed";
    }
    const QString info = run(pdfinfo, {_path});
    EXPECT_TRUE(info.contains(QStringLiteral("Oferta nr. Q-2025-0042"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Tesmaro"))) << info.toStdString();
    // With the multiline option, ^ and $ stand for the ends of a line. The author must therefore
    // be the company name and nothing more, on a line of its own.
    const QRegularExpression author(QStringLiteral("^Author:\\s+Dritaret e Veriut Sh\\.p\\.k\\.$"),
                                    QRegularExpression::MultilineOption);
    EXPECT_TRUE(author.match(info).hasMatch()) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:"))) << info.toStdString();
    // With -meta the tool prints the XMP packet, a second place in which the author is stored,
    // there as an item of a list.
    const QString metadata = run(pdfinfo, {QStringLiteral("-meta"), _path});
    EXPECT_TRUE(metadata.contains(QStringLiteral("<rdf:li>Dritaret e Veriut Sh.p.k.</rdf:li>"))) << metadata.toStdString();
}

} // namespace
} // namespace tesmaro
