#include "shared/pdf/pdf_company_name.h"
#include "shared/pdf/pdf_company_signature.h"
#include "shared/pdf/pdf_document.h"
#include "tests/support/grab_png.h"
#include "tests/support/rendered_pdf.h"
#include "tests/support/grab_dir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

using test::RenderedPdf;

// Pages are looked at with four pixels to a point; a block sits 50 points from the top-left.
constexpr double kPixelsPerPoint = 4;
constexpr double kOrigin = 50;
// Edges may blur by a pixel either way.
constexpr double kTolerance = 0.6;

QByteArray picture(QSize size, QColor color, const char *format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 110 && qBlue(c) < 110; }
bool isBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }
bool isGreen(QRgb c) { return qGreen(c) > 90 && qRed(c) < 90 && qBlue(c) < 90; }
// The rule's #6B6D72, also where it blurs into the paper.
bool isRuleGrey(QRgb c) {
    return qRed(c) < 235 && qAbs(qRed(c) - qGreen(c)) < 8 && qBlue(c) - qRed(c) >= 0 && qBlue(c) - qRed(c) < 12;
}

const PdfTextStyle kCaption{.size = 7, .color = QColor(0, 130, 0)};

// The block alone on a page, rendered back, in points from the block's top-left corner.
class Rendered {
public:
    Rendered(PdfBlockPtr block, const QString &grab) {
        PdfDocument document;
        PdfPage page;
        page.margins = QMarginsF(kOrigin, kOrigin, kOrigin, kOrigin);
        page.content = [block](PdfPageNo) { return block; };
        document.add(page);
        const RenderedPdf pdf(document.render());
        // The part of the page around the block.
        _image = pdf.page(0, kPixelsPerPoint, QRectF(kOrigin - 10, kOrigin - 10, 260, 140));
        test::writeGrabPng(_image, (test::grabDir() + QStringLiteral("/documents/")) + grab + QStringLiteral(".png"));
    }

    // The bounds of the matching pixels, in points relative to the block; empty when none match.
    [[nodiscard]] QRectF bounds(bool (*match)(QRgb)) const {
        const QRect pixels = RenderedPdf::boundsOf(_image, match);
        if (pixels.isEmpty()) {
            return {};
        }
        const QRectF points(pixels.left() / kPixelsPerPoint, pixels.top() / kPixelsPerPoint,
                            pixels.width() / kPixelsPerPoint, pixels.height() / kPixelsPerPoint);
        return points.translated(-10, -10);
    }

private:
    QImage _image;
};

void expectNear(const QRectF &actual, const QRectF &expected) {
    EXPECT_NEAR(actual.left(), expected.left(), kTolerance) << "left";
    EXPECT_NEAR(actual.top(), expected.top(), kTolerance) << "top";
    EXPECT_NEAR(actual.right(), expected.right(), kTolerance) << "right";
    EXPECT_NEAR(actual.bottom(), expected.bottom(), kTolerance) << "bottom";
}

struct SignatureCase {
    const char *name;
    bool stamp;
    bool signature;
    QRectF red;   // where the stamp shows; empty for none
    QRectF blue;  // where the signature shows; empty for none
};

void PrintTo(const SignatureCase &c, std::ostream *os) { *os << c.name; }

class CompanySignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(CompanySignature, PlacesStampAndSignatureInTheBandAboveTheRuleAndCaption) {
    const SignatureCase &c = GetParam();
    CompanyAssets assets;
    if (c.stamp) {
        assets.insert(QStringLiteral("stamp"), picture(QSize(300, 300), Qt::red));
    }
    if (c.signature) {
        // 200 × 80 fits 120 × 46 at 115 × 46.
        assets.insert(QStringLiteral("signature"), picture(QSize(200, 80), Qt::blue));
    }
    const Rendered page(pdfCompanySignature(assets, QStringLiteral("Dritarja Sh.p.k. · nënshkrimi dhe vula"), kCaption),
                        QStringLiteral("signature-") + QString::fromUtf8(c.name));
    const QRectF red = page.bounds(isRed);
    const QRectF blue = page.bounds(isBlue);
    if (c.red.isEmpty()) {
        EXPECT_TRUE(red.isEmpty()) << "a stamp shows";
    } else {
        SCOPED_TRACE("stamp");
        expectNear(red, c.red);
    }
    if (c.blue.isEmpty()) {
        EXPECT_TRUE(blue.isEmpty()) << "a signature shows";
    } else {
        SCOPED_TRACE("signature");
        expectNear(blue, c.blue);
    }
    // The rule runs across the 190-point block right below the 62-point band.
    const QRectF rule = page.bounds(isRuleGrey);
    SCOPED_TRACE("rule");
    expectNear(rule, QRectF(0, 62, 190, 0.6));
    // The caption follows 3 points below the rule.
    const QRectF caption = page.bounds(isGreen);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_GT(caption.top(), 62.6 + 3 - kTolerance);
    EXPECT_LT(caption.top(), 62.6 + 3 + 3);
    EXPECT_NEAR(caption.left(), 0, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, CompanySignature,
    ::testing::Values(SignatureCase{"neither", false, false, {}, {}},
                      SignatureCase{"stamp_only", true, false, QRectF(0, 0, 62, 62), {}},
                      SignatureCase{"signature_only", false, true, {}, QRectF(0, 14, 115, 46)},
                      // The stamp starts 58 points in and the signature is drawn over it.
                      SignatureCase{"both", true, true, QRectF(58, 0, 62, 62), QRectF(0, 14, 115, 46)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CompanySignature, TheSignatureCoversTheStampWhereTheyOverlap) {
    CompanyAssets assets;
    assets.insert(QStringLiteral("stamp"), picture(QSize(100, 100), Qt::red));
    assets.insert(QStringLiteral("signature"), picture(QSize(200, 80), Qt::blue));
    const Rendered page(pdfCompanySignature(assets, QStringLiteral("Caption"), kCaption),
                        QStringLiteral("signature-overlap"));
    // Inside the overlap (x 58 to 115, y 14 to 60) nothing red remains.
    const QRectF red = page.bounds(isRed);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_NEAR(red.left(), 58, kTolerance);
}

struct LogoCase {
    const char *name;
    QSize pixels;
    QRectF expected;  // in the 190 × 46 box: fitted, at the left, vertically centred
};

void PrintTo(const LogoCase &c, std::ostream *os) { *os << c.name; }

class CompanyNameLogo : public ::testing::TestWithParam<LogoCase> {};

TEST_P(CompanyNameLogo, IsFittedIntoItsBoxAboveTheName) {
    const LogoCase &c = GetParam();
    CompanyAssets assets;
    assets.insert(QStringLiteral("logo"), picture(c.pixels, Qt::red, "JPEG"));
    const PdfTextStyle large{.size = 18, .color = QColor(0, 130, 0)};
    const PdfTextStyle small{.size = 11, .color = QColor(0, 130, 0)};
    const Rendered page(pdfCompanyName(assets, QStringLiteral("Dritarja Sh.p.k."), large, small),
                        QStringLiteral("name-") + QString::fromUtf8(c.name));
    expectNear(page.bounds(isRed), c.expected);
    const QRectF name = page.bounds(isGreen);
    ASSERT_FALSE(name.isEmpty());
    // 46 points of logo box and 6 of space; the small style's capitals are under 11 points.
    EXPECT_GT(name.top(), 52 - kTolerance);
    EXPECT_LT(name.bottom(), 52 + 11 * 1.3);
}

INSTANTIATE_TEST_SUITE_P(Logos, CompanyNameLogo,
                         ::testing::Values(LogoCase{"wide", QSize(1000, 50), QRectF(0, 18.25, 190, 9.5)},
                                           LogoCase{"tall", QSize(50, 1000), QRectF(0, 0, 2.3, 46)},
                                           LogoCase{"small_square", QSize(20, 20), QRectF(0, 0, 46, 46)},
                                           LogoCase{"box_shaped", QSize(380, 92), QRectF(0, 0, 190, 46)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CompanyName, WithoutALogoTheNameStandsAloneInTheLargeStyle) {
    const PdfTextStyle large{.size = 18, .color = QColor(0, 130, 0)};
    const PdfTextStyle small{.size = 11, .color = QColor(0, 130, 0)};
    const QRectF alone = Rendered(pdfCompanyName({}, QStringLiteral("Dritarja"), large, small),
                                  QStringLiteral("name-without-logo"))
                             .bounds(isGreen);
    CompanyAssets broken;
    broken.insert(QStringLiteral("logo"), QByteArrayLiteral("not a picture"));
    const QRectF withBrokenLogo = Rendered(pdfCompanyName(broken, QStringLiteral("Dritarja"), large, small),
                                           QStringLiteral("name-with-broken-logo"))
                                      .bounds(isGreen);
    ASSERT_FALSE(alone.isEmpty());
    EXPECT_LT(alone.top(), 6);
    // The capitals of an 18-point face are over 12 points high.
    EXPECT_GT(alone.height(), 12);
    EXPECT_EQ(withBrokenLogo, alone);
}

} // namespace
} // namespace tesmaro
