// like and ilike filters on both backends: each text and pattern of the table matches, or not, as
// the table says, in the database's own operators and in the local backend's filters ('*' is the
// REST dialect's '%'), whose matching takes time linear in the text.
#include "server/local/rest_filter.h"
#include "tests/server/support/db_test.h"

#include <ostream>
#include <string>

namespace tesmaro::test {
namespace {

struct LikeCase {
    std::string text;
    std::string pattern; // as a filter gives it
    bool ilike;
    bool matches;
};

void PrintTo(const LikeCase &c, std::ostream *out) {
    *out << '"' << c.text.substr(0, 40) << "\" " << (c.ilike ? "ilike" : "like") << " \"" << c.pattern.substr(0, 40) << '"';
}

class LikePatterns : public DbTest, public ::testing::WithParamInterface<LikeCase> {};

TEST_P(LikePatterns, MatchAsTheDatabaseMatches) {
    const LikeCase &c = GetParam();
    std::string sqlPattern = c.pattern;
    std::replace(sqlPattern.begin(), sqlPattern.end(), '*', '%');
    const PgResult result = db().exec(std::string("select $1::text ") + (c.ilike ? "ilike" : "like") + " $2::text", {c.text, sqlPattern});
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.value() == "t", c.matches) << "database";
    const RestFilter filter =
        RestFilter::column(QStringLiteral("notes"), QString::fromStdString((c.ilike ? "ilike." : "like.") + c.pattern));
    EXPECT_EQ(filter.matches(Json{{"notes", c.text}}), c.matches) << "local backend";
}

const std::string kLong(3000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Texts, LikePatterns,
    ::testing::Values(
        LikeCase{"Dritare", "Dri*", false, true}, LikeCase{"Dritare", "dri*", false, false}, LikeCase{"Dritare", "dri*", true, true},
        LikeCase{"Dritare", "Dritare", false, true}, LikeCase{"Dritare", "Dritar", false, false},
        // '_' is one character, '%' any run of them, none too.
        LikeCase{"Ana", "A_a", false, true}, LikeCase{"Ana", "A__a", false, false}, LikeCase{"Ana", "A_", false, false},
        LikeCase{"Ana", "Ana%", false, true}, LikeCase{"Ana", "%Ana%", false, true}, LikeCase{"", "%", false, true},
        LikeCase{"", "_", false, false}, LikeCase{"", "", false, true}, LikeCase{"Ana", "%%%", false, true},
        // The pieces between '%' in order, none overlapping another.
        LikeCase{"aXbXc", "%X%X%", false, true}, LikeCase{"aXb", "%X%X%", false, false}, LikeCase{"abab", "%ab%ab", false, true},
        LikeCase{"aab", "a%ab", false, true}, LikeCase{"ab", "a%ab", false, false}, LikeCase{"aaa", "a%a%a", false, true},
        LikeCase{"aa", "a%a%a", false, false}, LikeCase{"xabcdx", "%ab_d%", false, true}, LikeCase{"xabcex", "%ab_d%", false, false},
        LikeCase{"ab_cd", "%b\\_c%", false, true}, LikeCase{"abxcd", "%b\\_c%", false, false},
        // A backslash makes the next character match itself.
        LikeCase{"100%", "100\\%", false, true}, LikeCase{"1000", "100\\%", false, false}, LikeCase{"a_b", "a\\_b", false, true},
        LikeCase{"axb", "a\\_b", false, false}, LikeCase{"a\\b", "a\\\\b", false, true},
        // Characters, not bytes: '_' takes a letter of two bytes and one of four.
        LikeCase{"Çelik", "_elik", false, true}, LikeCase{"\xF0\x9F\x98\x80x", "_x", false, true},
        LikeCase{"Ëmbëlsira", "ëmb*", true, true}, LikeCase{"Ëmbëlsira", "ëmb*", false, false},
        LikeCase{"SHTËPIA E RE", "*shtëpia*", true, true}, LikeCase{"Shtëpia", "*SHTEPIA*", true, false},
        // Long texts and patterns of many pieces, the kind that once took seconds.
        LikeCase{kLong, "%" + std::string(900, 'a') + "%", false, true},
        LikeCase{kLong, "%" + std::string(900, 'a') + "b%", false, false},
        LikeCase{kLong + "b", [] {
                     std::string pattern;
                     for (int i = 0; i < 300; ++i) pattern += "%a";
                     return pattern + "%b";
                 }(),
                 false, true},
        LikeCase{kLong, [] {
                     std::string pattern;
                     for (int i = 0; i < 300; ++i) pattern += "%a_";
                     return pattern + "%b%";
                 }(),
                 false, false}));

} // namespace
} // namespace tesmaro::test
