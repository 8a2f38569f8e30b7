#pragma once

#include "data/repo.h"
#include "engine/format_error.h"
#include "l10n/s.h"
#include "shared/v_table.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

namespace tesmaro {

class FinancePage;
class LoaderBase;
struct InvoiceLine;

// One invoice of the finance page: its lines, totals, payments and what is left to pay, with
// "Record payment" while money is owed. Payments are only added, each under an id made once
// per entry, so that a repeat after a lost answer cannot record it twice.
class InvoiceDetail {
public:
    struct Data {
        Json invoice;
        std::vector<Json> payments;
    };

    // Reads the invoice (with its customer) and its payments, oldest first.
    [[nodiscard]] static QCoro::Task<Data> load(Repo repo, QString id);
    // A loader of the page's selected invoice and its payments.
    [[nodiscard]] static LoaderBase *build(FinancePage *page, const QString &id);
    [[nodiscard]] static QWidget *view(FinancePage *page, const Data &data);

    // The payment form's start values: the balance to the cent as the form writes amounts (87,50),
    // cash, and a deposit while nothing has been paid.
    [[nodiscard]] static QVariantMap paymentStart(const Data &data, const QDate &today);
    // The form's check after its own: an amount above zero.
    [[nodiscard]] static std::optional<QString> paymentError(const S &s, const QVariantMap &form);
    static QCoro::Task<> pay(QPointer<FinancePage> page, Data data);
    // Builds the invoice document and offers to save it; the button waits meanwhile.
    static QCoro::Task<> pdf(QPointer<FinancePage> page, Data data, QPointer<QWidget> button);

    // One cell of the lines' table, as it is painted: position, description, quantity, unit
    // price, amount.
    [[nodiscard]] static VTable::Cell lineCell(const InvoiceLine &line, int column);
    // The quantity of a line: whole without decimals, else two with ",".
    [[nodiscard]] static QString quantity(double qty);
    // The decimals a line's unit price is shown with: two, or as many as it has up to four, so that
    // quantity times unit price adds up to the line's amount (12,345 for 3 × 12,345 = 37,04).
    [[nodiscard]] static int priceDecimals(double price);
    // The VAT rate beside its label: up to two decimals, none when whole ("18", "8,5").
    [[nodiscard]] static QString rate(double rate);
};

} // namespace tesmaro
