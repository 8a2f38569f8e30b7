/*
 * Reads stored invoice lines into display values, one by one, which the table or the document
 * formats later.
 */
#include "features/finance/invoice_line.h"

#include "features/finance/invoice_detail.h"
#include "features/finance/invoice_row.h"

namespace tesmaro {

InvoiceLine InvoiceLine::of(const Json &line, const S &s) {
    const Json object = line.is_object() ? line : Json::object();
    InvoiceLine shown;
    const Json position = object.value("position", Json());
    // A string is taken as it is, since dump() would put quotes around it; a number such as 3 is
    // dumped to "3".
    shown.position = position.is_null()     ? QString()
                     : position.is_string() ? QString::fromStdString(position.get<std::string>())
                                            : QString::fromStdString(position.dump());
    // Read before the branch because a discount returns early, with qty and unitPrice left unset;
    // the document prints those as blank cells.
    shown.total = financeNumber(object, "total");
    if (financeText(object, "kind") == QLatin1String("discount")) {
        shown.description = s.discount() + u' ' + InvoiceDetail::rate(financeNumber(object, "discount_pct")) + u'%';
        return shown;
    }
    shown.description = financeText(object, "description");
    shown.qty = financeNumber(object, "qty");
    shown.unitPrice = financeNumber(object, "unit_price");
    return shown;
}

std::vector<InvoiceLine> InvoiceLine::of(const std::vector<Json> &lines, const S &s) {
    std::vector<InvoiceLine> shown;
    shown.reserve(lines.size());
    for (const Json &line : lines) shown.push_back(of(line, s));
    return shown;
}

} // namespace tesmaro
