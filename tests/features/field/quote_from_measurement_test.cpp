// A quote made from a site measurement against the strict local backend with a demo-like
// catalogue: the customer found by phone or name or made anew, the title, every usable line
// priced to the cent with its shutter and bill of materials as P1..Pn, the link back made with
// the quote, each role's outcome, a press after a failed one that takes up the quote made, and
// the refusals that write nothing (offline, a catalogue without systems, a quote made meanwhile).
#include "features/field/quote_from_measurement.h"

#include "data/backend/backend_error.h"
#include "engine/pricing.h"
#include "features/configurator/page/position_pricer.h"
#include "features/field/measure_line.h"
#include "features/quotes/cost/planned_costs.h"
#include "tests/features/field/field_fixture.h"
#include "tests/support/quote_backend.h"

#include <cmath>

namespace tesmaro::test {
namespace {

double cents(double value) {
    return std::round(value * 100) / 100;
}

// The demo catalogue with its shutter article priced as asked (none: without shutters), and
// its glasses optionally replaced.
std::shared_ptr<const Catalog> demoLike(std::optional<std::pair<double, std::optional<double>>> shutter = {{68.0, 42.0}},
                                        std::optional<std::vector<GlassRef>> glasses = std::nullopt,
                                        bool withSystems = true) {
    const Catalog demo = Catalog::demo();
    Catalog::Contents contents{.systemsRaw = withSystems ? demo.systemsRaw() : std::vector<CatalogSystem>{},
                               .articles = {},
                               .glasses = glasses.value_or(demo.glasses()),
                               .colors = demo.colors(),
                               .colorHex = demo.colorHex(),
                               .norms = demo.norms(),
                               .isDemo = false};
    for (CatalogArticle article : demo.articles()) {
        if (article.kind == "shutter") {
            if (!shutter) continue;
            article.sellPrice = shutter->first;
            article.costPrice = shutter->second;
        }
        contents.articles.push_back(article);
    }
    return std::make_shared<const Catalog>(std::move(contents));
}

class QuoteFromMeasurementTest : public FieldFixture {
protected:
    Json row(const Json &values, const Json &lines) {
        Json visit = values;
        visit["measurements"] = lines;
        visit["sent_at"] = "2026-03-02T10:00:00.000+00:00";
        return addVisit("v-1", visit);
    }

    MeasurementQuote make(const Json &visit, std::shared_ptr<const Catalog> catalog = demoLike(), Lang lang = Lang::en,
                          QString quoteId = Repo::newId()) {
        return awaitTask(quoteFromMeasurement(repo, visit, S(lang), std::move(catalog), std::move(quoteId)));
    }

    // A member of the company in that role, signed in instead of the owner.
    void signInRole(const std::string &role) {
        const QString email = QString::fromStdString(role) + QStringLiteral("@example.com");
        if (!auth.userIdOf(email)) addMember(companyId, auth.addUser(email, QString::fromLatin1(kTestPassword)), QString::fromStdString(role));
        Offline::instance().setUserId(signInAs(email));
    }

    [[nodiscard]] std::vector<Json> items() {
        std::vector<Json> out = backend.tables().rows(QStringLiteral("quote_items"));
        std::sort(out.begin(), out.end(), [](const Json &a, const Json &b) { return a["sort"] < b["sort"]; });
        return out;
    }

    [[nodiscard]] Json costOf(const Json &item) {
        for (const Json &cost : backend.tables().rows(QStringLiteral("quote_item_costs"))) {
            if (cost["item_id"] == item["id"]) return cost;
        }
        return nullptr;
    }

    [[nodiscard]] Json quoteRow(const QString &id) {
        for (const Json &q : backend.tables().rows(QStringLiteral("quotes"))) {
            if (q["id"] == id.toStdString()) return q;
        }
        return nullptr;
    }

    // A read that times out turns the offline layer offline.
    void goOffline() {
        Offline::instance().setTimings({.read = std::chrono::milliseconds(150),
                                        .replay = std::chrono::milliseconds(5000),
                                        .period = std::chrono::hours(1)});
        backend.fault("GET", "/rest/v1/quotes", Fault::hang(1));
        (void)awaitTask(repo.quotes());
        ASSERT_FALSE(Offline::instance().online());
    }

    [[nodiscard]] int rowsOf(const char *table) { return static_cast<int>(backend.tables().rows(QString::fromLatin1(table)).size()); }

    QuoteBackend procedures{backend};
};

TEST_F(QuoteFromMeasurementTest, PricesEveryUsableLineToTheCentAndLinksTheQuote) {
    const std::shared_ptr<const Catalog> catalog = demoLike();
    const Json visit = row({{"contact_name", " Ana Kola "}, {"contact_phone", "+383 44 123 456"}, {"address", "Rruga 1"}},
                           Json::parse(R"([
        {"room":"Kitchen","kind":"window2","width":1200,"height":1400,"qty":2,"shutter":true,"notes":" north "},
        {"kind":"door","width":1000,"height":2100,"qty":1},
        {"kind":"window1","width":250,"height":1400,"qty":1},
        {"kind":"balcony","width":900,"height":2200,"qty":1,"notes":"  "}])"));
    const MeasurementQuote made = make(visit, catalog);
    EXPECT_FALSE(made.existing);
    const Json quote = quoteRow(made.quoteId);
    ASSERT_TRUE(quote.is_object());
    EXPECT_EQ(quote["title"], "Measurement · Rruga 1");
    // A new customer from the trimmed contact.
    ASSERT_EQ(rowsOf("customers"), 1);
    const Json customer = backend.tables().rows(QStringLiteral("customers")).front();
    EXPECT_EQ(quote["customer_id"], customer["id"]);
    EXPECT_EQ(customer["name"], "Ana Kola");
    EXPECT_EQ(customer["phone"], "+383 44 123 456");
    EXPECT_EQ(customer["address"], "Rruga 1");

    const std::vector<Json> saved = items();
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_EQ(saved[0]["position"], "P1");
    EXPECT_EQ(saved[1]["position"], "P2");
    EXPECT_EQ(saved[2]["position"], "P3");
    EXPECT_EQ(saved[0]["name"], "Kitchen · Window, 2 sashes");
    EXPECT_EQ(saved[1]["name"], "Entrance door");
    EXPECT_EQ(saved[2]["name"], "Balcony door");
    EXPECT_EQ(saved[0]["kind"], "window");
    EXPECT_EQ(saved[1]["kind"], "door");
    EXPECT_EQ(saved[2]["kind"], "balcony_door");
    EXPECT_EQ(saved[0]["notes"], "north");
    EXPECT_TRUE(saved[2]["notes"].is_null());
    EXPECT_EQ(saved[0]["qty"], 2);
    EXPECT_EQ(saved[0]["manual_price"], false);

    // The first line, priced here the same way: the first system, the first Low-E glass, the
    // first colour inside and out, and the shutter of 1.68 m² at 68.00.
    const MeasureLine kitchen = MeasureLine::fromJson(visit["measurements"][0]);
    const GlassRef *lowE = nullptr;
    for (const GlassRef &glass : catalog->glasses()) {
        if (QString::fromStdString(glass.name).toLower().contains(QLatin1String("low-e"))) {
            lowE = &glass;
            break;
        }
    }
    ASSERT_NE(lowE, nullptr);
    const SystemRef &system = catalog->systems().front();
    const Quote1 price = priceProduct(PricingInput(kitchen.design(catalog->shutters().front().id), system, 2, *lowE,
                                                   catalog->panel(), catalog->colors().front(), catalog->colors().front(),
                                                   catalog->normsFor(system.id)));
    ASSERT_GT(price.total, 0);
    EXPECT_DOUBLE_EQ(saved[0]["unit_price"].get<double>(), cents(price.total + 114.24));
    ASSERT_EQ(saved[0]["extras"].size(), 1U);
    const Json extra = saved[0]["extras"][0];
    EXPECT_EQ(extra["kind"], "shutter");
    EXPECT_DOUBLE_EQ(extra["qty"].get<double>(), 1.68);
    EXPECT_DOUBLE_EQ(extra["price"].get<double>(), 114.24);
    // The line's own cost is not stored where every role with quotes reads it: it is in the cost row.
    EXPECT_FALSE(extra.contains("cost")) << extra.dump();
    EXPECT_EQ(extra["unit"], "m²");
    EXPECT_EQ(extra["name"], catalog->shutters().front().name + " · " + catalog->colors().front().name);
    EXPECT_TRUE(saved[1]["extras"].empty());
    // The cost row: the price's cost plus the shutter's, and one bill entry per article line.
    const Json cost = costOf(saved[0]);
    ASSERT_TRUE(cost.is_object());
    ASSERT_TRUE(price.cost.has_value());
    EXPECT_NEAR(cost["unit_cost"].get<double>(), *price.cost + 70.56, 1e-9);
    std::size_t articleLines = 0;
    for (const PriceLine &line : price.lines) articleLines += line.articleId ? 1 : 0;
    ASSERT_EQ(cost["bom"].size(), articleLines);
    ASSERT_GT(articleLines, 0U);
    EXPECT_TRUE(cost["bom"][0].contains("label"));
    for (const Json &entry : cost["bom"]) EXPECT_NE(entry["article_id"], catalog->shutters().front().id);
    // The link back.
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], made.quoteId.toStdString());
}

struct MatchCase {
    const char *name;
    const char *contactName;
    const char *contactPhone;
    std::vector<std::pair<const char *, const char *>> customers; // name, phone
    int expected;                                                  // -1: none
};

class MeasuredCustomerMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MeasuredCustomerMatch, FindsTheCustomer) {
    const MatchCase &c = GetParam();
    std::vector<Customer> customers;
    for (const auto &[name, phone] : c.customers) {
        Customer customer;
        customer.name = name;
        if (phone != nullptr) customer.phone = std::string(phone);
        customers.push_back(customer);
    }
    const auto found = matchMeasuredCustomer(customers, QString::fromUtf8(c.contactName), QString::fromUtf8(c.contactPhone));
    EXPECT_EQ(found ? static_cast<int>(*found) : -1, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasuredCustomerMatch,
    ::testing::Values(
        MatchCase{"prefixAndSpaces", "Ana", "+383 44 123 456", {{"Other", "044123456"}}, 0},
        MatchCase{"lastEightDigits", "", "00383 44 12 34 56 78", {{"X", "4412345678"}}, 0},
        MatchCase{"otherTailDespiteName", "Ana", "+383 44 123 456", {{"Ana", "044 999 999"}}, -1},
        MatchCase{"customerPhoneWithoutDigits", "ana kola", "+383 44 123 456", {{" Ana Kola ", "n/a"}}, 0},
        MatchCase{"contactPhoneWithoutDigits", "Ana", "none", {{"ANA", "044123456"}}, 0},
        MatchCase{"firstMatchWins", "Ana", "", {{"Ben", nullptr}, {"ana", nullptr}, {"Ana", nullptr}}, 1},
        // Short numbers say too little: the names decide.
        MatchCase{"shortContactPhone", "Ana", "123", {{"Bardh", "0441123"}, {"Ana", "0449999999"}}, 1},
        MatchCase{"shortCustomerPhone", "Ana", "+383 44 000 123", {{"Bardh", "123"}}, -1},
        MatchCase{"fiveDigitsNoPhoneMatch", "", "12345", {{"Bardh", "0412345"}}, -1},
        MatchCase{"sixDigitsMatch", "", "123456", {{"Bardh", "04 123 456"}}, 0},
        MatchCase{"emptyNameNoMatch", "", "", {{"", nullptr}}, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuoteFromMeasurementTest, AFoundCustomerGetsTheQuote) {
    const Json ana = addCustomer("Ana Kola", {{"phone", "044 123 456"}});
    const MeasurementQuote made = make(row({{"contact_name", "Someone"}, {"contact_phone", "+383 44 123 456"}}, Json::array()));
    EXPECT_EQ(rowsOf("customers"), 1);
    EXPECT_EQ(quoteRow(made.quoteId)["customer_id"], ana["id"]);
    EXPECT_EQ(quoteRow(made.quoteId)["title"], "Measurement");
    // Without usable lines: no positions, still linked.
    EXPECT_EQ(rowsOf("quote_items"), 0);
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], made.quoteId.toStdString());
}

// The match read the newest 500 customers only: an older one was not found and the measured
// person was stored a second time.
TEST_F(QuoteFromMeasurementTest, AnOldCustomerBehindHundredsOfNewerOnesIsFound) {
    const Json ana = addCustomer("Ana Kola", {{"phone", "044 123 456"}});
    Json newer = Json::array();
    for (int i = 0; i < 1200; ++i) {
        newer.push_back({{"company_id", cid}, {"name", "Customer " + std::to_string(i)}, {"kind", "person"},
                         {"phone", "049 " + std::to_string(100000 + i)}, {"created_at", createdAt(10 + i)}});
    }
    backend.tables().insert(QStringLiteral("customers"), newer);
    const MeasurementQuote made = make(row({{"contact_name", "Ana Kola"}, {"contact_phone", "+383 44 123 456"}}, Json::array()));
    EXPECT_EQ(rowsOf("customers"), 1201);
    EXPECT_EQ(quoteRow(made.quoteId)["customer_id"], ana["id"]);
}

TEST_F(QuoteFromMeasurementTest, APhoneWithoutANameNamesTheNewCustomer) {
    const MeasurementQuote made = make(row({{"contact_phone", "044 555 666"}}, Json::array()), demoLike(), Lang::sq);
    const Json customer = backend.tables().rows(QStringLiteral("customers")).front();
    EXPECT_EQ(customer["name"], "044 555 666");
    EXPECT_EQ(customer["phone"], "044 555 666");
    EXPECT_TRUE(customer["address"].is_null());
    EXPECT_EQ(quoteRow(made.quoteId)["title"], "Matje");
}

TEST_F(QuoteFromMeasurementTest, NoContactMeansNoCustomer) {
    const MeasurementQuote made = make(row(Json::object(), Json::array()));
    EXPECT_EQ(rowsOf("customers"), 0);
    EXPECT_TRUE(quoteRow(made.quoteId)["customer_id"].is_null());
}

TEST_F(QuoteFromMeasurementTest, WithoutShutterArticlesAShutterIsDrawnButNotCharged) {
    const MeasurementQuote made = make(row({{"contact_name", "Ana"}}, Json::parse(R"([
        {"kind":"window2","width":1200,"height":1400,"shutter":true},
        {"kind":"shutter","width":1200,"height":1400}])")),
                                       demoLike(std::nullopt));
    const std::vector<Json> saved = items();
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_TRUE(saved[0]["extras"].empty());
    EXPECT_TRUE(Design::fromJson(saved[0]["design"]).shutter().has_value());
    EXPECT_DOUBLE_EQ(saved[1]["unit_price"].get<double>(), 0);
    EXPECT_EQ(saved[1]["kind"], "shutter");
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], made.quoteId.toStdString());
}

// A shutter article without a cost leaves the position's cost unknown: not the window's cost with
// the shutter's counted as 0.
TEST_F(QuoteFromMeasurementTest, AShutterArticleWithoutCostLeavesThePositionsCostUnknown) {
    (void)make(row({{"contact_name", "Ana"}}, Json::parse(R"([{"kind":"window2","width":1200,"height":1400,"shutter":true}])")),
               demoLike(std::pair<double, std::optional<double>>{50.0, std::nullopt}));
    const Json extra = items().front()["extras"][0];
    EXPECT_DOUBLE_EQ(extra["qty"].get<double>(), 1.68);
    EXPECT_DOUBLE_EQ(extra["price"].get<double>(), 84.0);
    const Json cost = costOf(items().front());
    ASSERT_TRUE(cost.is_object());
    EXPECT_TRUE(cost["unit_cost"].is_null()) << cost.dump();
    EXPECT_FALSE(cost["bom"].empty());
}

TEST_F(QuoteFromMeasurementTest, AnUpperCaseLowEGlassWinsOverAnEarlierOne) {
    const Catalog demo = Catalog::demo();
    std::vector<GlassRef> glasses{demo.glasses().front(), demo.glasses().front()};
    glasses[0].id = "g-plain";
    glasses[0].name = "4mm Float / 16 / 4mm Float";
    glasses[1].id = "g-lowe";
    glasses[1].name = "4MM LOW-E PREMIUM";
    (void)make(row({{"contact_name", "Ana"}}, Json::parse(R"([{"kind":"fixed","width":1000,"height":1000}])")),
               demoLike({{68.0, 42.0}}, glasses));
    const std::string item = items().front().dump();
    EXPECT_NE(item.find("g-lowe"), std::string::npos) << item;
    EXPECT_EQ(item.find("g-plain"), std::string::npos) << item;
}

struct RefusalCase {
    const char *name;
    bool offline;
    bool withSystems;
};

class QuoteFromMeasurementRefused : public QuoteFromMeasurementTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QuoteFromMeasurementRefused, WritesNothing) {
    const Json visit = row({{"contact_name", "Ana"}, {"contact_phone", "044 123 456"}},
                           Json::parse(R"([{"kind":"fixed","width":1000,"height":1000}])"));
    if (GetParam().offline) goOffline();
    const auto requestsBefore = backend.requestLines().size();
    EXPECT_ANY_THROW((void)make(visit, demoLike({{68.0, 42.0}}, std::nullopt, GetParam().withSystems)));
    // Refused before any request.
    EXPECT_EQ(backend.requestLines().size(), requestsBefore);
    backend.server().clearFaults();
    EXPECT_EQ(rowsOf("customers"), 0);
    EXPECT_EQ(rowsOf("quotes"), 0);
    EXPECT_EQ(rowsOf("quote_items"), 0);
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuoteFromMeasurementRefused,
                         ::testing::Values(RefusalCase{"offline", true, true}, RefusalCase{"noSystems", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuoteFromMeasurementTest, AQuoteMadeMeanwhileOpensInsteadOfASecond) {
    const Json theirs = addQuote("Q-0001", "draft");
    const Json visit = row({{"contact_name", "Ana"}}, Json::parse(R"([{"kind":"fixed","width":1000,"height":1000}])"));
    // Another user made the quote after this list loaded the row.
    backend.tables().update(QStringLiteral("visits"), "id", idFor("v-1"), {{"quote_id", theirs["id"]}});
    const MeasurementQuote made = make(visit);
    EXPECT_TRUE(made.existing);
    EXPECT_EQ(made.quoteId.toStdString(), theirs["id"].get<std::string>());
    EXPECT_EQ(rowsOf("quotes"), 1);
    EXPECT_EQ(rowsOf("customers"), 0);
    EXPECT_EQ(rowsOf("quote_items"), 0);
}

// Each role against the backend's rules: the roles that make quotes get one quote, linked to the
// measurement, with its positions, whatever they may write over REST (the reseller writes no
// visits); the others are refused before a quote or a customer is stored.
struct RoleCase {
    const char *role;
    const char *refusal; // none: the quote is made
};

void PrintTo(const RoleCase &c, std::ostream *out) {
    *out << c.role;
}

class QuoteFromMeasurementByRole : public QuoteFromMeasurementTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(QuoteFromMeasurementByRole, MakesOneLinkedQuoteOrNothing) {
    const Json visit = row({{"contact_name", "Ana"}, {"contact_phone", "044 123 456"}},
                           Json::parse(R"([{"kind":"fixed","width":1000,"height":1000},{"kind":"door","width":1000,"height":2100}])"));
    signInRole(GetParam().role);
    const QString id = Repo::newId();
    if (GetParam().refusal == nullptr) {
        const MeasurementQuote made = make(visit, demoLike(), Lang::en, id);
        EXPECT_FALSE(made.existing);
        EXPECT_EQ(made.quoteId, id);
        EXPECT_EQ(rowsOf("quotes"), 1);
        EXPECT_EQ(rowsOf("quote_items"), 2);
        EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], id.toStdString());
        EXPECT_EQ(quoteRow(id)["customer_id"], backend.tables().rows(QStringLiteral("customers")).front()["id"]);
        return;
    }
    try {
        (void)make(visit, demoLike(), Lang::en, id);
        FAIL() << "made";
    } catch (const BackendError &e) {
        EXPECT_EQ(e.code(), QString::fromLatin1(GetParam().refusal));
    }
    EXPECT_EQ(rowsOf("quotes"), 0);
    EXPECT_EQ(rowsOf("customers"), 0);
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Roles, QuoteFromMeasurementByRole,
                         ::testing::Values(RoleCase{"owner", nullptr}, RoleCase{"admin", nullptr}, RoleCase{"sales", nullptr},
                                           RoleCase{"accountant", nullptr}, RoleCase{"partner", nullptr},
                                           // Production may not store the customer; the field worker
                                           // does not even read the measurement of another.
                                           RoleCase{"production", "42501"}, RoleCase{"field", "PGRST116"}),
                         [](const auto &info) { return std::string(info.param.role); });

// Sales or a partner make the quote with their program, whose catalogue holds no costs: the
// positions store none. The owner's program prices them as the configurator prices them, with the
// company's costs.
TEST_F(QuoteFromMeasurementTest, APositionMadeByARoleWithoutCostsIsPricedByTheOwnersProgram) {
    const std::shared_ptr<const Catalog> owners = demoLike({{68.0, 42.0}});
    Catalog::Contents withoutCosts{.systemsRaw = owners->systemsRaw(), .articles = owners->articles(), .glasses = owners->glasses(),
                                   .colors = owners->colors(), .colorHex = owners->colorHex(), .norms = owners->norms()};
    for (CatalogArticle &article : withoutCosts.articles) article.costPrice.reset();
    for (GlassRef &glass : withoutCosts.glasses) glass.costM2.reset();
    const auto theirs = std::make_shared<const Catalog>(std::move(withoutCosts));
    for (const char *role : {"sales", "partner"}) {
        SCOPED_TRACE(role);
        // A measurement of its own, sent to the office.
        const Json visit = addVisit(std::string("v-") + role,
                                    {{"contact_name", "Ana"}, {"sent_at", "2026-03-02T10:00:00.000+00:00"},
                                     {"measurements", Json::parse(R"([{"kind":"window2","width":1200,"height":1400,"qty":2,"shutter":true}])")}});
        signInRole(role);
        const MeasurementQuote made = make(visit, theirs);
        Json item;
        for (const Json &each : items()) {
            if (each["quote_id"] == made.quoteId.toStdString()) item = each;
        }
        ASSERT_TRUE(item.is_object());
        EXPECT_TRUE(costOf(item)["unit_cost"].is_null()) << costOf(item).dump();
        // The owner's program, with the company's costs.
        const std::map<QString, PositionCost> priced = awaitTask(PlannedCosts::price(
            owners, {{QString::fromStdString(item["id"].get<std::string>()), made.quoteId,
                      Json{{"design", item["design"]}, {"extras", item["extras"]}, {"qty", item["qty"]}}}}));
        const PositionCost &cost = priced.begin()->second;
        ASSERT_TRUE(cost.known());
        const QuoteItem position = QuoteItem::fromJson(item);
        const SystemRef &system = owners->systems().front();
        const auto glass = std::find_if(owners->glasses().begin(), owners->glasses().end(),
                                        [&](const GlassRef &g) { return g.id == position.meta.glass; });
        ASSERT_NE(glass, owners->glasses().end());
        const PositionPricer pricer(owners, position.design, system, *glass, owners->colors().front(), owners->colors().front(),
                                    position.meta.kind, 2, {});
        EXPECT_DOUBLE_EQ(*cost.unitCost, *pricer.result(S(Lang::en)).cost);
        EXPECT_GT(*cost.unitCost, 42.0 * 1.68);  // the window's material and the shutter's
        signInAs(QStringLiteral("owner@example.com"));
    }
}

// A position refused halfway leaves the quote with the positions saved so far and the measurement
// without it, so that it still offers Create quote. The next press, under another id (another
// computer's, or this one's after a restart), takes that quote up: it saves the positions it
// lacks, leaves the saved one as it is, and only then links the measurement.
TEST_F(QuoteFromMeasurementTest, APressAfterAFailedOneFinishesItsQuote) {
    const Json visit = row({{"contact_name", "Ana"}}, Json::parse(R"([
        {"kind":"fixed","width":1000,"height":1000},
        {"kind":"door","width":1000,"height":2100},
        {"kind":"window1","width":900,"height":1200}])"));
    const QString id = Repo::newId();
    backend.fault("POST", "/rest/v1/rpc/save_quote_item",
                  Fault::respond(400, {{"code", "23514"}, {"message", "new row violates check constraint"}}, 1).after(1));
    EXPECT_ANY_THROW((void)make(visit, demoLike(), Lang::en, id));
    backend.server().clearFaults();
    EXPECT_EQ(rowsOf("quote_items"), 1);
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/link_measurement_quote"), 0);
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
    // The office renames the position saved so far meanwhile.
    const Json first = items().front();
    backend.tables().update(QStringLiteral("quote_items"), QStringLiteral("id"), first["id"], {{"name", "Hall"}});
    const auto savesBefore = requestsTo("POST /rest/v1/rpc/save_quote_item");
    const MeasurementQuote again = make(visit, demoLike(), Lang::en, Repo::newId());
    EXPECT_FALSE(again.existing);
    EXPECT_EQ(again.quoteId, id);
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/save_quote_item") - savesBefore, 2);
    EXPECT_EQ(rowsOf("quotes"), 1);
    EXPECT_EQ(rowsOf("customers"), 1);
    const std::vector<Json> saved = items();
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_EQ(saved[0]["position"], "P1");
    EXPECT_EQ(saved[0]["name"], "Hall");
    EXPECT_EQ(saved[1]["position"], "P2");
    EXPECT_EQ(saved[2]["position"], "P3");
    EXPECT_EQ(saved[1]["kind"], "door");
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], id.toStdString());
    // Once linked, a press opens that quote and writes nothing.
    const auto requestsBefore = backend.requestLines().size();
    const MeasurementQuote opened = make(visit, demoLike(), Lang::en, Repo::newId());
    EXPECT_TRUE(opened.existing);
    EXPECT_EQ(opened.quoteId, id);
    EXPECT_EQ(backend.requestLines().size(), requestsBefore + 1);
    EXPECT_EQ(rowsOf("quote_items"), 3);
}

// The office deletes a position of a quote left half made: the next press finishes the quote
// without it (the backend keeps a deleted position deleted) instead of failing at it for good.
TEST_F(QuoteFromMeasurementTest, APositionTheOfficeDeletedFromAHalfMadeQuoteStaysDeleted) {
    const Json visit = row({{"contact_name", "Ana"}}, Json::parse(R"([
        {"kind":"fixed","width":1000,"height":1000},
        {"kind":"door","width":1000,"height":2100}])"));
    const QString id = Repo::newId();
    backend.fault("POST", "/rest/v1/rpc/save_quote_item",
                  Fault::respond(400, {{"code", "23514"}, {"message", "new row violates check constraint"}}, 1).after(1));
    EXPECT_ANY_THROW((void)make(visit, demoLike(), Lang::en, id));
    backend.server().clearFaults();
    ASSERT_EQ(rowsOf("quote_items"), 1);
    const Json first = items().front();
    awaitTask(repo.deleteItem(id, QString::fromStdString(first["id"].get<std::string>())));
    ASSERT_EQ(rowsOf("quote_items"), 0);

    const MeasurementQuote again = make(visit, demoLike(), Lang::en, Repo::newId());
    EXPECT_EQ(again.quoteId, id);
    const std::vector<Json> saved = items();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0]["kind"], "door");
    EXPECT_EQ(saved[0]["position"], "P1");
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], id.toStdString());
}

// Every position saved, the link itself failed: the measurement stays unlinked, and the next
// press links it without saving any position again.
TEST_F(QuoteFromMeasurementTest, AFailedLinkIsMadeByTheNextPress) {
    const Json visit = row({{"contact_name", "Ana"}}, Json::parse(R"([{"kind":"fixed","width":1000,"height":1000}])"));
    const QString id = Repo::newId();
    backend.fault("POST", "/rest/v1/rpc/link_measurement_quote", Fault::respond(503, {{"message", "unavailable"}}, 2));
    EXPECT_ANY_THROW((void)make(visit, demoLike(), Lang::en, id));
    backend.server().clearFaults();
    EXPECT_EQ(rowsOf("quote_items"), 1);
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
    const auto savesBefore = requestsTo("POST /rest/v1/rpc/save_quote_item");
    EXPECT_EQ(make(visit, demoLike(), Lang::en, id).quoteId, id);
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/save_quote_item"), savesBefore);
    EXPECT_EQ(rowsOf("quotes"), 1);
    EXPECT_EQ(rowsOf("quote_items"), 1);
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], id.toStdString());
}

// The answer of the quote's creation is lost on its way back: the same call goes once more and
// is answered with the quote the first one made.
TEST_F(QuoteFromMeasurementTest, ALostAnswerMakesNoSecondQuote) {
    const Json visit = row({{"contact_name", "Ana"}}, Json::parse(R"([{"kind":"fixed","width":1000,"height":1000}])"));
    const QString id = Repo::newId();
    backend.fault("POST", "/rest/v1/rpc/create_quote_for_measurement", Fault::lose(1));
    const MeasurementQuote made = make(visit, demoLike(), Lang::en, id);
    EXPECT_EQ(made.quoteId, id);
    EXPECT_FALSE(made.existing);
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/create_quote_for_measurement"), 2);
    EXPECT_EQ(rowsOf("quotes"), 1);
    EXPECT_EQ(rowsOf("quote_items"), 1);
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], id.toStdString());
}

} // namespace
} // namespace tesmaro::test
