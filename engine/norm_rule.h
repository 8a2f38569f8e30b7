#pragma once

#include "engine/article_ref.h"

#include <optional>
#include <string>
#include <utility>

namespace tesmaro {

// A rule that adds an accessory to every product of a system.
struct NormRule {
    ArticleRef article;
    std::string qtyFormula;               // quantity per unit of product
    std::optional<std::string> condition; // applies only when this evaluates to non-zero (blank: always)
    std::optional<std::string> opening;   // an opening family; its formulas then get "N"

    NormRule(ArticleRef article, std::string qtyFormula, std::optional<std::string> condition,
             std::optional<std::string> opening)
        : article(std::move(article)), qtyFormula(std::move(qtyFormula)), condition(std::move(condition)),
          opening(std::move(opening)) {}
};

} // namespace tesmaro
