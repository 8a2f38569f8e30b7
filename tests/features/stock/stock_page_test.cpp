// The stock screen against the strict local backend: who sees and does what, the key figures and
// the filter, movements and counts, offcuts and suppliers.
#include "core/v_theme_x.h"
#include "tests/support/pixel_probe.h"
#include "features/stock/stock_figure.h"
#include "shared/v_button.h"

#include <QApplication>
#include <QScrollBar>
#include <QUuid>
#include "tests/features/stock/stock_fixture.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// What one role gets: the number of tabs, whether the stock value is shown, and whether it may
// change stock. The last covers three things at once: tapping a row, adding an offcut and marking
// one used.
struct StockRoleCase {
    const char *role;
    int tabs;
    bool value;
    bool move;
};

void PrintTo(const StockRoleCase &c, std::ostream *os) { *os << c.role; }

// The fixture is already a gtest class, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StockRoles : public StockScreenTest, public ::testing::WithParamInterface<StockRoleCase> {};

TEST_P(StockRoles, TabsFiguresAndActionsFollowTheRole) {
    const StockRoleCase &c = GetParam();
    signInAs(c.role);
    const CatalogArticle bar = addArticle("P70-R", "Rama PVC 70", "frame", "m", 10.0, 4.0, 6500);
    addMove(bar, 3);
    // One open piece, so that there is a row 0 to ask for its button further down.
    backend.tables().insert(QStringLiteral("offcuts"), {{"company_id", companyId}, {"article_id", bar.id}, {"length_mm", 900}});
    open();
    EXPECT_EQ(requireByName<VTabs>(page, QStringLiteral("stockTabs"))->count(), c.tabs);
    EXPECT_EQ(findByName(page, QStringLiteral("figureValue")) != nullptr, c.value);
    VTable *stock = table("stockTable");
    ASSERT_NE(stock, nullptr);
    // Asked of the table and then tried with a real tap, so a table that claims to be inert but
    // still opens the dialog is caught.
    EXPECT_EQ(stock->tappable(), c.move);
    tapRow(stock, 0);
    EXPECT_EQ(screen->dialog() != nullptr, c.move);
    if (screen->dialog() != nullptr) pressInDialog("cancel");
    selectStrip(1);
    EXPECT_EQ(findByName(page, QStringLiteral("new")) != nullptr, c.move);
    ASSERT_NE(table("offcutsTable"), nullptr);
    // A null rectangle means that the row has no button.
    EXPECT_EQ(!table("offcutsTable")->rowButtonRect(0).isNull(), c.move); // "Used"
}

// Seeing and changing are separate rights: the accountant has each tab and the value but changes
// no stock, while production and sales change stock without seeing its value.
INSTANTIATE_TEST_SUITE_P(Stock, StockRoles,
                         ::testing::Values(StockRoleCase{"owner", 4, true, true}, StockRoleCase{"production", 2, false, true},
                                           StockRoleCase{"accountant", 4, true, false},
                                           StockRoleCase{"sales", 2, false, true}));

// A has 5 of 5, which is not below. B has no moves, so its level of 0 is below 3. C is at −2 but
// has no minimum, so it is not counted as below. X is of the kind "other" and stays out of each
// figure, though its 3 of 9 would be below and its cost high.
TEST_F(StockScreenTest, FiguresCountStockArticlesOnlyAndANegativeLevelLowersTheValue) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Equal", "hardware", "pcs", 5.0, 2.0);
    const CatalogArticle b = addArticle("B", "Empty", "hardware", "pcs", 3.0, 10.0);
    const CatalogArticle c = addArticle("C", "Negative", "hardware", "m", std::nullopt, 4.0);
    const CatalogArticle other = addArticle("X", "Service", "other", "pcs", 9.0, 100.0);
    addMove(a, 5);
    addMove(c, -2, "consume");
    addMove(other, 3);
    open();
    StockView *v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->stockCount(), 3);
    EXPECT_EQ(v->belowCount(), 1);
    // 10 + 0 − 8 = 2: the negative level is subtracted and not cut off at 0.
    EXPECT_DOUBLE_EQ(v->valueTotal(), 5 * 2.0 + 0 * 10.0 + -2 * 4.0);
    EXPECT_EQ(requireByName<StockFigure>(page, QStringLiteral("figureArticles"))->value(), QStringLiteral("3"));
    auto *below = requireByName<StockFigure>(page, QStringLiteral("figureBelow"));
    EXPECT_EQ(below->value(), QStringLiteral("1"));
    EXPECT_TRUE(below->alert());
    EXPECT_EQ(requireByName<StockFigure>(page, QStringLiteral("figureValue"))->value(), QStringLiteral("2 €"));
}

// The alert figure lacked its dot and the selected one was framed 2 px wide.
TEST_F(StockScreenTest, AnAlertFigureHasItsDotAndASelectedOneAThinAccentFrame) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Low one", "hardware", "pcs", 5.0);
    addMove(a, 2);
    open();
    auto *below = requireByName<StockFigure>(page, QStringLiteral("figureBelow"));
    auto *articles = requireByName<StockFigure>(page, QStringLiteral("figureArticles"));
    const VColors &p = VThemeX::v();
    // Adds up the differences of the three channels and allows less than 24, enough for smoothed
    // edges but not for another palette colour.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    // The centre of the dot: it starts at the padding and is centred on the height of the title's
    // line.
    const int dotX = StockFigure::kPadding + static_cast<int>(StockFigure::kDot / 2);
    const int dotY = StockFigure::kPadding + static_cast<int>(VText::overline.lineHeightPx() / 2);
    EXPECT_TRUE(near(below->grab().toImage().pixelColor(dotX, dotY), p.danger));
    // The same spot on a figure without alert shows the plain surface, which proves that the pixel
    // above is the dot and not part of the figure's usual look.
    EXPECT_TRUE(near(articles->grab().toImage().pixelColor(dotX, dotY), p.surface));
    click(below);
    processEvents();
    // The frame belongs to the selected state, so the pixels below say nothing unless the click
    // selected the figure.
    ASSERT_TRUE(below->state().checked);
    // Away from the pointer: the fill is the plain surface.
    unhover(below);
    const QImage framed = below->grab().toImage();
    const int y = framed.height() / 2;
    // Read from the left edge inwards at half height, away from the corners: accent, a mix of
    // both, then surface. A frame of 2 px would make the second pixel pure accent, one of 1 px
    // pure surface.
    EXPECT_TRUE(near(framed.pixelColor(0, y), p.accent));
    // The second pixel is half frame, half fill: 1.5 px, not 2.
    EXPECT_FALSE(near(framed.pixelColor(1, y), p.accent));
    EXPECT_FALSE(near(framed.pixelColor(1, y), p.surface));
    EXPECT_TRUE(near(framed.pixelColor(2, y), p.surface));
}

// A has 2 of 5 and B has 4 of 1, so the filter leaves A alone.
TEST_F(StockScreenTest, TheFilterRedrawsWithoutLoadingAndSaysWhenNothingIsBelow) {
    signInAs("production");
    const CatalogArticle a = addArticle("A", "Low one", "hardware", "pcs", 5.0);
    const CatalogArticle b = addArticle("B", "Fine one", "hardware", "pcs", 1.0);
    addMove(a, 2);
    addMove(b, 4);
    open();
    auto *below = requireByName<StockFigure>(page, QStringLiteral("figureBelow"));
    click(below);
    processEvents();
    EXPECT_TRUE(page->belowMinimum());
    EXPECT_TRUE(below->state().checked);
    ASSERT_NE(table("stockTable"), nullptr);
    EXPECT_EQ(table("stockTable")->rowCount(), 1);
    EXPECT_EQ(view()->shownArticle(0).code, "A");
    // open() emptied the log, so 0 means that the click filtered levels already loaded.
    EXPECT_EQ(reads("stock_levels"), 0);
    click(below);
    processEvents();
    EXPECT_EQ(table("stockTable")->rowCount(), 2);
    // With nothing below minimum the filter shows its empty state.
    addMove(a, 10);
    // The filter is set while the page still holds the old level of A. The trip to the offcuts and
    // back then loads 2 + 10 = 12, and the filter must have outlived the change of tab.
    click(below);
    processEvents();
    page->selectTab(StockPage::Offcuts);
    waitIdle();
    page->selectTab(StockPage::Stock);
    waitIdle();
    EXPECT_TRUE(page->belowMinimum());
    EXPECT_NE(findByName(page, QStringLiteral("stockEmpty")), nullptr);
    // The empty state replaces the table; it does not stand beside one without rows.
    EXPECT_EQ(table("stockTable"), nullptr);
}

// The levels are written directly, each with a warehouse of its own, because the moves of
// addMove() name none. The page has to show 3 + 4.5 = 7.5 and not whichever row it reads last.
TEST_F(StockScreenTest, TwoLevelRowsOfOneArticleAddUp) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Two racks", "hardware", "m2");
    // The level rows name the article's id, so it is stored now and not first by open().
    storeArticles();
    for (const double qty : {3.0, 4.5}) {
        const std::string warehouse = stockUuid();
        backend.tables().insert(QStringLiteral("warehouses"), {{"id", warehouse}, {"company_id", companyId}, {"name", "W"}});
        backend.tables().insert(QStringLiteral("stock_levels"), {{"company_id", companyId}, {"article_id", a.id},
                                                                 {"warehouse_id", warehouse}, {"on_hand", qty}});
    }
    open();
    EXPECT_DOUBLE_EQ(view()->level(a), 7.5);
}

// Walks through both refusals in the same open dialog before the valid entry, so it also shows
// that a refused save loses neither the dialog nor the chance to try again.
TEST_F(StockScreenTest, AMovementValidatesItsQuantityAndWritesTheSignedMove) {
    const QString user = signInAs("sales");
    const CatalogArticle a = addArticle("A", "Handle", "hardware", "pcs", 2.0);
    addMove(a, 1);
    open();
    tapRow(table("stockTable"), 0);
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("qty", QStringLiteral("-1"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Quantity cannot be negative."));
    // An emptied field is refused as well and not taken for 0.
    typeField("qty", QString());
    pressInDialog("save");
    EXPECT_FALSE(formError().isEmpty());
    ASSERT_NE(screen->dialog(), nullptr);
    // Option 1 takes stock out. The person types a positive 2.5 and the sign comes from the kind,
    // so −2.5 is stored.
    pick("kind", 1);
    typeField("qty", QStringLiteral("2.5"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    const std::vector<Json> moves = stored("stock_moves");
    // The purchase stored at the start and the one movement; the two refused attempts wrote
    // nothing.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves.back().at("kind"), "consume");
    EXPECT_DOUBLE_EQ(moves.back().at("qty").get<double>(), -2.5);
    EXPECT_EQ(moves.back().at("actor"), user.toStdString());
    // A note left blank is stored as null and not as an empty text.
    EXPECT_TRUE(moves.back().at("note").is_null());
    // 1 − 2.5 = −1.5: taking out more than there is goes through, and the level turns negative.
    EXPECT_DOUBLE_EQ(view()->level(a), -1.5);
}

// Calls the action directly, as two clicks could not reach the row once a dialog covers it. The
// second call must open no second layer.
TEST_F(StockScreenTest, ASecondMovementWaitsUntilTheFirstEnds) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle");
    open();
    StockTab::move(page, a, 0);
    StockTab::move(page, a, 0);
    processEvents();
    EXPECT_EQ(screen->layers(), 1);
    typeField("qty", QStringLiteral("2"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(stored("stock_moves").size(), 1u);
    EXPECT_EQ(screen->layers(), 0);
    // The first movement is over, so the tab has to accept a new one; a busy mark left standing
    // would block it.
    StockTab::move(page, a, 2);
    processEvents();
    EXPECT_EQ(screen->layers(), 1);
}

// Taking out 0, and counting 4 where 4 are stored, both come to a move of 0. The dialog closes as
// after a save, but there is no request and no toast.
TEST_F(StockScreenTest, StockOutOfNothingAndACountThatMatchesWriteNothing) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle");
    addMove(a, 4);
    open();
    for (const auto &[option, qty] : {std::pair{1, "0"}, std::pair{2, "4"}}) {
        tapRow(table("stockTable"), 0);
        pick("kind", option);
        typeField("qty", QString::fromUtf8(qty));
        pressInDialog("save");
        // No toast is expected here, so the wait is cut to half a second instead of the usual
        // eight.
        EXPECT_EQ(nextToast(500), QString());
        EXPECT_EQ(screen->dialog(), nullptr);
    }
    // Reports each unexpected write by its target, which tells more than a wrong count.
    for (const LoggedRequest &r : writes()) ADD_FAILURE() << r.request.target.toStdString();
    // The way out without a write has to free the tab too, or the next movement would not open.
    EXPECT_FALSE(page->busy(StockPage::Stock));
}

// Levels past the first thousand rows read as 0 when the read stops at the cap: they showed
// "Out" and a count wrote the whole counted quantity again.
TEST_F(StockScreenTest, LevelsPastTheRowCapAreReadAndACountCorrectsThem) {
    signInAs("owner");
    Json moves = Json::array();
    // 2500 articles need three reads at a cap of a thousand rows, so a read that fetches just one
    // more page fails too.
    for (int i = 0; i < 2500; ++i) {
        // The codes are padded to four digits, so they sort the same as text and as numbers.
        const CatalogArticle a = addArticle(QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')).toStdString(), "Article");
        moves.push_back({{"company_id", companyId}, {"article_id", a.id}, {"kind", "purchase"}, {"qty", 7}});
    }
    storeArticles();
    // One insert for the lot; addMove() would make 2500 of them.
    backend.tables().insert(QStringLiteral("stock_moves"), moves);
    open();
    StockView *v = view();
    // Stops here when rows are missing, as the loop below asks for each row up to 2499.
    ASSERT_EQ(v->shownCount(), 2500);
    for (int row = 0; row < 2500; ++row) ASSERT_DOUBLE_EQ(v->level(v->shownArticle(row)), 7) << row;
    // The last article's row: scroll it into view, then count 10.
    const CatalogArticle last = v->shownArticle(2499);
    VTable *t = table("stockTable");
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("stockScroll"));
    // The row's place is known in the table, while the scroll area wants it in its content, hence
    // the mapping. A click on a row out of sight would not reach it.
    scroll->ensureVisible(0, t->mapTo(scroll->widget(), t->rowRect(2499).center()).y());
    processEvents();
    tapRow(t, 2499);
    ASSERT_NE(screen->dialog(), nullptr);
    pick("kind", 2);
    typeField("qty", QStringLiteral("10"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    // The local variable hides the fixture's method of the same name, so the call needs this.
    const std::vector<Json> stored = this->stored("stock_moves");
    EXPECT_EQ(stored.back().at("kind"), "adjust");
    // Counted 10 less the level of 7. A level wrongly read as 0 would write 10 and leave 17.
    EXPECT_DOUBLE_EQ(stored.back().at("qty").get<double>(), 3);
    EXPECT_DOUBLE_EQ(storedLevel(last), 10);
}

// A count written from the level the list showed overwrote what others moved since.
TEST_F(StockScreenTest, AMoveByAnotherUserAfterTheLoadIsKeptByACount) {
    signInAs("production");
    const CatalogArticle a = addArticle("A", "Handle");
    addMove(a, 10);
    open();
    tapRow(table("stockTable"), 0);
    // Comes after the dialog opened, so the list still says 10 while the backend holds 15.
    addMove(a, 5); // someone receives goods meanwhile
    pick("kind", 2);
    typeField("qty", QStringLiteral("12"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    // 12 − 15 = −3, worked out from the level at the time of saving. From the 10 on screen it
    // would be +2, and the stock would end at 17 instead of the 12 counted.
    EXPECT_DOUBLE_EQ(stored("stock_moves").back().at("qty").get<double>(), -3);
    EXPECT_DOUBLE_EQ(storedLevel(a), 12);
}

TEST_F(StockScreenTest, AFailedMovementShowsTheErrorAndReloadsNothing) {
    signInAs("owner");
    const CatalogArticle a = addArticle("A", "Handle");
    addMove(a, 1);
    open();
    // The fault covers the POST of the move alone, so the reads of the page go on as usual.
    backend.fault("POST", "/rest/v1/stock_moves", Fault::respond(500, {{"code", "57014"}, {"message", "timeout"}}));
    tapRow(table("stockTable"), 0);
    typeField("qty", QStringLiteral("2"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    // A failed write changed nothing, so there is nothing to load again, and the tab has to be
    // free for another try.
    EXPECT_EQ(page->reloadCounter(), 0);
    EXPECT_FALSE(page->busy(StockPage::Stock));
}

TEST_F(StockScreenTest, UsedPiecesAreFilteredOnTheServerAndUsedRunsOncePerDoublePress) {
    signInAs("production");
    const CatalogArticle bar = addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    storeArticles();
    Json rows = Json::array();
    // More used pieces than the thousand rows one read returns: a page that fetched first and
    // filtered afterwards could miss open pieces.
    for (int i = 0; i < 1200; ++i) {
        rows.push_back({{"company_id", companyId}, {"article_id", bar.id}, {"length_mm", 3000}, {"location", nullptr},
                        {"used_at", "2026-01-01T00:00:00Z"}});
    }
    rows.push_back({{"company_id", companyId}, {"article_id", bar.id}, {"length_mm", 500}, {"location", "R1"}, {"used_at", nullptr}});
    rows.push_back({{"company_id", companyId}, {"article_id", addArticleElsewhere()}, {"length_mm", 600}, {"location", nullptr}, {"used_at", nullptr}});
    // One open piece is stored ahead of the 1200 used ones and the other behind them, so reading
    // from one end up to the cap cannot find both. It is then taken off the list, or the second
    // insert would store it again.
    backend.tables().insert(QStringLiteral("offcuts"), rows.back());
    rows.erase(rows.end() - 1);
    backend.tables().insert(QStringLiteral("offcuts"), rows);
    open();
    selectStrip(1);
    VTable *t = table("offcutsTable");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 2);
    // 500 + 600 = 1100 mm. The piece whose article is missing from the catalogue counts in full.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("offcutsSummary"))->text(), QStringLiteral("2 pieces · 1.1 m"));
    backend.clearRequests();
    // Taken once before the clicks, so both land on the same spot whatever the first one changes
    // in the table.
    const QPoint used = t->rowButtonRect(0).center();
    click(t, used);
    click(t, used);
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    // The second press must be swallowed while the first is being written; the single row left
    // below shows that it did not take the other piece either.
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_EQ(table("offcutsTable")->rowCount(), 1);
}

TEST_F(StockScreenTest, AnOffcutOfTheCatalogueIsAddedWithItsLengthRounded) {
    signInAs("owner");
    // An article that is no profile. Option 0 below turns out to be the bar, so the form does not
    // offer the handle although it was added first.
    addArticle("H", "Handle");
    const CatalogArticle bar = addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    open();
    selectStrip(1);
    EXPECT_NE(findByName(page, QStringLiteral("offcutsEmpty")), nullptr);
    clickByName(page, QStringLiteral("emptyAdd"));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    pick("article_id", 0);
    // Refused although it would round to 100; the length is measured against the limit before it
    // is rounded.
    typeField("length_mm", QStringLiteral("99.6"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Length must be at least 100 mm."));
    // The half is rounded up, to 1235 whole millimetres.
    typeField("length_mm", QStringLiteral("1234.5"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    const std::vector<Json> pieces = stored("offcuts");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].at("length_mm"), 1235);
    EXPECT_EQ(pieces[0].at("article_id"), bar.id);
    EXPECT_TRUE(pieces[0].at("location").is_null());
    EXPECT_EQ(table("offcutsTable")->rowCount(), 1);
}

// No offcuts are stored, so this is the empty state. Its own button for adding must be missing
// along with the one of the tab, as either would open the form.
TEST_F(StockScreenTest, AnAccountantSeesOffcutsWithoutActions) {
    signInAs("accountant");
    open();
    selectStrip(1);
    EXPECT_NE(findByName(page, QStringLiteral("offcutsEmpty")), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("emptyAdd")), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("new")), nullptr);
}

// Takes one supplier through its whole life as the accountant, who may not move stock but does
// keep the suppliers.
TEST_F(StockScreenTest, SuppliersAreAddedChangedAndDeleted) {
    signInAs("accountant");
    open();
    selectStrip(3);
    EXPECT_NE(findByName(page, QStringLiteral("suppliersEmpty")), nullptr);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    // Saved with no name: the form refuses it and stays open for the entries below.
    pressInDialog("save");
    EXPECT_FALSE(formError().isEmpty());
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("name", QStringLiteral("Profilo"));
    typeField("phone", QStringLiteral("+355 69 000"));
    backend.clearRequests();
    // A guarded pointer, as the first click may close the dialog and delete the button with it;
    // the second press is sent only if the button still exists.
    QPointer<QWidget> save = requireByName(screen->dialog(), QStringLiteral("save"));
    click(save);
    if (save) click(save); // a second press while the first saves
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    ASSERT_EQ(stored("suppliers").size(), 1u);
    // One row alone would not rule out a second request that failed, so the requests are counted
    // too.
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_TRUE(stored("suppliers")[0].at("email").is_null());
    VTable *t = table("suppliersTable");
    ASSERT_NE(t, nullptr);
    tapRow(t, 0);
    // Clearing a field that had a value has to write null; leaving the field out of the update
    // would keep the old number.
    typeField("phone", QString());
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_TRUE(stored("suppliers")[0].at("phone").is_null());
    tapRow(table("suppliersTable"), 0);
    pressInDialog("delete");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_TRUE(stored("suppliers").empty());
    EXPECT_NE(findByName(page, QStringLiteral("suppliersEmpty")), nullptr);
}

// A supplier that purchase orders name cannot be deleted (the backend refuses it, 23503): the
// toast says why, in the interface's language, instead of asking to try again.
TEST_F(StockScreenTest, ASupplierWithPurchaseOrdersIsNotDeletedAndTheToastSaysWhy) {
    signInAs("owner");
    const std::string supplier = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    backend.tables().insert(QStringLiteral("suppliers"), {{"id", supplier}, {"company_id", companyId}, {"name", "Profilo Sh.p.k."}});
    // This order names the supplier and is what makes the backend refuse the deletion.
    backend.tables().insert(QStringLiteral("purchase_orders"), {{"company_id", companyId}, {"supplier_id", supplier}, {"status", "draft"}});
    open();
    selectStrip(3);
    tapRow(table("suppliersTable"), 0);
    pressInDialog("delete");
    EXPECT_EQ(nextToast(), QStringLiteral("This supplier has purchase orders, so it cannot be deleted."));
    // The supplier must still be there in both places: a list that dropped the row before the
    // answer came would show something untrue.
    EXPECT_EQ(stored("suppliers").size(), 1u);
    EXPECT_EQ(table("suppliersTable")->rowCount(), 1);
}

TEST_F(StockScreenTest, AChangeOfASupplierThatIsGoneIsNotReportedAsSaved) {
    signInAs("owner");
    backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", companyId}, {"name", "Gone"}});
    open();
    selectStrip(3);
    tapRow(table("suppliersTable"), 0);
    // The row vanishes while its dialog is open, so the update finds nothing to change. No fault
    // is set: the page has to notice by itself that no supplier was changed.
    backend.tables().clear(QStringLiteral("suppliers"));
    typeField("name", QStringLiteral("Gone 2"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
}

// A movement reloaded the tab with a new view: the list jumped back to the top and the row the
// keyboard was on was gone. Now the levels are refreshed in the same table.
TEST_F(StockScreenTest, AMovementRefreshesTheListInPlaceWhereItWasScrolled) {
    signInAs("owner");
    // 120 rows are far more than a window of 700 px shows, so the list has something to scroll.
    for (int i = 0; i < 120; ++i) addArticle(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')).toStdString(), "Article");
    open(1200, 700);
    StockView *before = view();
    VTable *t = table("stockTable");
    ASSERT_NE(t, nullptr);
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("stockScroll"));
    scroll->ensureVisible(0, t->mapTo(scroll->widget(), t->rowRect(100).center()).y());
    processEvents();
    const int scrolled = scroll->verticalScrollBar()->value();
    // Without a scrolled list the comparison after the save would hold even if the page jumped to
    // the top.
    ASSERT_GT(scrolled, 0);
    tapRow(t, 100);
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("qty", QStringLiteral("7"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    // Pointers are compared, not contents: a rebuilt view with the same rows would look equal but
    // lose the scroll position and the current row.
    EXPECT_EQ(view(), before);
    EXPECT_EQ(table("stockTable"), t);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(t->currentRow(), 100);
    EXPECT_DOUBLE_EQ(view()->level(view()->shownArticle(100)), 7);
    // One movement brings one refresh; the level above shows that it carried the new 7.
    EXPECT_EQ(page->reloadCounter(), 1);
}

// Offcuts and suppliers built eight widgets per row; now their rows are painted, and the
// pointer and the keyboard reach them as before.
TEST_F(StockScreenTest, LongRegistersArePaintedAndAnswerPointerAndKeyboard) {
    signInAs("owner");
    const CatalogArticle bar = addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    storeArticles();
    Json pieces = Json::array();
    Json suppliers = Json::array();
    // The lengths fall by 2 mm from piece to piece, so each is unique and tells which row was hit.
    // Together they make 1500 × 3000 − 2 × 1124250 = 2251500 mm, the 2251.5 m expected below.
    for (int i = 0; i < 1500; ++i) {
        pieces.push_back({{"company_id", companyId}, {"article_id", bar.id}, {"length_mm", 3000 - 2 * i}, {"location", "R1"}});
        suppliers.push_back({{"company_id", companyId}, {"name", QStringLiteral("Supplier %1").arg(i, 4, 10, QLatin1Char('0')).toStdString()}});
    }
    backend.tables().insert(QStringLiteral("offcuts"), pieces);
    backend.tables().insert(QStringLiteral("suppliers"), suppliers);
    open();
    selectStrip(1);
    VTable *cuts = table("offcutsTable");
    ASSERT_NE(cuts, nullptr);
    EXPECT_TRUE(cuts->painted());
    EXPECT_EQ(cuts->rowCount(), 1500);
    // Not even the "Used" buttons are widgets, so the cost of a row does not grow with the
    // register.
    EXPECT_EQ(cuts->findChildren<QWidget *>().size(), 0);
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("offcutsSummary"))->text(), QStringLiteral("1500 pieces · 2251.5 m"));
    // The pointer over "Used" lights that button alone; the rows themselves take no tap.
    hover(cuts, cuts->rowButtonRect(2).center());
    EXPECT_EQ(cuts->hoveredButton(), 2);
    EXPECT_EQ(cuts->hoveredRow(), -1);
    EXPECT_EQ(cuts->cursor().shape(), Qt::PointingHandCursor);
    // On the same row but well away from its button, so the highlight has to go out.
    hover(cuts, QPoint(cuts->rowRect(2).left() + 40, cuts->rowRect(2).center().y()));
    EXPECT_EQ(cuts->hoveredButton(), -1);
    // Tab reaches the table; Down twice and Enter mark the third piece used.
    cuts->setFocus(Qt::TabFocusReason);
    // The focus starts on row 0, so two steps reach row 2.
    pressKey(cuts, Qt::Key_Down);
    pressKey(cuts, Qt::Key_Down);
    EXPECT_EQ(cuts->currentRow(), 2);
    backend.clearRequests();
    pressKey(cuts, Qt::Key_Return);
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    int used = 0;
    for (const Json &row : stored("offcuts")) {
        if (!row.at("used_at").is_null()) {
            ++used;
            // Row 2 holds 3000 − 2 × 2 = 2996; another length would mean that Enter hit the wrong
            // piece.
            EXPECT_EQ(row.at("length_mm"), 2996);
        }
    }
    EXPECT_EQ(used, 1);
    // Refreshed in place: the same table, with the focus and the keyboard's row.
    EXPECT_EQ(table("offcutsTable"), cuts);
    EXPECT_EQ(cuts->rowCount(), 1499);
    EXPECT_TRUE(cuts->hasFocus());
    // The index stays while the list closes up, so the keyboard now stands on the piece that
    // followed the used one.
    EXPECT_EQ(cuts->currentRow(), 2);
    // 2251500 − 2996 = 2248504 mm, shown with one decimal.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("offcutsSummary"))->text(), QStringLiteral("1499 pieces · 2248.5 m"));

    selectStrip(3);
    VTable *list = table("suppliersTable");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->painted());
    EXPECT_EQ(list->rowCount(), 1500);
    hover(list, list->rowRect(4).center());
    EXPECT_EQ(list->hoveredRow(), 4);
    tapRow(list, 4);
    ASSERT_NE(screen->dialog(), nullptr);
    // The numbers in the names are padded, so the row index and the name agree.
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-name"))->text(), QStringLiteral("Supplier 0004"));
    pressInDialog("cancel");
    list->setFocus(Qt::TabFocusReason);
    pressKey(list, Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 1499);
    // The chosen row is scrolled into view.
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("stockScroll"));
    // Mapped to the viewport and not to the content, as the question is whether the row can be
    // seen now.
    const QPoint last = list->mapTo(scroll->viewport(), list->rowRect(1499).center());
    EXPECT_TRUE(scroll->viewport()->rect().contains(last));
    pressKey(list, Qt::Key_Up);
    // Space on the current row opens the same dialog as a tap does.
    pressKey(list, Qt::Key_Space);
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-name"))->text(), QStringLiteral("Supplier 1498"));
    pressInDialog("cancel");
}

// The offcuts register took no keyboard for those who may not mark a piece used: Tab went past it
// and End or Page Down did nothing. It is read row by row as the suppliers are now.
TEST_F(StockScreenTest, TheOffcutsRegisterMovesByKeyboardForEveryRole) {
    // The accountant may not mark pieces used, so the table offers no action and has to take the
    // focus for reading alone.
    signInAs("accountant");
    const CatalogArticle bar = addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    storeArticles();
    Json pieces = Json::array();
    for (int i = 0; i < 60; ++i) {
        pieces.push_back({{"company_id", companyId}, {"article_id", bar.id}, {"length_mm", 3000 - 10 * i}, {"location", "R1"}});
    }
    backend.tables().insert(QStringLiteral("offcuts"), pieces);
    open(1000, 700);
    selectStrip(1);
    VTable *cuts = table("offcutsTable");
    ASSERT_NE(cuts, nullptr);
    // 60 × 3000 − 10 × 1770 = 162300 mm.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("offcutsSummary"))->text(), QStringLiteral("60 pieces · 162.3 m"));
    // Tab from the tab strip comes to the table, on the first row in sight.
    click(requireByName<VTabs>(page, QStringLiteral("stockTabs"))->tab(1));
    // Presses Tab until the table has the focus, but at most eight times, so a table that is never
    // reached ends in the check below and not in an endless loop.
    for (int i = 0; i < 8 && QApplication::focusWidget() != cuts; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), cuts);
    EXPECT_EQ(cuts->currentRow(), 0);
    QTest::keyClick(cuts, Qt::Key_PageDown);
    const int paged = cuts->currentRow();
    // The exact step depends on the height of the window, so the test just asks for clearly more
    // than a single row.
    EXPECT_GT(paged, 3);
    QTest::keyClick(cuts, Qt::Key_End);
    EXPECT_EQ(cuts->currentRow(), 59);
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("stockScroll"));
    EXPECT_TRUE(scroll->viewport()->rect().contains(cuts->mapTo(scroll->viewport(), cuts->rowRect(59).center())));
    processEvents();
    EXPECT_FALSE(saveGrab(screen->scope.get(), QStringLiteral("stock/offcuts-keyboard-end")).isEmpty());
    // The keyboard's row is ringed in the accent colour.
    const QRect last = cuts->rowRect(59);
    // Two pixels in from the left edge at half height, where the ring runs and no text does.
    EXPECT_TRUE(nearColour(pixelOf(cuts, QPoint(last.left() + 2, last.center().y())), VThemeX::v().accent));
    // Enter opens nothing here: the rows take no tap and this role has no "Used".
    backend.clearRequests();
    QTest::keyClick(cuts, Qt::Key_Return);
    processEvents();
    EXPECT_EQ(screen->dialog(), nullptr);
    EXPECT_TRUE(writes().empty());
    QTest::keyClick(cuts, Qt::Key_Home);
    EXPECT_EQ(cuts->currentRow(), 0);
}

// Tab out of the offcuts register jumped the page to the middle of the list: the scroll area
// centred the table, which had the focus last, although the focus had left it. Leaving by Tab
// or Backtab, from the top or from a row far down, keeps the page where it was.
TEST_F(StockScreenTest, TabbingOutOfTheOffcutsKeepsThePageWhereItWas) {
    signInAs("production");
    const CatalogArticle profile = addArticle("P70-R", "Rama PVC 70", "frame", "m", std::nullopt, std::nullopt, 6500);
    storeArticles();
    Json pieces = Json::array();
    for (int i = 0; i < 60; ++i) {
        pieces.push_back({{"company_id", companyId}, {"article_id", profile.id}, {"length_mm", 3000 - 10 * i}, {"location", "R1"}});
    }
    backend.tables().insert(QStringLiteral("offcuts"), pieces);
    // A low window, so that 60 rows overflow it; the check of the scroll bar's maximum makes sure
    // of that, as a page that cannot scroll could not jump.
    open(1000, 700);
    selectStrip(1);
    VTable *cuts = table("offcutsTable");
    ASSERT_NE(cuts, nullptr);
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("stockScroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Tabs on until the target has the focus and says whether it got there; after twelve presses
    // it gives up.
    const auto tabTo = [&](QWidget *target) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            processEvents();
        }
        return QApplication::focusWidget() == target;
    };
    click(requireByName<VTabs>(page, QStringLiteral("stockTabs"))->tab(1));
    ASSERT_TRUE(tabTo(cuts));
    // Coming in must not scroll either: the first row is already in sight.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(cuts->currentRow(), 0);
    // Out by Tab from the top: the page stays at the top.
    QTest::keyClick(cuts, Qt::Key_Tab);
    processEvents();
    EXPECT_NE(QApplication::focusWidget(), cuts);
    EXPECT_EQ(bar->value(), 0);
    saveGrab(screen->scope.get(), QStringLiteral("stock/offcuts-tab-out-top"));
    // Back in by Backtab, down to a row far below, and out by Backtab: the row stays in sight.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    processEvents();
    ASSERT_EQ(QApplication::focusWidget(), cuts);
    for (int i = 0; i < 4; ++i) QTest::keyClick(cuts, Qt::Key_PageDown);
    processEvents();
    // Read before leaving, as this is the position the page has to keep.
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    // In the table's own coordinates, so it holds while the page scrolls; the mapping to the
    // viewport is done again after the focus has left.
    const QRect row = cuts->rowRect(cuts->currentRow());
    EXPECT_TRUE(scroll->viewport()->rect().contains(cuts->mapTo(scroll->viewport(), row.center())));
    QTest::keyClick(cuts, Qt::Key_Backtab);
    processEvents();
    EXPECT_NE(QApplication::focusWidget(), cuts);
    // The position and the row's visibility are both checked: the first catches a jump of any
    // size, the second says what it would mean for the reader.
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(scroll->viewport()->rect().contains(cuts->mapTo(scroll->viewport(), row.center())));
    saveGrab(screen->scope.get(), QStringLiteral("stock/offcuts-tab-out-below"));
}

TEST_F(StockScreenTest, NarrowWindowsPadSixteenAndWideOnesTwentyFour) {
    signInAs("owner");
    // 699 is the last width below the limit of 700, so a limit moved down by even one pixel fails
    // here.
    for (const auto &[width, padding] : {std::pair{1200, 24}, std::pair{699, 16}}) {
        open(width);
        QWidget *content = requireByName(page, QStringLiteral("stockContent"));
        EXPECT_EQ(content->layout()->contentsMargins().left(), padding) << width;
        // Closes this window before the next width opens its own page.
        screen.reset();
    }
}

} // namespace
} // namespace tesmaro::test
