/*
 * Feeds formula texts through parsing and evaluation and compares the outcome with an expected
 * value or an exact error. Most cases are rows of tables that one parameterized test runs, with
 * small builders deciding which kind of outcome a row expects. The tests after the tables cover
 * error text, variable lists, validation, lookups by callback and the formula cache.
 * Formula::parse goes through one process-wide cache, so tests that touch it measure relative to
 * its present size or capacity and never assume it starts empty. Eviction and duplicate inserts
 * are checked on private caches filled through Formula::compile, which bypasses the shared one.
 */
#include "engine/formula.h"
#include "engine/formula_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tesmaro {
namespace {

// Used only as a variable's value in the tables. As an expected result it could not match, because
// EXPECT_NEAR fails when the difference is NaN.
constexpr double formulaNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the long inputs of the nesting cases; zero or fewer times gives an empty string. Error
// positions follow from the piece length: 201 copies of "abs(" put the 201st opening parenthesis
// at 201 * 4 = 804, and 201 copies of "1^" put the 201st operator at 402.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A formula, its variables and either its value or the exact error it raises.
struct FormulaCase {
    std::string source;
    FormulaVariables variables;
    // Empty means that the case must fail with the text in error; when a value is set, error is
    // not compared.
    std::optional<double> value;
    std::string error;
    bool errorNamesSource = false;  // parse errors and a non-finite result name the formula
};

// Control characters are escaped so that the printed case stays on one line.
std::string printable(const std::string &text) {
    std::string shown;
    // The cut is made on the source before escaping and counts bytes, so a case with 100000
    // parentheses prints 60 of them. substr accepts texts shorter than that.
    for (const char c : text.substr(0, 60)) {
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else {
            shown += c;
        }
    }
    // Tests the length of the original text, not of shown, because escapes make shown longer: 60
    // tabs print as 120 characters and still get no ellipsis.
    return text.size() > 60 ? shown + "…" : shown;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormulaCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormulaCase &c, std::ostream *out) {
    *out << '"' << printable(c.source) << "\" → ";
    if (c.value) {
        *out << *c.value;
    } else {
        *out << "error \"" << c.error << '"';
    }
}

// The braces fill FormulaCase by position, so reordering its fields means changing this builder
// and the two error builders below as well.
FormulaCase gives(std::string source, FormulaVariables variables, double value) {
    return {std::move(source), std::move(variables), value, {}, false};
}
FormulaCase gives(std::string source, double value) { return gives(std::move(source), {}, value); }

// Errors of the parser and "Result is not a number" name the formula text.
FormulaCase refused(std::string source, std::string error, FormulaVariables variables = {}) {
    return {std::move(source), std::move(variables), std::nullopt, std::move(error), true};
}
// Errors raised inside a node carry no formula text.
FormulaCase raises(std::string source, std::string error, FormulaVariables variables = {}) {
    return {std::move(source), std::move(variables), std::nullopt, std::move(error), false};
}

class FormulaTable : public ::testing::TestWithParam<FormulaCase> {};

// Parsing and evaluation share one try block, so a row does not say which of the two steps raises
// its error. An exception of another type is not caught here and GoogleTest reports it as a
// failure.
TEST_P(FormulaTable, GivesTheValueOrTheExactError) {
    const auto &c = GetParam();
    try {
        const double value = Formula::parse(c.source)->eval(c.variables);
        // Has to be an ASSERT: it leaves the test before the next line dereferences an empty
        // optional.
        ASSERT_TRUE(c.value.has_value()) << "gave " << value << " instead of failing";
        EXPECT_NEAR(value, *c.value, 1e-9);
    } catch (const FormulaError &error) {
        ASSERT_FALSE(c.value.has_value()) << "failed with " << error.what();
        // message() is the bare text, without the "FormulaError: " prefix and the quoted source
        // that what() adds.
        EXPECT_EQ(error.message(), c.error);
        // The source is compared with the whole input, so the case of three spaces expects those
        // three spaces back. Errors from inside a node expect an empty source.
        EXPECT_EQ(error.source(), c.errorNamesSource ? c.source : std::string());
    }
}

// The last row works out as 2 * (1000 + 1200) / 1000 + 3 = 4.4 + 3 = 7.4.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FormulaTable,
    ::testing::Values(gives("FL + ML + 2*SL", {{"FL", 4.424}, {"ML", 0}, {"SL", 3.976}}, 12.376),
                      gives("1 + S*0.5 + M*0.3", {{"S", 2}, {"M", 1}}, 2.3),
                      gives("1 + S", {{"S", 0}}, 1),
                      gives("2*(W+H)/1000 + S", {{"W", 1000}, {"H", 1200}, {"S", 3}}, 7.4)));

// Values are chosen so that wrong grouping shows. Subtraction and division group from the left: 10
// - 2 - 3 is 5, not 11. Powers group from the right: 2^3^2 is 2^9 = 512, not 8^2 = 64. A power
// binds tighter than a leading minus, so -2^2 is -4, yet its exponent may carry a sign of its own.
INSTANTIATE_TEST_SUITE_P(
    PrecedenceAndGrouping, FormulaTable,
    ::testing::Values(gives("10 - 2 - 3", 5), gives("8/2/2", 2), gives("2^3^2", 512), gives("-2^2", -4),
                      gives("2^-1", 0.5), gives("--3", 3), gives("+3", 3), gives("!0", 1), gives("!5", 0),
                      gives("1 + 2 * 3", 7), gives("(1 + 2) * 3", 9), gives("1 + 1 > 1 && 0 || 1", 1), gives("-(2)^2", -4), gives("(-2)^2", 4),
                      gives("12", 12), gives("1.5", 1.5), gives(".5", 0.5), gives("5.", 5)));

// Operands such as 1/0 or the undefined x would raise an error if evaluated, so these rows pass
// only while the unused side is skipped. Logic yields 1 or 0 and not an operand: 2 && 3 is 1.
// Equality has a tolerance: a difference of 1e-10 counts as equal, one of 0.001 does not, which
// lets 0.1 + 0.2 == 0.3 hold.
INSTANTIATE_TEST_SUITE_P(
    LogicAndShortCircuit, FormulaTable,
    ::testing::Values(gives("W > 1000 && H > 1000", {{"W", 1200}, {"H", 1100}}, 1),
                      gives("W > 1000 && H > 1000", {{"W", 1200}, {"H", 900}}, 0),
                      gives("0 && 1/0", 0), gives("1 || 1/0", 1), gives("2 && 3", 1), gives("0 || 0", 0),
                      gives("0 || 7", 1), gives("if(W > 1500, 2, 1)", {{"W", 1600}}, 2),
                      gives("if(W > 1500, 2, 1)", {{"W", 1200}}, 1), gives("if(0, 1/0, 5)", 5),
                      gives("if(1, 5, 1/0)", 5), gives("if(0, x, 5)", 5), gives("0 && x", 0),
                      gives("1 == 1.0000000001", 1), gives("1 != 1.001", 1), gives("0.1 + 0.2 == 0.3", 1),
                      gives("1 != 1.0000000001", 0), gives("2 <= 2", 1), gives("2 >= 3", 0)));

// Halves round away from zero, and a negative digit count rounds to the left of the point: 1250
// with -2 is 12.5 hundreds, which becomes 13 hundreds, or 1300. Function names ignore case and may
// be followed by a space, whereas variable names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Functions, FormulaTable,
    ::testing::Values(gives("round(2.5)", 3), gives("round(-2.5)", -3), gives("round(1.2345, 2)", 1.23),
                      gives("round(1250, -2)", 1300), gives("ceil(1.2)", 2), gives("floor(-1.2)", -2),
                      gives("abs(-3)", 3), gives("sqrt(9)", 3), gives("min(3, 1, 2)", 1), gives("max(3, 1, 2)", 3),
                      gives("min(4)", 4), gives("MIN(1, 2)", 1), gives("If(W > 1, 1, 2)", {{"W", 2}}, 1),
                      gives("max (1, 2)", 2), gives("ROUND(2.5)", 3)));

// NaN passed in as a variable: comparisons give 0, truth tests count it as true.
INSTANTIATE_TEST_SUITE_P(
    NotANumber, FormulaTable,
    ::testing::Values(gives("x^0", {{"x", formulaNaN}}, 1), gives("1^x", {{"x", formulaNaN}}, 1),
                      gives("x == x", {{"x", formulaNaN}}, 0), gives("x != 1", {{"x", formulaNaN}}, 0),
                      gives("x < 1", {{"x", formulaNaN}}, 0), gives("x >= 1", {{"x", formulaNaN}}, 0),
                      gives("!x", {{"x", formulaNaN}}, 0), gives("x && 1", {{"x", formulaNaN}}, 1),
                      gives("x || 0", {{"x", formulaNaN}}, 1), gives("0 || x", {{"x", formulaNaN}}, 1),
                      gives("if(x, 1, 2)", {{"x", formulaNaN}}, 1),
                      refused("min(x, 1)", "Result is not a number", {{"x", formulaNaN}}),
                      refused("max(1, x)", "Result is not a number", {{"x", formulaNaN}}),
                      refused("1 / x", "Result is not a number", {{"x", formulaNaN}})));

// Positions start at 1, and the first character that cannot continue the formula is the one
// quoted. Comparisons do not chain, so in 3 > 2 > 1 the second sign at 7 is refused. Exponent
// notation is not read either: 1e5 stops at the e. An unclosed call quotes the function name as
// written, hence both max( and MAX(.
INSTANTIATE_TEST_SUITE_P(
    ParseErrors, FormulaTable,
    ::testing::Values(refused("", "Empty formula"), refused("   ", "Empty formula"),
                      refused("\t\n\u00A0\u3000", "Empty formula"), refused("(W + H", "Missing )"),
                      refused("(W + H x", "Missing )"), refused("max(W, H", "Missing ) after max("),
                      refused("MAX(W, H", "Missing ) after MAX("), refused("1.2.3", "Bad number \"1.2.3\""),
                      refused(".", "Bad number \".\""), refused("W +", "Unexpected end"),
                      refused("(", "Unexpected end"), refused("-", "Unexpected end"),
                      refused("W # 2", "Unexpected \"#\" at 3"), refused("3 > 2 > 1", "Unexpected \">\" at 7"),
                      refused("min(1,)", "Unexpected \")\" at 7"), refused("2W", "Unexpected \"W\" at 2"),
                      refused("()", "Unexpected \")\" at 2"), refused("W = 2", "Unexpected \"=\" at 3"),
                      refused("W & H", "Unexpected \"&\" at 3"), refused("2 (3)", "Unexpected \"(\" at 3"),
                      refused("1e5", "Unexpected \"e\" at 2"),
                      refused("1 < 2 == 1", "Unexpected \"=\" at 7")));

// Positions count characters: a character of several UTF-8 bytes is one position and is quoted whole.
INSTANTIATE_TEST_SUITE_P(
    PositionsInCharacters, FormulaTable,
    ::testing::Values(refused("W × 2", "Unexpected \"×\" at 3"), refused("Ä + 1", "Unexpected \"Ä\" at 1"),
                      refused("\u3000\u00A0W @ 1", "Unexpected \"@\" at 5"),
                      refused("W\u2003+ H € 2", "Unexpected \"€\" at 7"),
                      gives("W\u00A0+\tH\n", {{"W", 1}, {"H", 2}}, 3), gives("\u3000W\u2028", {{"W", 4}}, 4)));

// The rows fix the order of the checks. Arguments are evaluated before the function name and the
// argument count are judged, so foo(x) and ceil(x, 1) complain about x. The exception is if, which
// counts first, so if(x, 1) reports the count. Overflow to infinity, as in 10^400, is reported as
// not a number and names the formula, while an unknown function is quoted in lower case.
INSTANTIATE_TEST_SUITE_P(
    EvaluationErrors, FormulaTable,
    ::testing::Values(raises("5 / (S - S)", "Division by zero", {{"S", 3}}), raises("5 / -0", "Division by zero"),
                      refused("sqrt(-1)", "Result is not a number"), refused("10^400", "Result is not a number"),
                      refused(repeated("9", 400), "Result is not a number"), raises("x", "Unknown variable x"),
                      raises("w", "Unknown variable w", {{"W", 1}}), raises("FOO(1)", "Unknown function foo"),
                      raises("foo(x)", "Unknown variable x"), raises("min()", "min needs arguments"),
                      raises("max()", "max needs arguments"), raises("ceil(1, 2)", "ceil needs 1 argument"),
                      raises("floor()", "floor needs 1 argument"), raises("sqrt(1, 2)", "sqrt needs 1 argument"),
                      raises("abs(1, 2)", "abs needs 1 argument"), raises("if(1, 2)", "if needs 3 arguments"),
                      raises("if(1, 2, 3, 4)", "if needs 3 arguments"), raises("if()", "if needs 3 arguments"),
                      raises("if(x, 1)", "if needs 3 arguments"), raises("ceil(x, 1)", "Unknown variable x"),
                      raises("round(1, 2, 3)", "round needs 1 argument"), raises("round()", "round needs 1 argument"),
                      raises("x + y", "Unknown variable x"), raises("1 && y", "Unknown variable y")));

// Nesting deeper than the limit fails where the 201st level opens, and nothing exhausts the stack.
INSTANTIATE_TEST_SUITE_P(
    Nesting, FormulaTable,
    ::testing::Values(gives(repeated("(", 200) + "1" + repeated(")", 200), 1),
                      refused(repeated("(", 201) + "1" + repeated(")", 201), "Too deeply nested at 201"),
                      refused(repeated("(", 100000), "Too deeply nested at 201"),
                      gives(repeated("-", 200) + "1", 1), refused(repeated("-", 201) + "1", "Too deeply nested at 201"),
                      refused(repeated("!", 5000) + "1", "Too deeply nested at 201"),
                      gives(repeated("1^", 200) + "1", 1), refused(repeated("1^", 201) + "1", "Too deeply nested at 402"),
                      refused(repeated("abs(", 201) + "1" + repeated(")", 201), "Too deeply nested at 804"),
                      gives(repeated("abs(", 199) + "-1" + repeated(")", 199), 1),
                      gives("1" + repeated(" + 1", 99999), 100000), gives("1" + repeated(" && 1", 50000), 1),
                      gives("0" + repeated(" || 0", 50000) + " || 1", 1),
                      gives("max(" + repeated("1, ", 9999) + "2)", 2)));

// The source is optional: built from a message alone, the error leaves out the whole "in ..." part
// rather than showing empty quotes.
TEST(Formula, ErrorTextNamesTheSourceWhenItHasOne) {
    const FormulaError parseError("Unexpected end", "W +");
    EXPECT_STREQ(parseError.what(), "FormulaError: Unexpected end in \"W +\"");
    const FormulaError nodeError("Division by zero");
    EXPECT_STREQ(nodeError.what(), "FormulaError: Division by zero");
}

// FormulaCache::insert is given a formula and no separate key, so the text kept here is also what
// later lookups have to match.
TEST(Formula, KeepsTheSourceUntrimmed) {
    EXPECT_EQ(Formula::parse("  W + 1 ")->source(), "  W + 1 ");
}

// Order follows the text, each name is listed once, and names that differ in case stay apart.
// Function names are left out, even unknown ones. if(1, 2) and foo(...) parse without error
// because argument counts and function names are judged only on evaluation.
TEST(Formula, VariablesInOrderOfFirstAppearance) {
    struct Case {
        const char *source;
        std::vector<std::string> variables;
    };
    const Case cases[] = {
        {"if(TH, FL, W/1000) + FL", {"TH", "FL", "W"}},
        {"MIN(a, b) + max(b, A)", {"a", "b", "A"}},
        {"-x ^ y", {"x", "y"}},
        {"1 + 2", {}},
        {"if(1, 2)", {}},
        {"foo(z_1, _y)", {"z_1", "_y"}},
    };
    for (const auto &c : cases) {
        // All rows share one assertion, so the trace is what tells which formula failed.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Formula::parse(c.source)->variables(), c.variables);
    }
}

// An empty optional means the text is acceptable; otherwise the string is the complaint. A parse
// error comes back as its bare message, and unknown names are listed once each in order of
// appearance, so X, used twice, shows up once.
TEST(Formula, Validate) {
    const std::set<std::string> known{"W", "H"};
    EXPECT_EQ(Formula::validate("W*H + X + Y + X", known), "Unknown: X, Y");
    EXPECT_EQ(Formula::validate("W +", known), "Unexpected end");
    EXPECT_EQ(Formula::validate("W*H", known), std::nullopt);
    EXPECT_EQ(Formula::validate("w*h", known), "Unknown: w, h");
    EXPECT_EQ(Formula::validate("1/0", known), std::nullopt) << "only parsing and names are checked";
}

TEST(Formula, EvaluatesThroughALookup) {
    const auto formula = Formula::parse("2*(W+H)/1000 + S");
    // An empty result is how a lookup says that it does not know a name; eval turns it into the
    // "Unknown variable" error.
    const FormulaLookup lookup = [](const std::string &name) -> std::optional<double> {
        if (name == "W") return 1000;
        if (name == "H") return 1200;
        return std::nullopt;
    };
    try {
        (void)formula->eval(lookup);
        // Reached only if eval returned without throwing; without it a missing error would pass
        // unnoticed.
        FAIL() << "S is unknown";
    } catch (const FormulaError &error) {
        EXPECT_EQ(error.message(), "Unknown variable S");
    }
    // Refers to lookup by reference and falls back on it for W and H, so lookup has to outlive
    // withS.
    const FormulaLookup withS = [&](const std::string &name) { return name == "S" ? 3.0 : lookup(name); };
    EXPECT_NEAR(formula->eval(withS), 7.4, 1e-12);
}

// Compares pointers, not contents. Holding first keeps its object alive, so the object made by
// compile cannot reuse its address and look equal by chance.
TEST(Formula, ParsesOfTheSameTextAreTheSameObject) {
    const auto first = Formula::parse("FL + ML + 2*SL");
    EXPECT_EQ(Formula::parse("FL + ML + 2*SL"), first);
    EXPECT_NE(Formula::parse("FL+ML+2*SL"), first) << "texts that differ in spaces are different entries";
    EXPECT_NE(Formula::compile("FL + ML + 2*SL"), first) << "compile bypasses the cache";
}

TEST(Formula, AFailedParseLeavesNoEntryAndFailsAgain) {
    // Earlier tests in the same process may have left entries, so the size is compared with this
    // reading and not with zero.
    const auto before = FormulaCache::shared().size();
    // The second round shows that the first failure left nothing behind that would change the
    // answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            (void)Formula::parse("W # 2 (failing)");
            FAIL();
        } catch (const FormulaError &error) {
            EXPECT_EQ(error.message(), "Unexpected \"#\" at 3");
        }
    }
    EXPECT_EQ(FormulaCache::shared().size(), before);
}

TEST(Formula, TheSharedCacheIsBounded) {
    auto &cache = FormulaCache::shared();
    // Each number gives a different text, so the loop asks for ten more entries than the cache can
    // hold.
    for (std::size_t i = 0; i < cache.capacity() + 10; ++i) (void)Formula::parse("W + " + std::to_string(i));
    EXPECT_LE(cache.size(), cache.capacity());
    // "W + 0" was parsed first and has since been pushed out, so this parse has to build it again
    // and still give 1 + 0 = 1.
    EXPECT_DOUBLE_EQ(Formula::parse("W + 0")->eval({{"W", 1}}), 1);
}

TEST(Formula, ThreadsParsingTheSameTextsShareOneObject) {
    constexpr int threads = 8;
    // Keep this below the capacity of the shared cache. Otherwise an entry could be dropped before
    // a slower thread asks for it, and that thread would get a different object.
    constexpr int texts = 200;
    // Sized in full before the threads start, so each thread writes only to its own row and no
    // vector grows meanwhile; that is why no lock is needed.
    std::vector<std::vector<FormulaPtr>> seen(threads, std::vector<FormulaPtr>(texts));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it, while seen is shared and outlives the
        // threads, which are joined below.
        workers.emplace_back([t, &seen] {
            for (int i = 0; i < texts; ++i) {
                seen[t][i] = Formula::parse("S * " + std::to_string(i) + " + 0.5");
                (void)seen[t][i]->eval({{"S", 2}});
            }
        });
    }
    // Joining comes before the reads of seen, which would otherwise race with the writers;
    // destroying a thread that is still joinable would end the program.
    for (auto &worker : workers) worker.join();
    for (int i = 0; i < texts; ++i) {
        for (int t = 1; t < threads; ++t) ASSERT_EQ(seen[t][i], seen[0][i]) << "text " << i;
        // For text 3 the formula is S * 3 + 0.5, which gives 6.5 with S = 2.
        EXPECT_DOUBLE_EQ(seen[0][i]->eval({{"S", 2}}), 2.0 * i + 0.5);
    }
}

TEST(FormulaCache, DropsTheEntryUsedLongestAgo) {
    // A cache of its own with room for three, so the contents of the shared one have no influence.
    FormulaCache cache(3);
    const auto a = cache.insert(Formula::compile("a"));
    cache.insert(Formula::compile("b"));
    cache.insert(Formula::compile("c"));
    EXPECT_EQ(cache.find("a"), a);  // a is now the most recently used
    cache.insert(Formula::compile("d"));
    EXPECT_EQ(cache.size(), 3u);
    // The lookup of a moved it ahead of b and c, which made b the oldest when d needed room.
    // Without that lookup a would have been dropped. A missing text yields a null pointer, not an
    // error.
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_EQ(cache.find("a"), a);
    EXPECT_NE(cache.find("c"), nullptr);
    EXPECT_NE(cache.find("d"), nullptr);
    EXPECT_EQ(a->source(), "a") << "a formula handed out outlives its entry";
}

TEST(FormulaCache, InsertingACachedTextKeepsTheFirstFormula) {
    FormulaCache cache(4);
    const auto first = cache.insert(Formula::compile("W"));
    // insert returns the formula that the cache holds, which need not be the one passed in, so
    // callers should go on with the returned pointer.
    EXPECT_EQ(cache.insert(Formula::compile("W")), first);
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace tesmaro
