// The catalogue screen against the local backend: who may change what, the save wrapper, and
// the state that survives the catalogue reload after a save.
#include "features/catalog/catalog_page.h"

#include "shared/v_button.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_input.h"
#include "tests/features/catalog/catalog_fixture.h"
#include "tests/support/wait_until.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// One role with the rights expected of it. The test uses only the role to sign in; the three flags
// are compared with what the page then shows, so a new role needs one more row in the list below
// and no new code.
struct CatalogRoleCase {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores, as googletest demands.
    const char *role;
    bool manage;
    bool costs;
    bool prices; // production's role has no prices: the articles, the glass and the colours' surcharges show none
};

// googletest finds this overload because it stands in the namespace of the type; a failure then
// names the role instead of dumping the bytes of the struct.
void PrintTo(const CatalogRoleCase &c, std::ostream *os) { *os << c.role; }

// The screen fixture is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CatalogRoles : public CatalogScreenTest, public ::testing::WithParamInterface<CatalogRoleCase> {};

// Seeds the same rows for each role and walks through the tabs, so a difference between two runs
// can come only from the role.
TEST_P(CatalogRoles, ManagersChangeAndCostRolesSeeCosts) {
    const CatalogRoleCase &c = GetParam();
    signInAs(c.role);
    const Json system = addSystem("PVC 70", 0);
    const Json article = addArticle("DOR-01", "Dorezë", "handle", 10);
    addCost(article, 6);
    // The glass and the colour below need a row each: with empty tables the absence of amounts for
    // production would be proved on the headings alone.
    backend.tables().insert(QStringLiteral("glass_types"), {{"id", catalogUuid()}, {"company_id", companyId}, {"code", "4-16-4"},
                                                            {"name", "Float"}, {"price_m2", 30}, {"sort", 1}, {"is_active", true}});
    backend.tables().insert(QStringLiteral("colors"), {{"id", catalogUuid()}, {"company_id", companyId}, {"code", "7016"},
                                                       {"name", "Antracit"}, {"hex", "#3B4045"}, {"surcharge_pct", 18},
                                                       {"sort", 1}, {"is_active", true}});
    open(0);
    // Header buttons only for managers, on every tab but the company's.
    EXPECT_EQ(findByName(page, QStringLiteral("new")) != nullptr, c.manage);
    VTable *articles = table("articlesTable");
    ASSERT_NE(articles, nullptr);
    // Costs are asked first because the roles with costs also have prices: the accountant gets 6
    // columns, sales 4 and production 3.
    EXPECT_EQ(articles->columns().size(), c.costs ? 6u : c.prices ? 4u : 3u);
    // Collects headings with the word Price and label texts with a euro sign, so an amount left in
    // a cell under a removed heading is found too. It answers the texts themselves, not a bool, so
    // that a failure can print what was found. The word is English, so the page must be too.
    const auto money = [](VTable *list) {
        QStringList found;
        for (const VCol &column : list->columns()) {
            if (column.label.contains(QStringLiteral("Price"))) found << column.label;
        }
        for (VLabel *label : list->findChildren<VLabel *>()) {
            if (label->text().contains(QStringLiteral("€"))) found << label->text();
        }
        return found;
    };
    // Comparing the two bools checks both directions: production must show no amount, and the
    // other roles must show at least one.
    EXPECT_EQ(money(articles).isEmpty(), !c.prices) << money(articles).join(u'|').toStdString();
    EXPECT_EQ(articles->tappable(), c.manage);
    // The tap is made for each role, so that for those who may not change anything the missing
    // dialog is checked as well as the flag.
    tapRow(articles, 0);
    EXPECT_EQ(screen->dialog() != nullptr, c.manage);
    if (screen->dialog() != nullptr) {
        // The second field of the price line: the cost for cost roles, the minimum stock otherwise.
        EXPECT_EQ(findByName(screen->dialog(), QStringLiteral("field-cost")) != nullptr, c.costs);
        // Cancelled rather than saved, so the tabs checked next still show the seeded rows.
        clickByName(screen->dialog(), QStringLiteral("cancel"));
        processEvents();
    }
    selectTab(1);
    VTable *glass = waitTable("glassTable");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(money(glass).isEmpty(), !c.prices) << money(glass).join(u'|').toStdString();
    if (!c.prices) saveGrab(screen->scope.get(), QStringLiteral("catalog/glass_without_prices"));
    selectTab(2);
    VTable *colours = waitTable("colorsTable");
    ASSERT_NE(colours, nullptr);
    // The same search as for the money, in headings and in cells, with the percent sign as the
    // mark of a surcharge.
    QStringList surcharges;
    for (const VCol &column : colours->columns()) {
        if (column.label == QStringLiteral("Surcharge")) surcharges << column.label;
    }
    for (VLabel *label : colours->findChildren<VLabel *>()) {
        if (label->text().contains(u'%')) surcharges << label->text();
    }
    EXPECT_EQ(surcharges.isEmpty(), !c.prices) << surcharges.join(u'|').toStdString();
    if (!c.prices) saveGrab(screen->scope.get(), QStringLiteral("catalog/colours_without_surcharges"));
    selectTab(3);
    VTable *systems = table("systemsTable");
    ASSERT_NE(systems, nullptr);
    EXPECT_EQ(systems->tappable(), c.manage);
    selectTab(5);
    // No comparison with the role here: on this tab even owner and admin get no button.
    EXPECT_EQ(findByName(page, QStringLiteral("new")), nullptr);
}

// The accountant separates seeing costs from changing things, and production is the one case
// without prices. The last argument turns the role into the name of the case, so one can be run
// alone by a filter ending in "/sales".
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogRoles,
                         ::testing::Values(CatalogRoleCase{"owner", true, true, true}, CatalogRoleCase{"admin", true, true, true},
                                           CatalogRoleCase{"accountant", false, true, true},
                                           CatalogRoleCase{"sales", false, false, true},
                                           CatalogRoleCase{"partner", false, false, true},
                                           CatalogRoleCase{"production", false, false, false}),
                         [](const auto &info) { return std::string(info.param.role); });

// The second article has no system, so the chip leaves one row. A filter lost in the reload would
// bring that article back and change the count.
TEST_F(CatalogScreenTest, ASaveOnAFilteredTabKeepsTabFilterAndPageAndShowsTheReloadedRow) {
    signInAs("owner");
    const Json system = addSystem("PVC 70", 0);
    addArticle("P70-R", "Rama PVC 70", "frame", 7.8, system.at("id"));
    addArticle("DOR-01", "Dorezë", "handle", 9);
    open(0);
    const QString systemId = QString::fromStdString(system.at("id").get<std::string>());
    clickByName(page, QStringLiteral("chip-") + systemId);
    processEvents();
    // Fatal, because the later check that the filter is kept would say nothing if it had not been
    // set.
    ASSERT_EQ(page->systemFilter(), systemId);
    VTable *articles = table("articlesTable");
    ASSERT_EQ(articles->rowCount(), 1);
    tapRow(articles, 0);
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("name", QStringLiteral("Rama PVC 70 mm"));
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(page->tab(), 0);
    EXPECT_EQ(page->systemFilter(), systemId);
    EXPECT_EQ(page->reloadCounter(), 1);
    // The table is looked up again instead of using the earlier pointer, as the reload may have
    // replaced it.
    EXPECT_EQ(table("articlesTable")->rowCount(), 1);
    // The id comes from the backend's row, and the name is then read from the page's own
    // catalogue, which proves that the saved row came back through the reload.
    const std::string id = storedArticle("P70-R").at("id").get<std::string>();
    EXPECT_EQ(page->catalog()->article(id)->name, "Rama PVC 70 mm");
}

TEST_F(CatalogScreenTest, SavingAnArticleKeepsTheListWhereItWasScrolled) {
    signInAs("owner");
    for (int i = 0; i < 40; ++i) {
        // The number is padded to two digits, so 7 gives H-07 and the order of the codes as text
        // is their order as numbers.
        addArticle(QStringLiteral("H-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                   QStringLiteral("Dorezë %1").arg(i).toStdString(), "handle", 9 + i);
    }
    open(0, 1200, Lang::en, 600);
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("catalogScroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    // A place 40 short of the end, so that a jump to the top and a jump to the very end would both
    // change the value.
    bar->setValue(bar->maximum() - 40);
    processEvents();
    const int before = bar->value();
    VTable *articles = table("articlesTable");
    ASSERT_GT(articles->rowCount(), 40);
    // A row near the end of the table, since the list is scrolled almost to its end.
    tapRow(articles, articles->rowCount() - 3);
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("name", QStringLiteral("Dorezë e re"));
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    // The reload is waited for by itself, then the events are processed, so the value is read
    // after the list has been laid out again.
    ASSERT_TRUE(waitUntil([&] { return reloads == 1; }, 3000));
    processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
    saveGrab(screen->scope.get(), QStringLiteral("catalog/articles_after_save_scrolled"));
}

TEST_F(CatalogScreenTest, ADuplicateCodeEndsInTheErrorToastWithCodeExists) {
    signInAs("admin");
    addSystem("PVC 70", 0);
    // The unique key that the second DOR-01 of the same company must run into.
    backend.tables().addUnique(QStringLiteral("articles"), {QStringLiteral("company_id"), QStringLiteral("code")});
    addArticle("DOR-01", "Dorezë", "handle", 9);
    open(0);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("code", QStringLiteral("DOR-01"));
    typeField("name", QStringLiteral("Dorezë 2"));
    typeField("sell_price", QStringLiteral("12"));
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Something went wrong. Please try again. (code exists)"));
    // A refused save must not reload, so both the fixture's count and the page's own stay at zero.
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(page->reloadCounter(), 0);
}

TEST_F(CatalogScreenTest, AnyOtherFailureEndsInTheGenericTextAndABlank) {
    signInAs("owner");
    addSystem("PVC 70", 0);
    addArticle("DOR-01", "Dorezë", "handle", 9);
    open(0);
    // Set after the page is open and for PATCH alone, so it strikes the saving of the existing
    // article.
    backend.fault("PATCH", "/rest/v1/articles", Fault::respond(500, {{"code", "57014"}, {"message", "timeout"}}));
    tapRow(table("articlesTable"), 0);
    clickByName(screen->dialog(), QStringLiteral("save"));
    // The text is compared whole, with its blank at the end: the place of the reason is empty, and
    // the server's own message does not appear.
    EXPECT_EQ(waitToast(), QStringLiteral("Something went wrong. Please try again. "));
}

TEST_F(CatalogScreenTest, NarrowWindowsPadSixteenAndWideOnesTwentyFour) {
    signInAs("owner");
    addSystem("PVC 70", 0);
    for (const auto &[width, padding] : {std::pair{1200, 24}, std::pair{699, 16}}) {
        open(0, width);
        QWidget *content = requireByName(page, QStringLiteral("catalogContent"));
        EXPECT_EQ(content->layout()->contentsMargins().left(), padding) << width;
        // The screen is taken down before the next width opens one of its own.
        screen.reset();
    }
}

} // namespace
} // namespace tesmaro::test
