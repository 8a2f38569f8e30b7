#pragma once

#include "engine/json.h"
#include "l10n/s.h"

#include <QString>

#include <optional>
#include <vector>

namespace tesmaro {

// One line of an invoice as its page and its document show it. The discount of the quote the
// invoice was made from (a line of kind "discount") is worded in the reader's language with its
// percentage ("Discount 50%") and shows its amount alone; any other line shows what it stores.
struct InvoiceLine {
    QString position;
    QString description;
    std::optional<double> qty;       // none for the discount
    std::optional<double> unitPrice; // none for the discount
    double total = 0;

    [[nodiscard]] static InvoiceLine of(const Json &line, const S &s);
    // The invoice's "lines", in order; an element that is no object reads as an empty line.
    [[nodiscard]] static std::vector<InvoiceLine> of(const std::vector<Json> &lines, const S &s);
};

} // namespace tesmaro
