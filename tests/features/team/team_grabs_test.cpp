// Pictures of the team page for a person to look at (at 759 and 760 px, the role picker and the
// invitation dialog, in both palettes), and where the card's controls stand at those widths.
#include "core/v_text.h"
#include "features/team/role_matrix.h"
#include "shared/v_label.h"
#include "tests/features/team/team_fixture.h"
#include "tests/shared/palette_scope.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Opens the filled team page in a fixed set of widths, palettes and languages and saves a picture
// of each, asserting next to it the geometry and texts that have to hold. Each test seeds the
// backend once with fill() and then calls open() for each variant, which builds a new page and
// screen over the same rows. The palette is in place before open(), so the page is built under it.
// The pictures are not compared with anything here: a test fails only through its assertions.
class TeamGrabs : public TeamScreenTest {
protected:
    // Seeds before open(), because the page reads its rows when it loads. The people differ on
    // purpose: one without access, and one with a long name and address that strain the layout.
    void fill() {
        addPerson(QStringLiteral("arta@example.com"), "Arta Krasniqi", QStringLiteral("admin"));
        addPerson(QStringLiteral("sali@example.com"), "Sali Gashi", QStringLiteral("sales"));
        addPerson(QStringLiteral("fatos@example.com"), "Fatos Lika", QStringLiteral("field"), false);
        addPerson(QStringLiteral("liridona.berisha-krasniqi@example.com"), "Liridona Berisha-Krasniqi e Gjatë", QStringLiteral("accountant"));
        (void)awaitTask(repo.rpcOnce<Json>(QStringLiteral("invite_member"),
                                       {{"p_company", cid}, {"p_email", "drita@example.com"}, {"p_role", "production"}}));
    }
};

TEST_F(TeamGrabs, ThePageAtBothSidesOfTheNarrowWidth) {
    fill();
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        // The two widths are literals while the branch below follows TeamPage::kNarrowWidth. They
        // must lie on either side of it: with a limit of 800, say, both would take the narrow
        // branch and the wide layout would go unchecked.
        for (const int width : {759, 760}) {
            open(width, 1500);
            MemberCard *arta = card(QStringLiteral("Arta Krasniqi"));
            ASSERT_NE(arta, nullptr);
            const QRect identity = arta->identity()->geometry();
            const QRect controls = arta->controls()->geometry();
            if (width < TeamPage::kNarrowWidth) {
                EXPECT_TRUE(arta->narrow());
                // QRect::bottom() is top + height - 1, so controls that begin on the identity's
                // last pixel row still pass.
                EXPECT_GE(controls.top(), identity.bottom());
            } else {
                EXPECT_FALSE(arta->narrow());
                EXPECT_GE(controls.left(), identity.right());
                // Being to the right is not enough: the controls must also start above the
                // identity's bottom edge, or a wrapped row would pass.
                EXPECT_LT(controls.top(), identity.bottom());
            }
            saveGrab(screen->scope.get(), QStringLiteral("team/page-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        }
    }
}

// The table of roles and the members' lines in Albanian and Serbian: every area's name stands
// whole in its column, and each line tells the role's areas in the language.
TEST_F(TeamGrabs, TheTableOfRolesInAlbanianAndSerbian) {
    fill();
    const struct {
        Lang lang;
        const char *name;
        const char *sales;
    } cases[] = {{Lang::sq, "sq", "Oferta, prodhimi, matjet dhe faturat. Nuk sheh kosto as marzha."},
                 {Lang::sr, "sr", "Ponude, proizvodnja, merenja i fakture. Ne vidi troškove ni marže."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(1100, 1400, c.lang);
        const S s(c.lang);
        const QFontMetricsF metrics(VText::body.font());
        for (const RoleArea area : RoleRights::areas()) {
            // Measures the whole name in the body font and keeps 8 px of the column free, so a
            // translation that grows too long fails here.
            EXPECT_LE(metrics.horizontalAdvance(RoleMatrix::areaName(s, area)), RoleMatrix::kAreaWidth - 8)
                << RoleMatrix::areaName(s, area).toStdString();
        }
        EXPECT_EQ(requireByName<VLabel>(card(QStringLiteral("Sali Gashi")), QStringLiteral("memberHint"))->text(), QString::fromUtf8(c.sales));
        saveGrab(screen->scope.get(), QStringLiteral("team/page-%1").arg(QString::fromLatin1(c.name)));
    }
}

TEST_F(TeamGrabs, TheRolePickerAndTheInvitationDialog) {
    fill();
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        open(1100, 900);
        click(card(QStringLiteral("Sali Gashi"))->roleChip());
        ASSERT_TRUE(waitDialog());
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("team/role-picker-%1").arg(dark ? "dark" : "light"));
        screen->tapOutside();
        processEvents();
        clickByName(page, QStringLiteral("addMember"));
        ASSERT_TRUE(waitDialog());
        // The address is typed but never sent, so the second palette pictures the same list as the
        // first.
        typeEmail(QStringLiteral("drita@example.com"));
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("team/invite-dialog-%1").arg(dark ? "dark" : "light"));
        screen->tapOutside();
        processEvents();
    }
}

} // namespace
} // namespace tesmaro::test
