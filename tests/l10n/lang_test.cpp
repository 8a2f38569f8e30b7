/*
 * Checks that a language's index, code and label agree with one another, and that a code can be
 * read back into the language it came from. The remaining tests fix the order of the languages
 * offered for the interface and the answer given for a code that matches nothing.
 */
#include "l10n/lang.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct LangRow {
    Lang lang;
    int index;
    const char *code;
    const char *label;
};

TEST(Lang, SixValuesInIndexOrder) {
    const LangRow rows[] = {{Lang::sq, 0, "sq", "Shqip"},   {Lang::en, 1, "en", "English"},
                            {Lang::sr, 2, "sr", "Srpski"},  {Lang::de, 3, "de", "Deutsch"},
                            {Lang::it, 4, "it", "Italiano"}, {Lang::fr, 5, "fr", "Français"}};
    // This asserts rather than expects because the loop below indexes values() up to 5; a shorter
    // list has to end the test first.
    ASSERT_EQ(Lang::values().size(), 6u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(row.lang.index(), row.index);
        EXPECT_EQ(Lang::values()[static_cast<std::size_t>(row.index)], row.lang);
        EXPECT_EQ(row.lang.code(), QString::fromUtf8(row.code));
        EXPECT_EQ(row.lang.label(), QString::fromUtf8(row.label));
        EXPECT_EQ(Lang::fromCode(row.lang.code()), row.lang);
    }
}

TEST(Lang, InterfaceSwitchersOfferAlbanianEnglishAndSerbian) {
    const auto offered = Lang::interfaceValues();
    EXPECT_EQ(offered[0], Lang::sq);
    EXPECT_EQ(offered[1], Lang::en);
    EXPECT_EQ(offered[2], Lang::sr);
}

struct CodeCase {
    const char *code;
    Lang expected;
};

TEST(Lang, FromCodeMatchesExactlyElseAlbanian) {
    // Matching neither folds case nor trims: "FR", " en" and "eng" all end at sq, just as "xx"
    // does.
    const CodeCase cases[] = {{"fr", Lang::fr}, {"FR", Lang::sq}, {"", Lang::sq},     {"xx", Lang::sq},
                              {"en", Lang::en}, {" en", Lang::sq}, {"eng", Lang::sq}, {"sr", Lang::sr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Lang::fromCode(QString::fromUtf8(c.code)), c.expected);
    }
}

} // namespace
} // namespace tesmaro
