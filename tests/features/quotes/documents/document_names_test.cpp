// Names, units and numbers of quote documents in the document's own language: generated names
// translated again, typed names kept; the two-decimal figures and the brand colour.
#include "features/quotes/documents/document_names.h"

#include "engine/design.h"
#include "engine/opening.h"
#include "engine/shutter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace tesmaro {
namespace {

QuoteItem docNamesItem(const char *kind, int leaves, const char *name) {
    // The cast needs a count that is not negative, as a negative one would turn into a huge size.
    // The cases use 1 to 3.
    const std::vector<Opening> openings(static_cast<std::size_t>(leaves), Opening(Opening::fixed));
    // One leaf makes a single design 1200 wide, and more make equal columns of 1200 each, so two
    // leaves give a width of 2400. The number of fields in the design is what the names are
    // checked against.
    return QuoteItem{.id = "i-1",
                     .kind = kind,
                     .name = name,
                     .qty = 1,
                     .design = leaves == 1 ? Design::single(1200, 1400) : Design::columns(openings, 1200.0 * leaves, 1400)};
}

// The kind and field count of an item without a stored name, and the name expected in the given
// language.
struct AutoNameCase {
    const char *kind;
    int leaves;
    Lang lang;
    const char *name;
};
// Printed by googletest when a case fails, for example "window 2" followed by the language code.
void PrintTo(const AutoNameCase &c, std::ostream *os) { *os << c.kind << " " << c.leaves << " " << Lang(c.lang).code().toStdString(); }

class DocumentAutoName : public ::testing::TestWithParam<AutoNameCase> {};

// An empty stored name prints the automatic name of the document's language.
TEST_P(DocumentAutoName, InEverySixLanguages) {
    const AutoNameCase &c = GetParam();
    EXPECT_EQ(itemName(docNamesItem(c.kind, c.leaves, ""), S(c.lang)), QString::fromUtf8(c.name));
}

// The count is added from two fields on: a door with one field is "Door", with two "Door · 2
// fields". The fallback to a window keeps the count, so the empty kind with three fields still
// ends in "3 fusha".
INSTANTIATE_TEST_SUITE_P(
    Kinds, DocumentAutoName,
    ::testing::Values(
        AutoNameCase{"window", 2, Lang::sq, "Dritare · 2 fusha"}, AutoNameCase{"window", 2, Lang::en, "Window · 2 fields"},
        AutoNameCase{"window", 2, Lang::sr, "Prozor · 2 polja"}, AutoNameCase{"window", 2, Lang::de, "Fenster · 2 Felder"},
        AutoNameCase{"window", 2, Lang::it, "Finestra · 2 campi"}, AutoNameCase{"window", 2, Lang::fr, "Fenêtre · 2 champs"},
        AutoNameCase{"door", 1, Lang::sq, "Derë"}, AutoNameCase{"door", 1, Lang::en, "Door"},
        AutoNameCase{"door", 1, Lang::sr, "Vrata"}, AutoNameCase{"door", 1, Lang::de, "Tür"},
        AutoNameCase{"door", 1, Lang::it, "Porta"}, AutoNameCase{"door", 1, Lang::fr, "Porte"},
        AutoNameCase{"door", 2, Lang::en, "Door · 2 fields"},
        AutoNameCase{"balcony_door", 1, Lang::sq, "Derë ballkoni"}, AutoNameCase{"balcony_door", 1, Lang::en, "Balcony door"},
        AutoNameCase{"balcony_door", 1, Lang::sr, "Balkonska vrata"}, AutoNameCase{"balcony_door", 1, Lang::de, "Balkontür"},
        AutoNameCase{"balcony_door", 1, Lang::it, "Portafinestra"}, AutoNameCase{"balcony_door", 1, Lang::fr, "Porte-fenêtre"},
        AutoNameCase{"sliding", 1, Lang::sq, "Rrëshqitëse"}, AutoNameCase{"sliding", 1, Lang::en, "Sliding"},
        AutoNameCase{"sliding", 1, Lang::sr, "Klizna"}, AutoNameCase{"sliding", 1, Lang::de, "Schiebeelement"},
        AutoNameCase{"sliding", 1, Lang::it, "Scorrevole"}, AutoNameCase{"sliding", 1, Lang::fr, "Coulissant"},
        AutoNameCase{"fixed", 1, Lang::sq, "Fikse"}, AutoNameCase{"fixed", 1, Lang::en, "Fixed"},
        AutoNameCase{"fixed", 1, Lang::sr, "Fiksni"}, AutoNameCase{"fixed", 1, Lang::de, "Festelement"},
        AutoNameCase{"fixed", 1, Lang::it, "Fisso"}, AutoNameCase{"fixed", 1, Lang::fr, "Fixe"},
        AutoNameCase{"shutter", 1, Lang::sq, "Roletë"}, AutoNameCase{"shutter", 1, Lang::en, "Roller shutter"},
        AutoNameCase{"shutter", 1, Lang::sr, "Roletna"}, AutoNameCase{"shutter", 1, Lang::de, "Rollladen"},
        AutoNameCase{"shutter", 1, Lang::it, "Tapparella"}, AutoNameCase{"shutter", 1, Lang::fr, "Volet roulant"},
        // a shutter is never counted by fields
        AutoNameCase{"shutter", 3, Lang::en, "Roller shutter"},
        // a kind the documents do not know is a window
        AutoNameCase{"garage", 1, Lang::en, "Window"}, AutoNameCase{"", 3, Lang::sq, "Dritare · 3 fusha"}));

// A name as stored with the item and what a document in the given language must print for it.
struct StoredNameCase {
    const char *kind;
    int leaves;
    const char *stored;
    Lang lang;
    const char *printed;
};
void PrintTo(const StoredNameCase &c, std::ostream *os) { *os << c.stored << " → " << Lang(c.lang).code().toStdString(); }

class DocumentStoredName : public ::testing::TestWithParam<StoredNameCase> {};

// A stored name counts as generated when it equals the automatic name for the item's own kind and
// field count in one of the languages. It is then replaced by the automatic name in the document's
// language; otherwise it is printed unchanged.
TEST_P(DocumentStoredName, GeneratedNamesAreTranslatedTypedOnesKept) {
    const StoredNameCase &c = GetParam();
    EXPECT_EQ(itemName(docNamesItem(c.kind, c.leaves, c.stored), S(c.lang)), QString::fromUtf8(c.printed));
}

// The language a name was generated in is not given anywhere, so it has to be found by comparing.
// "Schiebeelement · 2 Felder" on a sliding item with two fields matches the German name and
// becomes "Sliding · 2 fields" in English. "Window · 3 fields" on an item with two fields matches
// nothing, so it stays in English even in an Albanian document.
INSTANTIATE_TEST_SUITE_P(
    Names, DocumentStoredName,
    ::testing::Values(StoredNameCase{"window", 2, "Window · 2 fields", Lang::sq, "Dritare · 2 fusha"},
                      StoredNameCase{"window", 2, "Kitchen", Lang::sq, "Kitchen"},
                      StoredNameCase{"window", 2, "Kitchen", Lang::de, "Kitchen"},
                      StoredNameCase{"window", 2, "Kitchen", Lang::fr, "Kitchen"},
                      // a name generated in German or French is recognised as well
                      StoredNameCase{"sliding", 2, "Schiebeelement · 2 Felder", Lang::en, "Sliding · 2 fields"},
                      StoredNameCase{"shutter", 1, "Volet roulant", Lang::sq, "Roletë"},
                      StoredNameCase{"balcony_door", 1, "Balkonska vrata", Lang::it, "Portafinestra"},
                      // the generated name of another field count is a typed name
                      StoredNameCase{"window", 2, "Window · 3 fields", Lang::sq, "Window · 3 fields"},
                      // the generated name of another kind is a typed name too
                      StoredNameCase{"window", 1, "Door", Lang::sq, "Door"},
                      // only an exact match counts
                      StoredNameCase{"window", 1, " Window", Lang::sq, " Window"},
                      StoredNameCase{"window", 1, "window", Lang::sq, "window"}));

// The stored kind and name of a service and the name a document in the given language must print.
struct ServiceNameCase {
    const char *kind;
    const char *stored;
    Lang lang;
    const char *printed;
};
void PrintTo(const ServiceNameCase &c, std::ostream *os) { *os << c.kind << " " << c.stored; }

class DocumentServiceName : public ::testing::TestWithParam<ServiceNameCase> {};

// Works like the item names, but compares the stored name with the names of the service's own
// kind, without any count.
TEST_P(DocumentServiceName, KindNamesAreTranslatedOthersKept) {
    const ServiceNameCase &c = GetParam();
    QuoteService service;
    service.kind = c.kind;
    service.name = c.stored;
    EXPECT_EQ(serviceName(service, S(c.lang)), QString::fromUtf8(c.printed));
}

// "Pose" is the French name of montim, so an English document prints "Installation". "Transport"
// is translated for the kind transport but kept for montim. An empty name stays empty here, unlike
// that of an item, which falls back to its automatic name.
INSTANTIATE_TEST_SUITE_P(
    Services, DocumentServiceName,
    ::testing::Values(ServiceNameCase{"transport", "Transport", Lang::sq, "Transporti"},
                      ServiceNameCase{"transport", "Transporti", Lang::it, "Trasporto"},
                      ServiceNameCase{"demontim", "Removal of old windows", Lang::sr, "Demontaža starih prozora"},
                      ServiceNameCase{"demontim", "Demontage der alten Fenster", Lang::fr, "Dépose des anciennes fenêtres"},
                      ServiceNameCase{"montim", "Montimi", Lang::de, "Montage"},
                      ServiceNameCase{"montim", "Pose", Lang::en, "Installation"},
                      ServiceNameCase{"montim", "Fitting and sealing", Lang::sq, "Fitting and sealing"},
                      ServiceNameCase{"montim", "Fitting and sealing", Lang::fr, "Fitting and sealing"},
                      // the kind "other" keeps its name, even when it reads as a kind's name
                      ServiceNameCase{"other", "Service", Lang::sq, "Service"},
                      ServiceNameCase{"other", "Transport", Lang::sq, "Transport"},
                      ServiceNameCase{"other", "", Lang::en, ""},
                      // a name of another kind is a typed name
                      ServiceNameCase{"montim", "Transport", Lang::sq, "Transport"},
                      ServiceNameCase{"transport", "", Lang::sq, ""}));

TEST(DocumentServiceKind, NamesInEverySixLanguages) {
    struct Row {
        const char *kind;
        // One name for each language in the order of Lang::index(): sq, en, sr, de, it, fr. A
        // further language needs another column in each row, or the lookup below would read past
        // the array.
        const char *names[6];
    };
    // The kind cleaning is not a known one and gets the same general names as other.
    const Row rows[] = {
        {"transport", {"Transporti", "Transport", "Transport", "Transport", "Trasporto", "Transport"}},
        {"demontim",
         {"Demontimi i dritareve të vjetra", "Removal of old windows", "Demontaža starih prozora",
          "Demontage der alten Fenster", "Smontaggio delle vecchie finestre", "Dépose des anciennes fenêtres"}},
        {"montim", {"Montimi", "Installation", "Montaža", "Montage", "Montaggio", "Pose"}},
        {"other", {"Shërbim", "Service", "Usluga", "Leistung", "Servizio", "Prestation"}},
        {"cleaning", {"Shërbim", "Service", "Usluga", "Leistung", "Servizio", "Prestation"}},
    };
    for (const Row &row : rows) {
        for (const Lang lang : Lang::values()) {
            // The kind is made a std::string first, since two plain character pointers cannot be
            // joined with a plus. The trace tells which of the thirty pairs failed.
            SCOPED_TRACE(std::string(row.kind) + " " + lang.code().toStdString());
            EXPECT_EQ(serviceKindName(S(lang), QString::fromUtf8(row.kind)), QString::fromUtf8(row.names[lang.index()]));
        }
    }
}

TEST(DocumentServiceUnit, TranslatedUnitsAndTheOthersAsStored) {
    struct Row {
        const char *unit;
        // The columns follow the same language order as the names of the service kinds.
        const char *printed[6];
    };
    // paushall and copë change with the language, while m2 gets its raised 2 in all of them. A
    // unit without a translation, such as ore, is printed exactly as stored, whatever the
    // language.
    const Row rows[] = {
        {"paushall", {"paushall", "lump sum", "paušal", "pauschal", "forfait", "forfait"}},
        {"copë", {"copë", "pcs", "kom", "Stk.", "pz.", "pce"}},
        {"m2", {"m²", "m²", "m²", "m²", "m²", "m²"}},
        {"m", {"m", "m", "m", "m", "m", "m"}},
        {"ore", {"ore", "ore", "ore", "ore", "ore", "ore"}},
    };
    for (const Row &row : rows) {
        for (const Lang lang : Lang::values()) {
            SCOPED_TRACE(std::string(row.unit) + " " + lang.code().toStdString());
            EXPECT_EQ(serviceUnit(QString::fromUtf8(row.unit), S(lang)), QString::fromUtf8(row.printed[lang.index()]));
        }
    }
}

// Unlike the amounts on the editor's cost line, which group thousands with a dot, these numbers
// run on without a separator: 1234.5 gives 1234,50.
TEST(DocumentNumber, TwoDecimalsWithACommaWithoutGrouping) {
    // 0.125 is held exactly in binary, so it is a true half, and 0,13 shows that it is rounded up
    // and not to the even digit, which would give 0,12. A value that rounds to zero loses its
    // sign, so -0.001 prints as 0,00 and not as -0,00.
    const std::pair<double, const char *> cases[] = {{0, "0,00"},       {1.4, "1,40"},      {1234.5, "1234,50"},
                                                     {0.125, "0,13"},   {0.994, "0,99"},    {-0.001, "0,00"},
                                                     {-2.5, "-2,50"},   {1234567.891, "1234567,89"}};
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(_u(value), QString::fromUtf8(text));
    }
}

TEST(DocumentBrand, SixHexDigitsElseTheDefault) {
    // Keeps a missing colour apart from an empty one; both must lead to the default.
    struct Case {
        std::optional<std::string> stored;
        // Written as alpha, red, green, blue, so the leading FF stands for an opaque colour.
        QRgb color;
    };
    // Leading # signs are optional and may repeat, and the case of the digits does not matter;
    // after them exactly six hex digits must remain. QColor by itself would also read "#123",
    // "red" and the eight-digit form with alpha, so handing it the stored text unchecked would
    // break these rows, which expect the default 0xFFE4521B.
    const Case cases[] = {
        {"#1a2B3c", 0xFF1A2B3C}, {"1A2B3C", 0xFF1A2B3C}, {"##0000ff", 0xFF0000FF}, {"#000000", 0xFF000000},
        {"#123", 0xFFE4521B},    {"#FF1A2B3C", 0xFFE4521B}, {"red", 0xFFE4521B},   {"#12345G", 0xFFE4521B},
        {"", 0xFFE4521B},        {std::nullopt, 0xFFE4521B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or("<none>"));
        CompanyInfo company;
        company.brandColor = c.stored;
        const QColor brand = _brand(company);
        // rgba() carries the real alpha, whereas rgb() reports an opaque colour in any case and
        // would hide a transparent one.
        EXPECT_EQ(brand.rgba(), c.color);
        EXPECT_EQ(brand.alpha(), 255);
    }
}

} // namespace
} // namespace tesmaro
