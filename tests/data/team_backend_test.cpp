// The team's writes against the local backend: who may change or remove which membership (the
// owner's and one's own never, nobody made owner), a write that reaches no row reported as a
// failure, the invitation procedures with their e-mails, and an invitation taken up at sign-up.
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/backend_request.h"
#include "data/no_row_error.h"
#include "server/local/team_procedures.h"
#include "tests/support/company_backend_test.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro::test {
namespace {

// Runs team calls through the repository or the raw client, then reads the backend's tables and
// the outgoing mail directly, so that what the caller was told is checked against what was stored
// and sent. Tests start as the company's owner, `userId`; signing someone else in changes who
// later calls act for, so the order of sign-ins is part of a test's meaning. The table-driven
// suites feed rows of cases through one body, while the plain tests follow longer sequences such
// as sign-up and confirmation. Faults set on the backend before a call stand for lost answers and
// rollbacks.
class TeamBackendTest : public CompanyBackendTest {
protected:
    // A member of the company in that role, signed in or not; answers the user's id.
    QString member(const QString &email, const QString &role, bool signIn = false) {
        // Only `signInAs` changes the signed-in user. MembershipRules relies on that: the viewer
        // signs in first, and a target then added through `addUser` leaves the viewer signed in.
        const QString id = signIn ? signInAs(email) : auth.addUser(email, QString::fromLatin1(kTestPassword));
        addMember(companyId, id, role);
        return id;
    }

    // Searches the table itself, so the row is found whoever is signed in. Both user and company
    // must match; a null Json means that the user has no membership in this company.
    [[nodiscard]] Json membershipOf(const QString &user) {
        for (const Json &row : backend.tables().rows(QStringLiteral("memberships"))) {
            if (row.value("user_id", Json()) == user.toStdString() && row.value("company_id", Json()) == cid) return row;
        }
        return nullptr;
    }

    // Runs as whoever is signed in and throws BackendError when refused. The address goes out
    // exactly as given, so any trimming or lower-casing seen in the table was done on the
    // backend's side.
    [[nodiscard]] Json invite(const QString &email, const QString &role) const {
        return awaitTask(repo.rpcOnce<Json>(QStringLiteral("invite_member"),
                                        {{"p_company", cid}, {"p_email", email.toStdString()}, {"p_role", role.toStdString()}}));
    }

    // Reads past the signed-in user's rights, and includes invitations already accepted, which
    // keep their row.
    [[nodiscard]] std::vector<Json> invitations() { return backend.tables().rows(QStringLiteral("invitations")); }

    // Must stay above `team`, which is constructed with it: members are initialised in order of
    // declaration.
    MailOut mail;
    TeamProcedures team{backend, auth, mail};
};

// What the caller sees: the row is written, NoRowError because no row was matched, or BackendError
// because the backend rejected the new value.
enum class Outcome { changed, notReached, refused };

// A role as `target` means somebody other than the viewer: {"admin", "admin", …} writes a second
// admin's row, {"admin", "self", …} the viewer's own.
struct MembershipCase {
    const char *viewer;  // the signed-in member's role
    const char *target;  // the role of the membership written; "self" is the viewer's own
    const char *newRole; // what the change asks for
    Outcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It words the case in failure messages.
void PrintTo(const MembershipCase &c, std::ostream *out) {
    *out << c.viewer << " writes " << c.target << " as " << c.newRole;
}

class MembershipRules : public TeamBackendTest, public ::testing::WithParamInterface<MembershipCase> {};

// The same rule holds for a change and for a removal, checked by the backend itself.
TEST_P(MembershipRules, ChangeAndRemovalFollowTheRule) {
    const MembershipCase &c = GetParam();
    const QString viewer = QString::fromLatin1(c.viewer);
    QString target;
    // The owner is signed in already. Any other viewer is added and signed in here, which takes
    // the owner's place for the calls below.
    if (viewer != QLatin1String("owner")) {
        const QString self = member(QStringLiteral("viewer@example.com"), viewer, true);
        if (QLatin1String(c.target) == QLatin1String("self")) target = self;
    } else if (QLatin1String(c.target) == QLatin1String("self")) {
        target = userId;
    }
    if (target.isEmpty()) {
        target = QLatin1String(c.target) == QLatin1String("owner") ? userId : member(QStringLiteral("target@example.com"), QString::fromLatin1(c.target));
    }
    // The whole row is kept, so a failed write that altered any column would show in the
    // comparison.
    const Json before = membershipOf(target);
    try {
        // The `false` switches the member off in the same write, so one call proves that both role
        // and active state arrive.
        awaitTask(repo.updateMembership(target, QString::fromLatin1(c.newRole), false));
        EXPECT_EQ(c.outcome, Outcome::changed);
        EXPECT_EQ(membershipOf(target).value("role", Json()), c.newRole);
        EXPECT_EQ(membershipOf(target).value("is_active", Json()), false);
    } catch (const NoRowError &) {
        // Reaching a branch is itself the result: a case that expected `changed` but matched no
        // row fails on this line.
        EXPECT_EQ(c.outcome, Outcome::notReached);
        EXPECT_EQ(membershipOf(target), before);
    } catch (const BackendError &error) {
        EXPECT_EQ(c.outcome, Outcome::refused);
        // 42501 is PostgreSQL's insufficient_privilege.
        EXPECT_EQ(error.code(), QStringLiteral("42501"));
        EXPECT_EQ(membershipOf(target), before);
    }
    // These cases are refused for the role asked for, which a removal does not carry. The owner
    // may well remove a sales member, as the first case shows, so going on would contradict the
    // expected outcome.
    if (c.outcome == Outcome::refused) return;
    // Taken anew because a successful change has just altered the role and the active state.
    const Json beforeRemoval = membershipOf(target);
    try {
        awaitTask(repo.removeMember(target));
        EXPECT_EQ(c.outcome, Outcome::changed);
        EXPECT_TRUE(membershipOf(target).is_null());
    } catch (const NoRowError &) {
        // There is no branch for BackendError here: a removal that is not allowed must show as no
        // row reached, and any other error fails the test.
        EXPECT_EQ(c.outcome, Outcome::notReached);
        EXPECT_EQ(membershipOf(target), beforeRemoval);
    }
}

// In the `notReached` cases the row is the owner's or the viewer's own, or the viewer is no
// manager. Both `refused` cases use a viewer and target that could otherwise be written, so only
// the new role "owner" stands in the way.
INSTANTIATE_TEST_SUITE_P(Team, MembershipRules,
                         ::testing::Values(MembershipCase{"owner", "sales", "admin", Outcome::changed},
                                           MembershipCase{"admin", "admin", "field", Outcome::changed},
                                           MembershipCase{"admin", "owner", "admin", Outcome::notReached},
                                           MembershipCase{"owner", "self", "admin", Outcome::notReached},
                                           MembershipCase{"admin", "self", "sales", Outcome::notReached},
                                           MembershipCase{"sales", "field", "sales", Outcome::notReached},
                                           MembershipCase{"accountant", "self", "admin", Outcome::notReached},
                                           MembershipCase{"owner", "sales", "owner", Outcome::refused},
                                           MembershipCase{"admin", "field", "owner", Outcome::refused}));

// The first two calls name a real member, but of c-2; the last names a user with no membership at
// all. The owner gets the same NoRowError for both.
TEST_F(TeamBackendTest, AMembershipOfAnotherCompanyOrNoneIsNotReached) {
    addCompany(qidFor("c-2"), {{"name", "Tjetër"}});
    const QString other = auth.addUser(QStringLiteral("other@example.com"), QString::fromLatin1(kTestPassword));
    addMember(qidFor("c-2"), other, QStringLiteral("sales"));
    // An ordinary role is asked for, so that the company is the only reason for the failure.
    EXPECT_THROW(awaitTask(repo.updateMembership(other, QStringLiteral("field"), true)), NoRowError);
    EXPECT_THROW(awaitTask(repo.removeMember(other)), NoRowError);
    EXPECT_THROW(awaitTask(repo.removeMember(qidFor("nobody"))), NoRowError);
}

// `joined` and `emailed` are read only when `refusal` is null. `hasAccount` means an account
// without a membership, made before the call.
struct InviteCase {
    const char *name;
    const char *email;
    const char *role;
    bool hasAccount;
    bool mailDown;
    const char *refusal; // the error code, or null when it goes through
    bool joined;
    bool emailed;
};

void PrintTo(const InviteCase &c, std::ostream *out) { *out << c.name; }

class InviteMember : public TeamBackendTest, public ::testing::WithParamInterface<InviteCase> {};

TEST_P(InviteMember, AnswersAndStores) {
    const InviteCase &c = GetParam();
    if (c.hasAccount) (void)auth.addUser(QStringLiteral("drita@example.com"), QString::fromLatin1(kTestPassword));
    // Mail being down does not refuse an invitation: the call answers with `emailed` false and the
    // row is still stored.
    mail.setDown(c.mailDown);
    if (c.refusal != nullptr) {
        try {
            (void)invite(QString::fromUtf8(c.email), QString::fromUtf8(c.role));
            ADD_FAILURE() << "not refused";
        } catch (const BackendError &error) {
            EXPECT_EQ(error.code(), QString::fromUtf8(c.refusal));
        }
        // A refusal must come before any effect, leaving neither a row nor an e-mail.
        EXPECT_TRUE(invitations().empty());
        EXPECT_TRUE(mail.sent().empty());
        return;
    }
    const Json answer = invite(QString::fromUtf8(c.email), QString::fromUtf8(c.role));
    // Compares the whole object, so an additional key in the answer fails too.
    EXPECT_EQ(answer, (Json{{"joined", c.joined}, {"emailed", c.emailed}}));
    if (c.joined) {
        // The dereference relies on the case table: `joined` is true only where `hasAccount` is,
        // so the account was made above.
        const Json row = membershipOf(*auth.userIdOf(QStringLiteral("drita@example.com")));
        EXPECT_EQ(row.value("role", Json()), c.role);
        EXPECT_EQ(row.value("is_active", Json()), true);
        EXPECT_TRUE(invitations().empty());
    } else {
        // ASSERT rather than EXPECT, because the lines below index the first row.
        ASSERT_EQ(invitations().size(), 1U);
        EXPECT_EQ(invitations()[0]["email"], "drita@example.com");
        EXPECT_EQ(invitations()[0]["role"], c.role);
        EXPECT_EQ(invitations()[0]["invited_by"], userId.toStdString());
    }
    // Depends on `emailed` alone, since a person who joins at once is written to as well.
    ASSERT_EQ(mail.sent().size(), c.emailed ? 1U : 0U);
    if (c.emailed) {
        EXPECT_EQ(mail.sent()[0].to, QStringLiteral("drita@example.com"));
        // Only somebody without an account needs the sign-up link. The address sits in its query,
        // so the @ must appear as %40.
        if (!c.joined) EXPECT_TRUE(mail.sent()[0].lines.join(u' ').contains(QStringLiteral("signup=1&email=drita%40example.com")));
    }
}

// 22023 is PostgreSQL's invalid_parameter_value. The last argument turns `name` into part of the
// test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Team, InviteMember,
    ::testing::Values(InviteCase{"NewPerson", "drita@example.com", "field", false, false, nullptr, false, true},
                      InviteCase{"ExistingAccountJoinsAtOnce", "drita@example.com", "sales", true, false, nullptr, true, true},
                      InviteCase{"MailDownStillStores", "drita@example.com", "accountant", false, true, nullptr, false, false},
                      InviteCase{"TrimmedAndLowerCased", "  Drita@Example.COM ", "admin", false, false, nullptr, false, true},
                      InviteCase{"NoFullStopAfterTheAt", "drita@example", "field", false, false, "22023", false, false},
                      InviteCase{"NeverAsOwner", "drita@example.com", "owner", false, false, "22023", false, false},
                      InviteCase{"UnknownRole", "drita@example.com", "boss", false, false, "22023", false, false}),
    [](const ::testing::TestParamInfo<InviteCase> &info) { return std::string(info.param.name); });

// The e-mails named the role by its key ("as field"): they name it as a person reads it, for an
// invitation, for one sent again and for a person added at once, and so does the notification
// of one added.
struct RoleNameCase {
    const char *role;
    const char *name;
};

void PrintTo(const RoleNameCase &c, std::ostream *out) { *out << c.role; }

class InvitationRoleName : public TeamBackendTest, public ::testing::WithParamInterface<RoleNameCase> {};

// Produces three e-mails in a fixed order, invitation, resend and joining at once, and the indexes
// below depend on it. Besa has no account and is invited; Drita has one and is added.
TEST_P(InvitationRoleName, TheEmailsNameTheRoleAsAPersonReadsIt) {
    const QString role = QString::fromUtf8(GetParam().role);
    const QString name = QString::fromUtf8(GetParam().name);
    const QString company = QString::fromStdString(backend.tables().rows(QStringLiteral("companies")).at(0)["name"].get<std::string>());
    (void)invite(QStringLiteral("besa@example.com"), role);
    // Read while Besa's is the only invitation.
    const std::string id = invitations().at(0)["id"].get<std::string>();
    awaitTask(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}}));
    (void)auth.addUser(QStringLiteral("drita@example.com"), QString::fromLatin1(kTestPassword));
    (void)invite(QStringLiteral("drita@example.com"), role);
    ASSERT_EQ(mail.sent().size(), 3U);
    const QString invited = company + QStringLiteral(" invites you to work with them in Tesmaro. Your role: ") + name + u'.';
    EXPECT_EQ(mail.sent()[0].lines.at(0), invited);
    EXPECT_EQ(mail.sent()[1].lines.at(0), invited);
    EXPECT_EQ(mail.sent()[2].lines.at(0), company + QStringLiteral(" added you to its team in Tesmaro. Your role: ") + name + u'.');
    // Searches every line of the e-mail, not just the first, for the role's key used as a word.
    for (const auto &sent : mail.sent()) EXPECT_FALSE(sent.lines.join(u'\n').contains(QStringLiteral(" as ") + role)) << sent.subject.toStdString();
    const std::vector<Json> told = backend.tables().rows(QStringLiteral("notifications"));
    // Drita's alone: Besa has no account to notify.
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0]["body"], (company + QStringLiteral(" added you to its team. Your role: ") + name + u'.').toStdString());
    // The body carries the readable name while the data keeps the key, so a reader of the data can
    // still word the role itself.
    EXPECT_EQ(told[0]["data"]["role"], GetParam().role);
}

// "partner" reads as "Partner (reseller)", so capitalising the key would not be enough.
INSTANTIATE_TEST_SUITE_P(Team, InvitationRoleName,
                         ::testing::Values(RoleNameCase{"admin", "Admin"}, RoleNameCase{"sales", "Sales"},
                                           RoleNameCase{"production", "Production"}, RoleNameCase{"field", "Field"},
                                           RoleNameCase{"accountant", "Accountant"},
                                           RoleNameCase{"partner", "Partner (reseller)"}),
                         [](const ::testing::TestParamInfo<RoleNameCase> &info) { return std::string(info.param.role); });

TEST_F(TeamBackendTest, OnlyManagersInviteAndAMemberIsNotInvitedAgain) {
    (void)member(QStringLiteral("ana@example.com"), QStringLiteral("sales"));
    // Ana is a member already, so even the owner is refused.
    EXPECT_THROW((void)invite(QStringLiteral("ana@example.com"), QStringLiteral("field")), BackendError);
    // A repeat waits as one invitation, with the newer role.
    (void)invite(QStringLiteral("besa@example.com"), QStringLiteral("field"));
    (void)invite(QStringLiteral("besa@example.com"), QStringLiteral("sales"));
    ASSERT_EQ(invitations().size(), 1U);
    EXPECT_EQ(invitations()[0]["role"], "sales");
    // Signs in a different viewer in each pass, while Besa's invitation stays in the table for
    // them to try to see and remove.
    for (const char *role : {"sales", "accountant"}) {
        (void)member(QString::fromLatin1(role) + QStringLiteral("-viewer@example.com"), QString::fromLatin1(role), true);
        try {
            (void)invite(QStringLiteral("cene@example.com"), QStringLiteral("field"));
            ADD_FAILURE() << role;
        } catch (const BackendError &error) {
            EXPECT_EQ(error.code(), QStringLiteral("42501")) << role;
        }
        // Nor do they see or cancel the waiting ones.
        EXPECT_TRUE(awaitTask(repo.rows(QStringLiteral("invitations"))).empty()) << role;
        // The id comes straight from the table because the viewer cannot list it. Knowing the id
        // must not be enough to cancel the invitation.
        EXPECT_THROW(awaitTask(repo.removeReached(QStringLiteral("invitations"),
                                                  QString::fromStdString(invitations()[0]["id"].get<std::string>()))),
                     NoRowError);
    }
}

TEST_F(TeamBackendTest, SendingAgainMailsOrFailsAndNeverReachesAnotherCompany) {
    (void)invite(QStringLiteral("besa@example.com"), QStringLiteral("field"));
    const std::string id = invitations().at(0)["id"].get<std::string>();
    awaitTask(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}}));
    // The first invitation and its resend.
    EXPECT_EQ(mail.sent().size(), 2U);
    mail.setDown(true);
    // Unlike a first invitation, which is stored and answers `emailed` false, a resend has nothing
    // to show but the e-mail, so failing to send it is an error.
    EXPECT_THROW(awaitTask(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}})), BackendError);
    mail.setDown(false);
    // Someone else's company: not there for them.
    addCompany(qidFor("c-2"), {{"name", "Tjetër"}});
    // The stranger is made an owner, so the refusal comes from the company and not from a lack of
    // rank.
    const QString stranger = signInAs(QStringLiteral("stranger@example.com"));
    addMember(qidFor("c-2"), stranger, QStringLiteral("owner"));
    try {
        awaitTask(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}}));
        ADD_FAILURE() << "sent for a stranger";
    } catch (const BackendError &error) {
        // P0002 is PostgreSQL's no_data_found: the stranger is told that there is no such
        // invitation, not that it is forbidden.
        EXPECT_EQ(error.code(), QStringLiteral("P0002"));
    }
    // Neither the failed resend nor the stranger's added an e-mail.
    EXPECT_EQ(mail.sent().size(), 2U);
}

// The invitation is stored and mailed, its answer lost, and the resend rolled back for a conflict
// that does not clear (or called off): the owner's next press is the same invitation, mailed once.
TEST_F(TeamBackendTest, AnInvitationWhoseAnswerIsLostIsMailedOnceWhateverTheResendIsAnswered) {
    // A rollback is sent again by the network layer until it gives up; a call called off is not.
    for (const auto &[code, times] : {std::pair{"40P01", 4}, std::pair{"57014", 1}}) {
        // 40P01 is PostgreSQL's deadlock_detected and 57014 its query_canceled; `times` is how
        // many requests are answered with the code.
        SCOPED_TRACE(code);
        const QString email = QStringLiteral("drita-%1@example.com").arg(QString::fromLatin1(code).toLower());
        const std::size_t mailed = mail.sent().size();
        // The order of the two faults matters: the first request is carried out and loses its
        // answer, and what is sent after it meets the rollback.
        backend.fault("POST", "/rest/v1/rpc/invite_member", Fault::lose(1));
        backend.fault("POST", "/rest/v1/rpc/invite_member", Fault::respond(500, {{"code", code}, {"message", "rolled back"}}, times));
        EXPECT_THROW((void)invite(email, QStringLiteral("field")), BackendError);
        // The caller got an error although the invitation did go out; this is the state that the
        // second press starts from.
        EXPECT_EQ(mail.sent().size(), mailed + 1);
        // Answers `emailed` true for the e-mail sent before. Taken as a new call, it would have
        // mailed a second time.
        const Json answer = invite(email, QStringLiteral("field"));
        EXPECT_EQ(answer.value("emailed", false), true);
        EXPECT_EQ(mail.sent().size(), mailed + 1);
        int stored = 0;
        // Counts by address, since the table also holds the row of the earlier pass.
        for (const Json &row : invitations()) stored += row.value("email", "") == email.toStdString() ? 1 : 0;
        EXPECT_EQ(stored, 1);
    }
}

// The invited person signs up with the address and confirms it: they are a member at once.
TEST_F(TeamBackendTest, AnInvitationIsTakenUpWhenTheAddressIsConfirmed) {
    (void)invite(QStringLiteral("besa@example.com"), QStringLiteral("production"));
    BackendRequest signUp;
    signUp.method = "POST";
    signUp.target = "/auth/v1/signup";
    signUp.body = QByteArray::fromStdString(Json{{"email", "Besa@example.com"}, {"password", "besa-pass-1"}, {"data", Json::object()}}.dump());
    (void)awaitTask(client().send(signUp));
    const std::optional<QString> besa = auth.userIdOf(QStringLiteral("besa@example.com"));
    ASSERT_TRUE(besa.has_value());
    // Signing up alone gives no membership, because the address is not yet shown to be the
    // person's own.
    EXPECT_TRUE(membershipOf(*besa).is_null());
    BackendRequest verify;
    verify.method = "POST";
    verify.target = "/auth/v1/verify";
    // Takes the code from the test's auth server, as the person would from their e-mail.
    verify.body = QByteArray::fromStdString(
        Json{{"email", "besa@example.com"}, {"token", auth.lastCode(QStringLiteral("besa@example.com"), QStringLiteral("signup")).toStdString()},
             {"type", "signup"}}
            .dump());
    (void)awaitTask(client().send(verify));
    const Json joined = membershipOf(*besa);
    EXPECT_EQ(joined.value("role", Json()), "production");
    EXPECT_EQ(joined.value("is_active", Json()), true);
    ASSERT_EQ(invitations().size(), 1U);
    // An invitation taken up is kept and marked, not deleted.
    EXPECT_FALSE(invitations()[0]["accepted_at"].is_null());
}

// A person added to the company at once hears of it in the program, with the company's name and
// the role for the bell to word in the reader's language.
TEST_F(TeamBackendTest, APersonAddedIsToldByANotification) {
    const QString drita = auth.addUser(QStringLiteral("drita@example.com"), QString::fromLatin1(kTestPassword));
    (void)invite(QStringLiteral("drita@example.com"), QStringLiteral("sales"));
    const std::vector<Json> told = backend.tables().rowsWhere(QStringLiteral("notifications"), QStringLiteral("user_id"), Json(drita.toStdString()));
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0]["kind"], TeamProcedures::kAddedKind);
    EXPECT_EQ(told[0]["company_id"], cid);
    // The whole object is compared: the company's name and the role's key travel with the
    // notification.
    EXPECT_EQ(told[0]["data"], (Json{{"company_id", cid}, {"company_name", "Dritare Sh.p.k."}, {"role", "sales"}}));
    // An invitation to someone without an account tells nobody in the program.
    (void)invite(QStringLiteral("besa@example.com"), QStringLiteral("field"));
    // Counts over all users, so a notification stored for anyone else would show.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("notifications")).size(), 1U);
}

// The answer is lost on its way back after the backend carried the call out: the client sends
// the same call again with its id, which answers how it went, and nothing is sent twice.
struct LostAnswerCase {
    const char *name;
    bool hasAccount;
    // Expected from the repeated call as well: `emailed` stays true although the repeat sends
    // nothing.
    Json answer;
};

void PrintTo(const LostAnswerCase &c, std::ostream *out) { *out << c.name; }

class InviteAnswerLost : public TeamBackendTest, public ::testing::WithParamInterface<LostAnswerCase> {};

// One call by the caller makes two requests, tied together by `p_request`. Without that id the
// "Joined" case would be refused the second time, as Drita is by then a member.
TEST_P(InviteAnswerLost, TheCallAgainAnswersTheFirstAndSendsNothingMore) {
    const LostAnswerCase &c = GetParam();
    if (c.hasAccount) (void)auth.addUser(QStringLiteral("drita@example.com"), QString::fromLatin1(kTestPassword));
    backend.fault("POST", "/rest/v1/rpc/invite_member", Fault::lose(1));
    // Drops whatever was logged during setup, so index 0 is the first sending of the invitation.
    backend.clearRequests();
    EXPECT_EQ(invite(QStringLiteral("drita@example.com"), QStringLiteral("sales")), c.answer);
    EXPECT_EQ(mail.sent().size(), 1U);
    const std::vector<LoggedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].request.json()["p_request"], sent[1].request.json()["p_request"]);
    // Joining at once stores no invitation; otherwise the two requests leave one between them.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("invitations")).size(), c.hasAccount ? 0U : 1U);
    // Answered: the same invitation asked for later is a call of its own.
    try {
        (void)invite(QStringLiteral("drita@example.com"), QStringLiteral("sales"));
    } catch (const BackendError &) {
    }
    // Whether this third request succeeds does not matter: in "Joined" it may be refused because
    // Drita is a member. Only its id is of interest.
    ASSERT_EQ(backend.requests().size(), 3U);
    EXPECT_NE(backend.requests()[2].request.json()["p_request"], sent[0].request.json()["p_request"]);
}

INSTANTIATE_TEST_SUITE_P(Team, InviteAnswerLost,
                         ::testing::Values(LostAnswerCase{"Joined", true, Json{{"joined", true}, {"emailed", true}}},
                                           LostAnswerCase{"Invited", false, Json{{"joined", false}, {"emailed", true}}}),
                         [](const ::testing::TestParamInfo<LostAnswerCase> &info) { return std::string(info.param.name); });

// Each day a company sends at most 50 invitation e-mails, a user at most 50 over all companies,
// and an address gets at most 3: past one, the call is refused with the limit it met, stores
// nothing and sends nothing; a resend counts too.
struct LimitCase {
    const char *name;
    const char *column; // of the invitation e-mails sent today already
    int sentToday;
    const char *limit;  // the refusal's details; null when the call goes through
};

void PrintTo(const LimitCase &c, std::ostream *out) { *out << c.name; }

class InvitationLimits : public TeamBackendTest, public ::testing::WithParamInterface<LimitCase> {};

// Fills the record of sent e-mails up to the given count, then makes one real call. Each case must
// come near one limit only, or the refusal could name another.
TEST_P(InvitationLimits, RefuseWithTheLimitTheyMet) {
    const LimitCase &c = GetParam();
    addCompany(qidFor("c-2"), {{"name", "Tjetër"}});
    Json sent = Json::array();
    for (int index = 0; index < c.sentToday; ++index) {
        // Rows for the user and address cases belong to c-2, to keep this company's count low. The
        // numbered recipients, x0, x1 and so on, keep 49 rows from running into the limit of 3 for
        // one address.
        Json row{{"company_id", std::string(c.column) == "company_id" ? cid : idFor("c-2")},
                 {"recipient", "x" + std::to_string(index) + "@example.com"}};
        // Set only in the user cases; the company cases leave it out so that they do not fill the
        // user's count as well.
        if (std::string(c.column) == "sent_by") row["sent_by"] = userId.toStdString();
        if (std::string(c.column) == "recipient") row["recipient"] = "drita@example.com";
        sent.push_back(row);
    }
    if (!sent.empty()) backend.tables().insert(QStringLiteral("invitation_mails"), sent);
    // Yesterday's do not count.
    backend.tables().insert(QStringLiteral("invitation_mails"), Json{{"company_id", cid}, {"sent_by", userId.toStdString()},
                                                                      {"recipient", "drita@example.com"},
                                                                      {"created_at", "2020-01-01T08:00:00.000+00:00"}});
    // The old row names the company, the user and the address together. If it counted, the passing
    // cases with 49, 49 and 2 would stand at 50, 50 and 3 and be refused.
    if (c.limit == nullptr) {
        EXPECT_EQ(invite(QStringLiteral("drita@example.com"), QStringLiteral("field")), (Json{{"joined", false}, {"emailed", true}}));
        return;
    }
    try {
        (void)invite(QStringLiteral("drita@example.com"), QStringLiteral("field"));
        ADD_FAILURE() << "not refused";
    } catch (const BackendError &error) {
        EXPECT_EQ(error.status(), 400);
        EXPECT_EQ(error.code(), QString::fromLatin1(TeamProcedures::kLimitCode));
        // The details name the limit that was met, which the code, shared by all three, does not
        // tell.
        EXPECT_EQ(error.details(), Json(c.limit));
    }
    EXPECT_TRUE(invitations().empty());
    EXPECT_TRUE(mail.sent().empty());
}

// Stands on both sides of each limit: with 49 sent the call is the 50th and passes, with 50 it is
// refused; for an address the third passes and the fourth is refused.
INSTANTIATE_TEST_SUITE_P(Team, InvitationLimits,
                         ::testing::Values(LimitCase{"CompanyBelowItsLimit", "company_id", 49, nullptr},
                                           LimitCase{"CompanyAtItsLimit", "company_id", 50, "company"},
                                           LimitCase{"UserBelowTheLimitElsewhere", "sent_by", 49, nullptr},
                                           LimitCase{"UserAtTheLimitElsewhere", "sent_by", 50, "user"},
                                           LimitCase{"AddressBelowItsLimit", "recipient", 2, nullptr},
                                           LimitCase{"AddressAtItsLimit", "recipient", 3, "address"}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

// The invitation and two resends use up the three e-mails that one address may get, so the third
// resend is refused with "address", long before the company's or the user's 50.
TEST_F(TeamBackendTest, ASendAgainCountsAgainstTheLimits) {
    (void)invite(QStringLiteral("besa@example.com"), QStringLiteral("field"));
    const std::string id = invitations().at(0)["id"].get<std::string>();
    awaitTask(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}}));
    awaitTask(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}}));
    EXPECT_EQ(awaitFailure<BackendError>(repo.rpcOnce(QStringLiteral("resend_invite"), {{"p_invite", id}})).details(), Json("address"));
    // The refused resend sent nothing.
    EXPECT_EQ(mail.sent().size(), 3U);
}

} // namespace
} // namespace tesmaro::test
