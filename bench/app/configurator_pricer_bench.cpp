// The position pricer and the derivation the configurator repeats on every change: a new pricer,
// its price result, thermal values, pane looks and the subtitle of its title bar.
#include "data/catalog/catalog.h"
#include "data/catalog/glass_look.h"
#include "engine/thermal.h"
#include "features/configurator/page/position_pricer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

// The demo catalogue with three add-ons and the demo norms grown to 30.
std::shared_ptr<const Catalog> pricerBenchCatalog() {
    // A catalogue is built from its contents, so the demo's lists are copied into a Contents
    // value, extended there and handed to a new Catalog. The demo itself stays unchanged.
    const Catalog demo = Catalog::demo();
    Catalog::Contents c{.systemsRaw = demo.systemsRaw(),
                        .articles = demo.articles(),
                        .glasses = demo.glasses(),
                        .colors = demo.colors(),
                        .colorHex = demo.colorHex(),
                        .norms = demo.norms(),
                        .isDemo = false};
    // The id serves as the article's code too, so it is copied into both fields, while the other
    // strings are moved in.
    const auto addOn = [&](std::string id, std::string name, std::string kind, std::string unit, double sell,
                           double cost) {
        c.articles.push_back(CatalogArticle{.id = id, .code = id, .name = std::move(name), .kind = std::move(kind),
                                            .unit = std::move(unit), .sellPrice = sell, .costPrice = cost});
    };
    // These three ids are the ones pricerBenchPricer asks for by name; rename them in both places
    // or the pricer will ask for add-ons this catalogue does not have.
    addOn("RRJ", "Rrjetë kundër insekteve", "mosquito_net", "m2", 24, 13);
    addOn("PRG-B", "Prag i brendshëm PVC", "sill", "m", 15, 8.5);
    addOn("PRG-J", "Prag i jashtëm alumini", "sill", "m", 13, 7.5);
    // The 23 formulas mix single variables, arithmetic, a constant, a max and an if, so the norms
    // do not all have the same shape.
    const char *formulas[] = {"FL * 2",      "SL + ML",         "HN",           "S * 2 + F",     "P / 2",
                              "A * 1.5",     "G",               "4 + S",        "BL / 6",        "RL",
                              "W / 1000",    "H / 1000 * 2",    "Q",            "M + 1",         "FL / 3",
                              "max(W, H) / 500", "if(S > 0, 2, 0)", "AD + 1",       "G * 0.5",       "SL * 1.1",
                              "2",           "TH + 1",          "P"};
    int index = 0;
    for (const char *formula : formulas) {
        // The running index keeps the ids unique, from bench-0 to bench-22. Each added norm points
        // to the same article, so the formulas are what differs.
        c.norms.push_back(CatalogNorm{.id = "bench-" + std::to_string(index++), .articleId = "demo-vd",
                                      .qtyFormula = formula});
    }
    return std::make_shared<const Catalog>(std::move(c));
}

Design pricerBenchDesign(const Catalog &catalog) {
    // The shutter takes the id of the catalogue's first shutter, so the catalogue must hold at
    // least one.
    const Shutter shutter(false, "right", ShutterMount::top, 200, ShutterDrive::motor, catalog.shutters().front().id,
                          std::nullopt);
    return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400)
        .copyWith({.shutter = shutter, .extBottom = 30, .extTop = 10, .extLeft = 50, .extRight = 100});
}

// Needs a catalogue with at least one system, two glasses and two colours, since the entries are
// taken by position without a check. The last list names the add-ons from pricerBenchCatalog.
PositionPricer pricerBenchPricer(const std::shared_ptr<const Catalog> &catalog, const Design &design) {
    return PositionPricer(catalog, design, catalog->systems().front(), catalog->glasses()[1], catalog->colors()[0],
                          catalog->colors()[1], "window", 2, {"RRJ", "PRG-B", "PRG-J"});
}

// The subtitle: overall size, system and the thermal part.
QString pricerBenchSubtitle(const Design &design, const SystemRef &system, const Thermal &thermal) {
    // The side extensions are added to the width: 1300 + 50 + 100 shows as 1450. The height comes
    // from totalHeight instead, so nothing is added to it here.
    const double w = design.width() + design.extLeft() + design.extRight();
    const double h = design.totalHeight();
    QString text = QString::number(std::llround(w)) + QStringLiteral(" × ") + QString::number(std::llround(h)) +
                   QStringLiteral(" mm");
    // A design that is only a shutter names no system. The Uw part is likewise left out when there
    // is no value, and the weight when it is not above zero.
    if (!design.shutterOnly()) text += QStringLiteral(" · ") + QString::fromStdString(system.name);
    // The value gets two decimals and a decimal comma, so 1.3 is written as 1,30.
    if (thermal.uw) text += QStringLiteral(" · Uw ") + QString::number(*thermal.uw, 'f', 2).replace('.', ',');
    if (thermal.weightKg > 0) text += QStringLiteral(" · ≈ ") + QString::number(std::llround(thermal.weightKg)) + " kg";
    return text;
}

void BM_PositionPricerResult(benchmark::State &state) {
    const auto catalog = pricerBenchCatalog();
    // The pricer is built before the loop, so this benchmark times result alone;
    // BM_ConfiguratorDerivation includes building it.
    const PositionPricer pricer = pricerBenchPricer(catalog, pricerBenchDesign(*catalog));
    const S s(Lang::sq);
    {
        // One untimed result fills the counters, which tell how many lines, warnings and norms
        // stand behind the time. The block ends its life before the timing starts.
        const Quote1 check = pricer.result(s);
        state.counters["lines"] = static_cast<double>(check.lines.size());
        state.counters["warnings"] = static_cast<double>(check.warnings.size());
        state.counters["norms"] = static_cast<double>(catalog->normsFor(catalog->systems().front().id).size());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pricer.result(s));
    }
}
BENCHMARK(BM_PositionPricerResult)->Unit(benchmark::kMicrosecond);

void BM_ConfiguratorDerivation(benchmark::State &state) {
    const auto catalog = pricerBenchCatalog();
    const Design design = pricerBenchDesign(*catalog);
    const S s(Lang::sq);
    GlassById glassById;
    // The glasses are indexed by id once, outside the timing. Should two share an id, the later
    // one stays.
    for (const auto &glass : catalog->glasses()) glassById.insert_or_assign(glass.id, glass);
    for (auto _ : state) {
        // The steps depend on each other in this order: the pricer gives the result, the result's
        // construction feeds the thermal values and the pane looks, and the subtitle needs the
        // thermal values. The catalogue and design are reused between iterations.
        const PositionPricer pricer = pricerBenchPricer(catalog, design);
        const Quote1 result = pricer.result(s);
        const Thermal thermal =
            thermalOf(result.construction, pricer.system(), pricer.glass(), glassById, catalog->panel());
        const auto looks = paneLooks(result.construction, *catalog, pricer.glass().id);
        const QString subtitle = pricerBenchSubtitle(design, pricer.system(), thermal);
        // Looks and subtitle are not used afterwards, so they are passed here to keep the compiler
        // from dropping the work that made them.
        benchmark::DoNotOptimize(looks);
        benchmark::DoNotOptimize(subtitle);
    }
}
BENCHMARK(BM_ConfiguratorDerivation)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tesmaro
