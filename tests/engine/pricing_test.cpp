/*
 * Checks that priceProduct turns a design, a system's profile articles, glass, panel, colours and
 * norm rules into the right price lines, totals and warnings. A test fills an Input, changes the
 * fields it is about and calls price(), which builds the system and runs the pricing. The
 * resulting lines come from the cut list first, then from the panes, then from the norm rules, and
 * their sums give the total and the cost. Expected figures are worked out by hand from the default
 * SystemGeometry, so a change to those defaults shifts the pane sizes and lengths used here.
 */
#include "engine/pricing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

// An empty code falls back to the id. Norm warnings carry the code, so an article made without one
// shows up there under its id, as a-handle does in the validation test.
ArticleRef article(const std::string &id, const std::string &name, Unit unit, double sellPrice,
                   std::optional<double> cost, double wastePct = 0, std::optional<int> barLength = std::nullopt,
                   bool colorDependent = false, const std::string &code = "") {
    return ArticleRef(std::nullopt, id, code.empty() ? id : code, name, unit, sellPrice, cost, wastePct, barLength,
                      colorDependent);
}

// The articles of a typical PVC series: frame in bars, sash and beads by the metre, steel not coloured.
ArticleRef frameProfile() { return article("a-frame", "Frame 70", Unit::bar, 7.8, 4.5, 6, 6500, true); }
ArticleRef sashProfile() { return article("a-sash", "Sash 70", Unit::m, 9.1, 5.2, 5, std::nullopt, true); }
ArticleRef beadProfile() { return article("a-bead", "Bead 24", Unit::m, 1.2, 0.6, 0, std::nullopt, true); }
ArticleRef steelProfile() { return article("a-steel", "Steel 1.5", Unit::m, 2.5, 1.9); }
ArticleRef mullionProfile() { return article("a-mullion", "Mullion 84", Unit::m, 11, 6, 0, std::nullopt, true); }
ArticleRef thresholdProfile() { return article("a-threshold", "Threshold 20", Unit::m, 14, 8); }
ArticleRef adapterProfile() { return article("a-adapter", "Adapter 58", Unit::m, 6, 3); }

// Mullion and transom share one article, so a design divided either way finds a profile.
std::map<PieceRole, ArticleRef> fullProfiles() {
    return {{PieceRole::frame, frameProfile()},       {PieceRole::sash, sashProfile()},          {PieceRole::bead, beadProfile()},
            {PieceRole::reinforcement, steelProfile()}, {PieceRole::mullion, mullionProfile()},  {PieceRole::transom, mullionProfile()},
            {PieceRole::threshold, thresholdProfile()}, {PieceRole::adapter, adapterProfile()}};
}

// The default geometry matters to the pane sizes in these tests: frame face 64, sash face 76,
// overlap 8 and glass gap 12. A fixed light 452 wide gives 452 - 2 × 64 - 2 × 12 = 300 mm of
// glass.
SystemRef systemWith(std::map<PieceRole, ArticleRef> profiles) {
    return SystemRef(1.3, "s70", "Series 70", SystemGeometry(), PriceMode::costPlus, std::move(profiles));
}

const GlassRef kFloat(false, 1.1, "g-float", "4mm Float / 16 / 4mm Float", 30, 18, 0.4);
const GlassRef kPanel(false, std::nullopt, "demo-pn", "Panel PVC 24 mm", 45, 26, 0.3);
const ColorRef kWhite("c-white", "White", 0);
const ColorRef kAnthracite("c-anthracite", "Anthracite", 18);

// Quantity and condition are formula texts that are evaluated during pricing, so a malformed one
// is accepted here and only shows up as a warning in the quote.
NormRule norm(ArticleRef article, const std::string &qty, std::optional<std::string> condition = std::nullopt,
              std::optional<std::string> opening = std::nullopt) {
    return NormRule(std::move(article), qty, std::move(condition), std::move(opening));
}

// The code differs from the id on purpose of the warning tests: they expect D-GOM, which would not
// match if the id were written instead.
ArticleRef gasket() { return article("a-gasket", "Gasket", Unit::m, 0.9, 0.4, 0, std::nullopt, false, "D-GOM"); }
// The 5 % waste applies to norm lines as it does to profiles: a formula result of 2 becomes a
// quantity of 2.1.
ArticleRef hinges() { return article("a-hinge", "Hinge set", Unit::set, 12, 7, 5); }
ArticleRef handle() { return article("a-handle", "Handle", Unit::pcs, 8.5, 4); }

LeafPtr leaf(const std::string &id, Opening opening, Fill fill = Fill::glass,
             std::optional<std::string> glassId = std::nullopt) {
    return std::make_shared<const Leaf>(id, opening, fill, std::nullopt, std::move(glassId));
}

// One left-hand and one right-hand tilt-and-turn leaf, so S is 2 in the formulas and the opening
// family tilt_turn counts both.
Design twoSashes() {
    return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
}

// The defaults describe a complete, priceable position: one tilt-and-turn sash, a profile for each
// role the helpers know, white on both sides, no norms and no glasses by id. A test sets just the
// fields it is about.
struct Input {
    Design design = Design::single(1000, 1200);
    std::map<PieceRole, ArticleRef> profiles = fullProfiles();
    int qty = 1;
    GlassRef glass = kFloat;
    GlassRef panel = kPanel;
    ColorRef colorIn = kWhite;
    ColorRef colorOut = kWhite;
    std::vector<NormRule> norms;
    GlassById glassById;

    // Builds a new PricingInput from the current fields on each call, so a test may change a field
    // and price the same Input again.
    [[nodiscard]] Quote1 price() const {
        return priceProduct(
            PricingInput(design, systemWith(profiles), qty, glass, panel, colorIn, colorOut, norms, glassById));
    }
};

// Keeps order and duplicates, so comparing the result also checks the sequence of lines and that
// equal panes stay separate.
std::vector<std::string> namesOf(const Quote1 &quote) {
    std::vector<std::string> names;
    for (const auto &line : quote.lines) names.push_back(line.name);
    return names;
}

// Returns the first match, or null if there is none; two equal panes share a name, so the second
// cannot be reached this way. The pointer points into the quote's own lines, so the quote must be
// kept in a variable for as long as the pointer is used.
const PriceLine *lineNamed(const Quote1 &quote, const std::string &name) {
    for (const auto &line : quote.lines) {
        if (line.name == name) return &line;
    }
    return nullptr;
}

TEST(PriceProduct, SingleTiltTurnWindowToTheCent) {
    // 1000 × 1200 tilt-and-turn, white inside, anthracite (18 %) outside:
    //   frame  4.424 m × 1.06 ÷ 6.5 = 0.72145230769 bars × 7.80 × 1.18 = 6.64024704, cost × 4.50 = 3.24653538
    //   sash   3.976 m × 1.05 = 4.1748 m × 9.10 × 1.18 = 44.8290024, cost × 5.20 = 21.70896
    //   beads  3.344 m × 1.20 × 1.18 = 4.735104, cost × 0.60 = 2.0064
    //   steel  7.952 m × 2.50 = 19.88 (not coloured), cost × 1.90 = 15.1088
    //   glass  0.712 × 0.912 = 0.649344 m² × 30 = 19.48032, cost × 18 = 11.688192
    //   hinges (1 + S) × 1.05 = 2.1 × 12 = 25.2, cost × 7 = 14.7
    //   handle HN = 1 × 8.50, cost 4
    //   total 129.26467344 → 129.26, cost 72.45888738 → 72.46
    Input in;
    in.colorOut = kAnthracite;
    in.norms = {norm(hinges(), "1 + S"), norm(handle(), "HN")};
    const Quote1 quote = in.price();

    // The rows are in the order the quote must have, since the loop compares them by index.
    const struct {
        const char *name;
        double qty;
        Unit unit;
        double total;
        const char *articleId;
        double cost;
    } expected[] = {
        {"Frame 70", 0.72145230769230769, Unit::bar, 6.64024704, "a-frame", 3.24653538461538},
        {"Sash 70", 4.1748, Unit::m, 44.8290024, "a-sash", 21.70896},
        {"Bead 24", 3.344, Unit::m, 4.735104, "a-bead", 2.0064},
        {"Steel 1.5", 7.952, Unit::m, 19.88, "a-steel", 15.1088},
        {"4mm Float / 16 / 4mm Float · 712×912", 0.649344, Unit::m2, 19.48032, "g-float", 11.688192},
        {"Hinge set", 2.1, Unit::set, 25.2, "a-hinge", 14.7},
        {"Handle", 1, Unit::pcs, 8.5, "a-handle", 4},
    };
    // Stops the test on a different count, because the loop would otherwise read past the end of
    // the expected rows.
    ASSERT_EQ(quote.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < quote.lines.size(); ++i) {
        const auto &line = quote.lines[i];
        const auto &want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(line.name, want.name);
        EXPECT_NEAR(line.qty, want.qty, 1e-9);
        EXPECT_EQ(line.unit, want.unit);
        EXPECT_NEAR(line.total, want.total, 1e-9);
        EXPECT_EQ(line.articleId, want.articleId);
        // Must stop the test when the cost is absent, since the next check dereferences it.
        ASSERT_TRUE(line.cost);
        EXPECT_NEAR(*line.cost, want.cost, 1e-9);
    }
    // Exact comparison works here because total and cost are already rounded to cents, while the
    // line figures above are unrounded and need a tolerance.
    EXPECT_EQ(quote.total, 129.26);
    EXPECT_EQ(quote.cost, 72.46);
    EXPECT_TRUE(quote.warnings.empty());
    // Four frame, four sash and four bead pieces, plus a steel for each of the eight frame and
    // sash pieces, give 20.
    EXPECT_EQ(quote.construction.pieces().size(), 20u);
}

// The bar length matters only for articles sold by the bar. With a positive length the metres are
// divided by it, otherwise the metres stay as they are, and units that do not suit a profile are
// reported as metres.
TEST(PriceProduct, ProfileQuantityByUnitAndBarLength) {
    const struct {
        const char *trace;
        Unit unit;
        std::optional<int> barLength;
        Unit lineUnit;
        double qty;
    } cases[] = {
        // 4.424 m × 1.06 = 4.68944 m
        {"bars of 6500: a fraction of a bar, not 1", Unit::bar, 6500, Unit::bar, 4.68944 / 6.5},
        {"bars without a length: metres under bar", Unit::bar, std::nullopt, Unit::bar, 4.68944},
        {"bars of length 0: metres under bar", Unit::bar, 0, Unit::bar, 4.68944},
        {"pieces: metres", Unit::pcs, 6500, Unit::m, 4.68944},
        {"kilograms: metres", Unit::kg, std::nullopt, Unit::m, 4.68944},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        Input in;
        // Waste of 6 % is kept so that the cases also show it is added before the division by the
        // bar length: 4.424 × 1.06 ÷ 6.5.
        in.profiles = {{PieceRole::frame, article("a-frame", "Frame 70", c.unit, 7.8, 4.5, 6, c.barLength, true)}};
        const Quote1 quote = in.price();
        ASSERT_EQ(quote.lines.size(), 2u); // the frame and the pane
        EXPECT_EQ(quote.lines[0].unit, c.lineUnit);
        EXPECT_NEAR(quote.lines[0].qty, c.qty, 1e-12);
        // The price is multiplied by the quantity as listed, whatever its unit: 0.72145 bars ×
        // 7.80, but 4.68944 × 7.80 when no usable length is given. White on both sides keeps the
        // surcharge out of the figure.
        EXPECT_NEAR(quote.lines[0].total, c.qty * 7.8, 1e-12);
    }
    Input in;
    in.profiles = {{PieceRole::frame, frameProfile()}};
    // The same quantity to four decimals: 0.72145 lies within 0.00005 of 0.7215.
    EXPECT_NEAR(in.price().lines[0].qty, 0.7215, 5e-5);
}

TEST(PriceProduct, ColourSurchargeOnlyOnColourDependentArticles) {
    const struct {
        const char *trace;
        ColorRef in;
        ColorRef out;
        double framePerMetre;
    } cases[] = {
        {"white inside, anthracite outside", kWhite, kAnthracite, 9.204},
        {"anthracite on both sides", kAnthracite, kAnthracite, 10.608},
        {"white on both sides", kWhite, kWhite, 7.8},
        {"a negative surcharge adds nothing and takes nothing off", ColorRef("c-x", "Odd", -10), kWhite, 7.8},
        {"negative on both sides", ColorRef("c-x", "Odd", -10), ColorRef("c-y", "Odd", -10), 7.8},
        {"a negative side does not cancel the other", ColorRef("c-x", "Odd", -10), kAnthracite, 9.204},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        Input in;
        in.colorIn = c.in;
        in.colorOut = c.out;
        in.profiles = {{PieceRole::frame, article("a-frame", "Frame 70", Unit::m, 7.8, 4.5, 0, std::nullopt, true)},
                       {PieceRole::reinforcement, steelProfile()}};
        // One colour-dependent and one plain norm article, to show that the surcharge follows the
        // article's flag and not the kind of line.
        in.norms = {norm(article("a-cap", "Cover cap", Unit::pcs, 1.0, 0.5, 0, std::nullopt, true), "4"),
                    norm(handle(), "HN")};
        const Quote1 quote = in.price();
        const PriceLine *frameLine = lineNamed(quote, "Frame 70");
        const PriceLine *steelLine = lineNamed(quote, "Steel 1.5");
        const PriceLine *glassLine = lineNamed(quote, "4mm Float / 16 / 4mm Float · 712×912");
        const PriceLine *capLine = lineNamed(quote, "Cover cap");
        const PriceLine *handleLine = lineNamed(quote, "Handle");
        ASSERT_TRUE(frameLine && steelLine && glassLine && capLine && handleLine);
        // Total divided by quantity gives the unit price after the surcharge, independent of the
        // length cut.
        EXPECT_NEAR(frameLine->total / frameLine->qty, c.framePerMetre, 1e-12);
        // The cap sells at 1.00, so its unit price is the bare colour factor, for example 9.204 ÷
        // 7.8 = 1.18.
        EXPECT_NEAR(capLine->total / capLine->qty, c.framePerMetre / 7.8, 1e-12);
        EXPECT_NEAR(steelLine->total / steelLine->qty, 2.5, 1e-12);
        EXPECT_NEAR(glassLine->total / glassLine->qty, 30, 1e-12);
        // HN is 1 for this single sash, so the line total equals the handle's price.
        EXPECT_NEAR(handleLine->total, 8.5, 1e-12);
        // costs never carry the surcharge
        EXPECT_NEAR(*frameLine->cost / frameLine->qty, 4.5, 1e-12);
        EXPECT_NEAR(*capLine->cost / capLine->qty, 0.5, 1e-12);
    }
}

TEST(PriceProduct, PaneIsChargedAtLeastItsMinimumArea) {
    // a fixed light 452 × 552: light 324 × 424, pane 300 × 400 = 0.12 m²
    Input in;
    in.design = Design::single(452, 552, Opening::fixed);
    const Quote1 quote = in.price();
    const PriceLine *pane = lineNamed(quote, "4mm Float / 16 / 4mm Float · 300×400");
    ASSERT_TRUE(pane);
    // The pane of 0.12 m² is billed as 0.4 m², for the sale at 0.4 × 30 = 12 and for the cost at
    // 0.4 × 18 = 7.2. The name still shows the real size. The quantity can be compared exactly
    // because the minimum is taken over unchanged.
    EXPECT_EQ(pane->qty, 0.4);
    EXPECT_EQ(pane->unit, Unit::m2);
    EXPECT_NEAR(pane->total, 12, 1e-12);
    EXPECT_NEAR(*pane->cost, 7.2, 1e-12);
}

TEST(PriceProduct, PaneNameRoundsHalvesAwayFromZero) {
    // a fixed light 764.4 × 1063.5 has a pane of 612.4 × 911.5
    Input in;
    // Each side loses two frame faces of 64 and two glass gaps of 12, together 152. The width
    // 612.4 rounds down to 612, and the height 911.5 is the half that must go up to 912.
    in.design = Design::single(764.4, 1063.5, Opening::fixed);
    const Quote1 quote = in.price();
    EXPECT_TRUE(lineNamed(quote, "4mm Float / 16 / 4mm Float · 612×912"));
}

TEST(PriceProduct, PaneNameOfALengthBeyondAnyIntegerIsWrittenInFull) {
    // Such a design no longer reads from storage, but one can still be built in memory.
    Input in;
    in.design = Design::single(1e300, 1000, Opening::fixed);
    const Quote1 quote = in.price();
    // Searched by unit because the name is what is being tested; the pane is the line measured in
    // m² here.
    const auto pane = std::find_if(quote.lines.begin(), quote.lines.end(),
                                   [](const PriceLine &l) { return l.unit == Unit::m2; });
    ASSERT_NE(pane, quote.lines.end());
    const std::string prefix = "4mm Float / 16 / 4mm Float · ";
    ASSERT_EQ(pane->name.rfind(prefix, 0), 0u) << pane->name;
    const std::string size = pane->name.substr(prefix.size());
    // The height is 1000 - 152 = 848. The sign between the sizes takes more than one byte in
    // UTF-8, so it is searched for as a string and not as a single char.
    EXPECT_EQ(size.substr(size.find("×")), "×848");
    const std::string width = size.substr(0, size.find("×"));
    // 1e300 written out has 301 digits. The 152 mm taken off vanish in a double of that magnitude,
    // so the width still starts with 1.
    EXPECT_EQ(width.size(), 301u) << width;
    // Digits alone: no exponent, decimal point or minus sign, which a conversion through an
    // integer type or a short number format could bring in.
    EXPECT_EQ(width.find_first_not_of("0123456789"), std::string::npos) << width;
    EXPECT_EQ(width.front(), '1');
    EXPECT_EQ(quote.warnings, std::vector<std::string>{"too_large"});
}

TEST(PriceProduct, APaneWithoutGlassIsReportedOnTheSystemsGeometry) {
    // A turn sash of 259 mm beside a mullion has a glazing opening of 17 mm: no pane fits.
    Input in;
    // The sash gets 259 less the frame face of 64 and half the mullion face of 84, which is 153,
    // plus an overlap of 8 on both sides, so 169. Two sash faces of 76 leave the 17 mm, and the
    // glass gaps alone need 2 × 12 = 24. The warning names the leaf concerned, A1, while the two
    // fixed leaves pass.
    in.design = Design(778, 1400,
                       std::make_shared<const Division>(
                           "S1", SplitAxis::vertical,
                           std::vector<Part>{{259, leaf("A1", Opening::turnLeft)}, {259, leaf("A2", Opening::fixed)},
                                             {260, leaf("A3", Opening::fixed)}}));
    EXPECT_EQ(in.price().warnings, std::vector<std::string>{"field_too_small:A1"});
}

TEST(PriceProduct, PanesTakeTheirOwnGlassOrThePanel) {
    const GlassRef warm(false, 0.7, "g-warm", "4mm / 16 / 4mm / 16 / 4mm", 55, 33, 0.4);
    // The panel leaf carries a valid glass id as well, so the test can tell that the fill decides
    // before the id is looked up.
    const auto root = std::make_shared<const Division>(
        "S1", SplitAxis::vertical,
        std::vector<Part>{{400, leaf("A1", Opening::tiltTurnLeft, Fill::glass, "g-warm")},
                          {400, leaf("A2", Opening::fixed, Fill::glass, "g-gone")},
                          {500, leaf("A3", Opening::doorInRight, Fill::panel, "g-warm")}});
    Input in;
    in.design = Design(1300, 1400, root);
    // Without profiles the panes are the only lines, so the line index follows the order of the
    // leaves.
    in.profiles = {};
    in.glassById = {{"g-warm", warm}};
    const Quote1 quote = in.price();
    ASSERT_EQ(quote.lines.size(), 3u);
    // A1: its own glass; A2: an id the map lacks, so the position's glass; A3: a panel, whatever its id
    EXPECT_EQ(quote.lines[0].articleId, "g-warm");
    EXPECT_EQ(quote.lines[0].name.rfind("4mm / 16 / 4mm / 16 / 4mm · ", 0), 0u);
    EXPECT_NEAR(quote.lines[0].total, 55 * quote.lines[0].qty, 1e-12);
    EXPECT_EQ(quote.lines[1].articleId, "g-float");
    EXPECT_EQ(quote.lines[2].articleId, "demo-pn");
    EXPECT_EQ(quote.lines[2].name.rfind("Panel PVC 24 mm · ", 0), 0u);
    EXPECT_NEAR(quote.lines[2].total, 45 * quote.lines[2].qty, 1e-12);

    // without glasses by id every glass pane is priced with the position's glass
    in.glassById = {};
    // A1 still asks for g-warm, but with an empty map it falls back just as the unknown id of A2
    // does, without an error.
    const Quote1 plain = in.price();
    EXPECT_EQ(plain.lines[0].articleId, "g-float");
    EXPECT_EQ(plain.lines[1].articleId, "g-float");
    EXPECT_EQ(plain.lines[2].articleId, "demo-pn");
}

// Pieces of one profile are gathered into one line, so Sash 70 appears once for two sashes, but
// panes are not: two equal panes give two lines with the same name. Steel comes after the other
// profiles, and norm lines keep the order of the rule list.
TEST(PriceProduct, LinesFollowTheCutListThenPanesThenNorms) {
    const struct {
        const char *trace;
        Design design;
        std::vector<std::string> names;
    } cases[] = {
        {"two sashes on a mullion", twoSashes(),
         {"Frame 70", "Mullion 84", "Sash 70", "Bead 24", "Steel 1.5", "4mm Float / 16 / 4mm Float · 384×1112",
          "4mm Float / 16 / 4mm Float · 384×1112", "Hinge set", "Gasket"}},
        {"door with threshold",
         Design::single(1000, 2100, Opening::doorInRight).copyWith({.threshold = true}),
         {"Frame 70", "Threshold 20", "Sash 70", "Bead 24", "Steel 1.5", "4mm Float / 16 / 4mm Float · 712×1856",
          "Hinge set", "Gasket"}},
        {"coupled sashes",
         Design(1300, 1400,
                std::make_shared<const Division>(
                    "S1", SplitAxis::vertical,
                    std::vector<Part>{{650, leaf("A1", Opening::tiltTurnLeft)}, {650, leaf("A2", Opening::tiltTurnRight)}},
                    true, 0)),
         {"Frame 70", "Sash 70", "Bead 24", "Adapter 58", "Steel 1.5", "4mm Float / 16 / 4mm Float · 416×1112",
          "4mm Float / 16 / 4mm Float · 416×1112", "Hinge set", "Gasket"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        Input in;
        in.design = c.design;
        // Hinges stand before the gasket here, and the expected names end in that same order.
        in.norms = {norm(hinges(), "S"), norm(gasket(), "FL + ML + 2*SL")};
        const Quote1 quote = in.price();
        EXPECT_EQ(namesOf(quote), c.names);
        EXPECT_TRUE(quote.warnings.empty());
    }
}

// Sash and beads are part of the cut list but have no article here, so they add no line, no
// warning and nothing to the total. The cost stays known because it depends on the lines that
// exist, not on the roles that were dropped.
TEST(PriceProduct, RoleWithoutProfileArticleIsLeftOutSilently) {
    Input in;
    in.profiles = {{PieceRole::frame, frameProfile()}, {PieceRole::reinforcement, steelProfile()}};
    const Quote1 quote = in.price();
    EXPECT_EQ(namesOf(quote), (std::vector<std::string>{"Frame 70", "Steel 1.5", "4mm Float / 16 / 4mm Float · 712×912"}));
    EXPECT_TRUE(quote.warnings.empty());
    EXPECT_TRUE(quote.cost.has_value());
}

// With an opening family, N is the number of leaves in that family, left-hand and right-hand
// together. A count of zero skips the rule without a warning, and a name that is no family counts
// zero leaves in the same way.
TEST(PriceProduct, NormOpeningFamilyCountsItsLeaves) {
    // Prices a design with a single hinge rule whose quantity is N, so the line's quantity shows
    // the leaf count directly.
    const auto tiltTurns = [](const Design &design, std::optional<std::string> family) {
        Input in;
        in.design = design;
        in.profiles = {};
        in.norms = {norm(hinges(), "N", std::nullopt, std::move(family))};
        return in.price();
    };
    const Design mixed =
        Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight, Opening::fixed}, 1800, 1400);
    const Quote1 two = tiltTurns(mixed, "tilt_turn");
    const PriceLine *line = lineNamed(two, "Hinge set");
    ASSERT_TRUE(line);
    // Two of the three leaves are tilt-and-turn; the fixed one does not count. The hinges' 5 %
    // waste makes it 2.1.
    EXPECT_NEAR(line->qty, 2 * 1.05, 1e-12);

    const struct {
        const char *trace;
        Design design;
        std::optional<std::string> family;
    } skipped[] = {
        {"a fixed window has no tilt-and-turn leaf", Design::single(1000, 1200, Opening::fixed), "tilt_turn"},
        {"an empty family names no leaf", mixed, ""},
        {"an opening name is not a family", mixed, "tiltTurnLeft"},
        {"families are matched exactly", mixed, "Tilt_Turn"},
    };
    for (const auto &c : skipped) {
        SCOPED_TRACE(c.trace);
        const Quote1 quote = tiltTurns(c.design, c.family);
        EXPECT_FALSE(lineNamed(quote, "Hinge set"));
        EXPECT_TRUE(quote.warnings.empty());
    }
}

// A rule gives a line when its condition is blank or not zero and its quantity is above zero;
// otherwise it is skipped and is not a warning. For two sashes 1 + S is 3, with 5 % waste 3.15,
// while 1 - S is -1 and gives nothing.
TEST(PriceProduct, NormQuantityAndConditions) {
    const struct {
        const char *trace;
        Design design;
        NormRule rule;
        std::optional<double> qty; // none: no line
    } cases[] = {
        {"1 + S with 5 % waste on two sashes", twoSashes(), norm(hinges(), "1 + S"), 3.15},
        {"HN on a design without handles", Design::single(1000, 1200, Opening::fixed), norm(handle(), "HN"),
         std::nullopt},
        {"a negative result gives no line", twoSashes(), norm(handle(), "1 - S"), std::nullopt},
        {"a blank condition applies", twoSashes(), norm(handle(), "2", " \t "), 2},
        {"an empty condition applies", twoSashes(), norm(handle(), "2", ""), 2},
        {"no-break spaces are blank too", twoSashes(), norm(handle(), "2", "\xC2\xA0 \xE2\x80\x83"), 2},
        {"a true condition applies", twoSashes(), norm(handle(), "2", "W > 1000"), 2},
        {"a condition of 0 skips", twoSashes(), norm(handle(), "2", "W > 2000"), std::nullopt},
        {"a condition may use Q", twoSashes(), norm(handle(), "Q", "Q >= 3"), 3},
        {"Q is the position's quantity", twoSashes(), norm(handle(), "Q * S"), 6},
        {"N with its family", twoSashes(), norm(handle(), "N * 2", std::nullopt, "tilt_turn"), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        Input in;
        in.design = c.design;
        in.profiles = {};
        // A quantity other than 1 makes Q visible: Q * S becomes 3 × 2 = 6, and the condition Q >=
        // 3 just holds.
        in.qty = 3;
        in.norms = {c.rule};
        const Quote1 quote = in.price();
        const PriceLine *line = lineNamed(quote, c.rule.article.name);
        EXPECT_TRUE(quote.warnings.empty());
        // Checks presence both ways. The lookup goes by the article's name because the panes still
        // produce lines of their own even when the rule gives none.
        ASSERT_EQ(line != nullptr, c.qty.has_value());
        if (line) {
            EXPECT_NEAR(line->qty, *c.qty, 1e-12);
            EXPECT_EQ(line->unit, c.rule.article.unit);
            EXPECT_EQ(line->articleId, c.rule.article.id);
        }
    }
}

// A rule that fails leaves one warning, made of norm, the article's code and the message, and no
// line. N is known to the quantity only: with the family tilt_turn the quantity N would work, so
// that warning comes from the condition. A blank quantity is an error although a blank condition
// counts as true, and a function name is reported in lower case.
TEST(PriceProduct, FailingNormFormulaBecomesAWarningAndPricingGoesOn) {
    const struct {
        const char *trace;
        NormRule rule;
        const char *warning;
    } cases[] = {
        {"unknown variable", norm(gasket(), "X"), "norm:D-GOM:Unknown variable X"},
        {"N without an opening family", norm(gasket(), "N"), "norm:D-GOM:Unknown variable N"},
        {"N in a condition, even with a family", norm(gasket(), "N", "N > 0", "tilt_turn"),
         "norm:D-GOM:Unknown variable N"},
        {"empty quantity", norm(gasket(), ""), "norm:D-GOM:Empty formula"},
        {"blank quantity is not trimmed away", norm(gasket(), "   "), "norm:D-GOM:Empty formula"},
        {"parse error", norm(gasket(), "W +"), "norm:D-GOM:Unexpected end"},
        {"parse error in the condition", norm(gasket(), "1", "W >"), "norm:D-GOM:Unexpected end"},
        {"division by zero", norm(gasket(), "5 / (S - S)"), "norm:D-GOM:Division by zero"},
        {"no finite number", norm(gasket(), "sqrt(-1)"), "norm:D-GOM:Result is not a number"},
        {"unknown function", norm(gasket(), "FOO(1)"), "norm:D-GOM:Unknown function foo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        Input in;
        in.design = twoSashes();
        // The valid rule stands after the failing one, so its line proves that the loop goes on: S
        // = 2 with 5 % waste gives 2.1.
        in.norms = {c.rule, norm(hinges(), "S")};
        const Quote1 quote = in.price();
        EXPECT_EQ(quote.warnings, std::vector<std::string>{c.warning});
        EXPECT_FALSE(lineNamed(quote, "Gasket"));
        const PriceLine *next = lineNamed(quote, "Hinge set");
        ASSERT_TRUE(next);
        EXPECT_NEAR(next->qty, 2.1, 1e-12);
        // a failed rule does not spoil the cost
        EXPECT_TRUE(quote.cost.has_value());
    }
}

// Codes from the design's validation come first, then the norm failures in the order of the rules.
// Equal codes are kept, so field_too_small:S1 stands there twice.
TEST(PriceProduct, ValidationCodesLeadTheWarnings) {
    Input in;
    in.design = Design::columns({Opening::tiltTurnLeft, Opening::fixed}, 299, 1400);
    in.norms = {norm(gasket(), "X"), norm(handle(), "Y")};
    const Quote1 quote = in.price();
    EXPECT_EQ(quote.warnings, (std::vector<std::string>{"too_small", "field_too_small:S1", "field_too_small:S1",
                                                        "norm:D-GOM:Unknown variable X",
                                                        "norm:a-handle:Unknown variable Y"}));
    // the design is priced all the same
    EXPECT_TRUE(lineNamed(quote, "Frame 70"));
}

// A design that is just a shutter gives no pieces, lines or norm results, but its cost is a known
// 0 and not an absent value. Validation still runs: a width of 250 is reported as too small, 1200
// is not.
TEST(PriceProduct, ShutterOnlyDesignHasNoLinesAndCostZero) {
    const Shutter shutter(false, "right", ShutterMount::top, 200, ShutterDrive::strap, std::nullopt, std::nullopt);
    for (const double width : {1200.0, 250.0}) {
        SCOPED_TRACE(width);
        Input in;
        in.design = Design::shutterAlone(shutter, width, 1400);
        // One rule would give a line and the other a warning; neither appears, which shows that
        // norms are not evaluated for such a design.
        in.norms = {norm(handle(), "1"), norm(gasket(), "X")};
        const Quote1 quote = in.price();
        EXPECT_TRUE(quote.lines.empty());
        EXPECT_EQ(quote.total, 0);
        ASSERT_TRUE(quote.cost.has_value());
        EXPECT_EQ(*quote.cost, 0);
        EXPECT_TRUE(quote.construction.pieces().empty());
        EXPECT_EQ(quote.warnings, width < 300 ? std::vector<std::string>{"too_small"} : std::vector<std::string>{});
    }
}

TEST(PriceProduct, OnlyTotalAndCostAreRoundedToCents) {
    // line totals 10.005 and 0.001: 10.006 × 100 = 1000.6, rounded 1001
    Input in;
    in.profiles = {};
    // Price, cost and minimum area of 0 make the pane a line with total 0, so that the sums
    // consist of the norm articles alone.
    in.glass = GlassRef(false, 1.1, "g-free", "Free", 0, 0, 0);
    in.norms = {norm(article("a-1", "One", Unit::pcs, 10.005, 10.005), "1"),
                norm(article("a-2", "Two", Unit::pcs, 0.001, 0.001), "1")};
    const Quote1 quote = in.price();
    // The free pane comes first, which is why the norm lines are at index 1 and 2.
    ASSERT_EQ(quote.lines.size(), 3u);
    EXPECT_EQ(quote.lines[1].total, 10.005);
    EXPECT_EQ(quote.lines[2].total, 0.001);
    EXPECT_EQ(quote.total, 10.01);
    EXPECT_EQ(quote.cost, 10.01);

    // a sum that is a decimal half cent rounds away from zero
    in.norms = {norm(article("a-1", "One", Unit::pcs, 1.005, 1.005), "1")};
    // The double nearest to 1.005 lies slightly below it, and multiplied by 100 it gives just
    // under 100.5. Rounding that product directly would return 1.00, so the rounding has to treat
    // the sum as the decimal it stands for.
    EXPECT_EQ(in.price().total, 1.01);
}

// One line without a cost makes the quote's cost absent, rather than a sum that is too low. Only
// articles that end up in a line count: a skipped or failed norm, an unused role or a panel that
// no leaf uses leaves the cost known.
TEST(PriceProduct, CostIsWholeOrNone) {
    const ArticleRef noCost = article("a-free", "Screws", Unit::pack, 3, std::nullopt);
    const struct {
        const char *trace;
        std::map<PieceRole, ArticleRef> profiles;
        GlassRef glass;
        GlassRef panel;
        Design design;
        std::vector<NormRule> norms;
        bool costKnown;
    } cases[] = {
        {"everything has a cost", fullProfiles(), kFloat, kPanel, twoSashes(), {norm(handle(), "HN")}, true},
        {"a norm article without cost", fullProfiles(), kFloat, kPanel, twoSashes(), {norm(noCost, "4")}, false},
        {"a skipped norm does not count", fullProfiles(), kFloat, kPanel, twoSashes(),
         {norm(noCost, "4", "W > 5000"), norm(noCost, "0"), norm(noCost, "1", std::nullopt, "door")}, true},
        {"a failed norm does not count", fullProfiles(), kFloat, kPanel, twoSashes(), {norm(noCost, "X")}, true},
        {"a profile without cost", {{PieceRole::frame, article("a-frame", "Frame 70", Unit::m, 7.8, std::nullopt)}},
         kFloat, kPanel, twoSashes(), {}, false},
        {"a profile of an unused role without cost", {{PieceRole::transom, noCost}}, kFloat, kPanel, twoSashes(), {},
         true},
        {"a glass without cost", fullProfiles(), GlassRef(false, 1.1, "g", "Float", 30, std::nullopt, 0.4), kPanel,
         twoSashes(), {}, false},
        {"a panel without cost, not used", fullProfiles(), kFloat,
         GlassRef(false, std::nullopt, "p", "Panel", 45, std::nullopt, 0.3), twoSashes(), {}, true},
        {"a panel without cost, used", fullProfiles(), kFloat,
         GlassRef(false, std::nullopt, "p", "Panel", 45, std::nullopt, 0.3),
         Design(1000, 2100, leaf("A1", Opening::doorInLeft, Fill::panel)), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        Input in;
        in.profiles = c.profiles;
        in.glass = c.glass;
        in.panel = c.panel;
        in.design = c.design;
        in.norms = c.norms;
        const Quote1 quote = in.price();
        EXPECT_EQ(quote.cost.has_value(), c.costKnown);
        // An unknown cost must not affect the selling price.
        EXPECT_GT(quote.total, 0);
    }
}

// The total stays that of one unit, and qty reaches the price only through Q in a norm formula.
// Neither rule here uses Q, so quantities, total and cost are equal for 1 and 5.
TEST(PriceProduct, PriceIsPerUnitWhateverTheQuantity) {
    Input in;
    in.design = twoSashes();
    in.norms = {norm(hinges(), "1 + S"), norm(handle(), "HN")};
    in.qty = 1;
    const Quote1 one = in.price();
    in.qty = 5;
    const Quote1 five = in.price();
    EXPECT_EQ(one.total, five.total);
    EXPECT_EQ(one.cost, five.cost);
    ASSERT_EQ(one.lines.size(), five.lines.size());
    // Exact comparison is right because both runs do the same arithmetic on the same inputs.
    for (std::size_t i = 0; i < one.lines.size(); ++i) EXPECT_EQ(one.lines[i].qty, five.lines[i].qty);
}

} // namespace
} // namespace tesmaro
