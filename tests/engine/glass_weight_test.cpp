#include "engine/glass_weight.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

struct WeightCase {
    const char *name;
    double kgPerM2;
};

void PrintTo(const WeightCase &c, std::ostream *os) {
    *os << '"' << c.name << "\" -> " << c.kgPerM2;
}

class GlassWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(GlassWeight, ReadsTheSheetsFromTheName) {
    const auto &c = GetParam();
    EXPECT_NEAR(glassWeightM2(c.name), c.kgPerM2, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Names, GlassWeight,
    ::testing::Values(
        WeightCase{"4mm Float / 16 / 4mm Float", 20},                          // 4 + 4 mm
        WeightCase{"4mm Float / 16 / 4mm Float / 16 / 4mm Float", 30},         // 12 mm
        WeightCase{"33.1 Solar / 14 / 4mm Float / 14 / 33.1 Low-E", 42},       // 6.4 + 4 + 6.4
        WeightCase{"6mm Solar / 16 / 6mm Low-E", 30},
        WeightCase{"44.2 / 16 / 4", 32},                                       // 8.8 + 4
        WeightCase{"55.1 / 16 / 6", 42},                                       // 10.8 + 6
        WeightCase{"4,5mm / 16 / 4,5mm", 22.5},                                // comma as decimal point
        WeightCase{"4.5mm / 16 / 4.5mm", 22.5},
        WeightCase{"4mm / 16 Argon 90% / 4mm", 20},                            // the gas filling adds nothing
        WeightCase{"4mm / 16 Argon 90 % / 4mm", 20},
        WeightCase{"4mm / 16 Argon 4% / 4mm", 20},                             // 4 % is no sheet
        WeightCase{"4mm / 16 Argon 4\xC2\xA0% / 4mm", 20},                     // no-break space before %
        // stored catalogues rely on this reading: "4,16" is one number, 4.16 mm, then 4 mm
        WeightCase{"4,16,4", 20.4},
        WeightCase{"Float", 20}, WeightCase{"", 20},                           // no numbers: 8 mm
        WeightCase{"16 / 14", 20},                                             // only gaps: 8 mm
        WeightCase{"0mm", 20},                                                 // nothing above 0
        WeightCase{"9.9 / 9.9 / 9.9 / 9.9 / 9.9", 20},                         // 49.5 mm is above 40
        WeightCase{"8 / 8 / 8 / 8 / 8", 100},                                  // exactly 40 mm counts
        WeightCase{"10mm / 16 / 4", 10},                                       // 10 is not below 10
        WeightCase{"34 / 4", 10},                                              // 34 is outside 33..34
        WeightCase{"4. / 16 / 4", 20},                                         // a point without digits ends the number
        WeightCase{"000000000000000000000000000000004mm", 10}));

} // namespace
} // namespace tesmaro
