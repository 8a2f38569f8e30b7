// The profile page over the navigator, against the local backend's sign-in API and tables:
// initials, the company line, saving the name in both places, the PIN section, the theme switch,
// sign-out and account deletion, and grabs of the page.
#include "features/profile/profile_page.h"
#include "server/local/company_procedures.h"

#include "app/app_session.h"
#include "app/pin_lock.h"
#include "core/v_colors.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "shared/v_toggle_switch.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>

namespace tesmaro::test {
namespace {

// Her address also supplies the initial "A" that the page shows when she has no name.
const QString kAna = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("dritare-2026");

// The texts are UTF-8 literals, so the test converts them with fromUtf8. Reading them as Latin-1
// would break the accented and Cyrillic cases.
struct InitialsCase {
    const char *name;
    const char *fullName;
    const char *email;
    const char *initials;
};
void PrintTo(const InitialsCase &c, std::ostream *os) { *os << c.name; }

class ProfileInitials : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(ProfileInitials, TakeTheFirstTwoWordsElseTheEmailElseAQuestionMark) {
    const InitialsCase &c = GetParam();
    EXPECT_EQ(ProfilePage::initials(QString::fromUtf8(c.fullName), QString::fromUtf8(c.email)),
              QString::fromUtf8(c.initials));
}

// Any white space separates words and blanks at the ends are ignored: "  ana \t  berisha   kola "
// has three words, and the first two give "AB". A name of blanks alone counts as no name. The last
// argument turns the case name into the test name, which is why the names use underscores instead
// of blanks.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileInitials,
    ::testing::Values(InitialsCase{"no_name_email_with_a", "", "ana@example.com", "A"},
                      InitialsCase{"blank_name_takes_the_email", "   ", "besa@example.com", "B"},
                      InitialsCase{"one_word", "ana", "x@example.com", "A"},
                      InitialsCase{"two_words", "Ana Berisha", "", "AB"},
                      InitialsCase{"three_words_give_two", "ana maria berisha", "", "AM"},
                      InitialsCase{"extra_blanks", "  ana \t  berisha   kola ", "", "AB"},
                      InitialsCase{"line_break_between", "ana\nberisha", "", "AB"},
                      InitialsCase{"letters_with_marks", "élira çela", "", "ÉÇ"},
                      InitialsCase{"serbian_cyrillic", "милан јовић", "", "МЈ"},
                      InitialsCase{"no_name_no_email", "", "", "?"},
                      InitialsCase{"blank_name_no_email", "  ", "", "?"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ProfileRoleCase {
    const char *role;
    Lang lang;
    const char *label;
};
void PrintTo(const ProfileRoleCase &c, std::ostream *os) { *os << c.role << " " << int(c.lang); }

class ProfileRole : public ::testing::TestWithParam<ProfileRoleCase> {};

// A role without a translation comes back unchanged, so "installer" stays "installer" and an empty
// role stays empty. The page can thus show a role it does not know.
TEST_P(ProfileRole, NamesTheSevenRolesAndShowsAnyOtherAsItIs) {
    const ProfileRoleCase &c = GetParam();
    EXPECT_EQ(ProfilePage::_role(S(c.lang), QString::fromUtf8(c.role)), QString::fromUtf8(c.label));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, ProfileRole,
    ::testing::Values(ProfileRoleCase{"owner", Lang::en, "Owner"}, ProfileRoleCase{"admin", Lang::en, "Admin"},
                      ProfileRoleCase{"sales", Lang::en, "Sales"}, ProfileRoleCase{"production", Lang::en, "Production"},
                      ProfileRoleCase{"field", Lang::en, "Field"}, ProfileRoleCase{"accountant", Lang::en, "Accountant"},
                      ProfileRoleCase{"partner", Lang::en, "Partner"}, ProfileRoleCase{"owner", Lang::sq, "Pronar"},
                      ProfileRoleCase{"admin", Lang::sq, "Administrator"}, ProfileRoleCase{"accountant", Lang::sr, "Knjigovođa"},
                      ProfileRoleCase{"installer", Lang::en, "installer"}, ProfileRoleCase{"Owner", Lang::en, "Owner"},
                      ProfileRoleCase{"", Lang::en, ""}));

// A signed-in user with the profile open over the main window.
class ProfileTest : public SignInTest {
protected:
    // Tests fill this with designated initializers, which must follow the order of the fields.
    // Moving a field breaks the calls that name it together with its neighbours.
    struct Setup {
        Json metadata = Json::object();
        const char *role = nullptr; // none: no company
        bool dark = false;
        Lang lang = Lang::en;
        QSize size = {1000, 760};
        const char *pin = nullptr; // a PIN stored on this device before the page opens
        const char *betaRole = nullptr; // a role in a second company, "Beta Alu"; none: no second company
    };

    void SetUp() override {
        SignInTest::SetUp();
        // PinLock is one object for the whole process, so what an earlier test left in memory is
        // cleared before each test and again afterwards.
        PinLock::instance().reset();
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(false); }, QStringList{});
        // Alfa exists in each test, with or without a membership. Only open() ties the user to it.
        backend.tables().insert("companies", {{"id", idFor("c-alfa")}, {"name", "Alfa PVC"}, {"status", "active"}});
    }

    void TearDown() override {
        // The screen goes first, since its page works with the session. Events are processed while
        // the session still exists, so work triggered by the closing can finish. The session goes
        // before the client because it was built on a reference to it.
        screen.reset();
        processEvents();
        session.reset();
        client.reset();
        PinLock::instance().reset();
        SignInTest::TearDown();
    }

    ProfilePage *open() { return open(Setup{}); }
    // Prepares the backend, signs in for real and opens the page, in that order: the session reads
    // the memberships while signing in, so rows inserted later would not be seen. Call it once per
    // test, as it adds the user. The returned page is owned by the screen and becomes invalid once
    // the page closes.
    ProfilePage *open(const Setup &setup) {
        anaId = auth.addUser(kAna, kPassword, setup.metadata);
        // The table starts with a name that differs from the metadata. A test can then tell an
        // untouched row, which still says "old", from one the page has written.
        backend.tables().update("profiles", "id", anaId.toStdString(), {{"full_name", "old"}});
        if (setup.role != nullptr) {
            backend.tables().insert("memberships", {{"user_id", anaId.toStdString()},
                                                    {"company_id", idFor("c-alfa")},
                                                    {"role", setup.role},
                                                    {"is_active", true}});
        }
        if (setup.betaRole != nullptr) {
            backend.tables().insert("companies", {{"id", idFor("c-beta")}, {"name", "Beta Alu"}, {"status", "active"}});
            backend.tables().insert("memberships", {{"user_id", anaId.toStdString()},
                                                    {"company_id", idFor("c-beta")},
                                                    {"role", setup.betaRole},
                                                    {"is_active", true}});
        }
        if (setup.pin != nullptr) {
            awaitTask(PinLock::instance().set(anaId, QString::fromUtf8(setup.pin)));
            // Drops what set() left in memory while the stored record stays, as after a restart of
            // the program. The page then has to find the PIN in the store.
            PinLock::instance().reset();
        }
        session = std::make_unique<AppSession>(*client);
        awaitTask(session->signIn(kAna, kPassword));
        // The expected stage depends on role alone, so a Setup with betaRole must give a role too.
        const AuthStage settled = setup.role != nullptr ? AuthStage::ready : AuthStage::needsCompany;
        // The stage may settle only after signIn has returned, so it is waited for rather than
        // read once.
        EXPECT_TRUE(eventually([&] { return session->stage() == settled; }));
        screen = std::make_unique<DialogScreen>(setup.lang, setup.size);
        // The task is kept in a member because it runs for as long as the page is open, and
        // closed() later asks whether it has finished. The callbacks capture the fixture and
        // record what the page asks for.
        profile.emplace(openProfile(
            screen->navigator->page(), setup.dark, [this](bool on) { darkChoices.push_back(on); },
            [this]() -> QCoro::Task<> {
                // Taken at the moment of the call, because by the end of the test the page would
                // be gone in any case. A value of 0 proves that it had left before the deletion
                // began.
                layersAtDelete = screen->navigator->layerCount();
                ++deletions;
                co_return;
            },
            [this]() -> QCoro::Task<> {
                // Counted on entry and again after the session has signed out, so a test can tell
                // that sign-out was started from that it was completed.
                ++signOuts;
                co_await session->signOut();
                ++signOutsDone;
            },
            session.get()));
        ProfilePage *page = this->page();
        EXPECT_NE(page, nullptr);
        processEvents();
        return page;
    }

    // Searches the top of the screen anew at each call and gives null when no page is there, for
    // example after closing. Tests that dereference the result must know that the page is open.
    [[nodiscard]] ProfilePage *page() const {
        QWidget *top = screen->top();
        return top != nullptr ? top->findChild<ProfilePage *>() : nullptr;
    }
    [[nodiscard]] VButton *button(const char *name) const {
        return requireByName<VButton>(page(), QString::fromUtf8(name));
    }
    [[nodiscard]] QLineEdit *nameEdit() const {
        return requireByName<VTextInput>(page(), QStringLiteral("fullName"))->lineEdit();
    }
    // A missing label reads as an empty text, so comparing with an empty string does not show that
    // the label exists. Tests about presence use findByName instead.
    [[nodiscard]] QString label(const char *name) const {
        auto *found = findByName<VLabel>(page(), QString::fromUtf8(name));
        return found != nullptr ? found->text() : QString();
    }
    // Goes through key events, as a user would, instead of setting the text. The old content is
    // selected and deleted first, so the field ends up with just the new text.
    void typeName(const QString &text) const {
        QLineEdit *edit = nameEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Two conditions, because the task that opened the page and the navigator's layer are
    // separate: the caller must have been resumed and the layer must be gone.
    [[nodiscard]] bool closed() const { return profile && profile->isReady() && screen->layers() == 0; }
    [[nodiscard]] QString storedName() {
        for (const Json &row : backend.tables().rows("profiles")) {
            if (row["id"] == anaId.toStdString()) return QString::fromStdString(row["full_name"].get<std::string>());
        }
        return {};
    }
    // The writes of the name, in order: the sign-in service's user and the profiles table.
    [[nodiscard]] QStringList nameWrites() {
        QStringList found;
        for (const QByteArray &line : backend.requestLines()) {
            // Cuts the query off, so a request line with a filter such as "PATCH
            // /rest/v1/profiles?..." compares as "PATCH /rest/v1/profiles". The method is not
            // filtered, so reads of these paths would be listed too; tests clear the request log
            // just before the save.
            const QByteArray path = line.left(line.contains('?') ? line.indexOf('?') : line.size());
            if (path.endsWith("/auth/v1/user") || path.endsWith("/rest/v1/profiles")) found << QString::fromUtf8(path);
        }
        return found;
    }
    // Sets or removes the PIN through the dialog that the Security button opens.
    void setPinInDialog(const QString &pin) {
        click(button("pinButton"));
        // A failed assertion here leaves this helper only, and the test itself goes on. The checks
        // after the call then fail too.
        ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
        for (const char *field : {"newCode", "repeatCode"}) {
            QTest::keyClicks(requireByName<VTextInput>(screen->dialog(), QString::fromUtf8(field))->lineEdit(), pin);
        }
        click(requireByName<VButton>(screen->dialog(), QStringLiteral("save")));
    }

    // The companies Ana is a member of on the backend, by name.
    [[nodiscard]] QStringList anasCompanies() {
        QStringList names;
        for (const Json &row : backend.tables().rowsWhere("memberships", "user_id", Json(anaId.toStdString()))) {
            // Knows just the two companies of the fixture and calls anything but Alfa "Beta Alu".
            // The is_active flag is not looked at, so a membership counts as ended only when its
            // row is gone.
            names << (row["company_id"] == idFor("c-alfa") ? QStringLiteral("Alfa PVC") : QStringLiteral("Beta Alu"));
        }
        return names;
    }
    [[nodiscard]] int leaveCalls() const {
        // Counts requests that reached the backend, failed ones included, so it shows how often
        // the page asked and not how often it succeeded.
        int calls = 0;
        for (const QByteArray &line : backend.requestLines()) calls += line.startsWith("POST /rest/v1/rpc/leave_company") ? 1 : 0;
        return calls;
    }

    CompanyProcedures companyProcedures{backend, auth};
    QString anaId;
    // Declared before the session, which holds a reference to it. Members are destroyed in reverse
    // order, so the client outlives the session even without TearDown.
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<AppSession> session;
    std::unique_ptr<DialogScreen> screen;
    std::optional<QCoro::Task<>> profile;
    std::vector<bool> darkChoices;
    int signOuts = 0;
    int signOutsDone = 0;
    int deletions = 0;
    // -1 means that no deletion was requested, which keeps it apart from 0 layers at the time of
    // the call.
    int layersAtDelete = -1;
};

TEST_F(ProfileTest, AUserWithoutAFullNameSeesAnEmptyFieldAndTheEmailsInitial) {
    ProfilePage *page = open();
    // The profiles row says "old" at this point, yet the field is empty. The page takes the name
    // from the signed-in user's metadata and not from the table.
    EXPECT_EQ(nameEdit()->text(), QString());
    EXPECT_EQ(page->shownInitials(), QStringLiteral("A"));
    EXPECT_EQ(label("email"), kAna);
    EXPECT_EQ(findByName(page, QStringLiteral("companyLine")), nullptr);
}

TEST_F(ProfileTest, SaveSitsBesideTheNameFieldCentredOnItsBox) {
    ProfilePage *page = open();
    auto *field = requireByName<VTextInput>(page, QStringLiteral("fullName"));
    VButton *save = button("saveName");
    // fieldBox() is in the field's own coordinates, so it is moved into the page's before it is
    // compared with the button.
    const QRect box = field->fieldBox().translated(field->mapTo(page, QPoint(0, 0)));
    const QRect button(save->mapTo(page, QPoint(0, 0)), save->size());
    EXPECT_NEAR(button.center().y(), box.center().y(), 1);
    // QRect::right() is the last pixel inside the box, hence the extra 1. A box ending at pixel 99
    // and a button starting at 112 are 12 pixels apart.
    EXPECT_EQ(button.left() - box.right() - 1, 12);
}

TEST_F(ProfileTest, TheAvatarFollowsTheTypedNameOnlyAtTheNextRebuild) {
    ProfilePage *page = open({.metadata = {{"full_name", "Ana Berisha"}}});
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Ana Berisha"));
    EXPECT_EQ(page->shownInitials(), QStringLiteral("AB"));
    typeName(QStringLiteral("besa maria krasniqi"));
    EXPECT_EQ(page->shownInitials(), QStringLiteral("AB"));
    click(button("saveName"));
    // Checked straight after the click, before the save has ended. Starting the save rebuilds the
    // page, and the avatar then takes the first two words of the typed name: besa and maria give
    // "BM".
    EXPECT_EQ(page->shownInitials(), QStringLiteral("BM"));
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    EXPECT_EQ(page->shownInitials(), QStringLiteral("BM"));
}

TEST_F(ProfileTest, SavingStoresTheTrimmedNameAtTheSignInServiceThenInProfiles) {
    ProfilePage *page = open({.metadata = {{"full_name", "Ana"}, {"locale", "sq"}}});
    // Trimming touches the ends only. The two blanks in the middle must survive, so the stored
    // name is "Ana  Berisha".
    typeName(QStringLiteral(" Ana  Berisha "));
    backend.clearRequests();
    click(button("saveName"));
    // The page has to lock itself within the click, before it waits for the server. Otherwise a
    // quick second click could start another save.
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(button("saveName")->enabled());
    EXPECT_TRUE(button("saveName")->busy());
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    EXPECT_EQ(auth.metadataOf(kAna)["full_name"], "Ana  Berisha");
    // The update must merge into the metadata. Sending the name as the whole metadata would lose
    // the locale.
    EXPECT_EQ(auth.metadataOf(kAna)["locale"], "sq");
    EXPECT_EQ(storedName(), QStringLiteral("Ana  Berisha"));
    EXPECT_EQ(nameWrites(), (QStringList{"PUT /auth/v1/user", "PATCH /rest/v1/profiles"}));
    EXPECT_EQ(screen->toast(), QStringLiteral("Saved"));
    EXPECT_TRUE(button("saveName")->enabled());
    // The session's own user changes too, so other readers of the session see the new name without
    // a new sign-in.
    EXPECT_EQ(session->user()->fullName(), QStringLiteral("Ana  Berisha"));
}

TEST_F(ProfileTest, ASecondSaveWhileOneRunsIsNotStarted) {
    ProfilePage *page = open();
    // The delay keeps the first save waiting while the second is requested; with an instant answer
    // the two might never overlap.
    backend.fault("PUT", "/auth/v1/user", Fault::delay(100));
    typeName(QStringLiteral("Ana Berisha"));
    backend.clearRequests();
    QCoro::Task<> first = page->_saveName();
    QCoro::Task<> second = page->_saveName();
    // The second call returns at once without doing anything. It neither queues nor waits for the
    // first, so its task is ready while the first is still running.
    EXPECT_TRUE(second.isReady());
    ASSERT_TRUE(eventually([&] { return first.isReady(); }));
    EXPECT_EQ(nameWrites(), (QStringList{"PUT /auth/v1/user", "PATCH /rest/v1/profiles"}));
}

TEST_F(ProfileTest, AnEmptyFieldIsSavedAsAnEmptyName) {
    ProfilePage *page = open({.metadata = {{"full_name", "Ana Berisha"}}});
    // Blanks alone are trimmed to an empty name, which is saved and not refused. Both copies are
    // cleared, and the avatar falls back to the e-mail.
    typeName(QStringLiteral("   "));
    click(button("saveName"));
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    EXPECT_EQ(auth.metadataOf(kAna)["full_name"], "");
    EXPECT_EQ(storedName(), QString());
    EXPECT_EQ(page->shownInitials(), QStringLiteral("A"));
}

TEST_F(ProfileTest, AFailedUpdateAtTheSignInServiceShowsTheErrorAndWritesNoTable) {
    ProfilePage *page = open({.metadata = {{"full_name", "Ana"}}});
    backend.fault("PUT", "/auth/v1/user",
                  Fault::respond(500, {{"code", "unexpected_failure"}, {"msg", "Database error"}}));
    typeName(QStringLiteral("Ana Berisha"));
    backend.clearRequests();
    click(button("saveName"));
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Ana Berisha"));
    EXPECT_TRUE(button("saveName")->enabled());
    EXPECT_FALSE(button("saveName")->busy());
    // The sign-in service is written first and its failure ends the save. The table therefore
    // never holds a name that the service has refused.
    EXPECT_EQ(nameWrites(), QStringList{"PUT /auth/v1/user"});
    EXPECT_EQ(auth.metadataOf(kAna)["full_name"], "Ana");
    EXPECT_EQ(storedName(), QStringLiteral("old"));
}

// The service's copy decides the outcome, because that is the one the page reads. A refused table
// write leaves "old" in the row and is not reported to the user.
TEST_F(ProfileTest, AFailedProfilesWriteAfterTheSignInServiceStillSaysSaved) {
    ProfilePage *page = open();
    backend.fault("PATCH", "/rest/v1/profiles", Fault::respond(403, {{"code", "42501"}, {"message", "denied"}}));
    typeName(QStringLiteral("Ana Berisha"));
    click(button("saveName"));
    ASSERT_TRUE(eventually([&] { return !page->saving(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("Saved"));
    EXPECT_EQ(auth.metadataOf(kAna)["full_name"], "Ana Berisha");
    EXPECT_EQ(storedName(), QStringLiteral("old"));
}

TEST_F(ProfileTest, ClosingThePageWhileSavingStillWritesBothCopies) {
    ProfilePage *page = open();
    // Holds the first of the two writes long enough for the page to close in between. The table
    // write then has to happen after the page is gone, so the save must not depend on the page
    // still existing.
    backend.fault("PUT", "/auth/v1/user", Fault::delay(200));
    typeName(QStringLiteral("Ana Berisha"));
    click(button("saveName"));
    // Only Save waits; the switch still answers.
    click(requireByName<VToggleSwitch>(page, QStringLiteral("darkSwitch")));
    EXPECT_EQ(darkChoices, std::vector<bool>{true});
    click(requireByName(page, QStringLiteral("back")));
    ASSERT_TRUE(eventually([&] { return closed(); }));
    ASSERT_TRUE(eventually([&] { return storedName() == QStringLiteral("Ana Berisha"); }));
    EXPECT_EQ(auth.metadataOf(kAna)["full_name"], "Ana Berisha");
}

struct CompanyLineCase {
    const char *name;
    const char *role; // none: no company
    Lang lang;
    const char *line; // empty: no line
};
void PrintTo(const CompanyLineCase &c, std::ostream *os) { *os << c.name; }

class ProfileCompanyLine : public ProfileTest, public ::testing::WithParamInterface<CompanyLineCase> {};

TEST_P(ProfileCompanyLine, ShowsTheCompanyAndTheRoleOnlyWhenACompanyIsCurrent) {
    const CompanyLineCase &c = GetParam();
    ProfilePage *page = open({.role = c.role, .lang = c.lang});
    auto *line = findByName<VLabel>(page, QStringLiteral("companyLine"));
    // Without a company the label must not be created at all. An empty label would still take up
    // room in the layout.
    if (c.line[0] == '\0') {
        EXPECT_EQ(line, nullptr);
    } else {
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromUtf8(c.line));
    }
}

INSTANTIATE_TEST_SUITE_P(Companies, ProfileCompanyLine,
                         ::testing::Values(CompanyLineCase{"no_company", nullptr, Lang::en, ""},
                                           CompanyLineCase{"owner", "owner", Lang::en, "Alfa PVC · Owner"},
                                           CompanyLineCase{"sales_in_albanian", "sales", Lang::sq,
                                                           "Alfa PVC · Shitje"},
                                           CompanyLineCase{"unknown_role", "installer", Lang::en,
                                                           "Alfa PVC · installer"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileTest, SettingAndRemovingThePinChangesTheSecurityLineAndTheButton) {
    open();
    EXPECT_EQ(label("pinState"), QStringLiteral("Off: sign-in asks for e-mail"));
    EXPECT_EQ(button("pinButton")->label(), QStringLiteral("Set a code"));

    setPinInDialog(QStringLiteral("4826"));
    // The PIN is stored asynchronously, so the page's state is waited for. Text and button are
    // read afterwards, as they follow from that state.
    ASSERT_TRUE(eventually([&] { return page()->pinOn(); }));
    EXPECT_EQ(label("pinState"), QStringLiteral("On for this device"));
    EXPECT_EQ(button("pinButton")->label(), QStringLiteral("Change"));

    click(button("pinButton"));
    ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
    click(requireByName<VButton>(screen->dialog(), QStringLiteral("removeCode")));
    ASSERT_TRUE(eventually([&] { return !page()->pinOn(); }));
    EXPECT_EQ(label("pinState"), QStringLiteral("Off: sign-in asks for e-mail"));
    EXPECT_EQ(button("pinButton")->label(), QStringLiteral("Set a code"));
    // The dialogs are gone and the page is the one layer left, so removing the PIN does not close
    // the page along with the dialog.
    EXPECT_EQ(screen->layers(), 1);
}

TEST_F(ProfileTest, APinStoredOnThisDeviceShowsAsOnWhenThePageOpens) {
    const QString userId = auth.addUser(QStringLiteral("besa@example.com"), kPassword);
    awaitTask(PinLock::instance().set(userId, QStringLiteral("1234")));
    // Ana is signed in; Besa's PIN is not hers.
    open();
    // Gives the page time to look up the PIN. Without it the check could pass merely because the
    // lookup had not finished.
    processEvents();
    EXPECT_FALSE(page()->pinOn());
    // Takes the first page down and lets its closing run before another one is opened. The PIN for
    // Ana is stored in between, so the second page must find it while opening.
    screen.reset();
    processEvents();

    awaitTask(PinLock::instance().set(anaId, QStringLiteral("1234")));
    screen = std::make_unique<DialogScreen>(Lang::sr);
    // The callbacks may be empty here because nothing in the rest of this test triggers them.
    profile.emplace(openProfile(screen->navigator->page(), false, {}, {}, {}, session.get()));
    ASSERT_TRUE(eventually([&] { return page() != nullptr && page()->pinOn(); }));
    EXPECT_EQ(label("pinState"), QStringLiteral("Uključen na ovom uređaju"));
    EXPECT_EQ(button("pinButton")->label(), QStringLiteral("Promeni"));
}

TEST_F(ProfileTest, SignOutResetsThePinLockClosesThePageThenSignsOut) {
    open({.role = "owner"});
    awaitTask(PinLock::instance().set(anaId, QStringLiteral("4826")));
    ASSERT_TRUE(PinLock::instance().unlocked());
    click(button("signOut"));
    // The lock is reset within the click and not after the server's answer, so the program is not
    // left unlocked while the sign-out is still running.
    EXPECT_FALSE(PinLock::instance().unlocked());
    EXPECT_EQ(signOuts, 1);
    ASSERT_TRUE(eventually([&] { return closed(); }));
    // The sign-out outlives the page that started it, so its end is awaited separately from the
    // closing.
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut && signOutsDone == 1; }));
    // The record stays for the next sign-in on this device.
    EXPECT_TRUE(awaitTask(PinLock::instance().has(anaId)));
}

TEST_F(ProfileTest, DeleteAccountClosesThePageFirstThenStartsTheDeletion) {
    open({.role = "owner"});
    click(requireByName(page(), QStringLiteral("deleteAccount")));
    // The page only asks for the deletion through the callback and does not sign out itself;
    // signOuts must stay 0 to the end.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(layersAtDelete, 0);
    ASSERT_TRUE(eventually([&] { return closed(); }));
    EXPECT_EQ(signOuts, 0);
}

TEST_F(ProfileTest, TheBackArrowAndEscapeCloseThePage) {
    open();
    click(requireByName(page(), QStringLiteral("back")));
    ASSERT_TRUE(eventually([&] { return closed(); }));

    // Opens a second page on the same screen. This works because the first has closed and its
    // task, replaced by emplace, has ended.
    profile.emplace(openProfile(screen->navigator->page(), false, {}, {}, {}, session.get()));
    ASSERT_NE(page(), nullptr);
    QTest::keyClick(screen->navigator->topLayer(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return closed(); }));
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(deletions, 0);
}

TEST_F(ProfileTest, ListsTheCompaniesWithLeaveForEachTheUserDoesNotOwn) {
    ProfilePage *page = open({.role = "sales", .betaRole = "owner"});
    QStringList names;
    for (VLabel *label : page->findChildren<VLabel *>(QStringLiteral("companyName"))) names << label->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alfa PVC"), QStringLiteral("Beta Alu")}));
    // Each button carries the company's id in its name, so the test can tell them apart. The owner
    // of Beta gets no button, while a sales role in Alfa does.
    EXPECT_NE(findByName(page, QStringLiteral("leave:") + qidFor("c-alfa")), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("leave:") + qidFor("c-beta")), nullptr);
}

TEST_F(ProfileTest, LeavingAsksFirstThenEndsTheMembershipAndTheSessionMovesToTheOtherCompany) {
    ProfilePage *page = open({.role = "sales", .betaRole = "owner"});
    ASSERT_EQ(session->company()->id(), qidFor("c-alfa"));
    backend.clearRequests();
    click(requireByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-alfa")));
    ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("leaveText"))->text(),
              QStringLiteral("You will no longer have access to Alfa PVC. The quotes and measurements you made stay with the company."));
    // Cancelling leaves everything as it was.
    click(requireByName(screen->dialog(), QStringLiteral("cancelLeave")));
    // The page counts as leaving from the press until the dialog is answered. Waiting for the flag
    // to clear matters, because a press before that would be ignored and the second half of the
    // test would find no dialog.
    ASSERT_TRUE(eventually([&] { return screen->dialog() == nullptr && !page->leaving(); }));
    EXPECT_EQ(leaveCalls(), 0);
    EXPECT_EQ(anasCompanies(), (QStringList{QStringLiteral("Alfa PVC"), QStringLiteral("Beta Alu")}));

    click(requireByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-alfa")));
    ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
    click(requireByName(screen->dialog(), QStringLiteral("confirmLeave")));
    ASSERT_TRUE(eventually([&] { return closed(); }));
    // The toast outlives the page, so the user still reads the confirmation after the page has
    // closed by itself.
    EXPECT_EQ(screen->toast(), QStringLiteral("You left Alfa PVC."));
    EXPECT_EQ(leaveCalls(), 1);
    EXPECT_EQ(anasCompanies(), QStringList{QStringLiteral("Beta Alu")});
    ASSERT_TRUE(session->company().has_value());
    // The company that was left had been the current one. The session must move on by itself and
    // must also drop it from its list, which then has one entry.
    EXPECT_EQ(session->company()->id(), qidFor("c-beta"));
    EXPECT_EQ(session->companies().size(), 1U);
}

TEST_F(ProfileTest, LeavingTheOnlyCompanyLeadsToTheCompanySetUp) {
    ProfilePage *page = open({.role = "field"});
    click(requireByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-alfa")));
    ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
    click(requireByName(screen->dialog(), QStringLiteral("confirmLeave")));
    ASSERT_TRUE(eventually([&] { return closed(); }));
    EXPECT_TRUE(anasCompanies().isEmpty());
    // The user stays signed in. With no membership left the stage is the same as after signing in
    // without a company.
    EXPECT_EQ(session->stage(), AuthStage::needsCompany);
}

TEST_F(ProfileTest, ALeaveRunsOncePerPress) {
    // Beta is given a role other than owner so that it has a Leave button too, which the test
    // needs for its second press.
    ProfilePage *page = open({.role = "sales", .betaRole = "accountant"});
    backend.fault("POST", "/rest/v1/rpc/leave_company", Fault::delay(300));
    backend.clearRequests();
    auto *leave = requireByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-alfa"));
    click(leave);
    ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
    click(requireByName(screen->dialog(), QStringLiteral("confirmLeave")));
    // Waits for the point where the dialog is gone but the delayed call is still running. Only
    // then do the extra presses test the guard.
    ASSERT_TRUE(eventually([&] { return screen->dialog() == nullptr && leave->busy(); }));
    // Neither the same button nor another company's opens a second leave.
    click(leave);
    click(requireByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-beta")));
    // A dialog opened by one of the presses would get its chance to appear here, before the check
    // that there is none.
    processEvents();
    EXPECT_EQ(screen->dialog(), nullptr);
    ASSERT_TRUE(eventually([&] { return closed(); }));
    EXPECT_EQ(leaveCalls(), 1);
    EXPECT_EQ(anasCompanies(), QStringList{QStringLiteral("Beta Alu")});
}

TEST_F(ProfileTest, AFailedLeaveKeepsThePageTheMembershipAndTheCompany) {
    ProfilePage *page = open({.role = "sales"});
    backend.fault("POST", "/rest/v1/rpc/leave_company", Fault::respond(500, {{"code", "XX000"}, {"message", "down"}}));
    auto *leave = requireByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-alfa"));
    click(leave);
    ASSERT_TRUE(eventually([&] { return screen->dialog() != nullptr; }));
    click(requireByName(screen->dialog(), QStringLiteral("confirmLeave")));
    ASSERT_TRUE(eventually([&] { return !page->leaving(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("Something went wrong. Please try again."));
    // After a failure the button must be usable again, otherwise the user could not retry without
    // reopening the page.
    EXPECT_FALSE(leave->busy());
    EXPECT_EQ(anasCompanies(), QStringList{QStringLiteral("Alfa PVC")});
    EXPECT_EQ(screen->layers(), 1);
    EXPECT_EQ(session->company()->id(), qidFor("c-alfa"));
}

struct ThemeCase {
    const char *name;
    bool dark;
};
void PrintTo(const ThemeCase &c, std::ostream *os) { *os << c.name; }

class ProfileTheme : public ProfileTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ProfileTheme, TheSwitchStartsFromTheChoiceAndReportsEachTurn) {
    ProfilePage *page = open({.dark = GetParam().dark});
    auto *toggle = requireByName<VToggleSwitch>(page, QStringLiteral("darkSwitch"));
    EXPECT_EQ(toggle->isOn(), GetParam().dark);
    click(toggle);
    EXPECT_EQ(toggle->isOn(), !GetParam().dark);
    EXPECT_EQ(page->dark(), !GetParam().dark);
    click(toggle);
    EXPECT_EQ(toggle->isOn(), GetParam().dark);
    // The callback gets the new value at each turn and not a mere signal of change. Starting from
    // dark, two turns report false and then true.
    EXPECT_EQ(darkChoices, (std::vector<bool>{!GetParam().dark, GetParam().dark}));
}

INSTANTIATE_TEST_SUITE_P(Choices, ProfileTheme,
                         ::testing::Values(ThemeCase{"light", false}, ThemeCase{"dark", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileTest, WithoutASignedInUserThePinButtonDoesNothingAndSavingFails) {
    // open() is not used because it signs in. The new session is given time to settle as signed
    // out, so the page is built for a user that does not exist.
    session = std::make_unique<AppSession>(*client);
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut; }));
    screen = std::make_unique<DialogScreen>(Lang::en);
    profile.emplace(openProfile(screen->navigator->page(), false, {}, {}, {}, session.get()));
    ASSERT_NE(page(), nullptr);
    processEvents();
    EXPECT_EQ(page()->shownInitials(), QStringLiteral("?"));
    EXPECT_EQ(label("email"), QString());
    click(button("pinButton"));
    processEvents();
    // One layer means that the page is still there and no PIN dialog was put over it: without a
    // user there is no id to store a PIN under.
    EXPECT_EQ(screen->layers(), 1);
    click(button("saveName"));
    ASSERT_TRUE(eventually([&] { return !page()->saving(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("Something went wrong. Please try again."));
}

TEST_F(ProfileTest, WithoutANavigatorNothingOpens) {
    QWidget loose;
    // The task must end by itself when the widget has no navigator above it. A caller awaiting the
    // page would otherwise hang.
    QCoro::Task<> task = openProfile(&loose, false, {}, {}, {}, nullptr);
    EXPECT_TRUE(eventually([&] { return task.isReady(); }));
}

// The cases are filled by position, so new fields belong at the end. The defaults describe an
// owner of one company with a PIN set.
struct ProfileGrabCase {
    const char *name;
    int width;
    bool dark;
    Lang lang = Lang::en;
    const char *pin = "4826";
    const char *role = "owner";
    const char *betaRole = nullptr;
};
void PrintTo(const ProfileGrabCase &c, std::ostream *os) { *os << c.name; }

class ProfileGrab : public ProfileTest, public ::testing::WithParamInterface<ProfileGrabCase> {};

TEST_P(ProfileGrab, LaysTheSectionsOutInAColumnOfAtMost720Px) {
    const ProfileGrabCase &c = GetParam();
    // The palette is in force before the page is built, since colours read during construction
    // would otherwise come from the wrong theme.
    PaletteScope palette(c.dark ? VColors::darkPalette() : VColors::lightPalette());
    ProfilePage *page = open({.metadata = {{"full_name", "Ana Berisha"}},
                              .role = c.role,
                              .dark = c.dark,
                              .lang = c.lang,
                              .size = {c.width, 760},
                              .pin = c.pin,
                              .betaRole = c.betaRole});
    // The PIN state arrives after the page has opened. Waiting for it keeps the saved image from
    // showing either state by chance.
    ASSERT_TRUE(eventually([&] { return page->pinOn() == (c.pin != nullptr); }));
    QWidget *list = requireByName(page, QStringLiteral("profileList"));
    const int margin = c.width >= ProfilePage::kNarrowBelow ? 24 : 16;
    // With the limit of 720 from the test's name, a 1000 px page has room for 1000 - 48 = 952, so
    // the limit decides and the list starts at (1000 - 720) / 2 = 140. With margins of 16, a 420
    // px page gives 388 and the list starts at 16.
    EXPECT_EQ(list->width(), std::min(ProfilePage::kMaxWidth, c.width - 2 * margin));
    EXPECT_EQ(list->mapTo(page, QPoint(0, 0)).x(), (c.width - list->width()) / 2);
    // A company that is not the user's own has its Leave at the right edge of the panels' content,
    // beside its name and role.
    if (auto *leave = findByName<VButton>(page, QStringLiteral("leave:") + qidFor("c-alfa"))) {
        const QRect box(leave->mapTo(page, QPoint(0, 0)), leave->size());
        const QRect save(button("saveName")->mapTo(page, QPoint(0, 0)), button("saveName")->size());
        // The Leave button must end at the same pixel as Save, although the two sit in different
        // panels.
        EXPECT_EQ(box.right(), save.right());
        auto *name = page->findChildren<VLabel *>(QStringLiteral("companyName")).front();
        EXPECT_GE(box.center().y(), name->mapTo(page, QPoint(0, 0)).y());
        // Name and role stand one above the other. The button's centre has to fall between the top
        // of the name and twice the name's height below it.
        EXPECT_LE(box.center().y(), name->mapTo(page, QPoint(0, 0)).y() + 2 * name->height());
    }
    screen->scope->update();
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("profile/") + QString::fromUtf8(c.name));
}

// The cases where the user owns Alfa skip the Leave checks, as there is no such button. The
// two-company cases give her another role there, one on a wide page and one on the narrowest.
INSTANTIATE_TEST_SUITE_P(Layouts, ProfileGrab,
                         ::testing::Values(ProfileGrabCase{"profile_light_wide", 1000, false},
                                           ProfileGrabCase{"profile_dark_wide", 1000, true},
                                           ProfileGrabCase{"profile_light_narrow", 420, false},
                                           ProfileGrabCase{"profile_dark_narrow", 420, true},
                                           ProfileGrabCase{"profile_light_narrow_sq_no_pin", 360, false, Lang::sq, nullptr},
                                           ProfileGrabCase{"profile_light_wide_two_companies", 1000, false, Lang::en, "4826", "sales", "owner"},
                                           ProfileGrabCase{"profile_dark_narrow_two_companies_sr", 360, true, Lang::sr, nullptr, "field",
                                                           "accountant"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
