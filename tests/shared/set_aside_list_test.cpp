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
    EXPECT_EQ(list->text(kCreation), QStringLiteral("Quote Shtëpia e Anës: new quote “Shtëpia e Anës”; quote changed: terms. "
                                                    "The quote's customer was deleted meanwhile."));
    ASSERT_TRUE(waitUntil([&] { return list->text(kPrice).startsWith(QStringLiteral("Quote Q-0042")); }));
    EXPECT_EQ(list->text(kPrice), QStringLiteral("Quote Q-0042 “Banesa”: position changed: price. The quote was deleted meanwhile."));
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

// A draft made offline keeps a placeholder as its number until the backend numbers it: the list
// names it in words, in the language of the screen, never by the placeholder.
TEST_F(SetAsideListTest, ADraftNotNumberedYetIsNamedInWordsInTheScreensLanguage) {
    prefs.values()[QStringLiteral("qm.c.u.u-1.quote.q-1")] =
        QString::fromStdString(Json({{"id", "q-1"}, {"number", "OFFLINE"}, {"title", "Shtëpia e Anës"}}).dump());
    auto *banner = new OfflineBanner(new QWidget);
    DialogScreen screen(Lang::en, {900, 640}, banner);
    click(banner->showButton());
    ASSERT_TRUE(waitUntil([&] { return screen.dialog() != nullptr; }));
    auto *list = screen.scope->findChild<SetAsideList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->text(kCreation).startsWith(QStringLiteral("Quote (no")); })) << list->text(kCreation).toStdString();
    EXPECT_EQ(list->text(kCreation), QStringLiteral("Quote (no number yet) “Shtëpia e Anës”: new quote “Shtëpia e Anës”; quote "
                                                    "changed: terms. The quote's customer was deleted meanwhile."));
    saveGrab(screen.scope.get(), QStringLiteral("set_aside/list_not_numbered"));
    screen.scope->setS(S(Lang::sr));
    processEvents();
    EXPECT_TRUE(list->text(kCreation).startsWith(QStringLiteral("Ponuda (još bez broja) “Shtëpia e Anës”: "))) << list->text(kCreation).toStdString();
    EXPECT_FALSE(list->text(kCreation).contains(QStringLiteral("OFFLINE")));
}

// The changes of a group name the fields as the screens name them, in the screen's language: a
// price set by hand is the price, and a column the list has no name for (one a later version
// writes) is told by a generic word; no technical column name is shown.
class SetAsideFieldNames : public SetAsideListTest {
protected:
    void SetUp() override {
        storeGroup(prefs, kFields,
                   Json::array({{{"op", "update_quote"}, {"quote", "q-3"},
                                 {"values", {{"discount_pct", 10}, {"vat_rate", 0}, {"intro_text", "Profili 70 mm"}, {"notes", "Pagesa 50%"},
                                             {"template", "modern"},
                                             {"updated_at", "2026-01-15T11:40:00.000Z"}}}},
                                {{"op", "item_values"}, {"quote", "q-3"}, {"item", "i-2"},
                                 {"values", {{"unit_price", 90}, {"manual_price", true}, {"qty", 2}, {"notes", "Me rrjetë"},
                                             {"frame_colour", "RAL 7016"}, {"glazing_bead", "rounded"},
                                             {"updated_at", "2026-01-15T11:41:00.000Z"}}}}}),
                   {{"status", 403}, {"code", "42501"}, {"message", "not allowed in this company"}});
        prefs.values()[QStringLiteral("qm.c.u.u-1.quote.q-3")] =
            QString::fromStdString(Json({{"id", "q-3"}, {"number", "Q-0043"}, {"title", "Kati i dytë"}}).dump());
        SetAsideListTest::SetUp();
    }

    const QString kFields = QStringLiteral("qm.outbox.refused.20260115T120200000.c3");
};

TEST_F(SetAsideFieldNames, TheChangedFieldsAreNamedAsTheScreensNameThem) {
    auto *banner = new OfflineBanner(new QWidget);
    DialogScreen screen(Lang::en, {900, 640}, banner);
    click(banner->showButton());
    ASSERT_TRUE(waitUntil([&] { return screen.dialog() != nullptr; }));
    auto *list = screen.scope->findChild<SetAsideList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->keys(), QStringList({kCreation, kPrice, kFields}));
    ASSERT_TRUE(waitUntil([&] { return list->text(kFields).startsWith(QStringLiteral("Quote Q-0043")); })) << list->text(kFields).toStdString();
    const struct {
        Lang lang;
        const char *sentence;
    } shown[] = {
        {Lang::en, "Quote Q-0043 “Kati i dytë”: quote changed: discount, VAT, text above the positions, terms, PDF design; position changed: "
                   "price, quantity, notes, other details. Your role in this company does not allow this."},
        {Lang::sq, "Oferta Q-0043 “Kati i dytë”: ndryshim i ofertës: zbritja, TVSH, teksti sipër pozicioneve, kushtet, "
                   "dizajni i PDF-së; ndryshim i pozicionit: çmimi, sasia, shënimet, të dhëna të tjera. Roli juaj në këtë kompani nuk e lejon këtë."},
        {Lang::sr, "Ponuda Q-0043 “Kati i dytë”: izmena ponude: popust, PDV, tekst iznad pozicija, uslovi, dizajn PDF-a; izmena pozicije: cena, "
                   "količina, beleške, ostali podaci. Vaša uloga u ovoj firmi to ne dozvoljava."},
    };
    for (const auto &each : shown) {
        SCOPED_TRACE(each.lang.code().toStdString());
        screen.scope->setS(S(each.lang));
        processEvents();
        EXPECT_EQ(list->text(kFields), QString::fromUtf8(each.sentence));
        for (const QString &key : list->keys()) EXPECT_FALSE(list->text(key).contains(u'_')) << list->text(key).toStdString();
        // The longer sentence wraps within its row, which the dialog shows whole.
        QWidget *row = list->retryButton(kFields)->parentWidget();
        EXPECT_TRUE(row->isVisible());
        EXPECT_TRUE(screen.dialog()->rect().contains(QRect(row->mapTo(screen.dialog(), QPoint(0, 0)), row->size())));
        saveGrab(screen.scope.get(), QStringLiteral("set_aside/fields_%1").arg(each.lang.code()));
    }
}

// Why a group was refused, in the user's words for the codes the backend gives the outbox's
// changes, the server's own text for any other.
struct ReasonCase {
    Lang lang;
    const char *op;
    const char *code;
    const char *message;
    const char *reason;
};
void PrintTo(const ReasonCase &c, std::ostream *os) { *os << int(c.lang) << " " << c.op << " " << c.code; }

class SetAsideReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SetAsideReason, SaysTheRefusalInTheUsersWords) {
    const ReasonCase &c = GetParam();
    const Json group{{"refusal", {{"status", 400}, {"code", c.code}, {"message", c.message}}},
                     {"entries", Json::array({{{"op", c.op}, {"quote", "q-1"}}})}};
    EXPECT_EQ(SetAsideList::reasonOf(S(c.lang), group), QString::fromUtf8(c.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SetAsideReason,
    ::testing::Values(
        ReasonCase{Lang::en, "upsert_item", "P0002", "the position was deleted", "The position was deleted meanwhile."},
        ReasonCase{Lang::sq, "item_values", "P0002", "the position was deleted", "Pozicioni ndërkohë është fshirë."},
        ReasonCase{Lang::en, "item_values", "P0002", "quote not found", "The quote was deleted meanwhile."},
        ReasonCase{Lang::sr, "delete_item", "P0002", "quote not found", "Ponuda je u međuvremenu obrisana."},
        ReasonCase{Lang::en, "upsert_item", "23503", "violates foreign key constraint", "The quote was deleted meanwhile."},
        ReasonCase{Lang::en, "update_quote", "23503", "violates foreign key constraint", "The quote's customer was deleted meanwhile."},
        ReasonCase{Lang::en, "item_values", "no_row", "no row changed", "The position was deleted meanwhile."},
        ReasonCase{Lang::en, "update_quote", "no_row", "no row changed",
                   "The quote was deleted meanwhile, or your role no longer changes it."},
        ReasonCase{Lang::en, "update_quote", "42501", "not allowed in this company", "Your role in this company does not allow this."},
        ReasonCase{Lang::sq, "upsert_item", "42501", "not allowed in this company", "Roli juaj në këtë kompani nuk e lejon këtë."},
        ReasonCase{Lang::sr, "create_quote", "42501", "not allowed in this company", "Vaša uloga u ovoj firmi to ne dozvoljava."},
        ReasonCase{Lang::en, "create_quote", "23505", "duplicate key value", "It exists already."},
        ReasonCase{Lang::en, "update_quote", "22001", "value too long for type character varying(200)",
                   "A text is too long. Shorten it and save again."},
        ReasonCase{Lang::en, "item_values", "23514", "violates check constraint",
                   "A value is outside what is allowed. Check the quantities and amounts."},
        ReasonCase{Lang::en, "item_values", "22003", "numeric field overflow",
                   "A value is outside what is allowed. Check the quantities and amounts."},
        ReasonCase{Lang::sq, "update_quote", "22P02", "invalid input syntax",
                   "Një vlerë nuk është në formën e duhur. Kontrolloni çfarë keni shkruar."},
        ReasonCase{Lang::en, "upsert_item", "22023", "bad value", "A value was not accepted. Check what you entered."},
        ReasonCase{Lang::en, "upsert_item", "23502", "null value in column", "A value was not accepted. Check what you entered."},
        // A rule of a procedure, or anything else: the server's own text.
        ReasonCase{Lang::en, "update_quote", "P0001", "already_converted", "Server: already_converted"},
        ReasonCase{Lang::sq, "update_quote", "malformed_entry", "no values", "Serveri: no values"}));

} // namespace
} // namespace tesmaro::test
