// Pictures of the catalogue screen for a person to look at: every tab in a wide and a narrow
// window in both palettes, and every editor with and without cost rights.
#include "tests/features/catalog/catalog_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Builds one set of catalogue rows straight in the local backend, opens the page on it and saves
// images of what is on screen. The order matters: signInAs sets the role that open reads for
// rights and for loading, and fill must run before open, because the page gets the catalogue
// loaded at that moment. Tab switches, row taps and dialogs then go through the inherited helpers.
// Only the sweep over tabs asserts that a picture was saved; the other tests just produce theirs.
class CatalogGrabs : public CatalogScreenTest {
protected:
    void fill() {
        const Json pvc = addSystem("Profilo PVC 70", 0);
        addSystem("Alu Therm 80", 1, {{"frame_face", 72}, {"sash_face", 80}, {"mullion_face", 90}});
        // The last argument overwrites the "pcs" unit that addArticle sets, so both profiles are
        // stored in "m".
        const Json frame = addArticle("P70-R", "Rama PVC 70", "frame", 7.8, pvc.at("id"), {{"unit", "m"}});
        addCost(frame, 4.9);
        const Json sash = addArticle("P70-K", "Krah PVC 70", "sash", 8.6, pvc.at("id"), {{"unit", "m"}});
        addCost(sash, 5.4);
        const Json handle = addArticle("DOR-01", "Dorezë dritareje e bardhë me çelës", "handle", 9);
        addCost(handle, 4.2);
        const Json hinge = addArticle("MEN-2", "Menteshë", "hinge", 3.5);
        // The cost of 4 is above the selling price of 3.5, so the pictures include an article sold
        // at a loss of 0.5 apiece.
        addCost(hinge, 4);
        addArticle("GL-X", "Xham i importuar", "glass", 0, nullptr, {{"unit", "m2"}});
        // The three norms differ in scope: this one leaves opening and system null, the next sets
        // both, the last sets only the opening. None names is_active, which SetUp defaults to
        // true.
        backend.tables().insert(QStringLiteral("norms"),
                                {{"id", catalogUuid()}, {"company_id", companyId}, {"article_id", handle.at("id")},
                                 {"qty_formula", "HN"}, {"opening", nullptr}, {"system_id", nullptr}, {"sort", 0}});
        backend.tables().insert(QStringLiteral("norms"),
                                {{"id", catalogUuid()}, {"company_id", companyId}, {"article_id", hinge.at("id")},
                                 {"qty_formula", "2*(W+H)/1000 + S"}, {"opening", "tilt_turn"}, {"system_id", pvc.at("id")},
                                 {"sort", 1}});
        backend.tables().insert(QStringLiteral("norms"),
                                {{"id", catalogUuid()}, {"company_id", companyId}, {"article_id", hinge.at("id")},
                                 {"qty_formula", "1/F"}, {"opening", "door"}, {"system_id", nullptr}, {"sort", 2}});
        int sort = 0;
        for (const auto &[code, name, price, favourite] :
             {std::tuple{"4-16-4", "Float 4-16-4", 28.0, false}, std::tuple{"4-16-4 LE", "Low-E me argon", 42.0, true},
              std::tuple{"44.2-16-4", "Laminat sigurie", 68.0, false}}) {
            const Json glass = backend.tables().insert(
                QStringLiteral("glass_types"), {{"id", catalogUuid()}, {"company_id", companyId}, {"code", code},
                                                {"name", name}, {"price_m2", price}, {"is_favorite", favourite},
                                                {"min_area_m2", 0.3}, {"sort", sort++}, {"is_active", true}});
            // The cost row needs the id of the glass row just inserted. Costs are 60 % of the
            // price, so 28.0 gives 16.8.
            backend.tables().insert(QStringLiteral("glass_costs"),
                                    {{"glass_id", glass.at("id")}, {"company_id", companyId}, {"cost_m2", price * 0.6}});
        }
        // Restarts the count so the colours get their own order from 0 to 3 instead of continuing
        // after the glass.
        sort = 0;
        // The surcharges cover zero, a whole number, a fraction and a negative value.
        for (const auto &[code, name, hex, pct] :
             {std::tuple{"RAL 9016", "E bardhë", "#F1F0EA", 0.0}, std::tuple{"RAL 7016", "Antracit", "#3B4045", 12.0},
              std::tuple{"DEC-01", "Arrë", "#6B4A2B", 2.6}, std::tuple{"PROMO", "Ofertë", "#F4D03F", -5.0}}) {
            backend.tables().insert(QStringLiteral("colors"),
                                    {{"id", catalogUuid()}, {"company_id", companyId}, {"code", code}, {"name", name},
                                     {"hex", hex}, {"surcharge_pct", pct}, {"sort", sort++}, {"is_active", true}});
        }
    }

    // Call it after selectTab with the same index. The wait results are dropped, so a timeout does
    // not fail here and the picture is taken of whatever is shown.
    void waitForTab(int tab) {
        // Indexed by tab number, so the order must follow the page's tabs. The null entry at index
        // 5 is the company tab, which is recognised by its details widget. A seventh tab needs an
        // entry here, or the lookup runs past the array.
        static const char *tables[] = {"articlesTable", "glassTable", "colorsTable", "systemsTable", "normsTable", nullptr};
        if (tables[tab] != nullptr) {
            (void)waitTable(tables[tab]);
        } else {
            (void)waitUntil([this] { return findByName(page, QStringLiteral("companyDetails")) != nullptr; }, 5000);
        }
        processEvents();
    }
};

TEST_F(CatalogGrabs, EveryTabWideAndNarrowInBothPalettes) {
    signInAs("owner");
    fill();
    // The company's details as the company tab shows them (its memberships and rows stay).
    backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), companyId,
                            {{"legal_name", "Dritare Sh.p.k."},
                             {"address", "Rruga e Kavajës 12"},
                             {"city", "Tiranë"},
                             {"vat_rate", 20.4},
                             {"bank_accounts", Json::array({{{"bank", "BKT"}, {"iban", "AL47 2121 1009 0000 0002 3569 8741"}}})}});
    for (const bool dark : {false, true}) {
        // Lives for one pass of the outer loop, so both widths are built and grabbed under the
        // same palette.
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        for (const int width : {1200, 699}) {
            open(0, width);
            for (int tab = 0; tab < CatalogPage::kTabCount; ++tab) {
                selectTab(tab);
                waitForTab(tab);
                // Tab 2 in the narrow dark window becomes catalog/tab2-699-dark, so no two passes
                // share a name.
                const QString name = QStringLiteral("catalog/tab%1-%2-%3").arg(tab).arg(width).arg(dark ? "dark" : "light");
                EXPECT_FALSE(saveGrab(screen->scope.get(), name).isEmpty());
            }
            // Destroys the window before the next one is built and before the palette scope ends.
            screen.reset();
        }
    }
}

TEST_F(CatalogGrabs, EveryEditorWithAndWithoutCostRights) {
    {
        signInAs("owner");
        fill();
        open(0);
        tapRow(table("articlesTable"), 0);
        saveGrab(screen->scope.get(), QStringLiteral("catalog/editor-article-costs"));
        // Closes the editor without saving, so the next tab can be clicked and the rows stay as
        // filled.
        pressInDialog("cancel");
        selectTab(1);
        tapRow(waitTable("glassTable"), 0);
        saveGrab(screen->scope.get(), QStringLiteral("catalog/editor-glass-costs"));
        pressInDialog("cancel");
        selectTab(2);
        tapRow(waitTable("colorsTable"), 1);
        saveGrab(screen->scope.get(), QStringLiteral("catalog/editor-colour"));
        pressInDialog("cancel");
        selectTab(3);
        // Read without waiting, unlike the glass and colour tables, which load their own rows.
        tapRow(table("systemsTable"), 0);
        saveGrab(screen->scope.get(), QStringLiteral("catalog/editor-system"));
        pressInDialog("cancel");
        selectTab(4);
        tapRow(table("normsTable"), 1);
        saveGrab(screen->scope.get(), QStringLiteral("catalog/editor-norm"));
        pressInDialog("cancel");
    }
}

// Every role that may edit also sees costs, so no editor opens without cost rights: a viewer's
// pictures show the lists without the cost columns instead.
TEST_F(CatalogGrabs, AViewerSeesNoCostsAndNoButtons) {
    signInAs("sales");
    // The cost rows are stored for this role too, so the pictures show what the page does with
    // them rather than an empty table.
    fill();
    open(0);
    saveGrab(screen->scope.get(), QStringLiteral("catalog/viewer-articles"));
    selectTab(1);
    (void)waitTable("glassTable");
    saveGrab(screen->scope.get(), QStringLiteral("catalog/viewer-glass"));
}

} // namespace
} // namespace tesmaro::test
