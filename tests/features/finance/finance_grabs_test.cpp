// Pictures of the finance page for a person to look at: every tab with rows and empty, at
// 699 and 700 px, the expense form, in both palettes.
#include "tests/features/finance/finance_fixture.h"
#include "shared/empty_state.h"
#include "tests/shared/palette_scope.h"

#include <array>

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

    // What each tab shows: with rows, its table and how many rows; empty, its empty state.
    struct TabShows {
        const char *table;
        int rows;
    };

    void grabAll(const QString &what, const std::array<TabShows, 5> &shows) {
        for (const bool dark : {false, true}) {
            PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
            for (const int width : {699, 700}) {
                open(width);
                for (int tab = 0; tab < page->tabCount(); ++tab) {
                    selectTab(tab);
                    const QString name =
                        QStringLiteral("finance/%1-tab%2-%3-%4").arg(what).arg(tab).arg(width).arg(dark ? "dark" : "light");
                    SCOPED_TRACE(name.toStdString());
                    EXPECT_FALSE(saveGrab(screen->scope.get(), name).isEmpty());
                    expectShown(shows[static_cast<std::size_t>(tab)], width);
                }
            }
        }
    }

    // The tab's table with its rows, or its empty state, at 16 px from the page's left edge below
    // 700 px of width and 24 px from there on, over the palette's page background.
    void expectShown(const TabShows &shows, int width) const {
        QWidget *shown = nullptr;
        if (shows.table != nullptr) {
            VTable *found = table(shows.table);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->rowCount(), shows.rows);
            shown = found;
        } else {
            shown = page->findChild<EmptyState *>();
            if (shown == nullptr) shown = findByName<QWidget>(page, QStringLiteral("summaryTiles"));
            ASSERT_NE(shown, nullptr);
        }
        EXPECT_TRUE(shown->isVisible());
        const int left = shown->mapTo(page, QPoint(0, 0)).x();
        if (page->findChild<EmptyState *>() == nullptr) EXPECT_EQ(left, width < 700 ? 16 : 24);
        const QImage picture = screen->scope->grab().toImage();
        EXPECT_TRUE(imageHasInk(picture, VThemeX::v().bg, QRect(picture.width() - 8, picture.height() - 8, 4, 4)));
    }
};

TEST_F(FinanceGrabs, EveryTabWithRows) {
    fill();
    // Five invoices; debts of Beni and of the one without customer (Ana's are paid or
    // cancelled); three expenses; no order.
    grabAll(QStringLiteral("rows"), {{{nullptr, 0}, {"invoiceTable", 5}, {"debtsTable", 2}, {"expenseTable", 3}, {nullptr, 0}}});
    // Nothing is overdue: Beni's invoice is due on 30 March.
    selectTab(FinancePage::summaryTab);
    EXPECT_NE(findByName<QWidget>(page, QStringLiteral("noOverdue")), nullptr);
}

TEST_F(FinanceGrabs, EveryTabEmpty) {
    grabAll(QStringLiteral("empty"), {{{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}});
    EXPECT_NE(findByName<QWidget>(page, QStringLiteral("profitEmpty")), nullptr);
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
        // The newest expense's form: its category as title, its amount with the decimal comma,
        // category beside amount and date beside the repeat.
        EXPECT_EQ(screen->dialog()->findChild<VLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Materials"));
        EXPECT_EQ(fieldText("amount"), QStringLiteral("15420"));
        QWidget *category = findByName<QWidget>(screen->dialog(), QStringLiteral("field-category"));
        QWidget *amount = findByName<QWidget>(screen->dialog(), QStringLiteral("field-amount"));
        ASSERT_NE(category, nullptr);
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(category->mapTo(screen->dialog(), QPoint(0, 0)).y(), amount->mapTo(screen->dialog(), QPoint(0, 0)).y());
        EXPECT_LT(category->mapTo(screen->dialog(), QPoint(category->width(), 0)).x(), amount->mapTo(screen->dialog(), QPoint(0, 0)).x());
        pressInDialog("cancel");
    }
    asRole(QStringLiteral("sales"));
    open(1200);
    waitLoaded();
    saveGrab(screen->scope.get(), QStringLiteral("finance/sales-summary"));
    // Three tiles in one row, no expense figures.
    QWidget *tiles = findByName<QWidget>(page, QStringLiteral("summaryTiles"));
    ASSERT_NE(tiles, nullptr);
    const QList<QWidget *> shown = {findByName<QWidget>(tiles, QStringLiteral("tileCollected")), findByName<QWidget>(tiles, QStringLiteral("tileInvoiced")),
                                    findByName<QWidget>(tiles, QStringLiteral("tileOutstanding"))};
    for (QWidget *tile : shown) {
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->y(), shown[0]->y());
        EXPECT_EQ(tile->width(), 220);
    }
    EXPECT_EQ(findByName<QWidget>(tiles, QStringLiteral("tileExpenses")), nullptr);
}

} // namespace
} // namespace tesmaro::test
