#pragma once

#include "engine/format_error.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tesmaro {

// One invoice as the finance screens read it, with the rules derived from it. Money is compared
// in whole cents, so that a float remainder such as 0.004 never keeps an invoice open.
struct InvoiceRow {
    enum class Status { cancelled, paid, overdue, partlyPaid, unpaid };

    QString id;
    QString number;
    QString status;
    std::optional<QDate> issueDate;
    std::optional<QDate> dueDate;
    double total = 0;
    double paid = 0;
    bool hasCustomer = false;
    QString customerName;
    QString customerPhone;

    // A backend row; a missing or null number counts as 0, a missing date as none.
    [[nodiscard]] static InvoiceRow fromJson(const Json &row);

    [[nodiscard]] bool cancelled() const { return status == QLatin1String("cancelled"); }
    // The balance in cents: total and paid each rounded to cents first.
    [[nodiscard]] qint64 balanceCents() const;
    [[nodiscard]] double balance() const { return static_cast<double>(balanceCents()) / 100.0; }
    // Not cancelled and at least one cent owed.
    [[nodiscard]] bool open() const { return !cancelled() && balanceCents() > 0; }
    // Due before `today` (a local date): an invoice due today is not overdue yet.
    [[nodiscard]] static bool overdueDate(const QDate &due, const QDate &today) { return due < today; }
    [[nodiscard]] bool overdueOn(const QDate &today) const {
        return open() && dueDate && overdueDate(*dueDate, today);
    }
    [[nodiscard]] Status statusOn(const QDate &today) const;
};

// An amount in whole cents, rounded as every amount of the client is (roundCents).
[[nodiscard]] qint64 financeCents(double amount);
// An amount as a finance form's number field starts with it: whole euros without decimals, else
// to the cent with the program's decimal comma and no grouping (87,50), which the field reads back.
[[nodiscard]] QString financeAmountText(double amount);
// A number or null as the finance screens read it: null, missing or not a number gives 0.
[[nodiscard]] double financeNumber(const Json &row, const char *key);
// A date column (year-month-day, or a timestamp whose date part counts), or none.
[[nodiscard]] std::optional<QDate> financeDate(const Json &row, const char *key);
// A text column, or an empty text.
[[nodiscard]] QString financeText(const Json &row, const char *key);
// Today as a local date, from the current clock.
[[nodiscard]] QDate financeToday();

} // namespace tesmaro
