#pragma once

#include "engine/article_ref.h"
#include "engine/cut_plan.h"
#include "engine/cutting.h"

namespace tesmaro {

// The bars of one profile article for a whole order: every piece of every unit that is cut from
// it, optimised together.
struct ArticlePlan {
    ArticleRef article;
    PieceRole role;  // of the first piece that brought the article in
    CutPlan plan;

    // What its bars are cut from: the article's bar length, else the usual 6500 mm.
    [[nodiscard]] int barLength() const { return article.barLength.value_or(kDefaultBarLength); }

    static constexpr int kDefaultBarLength = 6500;
};

} // namespace tesmaro
