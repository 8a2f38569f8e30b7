#pragma once

#include "data/catalog/catalog.h"
#include "data/repo.h"
#include "l10n/s.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace tesmaro {

// Refused before anything is written: a quote is made from a measurement only online.
class MeasurementOfflineError : public std::runtime_error {
public:
    MeasurementOfflineError() : std::runtime_error("quote from a measurement needs the backend") {}
};

// The catalogue lacks the systems, glasses or colours a priced position needs.
class MeasurementCatalogError : public std::runtime_error {
public:
    explicit MeasurementCatalogError(const char *what) : std::runtime_error(what) {}
};

struct MeasurementQuote {
    QString quoteId;
    // The measurement held another quote already (made meanwhile by another user): nothing was
    // written.
    bool existing = false;
};

// Turns a sent site measurement (its `visits` row with id, contact_name, contact_phone, address
// and measurements) into a priced quote for a found or new customer: the quote, made under the
// client's id `quoteId` and recorded as the measurement's, then its positions, each under an id
// made from the quote's and the line's place, and last the measurement's link to the quote. Fails
// with the first error met; what was written before it stays, and the measurement stays unlinked.
// Run again after a failure (with any `quoteId`, on any computer), it takes up the quote made
// before and saves the positions it lacks, so that nothing is doubled.
[[nodiscard]] QCoro::Task<MeasurementQuote> quoteFromMeasurement(Repo repo, Json row, S s,
                                                                 std::shared_ptr<const Catalog> catalog, QString quoteId);

// The customer a measured contact belongs to, by phone or by name; an index into `customers`.
[[nodiscard]] std::optional<std::size_t> matchMeasuredCustomer(const std::vector<Customer> &customers,
                                                               const QString &name, const QString &phone);

} // namespace tesmaro
