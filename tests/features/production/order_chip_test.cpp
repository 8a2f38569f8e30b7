// The status chip of production orders and units: its label and the colours of its stage group.
#include "features/production/order_chip.h"

#include "core/v_colors.h"
#include "l10n/strings_scope.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <memory>

namespace tesmaro::test {
namespace {

using Slot = QColor VColors::*;

// The colours are kept as pointers to VColors members, not as values, so one row states the
// expectation for both the light and the dark palette.
struct OrderChipCase {
    const char *status;
    const char *label;
    Slot color;
    Slot background;
};
// An empty status would print as nothing in a failure message, so it is spelled out.
void PrintTo(const OrderChipCase &c, std::ostream *os) { *os << (*c.status ? c.status : "<empty>"); }

class OrderChip : public ::testing::TestWithParam<OrderChipCase> {};

TEST_P(OrderChip, HasTheStageLabelAndTheColoursOfItsGroup) {
    const OrderChipCase &c = GetParam();
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        // Locals are destroyed in reverse order, so the palette scope, declared first, outlives
        // the screen and the chip built under it.
        PaletteScope scope(*palette);
        auto screen = std::make_unique<StringsScope>(S(Lang::en), new QWidget);
        // The chip goes before the screen that holds its parent widget; a QWidget deleted first
        // leaves its parent's child list, so it is not deleted twice.
        std::unique_ptr<VChip> chip(orderChip(screen->child(), QString::fromUtf8(c.status)));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->label(), QString::fromUtf8(c.label));
        // The member pointer is read from the palette of this pass: "ready" expects the light
        // warning colour first, then the dark one.
        EXPECT_EQ(chip->color(), (*palette).*(c.color));
        EXPECT_EQ(chip->background(), (*palette).*(c.background));
    }
}

// The last two rows pin the fallback: "on_hold" is shown as its raw code and an empty status as an
// empty label, both in the accent colours that "cutting" to "glazing" have.
INSTANTIATE_TEST_SUITE_P(
    Statuses, OrderChip,
    ::testing::Values(OrderChipCase{"new", "New", &VColors::textSecondary, &VColors::sunken},
                      OrderChipCase{"materials", "Materials", &VColors::textSecondary, &VColors::sunken},
                      OrderChipCase{"cutting", "Cutting", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"welding", "Welding", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"cleaning", "Cleaning", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"assembly", "Assembly", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"beads", "Bead cutting", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"glazing", "Glazing", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"ready", "Ready", &VColors::warning, &VColors::warningSoft},
                      OrderChipCase{"installing", "Installing", &VColors::info, &VColors::infoSoft},
                      OrderChipCase{"done", "Done", &VColors::success, &VColors::successSoft},
                      OrderChipCase{"cancelled", "Cancelled", &VColors::danger, &VColors::dangerSoft},
                      OrderChipCase{"on_hold", "on_hold", &VColors::accentInk, &VColors::accentSoft},
                      OrderChipCase{"", "", &VColors::accentInk, &VColors::accentSoft}));

} // namespace
} // namespace tesmaro::test
