// The positions of a quote through the repository: reads with their local copy, saving with the
// cost row, numbering and renumbering, renaming and repricing, online and offline.
#include "data/backend/backend_error.h"
#include "tests/data/support/offline_repo_test.h"

#include <QRegularExpression>
#include <QStringList>

namespace tesmaro::test {
namespace {

// An outbox entry without the user the layer files it under, ids by their test names.
Json entryOf(Json entry) {
    // The entry arrives by value, so the erase leaves the outbox it came from as it was. Ids are
    // swapped in the dumped text and parsed again, which reaches them at whatever depth they sit.
    entry.erase("user");
    return Json::parse(withNames(entry.dump()));
}

// The row with that id (a uuid, or a test's name for one).
Json rowWithId(const std::vector<Json> &rows, const std::string &id, const char *idKey = "id") {
    for (const Json &row : rows) {
        // A row without the key yields null here and is passed over instead of raising. Both sides
        // go through withNames, so a uuid from a save and a short name such as "i-1" can each be
        // looked up.
        const Json value = row.value(idKey, Json());
        if (value.is_string() && withNames(value.get<std::string>()) == withNames(id)) return row;
    }
    // No match gives a null Json, which tests can check with is_null. Reading a field of that
    // temporary gives null again, so a missing row shows up as a failed comparison.
    return nullptr;
}

// Keys come in the order the object holds them, and QStringList compares in order, so a check
// against this list pins the sequence of the keys as well as the set.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items()) keys << QString::fromStdString(key);
    return keys;
}

// One text per position, "id:position/sort", so a single comparison covers order, label and sort
// number. The first position reads "i-1:P1/0": labels count from one, sort from zero.
QStringList labelsOf(const std::vector<QuoteItem> &items) {
    QStringList labels;
    for (const QuoteItem &item : items) labels << withNames(QString::fromStdString(item.id + ":" + item.position + "/" + std::to_string(item.sort)));
    return labels;
}

// The same format for raw rows, so that cached or stored rows compare directly with what the
// repository returned. A position that is null or of another type throws in get, which fails the
// test.
QStringList labelsOf(const Json &rows) {
    QStringList labels;
    for (const Json &row : rows) {
        labels << withNames(QString::fromStdString(row["id"].get<std::string>() + ":" + row["position"].get<std::string>() + "/" +
                                                   std::to_string(row["sort"].get<int>())));
    }
    return labels;
}

// The two bills differ in the quantity alone, so a test that saves one after the other can tell
// whether the second replaced the first.
const Json kBomOfOne = Json::array({{{"article_id", "a-1"}, {"qty", 1}, {"unit", "m"}, {"label", "Profil"}}});
const Json kBomOfTwo = Json::array({{{"article_id", "a-1"}, {"qty", 2}, {"unit", "m"}, {"label", "Profil"}}});

// Every save here uses this meta. It ends up inside the design under the key "meta", so a stored
// design must carry the same one to count as unchanged.
ItemMeta meta() {
    return ItemMeta{.system = "s-1", .glass = "g-1", .colorIn = "white", .colorOut = "anthracite", .kind = "window"};
}

// A quote idFor("q-1") with VAT 18 % and three positions: 100 × 2, 50.5 × 1 and 10 × 3.
class RepoItemsTest : public OfflineRepoTest {
protected:
    // The base set-up runs first because the rows below need the backend and the company id. The
    // quote is stored with a total of 0 although its positions add up to 280.5, so a right total
    // in a test can come only from a recalculation.
    void SetUp() override {
        OfflineRepoTest::SetUp();
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                           {"vat_rate", 18}, {"discount_pct", 0}, {"total", 0}});
        backend.tables().insert("quote_items", Json::array({itemRow("i-1", "q-1", 0, 100, 2), itemRow("i-2", "q-1", 1, 50.5, 1),
                                                            itemRow("i-3", "q-1", 2, 10, 3)}));
    }

    // Reads the quote and its positions, so that both are cached.
    void readAll() {
        // Both reads are needed for offline totals: reading the positions alone leaves the quote
        // out of the cache, and an edit then has no quote to bring up to date.
        awaitTask(repo.quote(qidFor("q-1")));
        awaitTask(repo.items(qidFor("q-1")));
    }

    // Saves a 1000 × 1200 design and returns the id of the position. Without an itemId in the
    // options it makes a new one; with one it writes to that id. Design, meta and name are the
    // same on each call, so two saves differ only in what the test passes.
    QString save(SaveItemOptions options = {}, double price = 120, int qty = 1) {
        return awaitTask(repo.saveItem(Design::single(1000, 1200), {}, meta(), QStringLiteral("Dritare"), qty, price,
                                       qidFor("q-1"), std::move(options)));
    }
};

// --- reading ---------------------------------------------------------------------------------

TEST_F(RepoItemsTest, PositionsComeBySortAndAreCached) {
    // This row goes in last but has the lowest sort, so finding it first proves the order comes
    // from sort and not from insertion. The position of q-9 must stay out of the result.
    backend.tables().insert("quote_items", itemRow("i-0", "q-1", -1, 1, 1));
    backend.tables().insert("quotes", {{"id", idFor("q-9")}, {"company_id", cid}});
    backend.tables().insert("quote_items", itemRow("i-9", "q-9", 0, 1, 1));
    const std::vector<QuoteItem> items = awaitTask(repo.items(qidFor("q-1")));
    EXPECT_EQ(labelsOf(items), QStringList({"i-0:P0/-1", "i-1:P1/0", "i-2:P2/1", "i-3:P3/2"}));
    EXPECT_EQ(lines().back().toStdString(), "GET /rest/v1/quote_items?select=*&quote_id=eq.q-1&order=sort.asc%2Cid.asc&limit=1000");
    EXPECT_EQ(labelsOf(cached("items.q-1")), labelsOf(items));

    // Offline the same list comes from the copy. A quote whose positions were never read gives an
    // empty list, not an error.
    cutOff();
    EXPECT_EQ(labelsOf(awaitTask(repo.items(qidFor("q-1")))), labelsOf(items));
    EXPECT_TRUE(awaitTask(repo.items(qidFor("q-2"))).empty());
}

TEST_F(RepoItemsTest, WithEditsQueuedThePositionsAreTheLocalOnes) {
    readAll();
    // The outbox is held so that the edit is still queued after the reconnect. Were it sent, the
    // read below could go to the backend again and the case would be lost.
    holdOutbox();
    cutOff();
    awaitTask(repo.setItemName(qidFor("q-1"), qidFor("i-1"), QStringLiteral("Dera")));
    reconnect();
    // Clearing the log after the reconnect means any request seen below was made by the read
    // itself. None is expected, since the backend does not know the queued name yet and its answer
    // would hide the edit.
    backend.clearRequests();
    EXPECT_EQ(awaitTask(repo.items(qidFor("q-1")))[0].name, "Dera");
    EXPECT_TRUE(backend.requests().empty());
}

// --- saving ----------------------------------------------------------------------------------

struct NumberCase {
    const char *what;
    // None asks for a new position. A value may also be an id that is stored nowhere, which is
    // then treated as new but keeps the id given.
    std::optional<QString> itemId;
    bool offline;
    const char *position;
    // Counted from zero, so it is one less than the number in the label: "P4" goes with 3.
    int sort;
    std::size_t count;  // positions afterwards
};

// GoogleTest picks this up to print the parameter, so a failure shows the name of the case and not
// the bytes of the struct.
void PrintTo(const NumberCase &c, std::ostream *out) {
    *out << c.what;
}

class ItemNumbering : public RepoItemsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ItemNumbering, NewPositionsGoLastAndExistingOnesKeepTheirPlace) {
    const NumberCase &c = GetParam();
    // The copy has to be filled before the connection is cut, or the offline cases would number
    // from an empty list.
    readAll();
    if (c.offline) cutOff();
    const QString id = save({.itemId = c.itemId});
    if (c.itemId) {
        EXPECT_EQ(id, *c.itemId);
    }
    // Offline the user's copy shows the label; the queued save proposes one only for a position
    // the copy did not hold, since an existing position keeps the backend's.
    const Json row = c.offline ? rowWithId(cached("items.q-1"), id.toStdString()) : rowWithId(backend.tables().rows("quote_items"), id.toStdString());
    // Three positions hold sorts 0 to 2, so a new one gets 3 and "P4", while i-2 stays at "P2" and
    // 1.
    EXPECT_EQ(row["position"], c.position);
    EXPECT_EQ(row["sort"], c.sort);
    EXPECT_EQ(row["id"], id.toStdString());
    if (c.offline) {
        EXPECT_EQ(cached("items.q-1").size(), c.count);
        // True for i-2 alone. A new position has no id to compare and i-x is not in the copy, so
        // both of those queue a label; for i-2 the queued row must have none.
        const bool known = c.itemId && *c.itemId != qidFor("i-x");
        EXPECT_EQ(outbox().at(0)["row"].contains("position"), !known);
    } else {
        EXPECT_EQ(backend.tables().rows("quote_items").size(), c.count);
    }
}

// The lambda makes the case name part of the test name, so each name has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemNumbering,
    ::testing::Values(NumberCase{"new_online", std::nullopt, false, "P4", 3, 4u},
                      NumberCase{"existing_online", qidFor("i-2"), false, "P2", 1, 3u},
                      NumberCase{"unknown_id_online", qidFor("i-x"), false, "P4", 3, 4u},
                      NumberCase{"new_offline", std::nullopt, true, "P4", 3, 4u},
                      NumberCase{"existing_offline", qidFor("i-2"), true, "P2", 1, 3u},
                      NumberCase{"unknown_id_offline", qidFor("i-x"), true, "P4", 3, 4u}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(RepoItemsTest, OnlineThePositionItsCostRowAndTheTotalsAreOneCall) {
    const QString id = save({.notes = QStringLiteral("Xham i dyfishtë"), .unitCost = 80.5,
                             .bom = Json::array({{{"article_id", "a-1"}, {"qty", 2.4}, {"unit", "m"}, {"label", "Profil"}}})},
                            120, 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(id).hasMatch());
    // Nothing was read beforehand, so the save fetches the positions first and the write is
    // request 1, not 0.
    EXPECT_EQ(lines(), QList<QByteArray>({"GET /rest/v1/quote_items?select=*&quote_id=eq.q-1&order=sort.asc%2Cid.asc&limit=1000",
                                          "POST /rest/v1/rpc/save_quote_item"}));
    const Json params = backend.requests()[1].request.json();
    EXPECT_EQ(keysOf(params), QStringList({"p_quote", "p_item", "p_cost"}));
    EXPECT_EQ(params["p_quote"], idFor("q-1"));
    const Json row = params["p_item"];
    // The row has no line_total: the client sends price and quantity and the backend works out the
    // rest. Position and sort are there because the position is new.
    EXPECT_EQ(keysOf(row), QStringList({"id", "quote_id", "company_id", "kind", "name", "qty", "width_mm", "height_mm", "design",
                                        "unit_price", "manual_price", "extras", "notes", "position", "sort", "updated_at"}));
    EXPECT_EQ(row["quote_id"], idFor("q-1"));
    EXPECT_EQ(row["company_id"], cid);
    EXPECT_EQ(row["kind"], "window");
    EXPECT_EQ(row["qty"], 2);
    EXPECT_EQ(row["unit_price"], 120);
    EXPECT_EQ(row["manual_price"], false);
    EXPECT_EQ(row["notes"], "Xham i dyfishtë");
    EXPECT_EQ(row["design"]["meta"], meta().toJson());
    // The meta is taken out of a copy before parsing, so that what remains can be compared with
    // the plain design that was passed in.
    Json design = row["design"];
    design.erase("meta");
    EXPECT_EQ(Design::fromJson(design), Design::single(1000, 1200));
    EXPECT_EQ(params["p_cost"],
              Json({{"item_id", id.toStdString()}, {"company_id", cid}, {"unit_cost", 80.5},
                    {"bom", Json::array({{{"article_id", "a-1"}, {"qty", 2.4}, {"unit", "m"}, {"label", "Profil"}}})}}));
    // Exactly one entry: the totals are worked out once for the save, not once for the position
    // and again for its cost.
    EXPECT_EQ(withNames(quoteBackend.recalcedQuotes()), QStringList({"q-1"}));
    // 120 × 2, worked out by the backend.
    EXPECT_EQ(rowWithId(backend.tables().rows("quote_items"), id.toStdString())["line_total"], 240);
    EXPECT_EQ(rowWithId(backend.tables().rows("quote_item_costs"), id.toStdString(), "item_id")["unit_cost"], 80.5);
}

// Roles that may not read costs still save positions, again and again, online and through the
// outbox: the cost row is written with the position, stays hidden from them, and the totals
// always follow.
struct RoleSaveCase {
    const char *what;
    const char *role;
    bool offline;
};

void PrintTo(const RoleSaveCase &c, std::ostream *out) {
    *out << c.what;
}

class RoleSavesPositions : public RepoItemsTest, public ::testing::WithParamInterface<RoleSaveCase> {};

TEST_P(RoleSavesPositions, WithTheirCostRowAndTheTotals) {
    const RoleSaveCase &c = GetParam();
    const QString member = auth.addUser(QStringLiteral("member@example.com"), QStringLiteral("member-pass-1"));
    addMember(companyId, member, QString::fromLatin1(c.role));
    signInAs(QStringLiteral("member@example.com"));
    // The local copy and the outbox are filed by user, so the member has to be set before readAll
    // fills the copy and before anything is queued.
    offline().setUserId(member);
    readAll();
    if (c.offline) cutOff();
    const QString id = save({.unitCost = 40, .bom = kBomOfOne}, 100, 1);
    // Same id, design and quantity as the first save, but another price and another bill and no
    // cost. The sale price is not something the cost depends on, so going from 100 to 300 must not
    // drop the stored 40.
    save({.itemId = id, .bom = kBomOfTwo}, 300, 1);
    // Both saves wait in the outbox until here. After sending, the offline case has to meet the
    // same expectations as the online ones.
    if (c.offline) {
        reconnect();
        ASSERT_TRUE(sendNow());
    }
    // 280.5 of the three positions and 300 of this one, with 18 % VAT.
    EXPECT_DOUBLE_EQ(rowWithId(backend.tables().rows("quotes"), idFor("q-1"))["total"].get<double>(), 684.99);
    EXPECT_EQ(rowWithId(backend.tables().rows("quote_items"), id.toStdString())["line_total"], 300);
    const Json cost = rowWithId(backend.tables().rows("quote_item_costs"), id.toStdString(), "item_id");
    EXPECT_EQ(cost["unit_cost"], 40);  // the second save knew no cost, changed nothing it is priced from, and kept it
    EXPECT_EQ(cost["bom"], kBomOfTwo);
    // And the cost is still not theirs to read.
    EXPECT_TRUE(awaitTask(repo.itemCosts(qidFor("q-1"), {id})).empty());
}

INSTANTIATE_TEST_SUITE_P(Roles, RoleSavesPositions,
                         ::testing::Values(RoleSaveCase{"sales_online", "sales", false}, RoleSaveCase{"partner_online", "partner", false},
                                           RoleSaveCase{"sales_through_the_outbox", "sales", true}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(RepoItemsTest, ExtrasAreStoredInOrder) {
    // The two extras differ in unit, in whole and fractional quantity, and in having an article,
    // so a lost field or a swapped order shows in the comparison.
    const std::vector<ItemExtra> extras{ItemExtra{.kind = "shutter", .name = "Roletë", .qty = 1, .unit = "pcs", .price = 150, .cost = 90},
                                        ItemExtra{.kind = "ext", .name = "Zgjatim", .qty = 2.6, .unit = "m", .price = 26, .cost = 13, .articleId = "a-9"}};
    const QString id = awaitTask(repo.saveItem(Design::single(1000, 1200), extras, meta(), QStringLiteral("D"), 1, 300, qidFor("q-1")));
    // A new position goes last, so back() is the one just saved, which the id check confirms.
    const QuoteItem saved = awaitTask(repo.items(qidFor("q-1"))).back();
    EXPECT_EQ(saved.id, id.toStdString());
    ASSERT_EQ(saved.extras.size(), 2u);
    EXPECT_EQ(saved.extras[0].toJson(), extras[0].toJson());
    EXPECT_EQ(saved.extras[1].toJson(), extras[1].toJson());
}

struct SizeCase {
    const char *what;
    Design design;
    int width;
    int height;
};

void PrintTo(const SizeCase &c, std::ostream *out) {
    *out << c.what;
}

class ItemSizes : public RepoItemsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ItemSizes, IncludeExtensionsAndTheShutterBox) {
    awaitTask(repo.saveItem(GetParam().design, {}, meta(), QStringLiteral("D"), 1, 100, qidFor("q-1")));
    // Request 0 is the read of the positions that the save starts with; the row to check is in
    // request 1.
    const Json row = backend.requests()[1].request.json()["p_item"];
    EXPECT_EQ(row["width_mm"], GetParam().width);
    EXPECT_EQ(row["height_mm"], GetParam().height);
    // Json compares 1000 and 1000.0 as equal, so the checks above would pass for a fraction type
    // too. This one makes sure whole numbers are sent.
    EXPECT_TRUE(row["width_mm"].is_number_integer());
}

// In the first case the width is 1300 + 30 + 30 = 1360. The height is 1400 + 30 = 1430, and the
// default shutter adds the remaining 200 to give 1630. In the last, 999.5 rounds to 1000 and
// 1200.49 to 1200.
INSTANTIATE_TEST_SUITE_P(
    Designs, ItemSizes,
    ::testing::Values(
        SizeCase{"extensions_and_shutter",
                 Design::single(1300, 1400).copyWith({.shutter = Shutter(), .extBottom = 30, .extLeft = 30, .extRight = 30}), 1360, 1630},
        SizeCase{"plain", Design::single(1000, 1200), 1000, 1200},
        SizeCase{"top_extension", Design::single(1000, 1200).copyWith({.extTop = 40}), 1000, 1240},
        SizeCase{"halves_away_from_zero", Design::single(999.5, 1200.49), 1000, 1200}),
    [](const auto &info) { return std::string(info.param.what); });

// Saving an unchanged position without a known cost (a role that does not see costs) must never
// overwrite the stored cost nor store a 0 for it, and still writes the bill of materials; a
// changed one must not keep the old cost.
struct CostCase {
    const char *what;
    std::optional<QString> itemId;
    // None means the caller does not know the cost, which is different from a cost of 0.
    std::optional<double> unitCost;
    Json bom;
    bool offline;
    std::optional<double> storedCost;  // afterwards, on the backend; none: no value stored
    Json storedBom;
    double width = 1000;               // of the saved design; the stored position is 1000 wide
    int qty = 1;                       // saved; the stored position has 1
};

void PrintTo(const CostCase &c, std::ostream *out) {
    *out << c.what;
}

class ItemCost : public RepoItemsTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(ItemCost, KeepsAnUnknownCostAndAlwaysWritesTheBill) {
    const CostCase &c = GetParam();
    backend.tables().insert("quote_item_costs", {{"item_id", idFor("i-1")}, {"company_id", cid}, {"unit_cost", 55}, {"bom", Json::array({{{"article_id", "a-0"}, {"qty", 1}}})}});
    // The stored position is the one saved below (design and quantity) unless the case changes
    // its width or its quantity.
    Json design = Design::single(1000, 1200).toJson();
    // The meta has to be in the stored design as well, since the save puts it there; without it
    // each save would look like a changed design and drop the cost.
    design["meta"] = meta().toJson();
    // The set-up stored i-1 with a quantity of 2, so it is set to 1 here, or the default cases
    // would already count as a changed quantity. This comes before readAll so that the local copy
    // holds the same values.
    backend.tables().update("quote_items", "id", idFor("i-1"), {{"design", design}, {"qty", 1}});
    readAll();
    if (c.offline) {
        cutOff();
    }
    const QString id = awaitTask(repo.saveItem(Design::single(c.width, 1200), {}, meta(), QStringLiteral("Dritare"), c.qty, 120,
                                               qidFor("q-1"), {.itemId = c.itemId, .unitCost = c.unitCost, .bom = c.bom}));
    if (c.offline) {
        ASSERT_EQ(outbox().size(), 1u);
        // An unknown cost for an unchanged design leaves the key out, which keeps the stored
        // value. With the width changed to 1400 the key is sent even though no cost is known, so
        // that the 55 is dropped. Quantity is not looked at because no offline case changes it.
        EXPECT_EQ(outbox()[0]["cost"].contains("unit_cost"), c.unitCost.has_value() || c.width != 1000);
        EXPECT_EQ(outbox()[0]["cost"]["bom"], c.bom);
        reconnect();
        ASSERT_TRUE(sendNow());
    } else {
        EXPECT_TRUE(lines().contains("POST /rest/v1/rpc/save_quote_item"));
    }
    const Json stored = rowWithId(backend.tables().rows("quote_item_costs"), id.toStdString(), "item_id");
    ASSERT_FALSE(stored.is_null());
    if (c.storedCost) {
        EXPECT_EQ(stored["unit_cost"].get<double>(), *c.storedCost);
    } else {
        // Accepts a row without the key as well as one with null; either way no value is stored. A
        // 0 would fail.
        EXPECT_TRUE(stored.value("unit_cost", Json()).is_null()) << stored.dump();
    }
    EXPECT_EQ(stored["bom"], c.storedBom);
    // Saving over i-1 must replace its cost row, leaving one; a new position adds a second beside
    // it.
    EXPECT_EQ(backend.tables().rows("quote_item_costs").size(), c.itemId ? 1u : 2u);
}

const Json kOldBom = Json::array({{{"article_id", "a-0"}, {"qty", 1}}});
// Shares no article with the bill stored at first, so a merge of the two could not pass for a
// replacement.
const Json kNewBom = Json::array({{{"article_id", "a-5"}, {"qty", 3.25}, {"unit", "m"}, {"label", "Profil"}}});

// An empty bill counts as a bill: in existing_unknown_online it replaces the stored one while the
// cost of 55 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemCost,
    ::testing::Values(CostCase{"existing_unknown_online", qidFor("i-1"), std::nullopt, Json::array(), false, 55, Json::array()},
                      CostCase{"existing_unknown_bom_given_online", qidFor("i-1"), std::nullopt, kNewBom, false, 55, kNewBom},
                      CostCase{"existing_known_online", qidFor("i-1"), 60.0, kNewBom, false, 60, kNewBom},
                      CostCase{"new_unknown_online", std::nullopt, std::nullopt, kNewBom, false, std::nullopt, kNewBom},
                      CostCase{"new_known_online", std::nullopt, 12.5, kNewBom, false, 12.5, kNewBom},
                      CostCase{"existing_unknown_offline", qidFor("i-1"), std::nullopt, kNewBom, true, 55, kNewBom},
                      CostCase{"existing_known_offline", qidFor("i-1"), 60.0, kNewBom, true, 60, kNewBom},
                      CostCase{"new_unknown_offline", std::nullopt, std::nullopt, Json::array(), true, std::nullopt, Json::array()},
                      // A changed design makes the stored cost another position's: it is dropped.
                      CostCase{"changed_unknown_online", qidFor("i-1"), std::nullopt, kNewBom, false, std::nullopt, kNewBom, 1400},
                      CostCase{"changed_unknown_offline", qidFor("i-1"), std::nullopt, kNewBom, true, std::nullopt, kNewBom, 1400},
                      CostCase{"changed_known_online", qidFor("i-1"), 61.0, kNewBom, false, 61, kNewBom, 1400},
                      // The quantity prices it too (norms may count the pieces): a new one drops the cost.
                      CostCase{"quantity_unknown_online", qidFor("i-1"), std::nullopt, kNewBom, false, std::nullopt, kNewBom, 1000, 3},
                      CostCase{"quantity_known_online", qidFor("i-1"), 58.5, kNewBom, false, 58.5, kNewBom, 1000, 3}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(RepoItemsTest, SavingWithoutNotesKeepsTheNotesStoredEarlier) {
    readAll();
    save({.itemId = qidFor("i-1"), .notes = QStringLiteral("Rrjetë kundër insekteve")});
    // Notes left out mean "not said", not "cleared", so the stored text has to survive while the
    // price changes.
    save({.itemId = qidFor("i-1")}, 130);
    const Json stored = rowWithId(backend.tables().rows("quote_items"), idFor("i-1"));
    EXPECT_EQ(stored["notes"], "Rrjetë kundër insekteve");
    EXPECT_EQ(stored["unit_price"], 130);

    // Reading again puts the saved notes into the local copy, which the offline save below is laid
    // over.
    awaitTask(repo.items(qidFor("q-1")));
    cutOff();
    save({.itemId = qidFor("i-1")}, 140);
    EXPECT_EQ(rowWithId(cached("items.q-1"), idFor("i-1"))["notes"], "Rrjetë kundër insekteve");
    EXPECT_EQ(rowWithId(cached("items.q-1"), idFor("i-1"))["unit_price"], 140);
}

TEST_F(RepoItemsTest, ARefusalIsRaisedAndNothingIsQueued) {
    readAll();
    // The backend answers here, and with a refusal. Queuing is for edits that could not reach it;
    // a refused one would only be refused again when replayed.
    backend.fault("POST", "/rest/v1/rpc/save_quote_item", Fault::respond(400, {{"code", "23502"}, {"message", "null value in column"}}));
    EXPECT_EQ(awaitFailure<BackendError>(repo.saveItem(Design::single(1000, 1200), {}, meta(), "D", 1, 1, qidFor("q-1"))).code(), "23502");
    EXPECT_TRUE(outbox().empty());
    // The refused position must not linger in the local copy either, so the three from readAll
    // remain.
    EXPECT_EQ(cached("items.q-1").size(), 3u);
}

TEST_F(RepoItemsTest, ADuplicateGoesLastWithoutNotesAndWithoutACost) {
    // Starts from two known positions in place of the three from the set-up, so the copy is
    // expected at sort 2 with the label "P3".
    backend.tables().clear("quote_items");
    Json original = itemRow("i-1", "q-1", 0, 99.9, 3);
    original["notes"] = "Dorezë e kyçur";
    original["manual_price"] = true;
    backend.tables().insert("quote_items", Json::array({original, itemRow("i-2", "q-1", 1, 10, 1)}));
    backend.tables().insert("quote_item_costs", {{"item_id", idFor("i-1")}, {"company_id", cid}, {"unit_cost", 70}, {"bom", kOldBom}});
    const QuoteItem item = awaitTask(repo.items(qidFor("q-1")))[0];
    const QString copy = awaitTask(repo.duplicateItem(qidFor("q-1"), item));
    EXPECT_NE(copy, qidFor("i-1"));
    const std::vector<QuoteItem> items = awaitTask(repo.items(qidFor("q-1")));
    ASSERT_EQ(items.size(), 3u);
    const QuoteItem &last = items[2];
    EXPECT_EQ(last.id, copy.toStdString());
    EXPECT_EQ(last.position, "P3");
    EXPECT_EQ(last.sort, 2);
    EXPECT_EQ(last.name, item.name);
    EXPECT_EQ(last.qty, 3);
    EXPECT_EQ(last.unitPrice, 99.9);
    // The price was set by hand on the original and is carried over as it is, so the mark has to
    // come along with it.
    EXPECT_TRUE(last.manualPrice);
    EXPECT_EQ(last.notes, std::nullopt);
    EXPECT_EQ(last.design, item.design);
    // Unknown rather than 0, until a role that sees costs prices it.
    const Json cost = rowWithId(backend.tables().rows("quote_item_costs"), copy.toStdString(), "item_id");
    EXPECT_TRUE(cost["unit_cost"].is_null()) << cost.dump();
    // The bill is not copied from the original, which has one; the copy starts with an empty list.
    EXPECT_EQ(cost["bom"], Json::array());
    // The cost of the original stays as it was.
    EXPECT_EQ(rowWithId(backend.tables().rows("quote_item_costs"), idFor("i-1"), "item_id")["unit_cost"], 70);
}

// --- renaming and repricing ------------------------------------------------------------------

// The columns and the totals in one call; without a label, so that a position deleted meanwhile
// is refused rather than made again, and stamped with the edit's time, so that an older edit
// replayed later cannot overwrite it.
TEST_F(RepoItemsTest, OnlineARenameIsOneCallWithTheTotals) {
    awaitTask(repo.setItemName(qidFor("q-1"), qidFor("i-2"), QStringLiteral("Dera e hyrjes")));
    // No read comes before the write: the edit needs only the two ids, not the current positions.
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/save_quote_item"}));
    Json sent = backend.requests()[0].request.json();
    // The time differs on each run, so it is checked for being text and then removed, and the rest
    // of the body is compared whole. An extra column would fail the comparison.
    EXPECT_TRUE(sent["p_item"]["updated_at"].is_string());
    sent["p_item"].erase("updated_at");
    EXPECT_EQ(sent, Json({{"p_quote", idFor("q-1")},
                          {"p_item", {{"name", "Dera e hyrjes"}, {"id", idFor("i-2")}, {"quote_id", idFor("q-1")}}},
                          {"p_cost", nullptr}}));
    EXPECT_EQ(rowWithId(backend.tables().rows("quote_items"), idFor("i-2"))["name"], "Dera e hyrjes");
    EXPECT_EQ(withNames(quoteBackend.recalcedQuotes()), QStringList({"q-1"}));
}

TEST_F(RepoItemsTest, OnlineAPriceIsSetByHand) {
    awaitTask(repo.setItemPrice(qidFor("q-1"), qidFor("i-1"), 85.5));
    Json sent = backend.requests()[0].request.json()["p_item"];
    EXPECT_TRUE(sent["updated_at"].is_string());
    sent.erase("updated_at");
    // The mark for a price set by hand travels with the price. The line total is not sent, since
    // the backend works it out.
    EXPECT_EQ(sent, Json({{"unit_price", 85.5}, {"manual_price", true}, {"id", idFor("i-1")}, {"quote_id", idFor("q-1")}}));
    EXPECT_EQ(withNames(quoteBackend.recalcedQuotes()), QStringList({"q-1"}));
}

TEST_F(RepoItemsTest, OfflineAPriceChangesTheCachedPositionAndTotals) {
    readAll();
    cutOff();
    awaitTask(repo.setItemPrice(qidFor("q-1"), qidFor("i-1"), 80));
    const Json item = rowWithId(cached("items.q-1"), idFor("i-1"));
    EXPECT_EQ(item["unit_price"], 80);
    EXPECT_EQ(item["manual_price"], true);
    // 80 × 2, worked out in the local copy without the backend.
    EXPECT_EQ(item["line_total"], 160.0);
    EXPECT_EQ(rowWithId(cached("items.q-1"), idFor("i-2"))["line_total"], 50.5);
    const QuoteRow quote = awaitTask(repo.quote(qidFor("q-1")));
    EXPECT_DOUBLE_EQ(quote.subtotal, 240.5);  // 160 + 50.5 + 30
    // 18 % of 240.5 is 43.29, and 240.5 + 43.29 gives 283.79; the discount is 0.
    EXPECT_DOUBLE_EQ(quote.vat, 43.29);
    EXPECT_DOUBLE_EQ(quote.total, 283.79);
    // The list of quotes has to show the new total too, not only the single quote.
    EXPECT_DOUBLE_EQ(awaitTask(repo.quotes())[0].total, 283.79);
    ASSERT_EQ(outbox().size(), 1u);
    // The entry carries the edit's time, and the position as the user's copy held it before.
    Json entry = entryOf(outbox()[0]);
    EXPECT_TRUE(entry["values"]["updated_at"].is_string());
    entry["values"].erase("updated_at");
    // The old price of 100, although the copy already shows 80: the base is taken before the edit
    // is applied.
    EXPECT_EQ(entry["base"]["unit_price"], 100);
    EXPECT_EQ(entry["base"]["id"], "i-1");
    entry.erase("base");
    EXPECT_EQ(entry, Json({{"op", "item_values"}, {"quote", "q-1"}, {"item", "i-1"}, {"values", {{"unit_price", 80}, {"manual_price", true}}}}));
}

TEST_F(RepoItemsTest, OfflineWithoutTheQuoteCachedThePositionsAreStillChangedAndQueued) {
    // Only the positions are read, so the edit finds no cached quote whose totals it could change.
    awaitTask(repo.items(qidFor("q-1")));
    cutOff();
    awaitTask(repo.setItemName(qidFor("q-1"), qidFor("i-3"), QStringLiteral("Vitrinë")));
    EXPECT_EQ(rowWithId(cached("items.q-1"), idFor("i-3"))["name"], "Vitrinë");
    // The edit does not make up a quote in the cache; the key stays empty until the quote is read.
    EXPECT_TRUE(cached("quote.q-1").is_null());
    EXPECT_EQ(outbox().size(), 1u);
}

// --- deleting --------------------------------------------------------------------------------

TEST_F(RepoItemsTest, OnlineDeletingIsOneCallThatRenumbersTheRemainingPositions) {
    // With a fourth position two of them follow the deleted one, so the test sees the whole tail
    // move up and not just its first row.
    backend.tables().insert("quote_items", itemRow("i-4", "q-1", 3, 1, 1));
    awaitTask(repo.deleteItem(qidFor("q-1"), qidFor("i-2")));
    // The backend deletes and labels the rest in one step, as they stand then.
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/delete_quote_item"}));
    // Compared as text, so the order of the two keys counts as well.
    EXPECT_EQ(withNames(backend.requests()[0].request.json().dump()), Json({{"p_quote", "q-1"}, {"p_item", "i-2"}}).dump());
    // The gap closes in both numbers: i-3 goes from P3/2 to P2/1 and i-4 from P4/3 to P3/2.
    EXPECT_EQ(labelsOf(awaitTask(repo.items(qidFor("q-1")))), QStringList({"i-1:P1/0", "i-3:P2/1", "i-4:P3/2"}));
    EXPECT_EQ(withNames(quoteBackend.recalcedQuotes()), QStringList({"q-1"}));
}

TEST_F(RepoItemsTest, OfflineDeletingQueuesOneEntryAndRenumbersTheUsersCopy) {
    backend.tables().insert("quote_items", itemRow("i-4", "q-1", 3, 1, 1));
    readAll();
    cutOff();
    awaitTask(repo.deleteItem(qidFor("q-1"), qidFor("i-2")));
    EXPECT_EQ(labelsOf(cached("items.q-1")), QStringList({"i-1:P1/0", "i-3:P2/1", "i-4:P3/2"}));
    EXPECT_EQ(labelsOf(awaitTask(repo.items(qidFor("q-1")))), QStringList({"i-1:P1/0", "i-3:P2/1", "i-4:P3/2"}));
    EXPECT_DOUBLE_EQ(awaitTask(repo.quote(qidFor("q-1"))).subtotal, 231);  // 200 + 30 + 1
    ASSERT_EQ(outbox().size(), 1u);
    // The entry names the deleted position and nothing about the others. Their new labels in the
    // local copy are not queued; the backend numbers its own rows when the entry is sent.
    EXPECT_EQ(entryOf(outbox()[0]), Json({{"op", "delete_item"}, {"quote", "q-1"}, {"item", "i-2"}}));

    reconnect();
    ASSERT_TRUE(sendNow());
    // After sending, the stored rows carry the same labels the user saw offline.
    EXPECT_EQ(labelsOf(Json(backend.tables().rows("quote_items"))), QStringList({"i-1:P1/0", "i-3:P2/1", "i-4:P3/2"}));
    EXPECT_EQ(withNames(quoteBackend.recalcedQuotes()), QStringList({"q-1"}));
}

// --- cost rows -------------------------------------------------------------------------------

TEST_F(RepoItemsTest, CostRowsAreKeyedByPosition) {
    // i-3 has a cost row but is not asked for, and i-404 is asked for but does not exist; neither
    // may appear in the result.
    backend.tables().insert("quote_item_costs", Json::array({{{"item_id", idFor("i-1")}, {"company_id", cid}, {"unit_cost", 55}, {"bom", kOldBom}},
                                                             {{"item_id", idFor("i-2")}, {"company_id", cid}, {"unit_cost", 20}, {"bom", Json::array()}},
                                                             {{"item_id", idFor("i-3")}, {"company_id", cid}, {"unit_cost", 5}, {"bom", Json::array()}}}));
    // Copied into an ordered map with test names for keys, so the comparison does not depend on
    // the order in which the rows come back.
    std::map<QString, Json> costs;
    for (const auto &[id, row] : awaitTask(repo.itemCosts(qidFor("q-1"), {qidFor("i-1"), qidFor("i-2"), qidFor("i-404")}))) {
        costs[withNames(id)] = Json::parse(withNames(row.dump()));
    }
    // Read by the quote, each position with its cost row: the asked ones with one.
    EXPECT_EQ(lines().back().toStdString(),
              "GET /rest/v1/quote_items?select=id%2Cquote_item_costs%28item_id%2Cunit_cost%2Cbom%29&quote_id=eq.q-1&order=id.asc&limit=1000");
    EXPECT_EQ(costs, (std::map<QString, Json>{{"i-1", {{"item_id", "i-1"}, {"unit_cost", 55}, {"bom", kOldBom}}},
                                              {"i-2", {{"item_id", "i-2"}, {"unit_cost", 20}, {"bom", Json::array()}}}}));
}

TEST_F(RepoItemsTest, CostRowsOfNoPositionsAskNothingAndFailuresGiveNone) {
    EXPECT_TRUE(awaitTask(repo.itemCosts(qidFor("q-1"), {})).empty());
    // With no positions to look up the call returns before it reaches the network.
    EXPECT_TRUE(backend.requests().empty());
    // A refusal by the server and a lost connection both end in an empty result, not an exception,
    // so a caller cannot tell them from positions without costs.
    backend.fault("GET", "/rest/v1/quote_items", Fault::respond(403, {{"code", "42501"}, {"message", "permission denied"}}, 1));
    EXPECT_TRUE(awaitTask(repo.itemCosts(qidFor("q-1"), {qidFor("i-1")})).empty());
    cutOff();
    EXPECT_TRUE(awaitTask(repo.itemCosts(qidFor("q-1"), {qidFor("i-1")})).empty());
}

} // namespace
} // namespace tesmaro::test
