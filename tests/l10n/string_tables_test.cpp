/*
 * Checks the translation tables against each other and against sample rows written out here. The
 * German wording is the key: the Italian and French lists are walked side by side by position, and
 * dictionaryIndex must lead from a key back to that position. Chosen raw rows are compared with
 * both lists, and the getter and opening-name tables must use German wordings that resolve to a
 * key. Inserting or reordering an entry shifts the positions expected here.
 */
#include "l10n/string_tables.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

QString tableText(const char *text) { return QString::fromUtf8(text); }

TEST(Dictionaries, HoldTheSame119GermanKeysInTheSameOrder) {
    const auto &italian = StringTables::italian();
    const auto &french = StringTables::french();
    // These sizes end the test on failure, because the loop below reads both lists with one
    // counter and must not run past the shorter one.
    ASSERT_EQ(italian.size(), 119);
    ASSERT_EQ(french.size(), 119);
    // A set drops repeats, so reaching 119 at the end proves that no German key occurs twice.
    QSet<QString> keys;
    for (qsizetype i = 0; i < italian.size(); ++i) {
        EXPECT_EQ(italian[i].first, french[i].first) << i;
        keys.insert(italian[i].first);
        EXPECT_EQ(StringTables::dictionaryIndex(italian[i].first), i);
    }
    EXPECT_EQ(keys.size(), 119);
    EXPECT_EQ(italian.front().first, tableText("Annehmen"));
    EXPECT_EQ(italian.back().first, tableText("ohne MwSt."));
}

struct EntryCase {
    int position;
    const char *de;
    const char *it;
    const char *fr;
};

TEST(Dictionaries, EntriesAreKeptCharacterForCharacter) {
    const EntryCase rows[] = {
        {0, "Annehmen", "Accetta", "Accepter"},
        {3, "Stulp", "Montante mobile", "Battement (semi-fixe)"},
        {16, "ZIEHEN ZUM DREHEN", "TRASCINA PER RUOTARE", "FAITES GLISSER POUR TOURNER"},
        {47, "Antrieb", "Azionamento", "Manœuvre"},
        {59, "Angebot angenommen. Vielen Dank!", "Offerta accettata. Grazie!", "Offre acceptée. Merci !"},
        {60, "Angebot Nr.", "Offerta n.", "Offre n°"},
        {70, "Maße in mm · Glas: Breite × Höhe · Ansicht von innen",
         "Misure in mm · vetro: larghezza × altezza · vista dall'interno",
         "Cotes en mm · vitrage : largeur × hauteur · vue de l'intérieur"},
        {114, "Stk.", "pz.", "pce"},
        {118, "ohne MwSt.", "senza IVA", "hors TVA"},
    };
    const auto dictionary = StringTables::dictionary();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.de);
        // One position is read from the raw rows and from both lists, so a list built in another
        // order fails even if its texts are right.
        const auto &entry = dictionary[static_cast<std::size_t>(r.position)];
        EXPECT_EQ(tableText(entry.de), tableText(r.de));
        EXPECT_EQ(tableText(entry.it), tableText(r.it));
        EXPECT_EQ(tableText(entry.fr), tableText(r.fr));
        EXPECT_EQ(StringTables::italian()[r.position].second, tableText(r.it));
        EXPECT_EQ(StringTables::french()[r.position].second, tableText(r.fr));
    }
}

TEST(Dictionaries, KeysMatchExactly) {
    EXPECT_GE(StringTables::dictionaryIndex(tableText("Gesamt")), 0);
    // Lookup neither folds case, trims spaces nor matches part of a key; a miss, including a null
    // string, gives -1.
    EXPECT_EQ(StringTables::dictionaryIndex(tableText("gesamt")), -1);
    EXPECT_EQ(StringTables::dictionaryIndex(tableText("Gesamt ")), -1);
    EXPECT_EQ(StringTables::dictionaryIndex(tableText("MwSt")), -1);
    EXPECT_EQ(StringTables::dictionaryIndex(QString()), -1);
}

// Italian and French of getters and opening names come from the dictionaries, so every German
// wording they carry must be a key.
TEST(Dictionaries, CoverEveryGermanWordingOfGettersAndOpenings) {
    for (const auto &g : StringTables::getters()) {
        // A getter may carry no German wording; those are skipped.
        if (g.wording.de != nullptr) {
            EXPECT_GE(StringTables::dictionaryIndex(tableText(g.wording.de)), 0) << g.name;
        }
    }
    ASSERT_EQ(StringTables::openingNames().size(), 13u);
    for (const auto &w : StringTables::openingNames()) {
        EXPECT_GE(StringTables::dictionaryIndex(tableText(w.de)), 0) << w.de;
    }
}

TEST(CodedTables, HoldEveryStatusAndProblem) {
    EXPECT_EQ(StringTables::quoteStatuses().size(), 7u);
    EXPECT_EQ(StringTables::orderStatuses().size(), 12u);
    EXPECT_EQ(StringTables::problems().size(), 6u);
}

} // namespace
} // namespace tesmaro
