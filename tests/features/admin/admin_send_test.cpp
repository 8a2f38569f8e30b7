// The console's two send forms driven as an operator drives them (clicks and typing) against the
// local backend: the push to all companies, an e-mail to typed addresses with its checks, the
// all-companies buttons off while their send runs, a mass e-mail that fails part-way and is sent
// on to the rest, the rail's fill moving to the chosen section, and a refresh during a load.
#include "core/v_theme_x.h"
#include "features/admin/admin_opens.h"
#include "features/admin/admin_page.h"
#include "features/admin/admin_readers.h"
#include "server/local/admin_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/root_procedures.h"
#include "shared/loader.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/backend_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <map>
#include <set>

namespace tesmaro::test {
namespace {

// Builds a signed-in console page over an in-process backend, drives it with real input events,
// and checks both what the window shows and what the backend recorded. SetUp fills the tables and
// creates the procedures before a window exists; open() then puts a page into a navigator and a
// strings scope and waits for its first load. The helpers find widgets by object name and poll
// with timeouts, because dialogs, toasts and reloads arrive asynchronously. Sends are judged from
// three records that outlive a window: the backend's request log, the mails in MailOut and the
// pushes kept by the procedures. Tests that run a second pass must therefore clear those records
// or count from a starting point.
const QString kSendAlfa = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString kSendBeta = QStringLiteral("22222222-2222-4222-8222-222222222222");
// Doubles as the key under which the page marks this audience as busy, so it has to match the
// page's own text exactly.
const QString kAllCompanies = QStringLiteral("Të gjitha kompanitë");

// Raw pointers to the page and navigator are replaced by open(), while the backend, mails and
// pushes last for the whole test.
class AdminSendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        const QString me = signInAs(QStringLiteral("ops@example.com"));
        // The signed-in user becomes a platform admin through this row. It gets no company
        // membership, so it doesn't add to the recipient counts expected below.
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", me.toStdString()}});
        addCompany(kSendAlfa, {{"name", "Dritare Sh.p.k."}});
        addCompany(kSendBeta, {{"name", "Alu Profil"}});
        // One member for each company: the "2 marrës" in the all-companies e-mail title rests on
        // these two accounts.
        addMember(kSendAlfa, auth.addUser(QStringLiteral("owner@dritare.com"), QString::fromLatin1(kTestPassword)));
        addMember(kSendBeta, auth.addUser(QStringLiteral("owner@alu.com"), QString::fromLatin1(kTestPassword)));
        procedures = std::make_unique<AdminProcedures>(backend, auth, &mail);
    }
    void TearDown() override {
        // The window goes while the backend still exists, and the events it leaves behind are run
        // before the base class tears down.
        window.reset();
        processEvents();
        BackendTest::TearDown();
    }

    // Shows a fresh console at the given section. A load that times out is recorded as a failure
    // but doesn't stop the test, and the page is returned all the same.
    AdminPage *open(int section) {
        page = new AdminPage({.onSignOut = []() -> QCoro::Task<> { co_return; }, .email = QStringLiteral("ops@example.com")});
        page->setSection(section);
        navigator = new Navigator;
        navigator->setPage(page);
        // Connected before the window is shown, so that a toast raised during the first load is
        // recorded too.
        QObject::connect(navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
        window = std::make_unique<StringsScope>(S(Lang::sq), navigator);
        window->resize(1280, 820);
        showAndWait(window.get());
        window->activateWindow();
        EXPECT_TRUE(waitLoaded());
        return page;
    }
    bool waitLoaded() {
        // The face alone isn't enough: it stays on the view while a reload runs, so without the
        // second condition a wait after reload() would end at once, with old data.
        const bool done = waitUntil([&] { return page->loader()->face() == LoaderBase::Face::view && !page->reloading(); }, 10000);
        settle();
        return done;
    }
    static void settle() {
        // Plain event processing can leave deleteLater() objects alive, because Qt ties them to
        // the event loop level. Sending these events explicitly removes old widgets before the
        // next lookup by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }

    // Null both when no layer is open and when the top layer holds something other than a dialog
    // frame.
    [[nodiscard]] VDialogFrame *dialog() const {
        OverlayLayer *top = navigator->topLayer();
        return top != nullptr ? qobject_cast<VDialogFrame *>(top->content()) : nullptr;
    }
    bool waitDialog(const QString &title) {
        // Comparing the title tells one form from the next, as when the address form gives way to
        // the e-mail form. The null check has to come first, since dialogTitle() searches inside
        // the dialog.
        return waitUntil([&] { return dialog() != nullptr && dialogTitle() == title; }, 5000);
    }
    [[nodiscard]] QString dialogTitle() const {
        auto *title = findByName<VLabel>(dialog(), QStringLiteral("dialogTitle"));
        return title != nullptr ? title->text() : QString();
    }
    void cancelDialog() const {
        pressKey(navigator->topLayer(), Qt::Key_Escape);
        // The wait matters: the next step of a test may look at once at buttons that are switched
        // back on after the form closes.
        EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }, 5000));
        processEvents();
    }
    [[nodiscard]] VTextInput *input(const char *key) const {
        // Form fields are named by their key, so "title" is looked up as "field-title".
        return requireByName<VTextInput>(dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
    }
    // Replaces the field's text instead of adding to it: select all, delete, then type. The e-mail
    // body opens with a greeting already in it, and an empty text leaves the field cleared, which
    // the button and link cases rely on.
    void typeInto(const char *key, const QString &text) const {
        VTextInput *field = input(key);
        if (field == nullptr) return;
        click(field->editor());
        QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        typeAny(field->editor(), text);
        processEvents();
    }
    void press(QWidget *root, const char *name) const {
        clickByName(root, QString::fromUtf8(name));
        processEvents();
    }
    // An absent label and a hidden one both give an empty string, so an empty result doesn't prove
    // that the form is still open.
    [[nodiscard]] QString formError() const {
        auto *label = findByName<VLabel>(dialog(), QStringLiteral("formError"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    bool waitToast(const QString &text) {
        // Searches all toasts recorded since the list was last cleared, not just the current one.
        // A text left from an earlier pass would satisfy it at once, hence the toasts.clear()
        // calls in the loops.
        return waitUntil([&] { return toasts.contains(text); }, 10000);
    }
    // A grab with the toast on screen fully faded in.
    void grabWithToast(const QString &name) {
        VToast *toast = navigator->messages()->current();
        // With no toast the check fails without touching the null pointer, and the picture is
        // still saved.
        EXPECT_TRUE(toast != nullptr && waitUntil([&] { return toast->presence() >= 1.0; }, 2000));
        saveGrab(window.get(), name);
    }
    [[nodiscard]] QWidget *button(const char *name) const { return requireByName<QWidget>(window.get(), QString::fromUtf8(name)); }
    // The e-mail batches the backend took, by their number of addresses.
    [[nodiscard]] std::vector<int> emailBatches() const {
        std::vector<int> sizes;
        for (const LoggedRequest &logged : backend.requests()) {
            // Integer division keeps the 2xx answers only: 200 / 100 is 2, while a batch answered
            // with 500 gives 5 and is left out.
            if (logged.request.path() != "/rest/v1/rpc/admin_send_email" || logged.status / 100 != 2) continue;
            sizes.push_back(int(logged.request.json()["p_emails"].size()));
        }
        return sizes;
    }

    // Declared before the procedures, which receive its address: members are destroyed in reverse
    // order, so the mail store outlives them.
    MailOut mail;
    std::unique_ptr<AdminProcedures> procedures;
    std::unique_ptr<StringsScope> window;
    Navigator *navigator = nullptr;
    AdminPage *page = nullptr;
    QStringList toasts;
};

TEST_F(AdminSendTest, PushToAllCompaniesAsksTitleAndTextThenSendsOnceAndToasts) {
    for (const bool dark : {false, true}) {
        // Set before the page is built and kept until after window.reset(), so the whole life of
        // the window falls under one palette.
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        toasts.clear();
        open(7);
        QWidget *pushAll = button("adminPushAll");
        click(pushAll);
        ASSERT_TRUE(waitDialog(QStringLiteral("Njoftim push · 2 kompani")));
        // The audience's buttons are off, in place, while its send runs (from the press on).
        EXPECT_FALSE(pushAll->isEnabled());
        EXPECT_FALSE(button("adminEmailAll")->isEnabled());
        EXPECT_TRUE(page->busy(kAllCompanies));
        // Saving with an empty title must keep the form open with its error. The push count after
        // the loop shows that this press sent nothing.
        press(dialog(), "save");
        EXPECT_EQ(formError(), QStringLiteral("Titulli: duhet plotësuar"));
        typeInto("title", QStringLiteral("Përditësim"));
        typeInto("body", QStringLiteral("Versioni i ri është gati."));
        saveGrab(window.get(), dark ? QStringLiteral("admin_push_form_dark") : QStringLiteral("admin_push_form_light"));
        press(dialog(), "save");
        ASSERT_TRUE(waitToast(QStringLiteral("Njoftimi u dërgua")));
        EXPECT_FALSE(page->busy(kAllCompanies));
        // The success toast can come before the page has finished reloading, so the load is waited
        // for before the grab and the last button check.
        ASSERT_TRUE(waitLoaded());
        grabWithToast(dark ? QStringLiteral("admin_push_sent_dark") : QStringLiteral("admin_push_sent_light"));
        EXPECT_TRUE(button("adminEmailAll")->isEnabled());
        // Assigning a new window in open() would destroy the old one only after the new one is
        // built. Resetting here keeps two consoles from existing together.
        window.reset();
        processEvents();
    }
    // One push from each theme pass. The procedures were created in SetUp and keep their record
    // while the window is replaced.
    ASSERT_EQ(procedures->pushes().size(), 2u);
    const auto &sent = procedures->pushes()[0];
    // The list comparison also fixes the order of the companies, not just which ones were reached.
    EXPECT_EQ(sent.companies, (QStringList{kSendAlfa, kSendBeta}));
    EXPECT_EQ(sent.title, QStringLiteral("Përditësim"));
    EXPECT_EQ(sent.body, QStringLiteral("Versioni i ri është gati."));
}

TEST_F(AdminSendTest, CancellingTheFormSendsNothingAndSwitchesTheButtonsOnAgain) {
    open(7);
    click(button("adminEmailAll"));
    ASSERT_TRUE(waitDialog(QStringLiteral("E-mail · 2 marrës")));
    // The greeting for the companies' members carries the {name} placeholder; the one for typed
    // addresses, checked in the next test, doesn't.
    EXPECT_EQ(input("body")->text(), QStringLiteral("Përshëndetje {name},\n\n"));
    cancelDialog();
    EXPECT_TRUE(button("adminEmailAll")->isEnabled());
    EXPECT_TRUE(button("adminPushAll")->isEnabled());
    EXPECT_TRUE(emailBatches().empty());
    EXPECT_TRUE(toasts.isEmpty());
}

// Input and expected outcome for the address form. An empty title marks a case that ends in a
// toast, and only then is the toast field read.
struct TypedCase {
    const char *name;
    const char *typed;
    const char *title;      // of the e-mail form; empty: no form
    const char *toast;      // after the address form
};

TEST_F(AdminSendTest, TypedAddressesAreSplitCheckedAndFreedOfRepeats) {
    const TypedCase cases[] = {
        {"separators and a repeat", "ana@example.com, ben@example.com;cara@example.com  ana@example.com", "E-mail · 3 marrës", ""},
        {"letter case counts", "Ana@example.com ana@example.com", "E-mail · 2 marrës", ""},
        {"no at sign", "ana, ben", "", "Asnjë adresë e-mail"},
        {"brackets, quotes and no domain are dropped", "<ana@example.com> ben@example.com \"q\"@example.com ana@example", "E-mail · 1 marrës", ""},
    };
    open(7);
    for (const TypedCase &c : cases) {
        toasts.clear();
        press(page, "adminWrite");
        ASSERT_TRUE(waitDialog(QStringLiteral("Marrësit"))) << c.name;
        typeInto("to", QString::fromUtf8(c.typed));
        press(dialog(), "save");
        if (*c.title == '\0') {
            ASSERT_TRUE(waitToast(QString::fromUtf8(c.toast))) << c.name;
            // The address form closes even when nothing usable was typed; it isn't kept open with
            // an error as the send forms are.
            EXPECT_EQ(dialog(), nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(waitDialog(QString::fromUtf8(c.title))) << c.name;
        EXPECT_EQ(input("body")->text(), QStringLiteral("Përshëndetje,\n\n")) << c.name;
        // Closes the e-mail form so that the next case can reach the console's button again.
        cancelDialog();
    }
    EXPECT_TRUE(emailBatches().empty());
}

// One pair of button text and link with the form error it must cause.
struct ButtonCase {
    const char *button;
    const char *link;
    const char *error; // empty: sent
};

TEST_F(AdminSendTest, AnEmailToTypedAddressesChecksButtonAndLinkThenSends) {
    open(7);
    press(page, "adminWrite");
    ASSERT_TRUE(waitDialog(QStringLiteral("Marrësit")));
    // The second address belongs to no account created here, which shows that typed recipients
    // needn't be members of a company.
    typeInto("to", QStringLiteral("owner@dritare.com, guest@example.com"));
    press(dialog(), "save");
    ASSERT_TRUE(waitDialog(QStringLiteral("E-mail · 2 marrës")));
    press(dialog(), "save");
    EXPECT_EQ(formError(), QStringLiteral("Tema: duhet plotësuar"));
    // Subject and body are filled before the loop, so the errors inside it can only come from the
    // button and the link.
    typeInto("subject", QStringLiteral("Lajm"));
    typeInto("body", QStringLiteral("Përshëndetje {name}, çmimet e reja."));
    // The first two cases fill one field of the pair and share one error, since a button needs
    // both or neither. The next two are complete but use a scheme other than http or https.
    const ButtonCase cases[] = {
        {"Hap", "", "Butoni (opsional): Lidhja e butonit"},
        {"", "https://app.example.com", "Butoni (opsional): Lidhja e butonit"},
        {"Hap", "javascript:alert(1)", "Lidhja e butonit: http:// / https://"},
        {"Hap", "ftp://app.example.com", "Lidhja e butonit: http:// / https://"},
        {"Hap", "https://app.example.com/cmimet", ""},
    };
    for (const ButtonCase &c : cases) {
        typeInto("button", QString::fromUtf8(c.button));
        typeInto("link", QString::fromUtf8(c.link));
        // The accepted pair is typed before the loop ends and stays in the form, so the save after
        // the grab sends exactly these values.
        if (*c.error == '\0') break;
        press(dialog(), "save");
        EXPECT_EQ(formError(), QString::fromUtf8(c.error)) << c.button << " " << c.link;
        EXPECT_NE(dialog(), nullptr);
    }
    saveGrab(window.get(), QStringLiteral("admin_email_form"));
    press(dialog(), "save");
    ASSERT_TRUE(waitToast(QStringLiteral("E-maili u dërgua te 2 marrës")));
    ASSERT_TRUE(waitLoaded());
    grabWithToast(QStringLiteral("admin_email_sent"));
    // A single batch shows that none of the refused saves reached the backend.
    EXPECT_EQ(emailBatches(), std::vector<int>{2});
    ASSERT_EQ(mail.sent().size(), 2u);
    EXPECT_EQ(mail.sent()[0].to, QStringLiteral("owner@dritare.com"));
    EXPECT_EQ(mail.sent()[0].subject, QStringLiteral("Lajm"));
    // In the recorded mail the button becomes the last line, as its text in brackets followed by
    // the link.
    EXPECT_EQ(mail.sent()[1].lines.back(), QStringLiteral("[Hap] https://app.example.com/cmimet"));
}

TEST_F(AdminSendTest, AMassEmailThatFailsPartWayIsSentOnToTheRestOnly) {
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        // The request log runs on across both passes. Without this the dark pass would also count
        // the three batches of the light one.
        backend.clearRequests();
        toasts.clear();
        // The mails are not cleared, so this pass counts from here on.
        const std::size_t mailsBefore = mail.sent().size();
        open(7);
        QStringList given;
        for (int i = 0; i < 1234; ++i) given << QStringLiteral("p%1@example.com").arg(i);
        // The second batch fails once; the first stays sent.
        backend.fault("POST", "/rest/v1/rpc/admin_send_email", Fault::respond(500, Json{{"message", "mail service down"}}, 1).after(1));
        // Calls the page directly with the finished list, which skips the address form and the
        // typing of 1234 addresses.
        page->email(given, QStringLiteral("custom"), QStringLiteral("Përshëndetje,\n\n"));
        ASSERT_TRUE(waitDialog(QStringLiteral("E-mail · 1234 marrës")));
        typeInto("subject", QStringLiteral("Lajm"));
        press(dialog(), "save");
        // The text joins the general message with the number confirmed so far, the total and the
        // server's own reason.
        const QString failed = QStringLiteral("Diçka shkoi keq. Provoni përsëri. (500 nga 1234 u dërguan; mail service down)");
        ASSERT_TRUE(waitToast(failed)) << toasts.join(QLatin1Char('|')).toStdString();
        // Only the first batch is listed, since the second was answered with 500. The third isn't
        // attempted after a failure.
        EXPECT_EQ(emailBatches(), std::vector<int>{500});
        VToast *toast = navigator->messages()->current();
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->error());
        EXPECT_EQ(toast->actionLabel(), QStringLiteral("Dërgo të tjerat"));
        grabWithToast(dark ? QStringLiteral("admin_email_part_way_dark") : QStringLiteral("admin_email_part_way_light"));
        // Sending on reaches the 734 not reached, in batches of 500, and nobody twice.
        click(toast, toast->actionRect().center());
        // The final toast names the whole audience of 1234, not the 734 of the second run.
        ASSERT_TRUE(waitToast(QStringLiteral("E-maili u dërgua te 1234 marrës")));
        EXPECT_EQ(emailBatches(), (std::vector<int>{500, 500, 234}));
        std::set<QString> reached;
        for (std::size_t i = mailsBefore; i < mail.sent().size(); ++i) reached.insert(mail.sent()[i].to);
        // Both counts are needed. The total rules out too many or too few mails, and the set of
        // addresses would fall below 1234 if somebody got two while another got none.
        EXPECT_EQ(mail.sent().size() - mailsBefore, 1234u);
        EXPECT_EQ(reached.size(), 1234u);
        ASSERT_TRUE(waitLoaded());
        window.reset();
        processEvents();
    }
}

// The backend sends the second batch and its answer is lost, the client's own repeat too: the
// rest goes on "Send the others", and the batch that went out goes to nobody a second time.
TEST_F(AdminSendTest, ABatchWhoseAnswerWasLostIsNotSentAgainWithTheOthers) {
    open(7);
    QStringList given;
    for (int i = 0; i < 1234; ++i) given << QStringLiteral("p%1@example.com").arg(i);
    // after(1) lets the first batch through; the next two requests, the second batch and the
    // client's repeat of it, are handled but lose their answers.
    backend.fault("POST", "/rest/v1/rpc/admin_send_email", Fault::lose(2).after(1));
    page->email(given, QStringLiteral("custom"), QStringLiteral("Përshëndetje,\n\n"));
    ASSERT_TRUE(waitDialog(QStringLiteral("E-mail · 1234 marrës")));
    typeInto("subject", QStringLiteral("Lajm"));
    press(dialog(), "save");
    ASSERT_TRUE(waitToast(QStringLiteral("Diçka shkoi keq. Provoni përsëri. (500 nga 1234 u dërguan; Connection closed)")))
        << toasts.join(QLatin1Char('|')).toStdString();
    // Checked before the action is clicked. The backend has already mailed 1000, while the page
    // can confirm only the 500 whose answer arrived, which is why the toast says 500.
    EXPECT_EQ(mail.sent().size(), 1000U);
    VToast *toast = navigator->messages()->current();
    ASSERT_NE(toast, nullptr);
    click(toast, toast->actionRect().center());
    ASSERT_TRUE(waitToast(QStringLiteral("E-maili u dërgua te 1234 marrës")));
    std::map<QString, int> reached;
    for (const MailOut::Mail &sent : mail.sent()) ++reached[sent.to];
    // The page still has 734 addresses open, yet only 234 new mails may appear: 1000 + 234 = 1234.
    // Mailing the lost batch again would give 1734.
    EXPECT_EQ(mail.sent().size(), 1234U);
    EXPECT_EQ(reached.size(), 1234U);
    ASSERT_TRUE(waitLoaded());
}

// A push whose answer was lost: the client's repeat answers how it went, one push went out.
TEST_F(AdminSendTest, APushWhoseAnswerWasLostGoesOutOnce) {
    open(7);
    // Only the first answer is lost, so the client's repeat gets through and the operator sees
    // plain success, with no error toast to act on.
    backend.fault("POST", "/rest/v1/rpc/admin_send_push", Fault::lose(1));
    click(button("adminPushAll"));
    ASSERT_TRUE(waitDialog(QStringLiteral("Njoftim push · 2 kompani")));
    typeInto("title", QStringLiteral("Njoftim"));
    typeInto("body", QStringLiteral("Teksti"));
    press(dialog(), "save");
    ASSERT_TRUE(waitToast(QStringLiteral("Njoftimi u dërgua"))) << toasts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(procedures->pushes().size(), 1U);
    ASSERT_TRUE(waitLoaded());
}

TEST_F(AdminSendTest, TheRailFillMovesToTheChosenSectionIn200Ms) {
    open(0);
    // Created once the page has loaded. From here animation time moves only through advance() and
    // finish(), so the halfway state can be checked without depending on the machine's speed.
    ManualAnimationDriver driver;
    // Reads the colour from a picture of the whole rail, so it sees what is really painted at the
    // item. The point lies 12 pixels in from the item's left edge at half its height, converted to
    // the rail's coordinates.
    const auto fillOf = [&](int index) {
        QWidget *rail = button("adminRail");
        QWidget *item = requireByName<QWidget>(rail, QStringLiteral("adminRailItem%1").arg(index));
        return rail->grab().toImage().pixelColor(item->mapTo(rail, QPoint(12, item->height() / 2)));
    };
    const QColor bg(0x15171B);
    const QColor selected(0x23262D);
    EXPECT_EQ(fillOf(0), selected);
    click(button("adminRailItem3"));
    settle();
    // The section changes at once; only the fill takes time, so both items still show their old
    // colours before the driver advances.
    EXPECT_EQ(page->section(), 3);
    EXPECT_EQ(fillOf(3), bg);
    EXPECT_EQ(fillOf(0), selected);
    driver.advance(100);
    const QColor halfIn = fillOf(3);
    const QColor halfOut = fillOf(0);
    // At 100 of 200 ms the red part must lie strictly between 0x15 (21) and 0x23 (35) on both
    // items. Only the bounds are checked, which leaves the easing curve free.
    EXPECT_GT(halfIn.red(), bg.red());
    EXPECT_LT(halfIn.red(), selected.red());
    EXPECT_GT(halfOut.red(), bg.red());
    EXPECT_LT(halfOut.red(), selected.red());
    driver.finish();
    EXPECT_EQ(fillOf(3), selected);
    EXPECT_EQ(fillOf(0), bg);
    // A reload leaves the rail and its fill where they are.
    page->reload();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(fillOf(3), selected);
}

TEST_F(AdminSendTest, ARefreshDuringALoadShowsOnlyTheNewerData) {
    // Each answer names its load: the first, then the newer one, then the older, late one.
    int calls = 0;
    backend.onRpc("admin_overview", [&](const Json &, const HttpRequest &) {
        ++calls;
        // Different row counts make the answers recognisable in the first figure: 1 for the
        // opening load, 3 for the reload, 2 for the delayed refresh. The handler counts calls as
        // it runs, so the delayed request comes third although it was sent second.
        const int rows = calls == 1 ? 1 : calls == 2 ? 3 : 2;
        Json companies = Json::array();
        for (int i = 0; i < rows; ++i) companies.push_back({{"id", "c-" + std::to_string(i)}, {"name", "Kompania"}});
        return Json{{"companies", companies}, {"stuck", Json::array()}, {"contacts", Json::array()}, {"messages", Json::array()}};
    }, QStringList{});
    open(0);
    EXPECT_EQ(button("adminKpi0")->accessibleName(), QStringLiteral("Kompani 1"));
    // Refresh: its overview answers late. A reload meanwhile (as an action's success makes one)
    // is answered at once.
    backend.fault("POST", "/rest/v1/rpc/admin_overview", Fault::delay(400, 1));
    QWidget *kpi = button("adminKpi0");
    click(button("adminRefresh"));
    processEvents();
    // The console stays while it reloads; the refresh button shows the load.
    EXPECT_TRUE(page->reloading());
    EXPECT_TRUE(requireByName<VButton>(window.get(), QStringLiteral("adminRefresh"))->busy());
    // Comparing the pointers shows that the figure's widget was kept, not rebuilt with the same
    // name.
    EXPECT_EQ(button("adminKpi0"), kpi);
    page->reload();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(button("adminKpi0")->accessibleName(), QStringLiteral("Kompani 3"));
    // The late answer arrives and is dropped.
    ASSERT_TRUE(waitUntil([&] { return calls == 3; }, 5000));
    // The handler having run doesn't mean its answer has left the backend, so the log must also
    // show all three overview requests as no longer pending. The short wait after it gives the
    // client time to receive the late answer; checking sooner could pass before there was anything
    // to drop.
    ASSERT_TRUE(waitUntil([&] {
        int answered = 0;
        for (const LoggedRequest &logged : backend.requests()) {
            if (logged.request.path() == "/rest/v1/rpc/admin_overview" && logged.state != LoggedRequest::State::Pending) ++answered;
        }
        return answered == 3;
    }, 5000));
    QTest::qWait(50);
    settle();
    EXPECT_EQ(page->loader()->face(), LoaderBase::Face::view);
    EXPECT_EQ(button("adminKpi0")->accessibleName(), QStringLiteral("Kompani 3"));
    // The stored data is checked as well as the figure: 2 rows here would mean the late answer had
    // replaced it unseen.
    EXPECT_EQ(AdminReaders::list(AdminReaders::at(*page->data(), "companies")).size(), 3u);
}

TEST_F(AdminSendTest, TheProgramsOwnOpenIsRecordedWithItsUserAgentAndLabelledAsTheApp) {
    RootProcedures root(backend, auth);
    const QByteArray before = client().userAgent();
    // Set on the shared client for this one call and put back before the insights are read. The
    // agent found there must then come from the stored open, not from the request that reads it.
    client().setUserAgent("Tesmaro/20261203184723");
    awaitTask(client().rpc(QStringLiteral("track_open"),
                           Json{{"p_company", nullptr}, {"p_platform", "Linux"}, {"p_version", "20261203184723"}}));
    client().setUserAgent(before);
    // Has to stand before the insights call, which would become the last request in the log.
    EXPECT_EQ(backend.requests().back().request.header("User-Agent"), "Tesmaro/20261203184723");
    const Json insights = awaitTask(client().rpc(QStringLiteral("admin_insights")));
    ASSERT_EQ(insights["opens"].size(), 1u);
    const Json &open = insights["opens"][0];
    EXPECT_EQ(open["user_agent"], "Tesmaro/20261203184723");
    // The label is made from the stored platform and user agent together, as they come back from
    // the backend.
    EXPECT_EQ(AdminOpens::device(QString::fromStdString(open["platform"].get<std::string>()),
                                 QString::fromStdString(open["user_agent"].get<std::string>())),
              QStringLiteral("App Linux · App"));
    // With no user agent, the platform alone decides, and both desktop systems share one icon.
    EXPECT_EQ(AdminOpens::icon(QStringLiteral("Linux"), QString()), AdminOpens::icon(QStringLiteral("macOS"), QString()));
}

} // namespace
} // namespace tesmaro::test
