// Pictures of the stock screen for a person to look at: the stock tab per role, the filter, the
// movement form, the empty states, offcuts, suppliers with their form, a narrow window and both
// palettes.
#include "tests/features/stock/stock_fixture.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

class StockGrabs : public StockScreenTest {
protected:
    void fill() {
        const CatalogArticle frame = addArticle("P70-R", "Rama PVC 70", "frame", "m", 60.0, 4.9, 6500);
        const CatalogArticle sash = addArticle("P70-K", "Krah PVC 70", "sash", "m", 40.0, 5.4, 6500);
        const CatalogArticle handle = addArticle("DOR-01", "Dorezë dritareje e bardhë me çelës", "handle", "pcs", 20.0, 4.2);
        const CatalogArticle hinge = addArticle("MEN-2", "Menteshë", "hinge", "pcs", std::nullopt, 4.0);
        const CatalogArticle glass = addArticle("GL-4", "Xham float 4 mm", "glass", "m2", 10.0, 12.0);
        addArticle("SRV", "Montim", "other", "pcs");
        addMove(frame, 120);
        addMove(sash, 32.5);
        addMove(handle, 0);
        addMove(hinge, 48);
        addMove(glass, -3, "consume");
        backend.tables().insert(QStringLiteral("offcuts"),
                                {{"company_id", companyId}, {"article_id", frame.id}, {"length_mm", 1200}, {"location", "R1"}});
        backend.tables().insert(QStringLiteral("offcuts"),
                                {{"company_id", companyId}, {"article_id", sash.id}, {"length_mm", 800}, {"location", nullptr}});
        backend.tables().insert(QStringLiteral("offcuts"),
                                {{"company_id", companyId}, {"article_id", addArticleElsewhere()}, {"length_mm", 700}, {"location", "R2"}});
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Profilo Sh.p.k."},
                                                              {"contact_person", "Arben Hoxha"}, {"phone", "+355 69 123 4567"},
                                                              {"email", "porosi@profilo.al"}});
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Xhami Plus"}});
    }
    void grab(const QString &name) { EXPECT_FALSE(saveGrab(screen->scope.get(), QStringLiteral("stock/") + name).isEmpty()); }
};

TEST_F(StockGrabs, TheStockTabPerRoleWithTheFilterAndTheMovementForm) {
    for (const char *role : {"owner", "production", "accountant", "sales"}) {
        signInAs(role);
        if (articles.empty()) fill();
        open();
        grab(QStringLiteral("stock-%1").arg(QString::fromUtf8(role)));
        screen.reset();
    }
    signInAs("owner");
    open();
    click(requireByName(page, QStringLiteral("figureBelow")));
    processEvents();
    grab(QStringLiteral("stock-filter"));
    click(requireByName(page, QStringLiteral("figureBelow")));
    processEvents();
    tapRow(table("stockTable"), 0);
    grab(QStringLiteral("movement-form"));
    typeField("qty", QStringLiteral("-1"));
    pressInDialog("save");
    grab(QStringLiteral("movement-negative"));
}

TEST_F(StockGrabs, EveryTabWideAndNarrowInBothPalettes) {
    signInAs("owner");
    fill();
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        for (const int width : {1200, 560}) {
            open(width);
            for (int position = 0; position < 4; ++position) {
                selectStrip(position);
                grab(QStringLiteral("tab%1-%2-%3").arg(position).arg(width).arg(dark ? "dark" : "light"));
            }
            screen.reset();
        }
    }
}

TEST_F(StockGrabs, EmptyStatesAndForms) {
    signInAs("owner");
    addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    open();
    click(requireByName(page, QStringLiteral("figureBelow")));
    processEvents();
    grab(QStringLiteral("empty-stock-filter"));
    selectStrip(1);
    grab(QStringLiteral("empty-offcuts"));
    clickByName(page, QStringLiteral("new"));
    processEvents();
    grab(QStringLiteral("offcut-form"));
    pick("article_id", 0);
    typeField("length_mm", QStringLiteral("99.6"));
    pressInDialog("save");
    grab(QStringLiteral("offcut-form-short"));
    pressInDialog("cancel");
    selectStrip(3);
    grab(QStringLiteral("empty-suppliers"));
    clickByName(page, QStringLiteral("new"));
    processEvents();
    grab(QStringLiteral("supplier-form-new"));
    pressInDialog("cancel");
    backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Profilo Sh.p.k."},
                                                          {"phone", "+355 69 123 4567"}, {"notes", "Dërgesa të hënën.\nPagesa 30 ditë."}});
    page->selectTab(StockPage::Stock);
    waitIdle();
    page->selectTab(StockPage::Suppliers);
    waitIdle();
    tapRow(table("suppliersTable"), 0);
    grab(QStringLiteral("supplier-form-edit"));
}

} // namespace
} // namespace tesmaro::test
