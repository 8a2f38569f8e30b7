// Two users of one company take turns on one computer and edit the same quotes through the
// repository as colleagues do: they retitle quotes, add, save, rename, reprice and delete
// positions, each from the copy they have, while faults between the client and the local backend
// make some writes go into the outbox and some answers get lost. Once the faults stop and each has
// signed in again, every column the two edited holds the value of the edit made last, in the
// order they were made; a deleted position stays deleted; every cost row holds its position's
// last save; the labels of each quote run "P1", "P2", … in order; and the totals add up. What was
// set aside concerns only positions a colleague deleted, and every such group can be sent again.
// The figures per seed are printed and recorded.
#include "data/backend/backend_error.h"
#include "data/no_row_error.h"
#include "data/offline.h"
#include "data/repo.h"
#include "engine/money.h"
#include "tests/support/backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/message_log.h"
#include "server/local/quote_procedures.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <random>
#include <set>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

struct Person {
    QString email;
    QString id;
};

class ColleagueSoak : public BackendTest, public ::testing::WithParamInterface<unsigned> {
protected:
    static constexpr Offline::Timings kTimings{.read = 250ms,
                                               .replay = 250ms,
                                               .period = 40ms,
                                               .retryFirst = 10ms,
                                               .retryMost = 80ms,
                                               .statementLimit = 400ms};
    static constexpr int kLateMs = 400;
    static constexpr int kQuotes = 3;
    static constexpr int kEdits = 300;

    void SetUp() override {
        BackendTest::SetUp();
        addCompany(companyId, {{"vat_rate", 0}});
        for (Person *person : {&owner, &sales}) {
            person->id = signInAs(person->email);
            addMember(companyId, person->id, person == &owner ? QStringLiteral("owner") : QStringLiteral("admin"));
        }
        for (int q = 0; q < kQuotes; ++q) {
            const std::string quote = idFor(("q-" + std::to_string(q)).c_str());
            backend.tables().insert("quotes", {{"id", quote}, {"company_id", idFor("c-1")}, {"number", "Q-" + std::to_string(q)},
                                               {"status", "draft"}, {"title", "t"}, {"notes", "n"}});
            for (int i = 0; i < 2; ++i) {
                const std::string item = "q" + std::to_string(q) + "-i" + std::to_string(i);
                backend.tables().insert("quote_items", {{"id", idFor(item.c_str())}, {"quote_id", quote}, {"company_id", idFor("c-1")},
                                                        {"name", "p"}, {"qty", 1}, {"unit_price", 10}, {"position", "P" + std::to_string(i + 1)},
                                                        {"sort", i}, {"design", design()}});
                backend.tables().insert("quote_item_costs", {{"item_id", idFor(item.c_str())}, {"company_id", idFor("c-1")},
                                                             {"unit_cost", 5}, {"bom", bomOf(0)}});
                expected[item + ".name"] = "p";
                expected[item + ".unit_price"] = 10;
                expected[item + ".unit_cost"] = 5;
                expected[item + ".bom"] = bomOf(0);
                quoteOfItem[item] = "q-" + std::to_string(q);
            }
            expected["q-" + std::to_string(q) + ".title"] = "t";
            expected["q-" + std::to_string(q) + ".notes"] = "n";
        }
        BackendClient::instance().setTimeLimit(250ms);
        Offline::instance().reset();
        Offline::instance().setTimings(kTimings);
        switchTo(owner);
        runTask(Offline::instance().init());
    }

    void TearDown() override {
        backend.server().clearFaults();
        static_cast<void>(backend.resume());
        waitUntil([] { return !Offline::instance().syncing(); });
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // The bill of materials of a save, told apart by its serial.
    [[nodiscard]] static Json bomOf(int serial) {
        return Json::array({{{"article_id", "a-" + std::to_string(serial)}, {"qty", 1 + serial}, {"unit", "m"}, {"label", "Profil"}}});
    }

    [[nodiscard]] static Json design() {
        Json design = Design::single(1000, 1200).toJson();
        design["meta"] = ItemMeta{}.toJson();
        return design;
    }

    void switchTo(const Person &person) {
        signInAs(person.email);
        Offline::instance().setUserId(person.id);
    }

    void injectFault(std::mt19937 &random) {
        const int times = std::uniform_int_distribution<int>(1, 2)(random);
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0: backend.fault("", "/rest/v1/", Fault::hang(times)); break;
        case 1: backend.fault("", "/rest/v1/", Fault::close(times)); break;
        case 2: backend.fault("", "/rest/v1/", Fault::respond(503, {{"message", "unavailable"}}, times)); break;
        case 3: backend.fault("", "/rest/v1/", Fault::respond(504, {{"message", "gateway timeout"}}, times)); break;
        case 4: backend.fault("", "/rest/v1/", Fault::lose(times)); break;
        default: backend.fault("", "/rest/v1/", Fault::delay(kLateMs, 1)); break;
        }
        ++faults;
    }

    // The position's expected values are gone: whoever deleted it, it stays deleted, and edits of
    // it from copies that still held it are refused or set aside.
    void forget(const std::string &item) {
        deleted.insert(item);
        for (const char *column : {".name", ".unit_price", ".unit_cost", ".bom"}) expected.erase(item + column);
    }

    // One edit by the signed-in user of something the user can open now; false when the quote
    // could not be opened (offline without a copy), as the user would then not edit it, or when
    // the backend refused an edit of a position a colleague had deleted.
    bool edit(std::mt19937 &random, int serial) {
        const int q = std::uniform_int_distribution<int>(0, kQuotes - 1)(random);
        const std::string quote = "q-" + std::to_string(q);
        const QString quoteId = qidFor(quote);
        std::vector<QuoteItem> items;
        try {
            awaitTask(repo.quote(quoteId));
            items = awaitTask(repo.items(quoteId));
        } catch (const std::exception &error) {
            return false;
        }
        const std::string word = "w" + std::to_string(serial);
        const double price = 11 + serial;
        // Kinds: 0 title, 1 notes, 2 add a position, 3 rename, 4 reprice, 5 save again, 6 delete;
        // a position is deleted about as often as one is added.
        std::discrete_distribution<int> kinds = items.empty() ? std::discrete_distribution<int>({2, 1, 2})
                                                              : std::discrete_distribution<int>({2, 1, 2, 2, 2, 2, 1});
        const int kind = kinds(random);
        std::string item;
        QString itemId;
        if (kind >= 3) {
            const QuoteItem &picked = items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
            item = withNames(picked.id);
            itemId = QString::fromStdString(picked.id);
        }
        try {
            if (kind == 0) {
                awaitTask(repo.updateQuote(quoteId, {{"title", word}}));
                expected[quote + ".title"] = word;
            } else if (kind == 1) {
                awaitTask(repo.updateQuote(quoteId, {{"notes", word}}));
                expected[quote + ".notes"] = word;
            } else if (kind == 2 || kind == 5) {
                const QString id = awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{}, QString::fromStdString(word), 1, price,
                                                           quoteId,
                                                           {.itemId = kind == 5 ? std::optional<QString>(itemId) : std::nullopt,
                                                            .unitCost = double(serial),
                                                            .bom = bomOf(serial)}));
                const std::string name = withNames(id.toStdString());
                if (kind == 2) {
                    quoteOfItem[name] = quote;
                    ++added;
                }
                if (!deleted.count(name)) {
                    expected[name + ".name"] = word;
                    expected[name + ".unit_price"] = price;
                    expected[name + ".unit_cost"] = double(serial);
                    expected[name + ".bom"] = bomOf(serial);
                }
            } else if (kind == 3) {
                awaitTask(repo.setItemName(quoteId, itemId, QString::fromStdString(word)));
                if (!deleted.count(item)) expected[item + ".name"] = word;
            } else if (kind == 4) {
                awaitTask(repo.setItemPrice(quoteId, itemId, price));
                if (!deleted.count(item)) expected[item + ".unit_price"] = price;
            } else {
                awaitTask(repo.deleteItem(quoteId, itemId));
                forget(item);
                ++deletes;
            }
        } catch (const NoRowError &error) {
            // Sent straight away, a change of a position deleted meanwhile reaches no row.
            if (!deleted.count(item)) ADD_FAILURE() << "a change of a position nobody deleted failed: " << error.what();
            ++refusedEdits;
            return false;
        } catch (const BackendError &error) {
            // A save of such a position is refused rather than bringing it back.
            if (!deleted.count(item) || error.code() != QLatin1String("P0002")) ADD_FAILURE() << "an edit failed: " << error.what();
            ++refusedEdits;
            return false;
        } catch (const std::exception &error) {
            ADD_FAILURE() << "an edit failed: " << error.what();
            return false;
        }
        return true;
    }

    // A value on the backend that differs from what the edits made; printed with the requests
    // that carried either value, for whoever looks into it.
    void wrongValue(const std::string &what, const Json &actual, const Json &value) {
        ADD_FAILURE() << what << " is " << (actual.is_discarded() ? std::string("missing") : actual.dump()) << " instead of " << value.dump();
        for (const LoggedRequest &logged : backend.requests()) {
            const QByteArray body = logged.request.body;
            if ((actual.is_string() && body.contains(QByteArray::fromStdString(actual.get<std::string>()))) ||
                (value.is_string() && body.contains(QByteArray::fromStdString(value.get<std::string>())))) {
                std::cout << "  " << int(logged.state) << " " << logged.status << " " << withNames(logged.request.line()).toStdString()
                          << " " << body.left(160).toStdString() << std::endl;
            }
        }
        ++wrong;
    }

    void check(const std::string &what, const Json &actual, const Json &value) {
        ++checked;
        const bool same = actual.is_number() && value.is_number() ? std::abs(actual.get<double>() - value.get<double>()) < 0.005 : actual == value;
        if (!same) wrongValue(what, actual, value);
    }

    // Every quote, position, cost row, label and total against what the edits made.
    void checkEverything() {
        std::map<std::string, Json> actual;
        for (const Json &row : backend.tables().rows("quotes")) {
            const std::string id = withNames(row["id"].get<std::string>());
            actual[id + ".title"] = row["title"];
            actual[id + ".notes"] = row["notes"];
        }
        // Positions per quote, in order.
        std::map<std::string, std::vector<Json>> positions;
        for (const Json &row : backend.tables().rows("quote_items")) {
            const std::string id = withNames(row["id"].get<std::string>());
            actual[id + ".name"] = row["name"];
            actual[id + ".unit_price"] = row["unit_price"];
            positions[withNames(row["quote_id"].get<std::string>())].push_back(row);
            ++checked;
            if (deleted.count(id) || !quoteOfItem.count(id)) wrongValue(id + " (a deleted position)", Json("present"), Json("deleted"));
        }
        for (const Json &row : backend.tables().rows("quote_item_costs")) {
            const std::string id = withNames(row["item_id"].get<std::string>());
            actual[id + ".unit_cost"] = row["unit_cost"];
            actual[id + ".bom"] = row["bom"];
        }
        for (const auto &[column, value] : expected) {
            const auto found = actual.find(column);
            check(column, found == actual.end() ? Json(Json::value_t::discarded) : found->second, value);
        }
        for (const Json &quote : backend.tables().rows("quotes")) {
            const std::string id = withNames(quote["id"].get<std::string>());
            std::vector<Json> rows = positions[id];
            std::sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) { return a["sort"].get<int>() < b["sort"].get<int>(); });
            double subtotal = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::string item = withNames(rows[i]["id"].get<std::string>());
                check(item + ".position", rows[i]["position"], "P" + std::to_string(i + 1));
                check(item + ".sort", rows[i]["sort"], int(i));
                const Json price = expected.count(item + ".unit_price") ? expected[item + ".unit_price"] : rows[i]["unit_price"];
                check(item + ".line_total", rows[i]["line_total"], price);
                subtotal += price.get<double>();
            }
            const auto numberOr0 = [&quote](const char *key) { return quote.value(key, Json()).is_number() ? quote[key].get<double>() : 0.0; };
            const double net = roundCents(subtotal) - roundCents(numberOr0("discount_pct") * roundCents(subtotal) / 100);
            check(id + ".subtotal", quote["subtotal"], roundCents(subtotal));
            check(id + ".total", quote["total"], roundCents(net + roundCents(numberOr0("vat_rate") * net / 100)));
        }
    }

    // The position a set-aside entry concerns, by its name; empty for none.
    [[nodiscard]] static std::string itemIn(const Json &entry) {
        Json item = entry.value("item", Json());
        if (item.is_null()) item = entry.value("row", Json::object()).value("id", Json());
        return item.is_string() ? withNames(item.get<std::string>()) : std::string();
    }

    // Whether a set-aside entry concerns a position that was deleted.
    [[nodiscard]] bool ofDeletedPosition(const Json &entry) const { return deleted.count(itemIn(entry)) > 0; }

    // The groups still set aside, each with its refusal and its entries' ops and positions.
    [[nodiscard]] static std::string stillSetAside() {
        std::string text;
        for (const Json &group : Offline::instance().setAside()) {
            text += "\n  " + group.value("refusal", Json()).dump() + ":";
            for (const Json &entry : group["entries"]) text += " " + entry.value("op", std::string()) + " " + itemIn(entry) + ";";
        }
        return text;
    }

    const QString companyId = qidFor("c-1");
    Person owner{QStringLiteral("owner@example.com"), {}};
    // Both see costs: a position is saved with its cost row, which only those roles may read back.
    Person sales{QStringLiteral("admin@example.com"), {}};
    std::map<std::string, Json> expected;
    // Position (by name) → its quote; the positions deleted by anybody.
    std::map<std::string, std::string> quoteOfItem;
    std::set<std::string> deleted;
    int faults = 0;
    int added = 0;
    int deletes = 0;
    int refusedEdits = 0;
    int checked = 0;
    int wrong = 0;
    FakePreferences prefs;
    QuoteProcedures procedures{backend};
    Repo repo{companyId};
};

TEST_P(ColleagueSoak, TheBackendEndsWithTheEditsInTheOrderTheyWereMade) {
    const unsigned seed = GetParam();
    SCOPED_TRACE(seed);
    MessageLog log;
    std::mt19937 random(seed);
    int made = 0;
    int switches = 0;
    bool refusing = false;
    const Person *at = &owner;
    for (int serial = 0; serial < kEdits; ++serial) {
        std::bernoulli_distribution chance(0.3);
        if (chance(random)) injectFault(random);
        if (!refusing && std::bernoulli_distribution(0.05)(random)) {
            backend.refuse();
            refusing = true;
        } else if (refusing && std::bernoulli_distribution(0.3)(random)) {
            ASSERT_TRUE(backend.resume());
            refusing = false;
        }
        if (std::bernoulli_distribution(0.12)(random)) {
            at = at == &owner ? &sales : &owner;
            switchTo(*at);
            ++switches;
        }
        made += edit(random, serial) ? 1 : 0;
        // Edits made one after the other carry later times.
        waitUntil([] { return false; }, 3ms);
    }

    backend.server().clearFaults();
    ASSERT_TRUE(backend.resume());
    for (int round = 0; round < 4 && !Offline::instance().outbox().empty(); ++round) {
        for (const Person *person : {&owner, &sales}) {
            switchTo(*person);
            ASSERT_TRUE(waitUntil([] { return Offline::instance().pendingCount() == 0 && !Offline::instance().syncing(); }, 60s));
        }
    }
    ASSERT_TRUE(Offline::instance().outbox().empty());
    // Any write applied late has landed by now.
    waitUntil([] { return false; }, std::chrono::milliseconds(kLateMs * 2));

    checkEverything();
    EXPECT_EQ(wrong, 0);

    // What was set aside: only edits of positions a colleague deleted, each group of them one
    // the user can send again (which makes the position anew, under a new id, with the user's edit).
    const std::vector<Json> groups = Offline::instance().setAside();
    int unrelated = 0;
    for (const Json &group : groups) {
        for (const Json &entry : group["entries"]) unrelated += ofDeletedPosition(entry) ? 0 : 1;
    }
    EXPECT_EQ(unrelated, 0) << log.startingWith("OFFLINE set aside ").join('\n').toStdString();
    for (const Person *person : {&owner, &sales}) {
        switchTo(*person);
        for (const Json &group : Offline::instance().ownSetAside()) runTask(Offline::instance().retrySetAside(QString::fromStdString(group["key"].get<std::string>())));
        ASSERT_TRUE(waitUntil([] { return Offline::instance().pendingCount() == 0 && !Offline::instance().syncing(); }, 60s));
    }
    const std::size_t stuck = Offline::instance().setAside().size();
    const std::size_t sendable = groups.size() - std::min(stuck, groups.size());
    EXPECT_EQ(stuck, 0u) << log.startingWith("OFFLINE set aside ").join('\n').toStdString() << stillSetAside();

    const std::string figures = "seed " + std::to_string(seed) + ": edits " + std::to_string(made) + " (positions added " + std::to_string(added) +
                                ", deleted " + std::to_string(deletes) + ", refused as deleted " + std::to_string(refusedEdits) +
                                "), user switches " + std::to_string(switches) + ", faults " + std::to_string(faults) + ", values checked " +
                                std::to_string(checked) + ", wrong " + std::to_string(wrong) + ", set-aside groups " +
                                std::to_string(groups.size()) + ", of which sendable " + std::to_string(sendable);
    std::cout << "[ SOAK     ] " << figures << std::endl;
    RecordProperty("figures", figures);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ColleagueSoak, ::testing::Values(1u, 2u, 3u, 4u, 5u));

} // namespace
} // namespace tesmaro::test
