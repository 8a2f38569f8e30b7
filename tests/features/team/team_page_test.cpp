// The team page against the local backend: the controls each viewer gets, the role picker,
// access and removal with their failures, invitations, initials and the narrow layout.
#include "app/build_settings.h"
#include "data/backend/backend_error.h"
#include "features/team/invitation_limit_text.h"
#include "features/team/role_matrix.h"
#include "features/team/role_tile.h"
#include "features/team/team_member.h"
#include "root/start_link.h"
#include "shared/overline.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_toggle_switch.h"
#include "tests/features/team/team_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro::test {
namespace {

// Drives the team page with clicks and keys and compares what the cards show, what the toast says
// and what the local backend then holds. A test seeds rows, mail state and faults first and calls
// open() after them, since the page loads at that point. After an action, nextToast() hands out
// the toasts one by one in the order they came, and waitLoaded() must follow a successful change
// before the refreshed cards are read. membership() reads the stored row directly, so a wrong
// screen cannot hide a wrong write. The tests of initials, rows and limit texts at the end need no
// page.
class TeamPageTest : public TeamScreenTest {
protected:
    // Mira Hoxha owns the company; Arta an admin, Sali in sales, Fatos in the field without access.
    void staff() {
        arta = addPerson(QStringLiteral("arta@example.com"), "Arta Krasniqi", QStringLiteral("admin"));
        sali = addPerson(QStringLiteral("sali@example.com"), "Sali Gashi", QStringLiteral("sales"));
        fatos = addPerson(QStringLiteral("fatos@example.com"), "Fatos Lika", QStringLiteral("field"), false);
    }

    // Looks the user up in the backend's table and keeps to this company's row, as the lookup by
    // user alone does not limit the company. Gives a JSON null when there is no such row, which
    // the removal tests check with is_null().
    [[nodiscard]] Json membership(const QString &user) {
        for (const Json &row : backend.tables().rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(user.toStdString()))) {
            if (row.value("company_id", Json()) == cid) return row;
        }
        return nullptr;
    }

    QString arta, sali, fatos;
};

// What one viewer role may do. Cards are named by display name, and a card not listed must have
// none of the three controls.
struct ControlCase {
    const char *viewer;
    std::vector<const char *> editable; // the cards with the tappable chip, the switch and the remove button
    bool manages;                       // "Add member" and the pending invitations
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be reported as raw bytes.
void PrintTo(const ControlCase &c, std::ostream *out) { *out << c.viewer; }

// TeamPageTest already derives from a test class, so the parameter comes in through
// WithParamInterface and not through TestWithParam.
class TeamControls : public TeamPageTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(TeamControls, EachViewerGetsTheControlsTheRuleGives) {
    const ControlCase &c = GetParam();
    staff();
    (void)awaitTask(repo.rpcOnce<Json>(QStringLiteral("invite_member"), {{"p_company", cid}, {"p_email", "drita@example.com"}, {"p_role", "field"}}));
    // Comes after the invitation, which the owner has to send: for any other role asRole() signs
    // in Vesa, and later calls run as that member.
    asRole(QString::fromLatin1(c.viewer));
    // Drops the requests made while seeding, so the count of invitation reads below covers only
    // what the page itself asks for.
    backend.clearRequests();
    open();
    const QString self = role == QLatin1String("owner") ? QStringLiteral("Mira Hoxha") : QStringLiteral("Vesa Berisha");
    const QList<MemberCard *> cards = page->findChildren<MemberCard *>();
    // The owner and the three of staff() make 4. Every other viewer is Vesa, added by asRole(),
    // which makes 5.
    ASSERT_EQ(cards.size(), role == QLatin1String("owner") ? 4 : 5);
    EXPECT_EQ(requireByName<Overline>(page, QStringLiteral("membersTitle"))->shownText(), QStringLiteral("MEMBERS · %1").arg(cards.size()));
    for (MemberCard *each : cards) {
        const QString name = each->member().displayName;
        SCOPED_TRACE(name.toStdString());
        const bool editable = std::any_of(c.editable.begin(), c.editable.end(), [&](const char *n) { return name == QLatin1String(n); });
        EXPECT_EQ(each->editable(), editable);
        // The switch and the remove button must be absent, not merely hidden or disabled, on a
        // card the viewer may not change.
        EXPECT_EQ(each->accessSwitch() != nullptr, editable);
        EXPECT_EQ(each->removeButton() != nullptr, editable);
        EXPECT_EQ(findByName<VChip>(each, QStringLiteral("youChip")) != nullptr, name == self);
        const VChip *noAccess = findByName<VChip>(each, QStringLiteral("noAccessChip"));
        // The chip may exist while hidden, so visibility counts, taken relative to the card. It
        // stands in for the missing switch: a sales viewer sees it on Fatos, while the owner sees
        // his switch turned off instead.
        EXPECT_EQ(noAccess != nullptr && noAccess->isVisibleTo(each), !editable && !each->member().active);
        if (!editable) {
            // A tap on the chip of a card that may not change opens nothing.
            click(each->roleChip());
            processEvents();
            EXPECT_EQ(screen->layers(), 0);
        }
    }
    EXPECT_EQ(findByName<VButton>(page, QStringLiteral("addMember")) != nullptr, c.manages);
    const Overline *pending = findByName<Overline>(page, QStringLiteral("pendingTitle"));
    EXPECT_EQ(pending != nullptr && pending->isVisibleTo(page), c.manages);
    // A viewer who does not manage the team must not even request the invitations; hiding them
    // after loading would fail here.
    EXPECT_EQ(requestsLike("GET /rest/v1/invitations") > 0, c.manages);
    EXPECT_NE(findByName<RoleMatrix>(page, QStringLiteral("roleMatrix")), nullptr);
}

// Owner and admin get the same three cards. For the admin this includes Arta, another admin, but
// neither Mira, who is the owner, nor Vesa's own card.
INSTANTIATE_TEST_SUITE_P(Team, TeamControls,
                         ::testing::Values(ControlCase{"owner", {"Arta Krasniqi", "Sali Gashi", "Fatos Lika"}, true},
                                           ControlCase{"admin", {"Arta Krasniqi", "Sali Gashi", "Fatos Lika"}, true},
                                           ControlCase{"sales", {}, false}, ControlCase{"accountant", {}, false},
                                           ControlCase{"production", {}, false}, ControlCase{"partner", {}, false}));

// Opens the picker three times on one card: choosing the present role, dismissing, and choosing a
// new role. Only the last may write, so the reload counter ends at 1.
TEST_F(TeamPageTest, TheRolePickerOffersNoOwnerAndSendsOnlyAChange) {
    staff();
    open();
    MemberCard *saliCard = card(QStringLiteral("Sali Gashi"));
    ASSERT_NE(saliCard, nullptr);
    click(saliCard->roleChip());
    ASSERT_TRUE(waitDialog());
    const QList<RoleTile *> tiles = screen->dialog()->findChildren<RoleTile *>();
    QStringList keys;
    for (RoleTile *tile : tiles) {
        keys << tile->key();
        EXPECT_EQ(tile->selected(), tile->key() == QLatin1String("sales"));
    }
    // The comparison covers order as well as content, so a role added to the picker or moved
    // within it has to be changed here too.
    EXPECT_EQ(keys, QStringList({"admin", "sales", "production", "field", "accountant", "partner"}));
    backend.clearRequests();
    // The present role, then a dismissal: nothing is sent, nothing is said.
    click(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-sales")));
    processEvents();
    EXPECT_EQ(screen->layers(), 0);
    click(saliCard->roleChip());
    ASSERT_TRUE(waitDialog());
    screen->tapOutside();
    processEvents();
    EXPECT_EQ(requestsLike("PATCH /rest/v1/memberships"), 0);
    EXPECT_TRUE(toasts.empty());
    click(saliCard->roleChip());
    ASSERT_TRUE(waitDialog());
    click(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-accountant")));
    EXPECT_EQ(nextToast().text, QStringLiteral("Saved"));
    EXPECT_EQ(membership(sali).value("role", Json()), "accountant");
    // The role change must leave access alone: a write that carried a stale or default is_active
    // would show here.
    EXPECT_EQ(membership(sali).value("is_active", Json()), true);
    EXPECT_EQ(page->reloadCounter(), 1);
    waitLoaded();
    // Looks the card up by name again, so the role comes from whatever card the reloaded list
    // holds.
    EXPECT_EQ(card(QStringLiteral("Sali Gashi"))->member().role, QStringLiteral("accountant"));
}

TEST_F(TeamPageTest, AccessSwitchesOffAndTheCardSaysSoAfterTheReload) {
    staff();
    open();
    // QPointer turns null when its widget is destroyed. A raw pointer could compare equal to a new
    // widget that happened to get the same address, and the identity checks after the reload would
    // then prove nothing.
    QPointer<MemberCard> before = card(QStringLiteral("Arta Krasniqi"));
    QPointer<VToggleSwitch> toggle = before->accessSwitch();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isOn());
    click(toggle);
    EXPECT_EQ(nextToast().text, QStringLiteral("Saved"));
    EXPECT_EQ(membership(arta).value("is_active", Json()), false);
    // The counterpart of the role picker's check: switching access off must not touch the role.
    EXPECT_EQ(membership(arta).value("role", Json()), "admin");
    waitLoaded();
    processEvents();
    // The reload refreshed the same card and switch: nothing under the pointer was made anew.
    MemberCard *after = card(QStringLiteral("Arta Krasniqi"));
    EXPECT_EQ(after, before.data());
    EXPECT_EQ(after->accessSwitch(), toggle.data());
    EXPECT_FALSE(after->busy());
    EXPECT_FALSE(after->accessSwitch()->isOn());
    EXPECT_EQ(requireByName<VLabel>(after, QStringLiteral("accessText"))->text(), QStringLiteral("No access"));
}

// The list on screen is older than the backend: Sali became the owner meanwhile, and then Arta
// left. Neither write reaches a row, so neither may say "Saved".
TEST_F(TeamPageTest, AChangeOrRemovalThatReachesNoRowIsAFailure) {
    staff();
    open();
    // Changes the row behind the page's back. No reload follows, so Sali's card still offers the
    // switch although the backend now holds an owner there.
    backend.tables().update(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(sali.toStdString()), Json{{"role", "owner"}});
    click(card(QStringLiteral("Sali Gashi"))->accessSwitch());
    Toast shown = nextToast();
    EXPECT_EQ(shown.text, QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(shown.error);
    EXPECT_EQ(membership(sali).value("is_active", Json()), true);
    // A failed write does not reload the list, so the counter stays at 0.
    EXPECT_EQ(page->reloadCounter(), 0);
    // The card takes taps again.
    EXPECT_FALSE(card(QStringLiteral("Sali Gashi"))->busy());

    // Arta's row gets the owner role and stays in the table, so the last check can tell that the
    // confirmed removal left it in place.
    backend.tables().update(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(arta.toStdString()), Json{{"role", "owner"}});
    click(card(QStringLiteral("Arta Krasniqi"))->removeButton());
    ASSERT_TRUE(waitDialog());
    clickByName(screen->dialog(), QStringLiteral("confirmRemove"));
    shown = nextToast();
    EXPECT_EQ(shown.text, QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(shown.error);
    EXPECT_FALSE(membership(arta).is_null());
}

// Runs the same removal twice, first cancelled and then confirmed, to show that the row goes only
// with the confirmation.
TEST_F(TeamPageTest, RemovingAsksFirstAndSaysWhoGoes) {
    staff();
    open();
    click(card(QStringLiteral("Sali Gashi"))->removeButton());
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("removeText"))->text(),
              QStringLiteral("Sali Gashi will no longer have access to your company. Their quotes and measurements stay."));
    clickByName(screen->dialog(), QStringLiteral("cancelRemove"));
    processEvents();
    EXPECT_FALSE(membership(sali).is_null());
    click(card(QStringLiteral("Sali Gashi"))->removeButton());
    ASSERT_TRUE(waitDialog());
    // Taken before the removal, to prove afterwards that the reload dropped Sali's card and kept
    // the others instead of rebuilding the list.
    QPointer<MemberCard> artaCard = card(QStringLiteral("Arta Krasniqi"));
    clickByName(screen->dialog(), QStringLiteral("confirmRemove"));
    EXPECT_EQ(nextToast().text, QStringLiteral("Removed from the team."));
    EXPECT_TRUE(membership(sali).is_null());
    waitLoaded();
    processEvents();
    EXPECT_EQ(card(QStringLiteral("Sali Gashi")), nullptr);
    EXPECT_EQ(card(QStringLiteral("Arta Krasniqi")), artaCard.data());
    // The title counts what is left: the owner, Arta and Fatos. Members without access are counted
    // too.
    EXPECT_EQ(requireByName<Overline>(page, QStringLiteral("membersTitle"))->shownText(), QStringLiteral("MEMBERS · 3"));
}

// One invitation from typing to its outcome. A null storedRole has two meanings, told apart by
// error: the person joined at once, or the invitation was refused.
struct InviteUiCase {
    const char *name;
    const char *typed;
    const char *tile; // the role tapped, or null for the first choice
    bool hasAccount;
    bool mailDown;
    const char *toast;
    bool error;
    const char *storedRole; // of the waiting invitation, or null when none waits
    bool answerLost = false; // the first answer is lost on its way back
    int mailedToday = 0;     // invitation e-mails the company sent today already
};

void PrintTo(const InviteUiCase &c, std::ostream *out) { *out << c.name; }

class TeamInvite : public TeamPageTest, public ::testing::WithParamInterface<InviteUiCase> {};

// Sets up account, mail state, fault and earlier e-mails before the dialog is used, then sends one
// invitation and checks the toast, the stored row, the reload and the number of e-mails.
TEST_P(TeamInvite, TheAnswerDecidesTheToast) {
    const InviteUiCase &c = GetParam();
    // Gives the address an account but no membership, the situation in which an invitation adds
    // the person at once and leaves no waiting row.
    if (c.hasAccount) (void)auth.addUser(QStringLiteral("drita@example.com"), QString::fromLatin1(kTestPassword));
    mail.setDown(c.mailDown);
    if (c.answerLost) backend.fault("POST", "/rest/v1/rpc/invite_member", Fault::lose(1));
    // Each row has its own recipient, someone-0 to someone-49 in the case with 50, so it is the
    // company's limit that is met and not the one for a single address.
    for (int index = 0; index < c.mailedToday; ++index) {
        backend.tables().insert(QStringLiteral("invitation_mails"),
                                Json{{"company_id", cid}, {"recipient", "someone-" + std::to_string(index) + "@example.com"}});
    }
    open();
    clickByName(page, QStringLiteral("addMember"));
    ASSERT_TRUE(waitDialog());
    EXPECT_TRUE(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-field"))->selected());
    EXPECT_EQ(findByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-owner")), nullptr);
    typeEmail(QString::fromUtf8(c.typed));
    if (c.tile != nullptr) {
        click(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-") + QString::fromUtf8(c.tile)));
        // Tapping another tile must also clear the first choice, since only one role can be sent.
        EXPECT_FALSE(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-field"))->selected());
    }
    clickByName(screen->dialog(), QStringLiteral("inviteSend"));
    const Toast shown = nextToast();
    EXPECT_EQ(shown.text, QString::fromUtf8(c.toast));
    EXPECT_EQ(shown.error, c.error);
    const std::vector<Json> stored = backend.tables().rows(QStringLiteral("invitations"));
    if (c.storedRole == nullptr) {
        EXPECT_TRUE(stored.empty());
    } else {
        // Exactly one row, also when the first answer was lost: the repeated call must not store a
        // second invitation.
        ASSERT_EQ(stored.size(), 1U);
        EXPECT_EQ(stored[0]["email"], "drita@example.com");
        EXPECT_EQ(stored[0]["role"], c.storedRole);
        waitLoaded();
        EXPECT_NE(findByName<QWidget>(page, QStringLiteral("invitation")), nullptr);
    }
    // The page reloads whenever the backend changed, even if the toast is an error. MailFailed has
    // an error but a stored role, so 1; JoinedAtOnce has neither, so 1; DailyLimit has an error
    // and no role, so 0.
    EXPECT_EQ(page->reloadCounter(), c.error && c.storedRole == nullptr ? 0 : 1);
    EXPECT_FALSE(requireByName<VButton>(page, QStringLiteral("addMember"))->busy());
    // One e-mail at most, however the answer travelled.
    EXPECT_EQ(mail.sent().size(), c.mailDown || c.mailedToday > 0 ? 0U : 1U);
}

// The last argument names each case by its name field. GoogleTest needs these names to be unique
// and made of letters and digits, because they become part of the test's name and its filters.
INSTANTIATE_TEST_SUITE_P(
    Team, TeamInvite,
    ::testing::Values(
        InviteUiCase{"Invited", "  Drita@Example.COM ", nullptr, false, false,
                     "Invitation sent to drita@example.com. When they sign up from the link they join right away.", false, "field"},
        InviteUiCase{"JoinedAtOnce", "drita@example.com", "accountant", true, false, "Added to the team and e-mailed.", false, nullptr},
        InviteUiCase{"MailFailed", "drita@example.com", "production", false, true,
                     "Invitation saved, but the e-mail failed. Try \"Send again\".", true, "production"},
        // The backend added the person, the answer was lost: the call again says so.
        InviteUiCase{"JoinedButTheAnswerWasLost", "drita@example.com", "sales", true, false, "Added to the team and e-mailed.", false,
                     nullptr, true},
        InviteUiCase{"InvitedButTheAnswerWasLost", "drita@example.com", nullptr, false, false,
                     "Invitation sent to drita@example.com. When they sign up from the link they join right away.", false, "field", true},
        InviteUiCase{"DailyLimit", "drita@example.com", nullptr, false, false,
                     "You reached the daily limit of invitation e-mails (50). Try again tomorrow.", true, nullptr, false, 50}),
    [](const ::testing::TestParamInfo<InviteUiCase> &info) { return std::string(info.param.name); });

// A mistyped address keeps the dialog with what was typed, to be put right there.
TEST_F(TeamPageTest, AnInvalidAddressKeepsTheDialogAndItsInput) {
    open();
    clickByName(page, QStringLiteral("addMember"));
    ASSERT_TRUE(waitDialog());
    // Picks a role other than the preset "field", so the later check can tell a dialog that kept
    // its input from one that was reset.
    click(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-sales")));
    typeEmail(QStringLiteral("drita@example"));
    backend.clearRequests();
    clickByName(screen->dialog(), QStringLiteral("inviteSend"));
    Toast shown = nextToast();
    EXPECT_EQ(shown.text, QStringLiteral("Enter a valid email."));
    EXPECT_TRUE(shown.error);
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("inviteEmail"))->text(), QStringLiteral("drita@example"));
    EXPECT_TRUE(requireByName<RoleTile>(screen->dialog(), QStringLiteral("roleTile-sales"))->selected());
    // The address is turned down before anything is sent: the invitation call must not appear
    // among the requests.
    EXPECT_EQ(requestsLike("POST /rest/v1/rpc/invite_member"), 0);
    typeEmail(QStringLiteral("drita@example.com"));
    // The second try goes through the Return key, which must send just as the button does.
    // typeEmail() has cleared the field first, so the new address replaces the old one.
    pressKey(requireByName<VTextInput>(screen->dialog(), QStringLiteral("inviteEmail"))->editor(), Qt::Key_Return);
    shown = nextToast();
    EXPECT_FALSE(shown.error);
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Invitation sent to drita@example.com.")));
    ASSERT_EQ(backend.tables().rows(QStringLiteral("invitations")).size(), 1U);
    // The role chosen before the mistake is the one stored, so the correction did not lose it.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("invitations"))[0]["role"], "sales");
}

// The add button is busy for as long as the dialog is open and must be freed when it is dismissed,
// or nobody could be invited until the page is opened anew.
TEST_F(TeamPageTest, DismissingTheInvitationSendsNothing) {
    open();
    clickByName(page, QStringLiteral("addMember"));
    ASSERT_TRUE(waitDialog());
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("addMember"))->busy());
    typeEmail(QStringLiteral("drita@example.com"));
    backend.clearRequests();
    screen->tapOutside();
    processEvents();
    EXPECT_EQ(screen->layers(), 0);
    EXPECT_EQ(requestsLike("POST /rest/v1/rpc"), 0);
    // Looks at the list of toasts directly: nextToast() would keep waiting until its timeout for
    // one that must not come.
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(requireByName<VButton>(page, QStringLiteral("addMember"))->busy());
}

// Takes one waiting invitation through sending again, sending again with the mail down, and
// cancelling. The second invitation is marked as accepted before open() and must stay out of the
// list and the count.
TEST_F(TeamPageTest, PendingInvitationsAreSentAgainOrCancelled) {
    for (const char *email : {"besa@example.com", "cene@example.com"}) {
        (void)awaitTask(repo.rpcOnce<Json>(QStringLiteral("invite_member"), {{"p_company", cid}, {"p_email", email}, {"p_role", "sales"}}));
    }
    // Taken up already: not shown.
    backend.tables().update(QStringLiteral("invitations"), QStringLiteral("email"), Json("cene@example.com"),
                            Json{{"accepted_at", "2026-03-01T08:00:00.000+00:00"}});
    open();
    QList<QWidget *> rows = page->findChildren<QWidget *>(QStringLiteral("invitation"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(requireByName<Overline>(page, QStringLiteral("pendingTitle"))->shownText(), QStringLiteral("PENDING INVITATIONS · 1"));
    EXPECT_EQ(requireByName<VLabel>(rows[0], QStringLiteral("invitationLine"))->text(), QStringLiteral("Waiting to sign up · Sales"));
    // Both invitations have already been mailed while seeding, so the test compares with this
    // count and not with zero.
    const std::size_t mailed = mail.sent().size();
    clickByName(rows[0], QStringLiteral("resendInvite"));
    EXPECT_EQ(nextToast().text, QStringLiteral("Invitation sent again."));
    EXPECT_EQ(mail.sent().size(), mailed + 1);
    waitLoaded();
    mail.setDown(true);
    // The row is looked up again, since the list has reloaded and the earlier pointer may no
    // longer be valid.
    clickByName(page->findChild<QWidget *>(QStringLiteral("invitation")), QStringLiteral("resendInvite"));
    EXPECT_TRUE(nextToast().error);
    // The mail is still down here: cancelling must succeed without it.
    clickByName(page->findChild<QWidget *>(QStringLiteral("invitation")), QStringLiteral("cancelInvite"));
    EXPECT_EQ(nextToast().text, QStringLiteral("Saved"));
    waitLoaded();
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("invitation")), nullptr);
    // The title stays in the page and is only hidden when nothing is pending, so the check is for
    // visibility and not for absence.
    EXPECT_FALSE(requireByName<Overline>(page, QStringLiteral("pendingTitle"))->isVisibleTo(page));
}

// The cards are read by position, which relies on the order of joining: the owner at createdAt(0),
// then the member without a name, then the one whose name is blank.
TEST_F(TeamPageTest, MembersWithoutANameOrALabelStillShow) {
    const QString bare = addPerson(QStringLiteral("bare@example.com"), nullptr, QStringLiteral("sales"));
    // addPerson() has already stored a null name. Clearing the address as well takes away the
    // fallback from which a name would be made.
    backend.tables().update(QStringLiteral("profiles"), QStringLiteral("id"), Json(bare.toStdString()), Json{{"email", nullptr}});
    addPerson(QStringLiteral("blank@example.com"), "   ", QStringLiteral("installer"));
    open();
    const QList<MemberCard *> cards = page->findChildren<MemberCard *>();
    ASSERT_EQ(cards.size(), 3);
    // Neither name nor e-mail: empty lines and "?".
    EXPECT_EQ(cards[1]->member().displayName, QString());
    EXPECT_EQ(requireByName<VLabel>(cards[1], QStringLiteral("memberEmail"))->text(), QString());
    EXPECT_EQ(cards[1]->member().initials, QStringLiteral("?"));
    // A name of spaces counts as none, so the part of the address before the @ is shown.
    EXPECT_EQ(cards[2]->member().displayName, QStringLiteral("blank"));
    // With no label for the role, the stored key itself is shown, so the chip is never empty.
    EXPECT_EQ(cards[2]->roleChip()->accessibleName(), QStringLiteral("installer"));
    // A role the program does not know has no rights: its line does not lend it the reseller's.
    EXPECT_EQ(requireByName<VLabel>(cards[2], QStringLiteral("memberHint"))->text(),
              QStringLiteral("A role this program does not know: it sees no prices and changes nothing."));
}

struct InitialsCase {
    const char *name;
    const char *initials;
};

void PrintTo(const InitialsCase &c, std::ostream *out) { *out << c.name; }

// Calls a static function only, so it takes the plain parameter base and starts no backend or
// page.
class TeamInitials : public ::testing::TestWithParam<InitialsCase> {};

// The initials are the first character of each of the first two words, in upper case. "arta
// berisha krasniqi" gives "AB", not "AK"; one word gives one initial, and a text of blanks gives
// "?". A character here is what a reader sees as one, even if it consists of several code points.
TEST_P(TeamInitials, TakeWholeCharacters) {
    EXPECT_EQ(TeamMember::initialsOf(QString::fromUtf8(GetParam().name)), QString::fromUtf8(GetParam().initials));
}

// Some literals are split, as in "\xA9" "di", because a hex escape takes in every hex digit that
// follows and would swallow the d. The last name starts with a letter beyond the 16-bit range: a
// QString holds it as two units, so taking a single QChar would cut it in half.
INSTANTIATE_TEST_SUITE_P(Team, TeamInitials,
                         ::testing::Values(InitialsCase{"arta berisha krasniqi", "AB"}, InitialsCase{"  Sali   Gashi ", "SG"},
                                           InitialsCase{"", "?"}, InitialsCase{" \t ", "?"}, InitialsCase{"\xC3\xA9" "di \xC3\xB1u", "\xC3\x89\xC3\x91"},
                                           // e and a combining acute accent stay together
                                           InitialsCase{"e\xCC\x81lira", "E\xCC\x81"},
                                           // a woman technologist: three code points joined by a zero-width joiner
                                           InitialsCase{"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB Dev", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB" "D"},
                                           // a flag: two regional indicators
                                           InitialsCase{"\xF0\x9F\x87\xA6\xF0\x9F\x87\xB1 shqip", "\xF0\x9F\x87\xA6\xF0\x9F\x87\xB1S"},
                                           InitialsCase{"\xF0\x9D\x90\x80rben", "\xF0\x9D\x90\x80"}));

// Builds members from rows of JSON with parts blank, null or left out; none of these may throw or
// give access.
TEST(TeamMemberRow, NamesComeFromTheProfileOrTheAddress) {
    const TeamMember blank = TeamMember::fromRow(
        Json{{"user_id", "u-1"}, {"role", "sales"}, {"is_active", nullptr}, {"profiles", {{"full_name", "  "}, {"email", "lule@example.com"}}}},
        QStringLiteral("u-1"));
    EXPECT_EQ(blank.displayName, QStringLiteral("lule"));
    EXPECT_EQ(blank.initials, QStringLiteral("L"));
    // A null is_active counts as no access.
    EXPECT_FALSE(blank.active);
    EXPECT_TRUE(blank.self);
    // The viewer's own row is never editable, even with managing rights; the ids match here, which
    // sets self.
    EXPECT_FALSE(blank.editableBy(true));
    // The profile is null and no viewer is given, so the names stay empty and the initials fall
    // back to "?".
    const TeamMember bare = TeamMember::fromRow(Json{{"user_id", "u-2"}, {"role", "owner"}, {"is_active", true}, {"profiles", nullptr}},
                                                std::nullopt);
    EXPECT_EQ(bare.displayName, QString());
    EXPECT_EQ(bare.email, QString());
    EXPECT_EQ(bare.initials, QStringLiteral("?"));
    EXPECT_TRUE(bare.active);
    // Not the viewer's own row this time: the owner role alone rules out editing.
    EXPECT_FALSE(bare.editableBy(true));
    // This row has no profiles key at all, which must be accepted like the null one above.
    const TeamMember admin = TeamMember::fromRow(Json{{"user_id", "u-3"}, {"role", "admin"}, {"is_active", "true"}}, QStringLiteral("u-1"));
    EXPECT_FALSE(admin.active); // only a JSON true gives access
    // The argument tells whether the viewer may manage the team: the same admin row is editable
    // with it and not without it. Missing access does not stand in the way of editing.
    EXPECT_TRUE(admin.editableBy(true));
    EXPECT_FALSE(admin.editableBy(false));
}

// The invitation e-mail and the one sent again link to sign-up with the invited address, which
// the program reads from its start link (and the sign-up form is filled with).
TEST_F(TeamPageTest, TheInvitationLinkCarriesTheInvitedAddress) {
    open();
    clickByName(page, QStringLiteral("addMember"));
    ASSERT_TRUE(waitDialog());
    // The plus sign matters: in a query an unescaped + is commonly read as a space, so the address
    // survives only if the link encodes it. The capitals and blanks check that the link carries
    // the normalised form.
    typeEmail(QStringLiteral("  Besa+Work@Example.com "));
    clickByName(screen->dialog(), QStringLiteral("inviteSend"));
    EXPECT_FALSE(nextToast().error);
    waitLoaded();
    clickByName(page->findChild<QWidget *>(QStringLiteral("invitation")), QStringLiteral("resendInvite"));
    EXPECT_EQ(nextToast().text, QStringLiteral("Invitation sent again."));
    // One e-mail from the invitation and one from sending it again; the loop then puts both
    // through the same checks.
    ASSERT_EQ(mail.sent().size(), 2U);
    static const QRegularExpression linkPattern(QStringLiteral("https?://\\S+"));
    for (const MailOut::Mail &sent : mail.sent()) {
        // The pattern runs up to the next whitespace. Joining the lines with a newline therefore
        // ends the link at its line and keeps the following text out of it.
        const QRegularExpressionMatch link = linkPattern.match(sent.lines.join(u'\n'));
        ASSERT_TRUE(link.hasMatch());
        // Reads the link with the program's own parser and not by comparing text, so the test
        // holds both sides together: a change in how links are written must still be understood at
        // start.
        const StartLink read = StartLink::parse(link.captured(0), BuildSettings::webAppUrl());
        EXPECT_FALSE(read.refused);
        EXPECT_TRUE(read.params.contains(QStringLiteral("signup")));
        EXPECT_EQ(read.params.value(QStringLiteral("email")), QStringLiteral("besa+work@example.com"));
    }
}

// The refusals for the daily limits of invitation e-mails in words of their own, in each
// language; any other failure has none.
TEST(InvitationLimitText, SaysWhichLimitWasMet) {
    // The two refusals share status, code and message and differ only in the last argument, so the
    // choice between the texts must rest on that detail.
    const BackendError company = BackendError::refusal(400, QStringLiteral("LIMIT"), QStringLiteral("limit"), "company");
    const BackendError address = BackendError::refusal(400, QStringLiteral("LIMIT"), QStringLiteral("limit"), "address");
    const struct {
        Lang lang;
        const char *daily;
        const char *toOne;
    } cases[] = {
        {Lang::en, "You reached the daily limit of invitation e-mails (50). Try again tomorrow.",
         "This address has reached today's limit of invitations (3). Try again tomorrow."},
        {Lang::sq, "U arrit kufiri ditor i ftesave me email (50). Provoni nesër.",
         "Kjo adresë ka arritur kufirin e sotëm të ftesave (3). Provoni nesër."},
        {Lang::sr, "Dostigli ste dnevni limit pozivnica e-mailom (50). Pokušajte sutra.",
         "Ova adresa je dostigla današnji limit pozivnica (3). Pokušajte sutra."},
        {Lang::de, "Sie haben das Tageslimit für Einladungs-E-Mails erreicht (50). Versuchen Sie es morgen erneut.",
         "Diese Adresse hat das heutige Limit an Einladungen erreicht (3). Versuchen Sie es morgen erneut."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(invitationLimitText(S(c.lang), company), QString::fromUtf8(c.daily));
        EXPECT_EQ(invitationLimitText(S(c.lang), address), QString::fromUtf8(c.toOne));
    }
    // A failure that is no limit gives an empty result, which leaves the wording to the caller.
    // The three calls cover another refusal, a broken connection and an exception that is not a
    // BackendError.
    EXPECT_FALSE(invitationLimitText(S(Lang::en), BackendError::refusal(409, QStringLiteral("23505"), QStringLiteral("dup"))));
    EXPECT_FALSE(invitationLimitText(S(Lang::en), BackendError::transport(QStringLiteral("Connection closed"))));
    EXPECT_FALSE(invitationLimitText(S(Lang::en), std::runtime_error("boom")));
}

} // namespace
} // namespace tesmaro::test
