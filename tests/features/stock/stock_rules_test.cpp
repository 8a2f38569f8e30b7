// The stock tab's rules as values: status and below-minimum, units, the movement a form writes,
// levels summed over rows, and the offcut length and summary rules.
#include "features/stock/offcuts_tab.h"
#include "features/stock/stock_tab.h"
#include "features/stock/suppliers_tab.h"
#include "l10n/s.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// One level and minimum with both expected answers. An empty minStock is an article without a
// minimum, which is a different case from a minimum of 0.
struct StatusCase {
    double level;
    std::optional<double> minStock;
    StockTab::Status status;
    bool below;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as StatusCase; otherwise a failing case is not labelled with this text. The optional
// is tested before it is dereferenced.
void PrintTo(const StatusCase &c, std::ostream *os) {
    *os << "level " << c.level << " min " << (c.minStock ? std::to_string(*c.minStock) : std::string("none"));
}

class StockStatusRule : public ::testing::TestWithParam<StatusCase> {};

// Status and below-minimum are asked separately about the same article and level because neither
// follows from the other: Out occurs both with and without being below the minimum.
TEST_P(StockStatusRule, FirstMatchWins) {
    const StatusCase &c = GetParam();
    CatalogArticle article;
    article.minStock = c.minStock;
    EXPECT_EQ(StockTab::status(article, c.level), c.status);
    EXPECT_EQ(StockTab::belowMinimum(article, c.level), c.below);
}

// The minimum itself is enough: 5 against 5 is Ok, while 2.5 against 3 is Low. Out wins over Low,
// so 0 against 3 is Out and still below. At 0 against 0 the article is Out but not below, and
// without a minimum even -2 is not below.
INSTANTIATE_TEST_SUITE_P(Stock, StockStatusRule,
                         ::testing::Values(StatusCase{5, 5.0, StockTab::Status::Ok, false},
                                           StatusCase{0, 3.0, StockTab::Status::Out, true},
                                           StatusCase{0, 0.0, StockTab::Status::Out, false},
                                           StatusCase{5, std::nullopt, StockTab::Status::Ok, false},
                                           StatusCase{-2, std::nullopt, StockTab::Status::Out, false},
                                           StatusCase{2.5, 3.0, StockTab::Status::Low, true}));

struct UnitCase {
    Lang lang;
    double qty;
    const char *unit;
    const char *shown;
};

void PrintTo(const UnitCase &c, std::ostream *os) { *os << c.lang.code().toStdString() << ' ' << c.qty << ' ' << c.unit; }

class StockUnits : public ::testing::TestWithParam<UnitCase> {};

// The piece unit speaks the interface's language, one piece in the singular.
TEST_P(StockUnits, InTheInterfacesLanguage) {
    const UnitCase &c = GetParam();
    // Both strings pass through fromUtf8 because the expected texts hold non-ASCII characters such
    // as ë and ².
    EXPECT_EQ(StockTab::amountText(c.qty, QString::fromUtf8(c.unit), S(c.lang)), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Stock, StockUnits,
                         ::testing::Values(UnitCase{Lang::sq, 3, "pcs", "3 copë"}, UnitCase{Lang::sq, 1, "pcs", "1 copë"},
                                           UnitCase{Lang::en, 3, "pcs", "3 pcs"}, UnitCase{Lang::en, 1, "pcs", "1 pc"},
                                           UnitCase{Lang::en, 1.5, "pcs", "1,50 pcs"}, UnitCase{Lang::en, -1, "pcs", "-1 pc"},
                                           UnitCase{Lang::sr, 1, "pcs", "1 kom"}, UnitCase{Lang::sr, 5, "pcs", "5 kom"},
                                           UnitCase{Lang::en, 2.5, "m2", "2,50 m²"}, UnitCase{Lang::sr, 1, "m", "1 m"},
                                           UnitCase{Lang::en, 4, "kg", "4 kg"}));

// The level is the stock before the movement, and written is the signed change, not the resulting
// level. With a null kind, written is not compared.
struct MoveCase {
    const char *choice;
    double qty;
    double level;
    const char *kind; // nullptr: nothing written
    double written;
};

void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.choice << " " << c.qty << " at " << c.level; }

class StockMoveRule : public ::testing::TestWithParam<MoveCase> {};

TEST_P(StockMoveRule, WritesTheSignedQuantityOrNothing) {
    const MoveCase &c = GetParam();
    const auto move = StockTab::moveFor(QString::fromUtf8(c.choice), c.qty, c.level);
    if (c.kind == nullptr) {
        EXPECT_FALSE(move.has_value());
        return;
    }
    // A fatal assertion, since the lines below dereference the optional.
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->kind, QString::fromUtf8(c.kind));
    EXPECT_DOUBLE_EQ(move->qty, c.written);
}

INSTANTIATE_TEST_SUITE_P(Stock, StockMoveRule,
                         ::testing::Values(MoveCase{"in", 3, 0, "purchase", 3}, MoveCase{"out", 2.5, 1, "consume", -2.5},
                                           MoveCase{"out", 0, 4, nullptr, 0}, MoveCase{"set", 6, 6, nullptr, 0},
                                           MoveCase{"set", 4, 6, "adjust", -2}, MoveCase{"set", 9, -1, "adjust", 10},
                                           MoveCase{"in", 0, 2, nullptr, 0}, MoveCase{"set", 10, 7.3, "adjust", 2.7},
                                           MoveCase{"set", 0.3, 0.1 + 0.2, nullptr, 0},
                                           // To the thousandth the backend keeps: less is no move.
                                           MoveCase{"in", 1e-30, 0, nullptr, 0}, MoveCase{"in", 0.0004, 0, nullptr, 0},
                                           MoveCase{"out", 2.0006, 0, "consume", -2.001}, MoveCase{"set", 5, 4.9994, "adjust", 0.001}));

// Article a sums to 3 + 4.5 = 7.5. A null on_hand (b) and an article with no row at all (c) both
// read as 0.
TEST(StockLevels, RowsOfOneArticleAddUpAndAMissingOnHandCountsNothing) {
    const StockTab::Levels levels = StockTab::levels(
        {Json{{"article_id", "a"}, {"on_hand", 3}}, Json{{"article_id", "a"}, {"on_hand", 4.5}},
         Json{{"article_id", "b"}, {"on_hand", nullptr}}});
    EXPECT_DOUBLE_EQ(StockTab::levelOf(levels, "a"), 7.5);
    EXPECT_DOUBLE_EQ(StockTab::levelOf(levels, "b"), 0);
    EXPECT_DOUBLE_EQ(StockTab::levelOf(levels, "c"), 0);
}

// The typed length is in millimetres and may be fractional, the stored one is whole. The stored
// value is compared only when the length is accepted.
struct LengthCase {
    double typed;
    bool refused;
    long long stored;
};

void PrintTo(const LengthCase &c, std::ostream *os) { *os << c.typed; }

class OffcutLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(OffcutLength, RefusedOnTheTypedValueStoredRoundedHalfAway) {
    const LengthCase &c = GetParam();
    // English is fixed here because the expected message below is the English text.
    const S s(Lang::en);
    const auto error = OffcutsTab::check(s, c.typed);
    EXPECT_EQ(error.has_value(), c.refused);
    if (error) EXPECT_EQ(*error, QStringLiteral("Length must be at least 100 mm."));
    if (!c.refused) EXPECT_EQ(OffcutsTab::storedLength(c.typed), c.stored);
}

// 99.6 would round to 100 but is refused, so the check must run before rounding. Accepted halves
// go up: 1234.5 is stored as 1235 and 100.5 as 101, while 100.4 becomes 100.
INSTANTIATE_TEST_SUITE_P(Stock, OffcutLength,
                         ::testing::Values(LengthCase{99.6, true, 0}, LengthCase{99.99, true, 0}, LengthCase{100, false, 100},
                                           LengthCase{1234.5, false, 1235}, LengthCase{100.4, false, 100},
                                           LengthCase{100.5, false, 101}));

// The summary writes its metres with one decimal and a point in every language ("2.7 m"), the
// tenth rounded half away from zero; the count follows the language.
struct SummaryCase {
    Lang lang;
    // Millimetres, one entry per piece.
    std::vector<double> lengths;
    const char *shown;
};

void PrintTo(const SummaryCase &c, std::ostream *out) {
    *out << c.lang.code().toStdString() << ' ' << c.lengths.size() << " pieces → " << c.shown;
}

class OffcutSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(OffcutSummary, CountsPiecesAndMetresWithOneDecimalAndAPoint) {
    std::vector<Json> rows;
    // Each row stands for one piece and carries no quantity; the summary needs only length_mm.
    for (double length : GetParam().lengths) rows.push_back(Json{{"length_mm", length}});
    EXPECT_EQ(OffcutsTab::summary(S(GetParam().lang), rows), QString::fromUtf8(GetParam().shown));
}

// Rounding happens once, on the total: 6500 + 1247.5 is 7.7475 m and shows 7.7, whereas going
// through 7.75 first would give 7.8. Three times 352350 is 1057.05 m, a tie with no exact binary
// form, and it must still give 1057.1. In Serbian 21 takes the singular "komad" but 3 takes
// "komada". The vectors of equal lengths need parentheses, as braces would make a two-element
// list.
INSTANTIATE_TEST_SUITE_P(
    Stock, OffcutSummary,
    ::testing::Values(SummaryCase{Lang::en, {1200, 800, 700}, "3 pieces · 2.7 m"},
                      SummaryCase{Lang::en, {500, 600}, "2 pieces · 1.1 m"},
                      SummaryCase{Lang::en, {6500, 1247.5}, "2 pieces · 7.7 m"},
                      SummaryCase{Lang::en, {6500, 1250}, "2 pieces · 7.8 m"},  // 7.75: half away from zero
                      SummaryCase{Lang::de, {500, 1500}, "2 pieces · 2.0 m"},
                      // What the register showed as "1057,05 m" in every language.
                      SummaryCase{Lang::sq, std::vector<double>(3, 352350), "3 copë · 1057.1 m"},
                      SummaryCase{Lang::sr, std::vector<double>(3, 352350), "3 komada · 1057.1 m"},
                      SummaryCase{Lang::en, {700}, "1 piece · 0.7 m"},
                      SummaryCase{Lang::de, {700}, "1 piece · 0.7 m"},
                      SummaryCase{Lang::sq, {700}, "1 copë · 0.7 m"},
                      SummaryCase{Lang::sr, {700}, "1 komad · 0.7 m"},
                      SummaryCase{Lang::sr, std::vector<double>(3, 1000), "3 komada · 3.0 m"},
                      // "1 pieces": one piece is counted in the singular, in every language.
                      SummaryCase{Lang::sr, std::vector<double>(21, 1000), "21 komad · 21.0 m"}));

// The empty phone and the four fields absent from the input all become JSON null, so the result
// has the full set of keys whatever was filled in.
TEST(SupplierValues, BlanksAreStoredAsNull) {
    const Json values = SuppliersTab::values(
        {{QStringLiteral("name"), QStringLiteral("Profilo")}, {QStringLiteral("phone"), QString()}});
    EXPECT_EQ(values, Json::parse(R"({"name":"Profilo","contact_person":null,"phone":null,"email":null,"address":null,"notes":null})"));
}

} // namespace
} // namespace tesmaro::test
