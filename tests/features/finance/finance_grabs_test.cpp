// Pictures of the finance page for a person to look at: every tab with rows and empty, at
// 699 and 700 px, the expense form, in both palettes.
#include "tests/features/finance/finance_fixture.h"
#include "tests/shared/palette_scope.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

class FinanceGrabs : public FinanceScreenTest {
protected:
    void fill() {
        const Json ana = addCustomer("Ana Krasniqi", {{"phone", "069 211 445"}});
        const Json beni = addCustomer("Beni Gashi", {{"phone", "068 90 12 300"}});
        const Json firma = addCustomer("Ndërtimi Lura Sh.p.k.");
        const Json a = addInvoice("F-2026-0007", 1840.5, 0, {{"customer_id", ana.at("id")}, {"due_date", "2026-03-01"}});
        addInvoice("F-2026-0008", 620, 200, {{"customer_id", beni.at("id")}, {"due_date", "2026-03-30"}});
        const Json c = addInvoice("F-2026-0009", 12480, 12480, {{"customer_id", firma.at("id")}, {"issue_date", "2026-03-10"}});
        addInvoice("F-2026-0010", 300, 0, {{"status", "cancelled"}, {"customer_id", ana.at("id")}});
        addInvoice("F-2026-0011", 95.2, 0, {{"issue_date", "2026-03-14"}});
        addPayment(c, 12480, "2026-03-11");
        addPayment(a, 400, "2025-11-20");
        addPayment(a, 2600, "2026-01-08");
        addPayment(a, 50, "2026-02-14", "refund");
        addPayment(a, 900, "2026-02-03");
        addExpense("rent", 800, "2026-03-01", "Qiraja e punëtorisë");
        addExpense("fuel", 126.4, "2026-03-09");
        addExpense("materials", 15420, "2026-03-12", "Profile PVC 70 dhe xham 4-16-4 për porosinë e Lurës");
    }

    void grabAll(const QString &what) {
        for (const bool dark : {false, true}) {
            PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
            for (const int width : {699, 700}) {
                open(width);
                for (int tab = 0; tab < page->tabCount(); ++tab) {
                    selectTab(tab);
                    const QString name =
                        QStringLiteral("finance/%1-tab%2-%3-%4").arg(what).arg(tab).arg(width).arg(dark ? "dark" : "light");
                    EXPECT_FALSE(saveGrab(screen->scope.get(), name).isEmpty());
                }
            }
        }
    }
};

TEST_F(FinanceGrabs, EveryTabWithRows) {
    fill();
    grabAll(QStringLiteral("rows"));
}

TEST_F(FinanceGrabs, EveryTabEmpty) {
    grabAll(QStringLiteral("empty"));
}

TEST_F(FinanceGrabs, TheExpenseFormAndTheSalesView) {
    fill();
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        open(1200);
        selectTab(FinancePage::expensesTab);
        tapRow(table("expenseTable"), 0);
        ASSERT_TRUE(waitDialog());
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("finance/expense-form-%1").arg(dark ? "dark" : "light"));
        pressInDialog("cancel");
    }
    asRole(QStringLiteral("sales"));
    open(1200);
    waitLoaded();
    saveGrab(screen->scope.get(), QStringLiteral("finance/sales-summary"));
}

} // namespace
} // namespace tesmaro::test
