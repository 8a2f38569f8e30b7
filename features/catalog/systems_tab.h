#pragma once

#include "data/catalog/catalog_system.h"
#include "engine/format_error.h"

#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tesmaro {

class CatalogPage;
class S;

// Tab 3 of the catalogue: the profile systems with their faces and number of profiles, the
// system photos below them, and the system editor with the profile geometry.
class SystemsTab {
public:
    [[nodiscard]] static QWidget *build(CatalogPage *page);
    static QCoro::Task<> edit(QPointer<CatalogPage> page, std::optional<CatalogSystem> system);

    // The geometry a saved form gives, over the stored one: the values the form does not show
    // (threshold face, mullion allowance, and the fixed-glass gap where it differs from the
    // sash gap) are kept.
    [[nodiscard]] static SystemGeometry geometryOf(const QVariantMap &form, const SystemGeometry &stored);
    // The `systems` values of a saved form (without `sort`).
    [[nodiscard]] static Json systemValues(const QVariantMap &form, const SystemGeometry &stored);
    // The editor's own check: faces above 0, no negative overlap, allowance, gap or deduction.
    [[nodiscard]] static std::optional<QString> check(const S &s, const QVariantMap &form);
};

} // namespace tesmaro
