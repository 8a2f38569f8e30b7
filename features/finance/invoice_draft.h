#pragma once

#include "data/records/quote_row.h"
#include "engine/format_error.h"

#include <QString>

#include <optional>
#include <vector>

namespace tesmaro {

// The figures of an invoice being written, as the backend will store them: every line to the
// cent (q × p, halves away from zero), the net as their sum, the VAT as net × rate per cent to
// the cent. The dialog shows them as a preview; the backend computes the stored amounts.
class InvoiceDraft {
public:
    static constexpr double kDefaultRate = 18;
    static constexpr int kDefaultDays = 15;

    // A typed quantity or price: trimmed, "," read as "."; empty is 0; none when it does not
    // parse (such as "1.234,5", or "-" alone), which the dialog marks and will not send.
    [[nodiscard]] static std::optional<double> number(const QString &typed);
    [[nodiscard]] static double lineTotal(double qty, double price);
    [[nodiscard]] static double vat(double net, double rate);
    // The rate offered: the company's when above zero, else 18.
    [[nodiscard]] static double rate(double companyRate);
    // The payment term: digits only, 15 when empty.
    [[nodiscard]] static int dueDays(const QString &typed);

    // The quotes that may be invoiced, in their order: sent, viewed, accepted or converted, with
    // a total above zero and no invoice but cancelled ones.
    [[nodiscard]] static std::vector<QuoteRow> invoiceable(const std::vector<QuoteRow> &quotes, const std::vector<Json> &invoices);
};

} // namespace tesmaro
