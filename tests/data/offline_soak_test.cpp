// Random quote edits of two users who take turns on one computer, queued while the local backend
// refuses connections, hangs, closes them, answers "not now" or with server errors, applies a
// request late after the client gave up on it, or applies it and loses the answer; once the faults
// stop and each user has signed in again, the backend holds exactly what each user edited. The
// figures (edits, faults by kind, edits lost, time to drain) are printed and recorded.
#include "data/offline.h"
#include "tests/support/backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/message_log.h"
#include "server/local/quote_procedures.h"

#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <random>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// Each Editor changes its own model first and returns the same change as an outbox entry, so the
// models say what the backend must hold once the outbox is empty. The test draws faults, refused
// connections and user switches from a third Editor, queues one entry at a time with the shared
// Offline instance and leaves short gaps for the replay. Then it clears the faults, signs the
// users in by turns until the outbox has drained, and compares the stored rows with both models in
// lostEdits. That comparison means something only after the drain and a last wait for late writes.
struct ItemModel {
    std::string name;
    int qty = 1;
    double price = 0;
    double unitCost = 0;
};

struct QuoteModel {
    std::string title;
    std::string notes;
    // Holds the same ids as the keys of items; upsertItem and deleteItem change both together. The
    // index gives the stored place: the first id has position "P1" and sort 0.
    std::vector<std::string> order;  // item ids by position
    std::map<std::string, ItemModel> items;
};

// The edits as the user makes them, kept as the expected state and queued as outbox entries.
class Editor {
public:
    Editor(unsigned seed, std::string prefix) : _random(seed), _prefix(std::move(prefix)) {}

    // The guards here keep the edits valid: a quote exists before one is picked, and a quote
    // without items gets an upsert, since itemValues and deleteItem need an item to pick. With
    // items present, a roll of 0.1 updates the quote, 0.4 upserts, 0.7 changes item values and 0.9
    // deletes.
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
    // Draws whole cents, so prices run from 10.00 to 900.00 in steps of 0.01.
    [[nodiscard]] double price() { return between(1000, 90000) / 100.0; }
    [[nodiscard]] std::string word() { return "w" + std::to_string(between(0, 999)); }

    template <typename T>
    [[nodiscard]] T pick(const std::vector<T> &from) {
        // The list must not be empty: size 0 would ask between for the range 0 to -1, which the
        // distribution does not allow. The element is returned as a copy, which deleteItem relies
        // on when it erases that id from the same list.
        return from[static_cast<std::size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }

    [[nodiscard]] std::vector<std::string> quoteIds() const {
        std::vector<std::string> ids;
        for (const auto &[id, q] : _quotes) ids.push_back(id);
        return ids;
    }

    // Reads the model, so the item must already be in both order and items with its new values;
    // upsertItem calls it last for that reason.
    [[nodiscard]] Json row(const std::string &quote, const QuoteModel &q, const std::string &item) const {
        const ItemModel &m = q.items.at(item);
        const auto position = std::find(q.order.begin(), q.order.end(), item) - q.order.begin();
        return {{"id", idFor(item)}, {"quote_id", idFor(quote)}, {"company_id", idFor("c-1")}, {"position", "P" + std::to_string(position + 1)},
                {"sort", position},  {"name", m.name},            {"qty", m.qty},                {"unit_price", m.price}};
    }

    Json createQuote() {
        // Quotes and items share the counter _made, so a number is used once per Editor, and the
        // prefix keeps the two users' ids apart: "a-q-1" and "b-q-1" are different quotes.
        const std::string id = _prefix + "q-" + std::to_string(++_made);
        QuoteModel &q = _quotes[id];
        q.title = word();
        return {{"op", "create_quote"}, {"quote", idFor(id)}, {"company", idFor("c-1")}, {"customer", nullptr}, {"title", q.title}};
    }

    Json updateQuote(const std::string &quote, QuoteModel &q) {
        q.title = word();
        q.notes = word();
        // Minutes and seconds come from _made: 75 gives 10:01:15. The counter grows only when a
        // quote or item is made, so updates with no creation between them carry the same stamp,
        // and the stamp never runs backwards within the 400 edits.
        const QString stamp = QStringLiteral("2025-03-01T10:%1:%2Z").arg(_made / 60 % 60, 2, 10, QLatin1Char('0')).arg(_made % 60, 2, 10, QLatin1Char('0'));
        return {{"op", "update_quote"},
                {"quote", idFor(quote)},
                {"values", {{"title", q.title}, {"notes", q.notes}, {"updated_at", stamp.toStdString()}}}};
    }

    Json upsertItem(const std::string &quote, QuoteModel &q) {
        std::string item;
        // Half of the upserts add an item at the end of the order, the others rewrite an existing
        // one in its place. An empty quote has to take the first branch, as there is nothing to
        // pick.
        if (q.items.empty() || chance(0.5)) {
            item = _prefix + "i-" + std::to_string(++_made);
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
        // Sends one changed field alone, so the replay must leave the item's other fields as they
        // were. The unit cost is not touched here and stays as the last upsert set it.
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
        // Lists the remaining items with their new places, including those that did not move.
        // Deleting b from a, b, c sends a as P1 with sort 0 and c as P2 with sort 1.
        Json renumber = Json::array();
        for (std::size_t i = 0; i < q.order.size(); ++i) {
            renumber.push_back({{"id", idFor(q.order[i])}, {"position", "P" + std::to_string(i + 1)}, {"sort", i}});
        }
        return {{"op", "delete_item"}, {"quote", idFor(quote)}, {"item", idFor(item)}, {"renumber", renumber}};
    }

    std::mt19937 _random;
    std::string _prefix;
    std::map<std::string, QuoteModel> _quotes;
    int _made = 0;
};

// The rows by their ids' test names.
std::map<std::string, Json> byId(const std::vector<Json> &rows, const char *key = "id") {
    std::map<std::string, Json> found;
    // Rows with the same key collapse into one, the last winning, so a duplicate does not show in
    // this map; the test compares the number of quote rows separately.
    for (const Json &row : rows) found[withNames(row[key].get<std::string>())] = row;
    return found;
}

// Every kind of fault the soak injects, with a name for the figures.
enum class SoakFault { Hang, Close, BadGateway, Unavailable, GatewayTimeout, ServerError, LateApply, LostAnswer, Refuse, Count };

const char *soakFaultName(SoakFault kind) {
    switch (kind) {
    case SoakFault::Hang: return "hang";
    case SoakFault::Close: return "close";
    case SoakFault::BadGateway: return "502";
    case SoakFault::Unavailable: return "503";
    case SoakFault::GatewayTimeout: return "504";
    case SoakFault::ServerError: return "500";
    case SoakFault::LateApply: return "late apply";
    case SoakFault::LostAnswer: return "lost answer";
    case SoakFault::Refuse: return "refused connections";
    case SoakFault::Count: break;
    }
    return "?";
}

class OfflineSoak : public BackendTest {
protected:
    // Short waits so that the soak stays short; a slow machine only makes more retries. A late
    // apply comes 150 ms after the client gave up, well within the statement time limit.
    static constexpr Offline::Timings kSoakTimings{.read = 250ms,
                                                   .replay = 250ms,
                                                   .period = 40ms,
                                                   .retryFirst = 10ms,
                                                   .retryMost = 80ms,
                                                   .statementLimit = 400ms};
    // Has to be longer than the 250 ms replay limit, or the client would still be waiting and the
    // fault would be no more than a slow answer. The test also waits this long before it compares
    // the rows.
    static constexpr int kLateMs = 400;

    void SetUp() override {
        BackendTest::SetUp();
        // Both users of the computer work for c-1; the requests carry the signed-in owner's token.
        addCompany(qidFor("c-1"), {{"vat_rate", 0}});
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        // The Offline instance outlives a single test, so it is emptied before the timings and
        // user are set and init loads the outbox. The user u-1 is also the one the test starts
        // with.
        Offline::instance().reset();
        Offline::instance().setTimings(kSoakTimings);
        Offline::instance().setUserId(QStringLiteral("u-1"));
        runTask(Offline::instance().init());
    }

    void TearDown() override {
        // Faults and refused connections go first, so that a replay still running, perhaps after a
        // failed assertion, can finish. Only then is the instance reset and the backend torn down.
        backend.server().clearFaults();
        static_cast<void>(backend.resume());
        waitUntil([] { return !Offline::instance().syncing(); });
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // One random fault for the next request or few.
    void injectFault(Editor &random) {
        const int times = random.between(1, 3);
        // The range ends at LostAnswer, which leaves out Refuse: the test switches refused
        // connections on and off itself, as they last over several edits.
        const auto kind = static_cast<SoakFault>(random.between(0, static_cast<int>(SoakFault::LostAnswer)));
        // Counts injections, not requests hit: a fault set for three requests adds one.
        ++injected[kind];
        // PostgreSQL's codes for a serialization failure, a deadlock and a cancelled statement.
        // They roll the write back without refusing its data, so the entry must stay queued; a
        // code that refuses the data would set it aside and fail the test.
        const char *const serverErrors[] = {"40001", "40P01", "57014"};
        switch (kind) {
        case SoakFault::Hang: backend.fault("", "/rest/v1/", Fault::hang(times)); break;
        case SoakFault::Close: backend.fault("", "/rest/v1/", Fault::close(times)); break;
        case SoakFault::BadGateway: backend.fault("", "/rest/v1/", Fault::respond(502, {{"message", "bad gateway"}}, times)); break;
        case SoakFault::Unavailable: backend.fault("", "/rest/v1/", Fault::respond(503, {{"message", "unavailable"}}, times)); break;
        case SoakFault::GatewayTimeout:
            backend.fault("", "/rest/v1/", Fault::respond(504, {{"message", "gateway timeout"}}, times));
            break;
        case SoakFault::ServerError:
            backend.fault("", "/rest/v1/", Fault::respond(500, {{"code", serverErrors[random.between(0, 2)]}, {"message", "rolled back"}}, times));
            break;
        case SoakFault::LateApply: backend.fault("", "/rest/v1/", Fault::delay(kLateMs, 1)); break;
        case SoakFault::LostAnswer: backend.fault("", "/rest/v1/", Fault::lose(times)); break;
        default: break;
        }
    }

    // Differences between the backend and what the user edited, each one an edit lost.
    int lostEdits(const Editor &editor) {
        int lost = 0;
        const auto quotes = byId(backend.tables().rows("quotes"));
        const auto items = byId(backend.tables().rows("quote_items"));
        const auto costs = byId(backend.tables().rows("quote_item_costs"), "item_id");
        for (const auto &[id, q] : editor.quotes()) {
            SCOPED_TRACE(id);
            const auto row = quotes.find(id);
            if (row == quotes.end()) {
                ADD_FAILURE() << "quote missing";
                // A missing quote counts itself and its positions, so one with three positions
                // adds 4; the checks below need the row and are skipped.
                lost += 1 + static_cast<int>(q.order.size());
                continue;
            }
            // Notes are compared only once an update has set them, because create_quote sends
            // none.
            if (row->second["title"] != q.title || (!q.notes.empty() && row->second["notes"] != q.notes)) {
                ADD_FAILURE() << "quote values " << row->second.dump();
                ++lost;
            }
            double total = 0;
            for (std::size_t i = 0; i < q.order.size(); ++i) {
                const std::string &itemId = q.order[i];
                const ItemModel &m = q.items.at(itemId);
                // The total comes from the model, not from the stored rows, so one lost price
                // change can count twice: for its position and for the quote's total.
                total += m.qty * m.price;
                const auto item = items.find(itemId);
                const auto cost = costs.find(itemId);
                const Json expected{{"quote_id", idFor(id)}, {"name", m.name},  {"qty", m.qty},
                                    {"unit_price", m.price}, {"position", "P" + std::to_string(i + 1)}, {"sort", i}};
                bool same = item != items.end() && cost != costs.end() && cost->second["unit_cost"] == m.unitCost;
                // When the item is missing, same is already false and the short circuit keeps the
                // end iterator from being read.
                for (const auto &[key, value] : expected.items()) same = same && item->second[key] == value;
                if (!same) {
                    ADD_FAILURE() << "position " << itemId << (item == items.end() ? std::string(" missing") : " " + item->second.dump());
                    ++lost;
                }
            }
            // The tolerance covers rounding in the floating-point sum; a real difference is at
            // least a cent. The expected total has no tax in it, which is why SetUp gives the
            // company a VAT rate of 0.
            if (std::abs(row->second["total"].get<double>() - total) > 1e-6) {
                ADD_FAILURE() << "total " << row->second["total"] << " instead of " << total;
                ++lost;
            }
        }
        // Deleted positions stay deleted.
        for (const auto &[itemId, item] : items) {
            const std::string quote = withNames(item["quote_id"].get<std::string>());
            const auto owner = editor.quotes().find(quote);
            // The rows hold both users' items, so those of quotes this editor did not make are
            // passed over; the other editor's call checks them.
            if (owner != editor.quotes().end() && owner->second.items.count(itemId) == 0) {
                ADD_FAILURE() << "position " << itemId << " came back";
                ++lost;
            }
        }
        return lost;
    }

    std::map<SoakFault, int> injected;
    FakePreferences prefs;
    QuoteProcedures procedures{backend};
};

TEST_F(OfflineSoak, EditsOfTwoUsersUnderRandomFaultsEndAsEdited) {
    // A fixed default seed repeats the same draws from run to run, and the variable tries others.
    // The timing of replays against edits still varies, so the same seed need not hit the same
    // requests.
    const unsigned seed = qEnvironmentVariableIsSet("TESMARO_SOAK_SEED") ? qEnvironmentVariableIntValue("TESMARO_SOAK_SEED") : 20250301;
    constexpr int kEdits = 400;
    SCOPED_TRACE(seed);
    MessageLog log;
    Editor faults(seed, "f-");  // only its random numbers are used
    std::map<QString, Editor> editors;
    editors.emplace(QStringLiteral("u-1"), Editor(seed + 1, "a-"));
    editors.emplace(QStringLiteral("u-2"), Editor(seed + 2, "b-"));
    QString user = QStringLiteral("u-1");
    int switches = 0;
    bool refusing = false;
    for (int edit = 0; edit < kEdits; ++edit) {
        if (faults.chance(0.35)) injectFault(faults);
        // Refusal starts with a chance of 4% per edit and ends with 25%, so it lasts about four
        // edits on average.
        if (!refusing && faults.chance(0.04)) {
            backend.refuse();
            refusing = true;
            ++injected[SoakFault::Refuse];
        } else if (refusing && faults.chance(0.25)) {
            ASSERT_TRUE(backend.resume());
            refusing = false;
        }
        // The other user signs in now and then; each one's edits wait for that user.
        if (faults.chance(0.03)) {
            // The entries from Editor name no user, so the user set here must be the one whose
            // editor supplies the next edit.
            user = user == QStringLiteral("u-1") ? QStringLiteral("u-2") : QStringLiteral("u-1");
            Offline::instance().setUserId(user);
            ++switches;
        }
        runTask(Offline::instance().enqueue(editors.at(user).next()));
        // The condition never holds, so this is a plain wait of 0 to 4 ms that lets replays
        // overlap with the edits still being made.
        waitUntil([] { return false; }, std::chrono::milliseconds(faults.between(0, 4)));
    }

    backend.server().clearFaults();
    ASSERT_TRUE(backend.resume());
    const std::size_t left = Offline::instance().outbox().size();
    QElapsedTimer drain;
    drain.start();
    // Each user signs in once more until nothing is left.
    for (int round = 0; round < 4 && !Offline::instance().outbox().empty(); ++round) {
        for (const QString &next : {QStringLiteral("u-1"), QStringLiteral("u-2")}) {
            Offline::instance().setUserId(next);
            // Waits on pendingCount and not on the outbox, which may still hold the other user's
            // entries at this point.
            ASSERT_TRUE(waitUntil([] { return Offline::instance().pendingCount() == 0 && !Offline::instance().syncing(); }, 60s))
                << Offline::instance().pendingCount() << " entries of " << next.toStdString() << " left";
        }
    }
    const qint64 drainMs = drain.elapsed();
    ASSERT_TRUE(Offline::instance().outbox().empty());
    // Any write applied late has landed by now.
    waitUntil([] { return false; }, std::chrono::milliseconds(kLateMs));
    EXPECT_TRUE(Offline::instance().online());
    // The stored copy must be empty as well, or the next start would load and send old entries
    // again.
    EXPECT_EQ(prefs.values()[QStringLiteral("qm.outbox")], QStringLiteral("[]"));

    std::size_t setAside = 0;
    for (const Json &group : Offline::instance().setAside()) setAside += group["entries"].size();
    EXPECT_EQ(setAside, 0u) << log.startingWith("OFFLINE set aside ").join('\n').toStdString();
    const int lost = lostEdits(editors.at(QStringLiteral("u-1"))) + lostEdits(editors.at(QStringLiteral("u-2")));
    EXPECT_EQ(lost, 0);
    // Finds surplus quotes, which lostEdits cannot see because it starts from the quotes the
    // editors know.
    EXPECT_EQ(backend.tables().rows("quotes").size(),
              editors.at(QStringLiteral("u-1")).quotes().size() + editors.at(QStringLiteral("u-2")).quotes().size());

    std::string figures = "edits " + std::to_string(kEdits) + ", user switches " + std::to_string(switches) + ", faults";
    int faultCount = 0;
    for (int kind = 0; kind < static_cast<int>(SoakFault::Count); ++kind) {
        // Indexing the map adds a zero for a kind that was never drawn, so the figures name each
        // kind in every run.
        const int n = injected[static_cast<SoakFault>(kind)];
        faultCount += n;
        figures += std::string(" ") + soakFaultName(static_cast<SoakFault>(kind)) + " " + std::to_string(n) + ",";
    }
    figures += " total " + std::to_string(faultCount) + "; edits lost " + std::to_string(lost + static_cast<int>(setAside)) +
               "; time to drain the " + std::to_string(left) + " entries left " + std::to_string(drainMs) + " ms";
    std::cout << "[ SOAK     ] " << figures << std::endl;
    RecordProperty("figures", figures);
}

} // namespace
} // namespace tesmaro::test
