#pragma once

#include "data/catalog/catalog.h"
#include "data/records/company_info.h"
#include "data/records/quote_item.h"
#include "data/records/quote_row.h"
#include "engine/format_error.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesmaro {

// One quote as the customer portal reads it from `portal_quote`: the company, the quote with its
// customer, the positions in payload order, the company's images by kind and the small catalogue
// that the drawings and the document need (systems, glass types and colours, no articles or
// norms). Never changed after reading; a reload reads a new one.
struct PortalData {
    CompanyInfo company;
    QuoteRow quote;
    std::vector<QuoteItem> items;
    std::map<std::string, QByteArray, std::less<>> assets;  // "logo", "signature", "stamp", "sys:<id>:1" ...
    std::shared_ptr<const Catalog> catalog;

    // Reads the payload. Raises RecordError when a required key is missing, a value has another
    // type, an element of a list is no object or an image is not base64 text, and FormatError
    // for an unreadable design or geometry.
    [[nodiscard]] static PortalData parse(const Json &payload);

    // The catalogue of the payload's "systems", "glass" and "colors" lists; without systems it
    // takes the built-in demo systems.
    [[nodiscard]] static Catalog catalogOf(const Json &payload);
};

} // namespace tesmaro
