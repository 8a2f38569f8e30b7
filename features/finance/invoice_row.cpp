/*
 * Reads invoice JSON of uncertain shape and derives the payment state from it. The readers turn
 * absent or wrongly typed fields into 0, empty text or no date, and fromJson builds the row from
 * them. Balance and status then compare whole cents from financeCents, so a stray fraction in a
 * double cannot keep a settled invoice open.
 */
#include "features/finance/invoice_row.h"

#include "core/clock.h"
#include "engine/money.h"

#include <cmath>
#include <cstdlib>

namespace tesmaro {

qint64 financeCents(double amount) {
    // Rounds instead of casting directly: 19.99 * 100.0 falls just below 1999, and truncation
    // would lose a cent.
    return static_cast<qint64>(std::llround(roundCents(amount) * 100.0));
}

QString financeAmountText(double amount) {
    const qint64 cents = financeCents(amount);
    // Kept apart from the digits because the whole part of -0.5 is 0 and carries no sign; the
    // pieces "-", "0" and "50" give "-0,50".
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 whole = std::abs(cents) / 100;
    if (cents % 100 == 0) return sign + QString::number(whole);
    return sign + QString::number(whole) + u',' + QStringLiteral("%1").arg(std::abs(cents) % 100, 2, 10, QChar(u'0'));
}

double financeNumber(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

QString financeText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get_ref<const std::string &>())
                                                    : QString();
}

std::optional<QDate> financeDate(const Json &row, const char *key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) return std::nullopt;
    const std::string &text = found->get_ref<const std::string &>();
    if (text.size() < 10) return std::nullopt;
    // Only the leading ten characters count, so a timestamp keeps its day as written, with no time
    // zone shift.
    const QDate date = QDate::fromString(QString::fromLatin1(text.data(), 10), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QDate financeToday() {
    return Clock::current().now().toLocalTime().date();
}

InvoiceRow InvoiceRow::fromJson(const Json &row) {
    InvoiceRow invoice;
    invoice.id = financeText(row, "id");
    invoice.number = financeText(row, "number");
    invoice.status = financeText(row, "status");
    invoice.issueDate = financeDate(row, "issue_date");
    invoice.dueDate = financeDate(row, "due_date");
    invoice.total = financeNumber(row, "total");
    invoice.paid = financeNumber(row, "paid");
    const auto customer = row.find("customers");
    if (customer != row.end() && customer->is_object()) {
        invoice.hasCustomer = true;
        invoice.customerName = financeText(*customer, "name");
        invoice.customerPhone = financeText(*customer, "phone");
    }
    return invoice;
}

qint64 InvoiceRow::balanceCents() const {
    return financeCents(total) - financeCents(paid);
}

InvoiceRow::Status InvoiceRow::statusOn(const QDate &today) const {
    if (cancelled()) return Status::cancelled;
    // Comes before the due date, so a settled or zero-total invoice is not overdue. A late invoice
    // with a part payment reads overdue, not partlyPaid.
    if (balanceCents() <= 0) return Status::paid;
    if (dueDate && overdueDate(*dueDate, today)) return Status::overdue;
    if (financeCents(paid) > 0) return Status::partlyPaid;
    return Status::unpaid;
}

} // namespace tesmaro
