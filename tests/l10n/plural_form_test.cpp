#include "l10n/plural_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesmaro {
namespace {

// The form of each count, as one letter per count (o one, f few, m many).
std::string pluralForms(Lang lang, const std::vector<qint64> &counts) {
    std::string forms;
    for (const qint64 count : counts) {
        switch (pluralForm(lang, count)) {
        case PluralForm::one: forms += 'o'; break;
        case PluralForm::few: forms += 'f'; break;
        case PluralForm::many: forms += 'm'; break;
        }
    }
    return forms;
}

TEST(PluralFormTest, EachLanguageByItsRule) {
    const std::vector<qint64> counts{0, 1, 2, 3, 4, 5, 11, 12, 14, 21, 22, 25, 101, 111, 112, 1000};
    EXPECT_EQ(pluralForms(Lang::sq, counts), "mommmmmmmmmmmmmm");
    EXPECT_EQ(pluralForms(Lang::en, counts), "mommmmmmmmmmmmmm");
    EXPECT_EQ(pluralForms(Lang::de, counts), "mommmmmmmmmmmmmm");
    EXPECT_EQ(pluralForms(Lang::it, counts), "mommmmmmmmmmmmmm");
    EXPECT_EQ(pluralForms(Lang::fr, counts), "oommmmmmmmmmmmmm");
    // Serbian: one after 1, 21, 101 (not 11, 111); few after 2–4, 22 (not 12–14, 112); many else.
    EXPECT_EQ(pluralForms(Lang::sr, counts), "mofffmmmmofmommm");
    // A negative count takes the form of its size.
    EXPECT_EQ(pluralForm(Lang::sr, -2), PluralForm::few);
    EXPECT_EQ(pluralForm(Lang::en, -1), PluralForm::one);
}

} // namespace
} // namespace tesmaro
