// What must happen once holds on the database when two computers act at the same moment. Each
// round races two sessions of their own: the first makes its call and keeps its transaction open;
// the second makes its call while the first has not committed, and is let run until it either
// waits for a lock or is done; then the first commits and the second after it. A rule kept by a
// read before the write fails here in every round; one kept by a lock or a key holds in all.
#include "engine/design.h"
#include "engine/json.h"
#include "engine/opening.h"
#include "tests/server/support/db_test.h"
#include "tests/support/named_ids.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <barrier>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tesmaro::test {
namespace {

constexpr int kRounds = 200;
// Three computers at once (see crowd()), 200 calls each: the size at which the stronger locks
// these rules had before failed about one call in six with a deadlock.
constexpr int kCrowd = 3;
constexpr int kCrowdRounds = 200;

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

    // What a crowd of calls came to: how many failed, by their code.
    struct CrowdFigures {
        int failed = 0;
        std::map<std::string, int> codes;
        qint64 ms = 0;
    };

    // Three sessions of the owner, each making its calls one after the other, every call a
    // transaction of its own as the REST layer runs a request; the calls of one round start
    // together. `call(session, round)` is the statement.
    CrowdFigures crowd(const char *rule, const std::function<std::string(int, int)> &call) {
        std::vector<std::vector<std::string>> calls(kCrowd);
        for (int session = 0; session < kCrowd; ++session) {
            for (int round = 0; round < kCrowdRounds; ++round) calls[session].push_back(call(session, round));
        }
        std::vector<std::unique_ptr<Session>> sessions;
        std::vector<std::vector<std::string>> starts(kCrowd);
        for (int session = 0; session < kCrowd; ++session) {
            sessions.push_back(std::make_unique<Session>(PostgresCluster::instance().conninfo()));
            EXPECT_TRUE(sessions.back()->connection.connected());
            for (const std::string &each : calls[session]) starts[session].push_back(asOwner(sessions.back()->connection) + each);
        }
        std::vector<std::vector<PgResult>> failures(kCrowd);
        std::barrier together(kCrowd);
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> threads;
        for (int session = 0; session < kCrowd; ++session) {
            threads.emplace_back([&, session] {
                PgConnection &connection = sessions[session]->connection;
                for (const std::string &start : starts[session]) {
                    together.arrive_and_wait();
                    const PgResult last = connection.script(start).back();
                    const PgResult end = connection.exec(last.ok() ? "commit" : "rollback");
                    if (!last.ok()) failures[session].push_back(last);
                    else if (!end.ok()) failures[session].push_back(end);
                }
            });
        }
        for (std::thread &thread : threads) thread.join();
        CrowdFigures figures;
        figures.ms = timer.elapsed();
        for (const auto &each : failures) {
            for (const PgResult &failure : each) {
                ++figures.failed;
                ++figures.codes[failure.code];
            }
        }
        std::string codes;
        for (const auto &[code, count] : figures.codes) codes += " " + code + "×" + std::to_string(count);
        std::printf("[ figures  ] %s: %d sessions × %d calls, %d failed%s, %lld ms\n", rule, kCrowd, kCrowdRounds, figures.failed,
                    codes.c_str(), static_cast<long long>(figures.ms));
        return figures;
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
                   "', 15, 18, null)";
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

// Payments recorded at the same moment on one invoice: each insert holds its key share on the
// invoice when the paid sum is brought up to date.
TEST_F(HostedConcurrency, ACrowdOfPaymentsOnOneInvoice) {
    const std::string invoice = idFor("crowd-invoice");
    ASSERT_TRUE(db().exec("insert into public.invoices (id, company_id, status, issue_date, total) values ($1, $2, 'issued', current_date, 100000)",
                          {invoice, company})
                    .ok());
    const CrowdFigures figures = crowd("payments to one invoice", [&](int, int) {
        return "insert into public.payments (company_id, invoice_id, amount, kind) values ('" + company + "', '" + invoice + "', 1.25, 'payment')";
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(db().exec("select count(*) from public.payments").value(), std::to_string(kCrowd * kCrowdRounds - figures.failed));
    EXPECT_EQ(db().exec("select paid::text = (select sum(amount)::text from public.payments) from public.invoices where id = $1", {invoice}).value(), "t");
    EXPECT_EQ(db().exec("select paid from public.invoices where id = $1", {invoice}).value(),
              QString::number(kCrowd * kCrowdRounds * 1.25, 'f', 2).toStdString());
}

// Stock moves booked at the same moment, two articles in one request in either order (as two
// orders' materials are taken): each level is the sum of its moves.
TEST_F(HostedConcurrency, ACrowdOfStockMovesOfTwoArticles) {
    const std::string profile = idFor("crowd-profile");
    const std::string glass = idFor("crowd-glass");
    ASSERT_TRUE(db().exec("insert into public.articles (id, company_id, code, name) values ($1, $3, 'P70', 'Profil'), ($2, $3, 'G4', 'Xham')",
                          {profile, glass, company})
                    .ok());
    const auto move = [&](const std::string &article, const char *kind, const char *qty) {
        return "('" + company + "', '" + article + "', '" + kind + "', " + qty + ")";
    };
    const CrowdFigures figures = crowd("stock moves of two articles", [&](int session, int) {
        const std::string first = session == 1 ? glass : profile;
        const std::string second = session == 1 ? profile : glass;
        return "insert into public.stock_moves (company_id, article_id, kind, qty) values " +
               (session == 2 ? move(profile, "consume", "-1") : move(first, "purchase", "2") + ", " + move(second, "purchase", "2"));
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(db().exec("select string_agg(on_hand::float8::text, ' ' order by article_id = $1) from public.stock_levels", {profile}).value(),
              std::to_string(4 * kCrowdRounds) + " " + std::to_string(3 * kCrowdRounds));
}

// One order's material taken by three computers at the same moment, its two articles listed in
// opposite orders: one takes it, the others find it taken (23505), none waits on another that
// waits on it (a deadlock, 40P01).
TEST_F(HostedConcurrency, ACrowdTakesOneOrdersMaterialInOppositeOrders) {
    const std::string profile = idFor("crowd-profile");
    const std::string glass = idFor("crowd-glass");
    ASSERT_TRUE(db().exec("insert into public.articles (id, company_id, code, name) values ($1, $3, 'P70', 'Profil'), ($2, $3, 'G4', 'Xham')",
                          {profile, glass, company})
                    .ok());
    const std::vector<std::string> orders = column(
        db().exec("insert into public.orders (company_id) select $1 from generate_series(1, $2::int) returning id", {company, std::to_string(kCrowdRounds)}));
    const auto move = [&](const std::string &order, const std::string &article, const char *qty) {
        return "('" + company + "', '" + article + "', 'consume', " + qty + ", '" + order + "')";
    };
    const CrowdFigures figures = crowd("one order's material, articles in opposite orders", [&](int session, int round) {
        const std::string &order = orders[std::size_t(round)];
        const bool profileFirst = session != 1;
        return "insert into public.stock_moves (company_id, article_id, kind, qty, order_id) values " +
               (profileFirst ? move(order, profile, "-7.5") + ", " + move(order, glass, "-2")
                             : move(order, glass, "-2") + ", " + move(order, profile, "-7.5"));
    });
    EXPECT_EQ(figures.codes, (std::map<std::string, int>{{"23505", (kCrowd - 1) * kCrowdRounds}}));
    EXPECT_EQ(db().exec("select count(*) from public.stock_moves").value(), std::to_string(2 * kCrowdRounds));
    EXPECT_EQ(db().exec("select string_agg(on_hand::float8::text, ' ' order by article_id = $1) from public.stock_levels", {profile}).value(),
              std::to_string(-2 * kCrowdRounds) + " " + std::to_string(-15 * kCrowdRounds / 2));
}

// Positions saved to one quote at the same moment, while the quote's own values are edited (which
// has the totals counted again): every position gets its own label and the totals count them all.
TEST_F(HostedConcurrency, ACrowdOfPositionsSavedToOneQuote) {
    const std::string quote = idFor("crowd-quote");
    ASSERT_TRUE(db().exec("insert into public.quotes (id, company_id, vat_rate) values ($1, $2, 0)", {quote, company}).ok());
    const CrowdFigures figures = crowd("positions saved to one quote", [&](int session, int round) {
        if (session == 2 && round % 2 == 1) return "select public.recalc_quote('" + quote + "')";
        const Json item{{"id", idFor("crowd-item-" + std::to_string(session) + "-" + std::to_string(round))},
                        {"quote_id", quote},
                        {"company_id", company},
                        {"name", "Dritare"},
                        {"qty", 1},
                        {"unit_price", 10},
                        {"position", "P1"}};
        return "select public.save_quote_item('" + quote + "', '" + item.dump() + "', null)";
    });
    EXPECT_EQ(figures.failed, 0);
    const int saved = kCrowd * kCrowdRounds - kCrowdRounds / 2;
    EXPECT_EQ(db().exec("select count(*) || ' ' || count(distinct position) || ' ' || max(sort) from public.quote_items where quote_id = $1", {quote})
                  .value(),
              std::to_string(saved) + " " + std::to_string(saved) + " " + std::to_string(saved - 1));
    EXPECT_EQ(db().exec("select subtotal::float8 || ' ' || total::float8 from public.quotes where id = $1", {quote}).value(),
              std::to_string(saved * 10) + " " + std::to_string(saved * 10));
}

// Quotes of one window at 1 000, 50 % off, VAT 18 %, as many as a crowd has rounds: their ids.
std::vector<std::string> discountedQuotes(PgConnection &db, const std::string &company, const char *tag) {
    std::vector<std::string> quotes;
    std::string ids;
    for (int round = 0; round < kCrowdRounds; ++round) {
        quotes.push_back(idFor(std::string(tag) + "-quote-" + std::to_string(round)));
        ids += (ids.empty() ? "{" : ",") + quotes.back();
    }
    ids += "}";
    for (const char *statement :
         {"insert into public.quotes (id, company_id, status, vat_rate) select unnest($1::uuid[]), $2, 'accepted', 18",
          "insert into public.quote_items (quote_id, company_id, position, qty, unit_price) select unnest($1::uuid[]), $2, 'P1', 1, 1000",
          "update public.quotes set discount_pct = 50 where id = any ($1::uuid[]) and company_id = $2"}) {
        const PgResult made = db.exec(statement, {ids, company});
        EXPECT_TRUE(made.ok()) << made.message;
    }
    return quotes;
}

// Invoices whose lines do not add up to their net, or whose discount line is not the quote's
// percentage of the other lines: none.
std::string invoicesNotAddingUp(PgConnection &db) {
    return db.exec("select count(*) from public.invoices i where i.subtotal <> (select coalesce(sum((l ->> 'total')::numeric), 0)"
                   "   from jsonb_array_elements(i.lines) l)"
                   " or exists (select 1 from jsonb_array_elements(i.lines) d where d ->> 'kind' = 'discount'"
                   "   and (d ->> 'total')::numeric <> -round((d ->> 'discount_pct')::numeric * (select sum((l ->> 'total')::numeric)"
                   "     from jsonb_array_elements(i.lines) l where l ->> 'kind' is null) / 100, 2))")
        .value();
}

// Three computers invoice one quote at the same moment, round after round: each quote gets one
// live invoice, of what it says (500 + 18 %), and the other two calls are refused as the quote
// has an invoice already; nobody waits on a deadlock.
TEST_F(HostedConcurrency, ACrowdInvoicingOneQuote) {
    const std::vector<std::string> quotes = discountedQuotes(db(), company, "crowd-invoiced");
    const CrowdFigures figures = crowd("invoices of one quote", [&](int session, int round) {
        return "select public.invoice_from_quote('" + idFor("crowd-invoice-" + std::to_string(round) + "-" + std::to_string(session)) + "', '" +
               quotes[round] + "', 15, 18, null)";
    });
    EXPECT_EQ(figures.failed, 2 * kCrowdRounds);
    EXPECT_EQ(figures.codes, (std::map<std::string, int>{{"P0001", 2 * kCrowdRounds}}));
    EXPECT_EQ(db().exec("select count(*) || ' ' || count(distinct quote_id) || ' ' || min(total) || ' ' || max(total) from public.invoices").value(),
              std::to_string(kCrowdRounds) + " " + std::to_string(kCrowdRounds) + " 590.00 590.00");
    EXPECT_EQ(invoicesNotAddingUp(db()), "0");
}

// While one computer invoices a quote, another changes its discount and a third adds a position
// to it: the invoice bills the quote as it stood when its turn came (the quote's lock), its lines
// add up to its net, and the quote's amounts end as its last state makes them.
TEST_F(HostedConcurrency, ACrowdInvoicingWhileTheQuoteChanges) {
    const std::vector<std::string> quotes = discountedQuotes(db(), company, "crowd-changing");
    const CrowdFigures figures = crowd("an invoice while its quote changes", [&](int session, int round) -> std::string {
        const std::string &quote = quotes[round];
        if (session == 0) return "update public.quotes set discount_pct = 25 where id = '" + quote + "'";
        if (session == 1) {
            return "select public.invoice_from_quote('" + idFor("crowd-changing-invoice-" + std::to_string(round)) + "', '" + quote +
                   "', 15, 18, null)";
        }
        const Json item{{"id", idFor("crowd-changing-item-" + std::to_string(round))},
                        {"quote_id", quote}, {"company_id", company}, {"name", "Derë"}, {"qty", 1}, {"unit_price", 200}, {"position", "P2"}};
        return "select public.save_quote_item('" + quote + "', '" + item.dump() + "', null)";
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(invoicesNotAddingUp(db()), "0");
    const std::string billed = db().exec("select string_agg(subtotal || '×' || n, ' ' order by subtotal) from"
                                         " (select subtotal, count(*) n from public.invoices group by subtotal) states")
                                   .value();
    std::printf("[ figures  ] invoices by the state of their quote: %s\n", billed.c_str());
    // Each invoice is one of the four states the quote passed through.
    EXPECT_EQ(db().exec("select count(*) from public.invoices where subtotal not in (500, 750, 600, 900)").value(), "0");
    EXPECT_EQ(db().exec("select count(*) from public.invoices").value(), std::to_string(kCrowdRounds));
    EXPECT_EQ(db().exec("select string_agg(distinct subtotal || ' ' || discount || ' ' || vat || ' ' || total, ',') from public.quotes"
                        " where company_id = $1",
                        {company})
                  .value(),
              "1200.00 300.00 162.00 1062.00");
}

// A site measurement turned into a quote on two computers at the same moment, each with an id of
// its own: the second waits for the first and answers the quote the first made.
TEST_F(HostedConcurrency, TwoPressesOnAMeasurementMakeOneQuote) {
    const std::vector<std::string> visits = column(db().exec(
        "insert into public.visits (company_id, kind, status, sent_at, contact_name) select $1, 'measurement', 'done', now(), 'Ana'"
        " from generate_series(1, $2::int) returning id",
        {company, std::to_string(kRounds)}));
    for (int round = 0; round < kRounds; ++round) {
        const auto call = [&](const char *who) {
            return "select public.create_quote_for_measurement('" + idFor("race-mq-" + std::to_string(round) + who) + "', '" +
                   visits[round] + "', null, 'Measurement')";
        };
        const Outcome outcome = race(call("a"), call("b"));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
        EXPECT_EQ(outcome.first.value(), idFor("race-mq-" + std::to_string(round) + "a"));
        EXPECT_EQ(outcome.second.value(), outcome.first.value());
    }
    const long long doubles = std::stoll(db().exec("select count(*) - $2::int from public.quotes where company_id = $1",
                                                   {company, std::to_string(kRounds)})
                                             .value());
    report("quotes from measurements", kRounds, doubles);
    EXPECT_EQ(doubles, 0);
}

// Three computers turn the same site measurements into quotes at once, each making the quote and,
// its positions saved, linking the measurement to the quote it was answered: each measurement gets
// one quote, linked to it, and no quote stays without its measurement; no call fails.
TEST_F(HostedConcurrency, ACrowdOfPressesOnEachMeasurement) {
    const std::vector<std::string> visits = column(db().exec(
        "insert into public.visits (company_id, kind, status, sent_at, contact_name) select $1, 'measurement', 'done', now(), 'Ana'"
        " from generate_series(1, $2::int) returning id",
        {company, std::to_string(kCrowdRounds)}));
    const CrowdFigures figures = crowd("quotes from one measurement", [&](int session, int round) {
        return "select public.link_measurement_quote('" + visits[round] + "', public.create_quote_for_measurement('" +
               idFor("crowd-mq-" + std::to_string(session) + "-" + std::to_string(round)) + "', '" + visits[round] +
               "', null, 'Measurement'))";
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(db().exec("select count(*) || ' ' || count(distinct v.quote_id) || ' ' ||"
                        " (select count(*) from public.quotes q where not exists (select 1 from public.visits w where w.quote_id = q.id))"
                        " from public.visits v where v.company_id = $1 and v.quote_id is not null",
                        {company})
                  .value(),
              std::to_string(kCrowdRounds) + " " + std::to_string(kCrowdRounds) + " 0");
}

// Goods received at the same moment: two computers receive orders of the same two articles listed
// in opposite order, a third adds lines to one order and receives it in turn. Every line is booked
// once.
TEST_F(HostedConcurrency, ACrowdOfPurchaseOrderReceipts) {
    const std::string handle = idFor("crowd-handle");
    const std::string glass = idFor("crowd-glass");
    const std::string supplier = idFor("crowd-supplier");
    const std::string shared = idFor("crowd-purchase");
    ASSERT_TRUE(db().exec("insert into public.articles (id, company_id, code, name) values ($1, $3, 'D', 'Dorezë'), ($2, $3, 'X', 'Xham')",
                          {handle, glass, company})
                    .ok());
    ASSERT_TRUE(db().exec("insert into public.suppliers (id, company_id, name) values ($1, $2, 'Profile')", {supplier, company}).ok());
    ASSERT_TRUE(db().exec("insert into public.purchase_orders (id, company_id, supplier_id, status) values ($1, $2, $3, 'sent')",
                          {shared, company, supplier})
                    .ok());
    // Each of the first two sessions' orders: the handle and the glass, one each, listed in its order.
    const auto orderOf = [](int session, int round) { return idFor("crowd-po-" + std::to_string(session) + "-" + std::to_string(round)); };
    for (int session = 0; session < 2; ++session) {
        for (int round = 0; round < kCrowdRounds; ++round) {
            const PgResult made = db().exec(
                "with made as (insert into public.purchase_orders (id, company_id, supplier_id, status) values ($1, $2, $3, 'sent') returning id)"
                " insert into public.purchase_order_lines (company_id, po_id, article_id, description, qty)"
                " select $2, id, $4::uuid, $6, 1 from made union all select $2, id, $5::uuid, $7, 1 from made",
                {orderOf(session, round), company, supplier, handle, glass, session == 0 ? "1" : "2", session == 0 ? "2" : "1"});
            ASSERT_TRUE(made.ok()) << made.message;
        }
    }
    const CrowdFigures figures = crowd("purchase order receipts", [&](int session, int round) {
        const std::string receipt = idFor("crowd-receipt-" + std::to_string(session) + "-" + std::to_string(round));
        if (session < 2) return "select public.receive_purchase_order('" + receipt + "', '" + orderOf(session, round) + "')";
        if (round % 2 == 1) return "select public.receive_purchase_order('" + receipt + "', '" + shared + "')";
        return "insert into public.purchase_order_lines (company_id, po_id, article_id, description, qty) values ('" + company + "', '" +
               shared + "', '" + handle + "', 'D · Dorezë', 2)";
    });
    EXPECT_EQ(figures.failed, 0);
    const int lines = 4 * kCrowdRounds + kCrowdRounds / 2;
    EXPECT_EQ(db().exec("select count(*) filter (where received_qty = qty) || ' ' || count(*) from public.purchase_order_lines").value(),
              std::to_string(lines) + " " + std::to_string(lines));
    EXPECT_EQ(db().exec("select string_agg(on_hand::float8::text, ' ' order by article_id = $1) from public.stock_levels", {handle}).value(),
              std::to_string(2 * kCrowdRounds) + " " + std::to_string(3 * kCrowdRounds));
}

// One press of "New purchase order" sent by three computers at once (its sends after lost answers
// arriving together): one order per id, and every send answers it.
TEST_F(HostedConcurrency, ACrowdOfOnePurchaseOrderPerId) {
    const std::string supplier = idFor("crowd-po-supplier");
    ASSERT_TRUE(db().exec("insert into public.suppliers (id, company_id, name) values ($1, $2, 'Profile')", {supplier, company}).ok());
    const CrowdFigures figures = crowd("purchase orders made with one id", [&](int, int round) {
        return "select public.create_purchase_order('" + idFor("crowd-po-one-" + std::to_string(round)) + "', '" + company + "', '" +
               supplier + "')";
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(db().exec("select count(*) || ' ' || count(distinct number) from public.purchase_orders").value(),
              std::to_string(kCrowdRounds) + " " + std::to_string(kCrowdRounds));
}

// A once-only send (the console's e-mail) whose id arrives from three computers at once, and a
// repeat of it after a send that was rolled back: one e-mail per id.
TEST_F(HostedConcurrency, ACrowdOfOnceOnlySendsWithOneIdEach) {
    ASSERT_TRUE(db().exec("insert into private.platform_admins (user_id) values ($1)", {owner}).ok());
    const auto send = [](const std::string &request) {
        return "select public.admin_send_email('" + request + "', '[\"ana@dritare.example\"]', 'Lajm', 'Përshëndetje {name}', null, null,"
               " 'contact')";
    };
    const CrowdFigures figures = crowd("once-only sends with one id", [&](int, int round) {
        return send(idFor("crowd-send-" + std::to_string(round)));
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(db().exec("select count(*) from private.mail_outbox").value(), std::to_string(kCrowdRounds));

    // Sent, then a resend rolled back, then the user's next press with the same id.
    const std::string again = idFor("crowd-send-again");
    PgConnection &connection = first->connection;
    EXPECT_TRUE(connection.script(asOwner(connection) + send(again)).back().ok());
    EXPECT_TRUE(connection.exec("commit").ok());
    EXPECT_TRUE(connection.script(asOwner(connection) + send(again)).back().ok());
    EXPECT_TRUE(connection.exec("rollback").ok());
    EXPECT_TRUE(connection.script(asOwner(connection) + send(again)).back().ok());
    EXPECT_TRUE(connection.exec("commit").ok());
    EXPECT_EQ(db().exec("select count(*) from private.mail_outbox").value(), std::to_string(kCrowdRounds + 1));
}

// The units of one order scanned at the same moment: the order and its position stand where the
// least advanced unit is.
TEST_F(HostedConcurrency, ACrowdOfUnitsOfOneOrderScanned) {
    const std::string order = idFor("crowd-order");
    const PgResult made = db().exec(
        "with made as (insert into public.orders (id, company_id) values ($1, $2) returning id),"
        " items as (insert into public.order_items (company_id, order_id, position, qty) select $2, id, 'P' || i, $3::int"
        "           from made, generate_series(1, 2) i returning id)"
        " insert into public.units (company_id, order_item_id, code, serial)"
        " select $2, items.id, 'CROWD-' || items.id || '-' || serial, serial from items, generate_series(1, $3::int) serial",
        {order, company, std::to_string(kCrowd * kCrowdRounds / 2)});
    ASSERT_TRUE(made.ok()) << made.message;
    const std::vector<std::string> codes = column(db().exec("select code from public.units order by code"));
    ASSERT_EQ(codes.size(), std::size_t(kCrowd * kCrowdRounds));
    const CrowdFigures figures = crowd("units of one order scanned", [&](int session, int round) {
        return "select public.scan_unit('" + codes[std::size_t(round * kCrowd + session)] + "', 'cutting')";
    });
    EXPECT_EQ(figures.failed, 0);
    EXPECT_EQ(db().exec("select (select count(*) from public.units where status <> 'cutting')"
                        " + (select count(*) from public.order_items where status <> 'cutting')"
                        " + (select count(*) from public.orders where status <> 'cutting')")
                  .value(),
              "0");
}

// What a planned cost of company positions is made of: for each of `count` quotes one position of
// a window `width` wide, its cost row without a cost; answers the positions' ids in order.
std::vector<std::string> unpricedPositions(PgConnection &db, const std::string &company, int count, double width) {
    Json design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, width, 1400).toJson();
    design["meta"] = {{"system", "sys-1"}, {"glass", "glass-1"}};
    const PgResult made = db.exec(
        "with quotes as (insert into public.quotes (company_id, status) select $1, 'draft' from generate_series(1, $2::int) returning id),"
        " items as (insert into public.quote_items (company_id, quote_id, position, qty, design, extras, updated_at)"
        "           select $1, id, 'P1', 1, $3::jsonb, '[]'::jsonb, now() - interval '1 day' from quotes returning id),"
        " costs as (insert into public.quote_item_costs (company_id, item_id, bom) select $1, id, '[]'::jsonb from items)"
        " select id::text from items order by id",
        {company, std::to_string(count), design.dump()});
    EXPECT_TRUE(made.ok()) << made.message;
    std::vector<std::string> ids;
    for (const auto &row : made.rows) ids.push_back(row.at(0).value_or(""));
    return ids;
}

// A planned cost that a role seeing costs priced is stored once: the second reader's fill, made
// while the first has not committed, waits for the position's quote and then finds the cost known.
TEST_F(HostedConcurrency, APlannedCostIsStoredOnce) {
    const std::vector<std::string> items = unpricedPositions(db(), company, kRounds, 1000);
    const std::string design = db().exec("select design::text from public.quote_items limit 1").value();
    const auto fill = [&](const std::string &item, int cost) {
        const Json entry{{"item_id", item}, {"design", Json::parse(design)}, {"extras", Json::array()}, {"qty", 1}, {"unit_cost", cost}};
        return "select public.fill_item_costs('" + company + "', " + db().literal(Json::array({entry}).dump()) + "::jsonb)::text";
    };
    int seconds = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome outcome = race(fill(items[std::size_t(round)], 10), fill(items[std::size_t(round)], 20));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
        EXPECT_EQ(outcome.first.value(), "[\"" + items[std::size_t(round)] + "\"]");
        seconds += outcome.second.value() == "[]" ? 0 : 1;
    }
    report("fill_item_costs", kRounds, seconds);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(db().exec("select string_agg(distinct unit_cost::text, ',') from public.quote_item_costs").value(), "10");
}

// A fill of the design a position had, racing a save that changes the design without a cost, in
// either order, and then in a crowd of three: the cost of the old design is never left with the
// new one, and nothing deadlocks.
TEST_F(HostedConcurrency, AFillRacingAChangeOfDesignLeavesNoCostOfTheOldDesign) {
    // Each round is two saves of a position with its totals: fewer rounds than the others, in both orders.
    constexpr int kDesignRounds = 60;
    const std::vector<std::string> items = unpricedPositions(db(), company, kDesignRounds + kCrowdRounds, 1000);
    const std::string design = db().exec("select design::text from public.quote_items limit 1").value();
    Json wider = Json::parse(design);
    wider["width"] = 1600;
    const auto fill = [&](const std::string &item) {
        const Json entry{{"item_id", item}, {"design", Json::parse(design)}, {"extras", Json::array()}, {"qty", 1}, {"unit_cost", 30}};
        return "select public.fill_item_costs('" + company + "', " + db().literal(Json::array({entry}).dump()) + "::jsonb)::text";
    };
    const auto save = [&](const std::string &item) {
        const std::string quote = db().exec("select quote_id::text from public.quote_items where id = $1", {item}).value();
        const Json row{{"id", item}, {"quote_id", quote}, {"design", wider}, {"extras", Json::array()}, {"qty", 1},
                       {"updated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
        const Json cost{{"item_id", item}, {"company_id", company}, {"bom", Json::array()}};
        return "select public.save_quote_item('" + quote + "', " + db().literal(row.dump()) + "::jsonb, " + db().literal(cost.dump()) +
               "::jsonb)::text";
    };
    for (int round = 0; round < kDesignRounds; ++round) {
        const std::string &item = items[std::size_t(round)];
        const Outcome outcome = round % 2 == 0 ? race(fill(item), save(item)) : race(save(item), fill(item));
        ASSERT_TRUE(outcome.first.ok()) << outcome.first.message;
        ASSERT_TRUE(outcome.second.ok()) << outcome.second.message;
    }
    const CrowdFigures figures = crowd("fills racing a change of design", [&](int session, int round) {
        const std::string &item = items[std::size_t(kDesignRounds + round)];
        return session == 1 ? save(item) : fill(item);
    });
    EXPECT_EQ(figures.failed, 0);
    const long long stale = std::stoll(db().exec("select count(*) from public.quote_item_costs c join public.quote_items i on i.id = c.item_id"
                                                 " where c.unit_cost is not null or (i.design ->> 'width')::numeric <> 1600")
                                           .value());
    report("costs of an old design left", kDesignRounds + kCrowdRounds, stale);
    EXPECT_EQ(stale, 0);
}

} // namespace
} // namespace tesmaro::test
