// The list of changes that could not be saved, opened from the offline strip with real clicks:
// each group says which quote, what change and the server's refusal, and "Try again" and
// "Discard" act on that group only.
#include "shared/set_aside_list.h"

#include "data/offline.h"
#include "shared/offline_banner.h"
#include "shared/v_button.h"
#include "shared/v_text_button.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

Offline &offline() { return Offline::instance(); }

const QString kUser = QStringLiteral("u-1");

// A group as an earlier run stored it aside.
void storeGroup(FakePreferences &prefs, const QString &key, const Json &entries, const Json &refusal) {
    const Json group{{"user", kUser.toStdString()}, {"at", "2026-01-15T12:00:00.000Z"}, {"refusal", refusal}, {"entries", entries}};
    prefs.values()[key] = QString::fromStdString(group.dump());
}

class SetAsideListTest : public ::testing::Test {
protected:
    void SetUp() override {
        offline().reset();
        storeGroup(prefs, kCreation,
                   Json::array({{{"op", "create_quote"}, {"quote", "q-1"}, {"company", "c-1"}, {"customer", nullptr}, {"title", "Shtëpia e Anës"}},
                                {{"op", "update_quote"}, {"quote", "q-1"}, {"values", {{"notes", "x"}, {"updated_at", "2026-01-15T11:00:00.000Z"}}}}}),
                   {{"status", 409}, {"code", "23503"}, {"message", "insert or update violates foreign key constraint"}});
        storeGroup(prefs, kPrice,
                   Json::array({{{"op", "item_values"}, {"quote", "q-2"}, {"item", "i-1"},
                                 {"values", {{"unit_price", 80}, {"updated_at", "2026-01-15T11:30:00.000Z"}}}}}),
                   {{"status", 404}, {"code", "P0002"}, {"message", "quote not found"}});
        // The user's copy of the second quote names it.
        prefs.values()[QStringLiteral("qm.c.u.u-1.quote.q-2")] =
            QString::fromStdString(Json({{"id", "q-2"}, {"number", "Q-0042"}, {"title", "Banesa"}}).dump());
        runTask(offline().init());
        // Nothing is sent: what "Try again" queues stays to be looked at.
        offline().setHeld(true);
        offline().setUserId(kUser);
    }
    void TearDown() override {
        waitUntil([] { return !offline().syncing(); });
        offline().reset();
    }

    const QString kCreation = QStringLiteral("qm.outbox.refused.20260115T120000000.a1");
    const QString kPrice = QStringLiteral("qm.outbox.refused.20260115T120100000.b2");
    FakePreferences prefs;
};

TEST_F(SetAsideListTest, ShowListsEachGroupAndItsButtonsActOnThatGroupOnly) {
    auto *child = new QWidget;
    auto *banner = new OfflineBanner(child);
    DialogScreen screen(Lang::en, {900, 640}, banner);
    ASSERT_EQ(banner->strip(), OfflineBanner::Strip::unsaved);
    ASSERT_TRUE(banner->showButton()->isVisible());
    saveGrab(screen.scope.get(), QStringLiteral("set_aside/strip"));

    click(banner->showButton());
    ASSERT_TRUE(waitUntil([&] { return screen.dialog() != nullptr; }));
    auto *list = screen.scope->findChild<SetAsideList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->keys(), QStringList({kCreation, kPrice}));
    EXPECT_EQ(list->text(kCreation), QStringLiteral("Quote Shtëpia e Anës: new quote “Shtëpia e Anës”; quote changed: notes. Server: "
                                                    "insert or update violates foreign key constraint"));
    ASSERT_TRUE(waitUntil([&] { return list->text(kPrice).startsWith(QStringLiteral("Quote Q-0042")); }));
    EXPECT_EQ(list->text(kPrice), QStringLiteral("Quote Q-0042 “Banesa”: position changed: unit_price. Server: quote not found"));
    saveGrab(screen.scope.get(), QStringLiteral("set_aside/list"));

    // Discard drops that group from the store; the other stays.
    click(list->discardButton(kPrice));
    ASSERT_TRUE(waitUntil([&] { return list->keys() == QStringList({kCreation}); }));
    EXPECT_EQ(prefs.values().count(kPrice), 0u);
    EXPECT_EQ(prefs.values().count(kCreation), 1u);
    EXPECT_TRUE(offline().outbox().empty());

    // Try again queues the group's edits in order, under the user, and the group leaves the list.
    click(list->retryButton(kCreation));
    ASSERT_TRUE(waitUntil([&] { return list->keys().isEmpty(); }));
    EXPECT_EQ(prefs.values().count(kCreation), 0u);
    ASSERT_EQ(offline().outbox().size(), 2u);
    EXPECT_EQ(offline().outbox()[0]["op"], "create_quote");
    EXPECT_EQ(offline().outbox()[1]["op"], "update_quote");
    EXPECT_EQ(offline().outbox()[1]["user"], kUser.toStdString());
    EXPECT_EQ(offline().unsavedCount(), 0u);
    EXPECT_NE(banner->strip(), OfflineBanner::Strip::unsaved);
    saveGrab(screen.scope.get(), QStringLiteral("set_aside/empty"));
}

} // namespace
} // namespace tesmaro::test
