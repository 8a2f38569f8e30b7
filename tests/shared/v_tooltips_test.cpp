// Tooltips: the theme's wait, a rounded box without an outline, the label style, the palette's
// colours in both palettes.
#include "shared/v_tooltips.h"

#include "core/theme_controller.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QImage>
#include <QStyle>
#include <QToolTip>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

QWidget *shownTooltip() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

TEST(VTooltips, ARoundedBoxWithoutOutlineInTheLabelStyleAfterTheThemesWait) {
    VTooltips::install();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        QWidget host;
        host.resize(240, 120);
        test::showAndWait(&host);
        QToolTip::showText(host.mapToGlobal(QPoint(20, 20)), QStringLiteral("Notifications"), &host);
        test::processEvents();
        QWidget *tip = shownTooltip();
        ASSERT_NE(tip, nullptr);
        const AppTheme theme = ThemeController::instance().theme();
        EXPECT_EQ(QFontInfo(tip->font()).pixelSize(), 12);
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), theme.tooltip.text.color);
        // The corners are cut; the edges carry no outline of another colour.
        EXPECT_FALSE(tip->mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(tip->mask().contains(QPoint(tip->width() - 1, tip->height() - 1)));
        EXPECT_TRUE(tip->mask().contains(QPoint(tip->width() / 2, 0)));
        const QImage image = tip->grab().toImage();
        EXPECT_EQ(image.pixelColor(0, tip->height() / 2), theme.tooltip.background);
        EXPECT_EQ(image.pixelColor(tip->width() / 2, 0), theme.tooltip.background);
        test::saveGrab(tip, dark ? QStringLiteral("shared/tooltip_dark") : QStringLiteral("shared/tooltip_light"));
        QToolTip::hideText();
        test::processEvents();
    }
}


// What a tooltip label shows for its text, read as Qt reads it.
QString displayed(const QLabel *tip) {
    const QString text = tip->text();
    const bool rich = tip->textFormat() == Qt::RichText || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

struct TipCase {
    const char *name;
    const char *text;
};

void PrintTo(const TipCase &c, std::ostream *os) { *os << c.name; }

class VTooltipsAsWritten : public ::testing::TestWithParam<TipCase> {};

// Names and texts from the backend or the user end up in tooltips: markup in them is shown as
// the characters it is made of, never as bold text or a link.
TEST_P(VTooltipsAsWritten, AWidgetsTooltipShowsItsTextAsWritten) {
    VTooltips::install();
    const QString text = QString::fromUtf8(GetParam().text);
    QWidget host;
    host.resize(240, 120);
    test::showAndWait(&host);
    host.setToolTip(text);
    QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), host.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&host, &help);
    test::processEvents();
    auto *tip = qobject_cast<QLabel *>(shownTooltip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(displayed(tip), text);
    QToolTip::hideText();
    test::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VTooltipsAsWritten,
    ::testing::Values(TipCase{"customer_name", "<b>Arta</b> Berisha"}, TipCase{"company_name", "<i>Alfa</i> PVC & Co"},
                      TipCase{"notification_text", "Oferta <a href=\"https://example.com\">Q-2026-0007</a> u pranua"},
                      TipCase{"plain", "P1/1 · Frame top"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
