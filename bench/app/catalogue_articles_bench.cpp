// The articles tab of the catalogue with a supplier-sized list: building and showing the page,
// and one frame of scrolling through the painted rows.
#include "data/catalog/catalog.h"
#include "features/catalog/catalog_page.h"
#include "l10n/strings_scope.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>

namespace tesmaro {
namespace {

// Builds one system and `count` articles whose values follow from the index. Article 15, for
// example, is a sash sold by the metre at 18.5 with a cost of 11.1, and belongs to the system.
std::shared_ptr<const Catalog> catalogueOfArticles(int count) {
    Catalog::Contents contents;
    contents.systemsRaw.push_back(CatalogSystem{.id = "s-1", .name = "PVC 70", .material = "pvc"});
    const char *kinds[] = {"frame", "sash", "handle", "hinge", "gasket", "consumable", "glass"};
    for (int i = 0; i < count; ++i) {
        CatalogArticle article;
        article.id = "a-" + std::to_string(i);
        article.code = "ART-" + std::to_string(100000 + i);
        article.name = "Artikull i furnitorit me emër të gjatë nr. " + std::to_string(i);
        article.kind = kinds[i % 7];
        article.unit = i % 3 == 0 ? "m" : "pcs";
        article.sellPrice = 3.5 + i % 97;
        article.costPrice = (3.5 + i % 97) * 0.6;
        if (i % 5 == 0) article.systemId = "s-1";
        contents.articles.push_back(std::move(article));
    }
    // Shared and constant, so that each screen built in a loop takes the same catalogue without
    // copying its articles.
    return std::make_shared<const Catalog>(Catalog(std::move(contents)));
}

// Once constructed, the page has been laid out and painted, so timing the constructor covers the
// first visible frame. `page` is a plain pointer into the window and is to be used only while the
// window lives.
struct ArticlesScreen {
    explicit ArticlesScreen(std::shared_ptr<const Catalog> catalog) {
        page = new CatalogPage({.tab = 0,
                                .repo = Repo(QStringLiteral("bench")),
                                .company = Company(QStringLiteral("bench"), QStringLiteral("Bench"),
                                                   QStringLiteral("owner"), false),
                                .catalog = std::move(catalog)});
        window = std::make_unique<StringsScope>(S(Lang::en), page);
        window->resize(1200, 860);
        window->show();
        // Handles the events that showing the window has queued; the repaint after it then paints
        // synchronously, before the constructor returns.
        QApplication::processEvents();
        window->repaint();
    }
    CatalogPage *page;
    std::unique_ptr<StringsScope> window;
};

void BM_CatalogueArticlesBuildAndShow(benchmark::State &state) {
    const auto catalog = catalogueOfArticles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ArticlesScreen screen(catalog);
        benchmark::DoNotOptimize(screen.page);
        state.PauseTiming();
        // Closed by hand while the clock stands. Left to the destructor, the window would be taken
        // down at the end of the turn, with the timing running again.
        screen.window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueArticlesBuildAndShow)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CatalogueArticlesScrollFrame(benchmark::State &state) {
    ArticlesScreen screen(catalogueOfArticles(static_cast<int>(state.range(0))));
    auto *scroll = screen.page->findChild<VScrollArea *>(QStringLiteral("catalogScroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    int step = 37;
    for (auto _ : state) {
        // Turns round at either end so that each frame really moves, given a range of at least 37.
        // With a maximum of 100 the bar goes 0, 37, 74, then back to 37 and 0.
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
        // What a wheel step does: the scroll, then the paint of what came into view.
        bar->setValue(bar->value() + step);
        // Moving the bar only queues the paint; without this the loop would time the change of
        // value and leave the painting out.
        QApplication::processEvents();
    }
    // Reports how many rows the table holds, so that a run over a shorter list than asked for
    // shows in the results.
    state.counters["rows"] = static_cast<double>(screen.page->findChild<VTable *>(QStringLiteral("articlesTable"))->rowCount());
}
BENCHMARK(BM_CatalogueArticlesScrollFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// The worst frame: the whole visible list painted again (a resize or a theme switch).
void BM_CatalogueArticlesFullRepaint(benchmark::State &state) {
    ArticlesScreen screen(catalogueOfArticles(static_cast<int>(state.range(0))));
    auto *scroll = screen.page->findChild<VScrollArea *>(QStringLiteral("catalogScroll"));
    // Halfway down, away from both ends of the page, so that what is painted comes from the middle
    // of the list.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    // Works off the paint caused by the jump, which would otherwise fall into the first measured
    // turn.
    QApplication::processEvents();
    // repaint() paints before it returns, where update() would only queue a request and merge
    // several into one.
    for (auto _ : state) scroll->viewport()->repaint();
}
BENCHMARK(BM_CatalogueArticlesFullRepaint)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tesmaro
