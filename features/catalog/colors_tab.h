#pragma once

#include "engine/format_error.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tesmaro {

class CatalogPage;
class S;

// Tab 2 of the catalogue: the active profile colours with their swatch and surcharge, and the
// colour editor.
class ColorsTab {
public:
    [[nodiscard]] static QWidget *build(CatalogPage *page, QString key);
    static QCoro::Task<> edit(QPointer<CatalogPage> page, std::optional<Json> row);

    // The swatch of a stored screen colour: six hexadecimal digits (the "#" left out) read as an
    // opaque colour; anything else as opaque white.
    [[nodiscard]] static QColor swatch(const QString &hex);
    // The surcharge as the list shows it: "+5%", "−5%" (whole percent, halves away from zero).
    [[nodiscard]] static QString surchargeText(double percent);
    // The editor's own check: "#" and six hexadecimal digits.
    [[nodiscard]] static std::optional<QString> check(const S &s, const QVariantMap &form);
    [[nodiscard]] static Json colorValues(const QVariantMap &form);
};

} // namespace tesmaro
