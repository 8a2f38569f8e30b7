// The invoice status, the debts, the summary's ranges and figures, in the zone Europe/Belgrade
// with a fake clock (so that the days around the summer-time changes are tested).
#include "features/finance/finance_figures.h"
#include "features/finance/invoices_view.h"
#include "tests/features/finance/finance_zone.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

using Status = InvoiceRow::Status;

// Today and time are the local moment the fake clock is set to; open is whether the invoice still
// counts as owed.
struct StatusCase {
    const char *name;
    Json row;
    QDate today;
    QTime time;
    Status status;
    bool open;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StatusCase &c, std::ostream *out) {
    *out << c.name;
}

class InvoiceStatusTable : public ::testing::TestWithParam<StatusCase> {};

// The clock is checked before the invoice is: if the local date came out wrong near midnight, the
// test stops there instead of blaming the status. Only the status depends on the date; open()
// takes none.
TEST_P(InvoiceStatusTable, DerivesTheStatusFromCentsAndTheLocalDate) {
    const StatusCase &c = GetParam();
    FinanceZone zone;
    zone.setLocal(c.today, c.time);
    ASSERT_EQ(financeToday(), c.today);
    const InvoiceRow invoice = InvoiceRow::fromJson(c.row);
    EXPECT_EQ(invoice.statusOn(financeToday()), c.status);
    EXPECT_EQ(invoice.open(), c.open);
}

// Total and paid are Json rather than double so that a case can pass null. A due date left out is
// stored as null too, with the key present.
Json statusRow(const Json &total, const Json &paid, const Json &due = nullptr, const char *status = "issued") {
    return Json{{"id", "i"}, {"number", "F-1"}, {"status", status}, {"issue_date", "2026-01-02"},
                {"due_date", due},  {"total", total},  {"paid", paid}};
}

const QDate kMid(2026, 3, 15);
const QTime kNoon(12, 0);

// 100.004 less 100 leaves 0 cents and is paid; 100.01 less 100 leaves 1 cent and stays open. 0.1 +
// 0.2 is slightly more than 0.3 as a double, which cents absorb. Null amounts count as 0. The
// cases also fix the precedence: cancelled beats a past due date, and overdue beats partly paid.
// An invoice turns overdue when the local date passes the due date, so 23:59 on the due day is
// still in time and one second past the next midnight is late.
INSTANTIATE_TEST_SUITE_P(
    Finance, InvoiceStatusTable,
    ::testing::Values(
        StatusCase{"balance_0_004_is_paid", statusRow(100.004, 100), kMid, kNoon, Status::paid, false},
        StatusCase{"balance_0_01_is_open", statusRow(100.01, 100), kMid, kNoon, Status::partlyPaid, true},
        StatusCase{"float_sum_equal_to_the_total_is_paid", statusRow(0.3, 0.1 + 0.2), kMid, kNoon, Status::paid, false},
        StatusCase{"both_null_is_paid", statusRow(nullptr, nullptr), kMid, kNoon, Status::paid, false},
        StatusCase{"overpaid_is_paid", statusRow(100, 120), kMid, kNoon, Status::paid, false},
        StatusCase{"cancelled_whatever_was_paid", statusRow(100, 20, "2026-01-01", "cancelled"), kMid, kNoon,
                   Status::cancelled, false},
        StatusCase{"nothing_paid_is_unpaid", statusRow(100, 0), kMid, kNoon, Status::unpaid, true},
        StatusCase{"due_today_is_not_overdue", statusRow(100, 0, "2026-03-15"), kMid, QTime(23, 59), Status::unpaid, true},
        StatusCase{"due_yesterday_is_overdue_from_midnight", statusRow(100, 0, "2026-03-14"), kMid, QTime(0, 0, 1),
                   Status::overdue, true},
        StatusCase{"overdue_wins_over_partly_paid", statusRow(100, 40, "2026-03-14"), kMid, kNoon, Status::overdue, true},
        StatusCase{"without_due_date_never_overdue", statusRow(100, 0), QDate(2030, 1, 1), kNoon, Status::unpaid, true},
        // The day after the 23-hour day: "midnight of the due day before now minus 24 hours"
        // would still call it due for the first hour.
        StatusCase{"summer_time_start_due_that_day", statusRow(100, 0, "2026-03-29"), QDate(2026, 3, 30), QTime(0, 30),
                   Status::overdue, true},
        StatusCase{"summer_time_start_due_next_day", statusRow(100, 0, "2026-03-30"), QDate(2026, 3, 30), QTime(0, 30),
                   Status::unpaid, true},
        StatusCase{"summer_time_start_day_itself", statusRow(100, 0, "2026-03-29"), QDate(2026, 3, 29), QTime(23, 30),
                   Status::unpaid, true},
        // The 25-hour day: due that day, it is not overdue in its last hour.
        StatusCase{"summer_time_end_day_itself", statusRow(100, 0, "2026-10-25"), QDate(2026, 10, 25), QTime(23, 30),
                   Status::unpaid, true},
        StatusCase{"summer_time_end_due_that_day", statusRow(100, 0, "2026-10-25"), QDate(2026, 10, 26), QTime(0, 30),
                   Status::overdue, true}));

// The same status is asked for in a second language at the end, since the label comes from the S
// passed in.
TEST(InvoiceChips, LabelsAndColoursFollowTheStatus) {
    const S s(Lang::en);
    EXPECT_EQ(InvoicesView::chip(s, Status::cancelled).label, QStringLiteral("Cancelled"));
    EXPECT_EQ(InvoicesView::chip(s, Status::paid).label, QStringLiteral("Paid"));
    EXPECT_EQ(InvoicesView::chip(s, Status::overdue).label, QStringLiteral("Overdue"));
    EXPECT_EQ(InvoicesView::chip(s, Status::partlyPaid).label, QStringLiteral("Partly paid"));
    EXPECT_EQ(InvoicesView::chip(s, Status::unpaid).label, QStringLiteral("Unpaid"));
    EXPECT_EQ(InvoicesView::chip(S(Lang::sq), Status::overdue).label, QStringLiteral("Me vonesë"));
}

// The customer sits in the row as a nested object under "customers", and may be null. The id
// doubles as the number, which lets a test recognise an invoice by it.
InvoiceRow debtInvoice(const char *id, const Json &customer, double total, double paid, const Json &due = nullptr) {
    return InvoiceRow::fromJson({{"id", id}, {"number", id}, {"status", "issued"}, {"issue_date", "2026-01-02"},
                                 {"due_date", due}, {"total", total}, {"paid", paid}, {"customers", customer}});
}

// The name alone makes a group: the two customers called Ana have different phones but become one
// debt of 100 + 200 euro. Invoices without a customer are collected under a dash.
TEST(FinanceDebts, GroupsByNameNewestFirstLargestSumFirst) {
    const Json anna1{{"name", "Ana"}, {"phone", "069 111"}};
    const Json anna2{{"name", "Ana"}, {"phone", "069 222"}};
    const Json beni{{"name", "Beni"}, {"phone", nullptr}};
    const Json dora{{"name", "Dora"}, {"phone", "068"}};
    // Newest first, as read.
    const std::vector<InvoiceRow> invoices{
        debtInvoice("a-new", anna2, 100, 0, "2026-03-01"),
        debtInvoice("none-1", nullptr, 30, 0),
        debtInvoice("b", beni, 300, 200),
        debtInvoice("paid", beni, 50, 50),
        debtInvoice("a-old", anna1, 200, 0, "2026-02-01"),
        debtInvoice("none-2", nullptr, 70, 0),
        debtInvoice("d", dora, 100, 0),
    };
    qint64 total = 0;
    // The sum over all debts comes back through the pointer. The settled invoice "paid" has a
    // balance of 0 and adds neither to a sum nor to a count, which is why Beni has one invoice
    // with 300 - 200 = 100 euro.
    const auto debts = FinanceFigures::debts(invoices, &total);
    EXPECT_EQ(total, 60000);  // 300 + 30 + 100 + 70 + 100 euro, in cents
    ASSERT_EQ(debts.size(), 4U);
    EXPECT_EQ(debts[0].name, QStringLiteral("Ana"));
    EXPECT_EQ(debts[0].count, 2);
    EXPECT_EQ(debts[0].cents, 30000);
    EXPECT_EQ(debts[0].phone, QStringLiteral("069 222"));  // of the newest invoice's customer
    // The field first is an index into the list passed in, not a copy of the invoice, so it is
    // valid only with that same list in the same order.
    EXPECT_EQ(invoices[static_cast<std::size_t>(debts[0].first)].id, QStringLiteral("a-new"));
    // The oldest due date is taken over the whole group, here from "a-old", while the phone comes
    // from the newest invoice.
    EXPECT_EQ(debts[0].oldestDue, QDate(2026, 2, 1));
    // Ties keep the order of their first invoice: "–" (30 + 70) before Beni (100) before Dora (100).
    EXPECT_EQ(debts[1].name, QStringLiteral("–"));
    EXPECT_EQ(debts[1].cents, 10000);
    // Neither invoice in this group has a due date, so there is no oldest one.
    EXPECT_FALSE(debts[1].oldestDue.has_value());
    EXPECT_EQ(debts[2].name, QStringLiteral("Beni"));
    EXPECT_EQ(debts[2].count, 1);
    EXPECT_EQ(debts[3].name, QStringLiteral("Dora"));
}

// The index picks the range: 0 this month, 1 last month, 2 this year, 3 all time.
struct RangeCase {
    const char *name;
    QDate today;
    int index;
    QDate from;
    QDate to;
};

void PrintTo(const RangeCase &c, std::ostream *out) {
    *out << c.name;
}

class FinanceRanges : public ::testing::TestWithParam<RangeCase> {};

// The first day belongs to the range and the end day does not, so neighbouring months share a
// boundary without counting a day twice. A missing date lies in no range, not even in all time.
TEST_P(FinanceRanges, AreHalfOpenLocalDates) {
    const RangeCase &c = GetParam();
    const FinanceFigures::Range range = FinanceFigures::range(c.index, c.today);
    EXPECT_EQ(range.from, c.from);
    EXPECT_EQ(range.to, c.to);
    EXPECT_TRUE(range.contains(c.from));
    EXPECT_FALSE(range.contains(c.to));
    EXPECT_FALSE(range.contains(std::nullopt));
}

// Two cases cross the year: December ends on 1 January of the next year, and last month seen from
// January starts in December of the year before. All time has bounds as well, from 2000 up to
// 2100.
INSTANTIATE_TEST_SUITE_P(
    Finance, FinanceRanges,
    ::testing::Values(RangeCase{"this_month", QDate(2026, 3, 15), 0, QDate(2026, 3, 1), QDate(2026, 4, 1)},
                      RangeCase{"december_ends_next_year", QDate(2026, 12, 31), 0, QDate(2026, 12, 1), QDate(2027, 1, 1)},
                      RangeCase{"last_month_in_january", QDate(2026, 1, 15), 1, QDate(2025, 12, 1), QDate(2026, 1, 1)},
                      RangeCase{"this_year", QDate(2026, 7, 4), 2, QDate(2026, 1, 1), QDate(2027, 1, 1)},
                      RangeCase{"all_time", QDate(2026, 7, 4), 3, QDate(2000, 1, 1), QDate(2100, 1, 1)}));

PaymentFigure pay(const char *kind, double amount, const char *date) {
    return PaymentFigure::fromJson({{"kind", kind}, {"amount", amount}, {"paid_at", date}});
}

// Of the three payments, the one on the lower bound counts and the one on the upper bound does
// not: 10 + 5 = 15.
TEST(FinanceSummary, AllTimeBoundsAndTheChartOfJanuary) {
    const QDate today(2026, 1, 15);
    const std::vector<PaymentFigure> payments{pay("payment", 10, "2000-01-01"), pay("payment", 20, "2100-01-01"),
                                              pay("payment", 5, "2025-08-31")};
    const auto all = FinanceFigures::summary({}, payments, {}, 3, today);
    EXPECT_DOUBLE_EQ(all.collected, 15);
    // The chart has its own span, the six months ending with the current one, whatever range is
    // chosen. Seen from January 2026 it starts in August 2025, so the payment of 31 August appears
    // in the first bar although the range is January only.
    const auto month = FinanceFigures::summary({}, payments, {}, 0, today);
    EXPECT_EQ(month.months[0], QDate(2025, 8, 1));
    EXPECT_EQ(month.months[5], QDate(2026, 1, 1));
    EXPECT_DOUBLE_EQ(month.monthSums[0], 5);
    EXPECT_DOUBLE_EQ(month.chartMaximum(), 5);
    const auto empty = FinanceFigures::summary({}, {}, {}, 0, today);
    // An empty chart has a maximum of 1, not 0, which keeps the value usable as a divisor.
    EXPECT_DOUBLE_EQ(empty.chartMaximum(), 1);
}

TEST(FinanceSummary, ThisMonthStartsOnItsFirstDay) {
    const QDate today(2026, 3, 15);
    // Only the 7 of 1 March lies in the range; 1 April is its excluded end and 28 February the day
    // before its start.
    const auto figures = FinanceFigures::summary(
        {}, {pay("payment", 7, "2026-03-01"), pay("payment", 9, "2026-04-01"), pay("payment", 11, "2026-02-28")}, {}, 0, today);
    EXPECT_DOUBLE_EQ(figures.collected, 7);
}

// A refund takes away 50 whichever sign it was stored with, in the tile and in the chart alike.
TEST(FinanceSummary, ARefundCountsWithOneSignInTileAndChart) {
    const QDate today(2026, 3, 15);
    // Both signs must give 200 - 50 = 150. Adding the stored amount as it is would be right for
    // -50 only, subtracting it for 50 only. Index 5 is the current month, the last of the six.
    for (const double stored : {50.0, -50.0}) {
        const auto figures = FinanceFigures::summary(
            {}, {pay("payment", 200, "2026-03-02"), pay("refund", stored, "2026-03-03")}, {}, 0, today);
        EXPECT_DOUBLE_EQ(figures.collected, 150) << stored;
        EXPECT_DOUBLE_EQ(figures.monthSums[5], 150) << stored;
    }
}

// Invoice "c" is cancelled but dated within the month and past its due date, so it would show up
// in invoiced, outstanding and overdue if the status were not checked in each.
TEST(FinanceSummary, CancelledInvoicesCountNowhereButTheirPaymentsDo) {
    const QDate today(2026, 3, 15);
    const std::vector<InvoiceRow> invoices{
        InvoiceRow::fromJson({{"id", "c"}, {"status", "cancelled"}, {"issue_date", "2026-03-02"}, {"due_date", "2026-03-01"},
                              {"total", 100}, {"paid", 0}}),
        InvoiceRow::fromJson({{"id", "o"}, {"status", "issued"}, {"issue_date", "2025-01-02"}, {"due_date", "2026-03-14"},
                              {"total", 80}, {"paid", 30}}),
        InvoiceRow::fromJson({{"id", "t"}, {"status", "issued"}, {"issue_date", "2026-03-10"}, {"due_date", "2026-03-15"},
                              {"total", 40}, {"paid", 0}}),
    };
    // Invoiced is 40, from "t" alone, because "o" was issued in 2025. Outstanding is (80 - 30) +
    // 40 = 90 over both open invoices. The expense of 99 has no date, so it fits no range and only
    // the 60 is counted.
    const auto figures =
        FinanceFigures::summary(invoices, {pay("payment", 25, "2026-03-05")},
                                {ExpenseFigure::fromJson({{"amount", 60}, {"spent_at", "2026-03-04"}}),
                                 ExpenseFigure::fromJson({{"amount", 99}, {"spent_at", nullptr}})},
                                0, today);
    EXPECT_DOUBLE_EQ(figures.collected, 25);
    EXPECT_DOUBLE_EQ(figures.invoiced, 40);
    // Outstanding and the overdue list ignore the range.
    EXPECT_DOUBLE_EQ(figures.outstanding, 90);
    EXPECT_EQ(figures.openCount, 2);
    // The list holds positions in the invoices passed in: 1 is "o", due yesterday. "t" is due
    // today and not late yet.
    EXPECT_EQ(figures.overdue, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(figures.expenses, 60);
}

} // namespace
} // namespace tesmaro::test
