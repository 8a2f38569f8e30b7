#pragma once

#include "data/catalog/catalog.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace tesmaro {

// Loads the catalogue of one company from the backend, seeding an empty company for a user who
// may manage the catalogue, and keeps a copy of the rows in the local cache under
// "catalog." + company id + "." + "true" or "false" (with or without costs) for loads without
// network. Every load is independent.
class CatalogRepo {
public:
    // The wait for the whole fetch, seeding and extras included; the work itself goes on.
    static constexpr std::chrono::milliseconds kFetchLimit{20000};

    explicit CatalogRepo(QString companyId, std::chrono::milliseconds fetchLimit = kFetchLimit);

    [[nodiscard]] const QString &companyId() const { return _companyId; }

    // The company's catalogue: the demo when the company has no active system and the user may
    // not seed one; the offline copy when the fetch fails for lack of network or outlasts the
    // limit. Any other failure is raised (the caller then uses the demo).
    [[nodiscard]] QCoro::Task<Catalog> load(bool canManage, bool withCosts) const;

    [[nodiscard]] static QString cacheKey(const QString &companyId, bool withCosts);

private:
    QString _companyId;
    std::chrono::milliseconds _fetchLimit;
};

} // namespace tesmaro
