// Pictures of the stock screen for a person to look at: the stock tab per role, the filter, the
// movement form, the empty states, offcuts, suppliers with their form, a narrow window and both
// palettes.
#include "core/v_theme_x.h"
#include "features/stock/stock_figure.h"
#include "tests/features/stock/stock_fixture.h"
#include "tests/support/pixel_probe.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Saves the pictures and also checks a few pixels and row counts, so that a blank or wrongly
// coloured page fails without anyone looking.
class StockGrabs : public StockScreenTest {
protected:
    // Five stock articles and one service. Against their minimums the frame has 120 of 60, the
    // sash 32.5 of 40, the handle 0 of 20 and the glass −3 of 10, so three are below; the hinge
    // has no minimum and cannot be. The tests count on these numbers, as they do on the three
    // offcuts and two suppliers.
    void fill() {
        const CatalogArticle frame = addArticle("P70-R", "Rama PVC 70", "frame", "m", 60.0, 4.9, 6500);
        const CatalogArticle sash = addArticle("P70-K", "Krah PVC 70", "sash", "m", 40.0, 5.4, 6500);
        const CatalogArticle handle = addArticle("DOR-01", "Dorezë dritareje e bardhë me çelës", "handle", "pcs", 20.0, 4.2);
        const CatalogArticle hinge = addArticle("MEN-2", "Menteshë", "hinge", "pcs", std::nullopt, 4.0);
        const CatalogArticle glass = addArticle("GL-4", "Xham float 4 mm", "glass", "m2", 10.0, 12.0);
        addArticle("SRV", "Montim", "other", "pcs");
        addMove(frame, 120);
        addMove(sash, 32.5);
        // Taken out again: a level of 0 (a move of nothing the backend takes not).
        addMove(handle, 20);
        addMove(handle, -20, "consume");
        addMove(hinge, 48);
        addMove(glass, -3, "consume");
        backend.tables().insert(QStringLiteral("offcuts"),
                                {{"company_id", companyId}, {"article_id", frame.id}, {"length_mm", 1200}, {"location", "R1"}});
        backend.tables().insert(QStringLiteral("offcuts"),
                                {{"company_id", companyId}, {"article_id", sash.id}, {"length_mm", 800}, {"location", nullptr}});
        // A piece of an article the catalogue does not hold; it still counts as a row of the
        // register.
        backend.tables().insert(QStringLiteral("offcuts"),
                                {{"company_id", companyId}, {"article_id", addArticleElsewhere()}, {"length_mm", 700}, {"location", "R2"}});
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Profilo Sh.p.k."},
                                                              {"contact_person", "Arben Hoxha"}, {"phone", "+355 69 123 4567"},
                                                              {"email", "porosi@profilo.al"}});
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Xhami Plus"}});
    }
    // An empty result means that no picture was saved, which fails the test.
    void grab(const QString &name) { EXPECT_FALSE(saveGrab(screen->scope.get(), QStringLiteral("stock/") + name).isEmpty()); }
    // The table's frame is the palette's surface and its header text is drawn.
    static void expectTableDrawn(VTable *t) {
        ASSERT_NE(t, nullptr);
        const VColors &p = VThemeX::v();
        // Sampled in the middle of the table just under the header, where the surface shows; the
        // search for ink below covers the start of the header, where its first title stands.
        EXPECT_TRUE(nearColour(pixelOf(t, QPoint(t->width() / 2, VTable::kHeaderHeight + 4)), p.surface));
        EXPECT_GT(inkIn(t, QRect(VTable::kPaddingX, 8, 60, VTable::kHeaderHeight - 16), p.surface, 40), 0);
    }
};

TEST_F(StockGrabs, TheStockTabPerRoleWithTheFilterAndTheMovementForm) {
    for (const char *role : {"owner", "production", "accountant", "sales"}) {
        signInAs(role);
        // The tables and the articles outlive the change of role, so they are filled for the first
        // role alone; a second fill would double the rows.
        if (articles.empty()) fill();
        open();
        grab(QStringLiteral("stock-%1").arg(QString::fromUtf8(role)));
        // Five stock articles ("Montim" is a service); the value only for the roles with costs.
        ASSERT_NE(table("stockTable"), nullptr);
        EXPECT_EQ(table("stockTable")->rowCount(), 5);
        expectTableDrawn(table("stockTable"));
        // Compared as strings, since == on two char pointers would compare addresses.
        const bool costs = std::string(role) == "owner" || std::string(role) == "accountant";
        EXPECT_EQ(findByName(page, QStringLiteral("figureValue")) != nullptr, costs) << role;
        // The page of this role has to go before the next one signs in.
        screen.reset();
    }
    // The loop ended with sales, who sees no costs; the rest is drawn as the owner.
    signInAs("owner");
    open();
    auto *below = requireByName<StockFigure>(page, QStringLiteral("figureBelow"));
    click(below);
    processEvents();
    // The pointer still lies on the figure after the click, and the hover look would tint the
    // pixels checked below.
    unhover(below);
    grab(QStringLiteral("stock-filter"));
    // The sash, the handle and the glass are below their minimum; the figure is framed in the
    // accent and has its danger dot.
    EXPECT_EQ(table("stockTable")->rowCount(), 3);
    EXPECT_TRUE(nearColour(pixelOf(below, QPoint(0, below->height() / 2)), VThemeX::v().accent));
    EXPECT_TRUE(showsColour(below, QRect(StockFigure::kPadding, StockFigure::kPadding, 8, 14), VThemeX::v().danger));
    // The second click takes the filter off again, so row 0 below belongs to the full list.
    click(below);
    processEvents();
    tapRow(table("stockTable"), 0);
    grab(QStringLiteral("movement-form"));
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_NE(findByName(screen->dialog(), QStringLiteral("field-qty")), nullptr);
    // A refused quantity keeps the dialog open, so the picture shows the form with its error.
    typeField("qty", QStringLiteral("-1"));
    pressInDialog("save");
    grab(QStringLiteral("movement-negative"));
    EXPECT_EQ(formError(), QStringLiteral("Quantity cannot be negative."));
}

// Two palettes, two widths and four tabs make sixteen pictures, each with its own name.
TEST_F(StockGrabs, EveryTabWideAndNarrowInBothPalettes) {
    signInAs("owner");
    fill();
    for (const bool dark : {false, true}) {
        // Set before open(), so the page is built and painted under this palette, and held until
        // both widths are done.
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        for (const int width : {1200, 560}) {
            open(width);
            for (int position = 0; position < 4; ++position) {
                selectStrip(position);
                grab(QStringLiteral("tab%1-%2-%3").arg(position).arg(width).arg(dark ? "dark" : "light"));
                // The page's ground is the palette's, the body padded by the window's width.
                auto *content = requireByName(page, QStringLiteral("stockContent"));
                ASSERT_NE(content, nullptr);
                // The limit lies at 700 px: 560 gets a padding of 16 and 1200 one of 24.
                EXPECT_EQ(content->layout()->contentsMargins().left(), width < 700 ? 16 : 24);
                // Null marks the orders tab: fill() stores no purchase orders, so its empty state
                // is expected and not a table.
                const char *tables[] = {"stockTable", "offcutsTable", nullptr, "suppliersTable"};
                if (tables[position] != nullptr) {
                    VTable *t = table(tables[position]);
                    expectTableDrawn(t);
                    EXPECT_EQ(t->rowCount(), position == 0 ? 5 : position == 1 ? 3 : 2);
                    // The table must end inside the right padding, or a narrow window would cut
                    // its last column off.
                    EXPECT_LE(t->geometry().right(), content->width() - (width < 700 ? 16 : 24));
                } else {
                    EXPECT_NE(findByName(page, QStringLiteral("ordersEmpty")), nullptr);
                }
            }
            screen.reset();
        }
    }
}

// The one article has no minimum, so nothing can be below it and the filter has to show its empty
// state. It is a frame with a bar length, which makes it option 0 in the offcut form.
TEST_F(StockGrabs, EmptyStatesAndForms) {
    signInAs("owner");
    addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    open();
    click(requireByName(page, QStringLiteral("figureBelow")));
    processEvents();
    grab(QStringLiteral("empty-stock-filter"));
    EXPECT_NE(findByName(page, QStringLiteral("stockEmpty")), nullptr);
    selectStrip(1);
    grab(QStringLiteral("empty-offcuts"));
    EXPECT_NE(findByName(page, QStringLiteral("offcutsEmpty")), nullptr);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    grab(QStringLiteral("offcut-form"));
    ASSERT_NE(screen->dialog(), nullptr);
    pick("article_id", 0);
    // 99.6 would round to 100, yet it is refused: the limit applies to the length as typed, before
    // rounding.
    typeField("length_mm", QStringLiteral("99.6"));
    pressInDialog("save");
    grab(QStringLiteral("offcut-form-short"));
    EXPECT_EQ(formError(), QStringLiteral("Length must be at least 100 mm."));
    pressInDialog("cancel");
    selectStrip(3);
    grab(QStringLiteral("empty-suppliers"));
    EXPECT_NE(findByName(page, QStringLiteral("suppliersEmpty")), nullptr);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    grab(QStringLiteral("supplier-form-new"));
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_NE(findByName(screen->dialog(), QStringLiteral("field-notes")), nullptr);
    pressInDialog("cancel");
    // Written behind the page's back, so the open tab does not know of it; leaving the tab and
    // coming back loads the list again.
    backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Profilo Sh.p.k."},
                                                          {"phone", "+355 69 123 4567"}, {"notes", "Dërgesa të hënën.\nPagesa 30 ditë."}});
    page->selectTab(StockPage::Stock);
    waitIdle();
    page->selectTab(StockPage::Suppliers);
    waitIdle();
    tapRow(table("suppliersTable"), 0);
    grab(QStringLiteral("supplier-form-edit"));
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-name"))->text(), QStringLiteral("Profilo Sh.p.k."));
    // The line break has to come back unchanged, so the field must hold more than one line.
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-notes"))->text(),
              QStringLiteral("Dërgesa të hënën.\nPagesa 30 ditë."));
    EXPECT_NE(findByName(screen->dialog(), QStringLiteral("delete")), nullptr);
}

} // namespace
} // namespace tesmaro::test
