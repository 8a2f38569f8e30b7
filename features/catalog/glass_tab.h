#pragma once

#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tesmaro {

class CatalogPage;

// Tab 1 of the catalogue: the company's active glass types, favourites first, with their
// favourite star, and the glass editor. Costs come from the catalogue the page holds.
class GlassTab {
public:
    // A loader of the glass rows under `key` (it loads again when the key changes).
    [[nodiscard]] static QWidget *build(CatalogPage *page, QString key);
    static QCoro::Task<> edit(QPointer<CatalogPage> page, std::optional<Json> row);
    // The `glass_types` values of a saved form.
    [[nodiscard]] static Json glassValues(const QVariantMap &form);
};

} // namespace tesmaro
