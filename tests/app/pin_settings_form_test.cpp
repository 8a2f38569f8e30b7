/*
 * Checks when the PIN settings can be saved and what their code fields accept. A form is built
 * from whether a PIN exists, then takes the code and its repeat in turn, and the tests ask the
 * result for its answers. Typed text is filtered before the two fields are compared, so the cases
 * give raw input, not the digits that remain.
 */
#include "app/pin_settings_form.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct FormCase {
    const char *name;
    bool hadPin;
    const char *code;
    const char *repeat;
    bool canSave;
};
void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }

class PinSettingsSave : public ::testing::TestWithParam<FormCase> {};

TEST_P(PinSettingsSave, IsEnabledOnlyForTheSameFourDigitsTwice) {
    const FormCase &c = GetParam();
    const PinSettingsForm form = PinSettingsForm(c.hadPin)
                                     .withCode(QString::fromUtf8(c.code))
                                     .withRepeat(QString::fromUtf8(c.repeat));
    EXPECT_EQ(form.canSave(), c.canSave);
    // The offer to remove depends on the existing PIN alone, whatever the fields hold.
    EXPECT_EQ(form.offersRemove(), c.hadPin);
}

// 12a3 matches its repeat once the letter is gone but leaves three digits, too few to save; 123456
// is cut to 1234 and then equals its repeat.
INSTANTIATE_TEST_SUITE_P(
    Codes, PinSettingsSave,
    ::testing::Values(FormCase{"empty", false, "", "", false},
                      FormCase{"three_digits_twice", true, "123", "123", false},
                      FormCase{"two_different_codes", false, "1234", "1243", false},
                      FormCase{"repeat_missing", true, "1234", "", false},
                      FormCase{"two_equal_codes", false, "1234", "1234", true},
                      FormCase{"two_equal_codes_with_a_pin", true, "0000", "0000", true},
                      FormCase{"letters_dropped_leave_three", false, "12a3", "123", false},
                      FormCase{"pasted_longer_code_cut_to_four", false, "123456", "1234", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PinSettingsForm, CodeFieldsKeepOnlyDigitsZeroToNineAndAtMostFour) {
    struct Case {
        const char *typed;
        const char *kept;
    };
    // Filtering comes before cutting: 1 2-3.4 gives 1234, while its first four characters alone
    // would give 12. The Arabic-Indic digits are digits to Unicode but not accepted here.
    for (const Case &c : {Case{"", ""}, Case{"12", "12"}, Case{"1 2-3.4", "1234"}, Case{"98765", "9876"},
                          Case{"٣٤٥٦", ""}, Case{"a1b2", "12"}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(PinSettingsForm::accepted(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept));
    }
}

} // namespace
} // namespace tesmaro
