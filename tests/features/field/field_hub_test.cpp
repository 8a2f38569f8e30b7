// The office's field module and the field worker's home: the hub's two tabs and its open-quote
// handler, the home's title, menus and language switch with its list following in place, and
// grabs of both in both palettes.
#include "features/field/field_hub.h"

#include "features/field/field_page.h"
#include "features/field/field_worker_home.h"
#include "features/field/measure_card.h"
#include "features/field/measures_page.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/features/field/field_fixture.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/pixel_probe.h"
#include "core/v_theme_x.h"
#include "tests/support/wait_until.h"

namespace tesmaro::test {
namespace {

// Drives the office hub and the field worker's home by clicking widgets found by object name, then
// checks the result against widgets, callbacks and grabs. showHub and showHome build a widget, put
// it in the fixture's window and return a plain pointer to it. The home's callbacks write into the
// counters and the language list kept here. Lists load asynchronously, so a test calls waitList
// before it reads cards, and openMenu before choose. The role in company() reaches the widget
// alone, so a test of a worker's own rows also calls signInField before showHome.
class FieldHubTest : public FieldFixture {
protected:
    [[nodiscard]] Company company(const QString &role) const {
        return Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false);
    }

    FieldHub *showHub(int tab, std::function<void(QString)> onOpenQuote = {}) {
        auto *made = new FieldHub({.tab = tab, .repo = repo, .company = company(QStringLiteral("owner")),
                                   .onOpenQuote = std::move(onOpenQuote)});
        show(made, {900, 800});
        return made;
    }

    FieldWorkerHome *showHome(Lang lang) {
        // Designated initialisers have to follow the order in which the members are declared. Both
        // coroutines count and finish without suspending, so they wait for nothing and a test sees
        // the count as soon as the callback has run.
        auto *made = new FieldWorkerHome({.onDeleteAccount = [this]() -> QCoro::Task<> { ++deletes; co_return; },
                                          .repo = repo,
                                          .company = company(QStringLiteral("field")),
                                          .onSignOut = [this]() -> QCoro::Task<> { ++signOuts; co_return; },
                                          .lang = lang,
                                          .onLang = [this](Lang chosen) {
                                              langs.push_back(chosen);
                                              // window is read when a language is chosen, not when
                                              // this lambda is made; at that earlier point show()
                                              // has not yet created it. Giving the scope other
                                              // strings is what makes the home switch without
                                              // being rebuilt.
                                              window->setS(S(chosen));
                                          }});
        // The scope starts in the language the home was told about, so the language button and the
        // texts agree from the first paint.
        show(made, {520, 800}, lang);
        home = made;
        return made;
    }

    // Opens a menu by its button and answers the values of its rows.
    QStringList openMenu(QWidget *button) {
        click(button);
        processEvents();
        // Either menu may be the one opening, so the wait accepts the first row of each. A timeout
        // is not reported here: values then stays empty and the caller's comparison fails.
        QStringList values;
        (void)waitUntil([this] { return findByName(navigator, QStringLiteral("menu-sq")) != nullptr ||
                                              findByName(navigator, QStringLiteral("menu-signOut")) != nullptr; },
                              3000);
        // The answer follows the order of this list, not the order on screen, so comparing it
        // tells which rows exist and not how they are arranged.
        for (const char *value : {"sq", "en", "sr", "signOut", "deleteAccount"}) {
            if (findByName(navigator, QStringLiteral("menu-") + QString::fromLatin1(value)) != nullptr) values << QString::fromLatin1(value);
        }
        return values;
    }
    void choose(const QString &value) {
        clickByName(navigator, QStringLiteral("menu-") + value);
        // Waiting for the row to go keeps the next openMenu from finding the rows of the menu that
        // is just closing and returning before its own menu is up.
        processEvents();
        (void)waitUntil([&] { return findByName(navigator, QStringLiteral("menu-") + value) == nullptr; }, 3000);
        processEvents();
    }
    void waitList(QWidget *root) {
        // The list is looked up again on each poll because, right after a tab switch, it may not
        // exist yet; no list counts as not ready.
        ASSERT_TRUE(waitUntil([root] {
            auto *list = root->findChild<MeasuresPage *>();
            return list != nullptr && list->face() != MeasuresPage::Face::loading;
        }, 5000));
        processEvents();
    }

    FieldWorkerHome *home = nullptr;
    int deletes = 0;
    int signOuts = 0;
    std::vector<Lang> langs;
};

TEST_F(FieldHubTest, TheHubSwitchesBetweenTheAgendaAndTheSentMeasurements) {
    const Json quote = addQuote("Q-0001", "draft");
    // sent_at makes this a sent measurement and quote_id ties it to the quote above, which is why
    // its card says Open quote. The grabs below leave quote_id out and get Create quote.
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"quote_id", quote["id"]}, {"contact_name", "Ana"}});
    QStringList opened;
    FieldHub *hub = showHub(0, [&](QString id) { opened << id; });
    EXPECT_EQ(hub->objectName(), QStringLiteral("fieldHub0"));
    EXPECT_NE(hub->findChild<FieldPage *>(), nullptr);
    EXPECT_EQ(hub->findChild<MeasuresPage *>(), nullptr);
    clickByName(hub, QStringLiteral("segment-1"));
    processEvents();
    EXPECT_EQ(hub->tab(), 1);
    waitList(hub);
    auto *list = hub->findChild<MeasuresPage *>();
    EXPECT_EQ(list->objectName(), QStringLiteral("measuresOffice"));
    // The agenda may live on for a moment after the switch, so its removal is waited for rather
    // than checked once.
    ASSERT_TRUE(waitUntil([hub] { return hub->findChild<FieldPage *>() == nullptr; }, 3000));
    ASSERT_EQ(list->cards().size(), 1u);
    MeasureCard *card = list->cards()[0];
    ASSERT_NE(card->action(), nullptr);
    EXPECT_EQ(card->action()->label(), QStringLiteral("Open quote"));
    click(card->action());
    EXPECT_EQ(opened, QStringList{QString::fromStdString(quote["id"].get<std::string>())});
}

TEST_F(FieldHubTest, AHubMadeOnTabOneStartsOnTheMeasurements) {
    FieldHub *hub = showHub(1);
    EXPECT_EQ(hub->objectName(), QStringLiteral("fieldHub1"));
    EXPECT_EQ(hub->tab(), 1);
    waitList(hub);
    // No wait is needed here: a hub that starts on tab 1 has no agenda to remove, so finding one
    // would mean it had been built needlessly.
    EXPECT_EQ(hub->findChild<FieldPage *>(), nullptr);
}

TEST_F(FieldHubTest, TheHomeHasNoQuoteButtonsNoAgendaAndTwoMenus) {
    const QString worker = signInField();
    addVisit("v-mine", {{"created_by", worker.toStdString()}, {"contact_name", "Ana"}, {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    FieldWorkerHome *made = showHome(Lang::en);
    waitList(made);
    EXPECT_EQ(requireByName<VLabel>(made, QStringLiteral("fieldWorkerTitle"))->text(), QStringLiteral("Dritare Sh.p.k."));
    EXPECT_EQ(made->findChild<FieldPage *>(), nullptr);
    auto *list = made->findChild<MeasuresPage *>();
    EXPECT_EQ(list->objectName(), QStringLiteral("measuresField"));
    ASSERT_EQ(list->cards().size(), 1u);
    // The row is sent and has no quote, which in the office's list earns a Create quote button;
    // for the field role the card has none.
    EXPECT_EQ(list->cards()[0]->action(), nullptr);
    EXPECT_EQ(made->langButton()->label(), QStringLiteral("EN"));
    EXPECT_TRUE(made->langButton()->toolTip().isEmpty());
    EXPECT_EQ(openMenu(made->moreButton()), (QStringList{QStringLiteral("signOut"), QStringLiteral("deleteAccount")}));
    choose(QStringLiteral("signOut"));
    ASSERT_TRUE(waitUntil([this] { return signOuts == 1; }, 3000));
    // The sign-out callback merely counts, so the home is still there and the same menu can be
    // opened again for its second row.
    EXPECT_EQ(openMenu(made->moreButton()), (QStringList{QStringLiteral("signOut"), QStringLiteral("deleteAccount")}));
    choose(QStringLiteral("deleteAccount"));
    ASSERT_TRUE(waitUntil([this] { return deletes == 1; }, 3000));
    EXPECT_EQ(signOuts, 1);
}

TEST_F(FieldHubTest, ChoosingEnglishSwitchesTheHomeAndItsListInPlace) {
    signInField();
    FieldWorkerHome *made = showHome(Lang::sq);
    waitList(made);
    EXPECT_EQ(made->langButton()->label(), QStringLiteral("SQ"));
    // The labels are searched afresh on each call, so the check holds whether the list changes its
    // labels' text or makes new labels.
    auto hasText = [made](const QString &text) {
        for (VLabel *label : made->findChildren<VLabel *>()) {
            if (label->text() == text) return true;
        }
        return false;
    };
    EXPECT_TRUE(hasText(QStringLiteral("Matjet e mia")));
    EXPECT_EQ(openMenu(made->langButton()), (QStringList{QStringLiteral("sq"), QStringLiteral("en"), QStringLiteral("sr")}));
    choose(QStringLiteral("en"));
    // Comparing the whole vector also proves that one choice calls onLang once.
    ASSERT_EQ(langs, std::vector<Lang>{Lang::en});
    processEvents();
    EXPECT_EQ(made->langButton()->label(), QStringLiteral("EN"));
    // The English title is awaited before the Albanian one is checked for absence; the other way
    // round, a list between two states with neither title would pass.
    ASSERT_TRUE(waitUntil([&] { return hasText(QStringLiteral("My measurements")); }, 3000));
    EXPECT_FALSE(hasText(QStringLiteral("Matjet e mia")));
}

// The parameter picks the palette, true for dark, and each value runs the whole test with its own
// suffix on the grab names.
class FieldHubGrabs : public FieldHubTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FieldHubGrabs, HubTabsAndHomeMenus) {
    const bool dark = GetParam();
    PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana Berisha"}, {"address", "Rruga 1"},
                     {"measurements", Json::array({{{"kind", "window2"}, {"width", 1200}, {"height", 1400}, {"qty", 2}}})}});
    FieldHub *hub = showHub(0);
    // The visit has no starts_at, but addVisit gives it the open status in_progress, so the agenda
    // shows its scroll area and not the empty state.
    ASSERT_TRUE(waitUntil([hub] { return hub->findChild<QWidget *>(QStringLiteral("fieldScroll")) != nullptr; }, 5000));
    processEvents();
    saveGrab(window.get(), QStringLiteral("field/hub_agenda") + suffix);
    const VColors &p = VThemeX::v();
    // The switch is 420 px wide at the left, the agenda under it; the ground is the palette's.
    auto *tabs = requireByName(hub, QStringLiteral("fieldHubTabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->width(), 420);
    EXPECT_LE(tabs->mapTo(hub, QPoint(0, 0)).x(), 24);
    EXPECT_NE(hub->findChild<FieldPage *>(), nullptr);
    EXPECT_GE(hub->findChild<FieldPage *>()->mapTo(hub, QPoint(0, 0)).y(), tabs->geometry().bottom());
    clickByName(hub, QStringLiteral("segment-1"));
    waitList(hub);
    // A grab takes whatever is painted at that moment, so the switch gets 250 ms to settle first.
    QTest::qWait(250);
    saveGrab(window.get(), QStringLiteral("field/hub_measurements") + suffix);
    auto *list = hub->findChild<MeasuresPage *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->cards().size(), 1U);
    MeasureCard *card = list->cards()[0];
    // The card on the surface (away from the pointer), its Create quote in the accent.
    unhover(card);
    EXPECT_TRUE(nearColour(pixelOf(card, QPoint(card->width() / 2, 3)), p.surface, 30));
    ASSERT_NE(card->action(), nullptr);
    EXPECT_EQ(card->action()->label(), QStringLiteral("Create quote"));
    EXPECT_TRUE(showsColour(card->action(), card->action()->rect(), p.accentStrong, 30));
    // The hub's window goes before the user changes and the home is shown. From here on hub, tabs,
    // list and card must not be used.
    window.reset();
    processEvents();

    const QString worker = signInField();
    addVisit("v-2", {{"created_by", worker.toStdString()}, {"contact_name", "Besa"},
                     {"measurements", Json::array({{{"kind", "door"}, {"width", 900}, {"height", 2100}, {"qty", 1}}})}});
    FieldWorkerHome *made = showHome(Lang::sq);
    waitList(made);
    EXPECT_EQ(openMenu(made->langButton()), (QStringList{QStringLiteral("sq"), QStringLiteral("en"), QStringLiteral("sr")}));
    QTest::qWait(250);
    saveGrab(window.get(), QStringLiteral("field/home_sq_lang_menu") + suffix);
    // The menu opens under its button, over the list.
    QWidget *sq = findByName(navigator, QStringLiteral("menu-sq"));
    ASSERT_NE(sq, nullptr);
    // The row and the button sit in different parts of the widget tree, so both are mapped to the
    // navigator before their heights are compared.
    EXPECT_GE(sq->mapTo(navigator, QPoint(0, 0)).y(), made->langButton()->mapTo(navigator, QPoint(0, 0)).y());
    choose(QStringLiteral("en"));
    EXPECT_EQ(made->langButton()->label(), QStringLiteral("EN"));
    EXPECT_EQ(openMenu(made->moreButton()), (QStringList{QStringLiteral("signOut"), QStringLiteral("deleteAccount")}));
    QTest::qWait(250);
    saveGrab(window.get(), QStringLiteral("field/home_en_more_menu") + suffix);
    // Delete account is drawn in the danger colour.
    QWidget *remove = findByName(navigator, QStringLiteral("menu-deleteAccount"));
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(showsColour(remove, remove->rect(), VThemeX::v().danger, 40));
}

INSTANTIATE_TEST_SUITE_P(Palettes, FieldHubGrabs, ::testing::Values(false, true));

} // namespace
} // namespace tesmaro::test
