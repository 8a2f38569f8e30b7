// The profit per job tab against the local backend: every row of its six reads counted (past
// the row cap), the cards with and without real figures, the empty state, and a read that
// fails or hangs failing the whole load. Grabs in both palettes.
#include "core/formatting.h"
#include "data/backend/backend_client.h"
#include "data/catalog/catalog_repo.h"
#include "features/configurator/page/position_pricer.h"
#include "features/finance/finance_reads.h"
#include "features/finance/invoice_row.h"
#include "shared/loader_base.h"
#include "tests/features/finance/finance_fixture.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

class ProfitTabTest : public FinanceScreenTest {
protected:
    // A quote of the company with its positions: {quantity, unit cost}, from `sort` upwards.
    Json addQuoteWith(const std::string &number, double subtotal, const std::vector<std::pair<int, double>> &positions,
                      int sort = 0) {
        const Json quote = backend.tables().insert(QStringLiteral("quotes"), {{"company_id", cid},
                                                                              {"number", number},
                                                                              {"status", "accepted"},
                                                                              {"subtotal", subtotal},
                                                                              {"public_token", "t-" + number}});
        Json items = Json::array();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            items.push_back({{"company_id", cid}, {"quote_id", quote.at("id")}, {"position", std::to_string(i + 1)},
                             {"qty", positions[i].first}, {"sort", sort + static_cast<int>(i)}});
        }
        if (items.empty()) return quote;
        const Json stored = backend.tables().insert(QStringLiteral("quote_items"), items);
        Json costs = Json::array();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            costs.push_back({{"company_id", cid}, {"item_id", stored[i].at("id")}, {"unit_cost", positions[i].second}});
        }
        backend.tables().insert(QStringLiteral("quote_item_costs"), costs);
        return quote;
    }

    Json addOrder(const std::string &number, const Json &quote, const Json &customer = nullptr,
                  const std::string &status = "in_production") {
        return backend.tables().insert(QStringLiteral("orders"), {{"company_id", cid},
                                                                  {"number", number},
                                                                  {"status", status},
                                                                  {"customer_id", customer.is_object() ? customer.at("id") : Json()},
                                                                  {"quote_id", quote.is_object() ? quote.at("id") : Json()},
                                                                  {"created_at", createdAt(++_orders)}});
    }

    // Takes `qty` of a new article of that cost price (none: without a cost row) for the order.
    void consume(const Json &order, double qty, std::optional<double> costPrice) {
        const Json article = backend.tables().insert(
            QStringLiteral("articles"), {{"company_id", cid}, {"code", "A-" + std::to_string(++_articles)}, {"name", "Profil"}});
        if (costPrice) {
            backend.tables().insert(QStringLiteral("article_costs"),
                                    {{"company_id", cid}, {"article_id", article.at("id")}, {"cost_price", *costPrice}});
        }
        backend.tables().insert(QStringLiteral("stock_moves"), {{"company_id", cid},
                                                               {"article_id", article.at("id")},
                                                               {"kind", "consume"},
                                                               {"qty", qty},
                                                               {"order_id", order.at("id")}});
    }

    void spend(const Json &order, double amount) {
        backend.tables().insert(QStringLiteral("expenses"), {{"company_id", cid},
                                                            {"category", "materials"},
                                                            {"amount", amount},
                                                            {"spent_at", "2026-03-10"},
                                                            {"order_id", order.at("id")}});
    }

    void openProfit() {
        open();
        selectTab(FinancePage::profitTab);
    }

    [[nodiscard]] QString cardFoot(const char *card) const {
        QWidget *box = findByName<QWidget>(page, QString::fromUtf8(card));
        auto *foot = box != nullptr ? findByName<VLabel>(box, QStringLiteral("foot")) : nullptr;
        return foot != nullptr ? foot->text() : QString();
    }

    [[nodiscard]] LoaderBase *loader() const { return findByName<LoaderBase>(page, QStringLiteral("profitTab")); }

    void grabBoth(const QString &name) {
        for (const bool dark : {false, true}) {
            PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
            openProfit();
            EXPECT_FALSE(saveGrab(screen->scope.get(), QStringLiteral("finance/profit-%1-%2").arg(name, dark ? "dark" : "light"))
                             .isEmpty());
        }
    }

private:
    int _orders = 0;
    int _articles = 0;
};

// Positions are read to the end: the quote whose position sorts after the first thousand still
// carries its full planned cost, and so does the quote of 1100 positions. Only the positions of
// the orders' quotes are read (a quote that never became an order is not), each with its cost
// row embedded in the same pages: no request of its own for cost rows.
TEST_F(ProfitTabTest, MoreThanAThousandPositionsAllCountInThePlannedCost) {
    const Json big = addQuoteWith("Q-1", 2000, std::vector<std::pair<int, double>>(1100, {1, 1.0}));
    const Json late = addQuoteWith("Q-2", 2000, {{2, 250.0}}, 5000);
    addQuoteWith("Q-3", 900, std::vector<std::pair<int, double>>(300, {1, 3.0}));
    addOrder("P-1", big);
    addOrder("P-2", late);
    backend.clearRequests();
    openProfit();
    ASSERT_EQ(loader()->face(), LoaderBase::Face::view) << loader()->errorLine().toStdString();
    EXPECT_EQ(tileValue("salesCard"), QStringLiteral("4.000,00 €"));
    // 4000 − (1100 + 500)
    EXPECT_EQ(tileValue("plannedCard"), QStringLiteral("2.400,00 €"));
    EXPECT_EQ(cardFoot("plannedCard"), QStringLiteral("60%"));
    EXPECT_EQ(requireByName<VTable>(page, QStringLiteral("profitTable"))->rowCount(), 2);
    EXPECT_EQ(requestsTo("GET /rest/v1/quote_items"), 2);
    for (const QByteArray &line : backend.requestLines()) {
        if (!line.startsWith("GET /rest/v1/quote_items")) continue;
        EXPECT_TRUE(line.contains("&quote_id=in.")) << line.toStdString();
        EXPECT_TRUE(line.contains("quote_item_costs%28unit_cost%29")) << line.toStdString();
    }
    EXPECT_EQ(requestsTo("GET /rest/v1/quote_item_costs"), 0);
}

TEST_F(ProfitTabTest, AnAccountantSeesTheCardsWithRealFigures) {
    const Json ana = addCustomer("Ana Krasniqi");
    const Json beni = addCustomer("Beni Gashi");
    const Json a = addOrder("P-2026-0001", addQuoteWith("Q-1", 1840, {{2, 400.0}, {1, 250.0}}), ana);
    const Json b = addOrder("P-2026-0002", addQuoteWith("Q-2", 620, {{1, 500.0}}), beni);
    addOrder("P-2026-0003", addQuoteWith("Q-3", 12480, {{6, 1300.0}}));
    addOrder("P-2026-0004", addQuoteWith("Q-4", 300, {{1, 100.0}}), ana, "cancelled");
    const Json e = addOrder("P-2026-0005", addQuoteWith("Q-5", 1000, {{1, 800.0}}), beni);
    consume(e, 1, 850);  // above 1.05 of the plan
    consume(a, 20, 31.5);
    consume(a, -4, 12);
    consume(b, 3, std::nullopt);
    spend(b, 140.2);
    spend(a, 60);
    asRole(QStringLiteral("accountant"));
    openProfit();
    ASSERT_EQ(loader()->face(), LoaderBase::Face::view) << loader()->errorLine().toStdString();
    EXPECT_EQ(tileValue("salesCard"), QStringLiteral("15.940,00 €"));
    EXPECT_EQ(cardFoot("salesCard"), QStringLiteral("4 jobs"));
    // 15940 − (1050 + 500 + 7800 + 800)
    EXPECT_EQ(tileValue("plannedCard"), QStringLiteral("5.790,00 €"));
    EXPECT_EQ(cardFoot("plannedCard"), QStringLiteral("36%"));
    // (1840 − 630 − 48 − 60) + (620 − 140.20) + (1000 − 850) over sales of 3460
    EXPECT_EQ(tileValue("realCard"), QStringLiteral("1.731,80 €"));
    EXPECT_EQ(cardFoot("realCard"), QStringLiteral("50% · 3 jobs"));
    EXPECT_EQ(requireByName<VTable>(page, QStringLiteral("profitTable"))->rowCount(), 4);
    grabBoth(QStringLiteral("real"));
}

TEST_F(ProfitTabTest, WithoutRealFiguresTheRealCardAsksForMaterialTaken) {
    const Json ana = addCustomer("Ana Krasniqi");
    addOrder("P-2026-0001", addQuoteWith("Q-1", 1840, {{2, 400.0}, {1, 250.0}}), ana);
    addOrder("P-2026-0002", addQuoteWith("Q-2", 0, {{1, 80.0}}));
    openProfit();
    EXPECT_EQ(tileValue("realCard"), QStringLiteral("–"));
    EXPECT_EQ(cardFoot("realCard"), QStringLiteral("take material from stock on the order"));
    grabBoth(QStringLiteral("planned"));
}

// No order, only cancelled ones, only ones without a quote: nothing to measure.
TEST_F(ProfitTabTest, JobsLeftOutLeaveTheEmptyState) {
    for (int step = 0; step < 3; ++step) {
        if (step == 1) addOrder("P-1", addQuoteWith("Q-1", 100, {{1, 10.0}}), nullptr, "cancelled");
        if (step == 2) addOrder("P-2", nullptr);
        openProfit();
        EXPECT_NE(findByName<QWidget>(page, QStringLiteral("profitEmpty")), nullptr) << step;
        EXPECT_EQ(findByName<QWidget>(page, QStringLiteral("profitBody")), nullptr) << step;
    }
    grabBoth(QStringLiteral("empty"));
}

// Positions that sales saved hold no planned cost: the tab prices them as the configurator prices
// them with the company's costs, and stores them back once (the next visit reads them). A job with
// a position that cannot be priced (its system is gone) shows its planned cost as unknown, with
// no profit or margin, and the planned profit leaves it out and says so.
TEST_F(ProfitTabTest, PositionsWithoutACostArePricedAndAnUnknownOneIsSaid) {
    const auto catalog = std::make_shared<const Catalog>(awaitTask(CatalogRepo(companyId).load(true, true), std::chrono::seconds(30)));
    const std::shared_ptr<const Catalog> before = Catalog::current();
    Catalog::setCurrent(catalog);
    const SystemRef &system = catalog->systems().front();
    const GlassRef &glass = catalog->glasses().front();
    const ColorRef &color = catalog->colors().front();
    // A position as sales' program saves it: its design with its meta, its price, no cost.
    const auto sold = [&](const Json &quote, int sort, double width, int qty, const std::string &systemId) {
        const Design design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, width, 1400);
        Json json = design.toJson();
        json["meta"] = ItemMeta{.system = systemId, .glass = glass.id, .colorIn = color.id, .colorOut = color.id}.toJson();
        const Json item = backend.tables().insert(QStringLiteral("quote_items"),
                                                  {{"company_id", cid}, {"quote_id", quote.at("id")}, {"position", "P" + std::to_string(sort + 1)},
                                                   {"sort", sort}, {"qty", qty}, {"design", json}, {"unit_price", 400}});
        backend.tables().insert(QStringLiteral("quote_item_costs"), {{"company_id", cid}, {"item_id", item.at("id")}, {"bom", Json::array()}});
        const PositionPricer pricer(catalog, design, system, glass, color, color, "window", qty, {});
        return std::pair{QString::fromStdString(item.at("id").get<std::string>()), *pricer.result(S(Lang::en)).cost * qty};
    };
    const Json ana = addCustomer("Ana Krasniqi");
    const Json quoteA = addQuoteWith("Q-1", 2000, {});
    const auto [first, firstCost] = sold(quoteA, 0, 1300, 2, system.id);
    const auto [second, secondCost] = sold(quoteA, 1, 900, 1, system.id);
    const Json quoteB = addQuoteWith("Q-2", 900, {{1, 120.0}});
    (void)sold(quoteB, 1, 1000, 1, Repo::newId().toStdString());
    addOrder("P-2026-0001", quoteA, ana);
    addOrder("P-2026-0002", quoteB);
    const auto filled = [this] { return quoting.callsOf(QStringLiteral("fill_item_costs")).size(); };
    // 2000 − the two positions priced, over the sales of the one job whose cost is known.
    const qint64 plannedProfit = 200000 - financeCents(firstCost + secondCost);
    const auto look = [&](const QString &grab) {
        for (const bool dark : {false, true}) {
            PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
            openProfit();
            ASSERT_EQ(loader()->face(), LoaderBase::Face::view) << loader()->errorLine().toStdString();
            auto *table = requireByName<VTable>(page, QStringLiteral("profitTable"));
            ASSERT_EQ(table->rowCount(), 2);
            EXPECT_EQ(tileValue("salesCard"), QStringLiteral("2.900,00 €"));
            EXPECT_EQ(tileValue("plannedCard"), euro(plannedProfit / 100.0));
            EXPECT_EQ(cardFoot("plannedCard"), ProfitFigures::percentText(ProfitFigures::percent(plannedProfit, 200000)) +
                                                   QStringLiteral(" · left out, cost unknown: 1 job"));
            EXPECT_FALSE(saveGrab(screen->scope.get(), QStringLiteral("finance/profit-priced-%1-%2").arg(grab, dark ? "dark" : "light"))
                             .isEmpty());
        }
    };
    look(QStringLiteral("first"));
    // Stored back once: the backend holds both costs, and later visits price nothing.
    ASSERT_TRUE(waitUntil([&] { return filled() >= 1; }, 5000));
    for (const QString &id : {first, second}) {
        const Json row = backend.tables().rowsWhere(QStringLiteral("quote_item_costs"), QStringLiteral("item_id"), Json(id.toStdString()))[0];
        EXPECT_TRUE(row["unit_cost"].is_number()) << row.dump();
    }
    const std::size_t afterFirst = filled();
    look(QStringLiteral("again"));
    EXPECT_EQ(filled(), afterFirst);
    Catalog::setCurrent(before);
}

// One read refused, or one that never answers: the load fails as a whole once every read has
// ended, shows nothing of the others, and its retry reads everything again.
TEST_F(ProfitTabTest, AFailedOrHungReadFailsTheWholeLoad) {
    addOrder("P-1", addQuoteWith("Q-1", 1000, {{1, 100.0}}));
    BackendClient::instance().setTimeLimit(std::chrono::milliseconds(300));
    struct Case {
        const char *route;
        Fault fault;
    };
    const Case cases[] = {{"/rest/v1/article_costs", Fault::respond(500, {{"message", "down"}}, 1)},
                          {"/rest/v1/stock_moves", Fault::hang(1)}};
    for (const Case &c : cases) {
        backend.server().clearFaults();
        backend.fault("GET", c.route, c.fault);
        openProfit();
        ASSERT_NE(loader(), nullptr);
        EXPECT_EQ(loader()->face(), LoaderBase::Face::error) << c.route;
        EXPECT_EQ(findByName<QWidget>(page, QStringLiteral("profitBody")), nullptr) << c.route;
        loader()->reload();
        waitLoaded();
        EXPECT_EQ(loader()->face(), LoaderBase::Face::view) << c.route;
        EXPECT_EQ(tileValue("plannedCard"), QStringLiteral("900,00 €")) << c.route;
    }
}

} // namespace
} // namespace tesmaro::test
