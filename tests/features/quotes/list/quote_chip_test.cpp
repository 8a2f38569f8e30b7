// The status chip of a quote: its label in the screen's language and its two colours.
#include "features/quotes/list/quote_chip.h"

#include "core/v_colors.h"
#include "l10n/strings_scope.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QHBoxLayout>

#include <memory>
#include <utility>

namespace tesmaro::test {
namespace {

using Slot = QColor VColors::*;

// Builds status chips through quoteChip() and compares their label and colours with a table of
// cases, in the light and the dark palette. A ChipCase names its colours as members of VColors
// rather than as fixed values, so one row serves both palettes. The language comes from the
// StringsScope around the widget passed in, which therefore has to exist before the chip is made.
// The last test lays the chips out in a strip, checks their size and saves a picture.
struct ChipCase {
    const char *status;
    Lang lang;
    const char *label;
    Slot color;
    Slot background;
};
// GoogleTest finds this by its argument type when it prints a parameter. An empty status would
// otherwise print as nothing.
void PrintTo(const ChipCase &c, std::ostream *os) { *os << (*c.status ? c.status : "<empty>"); }

class QuoteChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(QuoteChip, HasTheStatusLabelAndColours) {
    const ChipCase &c = GetParam();
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        PaletteScope scope(*palette);
        // The widget inside the scope is passed for context and does not become the chip's parent,
        // so the test owns the chip through its own pointer.
        auto screen = std::make_unique<StringsScope>(S(c.lang), new QWidget);
        std::unique_ptr<VChip> chip(quoteChip(screen->child(), QString::fromUtf8(c.status)));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->parent(), nullptr);
        EXPECT_EQ(chip->label(), QString::fromUtf8(c.label));
        // The member pointer is read on the current palette, so the same case expects a different
        // object's colour in each round.
        EXPECT_EQ(chip->color(), (*palette).*(c.color));
        EXPECT_EQ(chip->background(), (*palette).*(c.background));
    }
}

// Statuses are matched exactly, including case: "accepted" reads "Approved" in the success
// colours, while "Accepted" shows its own text in neutral ones. Other unknown words and the empty
// status are shown as given too, in the same colours as a draft.
INSTANTIATE_TEST_SUITE_P(
    Statuses, QuoteChip,
    ::testing::Values(ChipCase{"draft", Lang::en, "Draft", &VColors::textSecondary, &VColors::sunken},
                      ChipCase{"sent", Lang::en, "Sent", &VColors::info, &VColors::infoSoft},
                      ChipCase{"viewed", Lang::en, "Viewed", &VColors::info, &VColors::infoSoft},
                      ChipCase{"accepted", Lang::en, "Approved", &VColors::success, &VColors::successSoft},
                      ChipCase{"rejected", Lang::en, "Rejected", &VColors::danger, &VColors::dangerSoft},
                      ChipCase{"expired", Lang::en, "Expired", &VColors::danger, &VColors::dangerSoft},
                      ChipCase{"converted", Lang::en, "In production", &VColors::accentInk, &VColors::accentSoft},
                      ChipCase{"archived", Lang::en, "archived", &VColors::textSecondary, &VColors::sunken},
                      ChipCase{"Accepted", Lang::en, "Accepted", &VColors::textSecondary, &VColors::sunken},
                      ChipCase{"", Lang::en, "", &VColors::textSecondary, &VColors::sunken},
                      ChipCase{"e panjohur", Lang::sq, "e panjohur", &VColors::textSecondary, &VColors::sunken}));

// The status stays the same while the scope changes, so a difference in the label can come only
// from the language.
TEST(QuoteChipLanguage, FollowsTheLanguageOfItsScreen) {
    const std::pair<Lang, const char *> cases[] = {{Lang::sq, "Aprovuar"}, {Lang::en, "Approved"}, {Lang::sr, "Odobreno"}};
    for (const auto &[lang, label] : cases) {
        auto screen = std::make_unique<StringsScope>(S(lang), new QWidget);
        std::unique_ptr<VChip> chip(quoteChip(screen->child(), QStringLiteral("accepted")));
        EXPECT_EQ(chip->label(), QString::fromUtf8(label));
    }
    // Without a screen it speaks Albanian.
    std::unique_ptr<VChip> chip(quoteChip(nullptr, QStringLiteral("sent")));
    EXPECT_EQ(chip->label(), QStringLiteral("Dërguar"));
}

TEST(QuoteChipLook, EveryStatusInBothPalettes) {
    const char *statuses[] = {"draft", "sent", "viewed", "accepted", "rejected", "expired", "converted", "archived"};
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        PaletteScope scope(*palette);
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(8);
        // The strip goes into the scope before the chips are made, because quoteChip() looks up
        // the language from the strip.
        auto screen = std::make_unique<StringsScope>(S(Lang::en), strip);
        for (const char *status : statuses) row->addWidget(quoteChip(strip, QString::fromUtf8(status)));
        row->addStretch(1);
        // A plain widget does not paint its own background, so the surface colour is set as the
        // window colour and filled in for the picture.
        screen->setAutoFillBackground(true);
        QPalette background = screen->palette();
        background.setColor(QPalette::Window, palette->surface);
        screen->setPalette(background);
        screen->resize(760, 54);
        // The chips get their final size from the layout, so they are measured after the window is
        // shown.
        showAndWait(screen.get());
        for (auto *chip : strip->findChildren<VChip *>()) {
            EXPECT_EQ(chip->height(), VChip::kHeight);
            // At a width of 760 the eight chips must fit without being squeezed below the width
            // they ask for.
            EXPECT_GE(chip->width(), chip->sizeHint().width());
        }
        saveGrab(screen.get(), QStringLiteral("quotes/quote_chips_") + (palette->dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

} // namespace
} // namespace tesmaro::test
