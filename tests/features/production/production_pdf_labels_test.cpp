/*
 * Checks the unit labels that ProductionPdf writes by building a document, opening it again and
 * reading its pages as text, as pixels and as QR codes. labelsOf supplies the company and returns
 * the bytes. RenderedPdf opens them for page counts, images and text, while textBounds opens them
 * on its own to learn where the text lies. Page order ties the tests together: positions come in
 * the order given and units by serial inside each, so with twoPositions page 2 belongs to P2. A
 * list that leaves nothing to label raises NoUnits instead of giving an empty document.
 */
#include "features/production/production_pdf.h"

#include "tests/features/production/production_fixture.h"
#include "tests/features/production/qr_reader.h"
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

// Appears on a label only when the order has no customer, and in the document's author field.
const QString kCompany = QStringLiteral("Dritaret e Veriut");

QByteArray labelsOf(const std::vector<OrderItem> &items, const OrderRow &order) {
    return ProductionPdf::labelsDocument(kCompany, items, order);
}

// Gives three labels: pages 0 and 1 are the two units of P1, page 2 is the single unit of P2.
// Tests that change items[1] therefore look at page 2, and changing the quantities here shifts the
// pages they read.
std::vector<OrderItem> twoPositions() {
    return {position("P1", 2, Design::single(1000, 1200)), position("P2", 1, Design::single(800, 600))};
}

// A label's text spans several lines. Collapsing each run of white space to one blank lets a test
// compare the whole label with one string, whatever the line breaks.
QString labelText(const RenderedPdf &pdf, int page) { return pdf.text(page).simplified(); }

// Where a page's text sits, in points from its top-left corner, clipped or not.
QRectF textBounds(const QByteArray &bytes, int page) {
    // QBuffer needs a pointer to an array it may modify, so it gets a copy of the const bytes. The
    // document reads from the buffer while it is in use, so the buffer is declared first and is
    // destroyed last.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.getAllText(page).boundingRectangle();
}

// The box inside the margins, in points, that the text has to stay within. The tests allow half a
// point to one point around it.
constexpr double kInnerLeft = ProductionPdf::kLabelMargin;
constexpr double kInnerRight = ProductionPdf::kLabelWidth - ProductionPdf::kLabelMargin;
constexpr double kInnerBottom = ProductionPdf::kLabelHeight - ProductionPdf::kLabelMargin;

TEST(ProductionLabels, EveryUnitHasItsOwnPageInPositionAndSerialOrder) {
    const QByteArray bytes = labelsOf(twoPositions(), orderRow("PO-7", "Arben Hoxha"));
    const RenderedPdf pdf(bytes);
    // An assertion rather than an expectation, because the lines below read pages 0 to 2 and need
    // them to exist.
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        // 62 × 29 mm exactly (the writer alone makes whole points of them: 176 × 82).
        EXPECT_NEAR(pdf.pagePoints(page).width(), 175.748, 0.001);
        EXPECT_NEAR(pdf.pagePoints(page).height(), 82.205, 0.001);
    }
    EXPECT_TRUE(labelText(pdf, 0).startsWith(QStringLiteral("PO-7 · P1 1/2 1000 × 1200 Arben Hoxha U-P1-1")))
        << labelText(pdf, 0).toStdString();
    EXPECT_TRUE(labelText(pdf, 1).startsWith(QStringLiteral("PO-7 · P1 2/2 1000 × 1200 Arben Hoxha U-P1-2")))
        << labelText(pdf, 1).toStdString();
    // A position of one unit has no serial part.
    EXPECT_TRUE(labelText(pdf, 2).startsWith(QStringLiteral("PO-7 · P2 800 × 600 Arben Hoxha U-P2-1")))
        << labelText(pdf, 2).toStdString();
    pdf.save(0, 6, test::grabDir() + QStringLiteral("/documents/production-label.png"));
}

// A position without a design (the schema allows one) still labels its units, with no size.
TEST(ProductionLabels, APositionWithoutADesignIsLabelledWithoutASize) {
    std::vector<OrderItem> items = twoPositions();
    items[1].design.reset();
    const RenderedPdf pdf(labelsOf(items, orderRow("PO-7", "Arben Hoxha")));
    ASSERT_EQ(pdf.pageCount(), 3);
    EXPECT_TRUE(labelText(pdf, 2).startsWith(QStringLiteral("PO-7 · P2 – Arben Hoxha U-P2-1"))) << labelText(pdf, 2).toStdString();
}

TEST(ProductionLabels, UnitsPrintBySerialWhateverTheirStoredOrder) {
    std::vector<OrderItem> items{position("P1", 3, Design::single(1000, 1200))};
    // With three units the stored serials become 3, 2, 1. A writer that followed the stored order
    // would print "P1 3/3" on the first page, where "P1 1/3" is expected.
    std::swap(items[0].units[0], items[0].units[2]);
    const RenderedPdf pdf(labelsOf(items, orderRow("PO-7", std::nullopt)));
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(labelText(pdf, page).contains(QStringLiteral("P1 %1/3").arg(page + 1))) << page;
    }
}

TEST(ProductionLabels, TheQrCodesScanAsTheUnitCodesInOrder) {
    const RenderedPdf pdf(labelsOf(twoPositions(), orderRow("PO-7", "Arben Hoxha")));
    std::vector<std::string> scanned;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const std::vector<std::string> codes = readQrCodes(pdf.page(page, 6));
        // Exactly one code per page, so the scanned list lines up with the page numbers and
        // front() has something to return.
        ASSERT_EQ(codes.size(), 1U) << "page " << page;
        scanned.push_back(codes.front());
    }
    EXPECT_EQ(scanned, (std::vector<std::string>{"U-P1-1", "U-P1-2", "U-P2-1"}));
}

TEST(ProductionLabels, TheQrCodeIsTwentyTwoMillimetresAtTheLeft) {
    const RenderedPdf pdf(labelsOf(twoPositions(), orderRow("PO-7", "Arben Hoxha")));
    constexpr double kScale = 4;
    // The crop ends 3 points after the code, before the text that starts 6 points after it, so
    // dark letters cannot widen the measured square. The image has 4 pixels to a point, and
    // dividing by kScale turns pixel positions back into points.
    const QImage page = pdf.page(0, kScale, QRectF(0, 0, ProductionPdf::kLabelMargin + ProductionPdf::kQrSide + 3,
                                                   ProductionPdf::kLabelHeight));
    const QRect dark = RenderedPdf::boundsOf(page, [](QRgb c) { return qGray(c) < 80; });
    EXPECT_NEAR(dark.left() / kScale, ProductionPdf::kLabelMargin, 0.5);
    // The bounds enclose dark pixels only, so kQrSide is the side of the printed pattern itself,
    // not of a pattern with a white border counted in.
    EXPECT_NEAR(dark.width() / kScale, ProductionPdf::kQrSide, 1.0);
    EXPECT_NEAR(dark.height() / kScale, ProductionPdf::kQrSide, 1.0);
    EXPECT_NEAR(dark.center().y() / kScale, ProductionPdf::kLabelHeight / 2, 0.5);
}

struct WhoCase {
    const char *name;
    std::optional<std::string> customer;
    const char *printed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WhoCase. Failures then show the case's name instead of its bytes.
void PrintTo(const WhoCase &c, std::ostream *os) { *os << c.name; }

class ProductionLabelsWho : public ::testing::TestWithParam<WhoCase> {};

TEST_P(ProductionLabelsWho, TheLabelNamesTheCustomerElseTheCompany) {
    const WhoCase c = GetParam();
    const QString text = labelText(RenderedPdf(labelsOf(twoPositions(), orderRow("PO-7", c.customer))), 0);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.printed))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Orders, ProductionLabelsWho,
                         ::testing::Values(WhoCase{"customer", "Arben Hoxha", "Arben Hoxha"},
                                           WhoCase{"noCustomer", std::nullopt, "Dritaret e Veriut"}));

TEST(ProductionLabels, TheSizeIsTheOuterSizeWithShutterAndExtensions) {
    const Shutter shutter = Shutter().copyWith({.box = 180});
    // The printed width is 1000 + 20 + 25 = 1045 and the height 1200 + 180 for the shutter box +
    // 30 + 0 = 1410. The last four arguments are thus two additions to the height followed by two
    // to the width.
    const Design design = Design(1000, 1200, Design::single(1000, 1200).root(), false, shutter, false, 30, 0, 20, 25);
    std::vector<OrderItem> items{position("P1", 1, design)};
    const QString text = labelText(RenderedPdf(labelsOf(items, orderRow("PO-7", std::nullopt))), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("1045 × 1410"))) << text.toStdString();
}

TEST(ProductionLabels, AnEmptyCodeGivesALabelWithoutQrCode) {
    std::vector<OrderItem> items = twoPositions();
    // This is unit 2/2 of P1, on page 1. Page 2 is scanned as well, to show that a missing code
    // neither drops a page nor moves the codes that follow.
    items[0].units[1].code.clear();
    const QByteArray bytes = labelsOf(items, orderRow("PO-7", "Arben Hoxha"));
    const RenderedPdf pdf(bytes);
    ASSERT_EQ(pdf.pageCount(), 3);
    EXPECT_TRUE(readQrCodes(pdf.page(1, 6)).empty());
    EXPECT_EQ(readQrCodes(pdf.page(2, 6)), (std::vector<std::string>{"U-P2-1"}));
    EXPECT_TRUE(labelText(pdf, 1).startsWith(QStringLiteral("PO-7 · P1 2/2 1000 × 1200 Arben Hoxha")));
    // The text takes the place of the code.
    EXPECT_NEAR(textBounds(bytes, 1).left(), kInnerLeft, 1.0);
}

TEST(ProductionLabels, AnOrderWithoutUnitsIsRefusedWithItsOwnError) {
    std::vector<OrderItem> items = twoPositions();
    // Positions that exist but hold no units are refused just like an empty list, so the check is
    // on the units found and not on the number of positions.
    for (OrderItem &item : items) item.units.clear();
    EXPECT_THROW((void)labelsOf(items, orderRow("PO-7", std::nullopt)), ProductionPdf::NoUnits);
    EXPECT_THROW((void)labelsOf({}, orderRow("PO-7", std::nullopt)), ProductionPdf::NoUnits);
    EXPECT_EQ(ProductionPdf::noUnitsText(S(Lang::en)), QStringLiteral("This order has no units to label."));
    EXPECT_EQ(ProductionPdf::noUnitsText(S(Lang::sq)), QStringLiteral("Kjo porosi nuk ka njësi për etiketa."));
    EXPECT_EQ(ProductionPdf::noUnitsText(S(Lang::sr)), QStringLiteral("Ovaj nalog nema jedinica za etikete."));
}

struct LongCase {
    const char *name;
    const char *number;
    const char *code;
    const char *customer;
};

void PrintTo(const LongCase &c, std::ostream *os) { *os << c.name; }

class ProductionLabelsLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(ProductionLabelsLong, LongLinesShrinkOrWrapInsideTheLabel) {
    const LongCase c = GetParam();
    std::vector<OrderItem> items{position("P12", 25, Design::single(12500, 2400))};
    // One stored unit keeps the document to one page while the position was made for 25. The label
    // must still read 24/25, so the total cannot come from counting the stored units.
    items[0].units.resize(1);
    items[0].units[0].serial = 24;
    items[0].units[0].code = c.code;
    const QByteArray bytes = labelsOf(items, orderRow(c.number, c.customer));
    const RenderedPdf pdf(bytes);
    const QRectF text = textBounds(bytes, 0);
    // With a code the text starts 6 points to the right of the square; without one it moves to the
    // margin. textBounds reports clipped text too, so a line running over the edge fails here even
    // if the page hides it.
    const double left = QByteArray(c.code).isEmpty() ? kInnerLeft : kInnerLeft + ProductionPdf::kQrSide + 6;
    EXPECT_GE(text.left(), left - 0.5);
    EXPECT_LE(text.right(), kInnerRight + 0.5);
    EXPECT_GE(text.top(), ProductionPdf::kLabelMargin - 0.5);
    EXPECT_LE(text.bottom(), kInnerBottom + 0.5);
    // Nothing of the order number and the code is cut off.
    QString whole = pdf.text(0);
    // A line broken after a hyphen reads back with a break mark in the hyphen's place.
    const QRegularExpression breaks(QStringLiteral("[\\s\\x{FFFE}\\x{00AD}-]"));
    // Blanks, break marks and hyphens are dropped from both sides before comparing, so it does not
    // matter where a line was broken. "PO-2026-0042" is searched for as "PO20260042", and position
    // and serial run together as "P1224/25". The customer's name is held to the bounds only.
    whole.remove(breaks);
    EXPECT_TRUE(whole.contains(QString::fromUtf8(c.number).remove(breaks))) << whole.toStdString();
    EXPECT_TRUE(whole.contains(QString::fromUtf8(c.code).remove(breaks))) << whole.toStdString();
    EXPECT_TRUE(whole.contains(QStringLiteral("P1224/25"))) << whole.toStdString();
    if (!QByteArray(c.code).isEmpty()) {
        EXPECT_EQ(readQrCodes(pdf.page(0, 6)), (std::vector<std::string>{c.code}));
    }
    pdf.save(0, 6, test::grabDir() + QStringLiteral("/documents/production-label-%1.png").arg(QString::fromUtf8(c.name)));
}

// Each case stretches a different line: the number, the code, the customer, or number and customer
// together without a code. The case name also ends up in the file name of the saved image, so it
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProductionLabelsLong,
    ::testing::Values(LongCase{"usual", "PO-2026-0042", "PO-2026-0042-P12-24", "Arben Hoxha"},
                      // The backend's codes: the company's prefix, the order number, the position, the serial.
                      LongCase{"companyPrefix", "P-10042", "C1280-P-10042-P12-24", "Arben Hoxha"},
                      LongCase{"longNumber", "PRODUCTION-ORDER-2026-000000123456", "U-1", "Arben Hoxha"},
                      LongCase{"longCode", "PO-2026-0042", "7f3c2a9e-5b1d-4c8e-9a0f-2d6b8e4c1a73-P12-0024-RESERVE",
                               "Arben Hoxha"},
                      LongCase{"longCustomer", "PO-2026-0042", "PO-2026-0042-P12-24",
                               "Ndërmarrja e Ndërtimit dhe Montimit të Dritareve Kosova Lindore Sh.p.k."},
                      LongCase{"allLongNoQr", "PRODUCTION-ORDER-2026-000000123456", "",
                               "Ndërmarrja e Ndërtimit dhe Montimit të Dritareve Kosova Lindore Sh.p.k."}));

TEST(ProductionLabels, TheAsynchronousFormBuildsTheSameDocumentAndRaisesItsErrors) {
    const QByteArray bytes = test::awaitTask(ProductionPdf::labels(kCompany, twoPositions(), orderRow("PO-7", "Arben Hoxha")));
    EXPECT_EQ(RenderedPdf(bytes).pageCount(), 3);
    // The error arrives through the awaited task, so a caller can catch NoUnits around the await
    // just as around labelsDocument.
    EXPECT_THROW((void)test::awaitTask(ProductionPdf::labels(kCompany, {}, orderRow("PO-7", std::nullopt))),
                 ProductionPdf::NoUnits);
}

TEST(ProductionLabels, TheDocumentIsTitledAfterTheOrder) {
    const QByteArray bytes = labelsOf(twoPositions(), orderRow("PO-7", "Arben Hoxha"));
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Labels PO-7"));
    EXPECT_EQ(document.metaData(QPdfDocument::MetaDataField::Author).toString(), kCompany);
}

} // namespace
} // namespace tesmaro
