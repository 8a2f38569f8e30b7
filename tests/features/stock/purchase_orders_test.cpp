// The purchase orders tab against the strict local backend: the list, creating an order through
// the backend's procedure, the detail's actions per status, the line editor, "Add what is low",
// marking as sent and receiving into stock once, also when its answer was lost or another
// computer received the order meanwhile.
#include "core/v_theme_x.h"
#include "features/stock/purchase_detail.h"
#include "server/local/value_sets.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_field_frame.h"
#include "shared/v_paint.h"
#include "tests/features/stock/stock_fixture.h"
#include "tests/support/double_press.h"
#include "tests/support/unchecked_value.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Fixture for the tests below: it seeds rows straight into the backend's tables, drives the screen
// through its widgets, then reads the stored rows back, so a test compares what was kept and not
// just what is shown. A test signs in and opens the page, and an order added behind the screen's
// back shows once it is opened by id or its tab is loaded again.
class PurchaseOrdersTest : public StockScreenTest {
protected:
    // Written straight to the table, so no role or form check applies. Calling it twice with one
    // name makes two suppliers.
    std::string addSupplier(const std::string &name) {
        const std::string id = stockUuid();
        backend.tables().insert(QStringLiteral("suppliers"), {{"id", id}, {"company_id", companyId}, {"name", name}});
        return id;
    }
    // An order as the backend holds it, with lines of (article, qty, received, cost).
    std::string addOrder(const std::string &status, const std::vector<std::tuple<std::optional<CatalogArticle>, double, Json, double>> &lines = {}) {
        // The lines below refer to articles by id, so the articles are stored before the lines go
        // in.
        storeArticles();
        // The first order of a test makes the supplier and later orders share it. A test that
        // needs a company without suppliers must therefore not call this.
        if (supplierId.empty()) supplierId = addSupplier("Profilo Sh.p.k.");
        const std::string id = stockUuid();
        // A status the backend no longer takes is one a store kept from before holds.
        const bool taken = values::kPurchaseOrderStatuses.contains(QString::fromStdString(status));
        // The insert is checked against the allowed statuses, so an unknown one such as "on_hold"
        // goes in as "draft" first and is overwritten past the check right after.
        backend.tables().insert(QStringLiteral("purchase_orders"),
                                {{"id", id}, {"company_id", companyId}, {"supplier_id", supplierId}, {"status", taken ? status : "draft"}});
        if (!taken) holdUncheckedValue(backend.tables(), QStringLiteral("purchase_orders"), Json(id), "status", status);
        // An empty article makes a loose line: article_id is null and the unit is "pcs". The
        // received quantity is passed as Json so that null (nothing received yet) stays distinct
        // from a number.
        for (const auto &[article, qty, received, cost] : lines) {
            backend.tables().insert(
                QStringLiteral("purchase_order_lines"),
                {{"company_id", companyId},
                 {"po_id", id},
                 {"article_id", article ? Json(article->id) : Json()},
                 {"description", article ? article->code + " · " + article->name : std::string("Loose line")},
                 {"qty", qty},
                 {"unit", article ? article->unit : std::string("pcs")},
                 {"unit_cost", cost},
                 {"received_qty", received}});
        }
        return id;
    }
    // Opens by id without going through the list, so it also works for an id that no order has. On
    // return the page is idle: either the detail or the load error is up.
    void openOrder(const std::string &id) {
        page->setOpenOrder(QString::fromStdString(id));
        processEvents();
        waitIdle();
    }
    // Null while no order detail is shown, which the tests use to tell the list from an open
    // order.
    [[nodiscard]] PurchaseDetail *detail() const { return shown<PurchaseDetail>(QStringLiteral("orderDetail")); }
    [[nodiscard]] VButton *button(const char *name) const { return shown<VButton>(QString::fromUtf8(name)); }
    // Names the order actions on show, in this fixed order and not by their place on screen. An
    // expected list must keep the same order, or the comparison fails although the right buttons
    // are there.
    [[nodiscard]] std::vector<std::string> buttons() const {
        std::vector<std::string> out;
        for (const char *name : {"addLine", "suggest", "markSent", "receive"}) {
            if (button(name) != nullptr) out.emplace_back(name);
        }
        return out;
    }
    [[nodiscard]] std::vector<Json> linesOf(const std::string &order) {
        std::vector<Json> out;
        for (const Json &row : stored("purchase_order_lines")) {
            if (row.value("po_id", "") == order) out.push_back(row);
        }
        return out;
    }
    // Gives a null Json when the order is not stored. Reading a number such as the total from that
    // throws, so an absent order fails the test instead of counting as 0.
    [[nodiscard]] Json orderRow(const std::string &id) {
        for (const Json &row : stored("purchase_orders")) {
            if (row.value("id", "") == id) return row;
        }
        return {};
    }
    // Adds up the goods this order brought into stock. The default for po_id is a Json and not a
    // string because a move outside an order may hold null there, and converting null to a string
    // would throw.
    [[nodiscard]] double booked(const std::string &order) {
        double sum = 0;
        for (const Json &move : stored("stock_moves")) {
            if (move.value("po_id", Json()) == order && move.value("kind", "") == "purchase") sum += move.at("qty").get<double>();
        }
        return sum;
    }
    // Counts moves of whatever kind, unlike booked(), so a booking under another kind or with a
    // quantity of 0 is noticed too.
    [[nodiscard]] int movesOf(const std::string &order) {
        int count = 0;
        for (const Json &move : stored("stock_moves")) count += move.value("po_id", Json()) == order ? 1 : 0;
        return count;
    }
    // Clicks and handles pending events but does not wait for the backend; callers wait for a
    // toast or for idle. A failed ASSERT here leaves this helper and not the calling test, which
    // runs on.
    void press(const char *name) {
        VButton *b = button(name);
        ASSERT_NE(b, nullptr) << name;
        click(b);
        processEvents();
    }

    // Empty until the first addOrder() of the test.
    std::string supplierId;
};

// One order state with what the detail must show for it. The buttons are listed in the order
// buttons() gives them, and the chip is compared by its label.
struct MatrixCase {
    const char *status;
    bool lines;
    std::vector<std::string> buttons;
    const char *chip;
};

// GoogleTest finds this by its name and prints the case readably, for example "sent with lines",
// in place of the struct's raw bytes.
void PrintTo(const MatrixCase &c, std::ostream *os) { *os << c.status << (c.lines ? " with lines" : " empty"); }

class PurchaseMatrix : public PurchaseOrdersTest, public ::testing::WithParamInterface<MatrixCase> {};

// Checks both ways into a change: the action buttons and the rows that open the line editor. Both
// must close together once an order can no longer be changed.
TEST_P(PurchaseMatrix, ButtonsAndTappableRowsFollowTheStatus) {
    const MatrixCase &c = GetParam();
    signInAs("accountant");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs", 2.0, 3.0);
    std::vector<std::tuple<std::optional<CatalogArticle>, double, Json, double>> lines;
    if (c.lines) lines.emplace_back(a, 4, nullptr, 3.0);
    open();
    const std::string id = addOrder(c.status, lines);
    openOrder(id);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(buttons(), c.buttons);
    EXPECT_EQ(requireByName<VChip>(detail(), QStringLiteral("orderChip"))->label(), QString::fromLatin1(c.chip));
    // The button for a new order belongs to the list and must not stay up over an open order.
    EXPECT_EQ(findByName(page, QStringLiteral("new")), nullptr);
    // An order without lines shows a note in place of the table, so there are no rows to tap and
    // the case ends here.
    if (!c.lines) {
        EXPECT_NE(findByName(detail(), QStringLiteral("orderEmpty")), nullptr);
        return;
    }
    VTable *t = table("linesTable");
    ASSERT_NE(t, nullptr);
    // Judged by the stored status and not by the chip: "on_hold" is labelled "Draft" and yet its
    // rows must stay closed.
    const bool changeable = std::string(c.status) == "draft" || std::string(c.status) == "sent";
    EXPECT_EQ(t->tappable(), changeable);
    // Tapped for locked orders as well: a row that merely looks inactive but still opens the
    // editor would fail here.
    tapRow(t, 0);
    EXPECT_EQ(screen->dialog() != nullptr, changeable);
    if (screen->dialog() != nullptr) pressInDialog("cancel");
}

// "markSent" needs a draft with a line, and "receive" needs a line on a draft or sent order.
// Adding lines works on both, even when empty. The last case holds a status the backend does not
// take: it reads as "Draft" but offers no action.
INSTANTIATE_TEST_SUITE_P(
    Purchase, PurchaseMatrix,
    ::testing::Values(MatrixCase{"draft", false, {"addLine", "suggest"}, "Draft"},
                      MatrixCase{"draft", true, {"addLine", "suggest", "markSent", "receive"}, "Draft"},
                      MatrixCase{"sent", true, {"addLine", "suggest", "receive"}, "Sent"},
                      MatrixCase{"sent", false, {"addLine", "suggest"}, "Sent"},
                      MatrixCase{"partial", true, {}, "Partial"}, MatrixCase{"received", true, {}, "Received"},
                      MatrixCase{"cancelled", true, {}, "Cancelled"}, MatrixCase{"on_hold", true, {}, "Draft"}));

TEST_F(PurchaseOrdersTest, TheListShowsOrdersNewestFirstAndATapOpensOne) {
    signInAs("owner");
    open();
    selectStrip(2);
    EXPECT_NE(findByName(page, QStringLiteral("ordersEmpty")), nullptr);
    EXPECT_NE(findByName(page, QStringLiteral("new")), nullptr);
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs", 2.0, 3.0);
    const std::string first = addOrder("draft", {{a, 2, nullptr, 1.5}});
    const std::string second = addOrder("sent");
    // addOrder() writes no total, so it is set by hand to fit the line: 2 x 1.5 = 3.
    backend.tables().update(QStringLiteral("purchase_orders"), QStringLiteral("id"), Json(first), Json{{"total", 3}});
    // The orders went into the tables behind the screen's back. Leaving the tab and coming back
    // makes the list load them.
    page->selectTab(StockPage::Stock);
    waitIdle();
    selectStrip(2);
    VTable *t = table("ordersTable");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 2);
    // Newest first puts the second order in row 0, so row 1 must open the first one.
    tapRow(t, 1);
    waitIdle();
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->data().order.value("id", ""), first);
    EXPECT_EQ(findByName(page, QStringLiteral("new")), nullptr);
    // Back shows the list again; choosing a tab closes an open order too.
    press("back");
    waitIdle();
    EXPECT_EQ(detail(), nullptr);
    EXPECT_NE(table("ordersTable"), nullptr);
    openOrder(second);
    page->selectTab(StockPage::Suppliers);
    waitIdle();
    EXPECT_FALSE(page->openOrder().has_value());
}

// No supplier is seeded, so the press must end before the dialog and before the backend's
// procedure is called.
TEST_F(PurchaseOrdersTest, CreatingWithoutASupplierLandsOnTheSuppliersTab) {
    signInAs("accountant");
    open();
    selectStrip(2);
    clickByName(page, QStringLiteral("new"));
    EXPECT_EQ(nextToast(), QStringLiteral("Add a supplier first."));
    EXPECT_EQ(page->tab(), StockPage::Suppliers);
    EXPECT_EQ(screen->dialog(), nullptr);
    EXPECT_TRUE(purchases.calls().empty());
}

TEST_F(PurchaseOrdersTest, CreatingMakesADraftOfTheCompanyAndOpensIt) {
    signInAs("accountant");
    // Added in reverse alphabetical order, so that picking option 0 below gets "Alumin" only if
    // the choices are sorted by name.
    addSupplier("Xhami Plus");
    const std::string chosen = addSupplier("Alumin");
    open();
    selectStrip(2);
    clickByName(page, QStringLiteral("emptyAdd"));
    (void)waitUntil([this] { return screen->dialog() != nullptr; }, 5000);
    ASSERT_NE(screen->dialog(), nullptr);
    // Saving without a supplier must leave the dialog open with an error, as the pick that follows
    // uses the same dialog.
    pressInDialog("save");
    EXPECT_FALSE(formError().isEmpty());
    pick("supplier_id", 0); // suppliers by name: "Alumin" first
    pressInDialog("save");
    (void)waitUntil([this] { return detail() != nullptr; }, 8000);
    waitIdle();
    // A single call also shows that the refused save above sent nothing.
    ASSERT_EQ(purchases.calls().size(), 1u);
    Json call = purchases.calls()[0];
    ASSERT_TRUE(call.value("p_id", Json()).is_string());
    ASSERT_NE(detail(), nullptr);
    const Json order = detail()->data().order;
    // The id is chosen on this side and sent as p_id, and the order takes it over. This is what
    // lets a repeated call be recognised as the same order.
    EXPECT_EQ(order.value("id", Json()), call["p_id"]);
    // The id differs on each run. With it removed from the copy, the rest can be compared as a
    // whole, which also fails on an argument too many.
    call.erase("p_id");
    EXPECT_EQ(call, (Json{{"p_company", companyId}, {"p_supplier", chosen}}));
    EXPECT_EQ(order.value("status", ""), "draft");
    EXPECT_EQ(order.value("company_id", ""), companyId);
    EXPECT_EQ(order.value("number", ""), "PO-0001");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"addLine", "suggest"}));
    EXPECT_EQ(shownToasts.size(), 0u);
}

TEST_F(PurchaseOrdersTest, AnOrderWhoseAnswerIsLostIsMadeOnce) {
    signInAs("owner");
    addSupplier("Alumin");
    open();
    selectStrip(2);
    // The backend makes the order and the answer is lost (the network stack sends no procedure
    // again on its own): the call goes again with the same id.
    backend.fault("POST", "/rest/v1/rpc/create_purchase_order", Fault::lose(1));
    clickByName(page, QStringLiteral("emptyAdd"));
    (void)waitUntil([this] { return screen->dialog() != nullptr; }, 5000);
    ASSERT_NE(screen->dialog(), nullptr);
    pick("supplier_id", 0);
    pressInDialog("save");
    (void)waitUntil([this] { return detail() != nullptr; }, 8000);
    waitIdle();
    // At least two, since the first answer is lost and must lead to another call. The exact number
    // is left open; what counts is that the calls are equal and leave one row.
    ASSERT_GE(purchases.calls().size(), 2u);
    for (const Json &call : purchases.calls()) EXPECT_EQ(call, purchases.calls()[0]);
    ASSERT_EQ(stored("purchase_orders").size(), 1u);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->data().order.value("number", ""), "PO-0001");
    EXPECT_EQ(shownToasts.size(), 0u);
}

// Every answer of a press is lost (the call's own resend too): the press fails, and the order it
// made is the one the user's next press for that supplier opens. A press after that makes a new one.
TEST_F(PurchaseOrdersTest, APressWhoseAnswersAreAllLostMakesNoSecondOrderOnTheNextPress) {
    signInAs("owner");
    addSupplier("Alumin");
    open();
    selectStrip(2);
    backend.fault("POST", "/rest/v1/rpc/create_purchase_order", Fault::lose(3));
    // Hides the fixture's press() within this test. It goes through the whole dialog and waits
    // until the dialog is closed and the tab is no longer busy, as a failed press opens no detail
    // to wait for.
    const auto press = [this] {
        clickByName(page, QStringLiteral("new"));
        (void)waitUntil([this] { return screen->dialog() != nullptr; }, 5000);
        ASSERT_NE(screen->dialog(), nullptr);
        pick("supplier_id", 0);
        pressInDialog("save");
        (void)waitUntil([this] { return screen->dialog() == nullptr && !page->busy(StockPage::PurchaseOrders); }, 8000);
        waitIdle();
    };
    press();
    ASSERT_EQ(detail(), nullptr);
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    // The user was told that it failed, yet the order is there. Its id is kept to compare with
    // what the next presses open.
    ASSERT_EQ(stored("purchase_orders").size(), 1u);
    const std::string made = stored("purchase_orders")[0].value("id", "");

    // Pressed again: as many answers as the backend lets through, still that one order, opened.
    while (detail() == nullptr && purchases.calls().size() < 8) press();
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->data().order.value("id", Json()), made);
    ASSERT_EQ(stored("purchase_orders").size(), 1u);
    // One id across separate presses is what keeps the backend at one order. A fresh id for each
    // press would have made a second.
    for (const Json &call : purchases.calls()) EXPECT_EQ(call["p_id"], made);

    // Answered, the press is done: the next one is a new order.
    page->setOpenOrder(std::nullopt);
    waitIdle();
    press();
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(stored("purchase_orders").size(), 2u);
    EXPECT_NE(detail()->data().order.value("id", Json()), made);
}

// Calls the procedure directly, past the screen, so the refusal has to come from the backend. The
// supplier exists and is of the right company, which leaves the role as the reason.
TEST_F(PurchaseOrdersTest, TheProcedureIsForTheCostRolesOfTheCompanyOnly) {
    signInAs("production");
    const std::string supplier = addSupplier("Alumin");
    EXPECT_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_purchase_order"),
                                             Json{{"p_id", stockUuid()}, {"p_company", companyId}, {"p_supplier", supplier}})),
                 std::exception);
    EXPECT_TRUE(stored("purchase_orders").empty());
    // The tables are closed to that role too.
    EXPECT_TRUE(awaitTask(repo.rows(QStringLiteral("suppliers"))).empty());
}

// The caller is an owner and the supplier exists, so its company is the only thing wrong with the
// call.
TEST_F(PurchaseOrdersTest, TheProcedureRefusesASupplierOfAnotherCompany) {
    signInAs("owner");
    const std::string other = stockUuid();
    backend.tables().insert(QStringLiteral("companies"), {{"id", other}, {"name", "Other"}});
    const std::string foreign = stockUuid();
    backend.tables().insert(QStringLiteral("suppliers"), {{"id", foreign}, {"company_id", other}, {"name", "Theirs"}});
    EXPECT_THROW(awaitTask(repo.rpc<QString>(QStringLiteral("create_purchase_order"),
                                             Json{{"p_id", stockUuid()}, {"p_company", companyId}, {"p_supplier", foreign}})),
                 std::exception);
    EXPECT_TRUE(stored("purchase_orders").empty());
}

TEST_F(PurchaseOrdersTest, TheLineEditorWritesLinesAndTheTotal) {
    signInAs("owner");
    // The two articles differ in their purchase price: none for the first, 4.5 for the second. The
    // editor's price is left empty at first, so these decide the cost of the new lines.
    const CatalogArticle noCost = addArticle("A", "Handle", "handle", "pcs");
    const CatalogArticle priced = addArticle("B", "Profile", "frame", "m", std::nullopt, 4.5);
    addArticle("S", "Service", "other", "pcs", 3.0, 10.0);
    open();
    const std::string id = addOrder("draft");
    openOrder(id);
    press("addLine");
    ASSERT_NE(screen->dialog(), nullptr);
    // Articles of kind "other" are not offered.
    EXPECT_EQ(findByName(screen->top(), QStringLiteral("option-2")), nullptr);
    pressInDialog("cancel");
    // The same article is added twice on purpose: it must give two lines of 3 and not one merged
    // line of 6.
    for (int round = 0; round < 2; ++round) {
        press("addLine");
        pick("article_id", 0);
        typeField("qty", QStringLiteral("3"));
        pressInDialog("save");
        EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    }
    press("addLine");
    pick("article_id", 1);
    typeField("qty", QStringLiteral("2"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    std::vector<Json> lines = linesOf(id);
    ASSERT_EQ(lines.size(), 3u);
    int sameArticle = 0;
    for (const Json &line : lines) {
        if (line["article_id"] == noCost.id) {
            ++sameArticle;
            // An article without a price gives a cost of 0 and not null, so the line can still be
            // counted in the total.
            EXPECT_EQ(line["unit_cost"], 0);
            EXPECT_EQ(line["description"], "A · Handle");
        } else {
            EXPECT_EQ(line["unit_cost"], 4.5);
            EXPECT_EQ(line["unit"], "m");
        }
    }
    EXPECT_EQ(sameArticle, 2);
    // Two lines of 3 x 0 and one of 2 x 4.5 make 9.
    EXPECT_DOUBLE_EQ(orderRow(id)["total"].get<double>(), 9.0);
    // Changing a line with a price of its own, then deleting one.
    VTable *t = table("linesTable");
    ASSERT_NE(t, nullptr);
    tapRow(t, 2); // "B · Profile" sorts last
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("unit_cost", QStringLiteral("5"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    // The price typed on the line replaces the article's 4.5 for this line: 2 x 5 = 10.
    EXPECT_DOUBLE_EQ(orderRow(id)["total"].get<double>(), 10.0);
    tapRow(table("linesTable"), 2);
    ASSERT_NE(screen->dialog(), nullptr);
    pressInDialog("delete");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(linesOf(id).size(), 2u);
    // The two lines left cost 0 each, so deleting must bring the total down from 10 to 0 and not
    // leave the old sum.
    EXPECT_DOUBLE_EQ(orderRow(id)["total"].get<double>(), 0.0);
    (void)priced;
}

// Nothing is ordered by 0 or less, so the form says it before anything is sent; a quantity the
// backend refuses (a billion) is said in words, as trying again cannot help.
TEST_F(PurchaseOrdersTest, TheLineEditorRefusesAQuantityOfZeroOrLessAndSaysARefusedOne) {
    signInAs("owner");
    addArticle("A", "Handle", "handle", "pcs");
    open();
    const std::string id = addOrder("draft");
    openOrder(id);
    // Zero is tried beside a negative number because it is the boundary: the quantity has to be
    // above it. After each refusal the dialog is still open and must be cancelled before the next
    // round.
    for (const char *quantity : {"0", "-2"}) {
        press("addLine");
        pick("article_id", 0);
        typeField("qty", QString::fromLatin1(quantity));
        pressInDialog("save");
        ASSERT_NE(screen->dialog(), nullptr) << quantity;
        EXPECT_EQ(formError(), QStringLiteral("Quantity must be above zero.")) << quantity;
        pressInDialog("cancel");
    }
    EXPECT_TRUE(linesOf(id).empty());
    press("addLine");
    pick("article_id", 0);
    // The form accepts this quantity since it is above zero, so the refusal comes from the backend
    // and shows as a toast, with no line stored.
    typeField("qty", QStringLiteral("1000000000"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("A value is outside what is allowed. Check the quantities and amounts."));
    EXPECT_TRUE(linesOf(id).empty());
}

// "Purchase price (empty = from cat…" ran on into its "€": the caption at rest now stops short of
// the unit, so the gap before it stays clear.
TEST_F(PurchaseOrdersTest, ThePriceCaptionStopsShortOfItsEuroSign) {
    signInAs("owner");
    addArticle("A", "Handle", "handle", "pcs");
    open();
    openOrder(addOrder("draft"));
    press("addLine");
    ASSERT_NE(screen->dialog(), nullptr);
    auto *price = requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-unit_cost"));
    ASSERT_NE(price, nullptr);
    // The caption rests inside the field only while the field is empty; with a text in it the
    // check below would look at something else.
    ASSERT_TRUE(price->text().isEmpty());
    const QImage shot = price->grab().toImage();
    const double dpr = shot.devicePixelRatio();
    const QRect box = price->fieldBox();
    const int euro = static_cast<int>(std::ceil(VPaint::textWidth(VText::numS, QStringLiteral("€"))));
    // The left edge of the unit: from the right end of the box, the padding and the unit's width
    // are taken off. The width is rounded up so that no part of the sign reaches into the strip
    // checked here.
    const int gapRight = box.right() - VFieldFrame::kPaddingX - euro;
    const QColor ground = VThemeX::v().surface;
    int ink = 0;
    // Looks at the 5 columns before the unit and 13 rows around the middle of the box, 65 points
    // in all, where a caption that is too long would leave ink.
    for (int x = gapRight - 5; x < gapRight; ++x) {
        for (int y = box.center().y() - 6; y <= box.center().y() + 6; ++y) {
            // The positions are in logical pixels and the image is in device pixels. At a ratio of
            // 2, x = 100 is read at 200.
            const QColor c = shot.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
            // The differences of the three channels are summed and small ones are let pass: 10 in
            // each gives 30 and counts as ground, 15 in each gives 45 and counts as ink.
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 40) ++ink;
        }
    }
    EXPECT_EQ(ink, 0);
    pressInDialog("cancel");
}

// The quantities expected are twice the minimum less the stock: 2 x 10.1 - 3.2 = 17 and 2 x 4 - 0
// = 8. An article exactly at its minimum, one with a negative minimum and one with none are left
// out, even where the stock is below the negative one.
TEST_F(PurchaseOrdersTest, AddWhatIsLowSkipsWhatIsOnTheOrderAndOrdersOnDecimals) {
    signInAs("owner");
    const CatalogArticle onOrder = addArticle("A", "On order", "handle", "pcs", 50.0, 1.0);
    const CatalogArticle decimal = addArticle("B", "Decimal", "frame", "m", 10.1, 2.0);
    const CatalogArticle service = addArticle("C", "Service kept low", "other", "pcs", 4.0, 3.0);
    const CatalogArticle fine = addArticle("D", "Fine", "hinge", "pcs", 2.0);
    const CatalogArticle negative = addArticle("E", "Negative minimum", "hinge", "pcs", -5.0);
    // In binary floating point 2 x 2.2 - 1.4 gives 3.0000000000000004. Rounding that up would
    // order 4, so this article shows that the noise is removed first.
    const CatalogArticle noisy = addArticle("G", "Noisy", "glass", "m2", 2.2, 1.0);
    const CatalogArticle noMinimum = addArticle("F", "No minimum", "hinge", "pcs");
    addMove(decimal, 3.2);
    addMove(fine, 2);
    addMove(negative, -6, "consume");
    addMove(noisy, 1.4);
    open();
    // Far below its minimum of 50 but already on the order with 1: the line must stay as it is and
    // not be topped up.
    const std::string id = addOrder("sent", {{onOrder, 1, nullptr, 1.0}});
    openOrder(id);
    press("suggest");
    EXPECT_EQ(nextToast(), QStringLiteral("Articles below minimum were added."));
    std::map<std::string, double> qty;
    // Summed by article, so a second line for an article would show as a larger quantity.
    for (const Json &line : linesOf(id)) qty[line["article_id"].get<std::string>()] += line["qty"].get<double>();
    // Checked before the lookups below, because reading an absent key with [] would add it to the
    // map. For the same reason the articles that must be absent are tested with count().
    EXPECT_EQ(qty.size(), 4u);
    EXPECT_EQ(qty[noisy.id], 3.0);
    EXPECT_EQ(qty[onOrder.id], 1.0);
    EXPECT_EQ(qty[decimal.id], 17.0);
    EXPECT_EQ(qty[service.id], 8.0);
    EXPECT_EQ(qty.count(negative.id), 0u);
    EXPECT_EQ(qty.count(noMinimum.id), 0u);
    // 1 + 34 + 24 + 3 = 62, with the line that was there before included.
    EXPECT_DOUBLE_EQ(orderRow(id)["total"].get<double>(), 1 + 17 * 2.0 + 8 * 3.0 + 3 * 1.0);
    // Nothing left to add: the action fails and nothing reloads.
    const int reloads = page->reloadCounter();
    press("suggest");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(page->reloadCounter(), reloads);
    EXPECT_EQ(linesOf(id).size(), 4u);
}

TEST_F(PurchaseOrdersTest, AddWhatIsLowAgainAfterAStopAddsNoArticleTwice) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "First", "handle", "pcs", 5.0, 1.0);
    const CatalogArticle b = addArticle("B", "Second", "hinge", "pcs", 3.0, 1.0);
    open();
    const std::string id = addOrder("draft");
    openOrder(id);
    // The first line is stored, the second insert fails.
    int posts = 0;
    backend.server().setObserver([&posts, this](const LoggedRequest &logged) {
        // The count goes up only for inserts of lines, as the tests before it stop the evaluation
        // for other requests. The fault is set once, at the first such insert.
        if (logged.request.method == "POST" && logged.request.path() == "/rest/v1/purchase_order_lines" && ++posts == 1) {
            backend.fault("POST", "/rest/v1/purchase_order_lines", Fault::respond(500, {{"code", "57014"}, {"message", "timeout"}}, 3));
        }
    });
    press("suggest");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    // The observer holds a reference to the local counter, so it is removed before the test can
    // end.
    backend.server().setObserver({});
    EXPECT_EQ(linesOf(id).size(), 1u);
    // What is left of the fault must go, or the second press could fail as well.
    backend.server().clearFaults();
    press("suggest");
    EXPECT_EQ(nextToast(), QStringLiteral("Articles below minimum were added."));
    std::map<std::string, int> count;
    for (const Json &line : linesOf(id)) ++count[line["article_id"].get<std::string>()];
    EXPECT_EQ(count[a.id], 1);
    EXPECT_EQ(count[b.id], 1);
    // With no stock the quantities are 2 x 5 and 2 x 3 at a price of 1. The 16 is reached only if
    // the line stored by the failed press is counted along with the new one.
    EXPECT_DOUBLE_EQ(orderRow(id)["total"].get<double>(), 10 + 6);
}

TEST_F(PurchaseOrdersTest, MarkAsSentWritesTheStatus) {
    signInAs("accountant");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs");
    open();
    const std::string id = addOrder("draft", {{a, 1, nullptr, 1.0}});
    openOrder(id);
    press("markSent");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(orderRow(id)["status"], "sent");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"addLine", "suggest", "receive"}));
}

// Marked as sent, the order's actions close up: "Add what is low" takes the place of "Mark as
// sent" under the pointer. The second press of a double press on "Mark as sent" adds nothing.
TEST_F(PurchaseOrdersTest, ADoublePressOnMarkAsSentAddsNothingToTheSentOrder) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs");
    // Below its minimum and not on the order, so "Add what is low" would have something to add if
    // the second press reached it. Without this article the test could not fail.
    const CatalogArticle low = addArticle("L", "Low", "hinge", "pcs", 4.0, 1.0);
    open(1048);
    const std::string id = addOrder("draft", {{a, 1, nullptr, 1.0}});
    openOrder(id);
    VButton *markSent = button("markSent");
    ASSERT_NE(markSent, nullptr);
    QWidget *window = screen->scope.get();
    // Kept in window coordinates before the first press, because the button itself is gone when
    // the second one comes.
    const QPoint at = markSent->mapTo(window, markSent->rect().center());
    doublePress(window, at, [&] {
        // Waits until the other button really lies under the pointer. Otherwise the second press
        // could hit empty ground and the test would pass without testing anything.
        ASSERT_TRUE(waitUntil([&] {
            VButton *suggest = button("suggest");
            return button("markSent") == nullptr && suggest != nullptr && suggest->isVisible() &&
                   QRect(suggest->mapTo(window, QPoint(0, 0)), suggest->size()).contains(at);
        }, 5000));
    });
    // Gives a press that was wrongly accepted the time to store its line before the rows are read.
    QTest::qWait(300);
    waitIdle();
    EXPECT_EQ(orderRow(id)["status"], "sent");
    EXPECT_EQ(linesOf(id).size(), 1u);
    (void)low;
}

TEST_F(PurchaseOrdersTest, ReceivingBooksWhatIsOpenAndClosesTheOrder) {
    const QString user = signInAs("accountant");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs");
    const CatalogArticle b = addArticle("B", "Profile", "frame", "m");
    open();
    // One line of each kind: partly received (10 with 4 in, so 6 open), not received at all (2.5
    // open) and a loose line without an article, which has no stock to go into.
    const std::string id = addOrder("sent", {{a, 10, 4, 1.0}, {b, 2.5, nullptr, 2.0}, {std::nullopt, 3, nullptr, 1.0}});
    const std::string number = orderRow(id)["number"].get<std::string>();
    openOrder(id);
    press("receive");
    EXPECT_EQ(nextToast(), QStringLiteral("Goods received and stock increased."));
    EXPECT_EQ(orderRow(id)["status"], "received");
    std::map<std::string, Json> moves;
    // Keyed by article, so a second move for one article would replace the first here. For the
    // first article the stock level checked below would then give it away.
    for (const Json &move : stored("stock_moves")) moves[move["article_id"].get<std::string>()] = move;
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[a.id]["qty"], 6);
    EXPECT_EQ(moves[a.id]["kind"], "purchase");
    EXPECT_EQ(moves[a.id]["note"], number);
    EXPECT_EQ(moves[a.id]["actor"], user.toStdString());
    EXPECT_EQ(moves[b.id]["qty"], 2.5);
    // The 4 received earlier were set on the line without a move, so the level holds just the 6
    // booked now.
    EXPECT_DOUBLE_EQ(storedLevel(a), 6);
    for (const Json &line : linesOf(id)) {
        if (line["article_id"].is_null()) {
            // The loose line keeps null although the order is closed, as nothing was booked for
            // it.
            EXPECT_TRUE(line["received_qty"].is_null());
        } else {
            EXPECT_EQ(line["received_qty"], line["qty"]);
        }
    }
    EXPECT_TRUE(buttons().empty());
}

// With 5 of 5 received there is nothing open, so a move of 0 must not be written; the order is
// closed all the same. It also shows that a draft can be received without being marked as sent.
TEST_F(PurchaseOrdersTest, ReceivingAnOrderWhoseLinesAreAllReceivedWritesNoMove) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs");
    open();
    const std::string id = addOrder("draft", {{a, 5, 5, 1.0}});
    openOrder(id);
    press("receive");
    EXPECT_EQ(nextToast(), QStringLiteral("Goods received and stock increased."));
    EXPECT_EQ(movesOf(id), 0);
    EXPECT_EQ(orderRow(id)["status"], "received");
}

TEST_F(PurchaseOrdersTest, AReceiptWhoseAnswerIsLostIsBookedOnce) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs");
    const CatalogArticle b = addArticle("B", "Profile", "frame", "m");
    open();
    const std::string id = addOrder("sent", {{a, 5, nullptr, 1.0}, {b, 2, nullptr, 1.0}});
    openOrder(id);
    // The backend receives the goods; the answer does not come back, and the screen asks again.
    backend.fault("POST", "/rest/v1/rpc/receive_purchase_order", Fault::lose(1));
    press("receive");
    EXPECT_EQ(nextToast(), QStringLiteral("Goods received and stock increased."));
    // Two requests reached the backend and the first had already booked the goods. The sums below
    // would be 14, 10 and 4 if the repeat were booked too.
    EXPECT_EQ(purchases.receipts().size(), 2u);
    EXPECT_DOUBLE_EQ(booked(id), 5 + 2);
    EXPECT_DOUBLE_EQ(storedLevel(a), 5);
    EXPECT_DOUBLE_EQ(storedLevel(b), 2);
    EXPECT_EQ(orderRow(id)["status"], "received");
}

TEST_F(PurchaseOrdersTest, AnOrderReceivedOnAnotherComputerMeanwhileIsNotBookedAgain) {
    signInAs("accountant");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs");
    open();
    const std::string id = addOrder("sent", {{a, 20, nullptr, 1.0}});
    openOrder(id);
    // The owner receives the order on another computer while this one's receipt is on its way.
    const QString owner = auth.addUser(QStringLiteral("owner@dritare.test"), QStringLiteral("password-1"));
    backend.tables().insert(QStringLiteral("memberships"),
                            {{"company_id", companyId}, {"user_id", owner.toStdString()}, {"role", "owner"}, {"is_active", true}});
    // Built by hand so that it can be given to the tables directly further down. It thus skips the
    // server and the delay set there for the screen's own request.
    HttpRequest elsewhere;
    elsewhere.method = "POST";
    elsewhere.target = "/rest/v1/rpc/receive_purchase_order";
    elsewhere.headers = {{"apikey", BackendServer::kKey},
                         {"Authorization", "Bearer " + auth.sessionFor(QStringLiteral("owner@dritare.test")).accessToken.toUtf8()},
                         {"Content-Type", "application/json"}};
    // Its receipt id is a new one, so this is a second receipt and not a repeat of the screen's.
    // The backend has to notice by the order itself that the goods are in.
    elsewhere.body = QByteArray::fromStdString(Json{{"p_id", stockUuid()}, {"p_order", id}}.dump());
    backend.clearRequests();
    backend.fault("POST", "/rest/v1/", Fault::delay(300));
    press("receive");
    // The other receipt must fall between this one's request and its answer, so the test waits
    // until the request is logged as pending.
    ASSERT_TRUE(waitUntil([&] {
        for (const LoggedRequest &r : writes()) {
            if (r.request.method == "POST" && r.state == LoggedRequest::State::Pending) return true;
        }
        return false;
    }, 5000));
    ASSERT_EQ(backend.tables().handle(elsewhere, Caller::user(owner)).status, 200);
    // The user of this computer gets the normal success message although the goods may have been
    // booked by the other receipt; the stock must be 20 and not 40.
    EXPECT_EQ(nextToast(), QStringLiteral("Goods received and stock increased."));
    EXPECT_DOUBLE_EQ(booked(id), 20);
    EXPECT_DOUBLE_EQ(storedLevel(a), 20);
}

// A button to press twice and an order status in which it is shown.
struct DoubleCase {
    const char *button;
    const char *status;
};

void PrintTo(const DoubleCase &c, std::ostream *os) { *os << c.button; }

class PurchaseDoublePress : public PurchaseOrdersTest, public ::testing::WithParamInterface<DoubleCase> {};

// The fixture order has one line of 3 for the first article; the second article is low and not on
// the order, so "suggest" has exactly one line to add.
TEST_P(PurchaseDoublePress, RunsOnce) {
    const DoubleCase &c = GetParam();
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle", "handle", "pcs", 5.0, 1.0);
    const CatalogArticle low = addArticle("L", "Low", "hinge", "pcs", 4.0, 1.0);
    open();
    const std::string id = addOrder(c.status, {{a, 3, nullptr, 1.0}});
    openOrder(id);
    // Drops the requests made while opening, so that the counts below cover the presses alone.
    backend.clearRequests();
    // Every write is slow: the second press comes while the first runs.
    backend.fault("POST", "/rest/v1/", Fault::delay(300));
    backend.fault("PATCH", "/rest/v1/", Fault::delay(300));
    VButton *b = button(c.button);
    ASSERT_NE(b, nullptr);
    click(b);
    processEvents();
    // The first press may already have hidden the button, and then there is nothing left for a
    // user to press a second time.
    if (b->isVisible()) {
        click(b);
        processEvents();
    }
    (void)nextToast();
    // The first toast was taken just before. Another one within this time would mean that the
    // action ran twice.
    EXPECT_EQ(nextToast(1500), QString());
    int posts = 0;
    int orderPatches = 0;
    for (const LoggedRequest &r : writes()) {
        if (r.request.method == "POST") ++posts;
        if (r.request.method == "PATCH" && r.request.path() == "/rest/v1/purchase_orders") ++orderPatches;
    }
    const std::string which = c.button;
    if (which == "receive") {
        EXPECT_EQ(posts, 1);
        EXPECT_DOUBLE_EQ(booked(id), 3);
    } else if (which == "suggest") {
        // The first article is below its minimum too, but it is on the order already. One insert
        // and two lines in all are therefore right.
        EXPECT_EQ(posts, 1);
        EXPECT_EQ(linesOf(id).size(), 2u);
    } else {
        // Marking as sent is an update of the order and not an insert, so its requests are counted
        // by the PATCH calls on the orders.
        EXPECT_EQ(orderPatches, 1);
    }
    (void)low;
}

INSTANTIATE_TEST_SUITE_P(Purchase, PurchaseDoublePress,
                         ::testing::Values(DoubleCase{"receive", "sent"}, DoubleCase{"suggest", "draft"},
                                           DoubleCase{"markSent", "draft"}));

// Opens an id that no order has. The detail must not appear half filled: the loader shows its
// error, and its own back button has to clear the open order so that the list returns.
TEST_F(PurchaseOrdersTest, AnOrderThatIsGoneShowsTheLoadErrorAndBackStillWorks) {
    signInAs("owner");
    open();
    selectStrip(2);
    openOrder(stockUuid());
    EXPECT_EQ(detail(), nullptr);
    auto *loader = shown<LoaderBase>(QStringLiteral("orderLoader"));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->face(), LoaderBase::Face::error);
    press("loadBack");
    waitIdle();
    EXPECT_FALSE(page->openOrder().has_value());
    EXPECT_NE(findByName(page, QStringLiteral("ordersEmpty")), nullptr);
}

} // namespace
} // namespace tesmaro::test
