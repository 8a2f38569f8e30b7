// The customer portal page against the local backend's portal procedures: loading, not found,
// the first-load language rule, the narrow and wide layouts, the totals, declining, accepting
// with a drawn signature and every refusal, the document action, and the page keeping its state
// through a change of language and through loads that overtake each other.
#include "features/portal/portal_page.h"

#include "features/portal/accept_dialog.h"
#include "features/portal/accepted_banner.h"
#include "features/portal/portal_document.h"
#include "features/portal/position_card.h"
#include "shared/counting_text.h"
#include "shared/signature_controller.h"
#include "shared/signature_pad.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/backend_test.h"
#include "tests/support/portal_payload.h"
#include "tests/support/fake_portal.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace tesmaro::test {
namespace {

constexpr QSize kPortalWide{1100, 900};

class PortalPageTest : public BackendTest {
protected:
    void TearDown() override {
        screen.reset();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        BackendTest::TearDown();
    }

    // The page of `token` in a window of `size`, its interface in `lang`; a language the page
    // asks for is taken as the root would.
    void open(QSize size = kPortalWide, Lang lang = Lang::en, const std::string &token = PortalPayload::kToken) {
        PortalPage::Services services{
            .document = [this](std::shared_ptr<const PortalData> data) -> QCoro::Task<QByteArray> {
                documentsFor.push_back(data);
                if (documentFails) throw std::runtime_error("no document");
                if (realDocument) co_return co_await PortalDocument::build(data);
                co_return QByteArray("%PDF-1.7 portal");
            },
            .save = [this](QByteArray bytes, QString name) -> QCoro::Task<std::optional<QString>> {
                saved.emplace_back(name, bytes);
                co_return QStringLiteral("/tmp/") + name;
            }};
        page = new PortalPage(QString::fromStdString(token), lang,
                              [this](Lang picked) {
                                  langCalls.push_back(picked);
                                  screen->scope->setS(S(picked));
                              },
                              services);
        screen = std::make_unique<DialogScreen>(lang, size, page);
        settle();
    }

    void settle() const {
        EXPECT_TRUE(waitUntil([&] { return !page->state()->fields().loading; }, 5000));
        processEvents();
    }
    // Waits until the backend has answered `count` calls of `name` and the page has taken them.
    void waitCalls(const std::string &name, std::size_t count) const {
        EXPECT_TRUE(waitUntil([&] { return procedures.callsOf(name).size() >= count; }, 5000)) << name;
        QTest::qWait(50);
        processEvents();
    }
    void waitIdle() const {
        EXPECT_TRUE(waitUntil([&] { return !page->state()->fields().busy; }, 5000));
        processEvents();
    }

    template <typename T = QWidget>
    [[nodiscard]] T *find(const QString &name) const {
        return findByName<T>(page, name);
    }
    [[nodiscard]] QString text(const QString &name) const {
        auto *label = find<VLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    [[nodiscard]] QString status() const { return QString::fromStdString(page->state()->fields().data->quote.status); }

    // Draws a short stroke on the pad of the open accept dialog.
    void sign(AcceptDialog *dialog) const {
        auto *pad = dialog->findChild<SignaturePad *>(QStringLiteral("acceptPad"));
        ASSERT_NE(pad, nullptr);
        QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        for (int x = 50; x <= 200; x += 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 40 + (x % 30)), pad->mapToGlobal(QPointF(x, 40 + (x % 30))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pad, &move);
        }
        QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    }
    [[nodiscard]] AcceptDialog *openAccept() const {
        clickByName(page, QStringLiteral("portalAccept"));
        processEvents();
        auto *dialog = screen->top() != nullptr ? screen->top()->findChild<AcceptDialog *>() : nullptr;
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    void setName(AcceptDialog *dialog, const QString &name) const {
        dialog->nameInput()->lineEdit()->setText(name);
    }

    FakePortal procedures{backend};
    PortalPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    std::vector<Lang> langCalls;
    std::vector<std::shared_ptr<const PortalData>> documentsFor;
    std::vector<std::pair<QString, QByteArray>> saved;
    bool documentFails = false;
    bool realDocument = false;
};

TEST_F(PortalPageTest, ShowsTheQuoteWithTheKeyAsBearerEvenWhenAUserIsSignedIn) {
    client().setSession(QStringLiteral("user-1"), QStringLiteral("user-access-token"));
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    ASSERT_NE(find(QStringLiteral("portalView")), nullptr);
    EXPECT_EQ(text(QStringLiteral("portalCompany")), QStringLiteral("Dritare Alfa Sh.p.k."));
    EXPECT_EQ(text(QStringLiteral("heroNumber")), QStringLiteral("QUOTE Q-2026-014"));
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Quote for Arben Krasniqi"));
    EXPECT_EQ(text(QStringLiteral("heroDate")), QStringLiteral("Date: 05.03.2026"));
    EXPECT_EQ(text(QStringLiteral("heroValid")), QStringLiteral("Valid until: 31.12.2030"));
    EXPECT_EQ(text(QStringLiteral("heroVat")), QStringLiteral("incl. VAT 8,1%"));
    EXPECT_EQ(page->findChildren<PositionCard *>().size(), 3);
    EXPECT_NE(find(QStringLiteral("portalLogo")), nullptr);
    EXPECT_EQ(status(), QStringLiteral("viewed"));
    ASSERT_EQ(procedures.calls().size(), 1U);
    EXPECT_EQ(procedures.calls()[0].bearer, QByteArray(BackendServer::kKey));
    EXPECT_EQ(procedures.calls()[0].params, (Json{{"p_token", PortalPayload::kToken}}));
    // The drawings and the document use the portal's catalogue.
    EXPECT_EQ(Catalog::current(), page->state()->fields().data->catalog);
    EXPECT_TRUE(langCalls.empty());
}

TEST_F(PortalPageTest, ANullAnswerAndABrokenPayloadAreNotFound) {
    Json broken = PortalPayload::sample();
    broken["quote"]["public_token"] = "tok-broken";
    broken["assets"]["stamp"] = "**";
    procedures.add(broken);
    const std::shared_ptr<const Catalog> before = Catalog::current();
    for (const std::string token : {"tok-unknown", "tok-broken"}) {
        open(kPortalWide, Lang::en, token);
        ASSERT_NE(find(QStringLiteral("portalNotFound")), nullptr) << token;
        EXPECT_EQ(text(QStringLiteral("notFoundTitle")), QStringLiteral("This quote was not found"));
        EXPECT_EQ(Catalog::current(), before);
        saveGrab(screen->scope.get(), QStringLiteral("portal/not_found_en"));
    }
}

TEST_F(PortalPageTest, TheFirstLoadSwitchesToTheQuotesLanguageAndLaterLoadsNever) {
    procedures.add(PortalPayload::sample("sent", "de"));
    open(kPortalWide, Lang::sq);
    ASSERT_EQ(langCalls.size(), 1U);
    EXPECT_EQ(langCalls[0], Lang::de);
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Angebot für Arben Krasniqi"));
    // The customer picks English in the menu; a decline's reload keeps it.
    clickByName(page, QStringLiteral("portalLang"));
    processEvents();
    clickByName(screen->top(), QStringLiteral("lang-en"));
    processEvents();
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Quote for Arben Krasniqi"));
    page->decline();
    processEvents();
    clickByName(screen->top(), QStringLiteral("declineConfirm"));
    waitCalls("portal_quote", 2);
    waitIdle();
    EXPECT_EQ(status(), QStringLiteral("rejected"));
    EXPECT_EQ(langCalls, (std::vector<Lang>{Lang::de, Lang::en}));
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Quote for Arben Krasniqi"));
}

TEST_F(PortalPageTest, AnUnknownLanguageCodeMeansAlbanian) {
    procedures.add(PortalPayload::sample("sent", "xx"));
    open(kPortalWide, Lang::en);
    EXPECT_EQ(langCalls, (std::vector<Lang>{Lang::sq}));
    langCalls.clear();
    screen.reset();
    open(kPortalWide, Lang::sq);
    EXPECT_TRUE(langCalls.empty());
}

TEST_F(PortalPageTest, AChangeOfLanguageRebuildsWithoutLoadingAgain) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    const int builds = page->builds();
    screen->scope->setS(S(Lang::fr));
    processEvents();
    EXPECT_GT(page->builds(), builds);
    EXPECT_EQ(procedures.callsOf("portal_quote").size(), 1U);
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Offre pour Arben Krasniqi"));
    EXPECT_EQ(text(QStringLiteral("heroVat")), QStringLiteral("TVA 8,1 % incluse"));
    saveGrab(screen->scope.get(), QStringLiteral("portal/viewed_wide_fr"));
}

struct PortalWidthCase {
    int width;
    const char *status;
    bool narrow;
    const char *accept;  // "" when there is none
    bool barTotal;
};

void PrintTo(const PortalWidthCase &c, std::ostream *os) { *os << c.width << " " << c.status; }

class PortalWidth : public PortalPageTest, public ::testing::WithParamInterface<PortalWidthCase> {};

TEST_P(PortalWidth, ChoosesTheLayoutAtSevenHundredTwenty) {
    const PortalWidthCase &c = GetParam();
    procedures.add(PortalPayload::sample(c.status, "en"));
    open(QSize(c.width, 900));
    EXPECT_EQ(page->narrow(), c.narrow);
    auto *accept = find<VButton>(QStringLiteral("portalAccept"));
    if (*c.accept == '\0') {
        EXPECT_EQ(accept, nullptr);
        EXPECT_EQ(find(QStringLiteral("portalDecline")), nullptr);
    } else {
        ASSERT_NE(accept, nullptr);
        EXPECT_EQ(accept->label(), QString::fromUtf8(c.accept));
    }
    EXPECT_EQ(find(QStringLiteral("portalBarTotal")) != nullptr, c.barTotal);
    EXPECT_NE(find(QStringLiteral("portalPdf")), nullptr);
    const PositionCard *card = page->findChildren<PositionCard *>().value(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->narrow(), c.narrow);
    saveGrab(screen->scope.get(), QStringLiteral("portal/%1_%2_en").arg(QString::fromUtf8(c.status)).arg(c.width));
}

INSTANTIATE_TEST_SUITE_P(Portal, PortalWidth,
                         ::testing::Values(PortalWidthCase{719, "sent", true, "Accept", false},
                                           PortalWidthCase{720, "sent", false, "Accept the quote", true},
                                           PortalWidthCase{719, "accepted", true, "", true},
                                           PortalWidthCase{1100, "rejected", false, "", true},
                                           PortalWidthCase{1100, "expired", false, "", true},
                                           PortalWidthCase{1100, "converted", false, "", true},
                                           PortalWidthCase{1100, "draft", false, "", true}),
                         [](const auto &info) {
                             return std::string(info.param.status) + "_" + std::to_string(info.param.width);
                         });

TEST_F(PortalPageTest, TheNoticesFollowTheStatus) {
    const std::vector<std::pair<std::string, QString>> table{
        {"rejected", QStringLiteral("You declined this quote. If you change your mind, contact us.")},
        {"expired", QStringLiteral("This quote has expired. Contact us for a new one.")}};
    for (const auto &[code, notice] : table) {
        procedures.add(PortalPayload::sample(code, "en"));
        open();
        EXPECT_EQ(text(QStringLiteral("portalNoticeText")), notice);
        EXPECT_EQ(find(QStringLiteral("portalBanner")), nullptr);
        screen.reset();
    }
}

TEST_F(PortalPageTest, TheTotalsListServicesSubtotalDiscountAndVat) {
    Json payload = PortalPayload::sample("sent", "de");
    payload["quote"]["discount_pct"] = 12.4;
    payload["quote"]["services"].push_back(Json{{"kind", "montim"}, {"name", "Montage Spezial"}, {"qty", 2}, {"unit", "m2"}, {"price", 10.005}});
    procedures.add(payload);
    open(kPortalWide, Lang::de);
    QStringList rows;
    for (int i = 0; i < 6; ++i) rows << text(QStringLiteral("totalsLabel%1").arg(i)) + u'=' + text(QStringLiteral("totalsAmount%1").arg(i));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Transport · 1 pauschal=40,00 €"),
                                 QStringLiteral("Montage · 1.5 Stk.=90,00 €"),
                                 QStringLiteral("Montage Spezial · 2 m²=20,01 €"), QStringLiteral("Zwischensumme=3.005,80 €"),
                                 QStringLiteral("Rabatt 12%=\u2212300,58 €"), QStringLiteral("MwSt. 8,1%=219,12 €")}));
    EXPECT_EQ(text(QStringLiteral("totalsTotal")), QStringLiteral("2.924,34 €"));
}

TEST_F(PortalPageTest, WithoutDiscountAndVatTheTotalsAreShortAndTheHeroSaysWithoutVat) {
    Json payload = PortalPayload::sample("sent", "en");
    payload["quote"]["discount"] = 0;
    payload["quote"]["vat_rate"] = 0;
    payload["quote"].erase("customers");
    payload["customer"] = nullptr;
    procedures.add(payload);
    open();
    EXPECT_EQ(text(QStringLiteral("heroVat")), QStringLiteral("without VAT"));
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Your quote"));
    EXPECT_EQ(text(QStringLiteral("totalsLabel2")), QStringLiteral("Subtotal"));
    EXPECT_EQ(find(QStringLiteral("totalsLabel3")), nullptr);
}

TEST_F(PortalPageTest, DecliningWithAnEmptyReasonSendsAnEmptyTextAndShowsTheNotice) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    clickByName(page, QStringLiteral("portalDecline"));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    auto *reason = findByName<VTextInput>(screen->top(), QStringLiteral("declineReason"));
    ASSERT_NE(reason, nullptr);
    reason->textEdit()->setPlainText(QStringLiteral("   "));
    saveGrab(screen->scope.get(), QStringLiteral("portal/decline_dialog_en"));
    clickByName(screen->top(), QStringLiteral("declineConfirm"));
    waitCalls("portal_quote", 2);
    waitIdle();
    const std::vector<FakePortal::Call> declines = procedures.callsOf("portal_decline");
    ASSERT_EQ(declines.size(), 1U);
    EXPECT_EQ(declines[0].params, (Json{{"p_token", PortalPayload::kToken}, {"p_reason", ""}}));
    EXPECT_EQ(declines[0].bearer, QByteArray(BackendServer::kKey));
    EXPECT_EQ(status(), QStringLiteral("rejected"));
    EXPECT_EQ(find(QStringLiteral("portalDecline")), nullptr);
    EXPECT_EQ(find(QStringLiteral("portalAccept")), nullptr);
    EXPECT_NE(find(QStringLiteral("portalNotice")), nullptr);
    EXPECT_TRUE(screen->toast().isEmpty());
}

TEST_F(PortalPageTest, TheReasonIsTrimmedAndKeptToFiveHundredCharacters) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    clickByName(page, QStringLiteral("portalDecline"));
    processEvents();
    auto *reason = findByName<VTextInput>(screen->top(), QStringLiteral("declineReason"));
    reason->textEdit()->setPlainText(QStringLiteral("  ") + QString(520, u'a'));
    processEvents();
    EXPECT_EQ(reason->text().size(), 500);
    EXPECT_EQ(findByName<VLabel>(screen->top(), QStringLiteral("declineCounter"))->text(), QStringLiteral("500/500"));
    clickByName(screen->top(), QStringLiteral("declineConfirm"));
    waitCalls("portal_decline", 1);
    waitIdle();
    EXPECT_EQ(procedures.callsOf("portal_decline")[0].params["p_reason"], Json(std::string(498, 'a')));
}

TEST_F(PortalPageTest, ACancelledDeclineDoesNothing) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    clickByName(page, QStringLiteral("portalDecline"));
    processEvents();
    clickByName(screen->top(), QStringLiteral("declineCancel"));
    processEvents();
    QTest::qWait(50);
    EXPECT_TRUE(procedures.callsOf("portal_decline").empty());
    EXPECT_NE(find(QStringLiteral("portalDecline")), nullptr);
}

TEST_F(PortalPageTest, AFailedDeclineShowsTheErrorAndKeepsTheActions) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    backend.fault("POST", "/rest/v1/rpc/portal_decline", Fault::respond(500, Json{{"message", "down"}}));
    page->decline();
    processEvents();
    clickByName(screen->top(), QStringLiteral("declineConfirm"));
    (void)waitUntil([&] { return !screen->toast().isEmpty(); }, 5000);
    waitIdle();
    EXPECT_EQ(screen->toast(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(status(), QStringLiteral("viewed"));
    ASSERT_NE(find<VButton>(QStringLiteral("portalDecline")), nullptr);
    EXPECT_TRUE(find<VButton>(QStringLiteral("portalDecline"))->enabled());
}

TEST_F(PortalPageTest, AFailedReloadAfterADeclineKeepsThePageWithAMessage) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    backend.fault("POST", "/rest/v1/rpc/portal_quote", Fault::respond(503, Json{{"message", "busy"}}));
    page->decline();
    processEvents();
    clickByName(screen->top(), QStringLiteral("declineConfirm"));
    (void)waitUntil([&] { return !screen->toast().isEmpty(); }, 5000);
    waitIdle();
    EXPECT_EQ(find(QStringLiteral("portalNotFound")), nullptr);
    EXPECT_NE(find(QStringLiteral("portalView")), nullptr);
    EXPECT_EQ(screen->toast(), QStringLiteral("Your answer was saved, but the page could not be refreshed. Open the link again."));
}

TEST_F(PortalPageTest, OnlyTheLatestLoadIsApplied) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    // The first reload answers late with the old status; the second, started after it, says "rejected".
    backend.fault("POST", "/rest/v1/rpc/portal_quote", Fault::delay(400, 1));
    auto slow = std::make_shared<TaskOutcome<PortalPageState::Outcome>>();
    captureOutcome(page->state()->load(), slow);
    QTest::qWait(100);
    Json changed = procedures.payload(PortalPayload::kToken);
    changed["quote"]["status"] = "rejected";
    procedures.add(changed);
    auto fast = std::make_shared<TaskOutcome<PortalPageState::Outcome>>();
    captureOutcome(page->state()->load(), fast);
    ASSERT_TRUE(waitUntil([&] { return slow->done && fast->done; }, 5000));
    EXPECT_EQ(*fast->value, PortalPageState::Outcome::shown);
    EXPECT_EQ(*slow->value, PortalPageState::Outcome::superseded);
    processEvents();
    EXPECT_EQ(status(), QStringLiteral("rejected"));
}

struct PortalAcceptCase {
    const char *name;
    QString typedName;
    bool signs;
    Json answer;  // null: the backend's own procedure answers
    int status = 200;
    QString error;
};

void PrintTo(const PortalAcceptCase &c, std::ostream *os) { *os << c.name; }

class PortalAcceptRefusal : public PortalPageTest, public ::testing::WithParamInterface<PortalAcceptCase> {};

TEST_P(PortalAcceptRefusal, KeepsTheDialogOpenWithItsMessage) {
    const PortalAcceptCase &c = GetParam();
    procedures.add(PortalPayload::sample("sent", "en"));
    if (!c.answer.is_null() || c.status != 200) {
        backend.fault("POST", "/rest/v1/rpc/portal_accept", Fault::respond(c.status, c.answer));
    }
    open();
    AcceptDialog *dialog = openAccept();
    ASSERT_NE(dialog, nullptr);
    setName(dialog, c.typedName);
    if (c.signs) sign(dialog);
    click(dialog->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy() && !dialog->error().isEmpty(); }, 5000));
    EXPECT_EQ(dialog->error(), c.error);
    EXPECT_EQ(screen->layers(), 1);
    EXPECT_TRUE(dialog->acceptButton()->enabled());
    EXPECT_TRUE(dialog->cancelButton()->enabled());
    EXPECT_EQ(status(), QStringLiteral("viewed"));
}

INSTANTIATE_TEST_SUITE_P(
    Portal, PortalAcceptRefusal,
    ::testing::Values(
        PortalAcceptCase{"blank_name_before_signature", QStringLiteral("   "), true, Json(), 200, QStringLiteral("Enter your name.")},
        PortalAcceptCase{"no_signature", QStringLiteral("Arben"), false, Json(), 200, QStringLiteral("Sign in the white box.")},
        PortalAcceptCase{"expired", QStringLiteral("Arben"), true, Json{{"code", "expired"}}, 200, QStringLiteral("The quote has expired.")},
        PortalAcceptCase{"not_open", QStringLiteral("Arben"), true, Json{{"ok", false}, {"code", "not_open"}}, 200,
                         QStringLiteral("This quote is no longer open.")},
        PortalAcceptCase{"other_code", QStringLiteral("Arben"), true, Json{{"ok", false}, {"code", "nope"}}, 200,
                         QStringLiteral("Something went wrong. Please try again.")},
        PortalAcceptCase{"not_a_map", QStringLiteral("Arben"), true, Json::array({true}), 200,
                         QStringLiteral("Something went wrong. Please try again.")},
        PortalAcceptCase{"refused", QStringLiteral("Arben"), true, Json{{"message", "boom"}}, 500,
                         QStringLiteral("Something went wrong. Please try again.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PortalPageTest, TheNameFieldCapitalisesWordsWhileTyping) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    AcceptDialog *dialog = openAccept();
    ASSERT_NE(dialog, nullptr);
    QLineEdit *name = dialog->nameInput()->lineEdit();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("arben krasniqi"));
    EXPECT_EQ(dialog->nameInput()->text(), QStringLiteral("Arben Krasniqi"));
    saveGrab(screen->scope.get(), QStringLiteral("portal/accept-name-typed"));
}

TEST_F(PortalPageTest, ClearEmptiesThePad) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    AcceptDialog *dialog = openAccept();
    ASSERT_NE(dialog, nullptr);
    sign(dialog);
    EXPECT_FALSE(dialog->signature()->isEmpty());
    clickByName(dialog, QStringLiteral("acceptClear"));
    EXPECT_TRUE(dialog->signature()->isEmpty());
    click(dialog->acceptButton());
    processEvents();
    EXPECT_EQ(dialog->error(), QStringLiteral("Sign in the white box."));
    EXPECT_TRUE(procedures.callsOf("portal_accept").empty());
}

TEST_F(PortalPageTest, AcceptingSendsTheTrimmedNameAndSignatureThenShowsTheAcceptedQuote) {
    ManualAnimationDriver *driver = nullptr;
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    AcceptDialog *dialog = openAccept();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameInput()->text(), QStringLiteral("Arben Krasniqi"));
    setName(dialog, QStringLiteral("  Arben Krasniqi "));
    sign(dialog);
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("portal/accept_dialog_en"));
    // A tap outside does not close it.
    screen->tapOutside();
    processEvents();
    EXPECT_EQ(screen->layers(), 1);
    backend.fault("POST", "/rest/v1/rpc/portal_accept", Fault::delay(300, 1));
    click(dialog->acceptButton());
    processEvents();
    EXPECT_TRUE(dialog->busy());
    EXPECT_FALSE(dialog->acceptButton()->enabled());
    EXPECT_FALSE(dialog->cancelButton()->enabled());
    // Escape does not close it while its call runs.
    pressKey(dialog->nameInput()->lineEdit(), Qt::Key_Escape);
    pressKey(screen->top(), Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(screen->layers(), 1);
    const bool toasted = waitUntil([&] { return screen->toast() == QStringLiteral("Quote accepted. Thank you!"); }, 5000);
    ASSERT_TRUE(toasted) << procedures.calls().size() << " layers " << screen->layers() << " busy " << dialog->busy() << " err "
                         << dialog->error().toStdString() << " toast " << screen->toast().toStdString();
    processEvents();
    (void)driver;
    const std::vector<FakePortal::Call> accepts = procedures.callsOf("portal_accept");
    ASSERT_EQ(accepts.size(), 1U);
    EXPECT_EQ(accepts[0].params["p_name"], Json("Arben Krasniqi"));
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(accepts[0].params["p_signature"].get<std::string>()));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(status(), QStringLiteral("accepted"));
    EXPECT_TRUE(page->state()->fields().justAccepted);
    EXPECT_EQ(find(QStringLiteral("portalAccept")), nullptr);
    EXPECT_EQ(find(QStringLiteral("portalDecline")), nullptr);
    auto *banner = find<AcceptedBanner>(QStringLiteral("portalBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(text(QStringLiteral("bannerWho")).startsWith(QStringLiteral("Arben Krasniqi · ")));
    EXPECT_NE(find(QStringLiteral("bannerSignature")), nullptr);
    QTest::qWait(800);
    EXPECT_DOUBLE_EQ(banner->badgeScale(), 1.0);
    saveGrab(screen->scope.get(), QStringLiteral("portal/accepted_wide_en"));
}

TEST_F(PortalPageTest, AfterAcceptingTheActionsStayOffUntilTheNewStatusArrives) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    AcceptDialog *dialog = openAccept();
    ASSERT_NE(dialog, nullptr);
    sign(dialog);
    backend.fault("POST", "/rest/v1/rpc/portal_quote", Fault::delay(600, 1));
    click(dialog->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return screen->layers() == 0; }, 5000));
    processEvents();
    EXPECT_TRUE(page->state()->fields().busy);
    ASSERT_NE(find<VButton>(QStringLiteral("portalAccept")), nullptr);
    EXPECT_FALSE(find<VButton>(QStringLiteral("portalAccept"))->enabled());
    EXPECT_FALSE(find<VButton>(QStringLiteral("portalDecline"))->enabled());
    waitIdle();
    EXPECT_EQ(find(QStringLiteral("portalAccept")), nullptr);
    EXPECT_EQ(status(), QStringLiteral("accepted"));
}

TEST_F(PortalPageTest, AFailedReloadAfterAcceptingKeepsThePageWithAMessage) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    AcceptDialog *dialog = openAccept();
    ASSERT_NE(dialog, nullptr);
    sign(dialog);
    backend.fault("POST", "/rest/v1/rpc/portal_quote", Fault::respond(503, Json{{"message", "busy"}}, 1));
    click(dialog->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return !screen->toast().isEmpty(); }, 5000));
    waitIdle();
    EXPECT_NE(find(QStringLiteral("portalView")), nullptr);
    EXPECT_EQ(screen->toast(), QStringLiteral("Your answer was saved, but the page could not be refreshed. Open the link again."));
}

TEST_F(PortalPageTest, TheBannerPopsOnlyRightAfterAccepting) {
    Json payload = PortalPayload::sample("accepted", "en");
    payload["quote"]["accepted_name"] = "Arben Krasniqi";
    procedures.add(payload);
    ManualAnimationDriver driver;
    open();
    auto *banner = find<AcceptedBanner>(QStringLiteral("portalBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_DOUBLE_EQ(banner->badgeScale(), 1.0);
    EXPECT_EQ(text(QStringLiteral("bannerWho")), QStringLiteral("Arben Krasniqi"));
    EXPECT_EQ(find(QStringLiteral("bannerSignature")), nullptr);
    // Made with the pop, the badge grows from nothing, overshoots and settles.
    AcceptedBanner popped(page->state()->fields().data->quote, true, S(Lang::en));
    popped.show();
    processEvents();
    EXPECT_DOUBLE_EQ(popped.badgeScale(), 0.0);
    driver.advance(200);
    EXPECT_GT(popped.badgeScale(), 1.0);
    driver.advance(600);
    EXPECT_DOUBLE_EQ(popped.badgeScale(), 1.0);
}

TEST_F(PortalPageTest, WithoutAnAcceptedNameTheBannerHasNoSecondLine) {
    procedures.add(PortalPayload::sample("converted", "en"));
    open();
    EXPECT_NE(find(QStringLiteral("portalBanner")), nullptr);
    EXPECT_EQ(find(QStringLiteral("bannerWho")), nullptr);
}

TEST_F(PortalPageTest, ThePdfIsTheQuotesDocumentUnderItsNumber) {
    procedures.add(PortalPayload::sample("sent", "sq"));
    open(kPortalWide, Lang::sq);
    screen->scope->setS(S(Lang::en));
    processEvents();
    clickByName(page, QStringLiteral("portalPdf"));
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }, 5000));
    waitIdle();
    ASSERT_EQ(documentsFor.size(), 1U);
    EXPECT_EQ(documentsFor[0]->quote.language, "sq");
    EXPECT_EQ(saved[0].first, QStringLiteral("oferta-Q-2026-014.pdf"));
    EXPECT_EQ(Catalog::current(), documentsFor[0]->catalog);
    // A failure is told in the portal's language.
    documentFails = true;
    clickByName(page, QStringLiteral("portalPdf"));
    ASSERT_TRUE(waitUntil([&] { return !screen->toast().isEmpty(); }, 5000));
    waitIdle();
    EXPECT_EQ(screen->toast(), QStringLiteral("Something went wrong. Please try again."));
}

TEST_F(PortalPageTest, ThePdfButtonSavesTheRealDocument) {
    procedures.add(PortalPayload::sample("viewed", "en"));
    realDocument = true;
    open();
    clickByName(page, QStringLiteral("portalPdf"));
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }, 10000));
    waitIdle();
    EXPECT_TRUE(saved[0].second.startsWith("%PDF"));
    EXPECT_TRUE(screen->toast().isEmpty());
}

TEST_F(PortalPageTest, WhileBusyTheActionsAreOffAndTheProgressLineShows) {
    procedures.add(PortalPayload::sample("sent", "en"));
    open();
    page->state()->setBusy(true);
    processEvents();
    EXPECT_NE(find(QStringLiteral("portalProgress")), nullptr);
    for (const char *name : {"portalPdf", "portalDecline", "portalAccept"}) {
        ASSERT_NE(find<VButton>(QString::fromUtf8(name)), nullptr) << name;
        EXPECT_FALSE(find<VButton>(QString::fromUtf8(name))->enabled()) << name;
    }
    page->state()->setBusy(false);
    processEvents();
    EXPECT_EQ(find(QStringLiteral("portalProgress")), nullptr);
    EXPECT_TRUE(find<VButton>(QStringLiteral("portalAccept"))->enabled());
}

TEST_F(PortalPageTest, TheContactBlockListsThePresentLines) {
    Json payload = PortalPayload::sample("sent", "en");
    payload["company"].erase("legal_name");
    payload["company"]["city"] = "";
    procedures.add(payload);
    open();
    QStringList lines;
    for (int i = 0; i < 5; ++i) {
        auto *line = find<QLabel>(QStringLiteral("contactLine%1").arg(i));
        if (line != nullptr) lines << line->text();
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Rr. Nëna Terezë 12"), QStringLiteral("+383 44 123 456"),
                                  QStringLiteral("zyra@dritare-alfa.example")}));
}

struct PortalGrabCase {
    const char *status;
    Lang lang;
    int width;
    bool dark = false;
};

void PrintTo(const PortalGrabCase &c, std::ostream *os) { *os << c.status << " " << Lang(c.lang).code().toStdString() << " " << c.width; }

class PortalGrabs : public PortalPageTest, public ::testing::WithParamInterface<PortalGrabCase> {};

// Grabs of the whole page, top and bottom, with the drawings complete, for a person to look at.
TEST_P(PortalGrabs, TopAndBottom) {
    const PortalGrabCase &c = GetParam();
    Json payload = PortalPayload::sample(c.status, Lang(c.lang).code().toStdString());
    if (std::string(c.status) == "accepted") {
        payload["quote"]["accepted_name"] = "Arben Krasniqi";
        payload["quote"]["accepted_at"] = "2026-03-09T14:05:00+01:00";
    }
    procedures.add(payload);
    std::optional<PaletteScope> palette;
    if (c.dark) palette.emplace(VColors::darkPalette());
    ManualAnimationDriver driver;
    open(QSize(c.width, 900), c.lang);
    driver.finish(3000);
    processEvents();
    const QString name = QStringLiteral("portal/page_%1_%2_%3%4")
                             .arg(QString::fromUtf8(c.status), Lang(c.lang).code())
                             .arg(c.width)
                             .arg(c.dark ? QStringLiteral("_dark") : QString());
    saveGrab(screen->scope.get(), name + QStringLiteral("_top"));
    auto *scroll = find<QScrollArea>(QStringLiteral("portalScroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    processEvents();
    saveGrab(screen->scope.get(), name + QStringLiteral("_bottom"));
    if (std::string(c.status) == "rejected") {
        scroll->verticalScrollBar()->setValue(0);
        processEvents();
        click(page->findChildren<PositionDrawing *>().value(0));
        driver.finish(2000);
        processEvents();
        ASSERT_NE(screen->top(), nullptr);
        clickByName(screen->top(), QStringLiteral("viewerSashes"));
        driver.finish(2000);
        processEvents();
        saveGrab(screen->scope.get(), name + QStringLiteral("_viewer"));
    }
    if (std::string(c.status) == "sent") {
        AcceptDialog *dialog = openAccept();
        ASSERT_NE(dialog, nullptr);
        sign(dialog);
        setName(dialog, QString());
        click(dialog->acceptButton());
        driver.finish(1000);
        processEvents();
        saveGrab(screen->scope.get(), name + QStringLiteral("_accept_dialog"));
    }
}

INSTANTIATE_TEST_SUITE_P(Portal, PortalGrabs,
                         ::testing::Values(PortalGrabCase{"sent", Lang::sq, 1100}, PortalGrabCase{"accepted", Lang::sr, 600},
                                           PortalGrabCase{"rejected", Lang::de, 1100}, PortalGrabCase{"expired", Lang::it, 600},
                                           PortalGrabCase{"sent", Lang::fr, 600}, PortalGrabCase{"accepted", Lang::en, 1100, true}),
                         [](const auto &info) {
                             return std::string(info.param.status) + "_" + Lang(info.param.lang).code().toStdString() + "_" +
                                    std::to_string(info.param.width);
                         });

} // namespace
} // namespace tesmaro::test
