#pragma once

#include "data/catalog/catalog.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tesmaro {

// The catalogue that documents draw and name positions with: the active catalogue followed by
// the company's switched-off systems, glass types, colours and articles. A position made with an
// entry that was switched off since still prints with that entry, not with whatever is first
// today. Lookups by id find the active entry first, and "the first system" stays the first
// active one.
class DocumentCatalog {
public:
    DocumentCatalog() = delete;

    // The active catalogue with every system, glass, colour and article of `all` whose id it lacks
    // appended in `all`'s order.
    [[nodiscard]] static Catalog merged(const Catalog &active, const Catalog &all);
    // The active catalogue merged with all of the company's rows, active or not. When those rows
    // cannot be read, the active catalogue alone: a document is still made.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<const Catalog>> load(QString companyId,
                                                                        std::shared_ptr<const Catalog> active);
};

} // namespace tesmaro
