// Company set-up against the local backend: blank names, the untrimmed name, Enter in the
// phone field only, a failing call, sign-out during the creation and the PIN lock, the grabs.
#include "features/auth/company_setup_page.h"

#include "app/pin_lock.h"
#include "core/theme_controller.h"
#include "features/auth/auth_layout.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "server/local/company_procedures.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_factor.h"

#include <QLineEdit>
#include <QUuid>

#include <memory>

namespace tesmaro::test {
namespace {

const QString kAna = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("dritare-2026");
// Has to equal a whole request line, method and path together, because createCalls() counts equal
// list entries and does not search inside them.
const QString kCreateCall = QStringLiteral("POST /rest/v1/rpc/create_company");

// Each test calls open(), which signs Ana in through a new session and shows the page, and then
// works the widgets by object name. Three owners have to go in a fixed order: host destroys the
// page, the page uses the session by plain pointer, and the session refers to the client. A test
// that opens the page repeatedly resets host first, so that no page outlives the session it points
// to.
class CompanySetupPageTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        // Added for every test, after the base has been set up; the returned id is what the PIN
        // lock is asked about later.
        anaId = auth.addUser(kAna, kPassword);
    }

    // Users go before what they use: page, session, client, and then the base fixture. PinLock is
    // one instance for the whole process, so without the reset its state would carry over into the
    // next test.
    void TearDown() override {
        host.reset();
        session.reset();
        client.reset();
        PinLock::instance().reset();
        SignInTest::TearDown();
    }

    // Ana signed in without a company, and the page in an English scope at `width` px.
    CompanySetupPage *open(int width = 900, Lang lang = Lang::en) {
        // The new session is built before the assignment destroys the old one, so a page left over
        // from an earlier pass would now point to a destroyed session. Hence the host.reset()
        // before each repeated open().
        session = std::make_unique<AppSession>(*client);
        awaitTask(session->signIn(kAna, kPassword));
        // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot stand in
        // a function that returns the page.
        EXPECT_TRUE(eventually([&] { return session->stage() == AuthStage::needsCompany; }));
        auto *page = new CompanySetupPage(session.get());
        // From here the scope owns the page: resetting host destroys it, as the sign-out test
        // checks through a QPointer.
        host = std::make_unique<StringsScope>(S(lang), page);
        host->resize(width, 760);
        showAndWait(host.get());
        return page;
    }

    static QLineEdit *edit(CompanySetupPage *page, const char *name) {
        auto *input = requireByName<VTextInput>(page, QString::fromLatin1(name));
        return input != nullptr ? input->lineEdit() : nullptr;
    }
    // Replaces the user at the keyboard: the field takes the focus first and keeps it afterwards.
    // The name must belong to a field on the page, as the result of edit() is used directly.
    static void type(CompanySetupPage *page, const char *name, const QString &text) {
        QLineEdit *e = edit(page, name);
        e->setFocus();
        typeText(e, text);
    }
    // A call's parameters without the client's id, which must be a fresh uuid.
    [[nodiscard]] static Json withoutId(Json params) {
        const QString id = QString::fromStdString(params.value("p_id", ""));
        EXPECT_FALSE(QUuid::fromString(id).isNull()) << params.dump();
        params.erase(std::string("p_id"));
        return params;
    }
    [[nodiscard]] int createCalls() const {
        return int(backend.requestLines().count(kCreateCall.toUtf8()));
    }

    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    // Built from the base fixture's backend and auth; its calls() list holds the parameters of the
    // creations that the tests compare.
    CompanyProcedures procedures{backend, auth};
    std::unique_ptr<AppSession> session;
    std::unique_ptr<StringsScope> host;
    QString anaId;
};

TEST_F(CompanySetupPageTest, TheNameFieldHasTheFocusAtOnce) {
    CompanySetupPage *page = open();
    EXPECT_TRUE(edit(page, "companyName")->hasFocus());
    EXPECT_EQ(requireByName<VButton>(page, QStringLiteral("continue"))->label(), QStringLiteral("Continue"));
    EXPECT_EQ(requireByName<VButton>(page, QStringLiteral("signOut"))->label(), QStringLiteral("Sign out"));
    // findByName and not requireByName, since here the absence of the button is the expected
    // result.
    EXPECT_EQ(findByName(page, QStringLiteral("tryConfigurator")), nullptr);
}

TEST_F(CompanySetupPageTest, ABlankNameDoesNothingAndShowsNothing) {
    struct Case {
        const char *name;
        const char *how; // "continue", or the field where Enter is pressed
    };
    // Both kinds of blank, nothing and three spaces, go through both ways of submitting: the
    // button and Enter in the phone field.
    const Case cases[] = {{"", "continue"}, {"   ", "continue"}, {"", "phone"}, {"   ", "phone"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "' by " + c.how);
        host.reset();
        CompanySetupPage *page = open();
        backend.clearRequests();
        type(page, "companyName", QString::fromUtf8(c.name));
        // City and phone are filled in, so the blank name is the one thing that can hold the call
        // back.
        type(page, "city", QStringLiteral("Prishtina"));
        type(page, "phone", QStringLiteral("+383 44 123 456"));
        if (std::string(c.how) == "continue") {
            clickByName(page, QStringLiteral("continue"));
        } else {
            pressKey(edit(page, c.how), Qt::Key_Return);
        }
        EXPECT_FALSE(page->busy());
        // A call that must not happen cannot be waited for, so a fixed time gives a stray one the
        // chance to reach the backend before the count.
        QTest::qWait(100);
        EXPECT_EQ(createCalls(), 0);
        EXPECT_EQ(page->error(), QString());
        EXPECT_FALSE(requireByName<QWidget>(page, QStringLiteral("error"))->isVisible());
    }
}

TEST_F(CompanySetupPageTest, TheNameGoesUntrimmedWithTwoEmptyTexts) {
    CompanySetupPage *page = open();
    // Two spaces on each side. The check for a blank name ignores spaces, but the text that is
    // sent keeps them: p_name arrives as typed, and so does the name in the session.
    type(page, "companyName", QStringLiteral("  Alfa PVC  "));
    backend.clearRequests();
    clickByName(page, QStringLiteral("continue"));
    EXPECT_TRUE(page->busy());
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::ready; }));
    // ASSERT, because the next line takes the first element.
    ASSERT_EQ(procedures.calls().size(), 1u);
    // The whole object is compared once the random id is out, so an extra parameter would fail as
    // well as a wrong one. The untouched city and phone are sent as empty texts, not left out.
    EXPECT_EQ(withoutId(procedures.calls()[0]), (Json{{"p_name", "  Alfa PVC  "}, {"p_city", ""}, {"p_phone", ""}}));
    EXPECT_EQ(session->company()->name(), QStringLiteral("  Alfa PVC  "));
    EXPECT_EQ(session->company()->role(), QStringLiteral("owner"));
    // The session can be ready before the page has finished its own part, so the end of busy is
    // awaited separately.
    ASSERT_TRUE(eventually([&] { return !page->busy(); }));
    EXPECT_EQ(page->error(), QString());
}

TEST_F(CompanySetupPageTest, EnterSubmitsOnlyInThePhoneField) {
    struct Case {
        const char *field;
        bool submits;
    };
    // The phone case has to stay last: its pass gives Ana a company, after which open() would wait
    // in vain for needsCompany. The two passes before it create nothing and can sign in again.
    for (const Case c : {Case{"companyName", false}, Case{"city", false}, Case{"phone", true}}) {
        SCOPED_TRACE(c.field);
        host.reset();
        CompanySetupPage *page = open();
        type(page, "companyName", QStringLiteral("Alfa PVC"));
        type(page, "city", QStringLiteral("Prizren"));
        type(page, "phone", QStringLiteral("044 123 456"));
        backend.clearRequests();
        pressKey(edit(page, c.field), Qt::Key_Return);
        // Read directly after the key press, as a submit sets busy at once and does not wait for
        // the answer.
        EXPECT_EQ(page->busy(), c.submits);
        if (c.submits) {
            ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::ready; }));
            EXPECT_EQ(withoutId(procedures.calls().back()),
                      (Json{{"p_name", "Alfa PVC"}, {"p_city", "Prizren"}, {"p_phone", "044 123 456"}}));
        } else {
            QTest::qWait(100);
            EXPECT_EQ(createCalls(), 0);
        }
    }
}

TEST_F(CompanySetupPageTest, EnterWhileTheCreationRunsCreatesNoSecondCompany) {
    CompanySetupPage *page = open();
    type(page, "companyName", QStringLiteral("Alfa PVC"));
    // Holds the answer back for 200 ms, so that the two further presses fall into the time when
    // the first call is still running.
    backend.fault("POST", "/rest/v1/rpc/create_company", Fault::delay(200));
    pressKey(edit(page, "phone"), Qt::Key_Return);
    // Without this the later presses would not meet a running creation and the test would prove
    // nothing.
    ASSERT_TRUE(page->busy());
    pressKey(edit(page, "phone"), Qt::Key_Return);
    clickByName(page, QStringLiteral("continue"));
    ASSERT_TRUE(eventually([&] { return !page->busy(); }));
    // Counted on both sides: one call at the backend and one company in the session.
    EXPECT_EQ(procedures.calls().size(), 1u);
    EXPECT_EQ(session->companies().size(), 1u);
}

TEST_F(CompanySetupPageTest, AFailingCallShowsTheTextAndContinueCanBePressedAgain) {
    struct Case {
        const char *what;
        Fault fault;
    };
    // One failure is an answer from the server, the other a closed connection with no answer; both
    // must end in the same general text and leave the form usable.
    const Case cases[] = {
        {"refused", Fault::respond(500, {{"code", "P0001"}, {"message", "boom"}})},
        {"network", Fault::close()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.reset();
        CompanySetupPage *page = open();
        type(page, "companyName", QStringLiteral("Alfa PVC"));
        type(page, "phone", QStringLiteral("044 123 456"));
        processEvents();
        // Looks the title up anew at each call and measures it relative to the page, so the two
        // positions can be compared directly.
        auto titleAt = [&] { return requireByName<QWidget>(page, QStringLiteral("title"))->mapTo(page, QPoint()); };
        const QPoint titleBefore = titleAt();
        backend.fault("POST", "/rest/v1/rpc/create_company", c.fault);
        clickByName(page, QStringLiteral("continue"));
        ASSERT_TRUE(eventually([&] { return !page->busy(); }));
        EXPECT_EQ(page->error(), QStringLiteral("Something went wrong. Please try again."));
        EXPECT_TRUE(requireByName<QWidget>(page, QStringLiteral("error"))->isVisible());
        // Lets the layout take in the error text; measured earlier, the title could still be at
        // its old place and hide a shift.
        processEvents();
        EXPECT_EQ(titleAt(), titleBefore); // the text grows the form downwards
        EXPECT_EQ(edit(page, "companyName")->text(), QStringLiteral("Alfa PVC"));
        EXPECT_EQ(edit(page, "phone")->text(), QStringLiteral("044 123 456"));
        EXPECT_EQ(session->stage(), AuthStage::needsCompany);
        auto *button = requireByName<VButton>(page, QStringLiteral("continue"));
        EXPECT_TRUE(button->enabled());
        // The file name is fixed, so a grab in both passes would write the same image name twice.
        if (std::string(c.what) == "refused") {
            saveGrab(host.get(), QStringLiteral("auth/company_setup_error_900_light"));
        }

        // Takes the failure away, so that the second press reaches the procedure and can succeed
        // with the input that was kept.
        backend.server().clearFaults();
        clickByName(page, QStringLiteral("continue"));
        EXPECT_TRUE(page->busy());
        EXPECT_EQ(page->error(), QString()); // cleared as the next try starts
        ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::ready; }));
        ASSERT_TRUE(eventually([&] { return !page->busy(); }));
        // The second press made a company. Without its membership Ana is back at needsCompany,
        // which the open() of the next pass waits for.
        backend.tables().clear(QStringLiteral("memberships"));
    }
}

// A user who owns the most companies one may is told so, in the language of the page.
TEST_F(CompanySetupPageTest, TheLimitOfCompaniesIsSaidInWords) {
    const std::pair<Lang, const char *> cases[] = {{Lang::en, "You can own at most 5 companies."},
                                                   {Lang::sq, "Mund të keni së shumti 5 kompani."},
                                                   {Lang::sr, "Možete imati najviše 5 firmi."},
                                                   {Lang::de, "Sie können höchstens 5 Firmen besitzen."}};
    for (const auto &[lang, text] : cases) {
        SCOPED_TRACE(text);
        host.reset();
        CompanySetupPage *page = open(900, lang);
        type(page, "companyName", QStringLiteral("Alfa PVC"));
        // The server's message is worded differently from the expected English text, so a page
        // that simply passed it through would fail even in the English pass.
        backend.fault("POST", "/rest/v1/rpc/create_company",
                      Fault::respond(400, {{"code", "LIMIT"}, {"details", "companies"}, {"message", "a user owns at most 5 companies"}}, 1));
        clickByName(page, QStringLiteral("continue"));
        ASSERT_TRUE(eventually([&] { return !page->busy(); }));
        EXPECT_EQ(page->error(), QString::fromUtf8(text));
        EXPECT_TRUE(requireByName<QWidget>(page, QStringLiteral("error"))->isVisible());
        EXPECT_EQ(session->stage(), AuthStage::needsCompany);
    }
}

// In both cases the backend makes the company but the page learns nothing of it and shows an
// error. The second press must send the same p_id again, by which the procedure can tell a repeat
// from a new company.
TEST_F(CompanySetupPageTest, APressAfterALostAnswerMakesNoSecondCompany) {
    struct Case {
        const char *what;
        Fault fault;
    };
    // The late answer comes after 800 ms against a limit of 400 ms. Both values go through
    // scaledWait, so that the answer stays late in slower builds too.
    const Case cases[] = {
        {"the answer lost", Fault::lose()},
        {"the answer too late", Fault::delay(static_cast<int>(scaledWait(std::chrono::milliseconds(800)).count()))},
    };
    // Stretched in the sanitizer build, where an answer in time can take 400 ms itself.
    BackendClient::instance().setTimeLimit(scaledWait(std::chrono::milliseconds(400)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.reset();
        // Starts each pass with no companies, so that open() finds Ana without one and the counts
        // of rows below begin at zero.
        backend.tables().clear(QStringLiteral("companies"));
        CompanySetupPage *page = open();
        // The list of calls grows over both passes, so this is the index of the first send of this
        // pass. With two sends in the first pass, the second would start at 2 and compare entry 3
        // with entry 2.
        const std::size_t before = procedures.calls().size();
        type(page, "companyName", QStringLiteral("Alfa PVC"));
        backend.fault("POST", "/rest/v1/rpc/create_company", c.fault);
        clickByName(page, QStringLiteral("continue"));
        ASSERT_TRUE(eventually([&] { return !page->busy(); }));
        ASSERT_EQ(page->error(), QStringLiteral("Something went wrong. Please try again."));
        // Awaited, as the page may give up before the backend has finished. It also shows that the
        // error on the page does not mean that nothing was created.
        ASSERT_TRUE(eventually([&] { return backend.tables().rows(QStringLiteral("companies")).size() == 1u; }))
            << "the first press made it";
        backend.server().clearFaults();

        clickByName(page, QStringLiteral("continue"));
        ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::ready; }));

        EXPECT_EQ(backend.tables().rows(QStringLiteral("companies")).size(), 1u);
        EXPECT_EQ(session->companies().size(), 1u);
        // At least two, one for each press; further sends are allowed, provided that they carry
        // the same parameters.
        ASSERT_GE(procedures.calls().size(), before + 2);
        for (std::size_t i = before + 1; i < procedures.calls().size(); ++i) {
            EXPECT_EQ(procedures.calls()[i], procedures.calls()[before]) << "every send carries the same id";
        }
        backend.server().clearFaults();
    }
}

TEST_F(CompanySetupPageTest, TheProcedureRefusesAnotherUsersCompanyId) {
    CompanySetupPage *page = open();
    type(page, "companyName", QStringLiteral("Alfa PVC"));
    clickByName(page, QStringLiteral("continue"));
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::ready; }));
    // The id of Ana's company, copied out of the recorded call to be offered again by somebody
    // else.
    const Json taken = procedures.calls().back()["p_id"];
    auth.addUser(QStringLiteral("besa@example.com"), kPassword);
    // Signs in at the client directly, past the page, so that the next call is made as Besa.
    awaitTask(client->signInWithPassword(QStringLiteral("besa@example.com"), kPassword));

    const BackendError error = awaitFailure<BackendError>(BackendClient::instance().rpc(
        "create_company", {{"p_id", taken}, {"p_name", "Beta"}, {"p_city", ""}, {"p_phone", ""}}));

    // PostgreSQL's code for a unique violation: the id is taken, and since its company is not
    // Besa's, the call does not count as a repeat.
    EXPECT_EQ(error.code(), "23505");
    EXPECT_EQ(backend.tables().rows(QStringLiteral("companies")).size(), 1u);
    // Still just Ana's membership, so Besa was not let into the existing company either.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("memberships")).size(), 1u);
}

TEST_F(CompanySetupPageTest, SignOutWhileTheCreationRuns) {
    CompanySetupPage *page = open();
    type(page, "companyName", QStringLiteral("Alfa PVC"));
    // Long enough for the sign-out and the removal of the page to happen while the creation is
    // still unanswered.
    backend.fault("POST", "/rest/v1/rpc/create_company", Fault::delay(300));
    clickByName(page, QStringLiteral("continue"));
    ASSERT_TRUE(page->busy());
    auto *signOut = requireByName<VButton>(page, QStringLiteral("signOut"));
    EXPECT_TRUE(signOut->enabled()); // stays active while busy
    click(signOut);
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut; }));
    // The root replaces the page now; the creation ends after it.
    QPointer<CompanySetupPage> gone(page);
    host.reset();
    EXPECT_TRUE(gone.isNull());
    // Waits until the create request is no longer pending, so the checks below run after the late
    // answer and not before it.
    ASSERT_TRUE(eventually([&] {
        const auto requests = backend.requests();
        return std::any_of(requests.begin(), requests.end(), [](const LoggedRequest &each) {
            return each.request.line() == "POST /rest/v1/rpc/create_company" && each.state != LoggedRequest::State::Pending;
        });
    }));
    // Gives the late result time to reach the session, where it must neither sign Ana in again nor
    // set a company.
    QTest::qWait(100);
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
    EXPECT_FALSE(session->company().has_value());
}

TEST_F(CompanySetupPageTest, SignOutHereLeavesThePinLockUnlocked) {
    CompanySetupPage *page = open();
    awaitTask(PinLock::instance().set(anaId, QStringLiteral("2468")));
    ASSERT_TRUE(PinLock::instance().unlocked());
    clickByName(page, QStringLiteral("signOut"));
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut; }));
    EXPECT_TRUE(PinLock::instance().unlocked());
    // The next sign-in of this run is not asked for the PIN.
    awaitTask(session->signIn(kAna, kPassword));
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::needsCompany; }));
    // Asked while the PIN is still set; after clear() a "no" would say nothing about the lock.
    EXPECT_FALSE(awaitTask(PinLock::instance().needsUnlock(anaId)));
    awaitTask(PinLock::instance().clear(anaId));
}

TEST_F(CompanySetupPageTest, TheTextsFollowTheLanguageAndTheInputStays) {
    struct Case {
        Lang lang;
        const char *title;
        const char *proceed;
        const char *leave;
        const char *error;
    };
    // German shares its title and buttons with English, so the error text is what tells these two
    // apart. English comes last, which makes it a real change back and leaves the page in English
    // for the grab.
    const Case cases[] = {
        {Lang::sq, "Krijoni kompaninë tuaj", "Vazhdo", "Dil", "Diçka shkoi keq. Provoni përsëri."},
        {Lang::sr, "Podesite firmu", "Nastavi", "Odjava", "Nešto nije u redu. Pokušajte ponovo."},
        {Lang::de, "Set up your company", "Continue", "Sign out",
         "Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."},
        {Lang::en, "Set up your company", "Continue", "Sign out", "Something went wrong. Please try again."},
    };
    CompanySetupPage *page = open();
    type(page, "companyName", QStringLiteral("Alfa PVC"));
    // The call fails once, while the page is in English. Each later language must therefore be
    // made from the remembered failure and not from a stored text.
    backend.fault("POST", "/rest/v1/rpc/create_company", Fault::respond(500, {{"message", "boom"}}));
    clickByName(page, QStringLiteral("continue"));
    ASSERT_TRUE(eventually([&] { return !page->busy(); }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proceed);
        // Changes the strings under the living page; a rebuilt page would lose the typed name
        // checked below.
        host->setS(S(c.lang));
        processEvents();
        EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("title"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(requireByName<VButton>(page, QStringLiteral("continue"))->label(), QString::fromUtf8(c.proceed));
        EXPECT_EQ(requireByName<VButton>(page, QStringLiteral("signOut"))->label(), QString::fromUtf8(c.leave));
        EXPECT_EQ(page->error(), QString::fromUtf8(c.error));
        EXPECT_EQ(edit(page, "companyName")->text(), QStringLiteral("Alfa PVC"));
    }
    saveGrab(host.get(), QStringLiteral("auth/company_setup_error_900_en"));
}

TEST_F(CompanySetupPageTest, GrabsAtTwoWidthsInBothPalettes) {
    for (const bool dark : {false, true}) {
        ThemeController::instance().setPalette(dark ? VColors::darkPalette() : VColors::lightPalette(), false);
        for (const int width : {900, 1200}) {
            host.reset();
            CompanySetupPage *page = open(width);
            // Taken from the layout's own limit, so the expectations follow if the limit moves;
            // 900 lies below it and 1200 above.
            const bool wide = width >= AuthLayout::kWideFrom;
            EXPECT_EQ(page->frame()->wide(), wide);
            EXPECT_EQ(findByName(page, QStringLiteral("heroDrawing")) != nullptr, wide);
            // Checked at both widths: the wide frame brings the drawing, but here not the button
            // beside it.
            EXPECT_EQ(findByName(page, QStringLiteral("tryConfigurator")), nullptr);
            type(page, "companyName", QStringLiteral("Alfa PVC"));
            processEvents();
            saveGrab(host.get(), QStringLiteral("auth/company_setup_%1_%2").arg(width).arg(dark ? u"dark" : u"light"));
        }
    }
    // The theme controller is shared by the whole process, so the light palette is put back for
    // the tests that follow.
    ThemeController::instance().setPalette(VColors::lightPalette(), false);
}

} // namespace
} // namespace tesmaro::test
