/*
 * Checks optimiseCuts, which spreads requested lengths over stock bars, and cutLowerBound, a
 * number of bars that a plan cannot go below. Worked cases fix the rules singly: longest request
 * first, into the open bar that would keep the least room, and a new bar only when none fits.
 * Random orders then test what must hold for a whole plan and compare it with scanEveryBar, a
 * plain and slower form of the same algorithm. The expected numbers rest on 4 lost per cut, 20
 * lost per bar and 500 as the smallest offcut kept.
 */
#include "engine/cut_optimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

// The tests choose lengths and labels only; both angles are fixed at 45.
CutRequest piece(double length, std::string label) { return CutRequest{length, std::move(label), 45, 45}; }

// Keeps the order, so comparing the result checks the sequence of the cuts as well as which ones
// are there.
std::vector<std::string> labelsOf(const std::vector<CutRequest> &requests) {
    std::vector<std::string> labels;
    for (const auto &request : requests) labels.push_back(request.label);
    return labels;
}

// Built by appending: GCC 12 warns falsely on numbered("r", i) at -O3.
std::string numbered(std::string prefix, int number) {
    prefix += std::to_string(number);
    return prefix;
}

double sum(const std::vector<double> &values) { return std::accumulate(values.begin(), values.end(), 0.0); }

// The algorithm as plainly stated: every request scans every open bar in opening order. The
// optimiser's ordered index must choose exactly the same bars.
CutPlan scanEveryBar(const std::vector<CutRequest> &requests, double barLength) {
    // The 20 is the 10 + 10 in the default CutSettings, so a 6500 bar offers 6480.
    const double usable = barLength - 20;
    auto sorted = requests;
    // Stable, so equal lengths keep their given order, which decides the bar each one gets. The
    // lengths must be numbers: a NaN would break the ordering that the sort requires.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.length > b.length; });
    std::vector<CutBar> bars;
    for (const auto &request : sorted) {
        const double length = request.length;
        CutBar *chosen = nullptr;
        double least = 0;
        for (auto &bar : bars) {
            // The room left after this cut and its kerf of 4. A bar with 472 left that takes 400
            // keeps 68.
            const double f = bar.remaining() - length - 4;
            // The strict comparison leaves a tie with the bar opened earlier. The small negative
            // limit lets a cut fit when rounding puts the room just below zero.
            if (f >= -0.001 && (chosen == nullptr || f < least)) {
                chosen = &bar;
                least = f;
            }
        }
        if (chosen == nullptr) {
            // The first cut needs no room for a kerf, so a length of exactly 6480 still opens a
            // bar.
            if (length > usable) continue;
            bars.push_back(CutBar{StockPiece{barLength, false}, usable, {}, 0});
            // Taken after push_back, which may move the bars in memory. The pointer is not kept
            // beyond this request for the same reason.
            chosen = &bars.back();
        }
        chosen->cuts.push_back(request);
        chosen->used += length;
    }
    // Done only after everything is placed, since the tie rule above depends on the opening order.
    std::stable_sort(bars.begin(), bars.end(), [](const auto &a, const auto &b) { return a.used > b.used; });
    std::vector<CutRequest> unplaced;
    // Reads the original requests and not the sorted copy, to keep the given order. The condition
    // is the one that skipped them above, so a request is either cut or listed here.
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(unplaced),
                 [&](const auto &request) { return request.length > usable; });
    return CutPlan(std::move(bars), std::move(unplaced));
}

// The 500 misses the first bar, which has 6480 - 6000 - 2 * 4 = 472 left, and opens a second.
TEST(OptimiseCuts, WorkedExample) {
    const auto plan = optimiseCuts({piece(3000, "a"), piece(500, "b"), piece(3000, "c")}, 6500);
    ASSERT_EQ(plan.bars().size(), 2u);
    const auto &first = plan.bars()[0];
    EXPECT_EQ(labelsOf(first.cuts), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(first.stock, (StockPiece{6500, false}));
    EXPECT_EQ(first.usable, 6480);
    EXPECT_EQ(first.used, 6000);
    EXPECT_EQ(first.remaining(), 472);
    EXPECT_EQ(labelsOf(plan.bars()[1].cuts), (std::vector<std::string>{"b"}));
    EXPECT_EQ(plan.bars()[1].remaining(), 5976);
    EXPECT_EQ(plan.totalCut(), 6500);
    EXPECT_EQ(plan.totalStock(), 13000);
    // 5976 reaches the minimum of 500 and is kept; 472 does not and becomes waste.
    EXPECT_EQ(plan.newOffcuts(), (std::vector<double>{5976}));
    // 13000 - 6500 - 5976 = 524, made up of the 472, two times 20 for the bar ends and three kerfs
    // of 4.
    EXPECT_EQ(plan.waste(), 524);
    EXPECT_EQ(plan.yieldRate(), 0.5);
    EXPECT_EQ(plan.newBars().size(), 2u);
    EXPECT_TRUE(plan.unplaced().empty());
    EXPECT_EQ(plan.settings(), (CutSettings{4, 10, 10, 500}));
}

// 6490 is shorter than the bar but longer than its usable 6480. With no bars opened the yield is
// defined as 1, where a division would be 0 by 0.
TEST(OptimiseCuts, ARequestLongerThanTheUsableBarIsListedAsUnplaced) {
    const auto plan = optimiseCuts({piece(6490, "sill")}, 6500);
    EXPECT_TRUE(plan.bars().empty());
    EXPECT_EQ(plan.yieldRate(), 1);
    EXPECT_EQ(plan.waste(), 0);
    EXPECT_EQ(plan.totalStock(), 0);
    EXPECT_EQ(labelsOf(plan.unplaced()), (std::vector<std::string>{"sill"}));
}

// Sorted by length the order would be x, z, w as well, but "y" between them shows that placed
// requests leave no gap. 6480.5 is over the limit by only half a millimetre.
TEST(OptimiseCuts, UnplacedRequestsKeepTheirGivenOrderAndCountInNoTotal) {
    const auto plan =
        optimiseCuts({piece(7000, "x"), piece(100, "y"), piece(6600, "z"), piece(6480.5, "w")}, 6500);
    EXPECT_EQ(labelsOf(plan.unplaced()), (std::vector<std::string>{"x", "z", "w"}));
    ASSERT_EQ(plan.bars().size(), 1u);
    EXPECT_EQ(plan.totalCut(), 100);
}

// Negative infinity is below the usable length and is still refused. A finite negative length is
// placed, as a later test shows.
TEST(OptimiseCuts, LengthsThatAreNoNumberAreUnplaced) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto plan = optimiseCuts({piece(std::nan(""), "nan"), piece(1000, "ok"), piece(-inf, "-inf"), piece(inf, "inf")}, 6500);
    EXPECT_EQ(labelsOf(plan.unplaced()), (std::vector<std::string>{"nan", "-inf", "inf"}));
    ASSERT_EQ(plan.bars().size(), 1u);
    EXPECT_EQ(plan.totalCut(), 1000);
}

// The kerf after the long cut overhangs the usable length, so the remaining room is 6480 - 6480 -
// 4 = -4 and even a length of 1 needs a new bar.
TEST(OptimiseCuts, AFullLengthCutLeavesNoRoomForAnother) {
    const auto plan = optimiseCuts({piece(6480, "long"), piece(1, "tiny")}, 6500);
    ASSERT_EQ(plan.bars().size(), 2u);
    EXPECT_EQ(labelsOf(plan.bars()[0].cuts), (std::vector<std::string>{"long"}));
    EXPECT_EQ(plan.bars()[0].remaining(), -4);
    EXPECT_EQ(labelsOf(plan.bars()[1].cuts), (std::vector<std::string>{"tiny"}));
}

TEST(OptimiseCuts, OnEqualRoomTheBarOpenedFirstWins) {
    // Both 4000 cuts open a bar with 2476 left; the 1000 fits both equally.
    const auto plan = optimiseCuts({piece(4000, "A"), piece(4000, "B"), piece(1000, "C")}, 6500);
    ASSERT_EQ(plan.bars().size(), 2u);
    EXPECT_EQ(labelsOf(plan.bars()[0].cuts), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(labelsOf(plan.bars()[1].cuts), (std::vector<std::string>{"B"}));
}

// The 400 would leave 2072 in the first bar and 68 in the second. The second then holds 6400 and
// is returned first.
TEST(OptimiseCuts, ChoosesTheBarLeftWithTheLeastRoomNotTheFirstThatFits) {
    // After 4000 | 3000+3000 the bars have 2476 and 472 left; 400 goes to the second.
    const auto plan = optimiseCuts({piece(4000, "A"), piece(3000, "B"), piece(3000, "C"), piece(400, "D")}, 6500);
    ASSERT_EQ(plan.bars().size(), 2u);
    EXPECT_EQ(labelsOf(plan.bars()[0].cuts), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(labelsOf(plan.bars()[1].cuts), (std::vector<std::string>{"A"}));
}

TEST(OptimiseCuts, EmptyRequestsGiveAnEmptyPlan) {
    const auto plan = optimiseCuts({}, 6500);
    EXPECT_TRUE(plan.bars().empty());
    EXPECT_TRUE(plan.unplaced().empty());
    EXPECT_EQ(plan.yieldRate(), 1);
    EXPECT_EQ(plan.waste(), 0);
    EXPECT_TRUE(plan.newOffcuts().empty());
}

// 6480 - 5976.1 - 4 = 499.9, just under 500, so the waste is the whole rest of the bar: 6500 -
// 5976.1 = 523.9.
TEST(OptimiseCuts, ARemainderJustBelowTheMinimumIsWaste) {
    const auto plan = optimiseCuts({piece(5976.1, "a")}, 6500);
    ASSERT_EQ(plan.bars().size(), 1u);
    EXPECT_NEAR(plan.bars()[0].remaining(), 499.9, 1e-9);
    EXPECT_TRUE(plan.newOffcuts().empty());
    EXPECT_NEAR(plan.waste(), 523.9, 1e-9);
}

TEST(OptimiseCuts, BarsComeBackMostUsedFirstAndEqualOnesInOpeningOrder) {
    // 6000 | 3000+3000 | 1000: the first two are equally used and keep the order they were opened in.
    const auto plan = optimiseCuts({piece(1000, "a"), piece(6000, "b"), piece(3000, "c"), piece(3000, "d")}, 6500);
    ASSERT_EQ(plan.bars().size(), 3u);
    EXPECT_EQ(labelsOf(plan.bars()[0].cuts), (std::vector<std::string>{"b"}));
    EXPECT_EQ(labelsOf(plan.bars()[1].cuts), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(labelsOf(plan.bars()[2].cuts), (std::vector<std::string>{"a"}));
}

// Most rows let one count decide. Four times 1620 is exactly 6480, and only the kerfs push it to 2
// bars. Two pieces share a bar up to (6480 - 8) / 2 = 3236, so three of 3237 need 3 bars although
// their total would fit in 2.
TEST(CutLowerBound, TakesTheLargestOfItsThreeCounts) {
    struct Case {
        const char *what;
        std::vector<double> lengths;
        int bars;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"total length", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}, 2},
        {"length with kerfs", {1620, 1620, 1620, 1620}, 2},
        {"pieces over half a bar less two kerfs", {3237, 3237, 3237}, 3},
        {"pieces over half a bar, whatever their total", {3240, 3240, 3240, 3240}, 4},
        {"half a bar less two kerfs still shares", {3236, 3236}, 1},
        {"unplaceable pieces are ignored", {7000, 100}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CutRequest> requests;
        for (const double length : c.lengths) requests.push_back(piece(length, ""));
        EXPECT_EQ(cutLowerBound(requests, 6500), c.bars);
        // A bound is only valid if a real plan never uses fewer bars.
        EXPECT_LE(cutLowerBound(requests, 6500), static_cast<int>(optimiseCuts(requests, 6500).bars().size()));
    }
}

// Seeded random requests: whole millimetres over a range of bar lengths, some too long to place.
std::vector<CutRequest> randomRequests(std::mt19937 &random, double barLength, int count) {
    std::uniform_int_distribution<int> length(1, static_cast<int>(barLength));
    std::vector<CutRequest> requests;
    for (int i = 0; i < count; ++i) requests.push_back(piece(length(random), numbered("r", i)));
    return requests;
}

TEST(OptimiseCuts, PropertiesHoldForRandomRequests) {
    std::mt19937 random(20240611);
    const double barLengths[] = {1000, 3000, 6500};
    for (int round = 0; round < 300; ++round) {
        const double barLength = barLengths[round % 3];
        const double usable = barLength - 20;
        // The count may be 0, which puts empty orders among the rounds.
        const auto requests = randomRequests(random, barLength, std::uniform_int_distribution<int>(0, 60)(random));
        SCOPED_TRACE(numbered("round ", round) + ", bar " + std::to_string(barLength));
        const auto plan = optimiseCuts(requests, barLength);

        // Every request is placed exactly once or listed as unplaced, and only the too long ones are.
        std::map<std::string, int> seen;
        for (const auto &bar : plan.bars()) {
            for (const auto &cut : bar.cuts) ++seen[cut.label];
        }
        for (const auto &request : plan.unplaced()) {
            EXPECT_GT(request.length, usable) << request.label;
            ++seen[request.label];
        }
        for (const auto &request : requests) EXPECT_EQ(seen[request.label], 1) << request.label;
        // Looking up a label above adds it if absent, so the map holds at least the requests. An
        // equal size shows that the plan contains no label of its own.
        EXPECT_EQ(seen.size(), requests.size());

        double previousUsed = std::numeric_limits<double>::infinity();
        for (const auto &bar : plan.bars()) {
            EXPECT_EQ(bar.stock, (StockPiece{barLength, false}));
            EXPECT_EQ(bar.usable, usable);
            double cut = 0;
            for (const auto &c : bar.cuts) cut += c.length;
            // Exact comparison works because whole millimetres add without rounding.
            EXPECT_EQ(bar.used, cut);
            // Not over-filled: the kerfs between the cuts fit; only the last kerf may overhang.
            EXPECT_LE(bar.used + 4 * static_cast<double>(bar.cuts.size() - 1), usable + 0.001);
            EXPECT_LE(bar.used, previousUsed) << "bars most used first";
            previousUsed = bar.used;
        }
        // Cuts, waste and kept offcuts must account for all the stock, with nothing lost or
        // counted twice.
        EXPECT_NEAR(plan.totalCut() + plan.waste() + sum(plan.newOffcuts()), plan.totalStock(), 1e-6);
        EXPECT_GE(static_cast<int>(plan.bars().size()), cutLowerBound(requests, barLength));
        EXPECT_EQ(plan.newBars().size(), plan.bars().size());
    }
}

TEST(OptimiseCuts, TheOrderedIndexChoosesExactlyAsAScanOfEveryBar) {
    std::mt19937 random(7);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(numbered("round ", round));
        std::vector<CutRequest> requests;
        const int count = std::uniform_int_distribution<int>(0, 400)(random);
        // Few distinct lengths make many ties; fractional lengths make rounding collapse some rooms.
        const int distinct = std::uniform_int_distribution<int>(1, 12)(random);
        std::vector<double> lengths;
        for (int i = 0; i < distinct; ++i) {
            const double whole = std::uniform_int_distribution<int>(300, 3000)(random);
            // Even rounds use whole lengths and odd rounds fractional ones, so exact ties and
            // rounded ones both occur.
            lengths.push_back(round % 2 == 0 ? whole : whole + std::uniform_int_distribution<int>(0, 999)(random) / 1000.0 + 0.1);
        }
        for (int i = 0; i < count; ++i) {
            requests.push_back(piece(lengths[std::uniform_int_distribution<std::size_t>(0, lengths.size() - 1)(random)],
                                     numbered("r", i)));
        }
        const double barLength = round % 3 == 0 ? 6500 : 6500.37;
        // Compares whole plans, so the choice of bar, the order of cuts and the order of bars must
        // all agree.
        EXPECT_EQ(optimiseCuts(requests, barLength), scanEveryBar(requests, barLength));
    }
}

// Doubles near 1e20 are 16384 apart, so adding 2476 or 472 changes nothing. An index that simply
// took the smallest remaining room would choose the wrong bar here.
TEST(OptimiseCuts, TheOrderedIndexKeepsTheTieRuleWhenRoundingMakesRoomsEqual) {
    // 4000 | 3000+3000 leave 2476 and 472. Against a length of -1e20 both rooms round to the same
    // number, so the bar opened first must win although its remaining length is larger.
    const std::vector<CutRequest> requests{piece(4000, "A"), piece(3000, "B"), piece(3000, "C"), piece(-1e20, "odd")};
    const auto plan = optimiseCuts(requests, 6500);
    EXPECT_EQ(plan, scanEveryBar(requests, 6500));
    ASSERT_EQ(plan.bars().size(), 2u);
    EXPECT_EQ(labelsOf(plan.bars()[0].cuts), (std::vector<std::string>{"B", "C"}));
    // The odd length makes this bar's used total hugely negative, so it is returned last although
    // it was opened first.
    EXPECT_EQ(labelsOf(plan.bars()[1].cuts), (std::vector<std::string>{"A", "odd"}));
}

// Ten thousand pieces averaging 1650 need about 2500 bars or more, so the index is tested with far
// more open bars than in the rounds above.
TEST(OptimiseCuts, TheOrderedIndexMatchesTheScanOnALargeOrder) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(300, 3000);
    std::vector<CutRequest> requests;
    for (int i = 0; i < 10000; ++i) requests.push_back(piece(length(random), numbered("p", i)));
    const auto plan = optimiseCuts(requests, 6500);
    EXPECT_EQ(plan, scanEveryBar(requests, 6500));
    EXPECT_GE(static_cast<int>(plan.bars().size()), cutLowerBound(requests, 6500));
}

} // namespace
} // namespace tesmaro
