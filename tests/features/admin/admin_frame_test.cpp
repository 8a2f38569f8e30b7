// The console's frame as an operator uses it: made once and refreshed in place through changes
// of section, resizes and reloads (a field keeps its caret), the strip of chips moved by the
// wheel to its last chip, the rail's sign-out in reach on a low window, a long subject on one
// line, a double click that leaves its form open, the few texts that follow the interface, and the operator's
// e-mail shown as written.
#include "features/admin/admin_page.h"
#include "l10n/strings_scope.h"
#include "server/local/admin_procedures.h"
#include "server/local/mail_out.h"
#include "shared/loader.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_search_field.h"
#include "shared/v_toast_host.h"
#include "tests/support/backend_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QUuid>
#include <QTest>
#include <QWheelEvent>

namespace tesmaro::test {
namespace {

const QString kFrameAlfa = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString kFrameBeta = QStringLiteral("22222222-2222-4222-8222-222222222222");

class AdminFrameTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        const QString me = signInAs(QStringLiteral("ops@example.com"));
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", me.toStdString()}});
        addCompany(kFrameAlfa, {{"name", "Dritare Sh.p.k."}});
        addCompany(kFrameBeta, {{"name", "Alu Profil"}});
        addMember(kFrameAlfa, auth.addUser(QStringLiteral("owner@dritare.com"), QString::fromLatin1(kTestPassword)));
        procedures = std::make_unique<AdminProcedures>(backend, auth, &mail);
    }
    void TearDown() override {
        window.reset();
        processEvents();
        BackendTest::TearDown();
    }

    AdminPage *show(QSize size, Lang lang = Lang::sq, QString email = QStringLiteral("ops@example.com")) {
        navigator = new Navigator;
        page = new AdminPage({.onSignOut = []() -> QCoro::Task<> { co_return; }, .email = std::move(email)});
        navigator->setPage(page);
        QObject::connect(navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
        window = std::make_unique<StringsScope>(S(lang), navigator);
        window->resize(size);
        showAndWait(window.get());
        waitLoaded();
        return page;
    }
    void waitLoaded() {
        EXPECT_TRUE(waitUntil([&] { return page->loader()->face() == LoaderBase::Face::view && !page->reloading(); }, 10000));
        settle();
    }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }
    template <typename T = QWidget>
    T *named(const QString &name) {
        QWidget *top = navigator->topLayer() != nullptr ? static_cast<QWidget *>(navigator->topLayer()) : window.get();
        return requireByName<T>(top, name);
    }
    [[nodiscard]] QString dialogTitle() const {
        OverlayLayer *top = navigator->topLayer();
        auto *title = top != nullptr ? findByName<VLabel>(top, QStringLiteral("dialogTitle")) : nullptr;
        return title != nullptr ? title->text() : QString();
    }
    // Whether `w` lies wholly inside the window.
    [[nodiscard]] bool inWindow(QWidget *w) const {
        const QRect box(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        return window->rect().contains(box);
    }

    MailOut mail;
    std::unique_ptr<AdminProcedures> procedures;
    std::unique_ptr<StringsScope> window;
    Navigator *navigator = nullptr;
    AdminPage *page = nullptr;
    QStringList toasts;
};

// The frame is made once: a change of section, a resize across 900 px and back, and a reload
// (as every successful send makes one) keep its widgets and refresh them; the companies section
// takes the reloaded rows in place, so the search field keeps its text, focus and caret.
TEST_F(AdminFrameTest, TheFrameIsRefreshedInPlaceThroughSectionsResizesAndReloads) {
    show({1280, 820});
    QWidget *title = named(QStringLiteral("adminTitle"));
    QWidget *rail = named(QStringLiteral("adminRail"));
    QWidget *chips = named(QStringLiteral("adminChips"));
    QWidget *refresh = named(QStringLiteral("adminRefresh"));
    QWidget *railItem = named(QStringLiteral("adminRailItem1"));

    click(railItem);
    settle();
    ASSERT_EQ(page->section(), 1);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminTitle"))->text(), QStringLiteral("Kompanitë"));
    auto *search = named<VSearchField>(QStringLiteral("adminCompanySearch"));
    QLineEdit *editor = search->lineEdit();
    click(editor);
    QTest::keyClicks(editor, QStringLiteral("Drit"));
    editor->setCursorPosition(2);
    processEvents();

    window->resize(899, 820);
    settle();
    EXPECT_TRUE(chips->isVisibleTo(window.get()));
    EXPECT_FALSE(rail->isVisibleTo(window.get()));
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminTitle"))->text(), QStringLiteral("Tesmaro · Super admin"));
    window->resize(1280, 820);
    settle();
    page->reload();
    waitLoaded();

    for (const auto &[name, kept] : std::vector<std::pair<QString, QWidget *>>{{QStringLiteral("adminTitle"), title},
                                                                              {QStringLiteral("adminRail"), rail},
                                                                              {QStringLiteral("adminChips"), chips},
                                                                              {QStringLiteral("adminRefresh"), refresh},
                                                                              {QStringLiteral("adminRailItem1"), railItem},
                                                                              {QStringLiteral("adminCompanySearch"), search}}) {
        EXPECT_EQ(named(name), kept) << name.toStdString();
    }
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), QStringLiteral("Drit"));
    EXPECT_EQ(editor->cursorPosition(), 2);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminTitle"))->text(), QStringLiteral("Kompanitë"));
}

// A reload (a send that finished, the refresh button) leaves the section where it was scrolled.
TEST_F(AdminFrameTest, AReloadKeepsWhereTheSectionWasScrolled) {
    show({1280, 480});
    auto *section = named<VScrollArea>(QStringLiteral("adminSection"));
    ASSERT_GT(section->verticalScrollBar()->maximum(), 120) << "the overview fits: nothing to scroll";
    section->verticalScrollBar()->setValue(120);
    page->reload();
    waitLoaded();
    EXPECT_TRUE(waitUntil([&] { return section->verticalScrollBar()->value() == 120; }, 2000));
    EXPECT_EQ(named(QStringLiteral("adminSection")), section);
}

// Below 900 px the chips run past the window's edge: a wheel turned over the strip moves it
// sideways until the last chip is in view, and that chip can then be chosen.
TEST_F(AdminFrameTest, TheWheelMovesTheChipStripToItsLastChip) {
    show({520, 760});
    auto *strip = named<VScrollArea>(QStringLiteral("adminChips"));
    QWidget *last = named(QStringLiteral("adminChip8"));
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the chips fit: nothing to show";
    const auto inView = [&] {
        const QRect box(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
        return strip->viewport()->rect().contains(box);
    };
    EXPECT_FALSE(inView());
    QWidget *first = named(QStringLiteral("adminChip1"));
    for (int turn = 0; turn < 40 && !inView(); ++turn) {
        const QPointF at = QPointF(first->mapTo(strip->viewport(), first->rect().center()));
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &wheel);
        processEvents();
    }
    ASSERT_TRUE(inView());
    EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
    saveGrab(window.get(), QStringLiteral("admin_chips_scrolled"));
    click(last);
    settle();
    EXPECT_EQ(page->section(), 8);
}

// On a low window the rail's list scrolls and its foot, with the operator and sign-out, stays
// in the window.
TEST_F(AdminFrameTest, OnALowWindowTheRailKeepsSignOutInReach) {
    show({1280, 400});
    QWidget *signOut = named(QStringLiteral("adminRailSignOut"));
    EXPECT_TRUE(signOut->isVisibleTo(window.get()));
    EXPECT_TRUE(inWindow(signOut));
    auto *list = named<VScrollArea>(QStringLiteral("adminRailList"));
    QWidget *social = named(QStringLiteral("adminRailItem8"));
    list->ensureWidgetVisible(social, 0, 0);
    processEvents();
    EXPECT_TRUE(inWindow(social));
    EXPECT_TRUE(inWindow(signOut));
    saveGrab(window.get(), QStringLiteral("admin_rail_low"));
}

// A long subject of a sent message stays on one line in the sent list, cut with an ellipsis.
TEST_F(AdminFrameTest, ALongSubjectInTheSentListStaysOnOneLine) {
    const QString subject = QStringLiteral("Çmimet e reja të profileve PVC dhe alumini për vitin që vjen, me zbritje për porositë e mëdha ").repeated(4);
    awaitTask(client().rpc(QStringLiteral("admin_send_push"), Json{{"p_companies", {kFrameAlfa.toStdString()}},
                                                                   {"p_title", subject.toStdString()},
                                                                   {"p_body", "Teksti"},
                                                                   {"p_audience", "Të gjitha kompanitë"},
                                                                   {"p_request", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}}));
    show({1280, 820});
    page->setSection(7);
    settle();
    auto *shown = named<VLabel>(QStringLiteral("adminSentSubject"));
    EXPECT_EQ(shown->text(), subject);
    EXPECT_LE(shown->height(), int(std::ceil(VText::bodyS.lineHeightPx())) + 1);
    EXPECT_EQ(shown->lines(shown->width()).size(), 1);
    saveGrab(window.get(), QStringLiteral("admin_sent_long_subject"));
}

// A double click on a send button opens its form once; the second press of the double click
// lands on the form's dim and must not close it.
TEST_F(AdminFrameTest, ADoubleClickOnASendButtonLeavesItsFormOpen) {
    show({1280, 820});
    page->setSection(1);
    settle();
    QWidget *button = named(QStringLiteral("adminCompanyEmail"));
    const QPoint at = button->mapTo(window.get(), button->rect().center());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    processEvents();
    ASSERT_TRUE(waitUntil([&] { return dialogTitle() == QStringLiteral("E-mail · 1 marrës"); }, 3000));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    processEvents();
    EXPECT_EQ(navigator->layerCount(), 1);
    EXPECT_EQ(dialogTitle(), QStringLiteral("E-mail · 1 marrës"));
}

// In an interface set to English the console keeps its own texts and forms in Albanian; its
// relative times, its sign-out tooltip and the generic error of its actions are in English.
TEST_F(AdminFrameTest, InAnEnglishInterfaceTimesSignOutAndTheErrorAreEnglish) {
    awaitTask(client().rpc(QStringLiteral("admin_send_push"), Json{{"p_companies", {kFrameAlfa.toStdString()}},
                                                                   {"p_title", "Lajm"},
                                                                   {"p_body", "Teksti"},
                                                                   {"p_audience", "Të gjitha kompanitë"},
                                                                   {"p_request", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}}));
    show({1280, 820}, Lang::en);
    EXPECT_EQ(named(QStringLiteral("adminRailSignOut"))->toolTip(), QStringLiteral("Sign out"));
    page->setSection(7);
    settle();
    QStringList texts;
    for (VLabel *label : named(QStringLiteral("adminSent"))->findChildren<VLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("now"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("tani")));
    (void)page->run([]() -> QCoro::Task<> { throw std::runtime_error("mail service down"); co_return; }, QStringLiteral("U dërgua"));
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, 3000));
    EXPECT_EQ(toasts.last(), QStringLiteral("Something went wrong. Please try again. (mail service down)"));
    saveGrab(window.get(), QStringLiteral("admin_english_interface"));
    click(named(QStringLiteral("adminWrite")));
    ASSERT_TRUE(waitUntil([&] { return dialogTitle() == QStringLiteral("Marrësit"); }, 3000));
    EXPECT_EQ(named<VButton>(QStringLiteral("cancel"))->label(), QStringLiteral("Anulo"));
    EXPECT_EQ(named<VButton>(QStringLiteral("save"))->label(), QStringLiteral("Ruaj"));
    saveGrab(window.get(), QStringLiteral("admin_english_interface_form"));
    // Narrow, the top bar's sign-out says the same.
    click(named<VButton>(QStringLiteral("cancel")));
    ASSERT_TRUE(waitUntil([&] { return navigator->topLayer() == nullptr; }, 3000));
    window->resize(880, 820);
    settle();
    EXPECT_EQ(named(QStringLiteral("adminSignOut"))->toolTip(), QStringLiteral("Sign out"));
}

// The operator's e-mail in the rail is shown as written: markup in it is not drawn as such.
TEST_F(AdminFrameTest, TheOperatorsEmailIsShownAsWritten) {
    const QString email = QStringLiteral("<b>ops</b>@example.com");
    show({1280, 820}, Lang::sq, email);
    auto *label = named<QLabel>(QStringLiteral("adminEmail"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSelection(0, int(email.size()));
    EXPECT_EQ(label->selectedText(), email);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace tesmaro::test
