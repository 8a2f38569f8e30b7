// The engine names cut pieces in fixed Albanian words; the workshop's papers and the order page
// show them in the interface's language.
#include "features/production/cut_labels.h"

#include "engine/construction.h"
#include "tests/engine/design_builders.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

struct CutLabelCase {
    Lang lang;
    const char *label;
    const char *shown;
};

void PrintTo(const CutLabelCase &c, std::ostream *os) { *os << c.lang.code().toStdString() << ' ' << c.label; }

class CutLabelWords : public ::testing::TestWithParam<CutLabelCase> {};

TEST_P(CutLabelWords, AreInTheLanguageAndIdsStay) {
    const CutLabelCase &c = GetParam();
    EXPECT_EQ(CutLabels::shown(c.label, S(c.lang)), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Production, CutLabelWords,
    ::testing::Values(CutLabelCase{Lang::sq, "P1/2 · A1 · Krah · lart", "P1/2 · A1 · Krah · lart"},
                      CutLabelCase{Lang::en, "P1/2 · A1 · Krah · lart", "P1/2 · A1 · Sash · top"},
                      CutLabelCase{Lang::sr, "P1/2 · A1 · Krah · lart", "P1/2 · A1 · Krilo · gore"},
                      CutLabelCase{Lang::en, "P3 · Rama · poshtë", "P3 · Frame · bottom"},
                      CutLabelCase{Lang::sr, "P3 · A2 · Llajsne · djathtas", "P3 · A2 · Lajsna · desno"},
                      CutLabelCase{Lang::en, "P1 · Mbajtëse vertikale D1", "P1 · Mullion D1"},
                      CutLabelCase{Lang::sr, "P1 · Mbajtëse horizontale D2", "P1 · Horizontalna prečka D2"},
                      CutLabelCase{Lang::en, "P1 · Armaturë · A1 · Krah · majtas", "P1 · Reinforcement · A1 · Sash · left"},
                      CutLabelCase{Lang::en, "P1 · Pragu", "P1 · Threshold"},
                      CutLabelCase{Lang::en, "P1 · Adapter · A2", "P1 · Adapter · A2"},
                      // A piece word of the engine alone is translated; other texts are kept.
                      CutLabelCase{Lang::en, "P1 · Ramat · lartë", "P1 · Ramat · lartë"}));

// Every name the engine gives, in a window with a mullion, a transom, sashes and a threshold,
// comes out without an Albanian word in English.
TEST(CutLabels, NoEngineWordIsLeftInEnglish) {
    using namespace testing;
    const Design window(2400, 1600,
                        columns("D1", {{1200, leaf("A1", Opening::tiltTurnLeft)},
                                       {1200, rows("D2", {{400, leaf("A2")}, {1200, leaf("A3", Opening::turnRight)}})}}),
                        true);
    const Construction construction = Construction::of(window, SystemGeometry());
    const QStringList albanian{QStringLiteral("Rama"),    QStringLiteral("Pragu"),    QStringLiteral("Krah"),
                               QStringLiteral("Llajsne"), QStringLiteral("Armaturë"), QStringLiteral("Mbajtëse"),
                               QStringLiteral("lart"),    QStringLiteral("poshtë"),   QStringLiteral("majtas"),
                               QStringLiteral("djathtas")};
    int named = 0;
    for (const Piece &piece : construction.pieces()) {
        const QString english = CutLabels::shown(piece.name, S(Lang::en));
        for (const QString &word : albanian) EXPECT_FALSE(english.contains(word)) << piece.name;
        EXPECT_EQ(CutLabels::shown(piece.name, S(Lang::sq)), QString::fromStdString(piece.name));
        ++named;
    }
    EXPECT_GT(named, 30);
}

} // namespace
} // namespace tesmaro
