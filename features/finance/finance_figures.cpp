/*
 * Reduces payment, expense and invoice rows to the totals, the six-month chart and the list of
 * debts. Amounts are turned into whole cents before they are added and back into euros at the end,
 * so long sums do not gather rounding errors from values such as 0.1. Invoices are referred to by
 * their index in the vector passed in, so results are valid only against that same vector.
 */
#include "features/finance/finance_figures.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tesmaro {

PaymentFigure PaymentFigure::fromJson(const Json &row) {
    return {.kind = financeText(row, "kind"), .amount = financeNumber(row, "amount"), .paidAt = financeDate(row, "paid_at")};
}

double PaymentFigure::signedAmount() const {
    // A refund of 20 counts as -20 whether it was stored as 20 or as -20. Other kinds keep the
    // sign they have.
    return kind == QLatin1String("refund") ? -std::abs(amount) : amount;
}

ExpenseFigure ExpenseFigure::fromJson(const Json &row) {
    return {.amount = financeNumber(row, "amount"), .spentAt = financeDate(row, "spent_at")};
}

// The end is the first day after the period. On 15 January 2025, index 1 gives 1 December 2024 up
// to 1 January 2025, and index 2 gives 1 January 2025 up to 1 January 2026. An index outside 1 to
// 3 means this month.
FinanceFigures::Range FinanceFigures::range(int index, const QDate &today) {
    const QDate month(today.year(), today.month(), 1);
    switch (index) {
    case 1: return {month.addMonths(-1), month};
    case 2: return {QDate(today.year(), 1, 1), QDate(today.year() + 1, 1, 1)};
    case 3: return {QDate(2000, 1, 1), QDate(2100, 1, 1)};
    default: return {month, month.addMonths(1)};
    }
}

double FinanceFigures::Summary::chartMaximum() const {
    // Starting from 1 keeps the maximum above zero when no month has collections or refunds
    // outweigh them.
    double maximum = 1;
    for (const double sum : monthSums) maximum = std::max(maximum, sum);
    return maximum;
}

FinanceFigures::Summary FinanceFigures::summary(const std::vector<InvoiceRow> &invoices,
                                                const std::vector<PaymentFigure> &payments,
                                                const std::vector<ExpenseFigure> &expenses, int rangeIndex,
                                                const QDate &today) {
    Summary out;
    const Range range = FinanceFigures::range(rangeIndex, today);
    const QDate month(today.year(), today.month(), 1);
    // With today in March 2025, i = 0 gives 1 October 2024 and i = 5 gives 1 March 2025.
    for (int i = 0; i < 6; ++i) out.months[static_cast<std::size_t>(i)] = month.addMonths(i - 5);
    qint64 collected = 0;
    qint64 invoiced = 0;
    qint64 outstanding = 0;
    qint64 spent = 0;
    std::array<qint64, 6> months{};
    for (const PaymentFigure &payment : payments) {
        const qint64 cents = financeCents(payment.signedAmount());
        if (range.contains(payment.paidAt)) collected += cents;
        // A payment without a date is in no range and no month. The chart months do not depend on
        // the chosen range, and a payment from outside the six matches none of them.
        if (!payment.paidAt) continue;
        const QDate first(payment.paidAt->year(), payment.paidAt->month(), 1);
        for (std::size_t i = 0; i < months.size(); ++i) {
            if (out.months[i] == first) months[i] += cents;
        }
    }
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const InvoiceRow &invoice = invoices[i];
        if (invoice.cancelled()) continue;
        if (range.contains(invoice.issueDate)) invoiced += financeCents(invoice.total);
        // Outstanding, the open count and the overdue list ignore the range: an old open invoice
        // is still owed. Only the invoiced sum above follows the issue date.
        if (!invoice.open()) continue;
        outstanding += invoice.balanceCents();
        ++out.openCount;
        if (invoice.overdueOn(today)) out.overdue.push_back(static_cast<int>(i));
    }
    for (const ExpenseFigure &expense : expenses) {
        if (range.contains(expense.spentAt)) spent += financeCents(expense.amount);
    }
    out.collected = static_cast<double>(collected) / 100.0;
    out.invoiced = static_cast<double>(invoiced) / 100.0;
    out.outstanding = static_cast<double>(outstanding) / 100.0;
    out.expenses = static_cast<double>(spent) / 100.0;
    for (std::size_t i = 0; i < months.size(); ++i) out.monthSums[i] = static_cast<double>(months[i]) / 100.0;
    return out;
}

std::vector<FinanceFigures::Debt> FinanceFigures::debts(const std::vector<InvoiceRow> &invoices, qint64 *total) {
    std::vector<Debt> groups;
    QHash<QString, std::size_t> byName;
    qint64 sum = 0;
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const InvoiceRow &invoice = invoices[i];
        if (!invoice.open()) continue;
        // Grouping is by name alone, so customers who share a name fall into one debt.
        const QString name = invoice.hasCustomer ? invoice.customerName : QStringLiteral("–");
        auto found = byName.find(name);
        if (found == byName.end()) {
            found = byName.insert(name, groups.size());
            groups.push_back({.name = name, .phone = invoice.customerPhone, .first = static_cast<int>(i)});
        }
        // Taken after the push_back, which can move the elements. The hash keeps indexes rather
        // than pointers for the same reason.
        Debt &group = groups[*found];
        ++group.count;
        group.cents += invoice.balanceCents();
        sum += invoice.balanceCents();
        // An invoice without a due date leaves the oldest date as it is, so a group made only of
        // such invoices has none.
        if (invoice.dueDate && (!group.oldestDue || *invoice.dueDate < *group.oldestDue)) group.oldestDue = invoice.dueDate;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Debt &a, const Debt &b) { return a.cents > b.cents; });
    if (total != nullptr) *total = sum;
    return groups;
}

} // namespace tesmaro
