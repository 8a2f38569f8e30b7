/*
 * Tests the operator console and the procedures behind it: who may load it, what it shows after a
 * failed or malformed answer, how it adapts to the window's width, and how messages are checked,
 * batched and recorded. AdminPageTest signs in a user who is no operator yet; a test that wants a
 * filled console constructs AdminProcedures, calls makeOperator and seed, and calls show last,
 * because the page loads its data when shown. Failure tests put a handler or a fault in place of a
 * procedure's answer. AdminAi, AdminMail and LocalBackend are also tested without a page.
 */
#include "features/admin/admin_ai.h"
#include "features/admin/admin_bars.h"
#include "features/admin/admin_mail.h"
#include "features/admin/admin_messages.h"
#include "features/admin/admin_page.h"
#include "l10n/strings_scope.h"
#include "server/local/admin_procedures.h"
#include "server/local/local_backend.h"
#include "server/local/sign_in_service.h"
#include "shared/loader.h"
#include "data/backend/backend_error.h"
#include "shared/v_label.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/await_task.h"
#include "tests/support/backend_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QUuid>
#include <QTemporaryDir>
#include <QTest>

namespace tesmaro::test {
namespace {

class AdminPageTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        operatorId = signInAs(QStringLiteral("ops@example.com"));
    }
    void TearDown() override {
        // The window goes first, and pending events are run, while the backend still stands; the
        // base class then takes the backend down with no page left that could call it.
        window.reset();
        processEvents();
        BackendTest::TearDown();
    }

    // Until this row exists the signed-in user is an ordinary one. The tests for refusals rely on
    // that, so the row is not added in SetUp.
    void makeOperator() {
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", operatorId.toStdString()}});
    }

    // Two companies, a person without one and opens over the last days.
    void seed() {
        addCompany(QStringLiteral("11111111-1111-4111-8111-111111111111"), {{"name", "Dritare Sh.p.k."}, {"city", "Prishtinë"}});
        addCompany(QStringLiteral("22222222-2222-4222-8222-222222222222"), {{"name", "Alu Profil"}});
        const QString owner = auth.addUser(QStringLiteral("owner@dritare.com"), QStringLiteral("pass-2026-x"));
        backend.tables().update(QStringLiteral("profiles"), QStringLiteral("id"), Json(owner.toStdString()), Json{{"full_name", "Arta Berisha"}});
        addMember(QStringLiteral("11111111-1111-4111-8111-111111111111"), owner);
        // The opens lie five hours apart, the last 55 hours back, so they touch at least three
        // calendar days. Odd rows are web opens from a browser, even rows come from the Linux app.
        for (int i = 0; i < 12; ++i) {
            backend.tables().insert(QStringLiteral("app_opens"),
                                    Json{{"user_id", owner.toStdString()},
                                         {"company_id", "11111111-1111-4111-8111-111111111111"},
                                         {"platform", i % 2 ? "web" : "Linux"},
                                         {"user_agent", i % 2 ? "Mozilla/5.0 (Windows NT 10.0) Chrome/120 Safari/537" : "Tesmaro/20261203184723"},
                                         {"created_at", QDateTime::currentDateTimeUtc().addSecs(-i * 5 * 3600).toString(Qt::ISODateWithMs).toStdString()}});
        }
    }

    // The page is handed to the StringsScope in window, so the returned pointer is good until
    // window is reset or show is called again. The wait ends on any face but the spinner, so a
    // caller has to check whether it got the view or the error. The wait uses EXPECT because
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    AdminPage *show(int width, Lang lang = Lang::sq) {
        auto *page = new AdminPage({.onSignOut = [this]() -> QCoro::Task<> { ++signOuts; co_return; }, .email = QStringLiteral("ops@example.com")});
        window = std::make_unique<StringsScope>(S(lang), page);
        window->resize(width, 800);
        showAndWait(window.get());
        EXPECT_TRUE(waitUntil([&] { return page->loader()->face() != LoaderBase::Face::spinner; }, 10000));
        processEvents();
        return page;
    }

    QString operatorId;
    int signOuts = 0;
    std::unique_ptr<StringsScope> window;
};

// The procedures exist but makeOperator is not called, so both have to refuse, with HTTP status
// 403 and 42501, PostgreSQL's code for insufficient privilege. A normal answer is reported by
// ADD_FAILURE, and an exception of another type escapes the catch and fails the test as well.
TEST_F(AdminPageTest, ConsoleProceduresRefuseAnyoneButOperators) {
    AdminProcedures procedures(backend, auth);
    for (const char *name : {"admin_overview", "admin_insights"}) {
        try {
            awaitTask(client().rpc(QString::fromLatin1(name)));
            ADD_FAILURE() << name << " answered someone who is no operator";
        } catch (const BackendError &error) {
            EXPECT_TRUE(error.isRefusal()) << name;
            EXPECT_EQ(error.status(), 403) << name;
            EXPECT_EQ(error.code(), QStringLiteral("42501")) << name;
        }
    }
    AdminPage *page = show(1200, Lang::en);
    EXPECT_EQ(page->loader()->face(), LoaderBase::Face::error);
    EXPECT_EQ(page->loader()->errorLine(), QStringLiteral("The operator console could not be loaded. Please try again."));
    EXPECT_EQ(findByName<QWidget>(window.get(), QStringLiteral("adminRail")), nullptr);
}

struct FailedLoadCase {
    // Used as the suffix of the test's name and in the screenshot's name, so it has to be unique
    // and made of letters, digits and underscores, as GoogleTest demands.
    const char *name;
    bool unreachable; // the connection breaks; else the backend refuses
    Lang lang;
    const char *line;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct; without it a failing case would be printed as raw bytes.
void PrintTo(const FailedLoadCase &c, std::ostream *os) { *os << c.name; }

class AdminFailedLoad : public AdminPageTest, public ::testing::WithParamInterface<FailedLoadCase> {};

// A load that fails says so in the user's words and language, never with the backend's own
// message ("the console's overview is no object", "Connection closed").
TEST_P(AdminFailedLoad, SaysSoInTheUsersLanguage) {
    const FailedLoadCase &c = GetParam();
    AdminProcedures procedures(backend, auth);
    makeOperator();
    if (c.unreachable) {
        backend.fault("POST", "/rest/v1/rpc/admin_overview", Fault::close());
    } else {
        // Set after AdminProcedures is constructed, so this handler answers in place of the
        // procedure. The call itself succeeds, but it brings an array where the page needs an
        // object, which has to end in the error face just as a broken connection does, with a line
        // of its own.
        backend.onRpc("admin_overview", [](const Json &, const HttpRequest &) { return Json::array({1, 2}); }, QStringList{});
    }
    AdminPage *page = show(1200, c.lang);
    ASSERT_EQ(page->loader()->face(), LoaderBase::Face::error);
    EXPECT_EQ(page->loader()->errorLine(), QString::fromUtf8(c.line));
    saveGrab(window.get(), QStringLiteral("admin_failed_%1").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdminFailedLoad,
    ::testing::Values(FailedLoadCase{"answer_en", false, Lang::en, "The operator console could not be loaded. Please try again."},
                      FailedLoadCase{"answer_sq", false, Lang::sq, "Paneli i operatorëve nuk u ngarkua. Provoni përsëri."},
                      FailedLoadCase{"unreachable_en", true, Lang::en,
                                     "The service cannot be reached. Check your internet connection; if it works, the service may be "
                                     "down for a while. Try again shortly."},
                      FailedLoadCase{"unreachable_sr", true, Lang::sr,
                                     "Servis nije dostupan. Proverite internet vezu; ako radi, servis je možda privremeno van funkcije. "
                                     "Pokušajte ponovo uskoro."}),
    [](const auto &info) { return std::string(info.param.name); });

// 900 px is the first wide width: at 899 the chips and the top bar's sign-out show, at 900 the
// rail does. Both bars exist at either width and just their visibility changes, so requireByName
// finds the hidden one too and isVisibleTo tells them apart. The two seeded companies give the
// chip its "· 2", while the overview's chip carries no count.
TEST_F(AdminPageTest, WideFrom900CompactBelow) {
    AdminProcedures procedures(backend, auth);
    makeOperator();
    seed();
    AdminPage *page = show(899);
    ASSERT_EQ(page->loader()->face(), LoaderBase::Face::view);
    EXPECT_TRUE(requireByName<QWidget>(window.get(), QStringLiteral("adminChips"))->isVisibleTo(window.get()));
    EXPECT_FALSE(requireByName<QWidget>(window.get(), QStringLiteral("adminRail"))->isVisibleTo(window.get()));
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("adminTitle"))->text(), QStringLiteral("Tesmaro · Super admin"));
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminChip1"))->accessibleName(), QStringLiteral("Kompanitë · 2"));
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminChip6"))->accessibleName(), QStringLiteral("Kontaktet · 0"));
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminChip0"))->accessibleName(), QStringLiteral("Përmbledhje"));
    EXPECT_TRUE(requireByName<QWidget>(window.get(), QStringLiteral("adminSignOut"))->isVisibleTo(window.get()));
    saveGrab(window.get(), QStringLiteral("admin_compact"));

    window->resize(900, 800);
    processEvents();
    EXPECT_TRUE(requireByName<QWidget>(window.get(), QStringLiteral("adminRail"))->isVisibleTo(window.get()));
    EXPECT_FALSE(requireByName<QWidget>(window.get(), QStringLiteral("adminChips"))->isVisibleTo(window.get()));
    EXPECT_FALSE(requireByName<QWidget>(window.get(), QStringLiteral("adminSignOut"))->isVisibleTo(window.get()));
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("adminTitle"))->text(), QStringLiteral("Përmbledhje"));
    window->resize(1280, 860);
    processEvents();
    saveGrab(window.get(), QStringLiteral("admin_wide"));

    // A tile leads to its section without a load.
    const int loads = int(backend.requestLines().size());
    click(requireByName<QWidget>(window.get(), QStringLiteral("adminKpi0")));
    // processEvents alone does not carry out deleteLater, so the deferred deletions are sent by
    // hand; otherwise widgets of the section just left could still be found by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_EQ(page->section(), 1);
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("adminTitle"))->text(), QStringLiteral("Kompanitë"));
    EXPECT_EQ(int(backend.requestLines().size()), loads);
}

TEST_F(AdminPageTest, RailItemsSelectSectionsAndChartsFollowThePointer) {
    AdminProcedures procedures(backend, auth);
    makeOperator();
    seed();
    for (const bool dark : {false, true}) {
        // The palette has to be in place before show builds the page, and the page has to be gone
        // before the palette scope ends; the reset at the bottom of the loop sees to the second.
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        show(1280);
        auto *bars = requireByName<AdminBars>(window.get(), QStringLiteral("adminBarsPeople"));
        // The pointer of the previous round may rest over the new chart.
        unhover(bars->plotArea());
        EXPECT_TRUE(bars->legendText().endsWith(QStringLiteral("30 ditë"))) << bars->legendText().toStdString();
        QWidget *plot = bars->plotArea();
        // The rightmost pixel falls on the last of the 30 bars, index 29, which stands for today.
        // While it is selected the legend ends with that date instead of the 30-day text.
        hover(plot, QPoint(plot->width() - 1, 50));
        processEvents();
        ASSERT_EQ(bars->selected(), std::optional<int>(29));
        EXPECT_TRUE(bars->legendText().endsWith(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))) << bars->legendText().toStdString();
        saveGrab(window.get(), dark ? QStringLiteral("admin_overview_selected_dark") : QStringLiteral("admin_overview_selected_light"));
        unhover(plot);
        processEvents();
        EXPECT_EQ(bars->selected(), std::nullopt);
        window.reset();
    }
}

TEST_F(AdminPageTest, InsightsRefusedShowsTheConsoleWithZeroUsers) {
    AdminProcedures procedures(backend, auth);
    makeOperator();
    seed();
    // The two answers weigh differently: without the overview the page shows its error face, but
    // without the insights the console still opens, with zeros in their place. That is why the
    // users chip reads 0 although people were seeded.
    backend.fault("POST", "/rest/v1/rpc/admin_insights", Fault::respond(500, {{"message", "down"}}));
    show(899);
    ASSERT_NE(findByName<QWidget>(window.get(), QStringLiteral("adminChip2")), nullptr);
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminChip2"))->accessibleName(), QStringLiteral("Përdoruesit · 0"));
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminKpi2"))->accessibleName(), QStringLiteral("AI këtë muaj $0.00"));
}

TEST_F(AdminPageTest, WrongTypesInTheAnswerDoNotCrash) {
    // No operator is made here, since these handlers answer whoever asks. A value of the wrong
    // type counts as missing: "many" is no list, so there are 0 companies. In stuck the number and
    // the string are skipped, while the object counts even though its email is a number, which
    // gives 1.
    backend.onRpc("admin_overview", [](const Json &, const HttpRequest &) {
        return Json{{"companies", "many"}, {"stuck", Json::array({1, "x", Json{{"email", 5}}})}, {"contacts", 3}};
    }, QStringList{});
    backend.onRpc("admin_insights", [](const Json &, const HttpRequest &) {
        // 1e20 is beyond the largest 64-bit integer, about 9.2 × 10^18, and converting such a
        // double to an integer type is undefined in C++, so a count cannot be cast without looking
        // at its range.
        return Json{{"people", Json::array({Json{{"last_seen", 12}, {"opens", "7"}}})},
                    {"signups", Json::array({Json{{"day", 5}, {"users", "4"}, {"active", 1e20}, {"ai", Json::array()}}})},
                    {"ai_month", "lots"},
                    {"ai_total", Json{{"calls", 1e20}}},
                    {"opens", Json::array({Json{{"email", 1}, {"created_at", "soon"}}})}};
    }, QStringList{});
    AdminPage *page = show(1280);
    ASSERT_EQ(page->loader()->face(), LoaderBase::Face::view);
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminKpi0"))->accessibleName(), QStringLiteral("Kompani 0"));
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminKpi3"))->accessibleName(), QStringLiteral("Pa kompani 1"));
    auto *bars = requireByName<AdminBars>(window.get(), QStringLiteral("adminBarsPeople"));
    hover(bars->plotArea(), QPoint(5, 50));
    processEvents();
    // The one signup row has 5 as its day, which is no date, so a dash stands where the date would
    // be.
    EXPECT_TRUE(bars->legendText().endsWith(QStringLiteral("–")));
}

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

TEST(AdminAiTest, TokensAndAverage) {
    EXPECT_EQ(AdminAi::tokens(Json{{"input", 1499}, {"output", 1500}}), QStringLiteral("1k / 2k"));
    EXPECT_EQ(AdminAi::tokens(Json::object()), QStringLiteral("0k / 0k"));
    EXPECT_EQ(AdminAi::average(Json{{"cost", 1.5}, {"calls", 100}}), QStringLiteral("1.50 ¢"));
    EXPECT_EQ(AdminAi::average(Json{{"cost", 1.5}, {"calls", 0}}), QStringLiteral("—"));
    EXPECT_EQ(AdminAi::average(Json{{"cost", 1.5}, {"calls", "9"}}), QStringLiteral("—"));
}

// Sections are chosen by index, 4 for the opens and 3 for AI use. The seed holds opens but no AI
// calls, so the tokens read zero and the average is a dash.
TEST_F(AdminPageTest, OpensAndAiSections) {
    AdminProcedures procedures(backend, auth);
    makeOperator();
    seed();
    AdminPage *page = show(1280);
    page->setSection(4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_NE(findByName<QWidget>(window.get(), QStringLiteral("adminOpens")), nullptr);
    saveGrab(window.get(), QStringLiteral("admin_opens"));
    page->setSection(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminAiKpi2"))->accessibleName(), QStringLiteral("Tokena 0k / 0k"));
    EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("adminAiKpi3"))->accessibleName(), QStringLiteral("Mesatarja —"));
    saveGrab(window.get(), QStringLiteral("admin_ai"));
}

TEST(AdminLocalProgramTest, OperatorsNamedByConfirmedEmail) {
    // Declared before the backend and so destroyed after it: the backend is gone by the time the
    // folder with its data file is deleted.
    QTemporaryDir folder;
    LocalBackend local({.dataFile = folder.filePath(QStringLiteral("b.sqlite")), .operatorEmails = {QStringLiteral("boss@example.com"), QStringLiteral("late@example.com")}});
    SignInService &auth = local.backend().auth();
    const QString boss = auth.addUser(QStringLiteral("boss@example.com"), QStringLiteral("pass-2026-x"));
    const QString other = auth.addUser(QStringLiteral("other@example.com"), QStringLiteral("pass-2026-x"));
    EXPECT_TRUE(local.backend().tables().isOperator(boss));
    EXPECT_FALSE(local.backend().tables().isOperator(other));
    // Anyone may sign up under a named address: it counts once confirmed.
    const QString late = auth.addUser(QStringLiteral("late@example.com"), QStringLiteral("pass-2026-x"), Json::object(), false);
    // This address is on the operator list just as the first one is; the false passed to addUser,
    // which leaves it unconfirmed, is what withholds the rights.
    EXPECT_FALSE(local.backend().tables().isOperator(late));
}

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

struct SendCase {
    const char *name;
    Json params;
    // True when the call returns normally; a refusal reaches the test as an exception.
    bool accepted;
};

TEST_F(AdminPageTest, SendProceduresCheckTheirInputAndRecordTheMessage) {
    MailOut mail;
    AdminProcedures procedures(backend, auth, &mail);
    const Json good{{"p_request", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                    {"p_emails", {"a@example.com", "b@example.com"}}, {"p_subject", "Lajm"}, {"p_body", "Përshëndetje {name},"},
                    {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", "custom"}};
    // These are the parameters that the first case below gets accepted, so the refusal here comes
    // from the missing operator row and not from the input.
    EXPECT_THROW(awaitTask(client().rpc(QStringLiteral("admin_send_email"), good)), std::exception) << "not an operator";
    makeOperator();
    // Copies good and replaces one field, so that a refusal points to that field. The two link
    // cases change a second one, because a link goes with a button.
    const auto with = [&](const char *key, Json value) {
        Json params = good;
        params[key] = std::move(value);
        return params;
    };
    // An entry has to be one plain address: a line break would add a header line to the mail, a
    // comma would make a list of it, and brackets are refused too. One bad entry refuses the whole
    // call. A button needs a link, and an https link passes where a javascript one does not. 501
    // addresses are one more than the batches of 500 that AdminMail::send makes.
    const SendCase cases[] = {
        {"two addresses", good, true},
        {"a header in an address", with("p_emails", {"a@example.com\r\nBcc: x@evil.com"}), false},
        {"a list in an address", with("p_emails", {"a@example.com, b@example.com"}), false},
        {"brackets", with("p_emails", {"<a@example.com>"}), false},
        {"button without link", with("p_button", "Hap"), false},
        {"script link", [&] { Json p = with("p_button", "Hap"); p["p_link"] = "javascript:alert(1)"; return p; }(), false},
        {"https link", [&] { Json p = with("p_button", "Hap"); p["p_link"] = "https://app.example.com"; return p; }(), true},
        {"501 addresses", with("p_emails", Json(std::vector<std::string>(501, "a@example.com"))), false},
        {"subject missing", with("p_subject", nullptr), false},
    };
    int sent = 0;
    for (const SendCase &c : cases) {
        bool ok = true;
        // Each a call of its own.
        Json params = c.params;
        params["p_request"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        try {
            awaitTask(client().rpc(QStringLiteral("admin_send_email"), params));
        } catch (const std::exception &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.accepted) << c.name;
        // Both accepted cases keep the two addresses of good, so 4 mails are expected in the end.
        // A refused call that had mailed even one address would push the total above that.
        if (ok) sent += 2;
    }
    EXPECT_EQ(int(mail.sent().size()), sent);
    awaitTask(client().rpc(QStringLiteral("admin_send_push"),
                           Json{{"p_request", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                                {"p_companies", {"c-1", "c-2"}}, {"p_title", "Njoftim"}, {"p_body", "Teksti"}, {"p_audience", "Të gjitha kompanitë"}}));
    ASSERT_EQ(procedures.pushes().size(), 1u);
    const Json overview = awaitTask(client().rpc(QStringLiteral("admin_overview")));
    // The two accepted e-mail calls and the push make three; refused calls leave no record. The
    // newest comes first, so the push is at index 0, and its recipients are the two companies
    // named in the call.
    ASSERT_EQ(overview["messages"].size(), 3u);
    EXPECT_EQ(overview["messages"][0]["channel"], "push");
    EXPECT_EQ(overview["messages"][0]["recipients"], 2);
    EXPECT_EQ(overview["messages"][1]["channel"], "email");
}

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

TEST(AdminMailTest, OnlyPlainAddressesWithoutRepeats) {
    int dropped = 0;
    const QStringList kept = AdminMail::usable({"a@example.com", "B@example.com", "b@example.com", "a@example.com", "no-at-sign",
                                                "x@example.com\r\nBcc: y@evil.com", "<z@example.com>", "\"q\"@example.com",
                                                "c@example.com;d@example.com", QStringLiteral("t\x01@example.com"), " e@example.com "},
                                               &dropped);
    EXPECT_EQ(kept, (QStringList{"a@example.com", "B@example.com", "b@example.com", "e@example.com"}));
    EXPECT_EQ(dropped, 6);
    // Commas, semicolons, spaces and line breaks all separate addresses, and a run of them, such
    // as the two commas at the end, yields no empty entry.
    EXPECT_EQ(AdminMail::split("a@x.com, b@x.com;c@x.com  \n d@x.com,,"), (QStringList{"a@x.com", "b@x.com", "c@x.com", "d@x.com"}));
}

TEST_F(AdminPageTest, BatchesOf500AndAFailureOnTheSecondLeavesTheRestToSendOn) {
    std::vector<int> batches;
    bool failSecond = true;
    backend.onRpc("admin_send_email", [&](const Json &params, const HttpRequest &) {
        // One batch is on record when the second call arrives. The throw comes before push_back,
        // so the failed batch is not recorded, and clearing the flag first lets the next attempt
        // through.
        if (failSecond && batches.size() == 1) {
            failSecond = false;
            throw RestRefusal("XX000", "mail service down");
        }
        batches.push_back(int(params["p_emails"].size()));
        return RestTables::voidResult();
    }, QStringList{"p_request", "p_emails", "p_subject", "p_body", "p_button", "p_link", "p_audience"});
    QStringList emails;
    for (int i = 0; i < 1234; ++i) emails << QStringLiteral("p%1@example.com").arg(i);
    const Json fields{{"p_subject", "S"}, {"p_body", "B"}, {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", "custom"}};
    // The caller holds the progress, because a send that ends in an exception cannot return it. It
    // stands at 500 after the failure; the second send starts from there, and 500 + 234 more make
    // 1234, so the first 500 recipients are not written to twice.
    auto sent = std::make_shared<int>(0);
    EXPECT_THROW(awaitTask(AdminMail::send(emails, fields, sent)), std::exception);
    EXPECT_EQ(*sent, 500);
    EXPECT_EQ(batches, (std::vector<int>{500}));
    // Sending on goes out with the unsent rest only.
    awaitTask(AdminMail::send(emails, fields, sent));
    EXPECT_EQ(*sent, 1234);
    EXPECT_EQ(batches, (std::vector<int>{500, 500, 234}));
}

TEST_F(AdminPageTest, MessagesSectionListsWhatWasSent) {
    MailOut mail;
    AdminProcedures procedures(backend, auth, &mail);
    makeOperator();
    seed();
    awaitTask(client().rpc(QStringLiteral("admin_send_push"),
                           Json{{"p_request", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                                {"p_companies", {"c-1"}}, {"p_title", "Përditësim"}, {"p_body", "Teksti"}, {"p_audience", "Të gjitha kompanitë"}}));
    AdminPage *page = show(1280);
    page->setSection(7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_NE(findByName<QWidget>(window.get(), QStringLiteral("adminSent")), nullptr);
    QWidget *emailAll = requireByName<QWidget>(window.get(), QStringLiteral("adminEmailAll"));
    EXPECT_TRUE(emailAll->isEnabled());
    saveGrab(window.get(), QStringLiteral("admin_messages"));
    // While a send to all runs, its buttons are off, in place.
    auto *section = requireByName<AdminMessages>(window.get(), QStringLiteral("adminMessages"));
    // Being busy turns off the two buttons that send to all, while the write button stays on.
    section->setBusy(true);
    EXPECT_FALSE(emailAll->isEnabled());
    EXPECT_FALSE(requireByName<QWidget>(window.get(), QStringLiteral("adminPushAll"))->isEnabled());
    EXPECT_TRUE(requireByName<QWidget>(window.get(), QStringLiteral("adminWrite"))->isEnabled());
    section->setBusy(false);
    EXPECT_TRUE(emailAll->isEnabled());

    // Without companies there is nobody to write to.
    AdminMessages none({.companies = {}, .messages = {}, .onEmailAll = [] {}, .onPushAll = [] {}, .onWrite = [] {}});
    EXPECT_FALSE(requireByName<QWidget>(&none, QStringLiteral("adminEmailAll"))->isEnabled());
    // The end of a send must not turn the buttons on by itself: being idle is not enough when
    // there are no companies, so both conditions decide.
    none.setBusy(false);
    EXPECT_FALSE(requireByName<QWidget>(&none, QStringLiteral("adminPushAll"))->isEnabled());
}

} // namespace
} // namespace tesmaro::test
