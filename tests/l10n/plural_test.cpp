/*
 * Runs countOf with one fixed set of words for every language, each parameter giving the language,
 * the count and the whole text expected back, number included. A separate test leaves out the
 * optional German, Italian and French words and checks that the English ones are used in their
 * place.
 */
#include "l10n/plural.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct PluralCase {
    Lang lang;
    qint64 count;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of PluralCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const PluralCase &c, std::ostream *os) { *os << c.lang.code().toStdString() << ' ' << c.count; }

class Plural : public ::testing::TestWithParam<PluralCase> {};

TEST_P(Plural, EachLanguageCountsByItsOwnRule) {
    const PluralCase &c = GetParam();
    // The Serbian word lists its form for 2–4 last: a count of 5 takes the second form,
    // "artikala", and 22 the third, "artikla". Swapping the two would still compile but fail the
    // Serbian rows.
    const QString shown = countOf(S(c.lang), c.count, {QStringLiteral("artikull"), QStringLiteral("artikuj")},
                                  {QStringLiteral("article"), QStringLiteral("articles")},
                                  {QStringLiteral("artikal"), QStringLiteral("artikala"), QStringLiteral("artikla")},
                                  PluralWord{QStringLiteral("Artikel"), QStringLiteral("Artikel")},
                                  PluralWord{QStringLiteral("articolo"), QStringLiteral("articoli")},
                                  PluralWord{QStringLiteral("article"), QStringLiteral("articles")});
    EXPECT_EQ(shown, QString::fromUtf8(c.expected));
}

// The number keeps its sign while the form goes by size, so -1 gives "-1 article". Zero is
// singular in French ("0 article") but plural in English ("0 articles").
INSTANTIATE_TEST_SUITE_P(
    Words, Plural,
    ::testing::Values(PluralCase{Lang::sq, 1, "1 artikull"}, PluralCase{Lang::sq, 0, "0 artikuj"}, PluralCase{Lang::sq, 21, "21 artikuj"},
                      PluralCase{Lang::en, 1, "1 article"}, PluralCase{Lang::en, 0, "0 articles"}, PluralCase{Lang::en, -1, "-1 article"},
                      PluralCase{Lang::en, 11, "11 articles"}, PluralCase{Lang::sr, 1, "1 artikal"}, PluralCase{Lang::sr, 2, "2 artikla"},
                      PluralCase{Lang::sr, 4, "4 artikla"}, PluralCase{Lang::sr, 5, "5 artikala"}, PluralCase{Lang::sr, 11, "11 artikala"},
                      PluralCase{Lang::sr, 12, "12 artikala"}, PluralCase{Lang::sr, 14, "14 artikala"}, PluralCase{Lang::sr, 21, "21 artikal"},
                      PluralCase{Lang::sr, 22, "22 artikla"}, PluralCase{Lang::sr, 111, "111 artikala"}, PluralCase{Lang::de, 1, "1 Artikel"},
                      PluralCase{Lang::it, 1, "1 articolo"}, PluralCase{Lang::it, 2, "2 articoli"}, PluralCase{Lang::fr, 0, "0 article"},
                      PluralCase{Lang::fr, 1, "1 article"}, PluralCase{Lang::fr, 2, "2 articles"}));

TEST(Plural, WithoutGermanItalianOrFrenchFormsEnglishCounts) {
    const PluralWord sq{QStringLiteral("copë"), QStringLiteral("copë")};
    const PluralWord en{QStringLiteral("piece"), QStringLiteral("pieces")};
    const PluralWord sr{QStringLiteral("komad"), QStringLiteral("komada")};
    EXPECT_EQ(countOf(S(Lang::fr), 1, sq, en, sr), QStringLiteral("1 piece"));
    EXPECT_EQ(countOf(S(Lang::de), 3, sq, en, sr), QStringLiteral("3 pieces"));
    // A Serbian word without a form of its own for 2–4 takes its other form there.
    EXPECT_EQ(countOf(S(Lang::sr), 3, sq, en, sr), QStringLiteral("3 komada"));
    // pluralOf takes the same words as countOf but gives back the word alone, without the number.
    EXPECT_EQ(pluralOf(S(Lang::sq), 1, sq, en, sr), QStringLiteral("copë"));
}

} // namespace
} // namespace tesmaro
