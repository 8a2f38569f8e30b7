// What the palette lists for a query: actions, modules, customers and quotes, as pure data.
#include "features/palette/palette_filter.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

// Without a phone the field stays empty, as for Studio Finestra, so that a customer who can be
// found by name only is covered too.
Customer customer(const char *id, const char *name, std::optional<std::string> phone = std::nullopt) {
    return Customer{.id = id, .name = name, .phone = std::move(phone)};
}

// Passing std::nullopt for the customer gives a quote without one, which the filter shows as "No
// customer". The customer is taken by value, so the row keeps its own copy.
QuoteRow quote(const char *id, const char *number, const char *status, std::optional<Customer> who) {
    QuoteRow row;
    row.id = id;
    row.number = number;
    row.status = status;
    row.customer = std::move(who);
    return row;
}

// Must stay above kQuotes, which copies customers from it: within one file, such objects are
// initialised in the order they are written. Besnik Gashi has no quote, so a query for him yields
// a single section.
const std::vector<Customer> kCustomers = {
    customer("c1", "Arben Krasniqi", "+383 44 123 456"), customer("c2", "Drita Hoxha", "049 555 010"),
    customer("c3", "Studio Finestra"), customer("c4", "Besnik Gashi", "+383 45 777 888")};

// Between them the rows cover a quote with a customer, one without, and one whose stored number is
// a placeholder that is not shown as such.
const std::vector<QuoteRow> kQuotes = {
    quote("q1", "Q-0012", "sent", kCustomers[0]), quote("q2", "Q-0011", "draft", std::nullopt),
    quote("q3", "Q-0010", "accepted", kCustomers[2]), quote("q4", "OFFLINE", "draft", kCustomers[1])};

// "Header: text [hint]" per entry, in the order shown.
QStringList listed(const std::vector<PaletteSection> &sections) {
    QStringList lines;
    for (const PaletteSection &section : sections) {
        for (const PaletteSection::Entry &entry : section.entries) {
            QString line = section.header + QStringLiteral(": ") + entry.text;
            if (!entry.hint.isEmpty()) line += QStringLiteral(" [") + entry.hint + u']';
            lines << line;
        }
    }
    return lines;
}

struct FilterCase {
    const char *title;
    Lang lang;
    const char *query;
    std::vector<const char *> lines;
};

// GoogleTest finds this by its name and prints the title in its messages instead of the raw bytes
// of the struct.
void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.title; }

class PaletteFilterCases : public ::testing::TestWithParam<FilterCase> {};

// Compares the complete list, so an additional entry fails a case just as a missing one does. The
// texts are decoded as UTF-8 because the Albanian and Serbian ones go beyond ASCII.
TEST_P(PaletteFilterCases, ListsTheMatchingEntriesInOrder) {
    const FilterCase &c = GetParam();
    QStringList expected;
    for (const char *line : c.lines) expected << QString::fromUtf8(line);
    EXPECT_EQ(listed(PaletteFilter::sections(QString::fromUtf8(c.query), kCustomers, kQuotes, S(c.lang))), expected);
}

// The titles become the names of the tests, so they must be unique and made of letters, digits and
// underscores. Take "fin": it hits Finance, the "Fin" in Studio Finestra, and quote Q-0010 through
// that customer, whose status "accepted" is shown as "Approved".
INSTANTIATE_TEST_SUITE_P(
    Queries, PaletteFilterCases,
    ::testing::Values(
        FilterCase{"empty_query_new_quote_and_eight_modules",
                   Lang::en,
                   "",
                   {"Actions: New quote", "Go to: Dashboard", "Go to: Quotes", "Go to: Customers", "Go to: Production",
                    "Go to: Stock & purchasing", "Go to: Field", "Go to: Finance", "Go to: Catalogue"}},
        FilterCase{"blanks_are_an_empty_query",
                   Lang::en,
                   "   ",
                   {"Actions: New quote", "Go to: Dashboard", "Go to: Quotes", "Go to: Customers", "Go to: Production",
                    "Go to: Stock & purchasing", "Go to: Field", "Go to: Finance", "Go to: Catalogue"}},
        FilterCase{"new_offers_the_action_and_no_module", Lang::en, "new", {"Actions: New quote"}},
        FilterCase{"fin_offers_finance_and_no_action", Lang::en, "fin",
                   {"Go to: Finance", "Customers: Studio Finestra [New quote]", "Quotes: Q-0010 · Studio Finestra [Approved]"}},
        FilterCase{"trimmed_and_without_case", Lang::en, "  FINANCE ", {"Go to: Finance"}},
        FilterCase{"customer_by_part_of_the_phone", Lang::en, "555 0",
                   {"Customers: Drita Hoxha [New quote]"}},
        FilterCase{"customer_name_finds_its_quotes_too", Lang::en, "arben",
                   {"Customers: Arben Krasniqi [New quote]", "Quotes: Q-0012 · Arben Krasniqi [Sent]"}},
        FilterCase{"quote_without_customer_by_its_number", Lang::en, "0011",
                   {"Quotes: Q-0011 · No customer [Draft]"}},
        FilterCase{"quote_without_customer_not_by_no_customer", Lang::en, "no customer", {}},
        // A draft not numbered yet reads so, and is found by those words, not by the stored placeholder.
        FilterCase{"local_draft_by_its_missing_number", Lang::en, "no number",
                   {"Quotes: (no number yet) · Drita Hoxha [Draft]"}},
        FilterCase{"local_draft_not_by_its_placeholder", Lang::en, "offline", {}},
        FilterCase{"local_draft_in_serbian", Lang::sr, "bez broja",
                   {"Ponude: (još bez broja) · Drita Hoxha [Nacrt]"}},
        FilterCase{"albanian_texts", Lang::sq, "ofert",
                   {"Veprime: Ofertë e re", "Shko te: Oferta"}},
        FilterCase{"serbian_texts", Lang::sr, "pon",
                   {"Akcije: Nova ponuda", "Idi na: Ponude"}},
        FilterCase{"no_match_lists_nothing", Lang::en, "zzz", {}}),
    [](const auto &info) { return std::string(info.param.title); });

// The limit of six applies to each section separately: ten customers and ten quotes match, and six
// of each are listed. The quotes match only through their customer, as "M-1" does not contain
// "mira". The first six given are kept, with no sorting by the filter.
TEST(PaletteFilter, ATenCustomerMatchShowsTheFirstSixInTheOrderLoaded) {
    std::vector<Customer> customers;
    std::vector<QuoteRow> quotes;
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i);
        customers.push_back(Customer{.id = "c" + n, .name = "Mira " + n});
        // The temporary strings behind c_str() live until the end of this statement, long enough
        // for quote() to use them. The customer is copied, so it does not matter that the vector
        // may move its elements as it grows.
        quotes.push_back(quote(("q" + n).c_str(), ("M-" + n).c_str(), "sent", customers.back()));
    }
    const std::vector<PaletteSection> sections =
        PaletteFilter::sections(QStringLiteral("mira"), customers, quotes, S(Lang::en));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(listed({sections[0]}),
              (QStringList{"Customers: Mira 1 [New quote]", "Customers: Mira 2 [New quote]",
                           "Customers: Mira 3 [New quote]", "Customers: Mira 4 [New quote]",
                           "Customers: Mira 5 [New quote]", "Customers: Mira 6 [New quote]"}));
    ASSERT_EQ(sections[1].entries.size(), 6u);
    EXPECT_EQ(sections[1].entries.front().text, QStringLiteral("M-1 · Mira 1"));
    EXPECT_EQ(sections[1].entries.back().text, QStringLiteral("M-6 · Mira 6"));
}

TEST(PaletteFilter, EachEntryAnswersWhatItStandsFor) {
    const S s(Lang::en);
    const std::vector<PaletteSection> all = PaletteFilter::sections(QString(), kCustomers, kQuotes, s);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(std::get<QString>(all[0].entries[0].answer), QStringLiteral("new_quote"));
    // The answer of a module is its position in the full list, 0 for Dashboard up to 7 for
    // Catalogue.
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(std::get<int>(all[1].entries[static_cast<std::size_t>(index)].answer), index);
    }
    const std::vector<PaletteSection> found = PaletteFilter::sections(QStringLiteral("besnik"), kCustomers, kQuotes, s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::get<Customer>(found[0].entries[0].answer).id, "c4");
    const std::vector<PaletteSection> quotes = PaletteFilter::sections(QStringLiteral("q-0010"), kCustomers, kQuotes, s);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(std::get<QuoteRow>(quotes[0].entries[0].answer).id, "q3");
}

// A role that makes no quotes (production) is offered no "New quote", nor the customers whose
// entries start one; modules and quotes stay.
TEST(PaletteFilter, ARoleThatMakesNoQuotesIsOfferedNoneToStart) {
    const S s(Lang::en);
    const std::vector<PaletteSection> all = PaletteFilter::sections(QString(), kCustomers, kQuotes, s, false);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::get<int>(all[0].entries[0].answer), 0);
    EXPECT_TRUE(PaletteFilter::sections(QStringLiteral("besnik"), kCustomers, kQuotes, s, false).empty());
    const std::vector<PaletteSection> quotes = PaletteFilter::sections(QStringLiteral("q-0010"), kCustomers, kQuotes, s, false);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(std::get<QuoteRow>(quotes[0].entries[0].answer).id, "q3");
}

// The modules a role does not have are not offered, as the shell does not list them: production
// goes neither to the quotes with their totals nor to the finances it cannot read.
TEST(PaletteFilter, OnlyTheModulesOfTheRole) {
    const S s(Lang::en);
    // The role only labels the case; the filter is given nothing but the set of hidden modules.
    // For production, taking 1, 2 and 6 out of 0 to 7 leaves 0, 3, 4, 5 and 7, so the remaining
    // modules keep their index and are not renumbered. An 8 in the set has no entry to hide, which
    // is why sales is offered all eight.
    const struct {
        const char *role;
        QSet<int> hidden;
        std::vector<int> offered;
    } cases[] = {{"owner", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
                 {"production", {1, 2, 6, 8}, {0, 3, 4, 5, 7}},
                 {"partner", {3, 4, 6, 8}, {0, 1, 2, 5, 7}},
                 {"sales", {8}, {0, 1, 2, 3, 4, 5, 6, 7}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        std::vector<int> offered;
        for (const PaletteSection &section : PaletteFilter::sections(QString(), kCustomers, kQuotes, s, true, c.hidden)) {
            for (const auto &entry : section.entries) {
                // The "New quote" action is listed here as well, but its answer is a text, so it
                // is passed over and only module indices are collected.
                if (const int *module = std::get_if<int>(&entry.answer)) offered.push_back(*module);
            }
        }
        EXPECT_EQ(offered, c.offered);
    }
}

} // namespace
} // namespace tesmaro
