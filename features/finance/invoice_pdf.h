#pragma once

#include "data/records/company_info.h"
#include "engine/format_error.h"
#include "l10n/s.h"
#include "shared/pdf/pdf_company_name.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tesmaro {

// The invoice document: company header with number and dates, the customer, the lines (the
// header row once, above the first), totals with the paid sum and what is left (not clamped),
// notes, bank accounts and the signature block, on A4 pages with the number and n/N below.
class InvoicePdf {
public:
    // Fails on an invoice without issue date, or when the fonts or an image cannot be read.
    [[nodiscard]] static QByteArray build(const CompanyInfo &company, const Json &invoice, const std::vector<Json> &lines,
                                          const S &s, const CompanyAssets &assets);
    // The document's money: rounded to the cent first (or to `decimals`, two to four, for a unit
    // price), "." grouping, "," decimals, an ASCII "-" only for a value that stays negative once
    // rounded ("1.234,50 €", "-12,00 €", "12,345 €").
    [[nodiscard]] static QString money(double value, int decimals = 2);
};

} // namespace tesmaro
