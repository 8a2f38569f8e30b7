/*
 * Turns what is typed for an invoice into numbers, works out the preview amounts and picks the
 * quotes still open for invoicing, all from the arguments alone and with no kept state.
 */
#include "features/finance/invoice_draft.h"

#include "engine/money.h"

#include <set>

namespace tesmaro {

std::optional<double> InvoiceDraft::number(const QString &typed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return 0.0;
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double InvoiceDraft::lineTotal(double qty, double price) {
    return roundHalfAway(qty * price * 100.0) / 100.0;
}

double InvoiceDraft::vat(double net, double rate) {
    // net × rate is already the VAT in cents, as per cent and cents cancel out: 87.50 × 18 = 1575,
    // which gives 15.75.
    return roundHalfAway(net * rate) / 100.0;
}

double InvoiceDraft::rate(double companyRate) {
    return companyRate > 0 ? companyRate : kDefaultRate;
}

int InvoiceDraft::dueDays(const QString &typed) {
    bool ok = false;
    const int days = typed.trimmed().toInt(&ok);
    return ok ? days : kDefaultDays;
}

std::vector<QuoteRow> InvoiceDraft::invoiceable(const std::vector<QuoteRow> &quotes, const std::vector<Json> &invoices) {
    std::set<std::string> invoiced;
    for (const Json &invoice : invoices) {
        const Json status = invoice.value("status", Json());
        const Json quote = invoice.value("quote_id", Json());
        // Cancelled invoices and those without a quote block nothing; one with no status still
        // blocks its quote.
        if (status == Json("cancelled") || !quote.is_string()) continue;
        invoiced.insert(quote.get<std::string>());
    }
    std::vector<QuoteRow> out;
    for (const QuoteRow &quote : quotes) {
        const bool offered = quote.status == "accepted" || quote.status == "converted" || quote.status == "sent" ||
                             quote.status == "viewed";
        if (offered && invoiced.count(quote.id) == 0 && quote.total > 0) out.push_back(quote);
    }
    return out;
}

} // namespace tesmaro
