// The sign-in page against the local backend: the error texts, the modes, the code field, the
// unconfirmed sign-in, and the frame's two panes.
#include "features/auth/sign_in_page.h"

#include "core/theme_controller.h"
#include "features/auth/auth_layout.h"
#include "features/auth/hero_design.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_field_frame.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QLineEdit>

#include <functional>
#include <memory>

namespace tesmaro::test {
namespace {

const QString kSignInAna = QStringLiteral("ana@example.com");
const QString kSignInPassword = QStringLiteral("dritare-2026");

// One row: the three values an AuthError is built from, and the English text they must lead to.
struct DescribeCase {
    const char *message;
    const char *code;
    int status;
    const char *text;
};

TEST(SignInPageDescribe, TheFirstMatchingRowGivesTheText) {
    // The message "x" matches no row, so those cases test the code or the status alone, and an
    // empty code tests the message alone. The row with "invalid login, too many" fits two texts,
    // by its message the wrong password and by its code and status the rate limit, and the first
    // must win. "Email NOT CONFIRMED" shows that case does not matter.
    const DescribeCase cases[] = {
        {"x", "invalid_credentials", 400, "Wrong email or password."},
        {"Invalid login credentials", "", 400, "Wrong email or password."},
        {"x", "email_not_confirmed", 400, "Email not confirmed yet. Open the link in the email."},
        {"Email NOT CONFIRMED", "", 0, "Email not confirmed yet. Open the link in the email."},
        {"x", "user_already_exists", 422, "This email already has an account. Sign in."},
        {"x", "email_exists", 422, "This email already has an account. Sign in."},
        {"User already registered", "", 0, "This email already has an account. Sign in."},
        {"x", "weak_password", 422, "Password must be at least 8 characters."},
        {"Password should be at least 6 characters", "", 0, "Password must be at least 8 characters."},
        {"x", "otp_expired", 403, "The code is wrong or has expired."},
        {"Link has expired", "", 0, "The code is wrong or has expired."},
        {"Token not found", "", 0, "The code is wrong or has expired."},
        {"x", "over_email_send_rate_limit", 0, "Too many attempts. Try again in a few minutes."},
        {"x", "", 429, "Too many attempts. Try again in a few minutes."},
        {"invalid login, too many", "over_request_rate_limit", 429, "Wrong email or password."},
        {"boom", "", 500, "Something went wrong. Please try again."},
        {"", "", 0, "Something went wrong. Please try again."},
    };
    for (const DescribeCase &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " / " + c.code + " / " + std::to_string(c.status));
        const AuthError error(QString::fromUtf8(c.message), QString::fromUtf8(c.code), c.status);
        // Converted to std::string so that the contents are compared; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(SignInPage::_describe(error, S(Lang::en)).toStdString(), c.text);
    }
}

TEST(HeroDesign, IsATopLightOverTwoTiltAndTurnSashes) {
    const Design design = heroDesign();
    EXPECT_EQ(design.width(), 1400);
    EXPECT_EQ(design.height(), 1500);
    EXPECT_FALSE(design.threshold());
    EXPECT_FALSE(design.shutter().has_value());
    const std::vector<LeafPtr> leaves = design.leaves();
    ASSERT_EQ(leaves.size(), 3u);
    // The leaves come from top to bottom and left to right: the fixed light first, then the two
    // sashes, which open to opposite sides.
    EXPECT_EQ(leaves[0]->id(), "A1");
    EXPECT_EQ(leaves[0]->opening(), Opening::fixed);
    EXPECT_EQ(leaves[1]->opening(), Opening::tiltTurnLeft);
    EXPECT_EQ(leaves[2]->opening(), Opening::tiltTurnRight);
    const Division *root = design.root()->asDivision();
    // The root could also be something other than a division, and the pointer is used on the next
    // lines.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->axis(), SplitAxis::horizontal);
    // The horizontal split stacks its parts, so their sizes add up to the height: 380 + 1120 =
    // 1500.
    EXPECT_EQ(root->parts()[0].size, 380);
    EXPECT_EQ(root->parts()[1].size, 1120);
    EXPECT_EQ(heroConstruction().panes().size(), 3u);
}

// Unlike a fixture with a ready user, this one leaves the accounts to the tests, as some need none
// or an unconfirmed one. open() builds session, page, frame and strings scope; a test may put its
// own session in place first, and one that wants a fresh session resets host and then session
// before it opens again.
class SignInPageTest : public SignInTest {
protected:
    // Same rule as for any page here: the widgets go first, then the session they point to, then
    // the client the session refers to.
    void TearDown() override {
        host.reset();
        session.reset();
        client.reset();
        SignInTest::TearDown();
    }

    // The page inside its frame and an English strings scope, shown at `width` px.
    // A session made beforehand is kept; else a new, signed-out one is made.
    SignInPage *open(SignInPage::Config config = {}, int width = 600) {
        // A kept session is used as it is, without waiting for any stage, so a test that keeps one
        // has to bring it to the wanted stage itself.
        if (!session) {
            session = std::make_unique<AppSession>(*client);
            EXPECT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut; }));
        }
        config.session = session.get();
        // Albanian in the config is turned into English, because the tests compare English texts;
        // a page in Albanian cannot be had through open().
        if (config.lang == Lang::sq) {
            config.lang = Lang::en;
        }
        auto *page = new SignInPage(config);
        // The frame calls this when its guest button is pressed; the count lets a test see that
        // one click means one entry.
        layout = new AuthLayout(page, [this] { ++guestEntries; });
        layout->keepSteadyAbove(page->errorView()); // as the root frames the page
        host = std::make_unique<StringsScope>(S(config.lang), layout);
        host->resize(width, 760);
        showAndWait(host.get());
        return page;
    }

    QLineEdit *edit(SignInPage *page, const char *name) {
        auto *input = requireByName<VTextInput>(page, QString::fromLatin1(name));
        return input != nullptr ? input->lineEdit() : nullptr;
    }
    void type(SignInPage *page, const char *name, const QString &text) {
        QLineEdit *e = edit(page, name);
        e->setFocus();
        typeText(e, text);
    }
    // Searches inside the lines, so a verify request counts whatever its method or what follows
    // the path.
    [[nodiscard]] bool verifyCalled() const {
        for (const QByteArray &line : backend.requestLines()) {
            if (line.contains("/auth/v1/verify")) {
                return true;
            }
        }
        return false;
    }
    // Returns at once if the page is idle already, so it has to come after the action that makes
    // the page busy. Tests also use it after a mode change, since the mode can switch before the
    // running call has ended.
    [[nodiscard]] bool settledIdle(SignInPage *page) {
        return eventually([page] { return !page->busy(); });
    }

    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<AppSession> session;
    std::unique_ptr<StringsScope> host;
    // Points into the widget tree that host owns, so it holds from open() until the next
    // host.reset().
    AuthLayout *layout = nullptr;
    int guestEntries = 0;
};

TEST_F(SignInPageTest, SigningInWithTheRightPasswordSignsTheSessionIn) {
    auth.addUser(kSignInAna, kSignInPassword);
    // Two spaces before the address and one after it; the field must show it without them.
    SignInPage *page = open({.startEmail = QStringLiteral("  ") + kSignInAna + QStringLiteral(" ")});
    EXPECT_EQ(edit(page, "email")->text(), kSignInAna);
    type(page, "password", kSignInPassword);
    clickByName(page, QStringLiteral("primary"));
    // Any stage but signedOut will do, as what follows the sign-in is the session's matter and not
    // this page's.
    ASSERT_TRUE(eventually([&] { return session->stage() != AuthStage::signedOut; }));
    EXPECT_EQ(page->error(), QString());
}

TEST_F(SignInPageTest, AWrongPasswordShowsTheTextAndKeepsTheMode) {
    auth.addUser(kSignInAna, kSignInPassword);
    SignInPage *page = open({.startEmail = kSignInAna});
    type(page, "password", QStringLiteral("wrong-password"));
    clickByName(page, QStringLiteral("primary"));
    ASSERT_TRUE(eventually([&] { return !page->error().isEmpty(); }));
    EXPECT_EQ(page->error(), QStringLiteral("Wrong email or password."));
    EXPECT_EQ(page->mode(), SignInPage::_Mode::signIn);
    processEvents();
    saveGrab(host.get(), QStringLiteral("auth/sign_in_error_narrow_light"));
}

// A sign-in service out of reach is said as such, with what to check, not as a fault of the
// user's nor as "Something went wrong".
TEST_F(SignInPageTest, AnUnreachableServiceIsSaidWithWhatToCheck) {
    auth.addUser(kSignInAna, kSignInPassword);
    SignInPage *page = open({.startEmail = kSignInAna});
    // Closes the connection on the sign-in request itself, so there is no answer with a code or
    // status from which a text could be chosen.
    backend.fault("POST", "/auth/v1/token", Fault::close());
    type(page, "password", kSignInPassword);
    clickByName(page, QStringLiteral("primary"));
    ASSERT_TRUE(eventually([&] { return !page->error().isEmpty(); }));
    EXPECT_EQ(page->error(), QStringLiteral("The service cannot be reached. Check your internet connection; if it works, the service "
                                            "may be down for a while. Try again shortly."));
    EXPECT_EQ(page->mode(), SignInPage::_Mode::signIn);
    processEvents();
    saveGrab(host.get(), QStringLiteral("auth/sign_in_unreachable"));
}

TEST_F(SignInPageTest, AnUnconfirmedSignInResendsTheCodeWhichThenConfirms) {
    // The last argument leaves the address unconfirmed, so the right password is still refused.
    auth.addUser(kSignInAna, kSignInPassword, Json::object(), false);
    SignInPage *page = open({.startEmail = kSignInAna});
    type(page, "password", kSignInPassword);
    clickByName(page, QStringLiteral("primary"));
    // Nobody presses anything for this: the refusal itself takes the page to the code entry and
    // has a new code sent.
    ASSERT_TRUE(eventually([&] { return page->mode() == SignInPage::_Mode::signUpCode; }));
    ASSERT_TRUE(settledIdle(page));
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("subtitle"))->text(),
              QStringLiteral("We sent a code to ana@example.com."));
    const QString code = auth.lastCode(kSignInAna, QStringLiteral("signup"));
    ASSERT_FALSE(code.isEmpty());
    saveGrab(host.get(), QStringLiteral("auth/sign_up_code_narrow_light"));
    type(page, "code", code);
    // A code of full length is submitted by its last digit, and a click would come on top of it. A
    // shorter one, for example six digits against a length of eight, needs the button.
    if (code.size() < SignInPage::kCodeLength) {
        clickByName(page, QStringLiteral("primary"));
    }
    ASSERT_TRUE(eventually([&] { return auth.isConfirmed(kSignInAna); }));
    ASSERT_TRUE(eventually([&] { return session->stage() != AuthStage::signedOut; }));
}

TEST_F(SignInPageTest, ForgotThenCodeThenNewPasswordSignsInWithTheNewPassword) {
    auth.addUser(kSignInAna, kSignInPassword);
    SignInPage *page = open({.startEmail = kSignInAna});
    clickByName(page, QStringLiteral("forgot"));
    ASSERT_EQ(page->mode(), SignInPage::_Mode::forgot);
    pressKey(edit(page, "email"), Qt::Key_Return); // Enter submits in this mode
    ASSERT_TRUE(eventually([&] { return page->mode() == SignInPage::_Mode::resetCode; }));
    ASSERT_TRUE(settledIdle(page));
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("subtitle"))->text(),
              QStringLiteral("We sent a code to ana@example.com."));
    const QString code = auth.lastCode(kSignInAna, QStringLiteral("recovery"));
    // Six digits are fewer than the field's full length, so typing them submits nothing and the
    // click below is needed.
    ASSERT_EQ(code.size(), 6);

    type(page, "code", code);
    clickByName(page, QStringLiteral("primary"));
    // The code signs Ana in, but the session stays recovering, which keeps this page.
    ASSERT_TRUE(eventually([&] { return page->mode() == SignInPage::_Mode::newPassword; }));
    // The session really is signed in by now; it is the recovering mark checked below that keeps
    // the user here until a new password is saved.
    ASSERT_TRUE(eventually([&] { return session->stage() != AuthStage::signedOut && session->stage() != AuthStage::loading; }));
    ASSERT_TRUE(settledIdle(page));
    EXPECT_TRUE(session->recovering());
    EXPECT_EQ(page->error(), QString());
    // The field starts empty and focused, so the new password can be typed without a click.
    EXPECT_EQ(edit(page, "password")->text(), QString());
    EXPECT_TRUE(edit(page, "password")->hasFocus());

    const QString renewed = QStringLiteral("dritare-2027");
    type(page, "password", renewed);
    pressKey(edit(page, "password"), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !session->recovering(); }));
    ASSERT_TRUE(settledIdle(page));
    EXPECT_EQ(page->error(), QString());
    // Checked at the backend in both directions: the new password holds and the old one no longer
    // does.
    EXPECT_TRUE(auth.passwordIs(kSignInAna, renewed));
    EXPECT_FALSE(auth.passwordIs(kSignInAna, kSignInPassword));

    // Signed out, the new password signs in through a fresh page.
    awaitTask(session->signOut());
    // Has to be awaited here, because open() does not wait when it finds a session already made.
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut; }));
    // Drops the page but keeps the session, so the next sign-in runs through the same session that
    // went through the recovery.
    host.reset();
    SignInPage *again = open({.startEmail = kSignInAna});
    ASSERT_EQ(again->mode(), SignInPage::_Mode::signIn);
    type(again, "password", renewed);
    clickByName(again, QStringLiteral("primary"));
    ASSERT_TRUE(eventually([&] { return session->stage() != AuthStage::signedOut; }));
    ASSERT_TRUE(settledIdle(again));
    EXPECT_EQ(again->error(), QString());
}

TEST_F(SignInPageTest, AWrongRecoveryCodeLeavesTheSessionNotRecovering) {
    auth.addUser(kSignInAna, kSignInPassword);
    SignInPage *page = open({.startEmail = kSignInAna});
    // Goes to the mode directly; the way there through the link is covered by the test before.
    page->_go(SignInPage::_Mode::forgot);
    clickByName(page, QStringLiteral("primary"));
    ASSERT_TRUE(eventually([&] { return page->mode() == SignInPage::_Mode::resetCode; }));
    ASSERT_TRUE(settledIdle(page));
    const QString right = auth.lastCode(kSignInAna, QStringLiteral("recovery"));
    // Has the same length as the right code and differs from it for certain: should the right one
    // happen to be 000000, 111111 is used.
    const QString wrong = right == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    type(page, "code", wrong);
    clickByName(page, QStringLiteral("primary"));
    ASSERT_TRUE(settledIdle(page));
    EXPECT_EQ(page->error(), QStringLiteral("The code is wrong or has expired."));
    EXPECT_EQ(page->mode(), SignInPage::_Mode::resetCode);
    // A refused code must not leave the session marked, or the next page would open asking for a
    // new password without anybody signed in.
    EXPECT_FALSE(session->recovering());
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
}

TEST_F(SignInPageTest, ARecoveringSessionOpensInNewPasswordWhateverTheParameters) {
    auth.addUser(kSignInAna, kSignInPassword);
    // Made before open(), which then keeps it, so the page finds the recovery already under way
    // when it is built.
    session = std::make_unique<AppSession>(*client);
    ASSERT_TRUE(eventually([&] { return session->stage() == AuthStage::signedOut; }));
    awaitTask(session->sendRecoveryCode(kSignInAna));
    awaitTask(session->verifyRecoveryCode(kSignInAna, auth.lastCode(kSignInAna, QStringLiteral("recovery"))));
    ASSERT_TRUE(session->recovering());

    // The parameters ask for sign-up, so the mode checked next shows that the recovering session
    // outranks them.
    SignInPage *page = open({.startInSignUp = true, .startEmail = kSignInAna});
    EXPECT_EQ(page->mode(), SignInPage::_Mode::newPassword);
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("title"))->text(), QStringLiteral("New password"));
    EXPECT_TRUE(edit(page, "password")->hasFocus());
    EXPECT_EQ(requireByName<VButton>(page, QStringLiteral("primary"))->label(), QStringLiteral("Save"));

    // Seven characters, one short of the minimum. The error is read right after the click without
    // waiting, since the length is checked on the page itself.
    type(page, "password", QStringLiteral("1234567"));
    clickByName(page, QStringLiteral("primary"));
    EXPECT_EQ(page->error(), QStringLiteral("Password must be at least 8 characters."));
    EXPECT_TRUE(session->recovering());
}

TEST_F(SignInPageTest, TheCodeFieldTakesEightDigitsAndSubmitsAtTheEighth) {
    SignInPage *page = open({.startInSignUp = true, .startEmail = kSignInAna});
    // No code was sent and no account exists, so whatever is submitted here ends in the error for
    // a wrong code.
    page->_go(SignInPage::_Mode::signUpCode);
    QLineEdit *code = edit(page, "code");
    code->setFocus();
    // Seven keys but six digits: the "a" is dropped and the digits around it close up.
    typeText(code, QStringLiteral("12a3456"));
    EXPECT_EQ(code->text(), QStringLiteral("123456")); // letters cannot be typed
    processEvents();
    EXPECT_FALSE(page->busy()); // six digits do nothing by themselves
    EXPECT_FALSE(verifyCalled());
    typeText(code, QStringLiteral("7"));
    EXPECT_FALSE(page->busy());
    typeText(code, QStringLiteral("8"));
    EXPECT_TRUE(page->busy()); // the eighth digit submits at once
    // Typed while the eighth digit's call is running; the ninth is dropped and the text stays at
    // eight.
    typeText(code, QStringLiteral("9"));
    EXPECT_EQ(code->text(), QStringLiteral("12345678"));
    ASSERT_TRUE(settledIdle(page));
    EXPECT_EQ(page->error(), QStringLiteral("The code is wrong or has expired."));
    EXPECT_EQ(code->text(), QStringLiteral("12345678")); // kept until a mode change
}

TEST_F(SignInPageTest, TheFieldsAreTheSharedInputWithItsOutlineAndFocusBorderInBothPalettes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        host.reset();
        session.reset();
        // Sign-up mode, as it has all three fields that are compared below.
        SignInPage *page = open({.startInSignUp = true});
        const VColors p = VThemeX::v();
        for (const char *name : {"fullName", "email", "password"}) {
            SCOPED_TRACE(name);
            auto *input = requireByName<VTextInput>(page, QString::fromLatin1(name));
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->fieldBox().height(), VFieldFrame::kBoxHeight);
            // The first pixel of the box's middle row lies on the left border, away from the
            // corners and from the text.
            const int middle = input->fieldBox().center().y();
            EXPECT_EQ(input->grab().toImage().pixelColor(0, middle), p.lineStrong);
            // The same pixel must change from the outline colour to the accent colour through the
            // focus alone.
            input->focusInput();
            processEvents();
            EXPECT_EQ(input->grab().toImage().pixelColor(0, middle), p.accent);
        }
    }
}

TEST_F(SignInPageTest, ThePasswordShowsBulletsAndTheCodeItsPlaceholderWhileFocused) {
    SignInPage *page = open({.startEmail = kSignInAna});
    type(page, "password", QStringLiteral("abc"));
    // displayText() is what the field paints, while text() would give the typed letters back.
    EXPECT_EQ(edit(page, "password")->displayText(), QStringLiteral("•••"));

    page->_go(SignInPage::_Mode::resetCode);
    processEvents();
    auto *code = requireByName<VTextInput>(page, QStringLiteral("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->editing());
    // Between the box's edges, something besides the surface and the caret: the placeholder.
    const QImage image = code->grab().toImage();
    // Four pixels in from each side, so that the border, which has the accent colour now, is not
    // counted.
    const QRect inner = code->fieldBox().adjusted(4, 4, -4, -4);
    int marks = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            marks += image.pixelColor(x, y) != VThemeX::v().surface ? 1 : 0;
        }
    }
    // The caret differs from the surface too and may be in the picture, so the bound must lie
    // above what it can add by itself.
    EXPECT_GT(marks, 60);
    saveGrab(code, QStringLiteral("auth/code_placeholder"));
}

TEST_F(SignInPageTest, BelowNineHundredEightyPixelsTheFormIsCentredOnTheWindow) {
    // 979 is the last width with a single pane; its middle falls on a half pixel, 489.5, which the
    // tolerance of one pixel below allows for.
    for (const int width : {360, 600, 979}) {
        SCOPED_TRACE(width);
        host.reset();
        session.reset();
        SignInPage *page = open({}, width);
        processEvents();
        // The form's place in window coordinates, so that the frame's margins count in the
        // comparison with the window's middle.
        const QRect form(page->mapTo(host.get(), QPoint(0, 0)), page->size());
        EXPECT_NEAR(form.left() + form.width() / 2.0, width / 2.0, 1.0);
        // In a narrow window the form fills the width between the two margins, and from a certain
        // width on it stays at its maximum.
        EXPECT_EQ(form.width(), std::min(AuthLayout::kFormMaxWidth, width - 2 * AuthLayout::kFormMargin));
        // The logo keeps its place at the top left.
        EXPECT_EQ(findByName(layout, QStringLiteral("logo"))->mapTo(host.get(), QPoint(0, 0)),
                  QPoint(AuthLayout::kCompactLogoInset, AuthLayout::kCompactLogoInset));
    }
}

TEST_F(SignInPageTest, AnErrorTextAppearsBelowTheFieldsWithoutMovingThem) {
    auth.addUser(kSignInAna, kSignInPassword);
    // One width for each kind of frame, with a single pane and with two.
    for (const int width : {600, 1280}) {
        SCOPED_TRACE(width);
        host.reset();
        session.reset();
        SignInPage *page = open({.startEmail = kSignInAna}, width);
        processEvents();
        // Measured against the window and not the page: a frame that centred the page anew for the
        // longer content would move the title here, but not within the page.
        auto titleAt = [&] { return findByName(page, QStringLiteral("title"))->mapTo(host.get(), QPoint(0, 0)); };
        const QPoint before = titleAt();
        type(page, "password", QStringLiteral("wrong-password"));
        clickByName(page, QStringLiteral("primary"));
        ASSERT_TRUE(eventually([&] { return !page->error().isEmpty() && !page->busy(); }));
        processEvents();
        EXPECT_TRUE(page->errorView()->isVisible());
        EXPECT_EQ(titleAt(), before);
    }
}

TEST_F(SignInPageTest, SignUpChecksThePasswordLengthBeforeAnyCall) {
    struct Case {
        QString password;
        bool sent;
    };
    // The two lengths on either side of the limit: seven characters are refused and eight are
    // sent.
    const Case cases[] = {{QStringLiteral("1234567"), false}, {QStringLiteral("12345678"), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        host.reset();
        session.reset();
        const QString address = QStringLiteral("new%1@example.com").arg(c.password.size());
        SignInPage *page = open({.startInSignUp = true, .startEmail = address});
        ASSERT_EQ(page->mode(), SignInPage::_Mode::signUp);
        type(page, "fullName", QStringLiteral("Ana Berisha"));
        type(page, "password", c.password);
        clickByName(page, QStringLiteral("primary"));
        if (!c.sent) {
            // No waiting here: the refusal is there right after the click, and the page never
            // became busy.
            EXPECT_EQ(page->error(), QStringLiteral("Password must be at least 8 characters."));
            EXPECT_FALSE(page->busy());
            saveGrab(host.get(), QStringLiteral("auth/sign_up_short_password"));
        } else {
            ASSERT_TRUE(eventually([&] { return page->mode() == SignInPage::_Mode::signUpCode; }));
        }
        // The backend is the witness: an account exists exactly in the case where the call was
        // allowed to go out.
        EXPECT_EQ(auth.userIdOf(address).has_value(), c.sent);
    }
}

TEST_F(SignInPageTest, TheFrameShowsTwoPanesFrom980Px) {
    struct Case {
        int width;
        bool wide;
    };
    // The pair around the limit. The wide case has to stay last, because the click after the loop
    // needs its page with the guest button.
    for (const Case c : {Case{979, false}, Case{980, true}}) {
        SCOPED_TRACE(c.width);
        host.reset();
        session.reset();
        open({}, c.width);
        EXPECT_EQ(layout->wide(), c.wide);
        EXPECT_EQ(findByName(layout, QStringLiteral("heroDrawing")) != nullptr, c.wide);
        EXPECT_EQ(findByName(layout, QStringLiteral("tryConfigurator")) != nullptr, c.wide);
    }
    clickByName(layout, QStringLiteral("tryConfigurator"));
    EXPECT_EQ(guestEntries, 1);
}

TEST_F(SignInPageTest, TheFocusStaysInTheFieldAcross980Px) {
    SignInPage *page = open({}, 900);
    QLineEdit *email = edit(page, "email");
    email->setFocus();
    typeText(email, QStringLiteral("ana"));
    ASSERT_TRUE(email->hasFocus());
    // Crosses the limit in both directions, from the 900 px at the start to two panes and back to
    // one.
    for (const int width : {1000, 900}) {
        SCOPED_TRACE(width);
        host->resize(width, 760);
        processEvents();
        // Makes sure that the frame really changed its form, as otherwise keeping the focus would
        // be no achievement.
        ASSERT_EQ(layout->wide(), width >= AuthLayout::kWideFrom);
        // Awaited, as the focus may come back a moment after the frame has been rearranged.
        EXPECT_TRUE(eventually([&] { return email->hasFocus(); }));
    }
    // Finishes the address in the same field: "ana" from before both resizes and the rest give the
    // whole address, so the text was kept and the field still takes keys.
    typeText(email, QStringLiteral("@example.com"));
    EXPECT_EQ(email->text(), kSignInAna);
}

TEST_F(SignInPageTest, TheDrawingAnimatesOnceAndDoesNotRestartOnResize) {
    // Has to exist before the page opens, so that the animation takes its time from advance() and
    // not from the clock.
    ManualAnimationDriver driver;
    open({}, 1200);
    EXPECT_TRUE(layout->animating());
    // Pixels of the window's strokes and of its dimension chains in the drawing as shown.
    const auto inked = [&](const std::function<bool(const QColor &)> &wanted) {
        QWidget *drawing = findByName(layout, QStringLiteral("heroDrawing"));
        const QImage image = drawing != nullptr ? drawing->grab().toImage() : QImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += wanted(image.pixelColor(x, y));
        }
        return count;
    };
    const auto stroke = [](const QColor &c) { return c.lightness() < 40; };
    // Grey has equal red and blue and gives 0, so this picks out a warm colour: red 200 and blue
    // 40 differ by 160 and count.
    const auto dimension = [](const QColor &c) { return c.red() - c.blue() > 80; };
    EXPECT_EQ(inked(stroke), 0);
    EXPECT_EQ(inked(dimension), 0);
    // Half of the animation, as the comparison with the curve at 0.5 shows; the whole therefore
    // takes 2200 ms.
    driver.advance(1100);
    const double half = layout->drawProgress();
    EXPECT_NEAR(half, kHeroEase.transform(0.5), 0.02);
    EXPECT_GT(inked(stroke), 500);
    saveGrab(host.get(), QStringLiteral("auth/hero_drawing_half"));
    // Both widths show two panes, so the drawing stays in view and its progress must go on from
    // where it was.
    host->resize(1300, 760);
    processEvents();
    EXPECT_NEAR(layout->drawProgress(), half, 0.02);
    // 1100 + 1200 = 2300 ms, just past the end. Had the resize started the animation again, 1200
    // of 2200 ms would leave it running and the next check would fail.
    driver.advance(1200);
    EXPECT_FALSE(layout->animating());
    EXPECT_DOUBLE_EQ(layout->drawProgress(), 1.0);
    // The dimension chains were missing at the start and must be there once the drawing is
    // complete.
    EXPECT_GT(inked(dimension), 200);
    saveGrab(host.get(), QStringLiteral("auth/hero_drawing_done"));
}

// Checks nothing by itself beyond opening the pages and switching modes; its result is 48 images
// for the eye, from two palettes, four widths and six modes.
TEST_F(SignInPageTest, EveryModeInBothPalettesAndWidths) {
    struct Mode {
        SignInPage::_Mode mode;
        const char *name;
    };
    const Mode modes[] = {{SignInPage::_Mode::signIn, "sign_in"},       {SignInPage::_Mode::signUp, "sign_up"},
                          {SignInPage::_Mode::signUpCode, "sign_up_code"}, {SignInPage::_Mode::forgot, "forgot"},
                          {SignInPage::_Mode::resetCode, "reset_code"},   {SignInPage::_Mode::newPassword, "new_password"}};
    for (const bool dark : {false, true}) {
        ThemeController::instance().setPalette(dark ? VColors::darkPalette() : VColors::lightPalette(), false);
        for (const int width : {360, 700, 900, 1440}) {
            host.reset();
            session.reset();
            SignInPage *page = open({.startEmail = kSignInAna}, width);
            // One page goes through the modes in turn by _go(), without any call to the backend;
            // each grab waits until the change has been laid out.
            for (const Mode &m : modes) {
                page->_go(m.mode);
                processEvents();
                saveGrab(host.get(), QStringLiteral("auth/%1_%2_%3")
                                         .arg(QString::fromLatin1(m.name))
                                         .arg(width)
                                         .arg(dark ? u"dark" : u"light"));
            }
        }
    }
    // Puts the shared light palette back, since the last pass leaves the dark one set for the
    // whole process.
    ThemeController::instance().setPalette(VColors::lightPalette(), false);
}

} // namespace
} // namespace tesmaro::test
