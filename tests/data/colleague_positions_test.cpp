// Two users of one company change the positions of the same quote while the owner's edits wait in
// the outbox: a queued delete holds whatever the colleague added or deleted meanwhile, a
// set-aside edit takes only the edits that build on it, the labels stay "P1", "P2", …, a save of a
// position the colleague deleted (sent again after a lost answer, or held by the network until
// after the delete) is set aside and never makes it again, the set-aside edits of a deleted position
// sent again make it anew once, in whatever order and even when one user deleted it too, and a
// save replayed late leaves a newer save's cost row as it is.
#include "tests/data/support/colleague_repo_test.h"

#include <QStringList>

#include <set>

namespace tesmaro::test {
namespace {

class ColleaguePositionsTest : public ColleagueRepoTest {
protected:
    ColleaguePositionsTest() : ColleagueRepoTest(QTime(10, 0)) {}

    void SetUp() override {
        ColleagueRepoTest::SetUp();
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                           {"title", "Fillim"}, {"vat_rate", 0}});
        backend.tables().insert("quote_items", Json::array({itemRow("x", "q-1", 0, 100, 1), itemRow("y", "q-1", 1, 50, 1),
                                                            itemRow("z", "q-1", 2, 30, 1)}));
    }

    // The quote's positions on the backend in order, as "name:label".
    [[nodiscard]] QStringList labels() {
        std::vector<Json> rows = backend.tables().rowsWhere("quote_items", "quote_id", Json(idFor("q-1")));
        std::sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) { return a["sort"].get<int>() < b["sort"].get<int>(); });
        QStringList out;
        for (const Json &row : rows) {
            out << QString::fromStdString(row["name"].get<std::string>() + ":" + row["position"].get<std::string>());
        }
        return out;
    }
    [[nodiscard]] Json quoteRow() { return backend.tables().rowsWhere("quotes", "id", Json(idFor("q-1"))).at(0); }
    [[nodiscard]] Json costRow(const char *item) {
        const std::vector<Json> rows = backend.tables().rowsWhere("quote_item_costs", "item_id", Json(idFor(item)));
        return rows.empty() ? Json() : rows[0];
    }
    QString saveX(const char *name, std::optional<double> cost, const Json &bom) {
        return awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{}, QString::fromLatin1(name), 1, 100, qidFor("q-1"),
                                       {.itemId = qidFor("x"), .unitCost = cost, .bom = bom}));
    }

};

// --- a queued delete and what the colleague did meanwhile --------------------------------------

struct QueuedDeleteCase {
    const char *name;
    const char *colleague;    // "delete y", "delete x", "delete z" or "add w"
    QStringList labels;       // the backend's positions afterwards, "name:label"
    double total;
    std::size_t setAside;     // groups set aside (each with the one edit of the deleted position)
    QStringList afterRetry;   // the positions after the owner sends the set-aside group again
};

void PrintTo(const QueuedDeleteCase &c, std::ostream *out) { *out << c.name; }

class QueuedDelete : public ColleaguePositionsTest, public ::testing::WithParamInterface<QueuedDeleteCase> {};

TEST_P(QueuedDelete, NeverDependsOnPositionsItDidNotTouch) {
    const QueuedDeleteCase &c = GetParam();
    // The owner, offline, deletes x, renames z and retitles the quote.
    awaitTask(repo.quote(qidFor("q-1")));
    awaitTask(repo.items(qidFor("q-1")));
    cutOff();
    awaitTask(repo.deleteItem(qidFor("q-1"), qidFor("x")));
    awaitTask(repo.setItemName(qidFor("q-1"), qidFor("z"), QStringLiteral("Zeta")));
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Titull i ri"}}));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(outbox().size(), 3u);

    later();
    toColleague();
    reconnect();
    const QString colleague = QString::fromLatin1(c.colleague);
    if (colleague.startsWith(QLatin1String("delete "))) {
        awaitTask(repo.deleteItem(qidFor("q-1"), qidFor(colleague.mid(7).toStdString())));
    } else {
        awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{}, QStringLiteral("Dritare w"), 1, 10, qidFor("q-1")));
    }

    toOwner();
    ASSERT_TRUE(waitSent());
    EXPECT_EQ(labels(), c.labels);
    EXPECT_EQ(quoteRow()["title"], "Titull i ri");
    EXPECT_DOUBLE_EQ(quoteRow()["total"].get<double>(), c.total);
    ASSERT_EQ(offline().ownSetAside().size(), c.setAside);
    if (c.setAside == 0) return;
    const Json group = offline().ownSetAside()[0];
    ASSERT_EQ(group["entries"].size(), 1u);
    EXPECT_EQ(group["entries"][0]["op"], "item_values");
    // Sent again, the rename brings the position back as the owner saw it.
    awaitTask(offline().retrySetAside(QString::fromStdString(group["key"].get<std::string>())));
    ASSERT_TRUE(waitSent());
    EXPECT_TRUE(offline().ownSetAside().empty());
    EXPECT_EQ(labels(), c.afterRetry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueuedDelete,
    ::testing::Values(
        // The renumbering the owner's copy would have sent named y, which is gone.
        QueuedDeleteCase{"colleague_deletes_another_position", "delete y", {"Zeta:P1"}, 30, 0, {}},
        QueuedDeleteCase{"colleague_deletes_the_same_position", "delete x", {"Dritare y:P1", "Zeta:P2"}, 80, 0, {}},
        // The colleague's copy called the new one "P4"; after the owner's delete it is the third.
        QueuedDeleteCase{"colleague_adds_a_position", "add w", {"Dritare y:P1", "Zeta:P2", "Dritare w:P3"}, 90, 0, {}},
        // The rename is set aside alone; the owner's delete and title go through.
        QueuedDeleteCase{"colleague_deletes_the_renamed_position", "delete z", {"Dritare y:P1"}, 50, 1, {"Dritare y:P1", "Zeta:P2"}}),
    [](const ::testing::TestParamInfo<QueuedDeleteCase> &info) { return std::string(info.param.name); });

// --- a deleted position stays deleted ------------------------------------------------------------

struct StaleSaveCase {
    const char *name;
    bool heldResend;  // the resend is held by the network and lands after the colleague's delete
};

void PrintTo(const StaleSaveCase &c, std::ostream *out) { *out << c.name; }

class StaleSave : public ColleaguePositionsTest, public ::testing::WithParamInterface<StaleSaveCase> {
protected:
    [[nodiscard]] std::vector<Json> positionsWithId(const QString &id) {
        return backend.tables().rowsWhere("quote_items", "id", Json(id.toStdString()));
    }
};

TEST_P(StaleSave, OfAPositionAColleagueDeletedIsSetAsideAndTheTotalsStay) {
    const StaleSaveCase &c = GetParam();
    Offline::Timings timings = offline().timings();
    timings.statementLimit = std::chrono::milliseconds(20);
    offline().setTimings(timings);
    awaitTask(repo.items(qidFor("q-1")));
    // The owner adds w; the backend applies it and the answers are lost (also that of the network
    // layer's own repeat): the save waits in the outbox, its outcome unknown, to be sent again.
    backend.fault("POST", "/rest/v1/rpc/save_quote_item", Fault::lose(2));
    if (c.heldResend) backend.fault("POST", "/rest/v1/rpc/save_quote_item", Fault::delay(scaledWait(600), 1));
    holdOutbox();
    const QString w = awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{}, QStringLiteral("Dritare w"), 1, 500, qidFor("q-1")));
    ASSERT_EQ(outbox().size(), 1u);
    ASSERT_EQ(positionsWithId(w).size(), 1u);
    const auto saves = [&] {
        std::vector<LoggedRequest> sent;
        for (const LoggedRequest &logged : backend.requests()) {
            if (logged.request.path() == "/rest/v1/rpc/save_quote_item") sent.push_back(logged);
        }
        return sent;
    };
    if (c.heldResend) {
        offline().setHeld(false);
        ASSERT_TRUE(waitUntil([&] { return saves().size() == 3; }));
    }
    // The colleague deletes w meanwhile.
    toColleague();
    awaitTask(repo.deleteItem(qidFor("q-1"), w));
    ASSERT_TRUE(positionsWithId(w).empty());
    // The held send lands only now.
    if (c.heldResend) ASSERT_EQ(saves().back().state, LoggedRequest::State::Pending);
    toOwner();
    offline().setHeld(false);
    ASSERT_TRUE(waitUntil([] { return offline().outbox().empty() && !offline().syncing(); }, 5000));

    // However late the save arrives and whatever label it carries, w stays deleted and the totals
    // are those of the remaining positions; the owner is told.
    ASSERT_EQ(saves().size(), 3u);
    EXPECT_EQ(saves().back().status, 500);
    EXPECT_EQ(labels(), QStringList({"Dritare x:P1", "Dritare y:P2", "Dritare z:P3"}));
    EXPECT_TRUE(positionsWithId(w).empty());
    EXPECT_DOUBLE_EQ(quoteRow()["subtotal"].get<double>(), 180);
    EXPECT_DOUBLE_EQ(quoteRow()["total"].get<double>(), 180);
    ASSERT_EQ(offline().ownSetAside().size(), 1u);
    const Json group = offline().ownSetAside()[0];
    EXPECT_EQ(group["refusal"]["code"], "P0002");
    ASSERT_EQ(group["entries"].size(), 1u);
    EXPECT_EQ(group["entries"][0]["op"], "upsert_item");
    EXPECT_EQ(offline().unsavedCount(), 1u);

    // Sent again by the owner's decision, w is made anew under an id of its own, last.
    awaitTask(offline().retrySetAside(QString::fromStdString(group["key"].get<std::string>())));
    ASSERT_TRUE(waitSent());
    EXPECT_TRUE(offline().ownSetAside().empty());
    EXPECT_EQ(labels(), QStringList({"Dritare x:P1", "Dritare y:P2", "Dritare z:P3", "Dritare w:P4"}));
    EXPECT_TRUE(positionsWithId(w).empty());
    EXPECT_DOUBLE_EQ(quoteRow()["subtotal"].get<double>(), 680);
    const std::vector<QuoteItem> shown = awaitTask(repo.items(qidFor("q-1")));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[3].id, w.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleSave,
                         ::testing::Values(StaleSaveCase{"answer_lost_and_sent_again_after_the_delete", false},
                                           StaleSaveCase{"sent_again_and_held_until_after_the_delete", true}),
                         [](const ::testing::TestParamInfo<StaleSaveCase> &info) { return std::string(info.param.name); });

// Two edits of a position a colleague deleted, refused one after the other, are two set-aside
// groups; sent again, both make the same one position anew, not two.
TEST_F(ColleaguePositionsTest, TwoSetAsideEditsOfADeletedPositionMakeItAnewOnce) {
    awaitTask(repo.items(qidFor("q-1")));
    toColleague();
    awaitTask(repo.deleteItem(qidFor("q-1"), qidFor("x")));
    toOwner();
    // Each saved while the backend cannot be reached, sent when it can.
    for (const char *name : {"Dritare x1", "Dritare x2"}) {
        cutOff();
        saveX(name, std::nullopt, Json());
        reconnect();
        ASSERT_TRUE(waitSent());
    }
    const std::vector<Json> groups = offline().ownSetAside();
    ASSERT_EQ(groups.size(), 2u);
    for (const Json &group : groups) {
        awaitTask(offline().retrySetAside(QString::fromStdString(group["key"].get<std::string>())));
        ASSERT_TRUE(waitSent());
    }
    EXPECT_TRUE(offline().ownSetAside().empty());
    EXPECT_EQ(labels(), QStringList({"Dritare y:P1", "Dritare z:P2", "Dritare x2:P3"}));
}

// Two saves of a position a colleague deleted, a second apart, each set aside alone: whichever
// group the owner sends again first, the position is made anew as the later save left it.
struct RetryOrderCase {
    const char *name;
    bool laterFirst;
};

void PrintTo(const RetryOrderCase &c, std::ostream *out) { *out << c.name; }

class RetryOrder : public ColleaguePositionsTest, public ::testing::WithParamInterface<RetryOrderCase> {};

TEST_P(RetryOrder, KeepsTheOrderTheEditsWereMadeIn) {
    awaitTask(repo.items(qidFor("q-1")));
    toColleague();
    awaitTask(repo.deleteItem(qidFor("q-1"), qidFor("x")));
    toOwner();
    for (const auto &[name, price] : {std::pair{"Dritare x1", 100.0}, std::pair{"Dritare x2", 250.0}}) {
        later(1);
        cutOff();
        awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{}, QString::fromLatin1(name), 1, price, qidFor("q-1"),
                                {.itemId = qidFor("x")}));
        reconnect();
        ASSERT_TRUE(waitSent());
    }
    std::vector<Json> groups = offline().ownSetAside();
    ASSERT_EQ(groups.size(), 2u);
    if (GetParam().laterFirst) std::reverse(groups.begin(), groups.end());
    for (const Json &group : groups) {
        later(1);
        awaitTask(offline().retrySetAside(QString::fromStdString(group["key"].get<std::string>())));
        ASSERT_TRUE(waitSent());
    }
    EXPECT_TRUE(offline().ownSetAside().empty());
    EXPECT_EQ(labels(), QStringList({"Dritare y:P1", "Dritare z:P2", "Dritare x2:P3"}));
    EXPECT_DOUBLE_EQ(quoteRow()["subtotal"].get<double>(), 50 + 30 + 250);
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryOrder,
                         ::testing::Values(RetryOrderCase{"earlier_group_first", false}, RetryOrderCase{"later_group_first", true}),
                         [](const ::testing::TestParamInfo<RetryOrderCase> &info) { return std::string(info.param.name); });

// A third member deletes x while the owner, offline, renames x and then deletes it too, and the
// colleague, offline, renames it: each user's edits of x are set aside. Sent again, in either
// order, both groups leave the list: the owner's ends where x already is and brings nothing back,
// and the colleague's makes x anew with the colleague's name, as one new position.
struct OwnDeleteCase {
    const char *name;
    bool deletingGroupFirst;
};

void PrintTo(const OwnDeleteCase &c, std::ostream *out) { *out << c.name; }

class SetAsideWithOwnDelete : public ColleaguePositionsTest, public ::testing::WithParamInterface<OwnDeleteCase> {
protected:
    // Sends the user's one set-aside group again and waits until the user has nothing queued.
    void sendAgainAs(bool owner) {
        owner ? toOwner() : toColleague();
        const std::vector<Json> own = offline().ownSetAside();
        ASSERT_EQ(own.size(), 1u);
        awaitTask(offline().retrySetAside(QString::fromStdString(own[0]["key"].get<std::string>())));
        ASSERT_TRUE(waitUntil([] { return offline().pendingCount() == 0 && !offline().syncing(); }, 5000));
    }
};

TEST_P(SetAsideWithOwnDelete, LeavesThePositionTheOtherGroupMakesAnew) {
    toColleague();
    awaitTask(repo.items(qidFor("q-1")));
    toOwner();
    awaitTask(repo.items(qidFor("q-1")));
    cutOff();
    awaitTask(repo.setItemName(qidFor("q-1"), qidFor("x"), QStringLiteral("Dritare e pronarit")));
    awaitTask(repo.deleteItem(qidFor("q-1"), qidFor("x")));
    later(1);
    toColleague();
    awaitTask(repo.setItemName(qidFor("q-1"), qidFor("x"), QStringLiteral("Dritare e kolegut")));
    // The third member, at another computer, deletes x.
    const QString third = signInAs(QStringLiteral("admin@example.com"));
    addMember(companyId, third, QStringLiteral("admin"));
    offline().setUserId(third);
    reconnect();
    awaitTask(client().rpc(QStringLiteral("delete_quote_item"), {{"p_quote", idFor("q-1")}, {"p_item", idFor("x")}}));
    for (const bool owner : {true, false}) {
        owner ? toOwner() : toColleague();
        ASSERT_TRUE(waitUntil([] { return offline().pendingCount() == 0 && !offline().syncing(); }, 5000));
    }
    // The owner's group holds the rename and the deletion, the colleague's the rename.
    std::multiset<std::size_t> sizes;
    for (const Json &group : offline().setAside()) sizes.insert(group["entries"].size());
    ASSERT_EQ(sizes, std::multiset<std::size_t>({1, 2}));

    later(1);
    sendAgainAs(GetParam().deletingGroupFirst);
    sendAgainAs(!GetParam().deletingGroupFirst);
    EXPECT_TRUE(offline().setAside().empty());
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(labels(), QStringList({"Dritare y:P1", "Dritare z:P2", "Dritare e kolegut:P3"}));
    EXPECT_TRUE(backend.tables().rowsWhere("quote_items", "id", Json(idFor("x"))).empty());
    EXPECT_DOUBLE_EQ(quoteRow()["subtotal"].get<double>(), 50 + 30 + 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetAsideWithOwnDelete,
                         ::testing::Values(OwnDeleteCase{"deleting_group_sent_first", true}, OwnDeleteCase{"deleting_group_sent_last", false}),
                         [](const ::testing::TestParamInfo<OwnDeleteCase> &info) { return std::string(info.param.name); });

// --- a save replayed after a newer one -----------------------------------------------------------

const Json kOlderBom = Json::array({{{"article_id", "a-older"}, {"qty", 1}}});
const Json kNewerBom = Json::array({{{"article_id", "a-newer"}, {"qty", 2}}});

struct LateSaveCase {
    const char *name;
    std::optional<double> newerCost;  // the colleague's save; none for a save priced without costs
    Json cost;                        // the cost row afterwards
    Json bom;
};

void PrintTo(const LateSaveCase &c, std::ostream *out) { *out << c.name; }

class LateSave : public ColleaguePositionsTest, public ::testing::WithParamInterface<LateSaveCase> {};

TEST_P(LateSave, LeavesTheNewerSavesCostRow) {
    const LateSaveCase &c = GetParam();
    // 10:00:00, the owner offline: cost 60 and the older bill.
    awaitTask(repo.items(qidFor("q-1")));
    cutOff();
    saveX("E vjetra", 60.0, kOlderBom);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(outbox().size(), 1u);
    // 10:00:05, the colleague online.
    later(5);
    toColleague();
    reconnect();
    saveX("E re", c.newerCost, kNewerBom);
    // The owner's save arrives late.
    toOwner();
    ASSERT_TRUE(waitSent());
    EXPECT_TRUE(offline().ownSetAside().empty());
    EXPECT_EQ(backend.tables().rowsWhere("quote_items", "id", Json(idFor("x"))).at(0)["name"], "E re");
    EXPECT_EQ(costRow("x")["unit_cost"], c.cost);
    EXPECT_EQ(costRow("x")["bom"], c.bom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateSave,
    ::testing::Values(LateSaveCase{"newer_save_with_its_cost", 150.0, 150, kNewerBom},
                      // No later save set the cost: the older one's stands, beside the newer bill.
                      LateSaveCase{"newer_save_priced_without_costs", std::nullopt, 60, kNewerBom}),
    [](const ::testing::TestParamInfo<LateSaveCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
