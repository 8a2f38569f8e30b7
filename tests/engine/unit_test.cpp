/*
 * Pins the text forms of Unit and PriceMode. The table of units is checked for order, name and
 * text, and each name is also read back, so renaming or reordering an enumerator shows up as a
 * failure.
 */
#include "engine/price_mode.h"
#include "engine/unit.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

TEST(UnitText, NamesAndTextFormsInDeclarationOrder) {
    const struct {
        Unit unit;
        const char *name;
        const char *text;
    } cases[] = {{Unit::m, "m", "Unit.m"},       {Unit::bar, "bar", "Unit.bar"}, {Unit::pcs, "pcs", "Unit.pcs"},
                 {Unit::m2, "m2", "Unit.m2"},    {Unit::kg, "kg", "Unit.kg"},    {Unit::set, "set", "Unit.set"},
                 {Unit::l, "l", "Unit.l"},       {Unit::pack, "pack", "Unit.pack"}};
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // index grows by one per row, so pcs, the third row, has to be 2; a unit inserted in the
        // middle shifts those after it.
        EXPECT_EQ(static_cast<int>(c.unit), index++);
        EXPECT_EQ(unitName(c.unit), c.name);
        EXPECT_EQ(toString(c.unit), c.text);
        EXPECT_EQ(unitFromName(c.name), c.unit);
    }
}

TEST(UnitText, StoredNamesMatchExactly) {
    EXPECT_EQ(unitFromName("M"), std::nullopt);
    EXPECT_EQ(unitFromName("m²"), std::nullopt);
    EXPECT_EQ(unitFromName(" m"), std::nullopt);
    EXPECT_EQ(unitFromName(""), std::nullopt);
    EXPECT_EQ(unitFromName("Unit.m"), std::nullopt);
}

TEST(PriceModeText, TextForm) {
    EXPECT_EQ(toString(PriceMode::costPlus), "PriceMode.costPlus");
}

} // namespace
} // namespace tesmaro
