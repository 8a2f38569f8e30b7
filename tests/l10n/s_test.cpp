/*
 * Checks the texts an S gives for its language: the picker t, which chooses among wordings passed
 * by the caller, and the methods that turn a status code, a problem code, a count or an address
 * into words. The picker's main cases run as parameters, while the code and count tests loop over
 * tables that hold the expected wordings. Expected texts are read as UTF-8, and optional wordings
 * keep "not passed" apart from "empty", a difference the picker's answer depends on.
 */
#include "l10n/s.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace tesmaro {
namespace {

using Text = std::optional<QString>;

QString utf8(const char *text) { return QString::fromUtf8(text); }
// The null check has to come first: QString::fromUtf8(nullptr) gives a null QString, which would
// make the optional hold a value, and a wording that is not passed would look like an empty one.
Text opt(const char *text) { return text == nullptr ? std::nullopt : Text(QString::fromUtf8(text)); }

// One call of the picker; nullptr stands for a wording that is not passed.
struct PickCase {
    const char *what;
    Lang lang;
    // Besides being the German wording, this is the dictionary key for Italian and French when
    // their own wording is nullptr.
    const char *de;
    const char *it;
    const char *fr;
    const char *expected;
};

// GoogleTest prints a parameter through this, so a failure shows the name of the case instead of
// the bytes of its pointers.
void PrintTo(const PickCase &c, std::ostream *os) { *os << c.what; }

class Pick : public ::testing::TestWithParam<PickCase> {};

TEST_P(Pick, ChoosesTheWordingOrItsFallback) {
    const auto &c = GetParam();
    const S s(c.lang);
    const QString picked = s.t(utf8("Zbritja"), utf8("Discount"), utf8("Popust"), opt(c.de), opt(c.it), opt(c.fr));
    EXPECT_EQ(picked, utf8(c.expected));
    // Ties _t to t: both have to give the same text for every case, so a change to the fallback of
    // one must hold for the other.
    EXPECT_EQ(s._t(utf8("Zbritja"), utf8("Discount"), utf8("Popust"), opt(c.de), opt(c.it), opt(c.fr)), picked);
}

// For Italian and French the passed wording comes first, then the dictionary entry under the
// German wording, then English. With "Rabatt" as German, a passed "Ribasso" wins, nullptr gives
// "Sconto" from the dictionary, and "Preisnachlass", which is no key, ends at "Discount". An empty
// wording counts as passed and stops the search. Keys are compared as written, so "Gesamt" gives
// "Total" but "gesamt" falls through to English. German that is not passed goes straight to
// English, even when Italian and French are there.
INSTANTIATE_TEST_SUITE_P(
    Languages, Pick,
    ::testing::Values(PickCase{"sq", Lang::sq, "Rabatt", "Sconto", "Remise", "Zbritja"},
                      PickCase{"en", Lang::en, nullptr, nullptr, nullptr, "Discount"},
                      PickCase{"sr", Lang::sr, nullptr, nullptr, nullptr, "Popust"},
                      PickCase{"de given", Lang::de, "Rabatt", nullptr, nullptr, "Rabatt"},
                      PickCase{"de absent falls back to English", Lang::de, nullptr, "Sconto", "Remise", "Discount"},
                      PickCase{"de empty stays empty", Lang::de, "", nullptr, nullptr, ""},
                      PickCase{"it from the dictionary", Lang::it, "Rabatt", nullptr, nullptr, "Sconto"},
                      PickCase{"it not a key gives English", Lang::it, "Preisnachlass", nullptr, nullptr, "Discount"},
                      PickCase{"it passed wins over the dictionary", Lang::it, "Rabatt", "Ribasso", nullptr,
                               "Ribasso"},
                      PickCase{"it empty stays empty", Lang::it, "Rabatt", "", nullptr, ""},
                      PickCase{"it without German gives English", Lang::it, nullptr, nullptr, "Remise", "Discount"},
                      PickCase{"fr from the dictionary", Lang::fr, "Gesamt", nullptr, nullptr, "Total"},
                      PickCase{"fr keys match case exactly", Lang::fr, "gesamt", nullptr, nullptr, "Discount"},
                      PickCase{"fr keys match punctuation exactly", Lang::fr, "MwSt", nullptr, nullptr, "Discount"},
                      PickCase{"fr passed wins", Lang::fr, "Gesamt", nullptr, "Somme", "Somme"},
                      PickCase{"fr empty German is no key", Lang::fr, "", nullptr, nullptr, "Discount"},
                      PickCase{"it with special characters", Lang::it, "Angebot Nr.", nullptr, nullptr, "Offerta n."},
                      PickCase{"fr with special characters", Lang::fr, "Antrieb", nullptr, nullptr, "Manœuvre"}));

// An empty Albanian or Serbian wording is not replaced by one of the others, so "x" and "y" must
// not appear. QString treats null and empty as equal, so these comparisons accept either.
TEST(Pick, EmptyWordingsOfTheInterfaceLanguagesStayEmpty) {
    EXPECT_EQ(S(Lang::sq).t(QString(), utf8("x"), utf8("y")), QString());
    EXPECT_EQ(S(Lang::sr).t(utf8("x"), utf8("y"), QString()), QString());
}

// Plain literals convert to the parameters without a wrapper, and wordings left off at the end
// count as not passed. The first call therefore still reaches the dictionary: "Gesamt" leads to
// "Totale".
TEST(Pick, TakesLiteralsInline) {
    EXPECT_EQ(S(Lang::it).t("Totali", "Total", "Ukupno", "Gesamt"), QStringLiteral("Totale"));
    EXPECT_EQ(S(Lang::sr).t("Ruaj", "Save", "Sačuvaj"), utf8("Sačuvaj"));
}

TEST(S, FallbackIsAlbanian) {
    EXPECT_EQ(S::fallback().lang(), Lang::sq);
    // The right side is a newly built S, so equality has to go by language and not by object.
    EXPECT_TRUE(S::fallback() == S(Lang::sq));
    EXPECT_FALSE(S(Lang::en) == S(Lang::sr));
}

// Shared by the status and problem tables. There is no column for German, Italian or French
// because the tests expect the English text for them.
struct CodedCase {
    const char *code;
    const char *sq;
    const char *en;
    const char *sr;
};

TEST(QuoteStatus, NamesEveryStatusAndGivesEnglishToDocumentLanguages) {
    const CodedCase rows[] = {
        {"draft", "Draft", "Draft", "Nacrt"},
        {"sent", "Dërguar", "Sent", "Poslato"},
        {"viewed", "Parë", "Viewed", "Viđeno"},
        {"accepted", "Aprovuar", "Approved", "Odobreno"},
        {"rejected", "Refuzuar", "Rejected", "Odbijeno"},
        {"expired", "Skaduar", "Expired", "Isteklo"},
        {"converted", "Në prodhim", "In production", "U proizvodnji"},
    };
    for (const auto &r : rows) {
        // The expectations below are the same lines for every row, so the trace is what tells
        // which code failed.
        SCOPED_TRACE(r.code);
        EXPECT_EQ(S(Lang::sq).quoteStatus(utf8(r.code)), utf8(r.sq));
        EXPECT_EQ(S(Lang::en).quoteStatus(utf8(r.code)), utf8(r.en));
        EXPECT_EQ(S(Lang::sr).quoteStatus(utf8(r.code)), utf8(r.sr));
        for (const Lang lang : {Lang::de, Lang::it, Lang::fr}) {
            EXPECT_EQ(S(lang).quoteStatus(utf8(r.code)), utf8(r.en));
        }
    }
}

// An unknown code has no fallback wording in any of the three languages tried here: the caller
// gets its own text back, which keeps a status without a name visible.
TEST(QuoteStatus, AnUnknownCodeIsReturnedUnchanged) {
    EXPECT_EQ(S(Lang::sq).quoteStatus(utf8("archived")), utf8("archived"));
    EXPECT_EQ(S(Lang::en).quoteStatus(utf8("Draft")), utf8("Draft"));
    EXPECT_EQ(S(Lang::sr).quoteStatus(QString()), QString());
}

TEST(OrderStatus, NamesEveryStatus) {
    const CodedCase rows[] = {
        {"new", "E re", "New", "Novo"},
        {"materials", "Materiali", "Materials", "Materijal"},
        {"cutting", "Prerja", "Cutting", "Sečenje"},
        {"welding", "Saldimi", "Welding", "Varenje"},
        {"cleaning", "Pastrimi", "Cleaning", "Čišćenje"},
        {"assembly", "Montimi i mekanizmave", "Assembly", "Okovi"},
        {"beads", "Prerja e llajsneve", "Bead cutting", "Sečenje lajsni"},
        {"glazing", "Xhami", "Glazing", "Staklo"},
        {"ready", "Gati", "Ready", "Spremno"},
        {"installing", "Në montim", "Installing", "Montaža"},
        {"done", "Përfunduar", "Done", "Završeno"},
        {"cancelled", "Anuluar", "Cancelled", "Otkazano"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(S(Lang::sq).orderStatus(utf8(r.code)), utf8(r.sq));
        EXPECT_EQ(S(Lang::en).orderStatus(utf8(r.code)), utf8(r.en));
        EXPECT_EQ(S(Lang::sr).orderStatus(utf8(r.code)), utf8(r.sr));
        // German stands here for the languages without a status wording of their own; it gets the
        // English one.
        EXPECT_EQ(S(Lang::de).orderStatus(utf8(r.code)), utf8(r.en));
    }
    EXPECT_EQ(S(Lang::en).orderStatus(utf8("paused")), utf8("paused"));
}

// The lookup uses only what stands before the first colon: "norm:3" and "norm:3:x" are both looked
// up as "norm" and give the same sentence, and nothing of the suffix reaches the text. A code
// without a colon, such as "too_small", is looked up whole.
TEST(Problem, NamesEveryProblemByItsPartBeforeTheColon) {
    const CodedCase rows[] = {
        {"too_small", "Produkti është shumë i vogël.", "The product is too small.", "Proizvod je premali."},
        {"too_large", "Produkti është shumë i madh për këtë sistem.", "Too large for this system.",
         "Prevelik za ovaj sistem."},
        {"parts_do_not_add_up:S1", "Pjesët nuk e mbushin masën e plotë.", "Parts do not add up to the full size.",
         "Delovi ne daju punu meru."},
        {"field_too_small:S1", "Një fushë është më e ngushtë se 250 mm.", "A field is narrower than 250 mm.",
         "Polje je uže od 250 mm."},
        {"norm:3", "Një formulë e normativës ka gabim.", "A norm formula has an error.",
         "Formula normativa ima grešku."},
        {"norm:3:x", "Një formulë e normativës ka gabim.", "A norm formula has an error.",
         "Formula normativa ima grešku."},
        {"adapter_needs_two_sashes:S1", "Adapteri kërkon dy krahë që hapen.", "An adapter needs two opening sashes.",
         "Adapter traži dva krila koja se otvaraju."},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(S(Lang::sq).problem(utf8(r.code)), utf8(r.sq));
        EXPECT_EQ(S(Lang::en).problem(utf8(r.code)), utf8(r.en));
        EXPECT_EQ(S(Lang::sr).problem(utf8(r.code)), utf8(r.sr));
        EXPECT_EQ(S(Lang::fr).problem(utf8(r.code)), utf8(r.en));
    }
}

// The suffix is dropped only when the part before the colon is known, so "other:1" comes back with
// its ":1". ":norm" has nothing before its colon and "Norm" differs in case, so both count as
// unknown.
TEST(Problem, AnUnknownCodeIsReturnedWhole) {
    EXPECT_EQ(S(Lang::en).problem(utf8("other:1")), utf8("other:1"));
    EXPECT_EQ(S(Lang::en).problem(utf8(":norm")), utf8(":norm"));
    EXPECT_EQ(S(Lang::en).problem(utf8("Norm:1")), utf8("Norm:1"));
}

// One piece is singular where the language tells it ("1 pc"); "copë" and "kom" serve every count.
TEST(Pieces, NumberAndTheWordOfTheLanguage) {
    // English takes the singular by size and not by sign: -1 gives "-1 pc", while 0 and 21 take
    // "pcs". German, Italian and French use the English words, and French follows the English rule
    // with them. Large counts are written without a thousands separator, as 12000 shows.
    const struct {
        Lang lang;
        qint64 count;
        const char *expected;
    } rows[] = {{Lang::sq, 3, "3 copë"},   {Lang::sq, 1, "1 copë"},   {Lang::en, 3, "3 pcs"},  {Lang::en, 1, "1 pc"},
                {Lang::en, -1, "-1 pc"},   {Lang::en, 21, "21 pcs"},  {Lang::sr, 3, "3 kom"},  {Lang::sr, 1, "1 kom"},
                {Lang::de, 3, "3 pcs"},    {Lang::it, 1, "1 pc"},     {Lang::fr, 3, "3 pcs"},  {Lang::fr, 1, "1 pc"},
                {Lang::en, 0, "0 pcs"},    {Lang::sr, -2, "-2 kom"},  {Lang::en, 12000, "12000 pcs"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(S(r.lang).pieces(r.count), utf8(r.expected));
    }
}

// The address goes into the sentence unchanged and is followed directly by the full stop.
TEST(CodeSent, SentenceWithTheAddress) {
    const QString address = utf8("ana@example.com");
    EXPECT_EQ(S(Lang::sq).codeSent(address), utf8("Ju dërguam një kod në ana@example.com."));
    EXPECT_EQ(S(Lang::en).codeSent(address), utf8("We sent a code to ana@example.com."));
    EXPECT_EQ(S(Lang::sr).codeSent(address), utf8("Poslali smo kod na ana@example.com."));
    // The three languages without a sentence of their own get the English one, as with the status
    // names.
    for (const Lang lang : {Lang::de, Lang::it, Lang::fr}) {
        EXPECT_EQ(S(lang).codeSent(address), utf8("We sent a code to ana@example.com."));
    }
}

} // namespace
} // namespace tesmaro
