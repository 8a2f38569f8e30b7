// The automatic position name and the words of extension sides, shutter drives and mountings,
// in every language: Italian and French reach theirs through the German wording.
#include "features/configurator/page/position_names.h"

#include "engine/design.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

// Compares the words built from a language with tables of expected texts. The tests hand a
// function from S to text, together with six wordings, to expectNameWordings, which runs it once
// for each language and picks the expected entry by the language's index. These codes, the
// wordings and Lang must therefore share one order; the codes only label a failure. The position
// name depends on the kind and, from two fields on, on the number of fields, while sides, drives
// and mountings are plain lookups.
const char *const kNamesLangCodes[] = {"sq", "en", "sr", "de", "it", "fr"};

// Six wordings in the order of Lang.
struct NameWordings {
    // UTF-8 literals indexed by lang.index(): sq, en, sr, de, it, fr. A further language needs an
    // entry here and in the codes above, or the loop reads past the end.
    const char *of[6];
};

// Takes a function instead of a text because the wording has to be built anew for each language's
// S.
void expectNameWordings(const std::function<QString(const S &)> &word, const NameWordings &expected) {
    for (const Lang lang : Lang::values()) {
        SCOPED_TRACE(kNamesLangCodes[lang.index()]);
        // The expected literal is decoded as UTF-8, so that letters such as ë, č or ü compare
        // correctly with the QString.
        EXPECT_EQ(word(S(lang)), QString::fromUtf8(expected.of[lang.index()]));
    }
}

// Has a single field, so its name never carries a count. It also serves the kinds sliding and
// fixed, which shows that the word comes from the kind and not from the openings.
Design namesDoor() { return Design::single(1000, 2100, Opening::doorInLeft); }
Design namesThreeFields() {
    return Design::columns({Opening::tiltTurnLeft, Opening::fixed, Opening::tiltTurnRight}, 2400, 1400);
}
Design namesShutterOnly() { return Design::shutterAlone(Shutter(), 1200, 1500); }

// The design is held as a function and built inside the test body, so the parameter table itself
// constructs no designs.
struct PositionNameCase {
    const char *kind;
    Design (*design)();
    NameWordings name;
};
void PrintTo(const PositionNameCase &c, std::ostream *os) { *os << (*c.kind ? c.kind : "<empty>"); }

class AutoPositionName : public ::testing::TestWithParam<PositionNameCase> {};

TEST_P(AutoPositionName, NamesKindAndFields) {
    const PositionNameCase &c = GetParam();
    const Design design = c.design();
    expectNameWordings([&](const S &s) { return autoPositionName(s, QString::fromUtf8(c.kind), design); }, c.name);
}

// The inner braces fill the array inside NameWordings. The empty kind uses the door design and
// still reads as a window: an unknown kind is never worked out from the openings.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AutoPositionName,
    ::testing::Values(
        PositionNameCase{"door", namesDoor, {{"Derë", "Door", "Vrata", "Tür", "Porta", "Porte"}}},
        PositionNameCase{"window",
                 namesThreeFields,
                 {{"Dritare · 3 fusha", "Window · 3 fields", "Prozor · 3 polja", "Fenster · 3 Felder",
                   "Finestra · 3 campi", "Fenêtre · 3 champs"}}},
        // A kind the list does not know is named like a window.
        PositionNameCase{"balcony",
                 namesThreeFields,
                 {{"Dritare · 3 fusha", "Window · 3 fields", "Prozor · 3 polja", "Fenster · 3 Felder",
                   "Finestra · 3 campi", "Fenêtre · 3 champs"}}},
        PositionNameCase{"", namesDoor, {{"Dritare", "Window", "Prozor", "Fenster", "Finestra", "Fenêtre"}}},
        PositionNameCase{"balcony_door",
                 namesDoor,
                 {{"Derë ballkoni", "Balcony door", "Balkonska vrata", "Balkontür", "Portafinestra", "Porte-fenêtre"}}},
        PositionNameCase{"sliding", namesDoor, {{"Rrëshqitëse", "Sliding", "Klizna", "Schiebeelement", "Scorrevole", "Coulissant"}}},
        PositionNameCase{"fixed", namesDoor, {{"Fikse", "Fixed", "Fiksni", "Festelement", "Fisso", "Fixe"}}},
        // No German wording: German, Italian and French read the English one.
        PositionNameCase{"shutter",
                 namesShutterOnly,
                 {{"Roletë", "Roller shutter", "Roletna", "Roller shutter", "Roller shutter", "Roller shutter"}}}));

// Marks the border of the count: one field gives the bare word, two add the number.
TEST(AutoPositionNameCount, TwoLeavesAreTheFirstToCount) {
    const S en(Lang::en);
    EXPECT_EQ(autoPositionName(en, QStringLiteral("window"), Design::single(1300, 1400)), QStringLiteral("Window"));
    EXPECT_EQ(autoPositionName(en, QStringLiteral("window"),
                               Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400)),
              QStringLiteral("Window · 2 fields"));
}

// The side is the stored text and not an enum, so values outside the four known sides can be
// tested too.
struct ExtensionSideCase {
    const char *side;
    NameWordings word;
};
// The quotes make the empty side visible in the test output.
void PrintTo(const ExtensionSideCase &c, std::ostream *os) { *os << '"' << c.side << '"'; }

class ExtensionSide : public ::testing::TestWithParam<ExtensionSideCase> {};

TEST_P(ExtensionSide, NamesTheSide) {
    expectNameWordings([&](const S &s) { return extensionSide(s, QString::fromUtf8(GetParam().side)); }, GetParam().word);
}

// Shared by the side right and by the texts that match no side, which all have to give the same
// word.
constexpr NameWordings kNamesRightWord{{"djathtas", "right", "desno", "rechts", "destra", "droite"}};

// Right is the fallback. An empty side, an unknown one and "Bottom" with a capital all end there,
// so the match is sensitive to case and a misspelt side gives a wrong word rather than an error.
INSTANTIATE_TEST_SUITE_P(Sides, ExtensionSide,
                         ::testing::Values(ExtensionSideCase{"bottom", {{"poshtë", "below", "dole", "unten", "sotto", "en bas"}}},
                                           ExtensionSideCase{"top", {{"lart", "above", "gore", "oben", "sopra", "en haut"}}},
                                           ExtensionSideCase{"left", {{"majtas", "left", "levo", "links", "sinistra", "gauche"}}},
                                           ExtensionSideCase{"right", kNamesRightWord}, ExtensionSideCase{"", kNamesRightWord},
                                           ExtensionSideCase{"Bottom", kNamesRightWord}, ExtensionSideCase{"middle", kNamesRightWord}));

// Each drive has a German wording, so Italian and French show their own words here, unlike the
// roller shutter kind above, which stays English in all three.
TEST(ShutterDriveName, NamesEveryDriveInEveryLanguage) {
    const std::pair<ShutterDrive, NameWordings> cases[] = {
        {ShutterDrive::strap,
         {{"Me shirit (manual)", "Strap (manual)", "Traka (ručno)", "Gurtband (manuell)", "Cinghia (manuale)",
           "Sangle (manuel)"}}},
        {ShutterDrive::motor,
         {{"Motor me ndërprerës", "Motor with wall switch", "Motor sa prekidačem", "Motor mit Schalter",
           "Motore con interruttore", "Moteur avec interrupteur"}}},
        {ShutterDrive::remote,
         {{"Motor me telekomandë", "Motor with remote control", "Motor sa daljinskim", "Motor mit Funkfernbedienung",
           "Motore con telecomando", "Moteur avec télécommande"}}},
    };
    for (const auto &[drive, wordings] : cases) {
        SCOPED_TRACE(toString(drive));
        // The init capture copies the drive out of the structured binding into the lambda, which
        // then needs only S from the loop over the languages.
        expectNameWordings([drive = drive](const S &s) { return shutterDriveName(s, drive); }, wordings);
    }
}

TEST(ShutterMountName, NamesEveryMountingInEveryLanguage) {
    // The keys are the enum values themselves, so a mounting added to ShutterMount is covered only
    // once it gets a row here.
    const std::pair<ShutterMount, NameWordings> cases[] = {
        {ShutterMount::top,
         {{"Mbi dritare (kasetë)", "On the window (top box)", "Na prozoru (kutija)", "Aufsatzrollladen",
           "Cassonetto sopra la finestra", "Coffre sur la fenêtre"}}},
        {ShutterMount::facade,
         {{"E jashtme (kutia para murit)", "Facade (box in front of the wall)", "Spoljna (kutija ispred zida)",
           "Vorbaurollladen", "Cassonetto esterno (davanti al muro)", "Volet monobloc devant le mur"}}},
        {ShutterMount::wall,
         {{"E integruar në mur", "Built into the wall", "Ugradna u zid", "Unterputzrollladen", "Cassonetto a scomparsa",
           "Volet intégré dans le mur"}}},
    };
    for (const auto &[mount, wordings] : cases) {
        // Names the mounting in a failure; the language label is added inside the helper, so both
        // are shown together.
        SCOPED_TRACE(toString(mount));
        expectNameWordings([mount = mount](const S &s) { return shutterMountName(s, mount); }, wordings);
    }
}

} // namespace
} // namespace tesmaro
