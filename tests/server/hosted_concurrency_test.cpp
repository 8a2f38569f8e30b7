// What must happen once holds on the database when two computers act at the same moment. Each
// round races two sessions of their own: the first makes its call and keeps its transaction open;
// the second makes its call while the first has not committed, and is let run until it either
// waits for a lock or is done; then the first commits and the second after it. A rule kept by a
// read before the write fails here in every round; one kept by a lock or a key holds in all.
#include "engine/json.h"
#include "tests/server/support/db_test.h"
#include "tests/support/named_ids.h"

#include <QElapsedTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace tesmaro::test {
namespace {

constexpr int kRounds = 200;

// One libpq connection of its own, as a computer's requests arrive at the database.
struct Session {
    explicit Session(const std::string &conninfo) : connection(conninfo) { pid = connection.exec("select pg_backend_pid()").value(); }
    PgConnection connection;
    std::string pid;
};

struct Outcome {
    PgResult first;
    PgResult second;
};

class HostedConcurrency : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        first = std::make_unique<Session>(PostgresCluster::instance().conninfo());
        second = std::make_unique<Session>(PostgresCluster::instance().conninfo());
        ASSERT_TRUE(first->connection.connected() && second->connection.connected());
        owner = idFor("race-owner");
        company = idFor("race-company");
        ASSERT_TRUE(db().exec("insert into auth.users (id, email, email_confirmed_at) values ($1, 'race-owner@dritare.example', now())",
                              {owner})
                        .ok());
        ASSERT_TRUE(db().exec("insert into public.companies (id, name, status) values ($1, 'Gara', 'active')", {company}).ok());
        member(company);
    }
    void TearDown() override {
        first.reset();
        second.reset();
        if (available()) clearTables();
    }

    void member(const std::string &where) {
        const PgResult made = db().exec("insert into public.memberships (company_id, user_id, role) values ($1, $2, 'owner')", {where, owner});
        ASSERT_TRUE(made.ok()) << made.message;
    }

    // The first column of every row the statement answers.
    static std::vector<std::string> column(const PgResult &result) {
        EXPECT_TRUE(result.ok()) << result.message;
        std::vector<std::string> out;
        for (const auto &row : result.rows) out.push_back(row.at(0).value_or(""));
        return out;
    }

    // The start of a request of the owner: its transaction, role and claims.
    std::string asOwner(PgConnection &connection) const {
        const Json claims{{"sub", owner}, {"role", "authenticated"}};
        return "begin; set local role authenticated; select set_config('request.jwt.claims', " + connection.literal(claims.dump()) +
               ", true); ";
    }

    // Waits until the session waits for a lock or has run its statements (its transaction open).
    void waitBlockedOrDone(const Session &session) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            const PgResult state = db().exec("select state, coalesce(wait_event_type, '') from pg_stat_activity where pid = $1", {session.pid});
            ASSERT_TRUE(state.ok() && state.rows.size() == 1) << state.message;
            const std::string now = state.rows[0][0].value_or("");
            if (now.rfind("idle in transaction", 0) == 0 || state.rows[0][1] == std::optional<std::string>("Lock")) return;
        }
        FAIL() << "the second session neither waited nor finished";
    }

    // One round: the first call done and not committed, the second made meanwhile.
    // The second call as the backend itself when `secondByBackend` (a refund: members record only
    // money received).
    Outcome race(const std::string &firstCall, const std::string &secondCall, bool secondByBackend = false) {
        Outcome outcome;
        outcome.first = first->connection.script(asOwner(first->connection) + firstCall).back();
        second->connection.send((secondByBackend ? std::string("begin; set local role service_role; ") : asOwner(second->connection)) +
                                secondCall);
        waitBlockedOrDone(*second);
        (void)first->connection.exec(outcome.first.ok() ? "commit" : "rollback");
        outcome.second = second->connection.collect().back();
        (void)second->connection.exec(outcome.second.ok() ? "commit" : "rollback");
        return outcome;
    }

    static void report(const char *rule, int rounds, long long doubles) {
        std::printf("[ figures  ] %s: %d rounds, %lld doubles\n", rule, rounds, doubles);
    }

    std::unique_ptr<Session> first;
    std::unique_ptr<Session> second;
    std::string owner;
    std::string company;
};

TEST_F(HostedConcurrency, AQuoteGetsOneLiveInvoice) {
    const std::vector<std::string> quotes = column(db().exec(
        "insert into public.quotes (company_id, status, subtotal) select $1, 'accepted', 100 from generate_series(1, $2::int) returning id",
        {company, std::to_string(kRounds)}));
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto call = [&](const char *who) {
            return "select public.invoice_from_quote('" + idFor("race-invoice-" + std::to_string(round) + who) + "', '" + quotes[round] +
                   "', 15, 18)";
        };
        const Outcome outcome = race(call("a"), call("b"));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        if (!outcome.second.ok()) {
            EXPECT_EQ(outcome.second.code, "P0001") << outcome.second.message;
            ++refused;
        }
    }
    const long long doubles = std::stoll(db().exec("select count(*) from (select quote_id from public.invoices where status <> 'cancelled'"
                                                   " group by quote_id having count(*) > 1) twice")
                                             .value());
    report("invoice_from_quote", kRounds, doubles);
    EXPECT_EQ(doubles, 0);
    EXPECT_EQ(refused, kRounds);
    EXPECT_EQ(db().exec("select count(distinct number) from public.invoices").value(), std::to_string(kRounds));
}

TEST_F(HostedConcurrency, PaidIsTheSumOfPaymentsWhoseTransactionsOverlap) {
    const std::vector<std::string> invoices = column(db().exec(
        "insert into public.invoices (company_id, status, issue_date, total) select $1, 'issued', current_date, 100"
        " from generate_series(1, $2::int) returning id",
        {company, std::to_string(kRounds)}));
    const auto payment = [&](const std::string &invoice, const char *amount, const char *kind) {
        return "insert into public.payments (company_id, invoice_id, amount, kind) values ('" + company + "', '" + invoice + "', " + amount +
               ", '" + kind + "')";
    };
    for (int round = 0; round < kRounds; ++round) {
        // Two payments, or a payment and a refund stored with a minus (by the backend).
        const bool refund = round % 2 == 1;
        const Outcome outcome = race(payment(invoices[round], "30", "payment"),
                                     refund ? payment(invoices[round], "-20", "refund") : payment(invoices[round], "50", "deposit"), refund);
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
    }
    const long long wrong = std::stoll(db().exec("select count(*) from public.invoices i where paid is distinct from"
                                                 " (select sum(case when kind = 'refund' then -abs(amount) else amount end)"
                                                 "  from public.payments p where p.invoice_id = i.id)")
                                           .value());
    report("paid after two payments", kRounds, wrong);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(db().exec("select string_agg(paid::text || ' ' || n, ',' order by paid) from (select paid, count(*) n from public.invoices"
                        " group by paid) sums")
                  .value(),
              "10.00 " + std::to_string(kRounds / 2) + ",80.00 " + std::to_string(kRounds / 2));
}

TEST_F(HostedConcurrency, APurchaseOrderIsReceivedOnce) {
    const std::string handle = idFor("race-handle");
    const std::string glass = idFor("race-glass");
    ASSERT_TRUE(db().exec("insert into public.articles (id, company_id, code, name) values ($1, $3, 'D', 'Dorezë'), ($2, $3, 'X', 'Xham')",
                          {handle, glass, company})
                    .ok());
    ASSERT_TRUE(db().exec("insert into public.suppliers (id, company_id, name) values ($1, $2, 'Profile')", {idFor("race-supplier"), company}).ok());
    const std::vector<std::string> orders = column(db().exec(
        "with made as (insert into public.purchase_orders (company_id, supplier_id, status) select $1, $2, 'sent'"
        "              from generate_series(1, $3::int) returning id, number),"
        " lines as (insert into public.purchase_order_lines (company_id, po_id, article_id, description, qty, received_qty)"
        "           select $1, id, $4::uuid, 'D · Dorezë', 10, null from made"
        "           union all select $1, id, $5::uuid, 'X · Xham', 2.5, 1 from made)"
        " select id from made order by number",
        {company, idFor("race-supplier"), std::to_string(kRounds), handle, glass}));
    ASSERT_EQ(orders.size(), std::size_t(kRounds));
    for (int round = 0; round < kRounds; ++round) {
        const auto call = [&](const char *who) {
            return "select public.receive_purchase_order('" + idFor("race-receipt-" + std::to_string(round) + who) + "', '" + orders[round] +
                   "')";
        };
        const Outcome outcome = race(call("a"), call("b"));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
        EXPECT_EQ(outcome.first.value(), "2");
        EXPECT_EQ(outcome.second.value(), "0");
    }
    // Booked beyond what was open on a line: 10 of the handle, 1.5 of the glass.
    const long long doubles = std::stoll(db().exec("select count(*) from public.purchase_order_lines l"
                                                   " where (select sum(qty) from public.stock_moves m where m.po_id = l.po_id"
                                                   "        and m.article_id = l.article_id) > case when l.article_id = $1 then 10 else 1.5 end",
                                                   {handle})
                                             .value());
    report("receive_purchase_order", kRounds, doubles);
    EXPECT_EQ(doubles, 0);
    EXPECT_EQ(db().exec("select string_agg(on_hand::float8::text, ',' order by on_hand) from public.stock_levels").value(),
              std::to_string(kRounds * 3 / 2) + "," + std::to_string(kRounds * 10));
    EXPECT_EQ(db().exec("select count(*) from public.purchase_orders where status = 'received'").value(), std::to_string(kRounds));
}

TEST_F(HostedConcurrency, AnOrdersMaterialIsTakenOncePerArticle) {
    const std::string profile = idFor("race-profile");
    ASSERT_TRUE(db().exec("insert into public.articles (id, company_id, code, name) values ($1, $2, 'P70', 'Profil')", {profile, company}).ok());
    const std::vector<std::string> orders = column(
        db().exec("insert into public.orders (company_id) select $1 from generate_series(1, $2::int) returning id", {company, std::to_string(kRounds)}));
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string consume = "insert into public.stock_moves (company_id, article_id, kind, qty, order_id) values ('" + company +
                                    "', '" + profile + "', 'consume', -7.5, '" + orders[round] + "')";
        const Outcome outcome = race(consume, consume);
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        if (!outcome.second.ok()) {
            EXPECT_EQ(outcome.second.code, "23505") << outcome.second.message;
            ++refused;
        }
    }
    const long long doubles = std::stoll(
        db().exec("select count(*) from (select 1 from public.stock_moves group by order_id, article_id having count(*) > 1) twice").value());
    report("consumption per order and article", kRounds, doubles);
    EXPECT_EQ(doubles, 0);
    EXPECT_EQ(refused, kRounds);
}

TEST_F(HostedConcurrency, TwoFirstQuotesOfACompanyGetTwoNumbers) {
    // A new company in every round: its count starts while both wait for it.
    const std::vector<std::string> companies = column(db().exec(
        "insert into public.companies (name, status) select 'Gara ' || i, 'active' from generate_series(1, $1::int) i returning id",
        {std::to_string(kRounds)}));
    for (const std::string &each : companies) member(each);
    for (int round = 0; round < kRounds; ++round) {
        const auto call = [&](const char *who) {
            return "select public.create_quote_with_id('" + idFor("race-quote-" + std::to_string(round) + who) + "', '" + companies[round] +
                   "', null, null)";
        };
        const Outcome outcome = race(call("a"), call("b"));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
    }
    const long long wrong = std::stoll(db().exec("select count(*) from (select company_id from public.quotes group by company_id"
                                                 " having string_agg(number, ',' order by number) <> 'Q-0001,Q-0002') off")
                                           .value());
    report("quote numbers", kRounds, wrong);
    EXPECT_EQ(wrong, 0);
}

TEST_F(HostedConcurrency, TwoCompaniesSendTheirFirstQuotesToProductionAtOnce) {
    constexpr int kPairs = kRounds / 2;
    const std::vector<std::string> companies = column(db().exec(
        "insert into public.companies (name, status) select 'Gara ' || i, 'active' from generate_series(1, $1::int) i returning id",
        {std::to_string(2 * kPairs)}));
    std::vector<std::string> quotes;
    for (const std::string &each : companies) {
        member(each);
        // Every company's quote is its Q-0001, with one position P1.
        const PgResult quote = db().exec("with made as (insert into public.quotes (company_id) values ($1) returning id),"
                                         " item as (insert into public.quote_items (quote_id, company_id, position, qty)"
                                         "          select id, $1, 'P1', 1 from made)"
                                         " select id from made",
                                         {each});
        ASSERT_TRUE(quote.ok()) << quote.message;
        quotes.push_back(quote.value());
    }
    for (int pair = 0; pair < kPairs; ++pair) {
        const auto call = [&](int index) { return "select public.quote_to_order('" + quotes[index] + "', gen_random_uuid())"; };
        const Outcome outcome = race(call(2 * pair), call(2 * pair + 1));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
    }
    const long long clashes = std::stoll(db().exec("select count(*) - count(distinct code) from public.units").value());
    report("unit codes of two companies' first orders", kPairs, clashes);
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(db().exec("select count(*) from public.units").value(), std::to_string(2 * kPairs));
    EXPECT_EQ(db().exec("select count(distinct number) from public.orders").value(), "1");
}

TEST_F(HostedConcurrency, TwoUnitsOfAnOrderScannedAtOnceMoveTheOrder) {
    const PgResult made = db().exec(
        "with orders as (insert into public.orders (company_id) select $1 from generate_series(1, $2::int) returning id),"
        " items as (insert into public.order_items (company_id, order_id, position, qty) select $1, id, 'P1', 2 from orders returning id)"
        " insert into public.units (company_id, order_item_id, code, serial)"
        " select $1, items.id, 'RACE-' || items.id || '-' || serial, serial from items, generate_series(1, 2) serial",
        {company, std::to_string(kRounds)});
    ASSERT_TRUE(made.ok()) << made.message;
    const PgResult pairs = db().exec("select min(code), max(code) from public.units group by order_item_id");
    ASSERT_EQ(pairs.rows.size(), std::size_t(kRounds));
    for (const auto &pair : pairs.rows) {
        const auto call = [&](const std::optional<std::string> &code) { return "select public.scan_unit('" + code.value_or("") + "', 'cutting')"; };
        const Outcome outcome = race(call(pair[0]), call(pair[1]));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
    }
    const long long behind = std::stoll(db().exec("select (select count(*) from public.orders where status <> 'cutting')"
                                                  " + (select count(*) from public.order_items where status <> 'cutting')")
                                            .value());
    report("order and position after two scans", kRounds, behind);
    EXPECT_EQ(behind, 0);
}

} // namespace
} // namespace tesmaro::test
