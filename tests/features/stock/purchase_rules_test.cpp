// The purchase orders' rules as values: the chip and whether an order may change, the quantity
// "Add what is low" orders and the total.
#include "features/stock/purchase_tab.h"
#include "l10n/s.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// One status with the label, colour and permission expected for it. The colour is a pointer to a
// member of VColors, so a case names a slot of the palette and not a fixed colour.
struct PurchaseChipCase {
    const char *status;
    const char *label;
    QColor VColors::*color;
    bool changeable;
};

// gtest finds this by the argument's namespace, so it has to stay beside the type; a failure then
// names the status and not the raw bytes of the case.
void PrintTo(const PurchaseChipCase &c, std::ostream *os) { *os << c.status; }

class PurchaseChipRule : public ::testing::TestWithParam<PurchaseChipCase> {};

TEST_P(PurchaseChipRule, LabelColourAndChangeable) {
    const PurchaseChipCase &c = GetParam();
    const PurchaseTab::Chip chip = PurchaseTab::chip(S(Lang::en), QString::fromLatin1(c.status));
    EXPECT_EQ(chip.label, QString::fromLatin1(c.label));
    EXPECT_EQ(chip.color, c.color);
    EXPECT_EQ(PurchaseTab::changeable(QString::fromLatin1(c.status)), c.changeable);
}

// Of these statuses just draft and sent may change. The last two cases keep label and permission
// apart: an unknown or empty status borrows the look of a draft without its right to be edited.
INSTANTIATE_TEST_SUITE_P(Purchase, PurchaseChipRule,
                         ::testing::Values(PurchaseChipCase{"draft", "Draft", &VColors::textSecondary, true},
                                           PurchaseChipCase{"sent", "Sent", &VColors::info, true},
                                           PurchaseChipCase{"partial", "Partial", &VColors::warning, false},
                                           PurchaseChipCase{"received", "Received", &VColors::success, false},
                                           PurchaseChipCase{"cancelled", "Cancelled", &VColors::danger, false},
                                           // Reads as a draft, but nothing may change it.
                                           PurchaseChipCase{"on_hold", "Draft", &VColors::textSecondary, false},
                                           PurchaseChipCase{"", "Draft", &VColors::textSecondary, false}));

struct SuggestCase {
    // No value in qty means that nothing is ordered, which differs from an order of 0.
    double minStock;
    double level;
    std::optional<double> qty;
};

void PrintTo(const SuggestCase &c, std::ostream *os) { *os << "min " << c.minStock << " level " << c.level; }

class PurchaseSuggestRule : public ::testing::TestWithParam<SuggestCase> {};

// The quantity fills up to twice the minimum and is rounded up to whole units: minimum 10 and
// level 9.5 give 20 − 9.5 = 10.5, so 11. A negative level adds to it: 4 and −2 give 8 + 2 = 10.
TEST_P(PurchaseSuggestRule, CeilingOfTwiceTheMinimumLessTheLevel) {
    const SuggestCase &c = GetParam();
    EXPECT_EQ(PurchaseTab::suggested(c.minStock, c.level), c.qty);
}

// For the negative minimum −5, level −6 gives −10 + 6 = −4 and level −10 gives exactly 0, so
// neither orders anything; level −20 gives 10.
INSTANTIATE_TEST_SUITE_P(Purchase, PurchaseSuggestRule,
                         ::testing::Values(SuggestCase{10, 3, 17.0}, SuggestCase{10, 9.5, 11.0}, SuggestCase{4, -2, 10.0},
                                           SuggestCase{2.5, 0, 5.0},
                                           // Binary noise puts 2 × 2.2 − 1.4 a hair above 3.
                                           SuggestCase{10.1, 3.2, 17.0}, SuggestCase{2.2, 1.4, 3.0}, SuggestCase{4.4, 1.8, 7.0},
                                           SuggestCase{0.7, 0.3, 2.0},
                                           // At or above the minimum: nothing.
                                           SuggestCase{10, 10, std::nullopt}, SuggestCase{10, 12, std::nullopt},
                                           // A negative minimum can leave nothing to order.
                                           SuggestCase{-5, -6, std::nullopt}, SuggestCase{-5, -10, std::nullopt},
                                           SuggestCase{-5, -20, 10.0}));

// The comparison is exact on purpose: in plain doubles 0.1 × 3 is already 0.30000000000000004. The
// lines without a quantity or without a cost add nothing, so 0.3 + 0.6 is left.
TEST(PurchaseTotal, SumsQuantityTimesCostWithoutNoise) {
    const std::vector<Json> lines{{{"qty", 0.1}, {"unit_cost", 3}}, {{"qty", 0.2}, {"unit_cost", 3}}, {{"qty", nullptr}, {"unit_cost", 9}},
                                  {{"qty", 2.5}}};
    EXPECT_EQ(PurchaseTab::total(lines), 0.9);
}

} // namespace
} // namespace tesmaro::test
