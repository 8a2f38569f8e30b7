// Pictures of the purchase orders tab for a person to look at: the list, the new-order form, an
// empty draft, a sent order with lines, a received one, the line editor of a line with its
// Delete, in both palettes.
#include "core/v_theme_x.h"
#include "features/stock/purchase_detail.h"
#include "server/local/value_sets.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "tests/features/stock/stock_fixture.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/unchecked_value.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Writes orders and their lines straight into the backend's tables, so each state can be set up
// without going through the screen, and saves pictures of the whole screen.
class PurchaseGrabs : public StockScreenTest {
protected:
    // An empty result means that no picture was written, and that fails the test; a missing
    // picture would otherwise go unnoticed until someone looked for it.
    void grab(const QString &name) { EXPECT_FALSE(saveGrab(screen->scope.get(), QStringLiteral("purchase/") + name).isEmpty()); }
    // Stores an order and gives its id for line() and setOpenOrder. The total is stored as given
    // and is not summed from the lines, which are added afterwards.
    std::string order(const std::string &supplier, const std::string &status, double total) {
        const std::string id = stockUuid();
        // A status the backend no longer takes is one a store kept from before holds.
        const bool taken = values::kPurchaseOrderStatuses.contains(QString::fromStdString(status));
        // The insert carries only a status from the list, or "draft" in its place; a status
        // outside the list is put over it in a second step.
        backend.tables().insert(QStringLiteral("purchase_orders"), {{"id", id}, {"company_id", companyId}, {"supplier_id", supplier},
                                                                    {"status", taken ? status : "draft"}, {"total", total}});
        if (!taken) holdUncheckedValue(backend.tables(), QStringLiteral("purchase_orders"), Json(id), "status", status);
        return id;
    }
    // Adds a line to an order, with the unit and cost taken from the article and a cost of 0 when
    // it has none. received is Json so that null, nothing recorded yet, stays apart from a number.
    void line(const std::string &po, const CatalogArticle &a, double qty, Json received) {
        backend.tables().insert(QStringLiteral("purchase_order_lines"),
                                {{"company_id", companyId}, {"po_id", po}, {"article_id", a.id},
                                 {"description", a.code + " · " + a.name}, {"qty", qty}, {"unit", a.unit},
                                 {"unit_cost", a.costPrice.value_or(0.0)}, {"received_qty", received}});
    }
};

// Walks one set of orders through the list, the details and the dialogs, once for each palette.
// The checks between the pictures make sure that each picture shows the state it is named after.
TEST_F(PurchaseGrabs, ListDetailsAndTheLineEditorInBothPalettes) {
    signInAs("accountant");
    const CatalogArticle frame = addArticle("P70-R", "Rama PVC 70", "frame", "m", 60.0, 4.9, 6500);
    const CatalogArticle handle = addArticle("DOR-01", "Dorezë dritareje e bardhë me çelës", "handle", "pcs", 20.0, 4.2);
    const CatalogArticle glass = addArticle("GL-4", "Xham float 4 mm", "glass", "m2", 10.0, 12.0);
    storeArticles();
    const std::string profilo = stockUuid();
    backend.tables().insert(QStringLiteral("suppliers"), {{"id", profilo}, {"company_id", companyId}, {"name", "Profilo Sh.p.k."}});
    const std::string xhami = stockUuid();
    backend.tables().insert(QStringLiteral("suppliers"), {{"id", xhami}, {"company_id", companyId}, {"name", "Xhami Plus"}});
    const std::string draft = order(xhami, "draft", 0);
    const std::string sent = order(profilo, "sent", 1003.5);
    line(sent, frame, 120, nullptr);
    // Partly received: 10 of 25 have come, while the other two lines of this order have nothing
    // recorded.
    line(sent, handle, 25, 10);
    line(sent, glass, 12.5, nullptr);
    const std::string received = order(profilo, "received", 84);
    line(received, handle, 20, 20);
    order(xhami, "cancelled", 0);
    order(xhami, "on_hold", 12);
    // The palette is set before the screen is opened, so the widgets are built under it, and the
    // screen is destroyed at the end of the pass, before the palette's scope ends.
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const VColors &p = VThemeX::v();
        open();
        selectStrip(2);
        grab(QStringLiteral("list") + suffix);
        // Five orders, the table on the palette's surface.
        ASSERT_NE(table("ordersTable"), nullptr);
        EXPECT_EQ(table("ordersTable")->rowCount(), 5);
        // The point lies in the middle of the width and 4 pixels below the header, so it reads the
        // table's body and not the header's own colour.
        EXPECT_TRUE(nearColour(pixelOf(table("ordersTable"), QPoint(table("ordersTable")->width() / 2, VTable::kHeaderHeight + 4)),
                               p.surface));
        // Opens the order directly instead of tapping its row, then waits until loading has
        // settled; a picture taken earlier could show a half-filled page.
        page->setOpenOrder(QString::fromStdString(draft));
        waitIdle();
        grab(QStringLiteral("draft-empty") + suffix);
        EXPECT_NE(findByName(page, QStringLiteral("orderEmpty")), nullptr);
        EXPECT_NE(shown<VButton>(QStringLiteral("addLine")), nullptr);
        page->setOpenOrder(QString::fromStdString(sent));
        waitIdle();
        grab(QStringLiteral("sent-lines") + suffix);
        // Three lines; the sent chip in the info colours; receiving offered in the accent.
        ASSERT_NE(table("linesTable"), nullptr);
        EXPECT_EQ(table("linesTable")->rowCount(), 3);
        auto *chip = shown<VChip>(QStringLiteral("orderChip"));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->label(), QStringLiteral("Sent"));
        // Looks for the info colour anywhere in the chip, with a tolerance of 40, since text and
        // rounded edges blend with what lies behind them.
        EXPECT_TRUE(showsColour(chip, chip->rect(), p.info, 40));
        VButton *receive = shown<VButton>(QStringLiteral("receive"));
        ASSERT_NE(receive, nullptr);
        // Samples 4 pixels from the left edge at half height, where the button shows its fill.
        EXPECT_TRUE(nearColour(pixelOf(receive, QPoint(4, receive->height() / 2)), p.accentStrong, 40));
        tapRow(table("linesTable"), 1);
        grab(QStringLiteral("line-editor") + suffix);
        ASSERT_NE(screen->dialog(), nullptr);
        EXPECT_NE(findByName(screen->dialog(), QStringLiteral("delete")), nullptr);
        // The editor has to be closed here. Left open, it would satisfy the wait for the new-order
        // dialog further down, and that picture would show the wrong one.
        pressInDialog("cancel");
        page->setOpenOrder(QString::fromStdString(received));
        waitIdle();
        grab(QStringLiteral("received") + suffix);
        // Read only: no buttons, rows that do not react.
        EXPECT_EQ(shown<VButton>(QStringLiteral("addLine")), nullptr);
        EXPECT_EQ(shown<VButton>(QStringLiteral("receive")), nullptr);
        ASSERT_NE(table("linesTable"), nullptr);
        EXPECT_FALSE(table("linesTable")->tappable());
        // No open order means the list again, which is where the button for a new order is.
        page->setOpenOrder(std::nullopt);
        waitIdle();
        clickByName(page, QStringLiteral("new"));
        (void)waitUntil([this] { return screen->dialog() != nullptr; }, 5000);
        // The picture is taken before the dialog is required, so if it never came within the 5
        // seconds there is still a picture of what the screen showed.
        grab(QStringLiteral("new-order") + suffix);
        ASSERT_NE(screen->dialog(), nullptr);
        EXPECT_NE(findByName(screen->dialog(), QStringLiteral("field-supplier_id")), nullptr);
        pressInDialog("cancel");
        // Each pass opens a fresh screen, so nothing from the light pass is carried into the dark
        // one.
        screen.reset();
    }
    // A narrow window.
    open(560);
    page->setOpenOrder(QString::fromStdString(sent));
    waitIdle();
    grab(QStringLiteral("sent-lines-narrow"));
    // The lines fit the narrow window.
    ASSERT_NE(table("linesTable"), nullptr);
    // 560 less 16 on either side leaves 528 for the table; anything wider would run past the
    // margins.
    EXPECT_LE(table("linesTable")->width(), 560 - 2 * 16);
}

} // namespace
} // namespace tesmaro::test
