/*
 * Checks that the text styles are drawn with the app's own fonts, and paints styles and colours on
 * a board to look at. The first tests compare what a style asks for with what QFontInfo reports,
 * since Qt quietly substitutes another font for a missing one. The board takes its colours from
 * the current theme while it paints, so the last test sets a palette before it shows each board.
 * Both tables at the top feed the board, and the style table also drives the font checks.
 */
#include "core/app_fonts.h"
#include "core/theme_controller.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct NamedStyle {
    const char *name;
    VTextStyle style;
};

// The board draws the styles from top to bottom in this order.
const NamedStyle kStyles[] = {
    {"displayL", VText::displayL}, {"headingL", VText::headingL}, {"headingM", VText::headingM},
    {"headingS", VText::headingS}, {"bodyL", VText::bodyL},       {"body", VText::body},
    {"bodyS", VText::bodyS},       {"label", VText::label},       {"overline", VText::overline},
    {"numL", VText::numL},         {"numM", VText::numM},         {"num", VText::num},
    {"numS", VText::numS},         {"dimension", VText::dimension},
};

struct NamedSlot {
    const char *name;
    // A pointer to the member, not a colour, so the same table reads from whichever palette is
    // current when the board paints.
    QColor VColors::*member;
};

// The 27 slots fill nine rows of three on the board. The last row ends at 16 + 8 * 80 + 68 = 724,
// within the height of 760; more rows would need a taller board.
const NamedSlot kSlots[] = {
    {"bg", &VColors::bg},
    {"panel", &VColors::panel},
    {"surface", &VColors::surface},
    {"sunken", &VColors::sunken},
    {"line", &VColors::line},
    {"lineStrong", &VColors::lineStrong},
    {"text", &VColors::text},
    {"textSecondary", &VColors::textSecondary},
    {"textMuted", &VColors::textMuted},
    {"accent", &VColors::accent},
    {"accentStrong", &VColors::accentStrong},
    {"onAccent", &VColors::onAccent},
    {"accentInk", &VColors::accentInk},
    {"accentSoft", &VColors::accentSoft},
    {"primary", &VColors::primary},
    {"onPrimary", &VColors::onPrimary},
    {"danger", &VColors::danger},
    {"dangerSoft", &VColors::dangerSoft},
    {"warning", &VColors::warning},
    {"warningSoft", &VColors::warningSoft},
    {"success", &VColors::success},
    {"successSoft", &VColors::successSoft},
    {"info", &VColors::info},
    {"infoSoft", &VColors::infoSoft},
    {"drawLine", &VColors::drawLine},
    {"drawDim", &VColors::drawDim},
    {"glass", &VColors::glass},
};

const char *const kWeightNames[] = {"Thin",     "ExtraLight", "Light",     "Regular", "Medium",
                                    "SemiBold", "Bold",       "ExtraBold", "Black"};

// Weight 400 gives index 3, Regular. Only the hundreds from 100 to 900 have a name; anything below
// 100 or from 1000 up would read outside the table.
QString weightName(int weight) { return QString::fromLatin1(kWeightNames[weight / 100 - 1]); }

TEST(AppFonts, BothFamiliesAreRegistered) {
    EXPECT_TRUE(AppFonts::available());
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Geist"));
}

TEST(AppFonts, EveryNamedWeightOfBothFamiliesIsDrawn) {
    for (const bool mono : {false, true}) {
        for (int weight = 100; weight <= 900; weight += 100) {
            SCOPED_TRACE(std::to_string(weight) + (mono ? " mono" : ""));
            const QFont font = VTextStyle(14, 22, weight, 0, mono).font();
            // Describes the font Qt really chose. A weight that is not registered would show here
            // as the style name of another face.
            const QFontInfo info(font);
            EXPECT_EQ(info.family(), QLatin1String(mono ? "GeistMono" : "Geist"));
            EXPECT_EQ(info.styleName(), weightName(weight));
        }
    }
}

TEST(AppFonts, EveryStyleDrawsItsOwnFaceAndWeight) {
    for (const auto &s : kStyles) {
        SCOPED_TRACE(s.name);
        const QFontInfo info(s.style.font());
        EXPECT_EQ(info.family(), s.style.family());
        EXPECT_EQ(info.styleName(), weightName(s.style.weight()));
        // pixelSize() is a whole number, so the style's size is cut to one for the comparison.
        EXPECT_EQ(info.pixelSize(), static_cast<int>(s.style.size()));
    }
}

TEST(AppFonts, DigitsAreTabularByDefault) {
    for (const auto &s : kStyles) {
        SCOPED_TRACE(s.name);
        const QFontMetricsF metrics(s.style.font());
        // Every other digit must be exactly as wide as the zero, so that figures set below each
        // other line up in columns.
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (const QChar digit : QStringLiteral("123456789")) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(digit), zero) << digit.toLatin1();
        }
    }
}

// Every text style and every palette slot on one board, to be looked at in light and dark.
class SampleBoard : public QWidget {
public:
    // Filled while painting with the families really used; as a set it does not change when the
    // board is painted more than once.
    QSet<QString> familiesDrawn;

    SampleBoard() { resize(1340, 760); }

protected:
    void paintEvent(QPaintEvent *) override {
        const VColors v = VThemeX::v();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), v.bg);
        p.fillRect(QRect(16, 16, 760, height() - 32), v.panel);
        p.setPen(v.line);
        // With antialiasing, a line one pixel wide is sharp only when it runs through pixel
        // centres, hence the halves. The frame lies just inside the filled panel.
        p.drawRect(QRectF(16.5, 16.5, 759, height() - 33));

        qreal y = 32;
        for (const auto &s : kStyles) {
            const QFont font = s.style.font();
            p.setFont(font);
            // Has to stand between the two setFont() calls: after the second one it would record
            // the caption's font instead of the sample's.
            familiesDrawn.insert(p.fontInfo().family());
            p.setPen(v.text);
            const QString sample = s.style.mono() ? QStringLiteral("1.234,50 € 0O 6500")
                                                  : QStringLiteral("Çdo dritare 1.111,00 €");
            // Both texts are centred in the style's own line height, so the caption stays level
            // with its sample whatever the two font sizes are.
            const qreal h = s.style.lineHeightPx();
            p.drawText(QRectF(200, y, 560, h), Qt::AlignLeft | Qt::AlignVCenter, sample);
            p.setFont(VText::numS.font());
            p.setPen(v.textMuted);
            p.drawText(QRectF(32, y, 150, h), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 %2/%3 %4")
                           .arg(QLatin1String(s.name))
                           .arg(s.style.size())
                           .arg(h)
                           .arg(s.style.weight()));
            y += h + 8;
        }

        int i = 0;
        for (const auto &slot : kSlots) {
            const int col = i % 3;
            const int row = i / 3;
            // Slot 4 has column 1 and row 1, so its box starts at 972, 96. The third column ends
            // at 792 + 360 + 168 = 1320, inside the width of 1340.
            const QRectF box(792 + col * 180, 16 + row * 80, 168, 68);
            p.setPen(v.line);
            p.setBrush(v.surface);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            p.setBrush(v.*slot.member);
            p.setPen(v.lineStrong);
            p.drawRoundedRect(QRectF(box.left() + 8, box.top() + 8, 52, 52), 4, 4);
            p.setFont(VText::label.font());
            p.setPen(v.text);
            p.drawText(QRectF(box.left() + 68, box.top() + 14, 96, 16), Qt::AlignLeft, QLatin1String(slot.name));
            p.setFont(VText::numS.font());
            p.setPen(v.textMuted);
            // name() gives the colour as #RRGGBB and leaves out any transparency.
            p.drawText(QRectF(box.left() + 68, box.top() + 36, 96, 16), Qt::AlignLeft,
                       (v.*slot.member).name().toUpper());
            ++i;
        }
    }
};

TEST(AppFonts, SampleBoardInLightAndDark) {
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        // Set before the board exists, so that its first paint already uses this palette.
        ThemeController::instance().setPalette(*palette, false);
        SampleBoard board;
        test::showAndWait(&board);
        const QImage image = board.grab().toImage();
        const QString name = palette->dark ? QStringLiteral("core/sample_board_dark")
                                           : QStringLiteral("core/sample_board_light");
        EXPECT_FALSE(test::saveGrab(&board, name).isEmpty());
        // Both families have to turn up among the samples; a substituted font would add a third
        // name or displace one of these.
        EXPECT_EQ(board.familiesDrawn, (QSet<QString>{QStringLiteral("Geist"), QStringLiteral("GeistMono")}));
        // The panel begins at 16, so this point shows the bare background and proves that the
        // palette reached the painting.
        EXPECT_EQ(image.pixel(4, 4), palette->bg.rgb());
    }
    // The controller is shared by the whole process, so the light palette is set again for the
    // tests that follow.
    ThemeController::instance().setPalette(VColors::lightPalette(), false);
}

} // namespace
} // namespace tesmaro
