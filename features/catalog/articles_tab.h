#pragma once

#include "data/catalog/catalog_article.h"
#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

class CatalogPage;
class S;

// Tab 0 of the catalogue: the articles with a filter by system, and the article editor.
class ArticlesTab {
public:
    // The filter chips over the painted table of the catalogue's articles.
    [[nodiscard]] static QWidget *build(CatalogPage *page);
    // The header's buttons of this tab before "New article" (managers only).
    [[nodiscard]] static std::vector<QWidget *> headerActions(CatalogPage *page);
    // Opens the editor on an article, or on a new one; saves through the page's save wrapper.
    static QCoro::Task<> edit(QPointer<CatalogPage> page, std::optional<CatalogArticle> article);

    // The margin cell: the whole percentage of (price − cost) ÷ price, halves away from zero;
    // "–" without a price above 0 or without a cost (a margin that counts no cost is none).
    [[nodiscard]] static QString marginText(double sellPrice, std::optional<double> cost);
    // The cost column: the cost in euros, or "–" for an article whose cost is not filled in.
    [[nodiscard]] static QString costText(const CatalogArticle &article);
    // The `articles` values of a saved form; `writeUValue` for a new article or a panel.
    [[nodiscard]] static Json articleValues(const QVariantMap &form, bool writeUValue);
    // The editor's own check after the required fields: a bar length above 20 mm, no negative
    // waste (the cutting would otherwise drop every piece or grow the need backwards).
    [[nodiscard]] static std::optional<QString> check(const S &s, const QVariantMap &form);
};

} // namespace tesmaro
