#pragma once

#include "data/catalog/catalog_norm.h"
#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <set>
#include <string>

class QWidget;

namespace tesmaro {

class CatalogPage;
class S;

// Tab 4 of the catalogue: the norm rules with what each yields on a sample window, and the norm
// editor that checks the formula before it is stored.
class NormsTab {
public:
    [[nodiscard]] static QWidget *build(CatalogPage *page);
    static QCoro::Task<> edit(QPointer<CatalogPage> page, std::optional<CatalogNorm> norm);

    // The openings a rule may name, by stored value (empty: every product) with their labels.
    [[nodiscard]] static std::vector<std::pair<QString, QString>> openings(const S &s);
    // The variables of the sample window: two tilt-and-turn sashes side by side, 1300 × 1400 mm,
    // on the default geometry; made once.
    [[nodiscard]] static const std::map<std::string, double> &sampleVariables();
    // The names a formula may use: the sample's variables and N.
    [[nodiscard]] static const std::set<std::string> &knownNames();
    // What the rule's formula yields on the sample window, or "!" when it cannot be evaluated.
    [[nodiscard]] static QString example(const CatalogNorm &norm);
    // The editor's check after the required fields; none when the rule may be stored.
    [[nodiscard]] static std::optional<QString> check(const S &s, const QVariantMap &form);
};

} // namespace tesmaro
