#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace tesmaro {

// Writes the starter catalogue of a company that has no profile system yet, and makes sure that
// a company's catalogue offers shutters, motors, extension profiles and add-ons. Both run at most
// once per company at a time: a second caller waits for the run under way and shares its outcome.
class CatalogSeeding {
public:
    // Colours, glass types with their costs, the two profile systems with their profiles and
    // costs, the panel, the hardware with its costs and norm rules, and the warehouse, one insert
    // at a time. A seeding that failed part-way is picked up again by the next one: colours,
    // glass types, the panel, the hardware, their cost rows, the norm rules and the warehouse
    // that the company already has are not written again. A failed write ends it with that error.
    static QCoro::Task<> seed(QString companyId);
    // Adds the twelve extras unless the company has an article of kind "shutter", "blind",
    // "mosquito_net" or "sill", switched off or not. Never fails: a failure ends it quietly and
    // what was written stays.
    static QCoro::Task<> ensureExtras(QString companyId);
};

} // namespace tesmaro
