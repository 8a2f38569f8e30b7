// The planned cost of a position saved by a role that sees no costs, through the program's own
// client against the local backend: a position saved from the configurator by sales or a partner
// stores no cost, and the quote editor of the owner, an admin or the accountant prices it as the
// configurator prices it with the company's own costs, shows it and stores it back once. A cost
// that a later edit made stale is never read as current, even when the edit arrives late from
// an outbox. A cost that cannot be known is reported, with its reason, and stored nowhere. And no
// cost figure reaches sales, a partner, production or the field worker: not in an answer, not in
// their local store.
#include "app/company.h"
#include "core/formatting.h"
#include "data/backend/backend_error.h"
#include "data/catalog/catalog_repo.h"
#include "features/configurator/page/configured_item.h"
#include "features/configurator/page/position_cost.h"
#include "features/configurator/page/position_pricer.h"
#include "features/quotes/cost/cost_view.h"
#include "features/quotes/cost/planned_costs.h"
#include "features/quotes/cost/quote_cost.h"
#include "features/quotes/cost/quote_cost_line.h"
#include "features/quotes/editor/position_editing.h"
#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/quote_backend.h"
#include "tests/support/ui_harness.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tesmaro::test {
namespace {

const char *const kMembers[] = {"admin", "sales", "partner", "accountant", "production", "field"};

// A window of two sashes, as the configurator opens a new position.
Design plannedWindow(double width = 1300) {
    return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, width, 1400);
}

// Keys whose numbers are cost figures, wherever they sit in a stored value.
bool holdsCostFigure(const Json &value) {
    if (value.is_object()) {
        for (const auto &[key, element] : value.items()) {
            const bool costKey = key == "cost" || key == "unit_cost" || key == "cost_price" || key == "cost_m2" || key == "costPrice";
            if (costKey && element.is_number()) return true;
            if (holdsCostFigure(element)) return true;
        }
    } else if (value.is_array()) {
        for (const Json &element : value) {
            if (holdsCostFigure(element)) return true;
        }
    }
    return false;
}

class PlannedCostsTest : public CompanyBackendTest {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        for (const char *role : kMembers) {
            const QString email = QString::fromLatin1(role) + QStringLiteral("@example.com");
            addMember(companyId, auth.addUser(email, QString::fromLatin1(kTestPassword)), QString::fromLatin1(role));
        }
        // An edit whose send failed waits for the backend's statement time before it is sent again.
        Offline::Timings timings = Offline::instance().timings();
        timings.statementLimit = std::chrono::milliseconds(200);
        timings.retryFirst = std::chrono::milliseconds(100);
        Offline::instance().setTimings(timings);
        // The owner's first load seeds the company's catalogue, with its own costs.
        owners = std::make_shared<const Catalog>(awaitTask(CatalogRepo(companyId).load(true, true), std::chrono::seconds(30)));
        ASSERT_FALSE(owners->isDemo());
        _catalogBefore = Catalog::current();
        quote = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("Shtëpia Krasniqi")));
    }
    void TearDown() override {
        Catalog::setCurrent(_catalogBefore);
        CompanyBackendTest::TearDown();
    }

    // Signs that member in, as the program does when the user changes.
    void signIn(const std::string &role) {
        const QString user = signInAs(QString::fromStdString(role) + QStringLiteral("@example.com"));
        Offline::instance().setUserId(user);
        member = role;
    }

    [[nodiscard]] Company company() const {
        return Company(companyId, QStringLiteral("Dritare Sh.p.k."), QString::fromStdString(member), false);
    }

    // What the signed-in member's program loads as its catalogue: with costs only for the roles
    // that see them. It becomes the current one, as the root view makes it.
    std::shared_ptr<const Catalog> loadCatalogue() {
        auto catalog = std::make_shared<const Catalog>(awaitTask(CatalogRepo(companyId).load(false, company().canSeeCosts())));
        Catalog::setCurrent(catalog);
        return catalog;
    }

    // What the configurator hands back for the design, priced with the catalogue.
    [[nodiscard]] static ConfiguredItem configured(const std::shared_ptr<const Catalog> &catalog, const Design &design, int qty = 1) {
        const SystemRef &system = catalog->systems().front();
        const GlassRef &glass = catalog->glasses().front();
        const ColorRef &color = catalog->colors().front();
        const PositionPricer pricer(catalog, design, system, glass, color, color, "window", qty, {});
        const S s(Lang::en);
        return ConfiguredItem{.extras = pricer.extras(s),
                              .design = design,
                              .qty = qty,
                              .result = pricer.result(s),
                              .systemId = system.id,
                              .glassId = glass.id,
                              .colorInId = color.id,
                              .colorOutId = color.id,
                              .kind = "window",
                              .name = "Dritare"};
    }

    // The quote editor of the signed-in member on the quote.
    std::unique_ptr<QuoteEditorPageState> editor() {
        screens.push_back(std::make_unique<QWidget>());
        auto state = std::make_unique<QuoteEditorPageState>(repo, company(), quote, screens.back().get());
        return state;
    }

    // Saves the configured item from the signed-in member's editor (a new position without `over`).
    QString save(const ConfiguredItem &item, std::optional<QuoteItem> over = std::nullopt) {
        auto state = editor();
        PositionEditing editing(state.get(), {}, {});
        return awaitTask(editing._save(item, std::move(over)));
    }

    // Loads the quote in the signed-in member's editor, with its costs when the role sees them.
    std::unique_ptr<QuoteEditorPageState> opened() {
        auto state = editor();
        awaitTask(state->_load());
        if (company().canSeeCosts()) EXPECT_TRUE(waitUntil([&] { return state->costsReady(); }, 10000));
        return state;
    }

    [[nodiscard]] QuoteCost costOf(const QuoteEditorPageState &state) const {
        const QuoteRow &row = *state.quote();
        return QuoteCost(state.positions(), state.costs(), row.subtotal - row.discount, state.priced());
    }

    // The cost row as the backend holds it; null without one.
    [[nodiscard]] Json storedCost(const QString &item) {
        for (const Json &row : backend.tables().rows(QStringLiteral("quote_item_costs"))) {
            if (row["item_id"] == item.toStdString()) return row;
        }
        return nullptr;
    }

    // Waits until the backend holds a known cost for the position (the editor stores it back on its own).
    [[nodiscard]] bool costStored(const QString &item) {
        return waitUntil([&] { return storedCost(item).value("unit_cost", Json()).is_number(); }, 5000);
    }

    [[nodiscard]] const QuoteItem &position(const QuoteEditorPageState &state, const QString &id) const {
        for (const QuoteItem &item : state.positions()) {
            if (item.id == id.toStdString()) return item;
        }
        throw std::runtime_error("no such position");
    }

    QuoteBackend procedures{backend};
    std::shared_ptr<const Catalog> owners;
    QString quote;
    std::string member = "owner";
    std::vector<std::unique_ptr<QWidget>> screens;

private:
    std::shared_ptr<const Catalog> _catalogBefore;
};

struct SaverReader {
    const char *saver;
    const char *reader;
};

void PrintTo(const SaverReader &c, std::ostream *out) { *out << c.saver << "_read_by_" << c.reader; }

class PlannedCostOfAColleaguesPosition : public PlannedCostsTest, public ::testing::WithParamInterface<SaverReader> {};

// Sales or a partner save a position from the configurator: their program prices it without
// costs and stores none. The owner's, an admin's or the accountant's editor shows the cost its
// own configurator would have saved for it, from the company's own cost prices, and stores it back
// once: the next reader reads it from its row.
TEST_P(PlannedCostOfAColleaguesPosition, IsTheConfiguratorsCostWithTheCompanysCosts) {
    const SaverReader &c = GetParam();
    signIn(c.saver);
    const ConfiguredItem theirs = configured(loadCatalogue(), plannedWindow(), 2);
    EXPECT_FALSE(theirs.result.cost.has_value());  // their program prices no cost
    const QString id = save(theirs);
    EXPECT_TRUE(storedCost(id)["unit_cost"].is_null()) << storedCost(id).dump();
    EXPECT_FALSE(storedCost(id)["bom"].empty());

    signIn(c.reader);
    const std::shared_ptr<const Catalog> catalog = loadCatalogue();
    const ConfiguredItem mine = configured(catalog, plannedWindow(), 2);
    ASSERT_TRUE(mine.result.cost.has_value());
    const double expected = *mine.result.cost;
    // The company's own cost prices make it, line by line of its bill: not the sale prices.
    double fromBill = 0;
    for (const Json &entry : PositionCost::billOfMaterials(mine.result)) {
        const std::string article = entry["article_id"].get<std::string>();
        std::optional<double> price;
        if (const auto found = catalog->article(article)) price = found->costPrice;
        for (const GlassRef &glass : catalog->glasses()) {
            if (!price && glass.id == article) price = glass.costM2;
        }
        ASSERT_TRUE(price.has_value()) << article;
        fromBill += entry["qty"].get<double>() * *price;
    }
    EXPECT_NEAR(expected, fromBill, 0.05);
    EXPECT_LT(expected, mine.result.total);

    const auto state = opened();
    const QuoteCost cost = costOf(*state);
    ASSERT_EQ(state->positions().size(), 1u);
    ASSERT_TRUE(cost.unitCost(state->positions()[0]).has_value());
    EXPECT_DOUBLE_EQ(*cost.unitCost(state->positions()[0]), expected);
    EXPECT_DOUBLE_EQ(cost.total(), expected * 2);
    EXPECT_TRUE(cost.complete());
    ASSERT_TRUE(cost.profit().has_value());
    EXPECT_NEAR(*cost.profit(), mine.result.total * 2 - expected * 2, 0.01);
    // Stored back once: the backend's row holds it, and the next reader prices nothing.
    ASSERT_TRUE(costStored(id));
    EXPECT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), expected);
    const auto again = opened();
    EXPECT_TRUE(again->priced().empty());
    EXPECT_DOUBLE_EQ(*costOf(*again).unitCost(again->positions()[0]), expected);
    EXPECT_EQ(procedures.callsOf(QStringLiteral("fill_item_costs")).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Roles, PlannedCostOfAColleaguesPosition,
                         ::testing::Values(SaverReader{"sales", "owner"}, SaverReader{"sales", "admin"},
                                           SaverReader{"sales", "accountant"}, SaverReader{"partner", "owner"},
                                           SaverReader{"partner", "admin"}, SaverReader{"partner", "accountant"}),
                         [](const auto &info) { return std::string(info.param.saver) + "_read_by_" + info.param.reader; });

// The owner's quote editor on a quote whose positions sales saved: the line under the totals and
// the cost view show their costs, priced with the company's costs; once a position's system is
// gone from the catalogue, the line counts it apart and the view names it and why, with no profit
// or margin. Driven with real clicks; grabs in both palettes.
TEST_F(PlannedCostsTest, TheOwnersEditorShowsTheCostOfPositionsSalesSavedAndNamesAnUnknownOne) {
    signIn("sales");
    const auto salesCatalogue = loadCatalogue();
    const QString first = save(configured(salesCatalogue, plannedWindow(1300), 2));
    const QString second = save(configured(salesCatalogue, plannedWindow(900)));

    signIn("owner");
    loadCatalogue();
    const double wide = *configured(owners, plannedWindow(1300), 2).result.cost;
    const double narrow = *configured(owners, plannedWindow(900)).result.cost;
    const auto look = [&](const QString &grab, const std::function<void(QuoteCostLine *, CostView *)> &check) {
        for (const auto &[palette, suffix] : {std::pair{&VColors::lightPalette(), "light"}, std::pair{&VColors::darkPalette(), "dark"}}) {
            PaletteScope scope(*palette);
            auto *page = new QuoteEditorPage({.repo = repo, .company = company(), .quoteId = quote, .openConfigurator = {}, .reviewSketch = {}});
            DialogScreen screen(Lang::en, {1200, 900}, page);
            ASSERT_TRUE(waitUntil([&] { return page->state()->costsReady() && findByName<QuoteCostLine>(page, QStringLiteral("costLine")); },
                                  10000));
            processEvents();
            auto *line = requireByName<QuoteCostLine>(page, QStringLiteral("costLine"));
            clickByName(page, QStringLiteral("costLine"));
            ASSERT_TRUE(waitUntil([&] { return findByName<CostView>(screen.top(), QStringLiteral("costView")) != nullptr; }, 3000));
            auto *view = findByName<CostView>(screen.top(), QStringLiteral("costView"));
            check(line, view);
            EXPECT_FALSE(saveGrab(screen.scope.get(), QStringLiteral("quotes/cost_view_priced_%1_%2").arg(grab, QString::fromLatin1(suffix)))
                             .isEmpty());
            clickByName(view, QStringLiteral("costClose"));
            ASSERT_TRUE(waitUntil([&] { return screen.layers() == 0; }, 3000));
            // The totals with the cost line under them.
            QScrollBar *bar = requireByName<VScrollArea>(page, QStringLiteral("quoteScroll"))->verticalScrollBar();
            bar->setValue(bar->maximum());
            processEvents();
            EXPECT_FALSE(saveGrab(screen.scope.get(), QStringLiteral("quotes/editor_priced_%1_%2").arg(grab, QString::fromLatin1(suffix)))
                             .isEmpty());
        }
    };
    look(QStringLiteral("known"), [&](QuoteCostLine *line, CostView *view) {
        EXPECT_TRUE(line->figuresText().startsWith(QStringLiteral("Cost ") + euro(wide * 2 + narrow) + QStringLiteral(" · Profit ")))
            << line->figuresText().toStdString();
        EXPECT_EQ(view->figures()[0].value, euro(wide * 2 + narrow));
        EXPECT_NE(view->figures()[2].value, QStringLiteral("\u2014"));
        EXPECT_NE(view->figures()[3].value, QStringLiteral("\u2014"));
        EXPECT_EQ(findByName(view, QStringLiteral("costHint")), nullptr);
        QStringList row;
        for (auto *label : requireByName<VTable>(view, QStringLiteral("positionsTable"))->row(0)->findChildren<VLabel *>()) row << label->text();
        EXPECT_EQ(row.value(3), euro(wide * 2)) << row.join(u'|').toStdString();
        // The materials of the bills sales' programs stored, at the company's costs.
        EXPECT_NE(findByName(view, QStringLiteral("materialsTable")), nullptr);
    });
    ASSERT_TRUE(costStored(first));
    ASSERT_TRUE(costStored(second));

    // The second's system is switched off in the catalogue, and its stored cost made unknown again.
    const std::string system = owners->systems().front().id;
    Json design = backend.tables().rowsWhere(QStringLiteral("quote_items"), QStringLiteral("id"), Json(second.toStdString()))[0]["design"];
    design["meta"]["system"] = Repo::newId().toStdString();
    backend.tables().update(QStringLiteral("quote_items"), QStringLiteral("id"), Json(second.toStdString()), Json{{"design", design}});
    backend.tables().update(QStringLiteral("quote_item_costs"), QStringLiteral("item_id"), Json(second.toStdString()),
                            Json{{"unit_cost", nullptr}});
    look(QStringLiteral("unknown"), [&](QuoteCostLine *line, CostView *view) {
        EXPECT_EQ(line->figuresText(), QStringLiteral("Cost ") + euro(wide * 2) + QStringLiteral(" + 1 position without a cost"));
        EXPECT_FALSE(line->marginText().has_value());
        EXPECT_EQ(view->figures()[0].value, euro(wide * 2));
        EXPECT_EQ(view->figures()[2].value, QStringLiteral("\u2014"));
        EXPECT_EQ(view->figures()[3].value, QStringLiteral("\u2014"));
        EXPECT_TRUE(requireByName<VLabel>(view, QStringLiteral("costHint"))->text().startsWith(QStringLiteral("Cost unknown for P2:")));
        EXPECT_EQ(requireByName<VLabel>(view, QStringLiteral("costGap-P2"))->text(),
                  QStringLiteral("Its profile system is no longer in the Catalogue"));
        QStringList row;
        for (auto *label : requireByName<VTable>(view, QStringLiteral("positionsTable"))->row(1)->findChildren<VLabel *>()) row << label->text();
        EXPECT_TRUE(row.contains(QStringLiteral("Unknown"))) << row.join(u'|').toStdString();
    });
    EXPECT_TRUE(storedCost(second)["unit_cost"].is_null());
}

// The owner's cost of a position is never read as current once sales changed the position: the
// backend drops it with the change, and the owner's editor prices the new design.
TEST_F(PlannedCostsTest, AColleaguesChangeMakesTheStoredCostUnknownAndTheOwnerPricesTheNewDesign) {
    signIn("owner");
    loadCatalogue();
    const ConfiguredItem narrow = configured(owners, plannedWindow(1000));
    const QString id = save(narrow);
    ASSERT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), *narrow.result.cost);

    signIn("sales");
    const auto salesCatalogue = loadCatalogue();
    const auto theirs = opened();
    (void)save(configured(salesCatalogue, plannedWindow(1800)), position(*theirs, id));
    EXPECT_TRUE(storedCost(id)["unit_cost"].is_null()) << storedCost(id).dump();

    signIn("owner");
    loadCatalogue();
    const double wide = *configured(owners, plannedWindow(1800)).result.cost;
    ASSERT_NE(wide, *narrow.result.cost);
    const auto state = opened();
    EXPECT_DOUBLE_EQ(*costOf(*state).unitCost(state->positions()[0]), wide);
    ASSERT_TRUE(costStored(id));
    EXPECT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), wide);
}

// Sales edit a position offline; before the edit reaches the backend the owner's editor prices
// the design it still holds and stores that cost. The edit, replayed later, makes that cost
// unknown (it is the old design's), and the owner's next look prices the design now stored.
TEST_F(PlannedCostsTest, AnEditReplayedLaterLeavesNoCostOfTheDesignItReplaced) {
    signIn("sales");
    const auto salesCatalogue = loadCatalogue();
    const QString id = save(configured(salesCatalogue, plannedWindow(1000)));
    const auto theirs = opened();
    const QuoteItem before = position(*theirs, id);
    // Queued edits wait until the outbox is let go.
    Offline::instance().setHeld(true);
    backend.refuse();
    (void)save(configured(salesCatalogue, plannedWindow(1600)), before);
    ASSERT_EQ(Offline::instance().outbox().size(), 1u);
    ASSERT_TRUE(backend.resume());

    signIn("owner");
    loadCatalogue();
    const auto early = opened();
    EXPECT_DOUBLE_EQ(early->positions()[0].design.width(), 1000);
    ASSERT_TRUE(costStored(id));
    EXPECT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), *configured(owners, plannedWindow(1000)).result.cost);

    signIn("sales");
    Offline::instance().setHeld(false);
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 15000));
    EXPECT_TRUE(storedCost(id)["unit_cost"].is_null()) << storedCost(id).dump();

    signIn("owner");
    loadCatalogue();
    const auto later = opened();
    const double wide = *configured(owners, plannedWindow(1600)).result.cost;
    EXPECT_DOUBLE_EQ(*costOf(*later).unitCost(later->positions()[0]), wide);
    ASSERT_TRUE(costStored(id));
    EXPECT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), wide);
}

// The owner's own edit of a position waits in the outbox: the editor shows the owner's copy, and
// its cost is that of the design shown, not the one the backend still holds for the old design.
TEST_F(PlannedCostsTest, WhileTheUsersEditWaitsTheCostIsThatOfTheDesignShown) {
    signIn("owner");
    loadCatalogue();
    const ConfiguredItem narrow = configured(owners, plannedWindow(1000));
    const QString id = save(narrow);
    ASSERT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), *narrow.result.cost);
    const auto before = opened();
    Offline::instance().setHeld(true);
    backend.refuse();
    const ConfiguredItem wide = configured(owners, plannedWindow(1700));
    (void)save(wide, position(*before, id));
    ASSERT_EQ(Offline::instance().outbox().size(), 1u);
    ASSERT_TRUE(backend.resume());
    const auto state = opened();
    EXPECT_DOUBLE_EQ(position(*state, id).design.width(), 1700);
    EXPECT_DOUBLE_EQ(*costOf(*state).unitCost(position(*state, id)), *wide.result.cost);
    // Sent, the edit brings its own cost.
    Offline::instance().setHeld(false);
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 15000));
    EXPECT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), *wide.result.cost);
}

// What cannot be priced is reported with its reason and stored nowhere: a position whose system
// is no longer in the catalogue, one whose row holds no design, and one whose article has no
// cost. The quote's figures then say they are incomplete.
TEST_F(PlannedCostsTest, ACostThatCannotBeKnownIsReportedAndNeverStored) {
    signIn("sales");
    const auto salesCatalogue = loadCatalogue();
    const QString priced = save(configured(salesCatalogue, plannedWindow()));
    const QString gone = save(configured(salesCatalogue, plannedWindow(900)));
    // The second names a system the catalogue does not hold (one removed since).
    Json design = backend.tables().rowsWhere(QStringLiteral("quote_items"), QStringLiteral("id"), Json(gone.toStdString()))[0]["design"];
    design["meta"]["system"] = Repo::newId().toStdString();
    backend.tables().update(QStringLiteral("quote_items"), QStringLiteral("id"), Json(gone.toStdString()), Json{{"design", design}});

    signIn("owner");
    loadCatalogue();
    const auto state = opened();
    const QuoteCost cost = costOf(*state);
    EXPECT_TRUE(cost.unitCost(position(*state, priced)).has_value());
    ASSERT_TRUE(cost.gap(position(*state, gone)).has_value());
    EXPECT_EQ(cost.gap(position(*state, gone))->gap, CostGap::noSystem);
    EXPECT_FALSE(cost.complete());
    EXPECT_FALSE(cost.profit().has_value());
    EXPECT_FALSE(cost.margin().has_value());
    EXPECT_DOUBLE_EQ(cost.total(), *cost.unitCost(position(*state, priced)));
    EXPECT_EQ(cost.unknownPositions(), (std::vector<QString>{QStringLiteral("P2")}));
    ASSERT_TRUE(costStored(priced));
    EXPECT_TRUE(storedCost(gone)["unit_cost"].is_null());
    EXPECT_EQ(procedures.callsOf(QStringLiteral("fill_item_costs")).back()["p_costs"].size(), 1u);

    // A row whose design is none, or no design, prices nothing.
    for (const Json &none : {Json(), Json::object(), Json{{"width", 1000}}}) {
        EXPECT_EQ(PositionCost::ofRow(owners, Json{{"design", none}, {"extras", Json::array()}, {"qty", 1}}).gap, CostGap::noDesign)
            << none.dump();
    }

    // An article of the bill without a cost price: its name is what the position lacks.
    Catalog::Contents contents{.systemsRaw = owners->systemsRaw(), .articles = owners->articles(), .glasses = owners->glasses(),
                               .colors = owners->colors(), .colorHex = owners->colorHex(), .norms = owners->norms()};
    const std::string frameArticle = owners->systems().front().profiles.at(PieceRole::frame).id;
    for (CatalogArticle &article : contents.articles) {
        if (article.id == frameArticle) article.costPrice.reset();
    }
    const auto costless = std::make_shared<const Catalog>(std::move(contents));
    const PositionCost unknown = PositionCost::of(costless, plannedWindow(), position(*state, priced).meta, {}, 1);
    EXPECT_EQ(unknown.gap, CostGap::noCost);
    EXPECT_EQ(unknown.missing, costless->article(frameArticle)->name);
    EXPECT_FALSE(unknown.known());

    // So is an article of the owner's catalogue whose cost was emptied in the Catalogue, or never
    // filled in: it is not counted as free.
    backend.tables().update(QStringLiteral("article_costs"), QStringLiteral("article_id"), Json(frameArticle),
                            Json{{"cost_price", nullptr}});
    const auto emptied = loadCatalogue();
    EXPECT_EQ(emptied->article(frameArticle)->costPrice, std::nullopt);
    const PositionCost ofEmptied = PositionCost::of(emptied, plannedWindow(), position(*state, priced).meta, {}, 1);
    EXPECT_EQ(ofEmptied.gap, CostGap::noCost);
    EXPECT_EQ(ofEmptied.missing, emptied->article(frameArticle)->name);
    backend.tables().clear(QStringLiteral("article_costs"));
    const auto never = loadCatalogue();
    EXPECT_EQ(never->article(frameArticle)->costPrice, std::nullopt);
    EXPECT_EQ(PositionCost::of(never, plannedWindow(), position(*state, priced).meta, {}, 1).gap, CostGap::noCost);
}

// The backend takes a priced cost once, only while the position is still priced as it was read,
// never over a known cost, and only from the roles that see costs.
TEST_F(PlannedCostsTest, AStoredBackCostIsTakenOnceAndOnlyForThePositionAsItWasRead) {
    signIn("sales");
    const QString id = save(configured(loadCatalogue(), plannedWindow()));
    const auto theirs = opened();
    const QuoteItem read = position(*theirs, id);
    const std::vector<UnpricedPosition> unpriced{{QString::fromStdString(read.id), quote, read.pricedAs}};
    const std::map<QString, PositionCost> costs = awaitTask(PlannedCosts::price(owners, unpriced));
    ASSERT_TRUE(costs.at(QString::fromStdString(read.id)).known());
    // A role that sees no costs may not store one.
    for (const char *role : {"sales", "partner", "production", "field"}) {
        signIn(role);
        EXPECT_EQ(awaitFailure<BackendError>(repo.fillItemCosts({Json{{"item_id", read.id},
                                                                      {"design", read.pricedAs["design"]},
                                                                      {"extras", read.pricedAs["extras"]},
                                                                      {"qty", read.pricedAs["qty"]},
                                                                      {"unit_cost", 1}}}))
                      .code(),
                  "42501")
            << role;
    }
    signIn("accountant");
    // Priced from a design the position no longer has: not taken.
    Json stale = read.pricedAs;
    stale["qty"] = 7;
    EXPECT_TRUE(awaitTask(PlannedCosts::keep(repo, {{QString::fromStdString(read.id), quote, stale}}, costs)).empty());
    EXPECT_TRUE(storedCost(id)["unit_cost"].is_null());
    // Taken once: a second reader's, or the same one sent again, finds it known.
    EXPECT_EQ(awaitTask(PlannedCosts::keep(repo, unpriced, costs)), std::vector<QString>{id});
    EXPECT_TRUE(awaitTask(PlannedCosts::keep(repo, unpriced, costs)).empty());
    signIn("admin");
    std::map<QString, PositionCost> other = costs;
    other.at(id).unitCost = 1;
    EXPECT_TRUE(awaitTask(PlannedCosts::keep(repo, unpriced, other)).empty());
    EXPECT_DOUBLE_EQ(storedCost(id)["unit_cost"].get<double>(), *costs.at(id).unitCost);
    // Offline nothing is sent: the next reader prices it again.
    backend.refuse();
    (void)awaitTask(repo.quotes());
    ASSERT_FALSE(Offline::instance().online());
    EXPECT_TRUE(awaitTask(PlannedCosts::keep(repo, unpriced, costs)).empty());
}

// No cost figure reaches a role that may not see costs: the owner's positions with costed add-ons
// and known costs, read by sales, a partner, production and the field worker through their own
// program, hold none in the answers, and none lands in their local store.
TEST_F(PlannedCostsTest, NoCostFigureReachesARoleThatSeesNoCosts) {
    signIn("owner");
    loadCatalogue();
    Design shuttered = plannedWindow().copyWith({.shutter = Shutter()});
    const ConfiguredItem mine = configured(owners, shuttered);
    ASSERT_FALSE(mine.extras.empty());
    (void)save(mine);
    // A client of before, or a hostile one, sends the costs of its add-on lines: the backend keeps none.
    Json row{{"id", Repo::newId().toStdString()}, {"quote_id", quote.toStdString()}, {"company_id", cid}, {"position", "P2"},
             {"qty", 1}, {"design", plannedWindow().toJson()}, {"unit_price", 100},
             {"extras", Json::array({{{"kind", "sill"}, {"name", "Prag"}, {"qty", 1}, {"unit", "m"}, {"price", 20}, {"cost", 11.5}}})}};
    awaitTask(repo.rpc(QStringLiteral("save_quote_item"),
                       Json{{"p_quote", quote.toStdString()}, {"p_item", row},
                            {"p_cost", {{"item_id", row["id"]}, {"company_id", cid}, {"unit_cost", 60}}}}));
    for (const Json &stored : backend.tables().rows(QStringLiteral("quote_items"))) {
        for (const Json &line : stored["extras"]) EXPECT_FALSE(line.contains("cost")) << stored["extras"].dump();
    }
    for (const char *role : {"sales", "partner", "production"}) {
        SCOPED_TRACE(role);
        prefs.values().clear();
        signIn(role);
        const auto catalog = loadCatalogue();
        for (const CatalogArticle &article : catalog->articles()) EXPECT_FALSE(article.costPrice.has_value()) << article.code;
        const auto state = opened();
        EXPECT_EQ(state->positions().size(), 2u);
        EXPECT_TRUE(state->costs().empty());
        EXPECT_TRUE(state->priced().empty());
        EXPECT_TRUE(awaitTask(repo.itemCosts(quote, {QString::fromStdString(state->positions()[0].id)})).empty());
        // The positions with their cost rows embedded, as the profit tab reads them: none for them.
        const std::vector<Json> embedded = awaitTask(client().from(QStringLiteral("quote_items"))
                                                         .select(QStringLiteral("id,extras,quote_item_costs(unit_cost)"))
                                                         .eq(QStringLiteral("quote_id"), quote.toStdString())
                                                         .list());
        ASSERT_EQ(embedded.size(), 2u);
        for (const Json &each : embedded) EXPECT_FALSE(holdsCostFigure(each)) << each.dump();
        // Its program stored what it read: not one cost figure among it.
        EXPECT_FALSE(prefs.values().empty());
        for (const auto &[key, value] : prefs.values()) {
            const Json stored = Json::parse(value.toStdString(), nullptr, false);
            EXPECT_FALSE(holdsCostFigure(stored)) << key.toStdString();
        }
    }
    // The field worker reads no positions at all.
    signIn("field");
    EXPECT_TRUE(awaitTask(client().from(QStringLiteral("quote_item_costs")).select(QStringLiteral("item_id")).list()).empty());
    EXPECT_TRUE(awaitTask(client().from(QStringLiteral("quote_items")).select(QStringLiteral("id")).list()).empty());
}

} // namespace
} // namespace tesmaro::test
