// Sessions that change a quote's positions at the same moment on PostgreSQL: each waits for the
// one before, so the labels stay "P1", "P2", … without a gap or a repeat, whatever the callers'
// copies of the quote held, and a save that reaches a position while it is being deleted does not
// make it again.
#include "tests/server/support/db_test.h"
#include "tests/support/named_ids.h"

#include <QDeadlineTimer>
#include <QThread>

#include <string>
#include <vector>

namespace tesmaro::test {
namespace {

struct ConcurrentCase {
    const char *name;
    std::vector<std::string> existing;  // positions of the quote before, in order
    std::string first;                  // the first session's call, holding its transaction open
    std::string second;                 // the second session's call, sent meanwhile
    std::vector<std::string> labels;    // the positions after both, in order: id and label
};

void PrintTo(const ConcurrentCase &c, std::ostream *out) { *out << c.name; }

class PositionSessions : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        clear();
        user = idFor("labels-owner");
        exec("insert into auth.users (id, email, email_confirmed_at) values ($1, 'labels@dritare.example', now())", {user});
        exec("insert into public.companies (id, name) values ($1, 'Etiketa')", {company});
        exec("insert into public.memberships (company_id, user_id, role) values ($1, $2, 'owner')", {company, user});
        exec("insert into public.quotes (id, company_id, status) values ($1, $2, 'draft')", {quote, company});
    }
    void TearDown() override { clear(); }

    static void clear() {
        db().exec("begin; set local session_replication_role = replica; delete from public.quote_items; delete from public.quotes;"
                  " delete from private.deleted_quote_items; delete from public.memberships; delete from public.companies;"
                  " delete from auth.users; commit");
    }
    static void exec(const std::string &sql, const std::vector<std::optional<std::string>> &params) {
        const PgResult result = db().exec(sql, params);
        ASSERT_TRUE(result.ok()) << sql << ": " << result.message;
    }

    // The start of a request of the user on a connection: its transaction, role and claims.
    [[nodiscard]] std::string asUser(PgConnection &connection) const {
        const std::string claims = "{\"sub\": \"" + user + "\", \"role\": \"authenticated\"}";
        return "begin; set local role authenticated; select set_config('request.jwt.claims', " + connection.literal(claims) + ", true); ";
    }

    // The call in SQL, with the test's names for the ids: "save <id> <label>" saves a new
    // position under the label its caller's copy would give it, "change <id>" sets a column of
    // one (without a label), "delete <id>" deletes one.
    [[nodiscard]] std::string callOf(PgConnection &connection, const std::string &call) const {
        const std::string verb = call.substr(0, call.find(' '));
        const std::string rest = call.substr(call.find(' ') + 1);
        const std::string id = idFor(rest.substr(0, rest.find(' ')).c_str());
        if (verb == "delete") {
            return "select public.delete_quote_item(" + connection.literal(quote) + ", " + connection.literal(id) + ")";
        }
        if (verb == "change") {
            const Json item{{"id", id}, {"quote_id", quote}, {"name", "changed"}, {"updated_at", "2026-05-05T10:00:00.000+00:00"}};
            return "select public.save_quote_item(" + connection.literal(quote) + ", " + connection.literal(item.dump()) + "::jsonb, null)";
        }
        const std::string label = rest.substr(rest.find(' ') + 1);
        const Json item{{"id", id}, {"quote_id", quote}, {"company_id", company}, {"position", label}, {"qty", 1}, {"unit_price", 10},
                        {"updated_at", "2026-05-05T10:00:00.000+00:00"}};
        return "select public.save_quote_item(" + connection.literal(quote) + ", " + connection.literal(item.dump()) + "::jsonb, null)";
    }

    // The positions of the quote in order, as "id label".
    [[nodiscard]] std::vector<std::string> labels() const {
        const PgResult rows = db().exec("select id::text, position, sort from public.quote_items where quote_id = $1 order by sort, position",
                                        {quote});
        std::vector<std::string> out;
        for (const auto &row : rows.rows) out.push_back(withNames(QString::fromStdString(row[0].value_or(""))).toStdString() + " " + row[1].value_or(""));
        return out;
    }

    void addPositions(const std::vector<std::string> &ids) {
        int sort = 0;
        for (const std::string &id : ids) {
            exec("insert into public.quote_items (id, quote_id, company_id, position, sort) values ($1, $2, $3, $4, $5)",
                 {idFor(id.c_str()), quote, company, "P" + std::to_string(sort + 1), std::to_string(sort)});
            ++sort;
        }
    }

    // Waits until this many sessions wait for a lock.
    static bool waitingSessions(int count) {
        const QDeadlineTimer limit(10000);
        while (!limit.hasExpired()) {
            if (db().exec("select count(*) from pg_locks where not granted").value() == std::to_string(count)) return true;
            QThread::msleep(5);
        }
        return false;
    }

    std::string user;
    const std::string company = idFor("labels-company");
    const std::string quote = idFor("labels-quote");
};

class PositionLabels : public PositionSessions, public ::testing::WithParamInterface<ConcurrentCase> {};

TEST_P(PositionLabels, StayUniqueAndInOrderWhenTwoSessionsChangeThemAtOnce) {
    const ConcurrentCase &c = GetParam();
    addPositions(c.existing);
    PgConnection first(PostgresCluster::instance().conninfo());
    PgConnection second(PostgresCluster::instance().conninfo());
    ASSERT_TRUE(first.connected() && second.connected());
    for (const PgResult &result : first.script(asUser(first) + callOf(first, c.first))) ASSERT_TRUE(result.ok()) << result.message;
    ASSERT_TRUE(second.send(asUser(second) + callOf(second, c.second) + "; commit"));
    // The second waits for the first's lock on the quote.
    const QDeadlineTimer limit(10000);
    bool waiting = false;
    while (!waiting && !limit.hasExpired()) {
        waiting = db().exec("select count(*) from pg_locks where not granted").value() != "0";
        if (!waiting) QThread::msleep(5);
    }
    EXPECT_TRUE(waiting);
    ASSERT_TRUE(first.exec("commit").ok());
    for (const PgResult &result : second.collect()) EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(labels(), c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionLabels,
    ::testing::Values(
        // Both callers' copies held one position: each would have called its new one "P2".
        ConcurrentCase{"two_new_positions", {"a"}, "save b P2", "save c P2", {"a P1", "b P2", "c P3"}},
        // The new position counts after the delete: no gap where the deleted one was.
        ConcurrentCase{"a_delete_and_a_new_position", {"a", "b", "c"}, "delete a", "save d P4", {"b P1", "c P2", "d P3"}},
        // The delete counts after the new position: the new one moves up with the rest.
        ConcurrentCase{"a_new_position_and_a_delete", {"a", "b", "c"}, "save d P4", "delete a", {"b P1", "c P2", "d P3"}}),
    [](const ::testing::TestParamInfo<ConcurrentCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

// Two late saves of a position reach the backend while a third session deletes it: both wait for
// the delete and are refused (P0002), with or without a label; the position stays deleted.
TEST_F(PositionSessions, SavesThatMeetADeleteOfTheirPositionAreRefusedAfterIt) {
    addPositions({"a", "b", "c"});
    PgConnection deleting(PostgresCluster::instance().conninfo());
    PgConnection saving(PostgresCluster::instance().conninfo());
    PgConnection changing(PostgresCluster::instance().conninfo());
    ASSERT_TRUE(deleting.connected() && saving.connected() && changing.connected());
    for (const PgResult &result : deleting.script(asUser(deleting) + callOf(deleting, "delete b"))) ASSERT_TRUE(result.ok()) << result.message;
    ASSERT_TRUE(saving.send(asUser(saving) + callOf(saving, "save b P2") + "; commit"));
    ASSERT_TRUE(changing.send(asUser(changing) + callOf(changing, "change b") + "; commit"));
    ASSERT_TRUE(waitingSessions(2));
    ASSERT_TRUE(deleting.exec("commit").ok());
    for (PgConnection *late : {&saving, &changing}) {
        std::string code;
        for (const PgResult &result : late->collect()) {
            if (!result.ok()) code = result.code;
        }
        EXPECT_EQ(code, "P0002");
    }
    EXPECT_EQ(labels(), std::vector<std::string>({"a P1", "c P2"}));
}

} // namespace
} // namespace tesmaro::test
