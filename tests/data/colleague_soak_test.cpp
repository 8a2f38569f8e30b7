// Two users of one company take turns on one computer and edit the same quotes through the
// repository, while faults between the client and the local backend make some writes go into the
// outbox and some answers get lost. Once the faults stop and each has signed in again, every
// column the two edited holds the value of the edit made last, in the order they were made, and
// nothing was set aside. Wrong results per seed are printed and recorded.
#include "data/offline.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/message_log.h"
#include "server/local/quote_procedures.h"

#include <chrono>
#include <iostream>
#include <map>
#include <random>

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
                expected[item + ".name"] = "p";
                expected[item + ".unit_price"] = 10;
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

    // One edit by the signed-in user of something the user can open now; false when the quote
    // could not be opened (offline without a copy), as the user would then not edit it.
    bool edit(std::mt19937 &random, int serial) {
        const int q = std::uniform_int_distribution<int>(0, kQuotes - 1)(random);
        const QString quoteId = qidFor(("q-" + std::to_string(q)).c_str());
        std::vector<QuoteItem> items;
        try {
            awaitTask(repo.quote(quoteId));
            items = awaitTask(repo.items(quoteId));
        } catch (const std::exception &error) {
            return false;
        }
        const std::string word = "w" + std::to_string(serial);
        const double price = 11 + serial;
        const int kind = std::uniform_int_distribution<int>(0, items.empty() ? 1 : 4)(random);
        try {
            if (kind == 0) {
                awaitTask(repo.updateQuote(quoteId, {{"title", word}}));
                expected["q-" + std::to_string(q) + ".title"] = word;
            } else if (kind == 1) {
                awaitTask(repo.updateQuote(quoteId, {{"notes", word}}));
                expected["q-" + std::to_string(q) + ".notes"] = word;
            } else if (kind == 4) {
                const QString id = awaitTask(repo.saveItem(Design::single(1000, 1200), {}, ItemMeta{}, QString::fromStdString(word), 1,
                                                           price, quoteId, {.unitCost = 1.0}));
                const std::string name = withNames(id.toStdString());
                expected[name + ".name"] = word;
                expected[name + ".unit_price"] = price;
            } else {
                const QuoteItem &item = items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
                const QString itemId = QString::fromStdString(item.id);
                const std::string name = withNames(item.id);
                if (kind == 2) {
                    awaitTask(repo.setItemName(quoteId, itemId, QString::fromStdString(word)));
                    expected[name + ".name"] = word;
                } else {
                    awaitTask(repo.setItemPrice(quoteId, itemId, price));
                    expected[name + ".unit_price"] = price;
                }
            }
        } catch (const std::exception &error) {
            ADD_FAILURE() << "an edit failed: " << error.what();
            return false;
        }
        return true;
    }

    // Columns whose value differs from the edit made last.
    int wrongResults() {
        std::map<std::string, Json> actual;
        for (const Json &row : backend.tables().rows("quotes")) {
            const std::string id = withNames(row["id"].get<std::string>());
            actual[id + ".title"] = row["title"];
            actual[id + ".notes"] = row["notes"];
        }
        for (const Json &row : backend.tables().rows("quote_items")) {
            const std::string id = withNames(row["id"].get<std::string>());
            actual[id + ".name"] = row["name"];
            actual[id + ".unit_price"] = row["unit_price"];
        }
        int wrong = 0;
        for (const auto &[column, value] : expected) {
            const auto found = actual.find(column);
            if (found == actual.end() || found->second != value) {
                ADD_FAILURE() << column << " is " << (found == actual.end() ? std::string("missing") : found->second.dump())
                              << " instead of " << value.dump();
                // The requests that carried either value, for whoever looks into it.
                for (const LoggedRequest &logged : backend.requests()) {
                    const QByteArray body = logged.request.body;
                    if ((found != actual.end() && found->second.is_string() && body.contains(QByteArray::fromStdString(found->second.get<std::string>()))) ||
                        (value.is_string() && body.contains(QByteArray::fromStdString(value.get<std::string>())))) {
                        std::cout << "  " << int(logged.state) << " " << logged.status << " " << withNames(logged.request.line()).toStdString()
                                  << " " << body.left(160).toStdString() << std::endl;
                    }
                }
                ++wrong;
            }
        }
        return wrong;
    }

    const QString companyId = qidFor("c-1");
    Person owner{QStringLiteral("owner@example.com"), {}};
    // Both see costs: a position is saved with its cost row, which only those roles may read back.
    Person sales{QStringLiteral("admin@example.com"), {}};
    std::map<std::string, Json> expected;
    int faults = 0;
    FakePreferences prefs;
    QuoteProcedures procedures{backend};
    Repo repo{companyId};
};

TEST_P(ColleagueSoak, TheBackendEndsWithTheEditsInTheOrderTheyWereMade) {
    const unsigned seed = GetParam();
    SCOPED_TRACE(seed);
    MessageLog log;
    std::mt19937 random(seed);
    constexpr int kEdits = 120;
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

    std::size_t setAside = 0;
    for (const Json &group : Offline::instance().setAside()) setAside += group["entries"].size();
    EXPECT_EQ(setAside, 0u) << log.startingWith("OFFLINE set aside ").join('\n').toStdString();
    const int wrong = wrongResults();
    EXPECT_EQ(wrong, 0);
    const std::string figures = "seed " + std::to_string(seed) + ": edits " + std::to_string(made) + ", user switches " +
                                std::to_string(switches) + ", faults " + std::to_string(faults) + ", columns checked " +
                                std::to_string(expected.size()) + ", wrong " + std::to_string(wrong) + ", set aside " +
                                std::to_string(setAside);
    std::cout << "[ SOAK     ] " << figures << std::endl;
    RecordProperty("figures", figures);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ColleagueSoak, ::testing::Values(1u, 2u, 3u, 4u, 5u));

} // namespace
} // namespace tesmaro::test
