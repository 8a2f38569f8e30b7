// The order page against the strict local backend: stage moves as one `scan_unit` per unit in
// order (read from the backend's own call log), the confirmation before cutting, the shortage
// banner and dialog, the stock check and the consumption once per order, printing through the
// save dialog, the first load's error line, and grabs of the page.
#include "features/production/order_page.h"

#include "data/catalog/catalog.h"
#include "features/production/order_stages.h"
#include "features/production/order_stepper.h"
#include "features/production/shortage_banner.h"
#include "features/production/shortage_dialog.h"
#include "features/production/unit_card.h"
#include "shared/page_header.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_segmented_base.h"
#include "shared/v_toast_host.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/fake_files.h"
#include "tests/support/order_backend_test.h"
#include "tests/support/wait_until.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

namespace tesmaro::test {
namespace {

constexpr QSize kOrderWide{1280, 800};

std::string orderUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

class OrderPageTest : public OrderBackendTest {
protected:
    void SetUp() override {
        OrderBackendTest::SetUp();
        previous = Catalog::current();
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), Json(cid), {{"name", "Dritare Sh.p.k."}});
    }
    void TearDown() override {
        screen.reset();
        processEvents();
        Catalog::setCurrent(previous);
        OrderBackendTest::TearDown();
    }

    // An article stored in the backend and put into the current catalogue.
    std::string addArticle(const std::string &name, const std::string &kind = "hardware", const std::string &unit = "pcs") {
        CatalogArticle a;
        a.id = orderUuid();
        a.code = "A-" + std::to_string(articles.size() + 1);
        a.name = name;
        a.kind = kind;
        a.unit = unit;
        backend.tables().insert(QStringLiteral("articles"), {{"id", a.id}, {"company_id", cid}, {"code", a.code}, {"name", name},
                                                            {"kind", kind}, {"unit", unit}, {"sell_price", 1},
                                                            {"is_active", true}});
        articles.push_back(a);
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::Contents{.articles = articles}));
        return a.id;
    }
    void addStock(const std::string &article, double qty) {
        backend.tables().insert(QStringLiteral("stock_moves"),
                                {{"company_id", cid}, {"article_id", article}, {"kind", "purchase"}, {"qty", qty}});
    }
    // Gives the order's positions (in order) these bills.
    void setBoms(const QString &orderId, const std::vector<Json> &boms) {
        std::vector<Json> items;
        for (const Json &row : backend.tables().rows(QStringLiteral("order_items"))) {
            if (row.value("order_id", "") == orderId.toStdString()) items.push_back(row);
        }
        std::sort(items.begin(), items.end(), [](const Json &a, const Json &b) { return a.value("sort", 0) < b.value("sort", 0); });
        for (std::size_t i = 0; i < boms.size() && i < items.size(); ++i) {
            backend.tables().update(QStringLiteral("order_items"), QStringLiteral("id"), items[i]["id"], {{"bom", boms[i]}});
        }
    }
    [[nodiscard]] std::vector<Json> consumeMoves() {
        std::vector<Json> out;
        for (const Json &row : backend.tables().rows(QStringLiteral("stock_moves"))) {
            if (row.value("kind", "") == "consume") out.push_back(row);
        }
        return out;
    }
    [[nodiscard]] QStringList scanCalls() const {
        QStringList out;
        for (const Json &call : quotes.callsOf(QStringLiteral("scan_unit"))) {
            out << QString::fromStdString(call.value("p_code", "") + ">" + call.value("p_status", ""));
        }
        return out;
    }
    [[nodiscard]] std::vector<std::string> unitStatuses() {
        std::vector<std::string> out;
        for (const Json &row : backend.tables().rows(QStringLiteral("units"))) out.push_back(row.value("status", std::string()));
        return out;
    }

    void open(const QString &orderId, QSize size = kOrderWide, Lang lang = Lang::en, bool waitCheck = true,
              const QString &role = QStringLiteral("owner")) {
        page = new OrderPage({.repo = repo,
                              .company = Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false),
                              .orderId = orderId,
                              .onBack = [this] { ++backs; }});
        screen = std::make_unique<DialogScreen>(lang, size, page);
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, screen->navigator,
                         [this](const QString &text) { toasts << text; });
        waitIdle(waitCheck);
    }
    void waitIdle(bool check = true) const {
        const bool idle = waitUntil(
            [this, check] { return page && page->order().has_value() && !page->busy() && (!check || !page->checking()); }, 8000);
        EXPECT_TRUE(idle);
        if (!idle && page) {
            if (auto *error = findByName<VLabel>(page, QStringLiteral("loadErrorText"))) ADD_FAILURE() << error->text().toStdString();
        }
        processEvents();
    }
    [[nodiscard]] VButton *button(const char *name) const { return findByName<VButton>(page, QString::fromLatin1(name)); }
    void press(const char *name) const {
        VButton *shown = button(name);
        ASSERT_NE(shown, nullptr) << name;
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());
    }
    void tapStage(const char *code) const {
        OrderStepper *stepper = page->stepper();
        const int index = OrderStages::indexOf(code);
        QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->stageRect(index).center());
    }
    void grabBoth(const QString &name) const {
        for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
            PaletteScope scope(*palette);
            processEvents();
            saveGrab(screen->scope.get(),
                     QStringLiteral("production/") + name + (palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }

    std::shared_ptr<const Catalog> previous;
    std::vector<CatalogArticle> articles;
    QPointer<OrderPage> page;
    std::unique_ptr<DialogScreen> screen;
    QStringList toasts;
    int backs = 0;
};

// Two positions of 3 and 1: four calls, P1 serials 1 to 3, then P2; the order follows its units.
TEST_F(OrderPageTest, StageMoveScansEveryUnitInOrder) {
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 3}, {Design::single(800, 800), 1}});
    open(id);
    const std::string number = page->order()->number;
    ASSERT_NE(button("moveTo"), nullptr);
    EXPECT_EQ(button("moveTo")->label(), QStringLiteral("Move to: Materials"));
    press("moveTo");
    press("moveTo");  // a second press while the first runs moves nothing more
    waitIdle();
    // The codes as the backend made them (the client never makes one).
    std::map<std::pair<std::string, int>, QString> codes;
    for (const Json &item : backend.tables().rows(QStringLiteral("order_items"))) {
        for (const Json &unit : backend.tables().rowsWhere(QStringLiteral("units"), QStringLiteral("order_item_id"), item["id"])) {
            codes[{item["position"].get<std::string>(), unit["serial"].get<int>()}] = QString::fromStdString(unit["code"].get<std::string>());
        }
    }
    ASSERT_EQ(codes.size(), 4u);
    const auto moved = [&](const char *position, int serial) { return codes[std::pair(std::string(position), serial)] + ">materials"; };
    EXPECT_TRUE(moved("P1", 1).contains(QString::fromStdString(number))) << moved("P1", 1).toStdString();
    EXPECT_EQ(scanCalls(), QStringList({moved("P1", 1), moved("P1", 2), moved("P1", 3), moved("P2", 1)}));
    EXPECT_EQ(page->order()->status, "materials");
    EXPECT_EQ(button("moveTo")->label(), QStringLiteral("Move to: Cutting"));
}

struct StepperCase {
    const char *name;
    const char *status;     // the order's status
    int shortages;          // articles short
    const char *tap;        // a stage tapped, or "next" for the Move to button
    const char *answer;     // the dialog: "none" (not opened), "cancel", "escape", "continue"
    bool moves;             // whether the units got the stage
};

class OrderStepperCases : public OrderPageTest, public ::testing::WithParamInterface<StepperCase> {};

TEST_P(OrderStepperCases, AskAndMove) {
    const StepperCase &c = GetParam();
    Json bom = Json::array();
    for (int i = 0; i < 2; ++i) {
        const std::string article = addArticle("Article " + std::to_string(i + 1));
        if (i < c.shortages) bom.push_back({{"article_id", article}, {"qty", 2}});
    }
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 2}});
    setBoms(id, {bom});
    setOrder(id, {{"status", c.status}});
    open(id);
    EXPECT_EQ(static_cast<int>(page->shortages().size()), c.shortages);
    const bool atNext = std::string(c.tap) == "next";
    if (atNext) {
        press("moveTo");
    } else {
        tapStage(c.tap);
    }
    processEvents();
    const bool asked = waitUntil([&] { return screen->dialog() != nullptr; }, std::string(c.answer) == "none" ? 300 : 3000);
    EXPECT_EQ(asked, std::string(c.answer) != "none");
    if (asked) {
        if (std::string(c.answer) == "escape") {
            QTest::keyClick(screen->dialog(), Qt::Key_Escape);
        } else {
            auto *choice = findByName<VButton>(screen->dialog(),
                                               std::string(c.answer) == "continue" ? QStringLiteral("shortageContinue")
                                                                                   : QStringLiteral("shortageCancel"));
            ASSERT_NE(choice, nullptr);
            QTest::mouseClick(choice, Qt::LeftButton, {}, choice->rect().center());
        }
    }
    waitIdle();
    const std::string target = atNext ? OrderPage::nextStage(c.status)->toStdString() : std::string(c.tap);
    EXPECT_EQ(scanCalls().size(), c.moves ? 2 : 0);
    for (const std::string &status : unitStatuses()) EXPECT_EQ(status == target, c.moves) << status;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderStepperCases,
    ::testing::Values(StepperCase{"NewToMaterialsNeverAsks", "new", 2, "next", "none", true},
                      StepperCase{"MaterialsToCuttingCancel", "materials", 2, "next", "cancel", false},
                      StepperCase{"MaterialsToCuttingEscape", "materials", 1, "next", "escape", false},
                      StepperCase{"MaterialsToCuttingContinue", "materials", 1, "next", "continue", true},
                      StepperCase{"NewTapWeldingAsks", "new", 1, "welding", "cancel", false},
                      StepperCase{"WithoutShortagesNoQuestion", "materials", 0, "next", "none", true},
                      StepperCase{"FromCuttingNoQuestion", "cutting", 2, "next", "none", true},
                      StepperCase{"DoneTapBack", "done", 0, "glazing", "none", true},
                      StepperCase{"CancelledTapCuttingAsks", "cancelled", 1, "cutting", "cancel", false},
                      StepperCase{"CancelledTapMaterialsNoQuestion", "cancelled", 1, "materials", "none", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The strip of stages is wider than the page beside the shell's rail: the order's own stage is
// scrolled into sight when the page opens and when a move reaches a stage beyond the edge, so its
// label is never cut off; a reload at the same stage leaves the strip where the user scrolled it.
TEST_F(OrderPageTest, TheOrdersStageStaysInSightOfTheStepperStrip) {
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setOrder(id, {{"status", "ready"}});
    open(id, {1048, 760});
    auto *strip = findByName<QScrollArea>(page, QStringLiteral("orderStepperStrip"));
    ASSERT_NE(strip, nullptr);
    OrderStepper *stepper = page->stepper();
    ASSERT_GT(stepper->width(), strip->viewport()->width());
    const auto inSight = [&](const char *code) {
        const QRect stage = stepper->stageRect(OrderStages::indexOf(code));
        const QRect shown(stepper->mapTo(strip->viewport(), stage.topLeft()), stage.size());
        return strip->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(inSight("ready"));
    press("moveTo");
    waitIdle();
    ASSERT_EQ(page->order()->status, "installing");
    EXPECT_TRUE(inSight("installing"));
    grabBoth(QStringLiteral("order_page_stage_in_sight"));
    // Scrolled back by hand, it stays there while the stage does not change.
    strip->horizontalScrollBar()->setValue(0);
    tapStage("new");
    processEvents();
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
    waitIdle();
    EXPECT_TRUE(inSight("new"));
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

// In Albanian beside the shell's rail the header's actions take two lines; the move to
// "Montimi i mekanizmave" needs a third: the header grows and the button stays on screen.
TEST_F(OrderPageTest, TheMoveButtonStaysOnScreenWhenItsNextStageNeedsAnotherLine) {
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setOrder(id, {{"status", "welding"}});
    open(id, {1048, 760}, Lang::sq);
    press("moveTo");
    waitIdle();
    ASSERT_EQ(page->order()->status, "cleaning");
    VButton *move = button("moveTo");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->label(), QStringLiteral("Kalo në: Montimi i mekanizmave"));
    QWidget *header = move->parentWidget();
    while (header != nullptr && header->objectName() != QStringLiteral("pageHeader") && qobject_cast<PageHeader *>(header) == nullptr) {
        header = header->parentWidget();
    }
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->rect().contains(QRect(move->mapTo(header, QPoint(0, 0)), move->size())));
    EXPECT_EQ(move->visibleRegion().boundingRect(), move->rect());
    grabBoth(QStringLiteral("order_page_move_on_a_third_line"));
}

TEST_F(OrderPageTest, NoMoveButtonAtDoneOrCancelled) {
    for (const char *status : {"done", "cancelled"}) {
        const QString id = addOrder(std::string("Q-") + status, {{Design::single(1000, 1200), 1}});
        setOrder(id, {{"status", status}});
        open(id);
        EXPECT_EQ(button("moveTo"), nullptr) << status;
        EXPECT_EQ(page->stepper()->current(), OrderStages::indexOf(status)) << status;
        screen.reset();
    }
}

// A failing call part-way: the toast, the remaining units not called, nothing reloaded.
TEST_F(OrderPageTest, FailedScanStopsTheMove) {
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 3}});
    open(id);
    backend.server().addFault("POST", "/rest/v1/rpc/scan_unit", Fault::respond(500, {{"message", "boom"}}, 1));
    backend.clearRequests();
    press("moveTo");
    waitIdle();
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/scan_unit"), 1);
    EXPECT_EQ(requestsTo("GET /rest/v1/orders"), 0);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Something went wrong. Please try again.")));
    EXPECT_EQ(page->order()->status, "new");
    EXPECT_TRUE(button("moveTo")->enabled());
}

struct NeedCase {
    const char *name;
    std::vector<std::pair<int, double>> p1;  // article index, qty per piece (position of 3)
    std::vector<std::pair<int, double>> p2;  // (position of 1)
    std::vector<double> stock;               // on hand per article; each a separate row
    std::vector<std::string> shortNames;
    std::vector<std::pair<int, double>> written; // consume qty per article index
};

class OrderNeedCases : public OrderPageTest, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(OrderNeedCases, CheckAndConsume) {
    const NeedCase &c = GetParam();
    std::vector<std::string> ids{addArticle("Frame"), addArticle("Screws", "other"), addArticle("Seal", "gasket", "m")};
    const std::string missing = orderUuid();  // not in the catalogue
    const auto bomOf = [&](const std::vector<std::pair<int, double>> &lines) {
        Json bom = Json::array();
        for (const auto &[index, qty] : lines) bom.push_back({{"article_id", index < 0 ? missing : ids[index]}, {"qty", qty}});
        return bom;
    };
    for (std::size_t i = 0; i < c.stock.size(); ++i) {
        if (c.stock[i] != 0) addStock(ids[i % 3], c.stock[i]);
    }
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 3}, {Design::single(800, 800), 1}});
    setBoms(id, {bomOf(c.p1), bomOf(c.p2)});
    open(id);
    std::vector<std::string> names;
    for (const auto &shortage : page->shortages()) names.push_back(shortage.name.toStdString());
    EXPECT_EQ(names, c.shortNames);
    press("takeMaterial");
    waitIdle();
    // One consume move per article of the need, of this order, noted with its number and made
    // by the signed-in user.
    const std::string number = page->order()->number;
    std::map<std::string, double> written;
    for (const Json &move : consumeMoves()) {
        EXPECT_EQ(move.value("order_id", Json()), id.toStdString());
        EXPECT_EQ(move.value("note", Json()), number);
        EXPECT_EQ(move.value("actor", Json()), userId.toStdString());
        EXPECT_EQ(move.value("company_id", Json()), cid);
        EXPECT_TRUE(written.emplace(move.at("article_id").get<std::string>(), move.at("qty").get<double>()).second);
    }
    std::map<std::string, double> wanted;
    for (const auto &[index, qty] : c.written) wanted.emplace(ids[static_cast<std::size_t>(index)], qty);
    EXPECT_EQ(written, wanted);
    EXPECT_TRUE(page->shortages().empty());
    const QString toast = c.written.size() == 1 ? QStringLiteral("Material taken from stock (1 article).")
                                                : QStringLiteral("Material taken from stock (%1 articles).").arg(c.written.size());
    EXPECT_TRUE(waitUntil([&] { return toasts.contains(toast); }, 8000)) << toast.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderNeedCases,
    ::testing::Values(NeedCase{"NeedAddsUp", {{0, 2.5}}, {{0, 1}}, {}, {"Frame"}, {{0, -8.5}}},
                      NeedCase{"UnknownArticleLeftOut", {{-1, 1}, {0, 1}}, {}, {}, {"Frame"}, {{0, -3}}},
                      NeedCase{"WithinRounding", {{0, 2.5}}, {}, {7.496}, {}, {{0, -7.5}}},
                      NeedCase{"JustShort", {{0, 2.5}}, {}, {7.49}, {"Frame"}, {{0, -7.5}}},
                      NeedCase{"RowsAddUp", {{0, 2}}, {{0, 1}}, {3, 0, 0, 4}, {}, {{0, -7}}},
                      NeedCase{"OtherNeverShortButConsumed", {{1, 1}}, {}, {}, {}, {{1, -3}}},
                      NeedCase{"RoundedToThreeDecimals", {{2, 0.41152}}, {}, {}, {"Seal"}, {{2, -1.235}}},
                      NeedCase{"ThreeArticlesEachTheirOwn", {{0, 1}, {2, 0.5}}, {{1, 2}, {0, 1}}, {}, {"Frame", "Seal"},
                               {{0, -4}, {1, -2}, {2, -1.5}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A second press finds the moves and writes nothing.
TEST_F(OrderPageTest, SecondConsumptionWritesNothing) {
    const std::string frame = addArticle("Frame");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 1}}})});
    open(id);
    press("takeMaterial");
    waitIdle();
    press("takeMaterial");
    waitIdle();
    EXPECT_EQ(consumeMoves().size(), 1u);
    EXPECT_TRUE(waitUntil(
        [&] { return toasts.contains(QStringLiteral("This order's material was already taken from stock.")); }, 8000));
}

// The backend refuses the second move (its article is not stored there): the first is not
// stored either, and once the article is there the order is consumed whole.
TEST_F(OrderPageTest, ConsumptionIsAllOrNothing) {
    const std::string frame = addArticle("Frame");
    CatalogArticle ghost;
    ghost.id = orderUuid();
    ghost.code = "G-1";
    ghost.name = "Seal";
    ghost.kind = "gasket";
    ghost.unit = "m";
    articles.push_back(ghost);
    Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::Contents{.articles = articles}));
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 1}}, {{"article_id", ghost.id}, {"qty", 2}}})});
    open(id);
    press("takeMaterial");
    waitIdle();
    EXPECT_TRUE(consumeMoves().empty());
    EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Something went wrong. Please try again.")); }, 8000));
    backend.tables().insert(QStringLiteral("articles"), {{"id", ghost.id}, {"company_id", cid}, {"code", "G-1"}, {"name", "Seal"},
                                                        {"kind", "gasket"}, {"unit", "m"}, {"sell_price", 1}, {"is_active", true}});
    press("takeMaterial");
    waitIdle();
    EXPECT_EQ(consumeMoves().size(), 2u);
}

// An article the positions need none of (a norm that counts nothing, to the thousandth the moves
// are written with) gets no move, which the backend would refuse: the rest is taken.
TEST_F(OrderPageTest, AnArticleNeededToNothingIsNotMoved) {
    const std::string frame = addArticle("Frame");
    const std::string seal = addArticle("Seal");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 1.5}}, {{"article_id", seal}, {"qty", 0.0004}}})});
    open(id);
    press("takeMaterial");
    waitIdle();
    const std::vector<Json> moves = consumeMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["article_id"], frame);
    EXPECT_EQ(moves[0]["qty"], -1.5);
    EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Material taken from stock (1 article).")); }, 8000))
        << toasts.join(u'|').toStdString();
}

// Two clients consume the same order at the same moment: the backend keeps one set, and the
// second client says the material was already taken.
TEST_F(OrderPageTest, TwoClientsBookOnce) {
    const std::string frame = addArticle("Frame");
    const std::string seal = addArticle("Seal");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 1}}, {{"article_id", seal}, {"qty", 2}}})});
    open(id);
    const OrderRow order = *page->order();
    const OrderMaterial::Need need = OrderMaterial::need(page->items(), *Catalog::current());
    // Both read "no moves yet" before either writes.
    backend.server().addFault("POST", "/rest/v1/stock_moves", Fault::delay(200, 2));
    QCoro::Task<int> first = OrderMaterial::consume(repo, order, need, Repo::newId());
    QCoro::Task<int> second = OrderMaterial::consume(repo, order, need, Repo::newId());
    int done = 0;
    int taken = 0;
    for (QCoro::Task<int> *task : {&first, &second}) {
        try {
            (void)awaitTask(std::move(*task));
            ++done;
        } catch (const OrderMaterial::AlreadyTaken &) {
            ++taken;
        }
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(consumeMoves().size(), 2u);
}

// "Take material from stock" whose answer was lost: the repeat that finds the press's own moves
// says the material was taken, whether the network stack sent the request again or the user
// pressed once more; moves of another press still say it was taken before.
struct ConsumeRepeatCase {
    const char *name;
    bool colleagueFirst;  // another press booked the order after the page opened it
    int lostAnswers;      // answers of the insert lost in a row (-1: every one until the faults stop)
    bool readsFail;       // the moves cannot be read back after the insert either until then
    QStringList toasts;   // after each press
};

void PrintTo(const ConsumeRepeatCase &c, std::ostream *out) { *out << c.name; }

class ConsumeRepeat : public OrderPageTest, public ::testing::WithParamInterface<ConsumeRepeatCase> {};

TEST_P(ConsumeRepeat, SaysWhatThePressDid) {
    const ConsumeRepeatCase &c = GetParam();
    const std::string frame = addArticle("Frame");
    const std::string seal = addArticle("Seal");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 1}}, {{"article_id", seal}, {"qty", 2}}})});
    open(id);
    if (c.colleagueFirst) {
        (void)awaitTask(OrderMaterial::consume(repo, *page->order(), OrderMaterial::need(page->items(), *Catalog::current()), Repo::newId()));
    }
    if (c.lostAnswers != 0) backend.server().addFault("POST", "/rest/v1/stock_moves", Fault::lose(c.lostAnswers));
    // The press reads the order's moves once before it writes them.
    if (c.readsFail) backend.server().addFault("GET", "/rest/v1/stock_moves", Fault::close().after(1));
    for (qsizetype i = 0; i < c.toasts.size(); ++i) {
        if (i > 0) backend.server().clearFaults();
        press("takeMaterial");
        waitIdle();
        EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty() && toasts.last() == c.toasts[i]; }, 8000))
            << i << ": " << toasts.join(u'|').toStdString();
    }
    EXPECT_EQ(consumeMoves().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsumeRepeat,
    ::testing::Values(
        ConsumeRepeatCase{"answer_lost_once", false, 1, false, {QStringLiteral("Material taken from stock (2 articles).")}},
        ConsumeRepeatCase{"answer_lost_for_good", false, -1, false, {QStringLiteral("Material taken from stock (2 articles).")}},
        ConsumeRepeatCase{"answer_lost_until_pressed_again", false, -1, true,
                          {QStringLiteral("Something went wrong. Please try again."), QStringLiteral("Material taken from stock (2 articles).")}},
        ConsumeRepeatCase{"booked_by_a_colleague", true, 0, false, {QStringLiteral("This order's material was already taken from stock.")}}),
    [](const ::testing::TestParamInfo<ConsumeRepeatCase> &info) { return std::string(info.param.name); });

// The need reads the levels of its own articles only, past the row cap.
TEST_F(OrderPageTest, CheckReadsOnlyNeededLevelsPastTheCap) {
    const std::string frame = addArticle("Frame");
    for (int i = 0; i < 6; ++i) addStock(addArticle("Other " + std::to_string(i)), 5);
    for (int i = 0; i < 4; ++i) addStock(frame, 1);  // rows of one article are kept as one level
    backend.setRowCap(2);
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 4}}})});
    backend.clearRequests();
    open(id);
    EXPECT_TRUE(page->shortages().empty());
    bool filtered = false;
    for (const QByteArray &line : backend.requestLines()) {
        if (line.startsWith("GET /rest/v1/stock_levels")) filtered = line.contains("article_id=in.");
    }
    EXPECT_TRUE(filtered);
}

// Only the newest check sets the shortages: a first check that answers after a second one
// cannot set what it found over the second one's answer.
TEST_F(OrderPageTest, LateCheckDoesNotOverrideTheNewest) {
    const std::string frame = addArticle("Frame");
    addStock(frame, 10);
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 4}}})});
    backend.clearRequests();
    backend.server().addFault("GET", "/rest/v1/stock_levels", Fault::delay(700, 1));
    open(id, kOrderWide, Lang::en, false);  // the order is there; its check waits for the levels
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET /rest/v1/stock_levels") == 1; }, 3000));
    EXPECT_TRUE(page->checking());
    (void)page->_checkStock();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET /rest/v1/stock_levels") == 2 && !page->checking(); }, 3000));
    EXPECT_TRUE(page->shortages().empty());
    // The first check is answered now, from a stock that has since gone.
    addStock(frame, -10);
    QTest::qWait(1000);
    EXPECT_TRUE(page->shortages().empty());
}

// A move into cutting waits for a check under way and goes by its result.
TEST_F(OrderPageTest, MoveIntoCuttingWaitsForTheCheck) {
    const std::string frame = addArticle("Frame");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 4}}})});
    setOrder(id, {{"status", "materials"}});
    backend.server().addFault("GET", "/rest/v1/stock_levels", Fault::delay(500, 1));
    open(id, kOrderWide, Lang::en, false);
    ASSERT_TRUE(page->checking());
    press("moveTo");
    EXPECT_TRUE(waitUntil([&] { return screen->dialog() != nullptr; }, 3000));
    EXPECT_TRUE(scanCalls().isEmpty());
}

// A check that failed is run again before a move into cutting decides.
TEST_F(OrderPageTest, MoveIntoCuttingRerunsAFailedCheck) {
    const std::string frame = addArticle("Frame");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setBoms(id, {Json::array({{{"article_id", frame}, {"qty", 4}}})});
    setOrder(id, {{"status", "materials"}});
    backend.server().addFault("GET", "/rest/v1/stock_levels", Fault::respond(500, {{"message", "down"}}, 1));
    open(id);
    EXPECT_TRUE(page->shortages().empty());
    press("moveTo");
    EXPECT_TRUE(waitUntil([&] { return screen->dialog() != nullptr; }, 3000));
    EXPECT_TRUE(scanCalls().isEmpty());
}

// A failed first load shows the error line; "Try again" loads the order.
TEST_F(OrderPageTest, FailedFirstLoadOffersRetry) {
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    backend.server().addFault("GET", "/rest/v1/orders", Fault::respond(500, {{"message", "down"}}, 1));
    page = new OrderPage({.repo = repo,
                          .company = Company(companyId, QStringLiteral("Dritare Sh.p.k."), QStringLiteral("owner"), false),
                          .orderId = id});
    screen = std::make_unique<DialogScreen>(Lang::en, kOrderWide, page);
    ASSERT_TRUE(waitUntil([&] { return findByName<VButton>(page, QStringLiteral("retry")) != nullptr; }, 5000));
    VButton *retry = findByName<VButton>(page, QStringLiteral("retry"));
    EXPECT_EQ(retry->label(), QStringLiteral("Try again"));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    waitIdle();
    EXPECT_NE(button("moveTo"), nullptr);
}

// The three documents go to the save dialog under safe names; the order sheet needs positions.
TEST_F(OrderPageTest, PrintsThroughTheSaveDialog) {
    FakeFiles files;
    files.choose(std::nullopt);
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 2}});
    setOrder(id, {{"number", "P/2026:01"}});
    open(id);
    for (const char *name : {"printCutList", "orderSheet", "printLabels"}) {
        press(name);
        waitIdle();
    }
    ASSERT_EQ(files.requests().size(), 3u);
    for (const auto &request : files.requests()) {
        EXPECT_FALSE(request.name.contains(u'/')) << request.name.toStdString();
        EXPECT_FALSE(request.name.contains(u':')) << request.name.toStdString();
        EXPECT_TRUE(request.bytes.startsWith("%PDF")) << request.name.toStdString();
    }
    EXPECT_TRUE(files.requests()[0].name.startsWith(QStringLiteral("prerja-")));
    EXPECT_TRUE(files.requests()[1].name.startsWith(QStringLiteral("porosia-")));
    EXPECT_TRUE(files.requests()[2].name.startsWith(QStringLiteral("etiketat-")));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(OrderPageTest, OrderWithoutPositions) {
    const QString id = addOrder("Q-1", {});
    open(id);
    EXPECT_FALSE(button("orderSheet")->enabled());
    EXPECT_TRUE(button("printLabels")->enabled());
}

// An order position without a design (the schema allows it) opened as "Something went wrong".
TEST_F(OrderPageTest, APositionWithoutADesignOpensWithoutDrawingOrCutPieces) {
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 2}, {Design::single(800, 800), 1}});
    for (const Json &row : backend.tables().rows(QStringLiteral("order_items"))) {
        if (row.value("order_id", "") == id.toStdString() && row.value("position", "") == "P2") {
            backend.tables().update(QStringLiteral("order_items"), QStringLiteral("id"), row["id"], {{"design", nullptr}});
        }
    }
    open(id);
    ASSERT_TRUE(page->order().has_value());
    EXPECT_EQ(findByName(page, QStringLiteral("loadErrorText")), nullptr);
    ASSERT_EQ(page->items().size(), 2U);
    EXPECT_TRUE(page->items()[0].design.has_value());
    EXPECT_FALSE(page->items()[1].design.has_value());
    auto *card = findByName<UnitCard>(page, QStringLiteral("unitCard-P2"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->summaryText(), QStringLiteral("1 pc · No drawing: this position has no cut pieces or glass."));
    ASSERT_TRUE(page->plan().has_value());
    EXPECT_FALSE(page->plan()->glass().empty());
    for (const GlassLine &line : page->plan()->glass()) EXPECT_EQ(line.position, "P1");
    EXPECT_TRUE(button("orderSheet")->enabled());
    EXPECT_TRUE(button("printLabels")->enabled());
}

struct BannerCase {
    int count;
    const char *text;
};

TEST_F(OrderPageTest, BannerAndDialogTexts) {
    const std::vector<BannerCase> cases{{1, "Stock is short for 1 article: A1"},
                                        {3, "Stock is short for 3 articles: A1, A2, A3"},
                                        {5, "Stock is short for 5 articles: A1, A2, A3…"}};
    for (const BannerCase &c : cases) {
        std::vector<OrderMaterial::Shortage> shortages;
        for (int i = 0; i < c.count; ++i) shortages.push_back({.have = 1, .name = QStringLiteral("A%1").arg(i + 1), .need = 2, .unit = "m"});
        EXPECT_EQ(ShortageBanner::textOf(S(Lang::en), shortages), QString::fromUtf8(c.text));
    }
    const std::vector<std::pair<double, const char *>> quantities{{2.5, "2,50"}, {3.0, "3"}, {1.234, "1,23"}, {7.496, "7,50"}};
    for (const auto &[value, text] : quantities) EXPECT_EQ(OrderMaterial::quantityText(value), QString::fromUtf8(text));
    EXPECT_EQ(ShortageDialog::amounts(S(Lang::en), {.have = 1, .name = "Glass", .need = 2.5, .unit = "m2"}),
              QStringLiteral("need 2,50 · have 1 m²"));
    // One article is one, in every interface language.
    std::vector<OrderMaterial::Shortage> one{{.have = 1, .name = QStringLiteral("A1"), .need = 2, .unit = "m"}};
    EXPECT_EQ(ShortageBanner::textOf(S(Lang::sq), one), QStringLiteral("Mungon material në stok për 1 artikull: A1"));
    EXPECT_EQ(ShortageBanner::textOf(S(Lang::sr), one), QStringLiteral("Nedostaje materijal za 1 artikal: A1"));
    EXPECT_EQ(ShortageDialog::intro(S(Lang::en), 1), QStringLiteral("There is not enough of 1 article for this order:"));
    EXPECT_EQ(ShortageDialog::intro(S(Lang::sq), 1), QStringLiteral("Për këtë porosi nuk ka mjaftueshëm nga 1 artikull:"));
    EXPECT_EQ(ShortageDialog::intro(S(Lang::sr), 3), QStringLiteral("Za ovaj nalog nema dovoljno 3 artikla:"));
    EXPECT_EQ(ShortageDialog::intro(S(Lang::en), 14), QStringLiteral("There is not enough of 14 articles for this order:"));
    EXPECT_EQ(OrderMaterial::takenText(S(Lang::sr), 1), QStringLiteral("Materijal skinut sa zaliha (1 artikal)."));
    EXPECT_EQ(OrderMaterial::takenText(S(Lang::sq), 2), QStringLiteral("Materiali u zbrit nga stoku (2 artikuj)."));
}

// Grabs: each tab, the stepper at four statuses, the banner with 3 and 5 shortages, the dialog
// with 14 (twelve rows and "… +2"), busy, both palettes.
// Production's role has no prices: its order page, read under its own row security, shows the
// positions, the cut list and the glass without an amount in euro, though the quote has prices.
TEST_F(OrderPageTest, ProductionSeesNoPrice) {
    const Json customer = addCustomer("Arben Krasniqi");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 2}, {Design::single(800, 1400), 1}}, customer["id"]);
    addMember(companyId, auth.addUser(QStringLiteral("production@example.com"), QString::fromLatin1(kTestPassword)),
              QStringLiteral("production"));
    Offline::instance().setUserId(signInAs(QStringLiteral("production@example.com")));
    open(id, kOrderWide, Lang::en, true, QStringLiteral("production"));
    ASSERT_EQ(page->order()->id, id.toStdString());
    for (int tab : {0, 1, 2}) {
        auto *tabs = findByName<VSegmentedBase>(page, QStringLiteral("orderTabs"));
        ASSERT_NE(tabs, nullptr);
        auto *segment = findByName<QWidget>(tabs, QStringLiteral("segment-%1").arg(tab));
        ASSERT_NE(segment, nullptr);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
        processEvents();
        for (VLabel *label : page->findChildren<VLabel *>()) {
            if (label->isVisible()) EXPECT_FALSE(label->text().contains(QStringLiteral("€"))) << tab << ": " << label->text().toStdString();
        }
    }
}

TEST_F(OrderPageTest, Grabs) {
    std::vector<std::string> ids;
    Json bom = Json::array();
    for (int i = 0; i < 14; ++i) {
        ids.push_back(addArticle("Profile article " + std::to_string(i + 1), "frame", i % 2 ? "m" : "m2"));
        bom.push_back({{"article_id", ids.back()}, {"qty", 1.25 * (i + 1)}});
    }
    const Json customer = addCustomer("Arben Krasniqi");
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 2}, {Design::single(800, 1400), 1}}, customer["id"]);
    setBoms(id, {bom});
    open(id);
    grabBoth(QStringLiteral("order_page_positions"));
    for (int tab : {1, 2}) {
        auto *tabs = findByName<VSegmentedBase>(page, QStringLiteral("orderTabs"));
        ASSERT_NE(tabs, nullptr);
        auto *segment = findByName<QWidget>(tabs, QStringLiteral("segment-%1").arg(tab));
        ASSERT_NE(segment, nullptr);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
        processEvents();
        EXPECT_EQ(page->tabIndex(), tab);
        grabBoth(tab == 1 ? QStringLiteral("order_page_cut_list") : QStringLiteral("order_page_glass_list"));
    }
    press("takeMaterial");
    waitIdle();
    EXPECT_TRUE(page->shortages().empty());
    screen.reset();
    for (const char *status : {"cutting", "done", "cancelled"}) {
        setOrder(id, {{"status", status}});
        open(id);
        grabBoth(QStringLiteral("order_page_stepper_") + QLatin1String(status));
        screen.reset();
    }
    for (int count : {3, 5, 14}) {
        const QString other = addOrder("Q-" + std::to_string(count), {{Design::single(1000, 1200), 1}});
        Json part = Json::array();
        for (int i = 0; i < count; ++i) part.push_back(bom[i]);
        setBoms(other, {part});
        open(other);
        EXPECT_EQ(page->shortages().size(), static_cast<std::size_t>(count));
        if (count != 14) grabBoth(QStringLiteral("order_page_banner_%1").arg(count));
        if (count == 14) {
            press("moveTo");
            waitIdle();
            tapStage("cutting");
            ASSERT_TRUE(waitUntil([&] { return screen->dialog() != nullptr; }, 3000));
            EXPECT_EQ(screen->dialog()->findChildren<QWidget *>(QStringLiteral("shortageRow")).size(), 12);
            auto *more = findByName<VLabel>(screen->dialog(), QStringLiteral("shortageMore"));
            ASSERT_NE(more, nullptr);
            EXPECT_EQ(more->text(), QStringLiteral("… +2"));
            grabBoth(QStringLiteral("order_page_shortage_dialog"));
            QTest::keyClick(screen->dialog(), Qt::Key_Escape);
            processEvents();
            backend.server().addFault("POST", "/rest/v1/rpc/scan_unit", Fault::hang(1));
            tapStage("materials");
            processEvents();
            EXPECT_TRUE(page->busy());
            grabBoth(QStringLiteral("order_page_busy"));
        }
        screen.reset();
    }
}

} // namespace
} // namespace tesmaro::test
