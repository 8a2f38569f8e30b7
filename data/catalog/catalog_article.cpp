/*
 * Hands a catalogue article to the engine's pricing, leaving out its kind, system, minimum stock
 * and uValue.
 */
#include "data/catalog/catalog_article.h"

#include "engine/unit.h"

namespace tesmaro {

ArticleRef CatalogArticle::ref() const {
    return ArticleRef(weightPerUnit, id, code, name, unitFromName(unit).value_or(Unit::pcs), sellPrice, costPrice,
                      wastePct, barLengthMm, colorDependent);
}

} // namespace tesmaro
