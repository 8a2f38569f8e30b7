// Two hundred random quote edits queued while the local backend refuses connections, hangs,
// closes them or answers "not now"; once the faults stop and the outbox has drained, the
// backend holds exactly what was edited.
#include "data/offline.h"
#include "tests/support/backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/message_log.h"
#include "tests/support/quote_procedures.h"

#include <chrono>
#include <map>
#include <random>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

struct ItemModel {
    std::string name;
    int qty = 1;
    double price = 0;
    double unitCost = 0;
};

struct QuoteModel {
    std::string title;
    std::string notes;
    std::vector<std::string> order;  // item ids by position
    std::map<std::string, ItemModel> items;
};

// The edits as the user makes them, kept as the expected state and queued as outbox entries.
class Editor {
public:
    explicit Editor(unsigned seed) : _random(seed) {}

    [[nodiscard]] Json next() {
        if (_quotes.empty() || (_quotes.size() < 6 && chance(0.08))) return createQuote();
        const std::string quote = pick(quoteIds());
        QuoteModel &q = _quotes[quote];
        const double roll = uniform(0, 1);
        if (roll < 0.2) return updateQuote(quote, q);
        if (roll < 0.55 || q.items.empty()) return upsertItem(quote, q);
        if (roll < 0.85) return itemValues(quote, q);
        return deleteItem(quote, q);
    }

    [[nodiscard]] const std::map<std::string, QuoteModel> &quotes() const { return _quotes; }
    [[nodiscard]] bool chance(double p) { return uniform(0, 1) < p; }
    [[nodiscard]] int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }

private:
    [[nodiscard]] double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(_random); }
    [[nodiscard]] double price() { return between(1000, 90000) / 100.0; }
    [[nodiscard]] std::string word() { return "w" + std::to_string(between(0, 999)); }

    template <typename T>
    [[nodiscard]] T pick(const std::vector<T> &from) {
        return from[static_cast<std::size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }

    [[nodiscard]] std::vector<std::string> quoteIds() const {
        std::vector<std::string> ids;
        for (const auto &[id, q] : _quotes) ids.push_back(id);
        return ids;
    }

    [[nodiscard]] Json row(const std::string &quote, const QuoteModel &q, const std::string &item) const {
        const ItemModel &m = q.items.at(item);
        const auto position = std::find(q.order.begin(), q.order.end(), item) - q.order.begin();
        return {{"id", idFor(item)}, {"quote_id", idFor(quote)}, {"company_id", idFor("c-1")}, {"position", "P" + std::to_string(position + 1)},
                {"sort", position},  {"name", m.name},            {"qty", m.qty},                {"unit_price", m.price}};
    }

    Json createQuote() {
        const std::string id = "q-" + std::to_string(++_made);
        QuoteModel &q = _quotes[id];
        q.title = word();
        return {{"op", "create_quote"}, {"quote", idFor(id)}, {"company", idFor("c-1")}, {"customer", nullptr}, {"title", q.title}};
    }

    Json updateQuote(const std::string &quote, QuoteModel &q) {
        q.title = word();
        q.notes = word();
        const QString stamp = QStringLiteral("2025-03-01T10:%1:%2Z").arg(_made / 60 % 60, 2, 10, QLatin1Char('0')).arg(_made % 60, 2, 10, QLatin1Char('0'));
        return {{"op", "update_quote"},
                {"quote", idFor(quote)},
                {"values", {{"title", q.title}, {"notes", q.notes}, {"updated_at", stamp.toStdString()}}}};
    }

    Json upsertItem(const std::string &quote, QuoteModel &q) {
        std::string item;
        if (q.items.empty() || chance(0.5)) {
            item = "i-" + std::to_string(++_made);
            q.order.push_back(item);
        } else {
            item = pick(q.order);
        }
        ItemModel &m = q.items[item];
        m.name = word();
        m.qty = between(1, 4);
        m.price = price();
        m.unitCost = price();
        return {{"op", "upsert_item"},
                {"quote", idFor(quote)},
                {"row", row(quote, q, item)},
                {"cost", {{"item_id", idFor(item)}, {"company_id", idFor("c-1")}, {"unit_cost", m.unitCost}, {"bom", Json::array()}}}};
    }

    Json itemValues(const std::string &quote, QuoteModel &q) {
        const std::string item = pick(q.order);
        ItemModel &m = q.items[item];
        Json values;
        if (chance(0.5)) {
            m.name = word();
            values["name"] = m.name;
        } else {
            m.price = price();
            values["unit_price"] = m.price;
        }
        return {{"op", "item_values"}, {"quote", idFor(quote)}, {"item", idFor(item)}, {"values", values}};
    }

    Json deleteItem(const std::string &quote, QuoteModel &q) {
        const std::string item = pick(q.order);
        q.items.erase(item);
        std::erase(q.order, item);
        Json renumber = Json::array();
        for (std::size_t i = 0; i < q.order.size(); ++i) {
            renumber.push_back({{"id", idFor(q.order[i])}, {"position", "P" + std::to_string(i + 1)}, {"sort", i}});
        }
        return {{"op", "delete_item"}, {"quote", idFor(quote)}, {"item", idFor(item)}, {"renumber", renumber}};
    }

    std::mt19937 _random;
    std::map<std::string, QuoteModel> _quotes;
    int _made = 0;
};

// The rows by their ids' test names.
std::map<std::string, Json> byId(const std::vector<Json> &rows, const char *key = "id") {
    std::map<std::string, Json> found;
    for (const Json &row : rows) found[withNames(row[key].get<std::string>())] = row;
    return found;
}

class OfflineSoak : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"), {{"vat_rate", 0}});
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        Offline::instance().reset();
        // Short waits so that the soak stays short; a slow machine only makes more retries.
        Offline::instance().setTimings({.read = 250ms, .replay = 250ms, .period = 40ms});
        Offline::instance().setUserId(QStringLiteral("u-1"));
        runTask(Offline::instance().init());
    }

    void TearDown() override {
        backend.server().clearFaults();
        static_cast<void>(backend.resume());
        waitUntil([] { return !Offline::instance().syncing(); });
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // One random fault for the next request or two.
    void injectFault(Editor &editor) {
        const int times = editor.between(1, 3);
        switch (editor.between(0, 4)) {
        case 0: backend.fault("", "/rest/v1/", Fault::hang(times)); break;
        case 1: backend.fault("", "/rest/v1/", Fault::close(times)); break;
        case 2: backend.fault("", "/rest/v1/", Fault::respond(502, {{"message", "bad gateway"}}, times)); break;
        case 3: backend.fault("", "/rest/v1/", Fault::respond(503, {{"message", "unavailable"}}, times)); break;
        default: backend.fault("", "/rest/v1/", Fault::respond(504, {{"message", "gateway timeout"}}, times)); break;
        }
    }

    FakePreferences prefs;
    QuoteProcedures procedures{backend};
};

TEST_F(OfflineSoak, TwoHundredEditsUnderRandomFaultsEndAsEdited) {
    constexpr unsigned seed = 20250301;
    SCOPED_TRACE(seed);
    MessageLog log;
    Editor editor(seed);
    bool refusing = false;
    for (int edit = 0; edit < 200; ++edit) {
        if (editor.chance(0.35)) injectFault(editor);
        if (!refusing && editor.chance(0.04)) {
            backend.refuse();
            refusing = true;
        } else if (refusing && editor.chance(0.25)) {
            ASSERT_TRUE(backend.resume());
            refusing = false;
        }
        runTask(Offline::instance().enqueue(editor.next()));
        waitUntil([] { return false; }, std::chrono::milliseconds(editor.between(0, 4)));
    }

    backend.server().clearFaults();
    ASSERT_TRUE(backend.resume());
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 60s))
        << Offline::instance().outbox().size() << " entries left";
    EXPECT_TRUE(Offline::instance().online());
    EXPECT_EQ(prefs.values()[QStringLiteral("qm.outbox")], QStringLiteral("[]"));
    EXPECT_TRUE(log.startingWith("OFFLINE drop ").isEmpty()) << log.startingWith("OFFLINE drop ").join('\n').toStdString();

    const auto quotes = byId(backend.tables().rows("quotes"));
    const auto items = byId(backend.tables().rows("quote_items"));
    const auto costs = byId(backend.tables().rows("quote_item_costs"), "item_id");
    ASSERT_EQ(quotes.size(), editor.quotes().size());
    std::size_t itemCount = 0;
    for (const auto &[id, q] : editor.quotes()) {
        SCOPED_TRACE(id);
        const Json &row = quotes.at(id);
        EXPECT_EQ(row["title"], q.title);
        if (!q.notes.empty()) {
            EXPECT_EQ(row["notes"], q.notes);
        }
        double total = 0;
        for (std::size_t i = 0; i < q.order.size(); ++i) {
            const std::string &itemId = q.order[i];
            const ItemModel &m = q.items.at(itemId);
            SCOPED_TRACE(itemId);
            ASSERT_EQ(items.count(itemId), 1u);
            const Json &item = items.at(itemId);
            EXPECT_EQ(item["quote_id"], idFor(id));
            EXPECT_EQ(item["name"], m.name);
            EXPECT_EQ(item["qty"], m.qty);
            EXPECT_EQ(item["unit_price"], m.price);
            EXPECT_EQ(item["position"], "P" + std::to_string(i + 1));
            EXPECT_EQ(item["sort"], i);
            EXPECT_EQ(costs.at(itemId)["unit_cost"], m.unitCost);
            total += m.qty * m.price;
        }
        itemCount += q.order.size();
        EXPECT_NEAR(row["total"].get<double>(), total, 1e-6);
    }
    EXPECT_EQ(items.size(), itemCount);  // deleted positions stay deleted
}

} // namespace
} // namespace tesmaro::test
