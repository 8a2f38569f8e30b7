#pragma once

#include "features/finance/invoice_row.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tesmaro {

// A payment as the figures read it.
struct PaymentFigure {
    QString kind;
    double amount = 0;
    std::optional<QDate> paidAt;

    [[nodiscard]] static PaymentFigure fromJson(const Json &row);
    // A refund takes away its amount whatever sign it was stored with.
    [[nodiscard]] double signedAmount() const;
};

// An expense as the figures read it.
struct ExpenseFigure {
    double amount = 0;
    std::optional<QDate> spentAt;

    [[nodiscard]] static ExpenseFigure fromJson(const Json &row);
};

// The money figures of the finance screens, from every row read (never the first page only).
class FinanceFigures {
public:
    // A half-open pair of local dates: a date belongs to it from `from` up to before `to`.
    struct Range {
        QDate from;
        QDate to;
        [[nodiscard]] bool contains(const std::optional<QDate> &date) const {
            return date && *date >= from && *date < to;
        }
    };
    // 0 this month, 1 last month, 2 this year, 3 all time.
    [[nodiscard]] static Range range(int index, const QDate &today);

    struct Summary {
        double collected = 0;
        double invoiced = 0;
        double outstanding = 0;
        int openCount = 0;
        double expenses = 0;
        // The open invoices due before today, in the order given (newest first).
        std::vector<int> overdue;
        // The first day of this month and of the five before it, oldest first, and the
        // collections of each, refunds taken away as in Collected.
        std::array<QDate, 6> months{};
        std::array<double, 6> monthSums{};
        [[nodiscard]] double chartMaximum() const;
    };
    [[nodiscard]] static Summary summary(const std::vector<InvoiceRow> &invoices, const std::vector<PaymentFigure> &payments,
                                         const std::vector<ExpenseFigure> &expenses, int rangeIndex, const QDate &today);

    // The open invoices of one customer name ("–" for those without a customer).
    struct Debt {
        QString name;
        QString phone;   // of the group's first (newest) invoice's customer
        int count = 0;
        qint64 cents = 0;
        std::optional<QDate> oldestDue;
        int first = -1;  // the index of the group's newest invoice
    };
    // Grouped in the order of their first invoice, then the largest sum first (ties keep
    // that order). `total` receives the sum of every open balance in cents.
    [[nodiscard]] static std::vector<Debt> debts(const std::vector<InvoiceRow> &invoices, qint64 *total = nullptr);
};

} // namespace tesmaro
