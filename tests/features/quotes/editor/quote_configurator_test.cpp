// The quote editor with the program's own configurator, against the local backend: "Add
// position" opens the configurator full-screen, a design changed there with the mouse is saved
// through "Add to quote"; Edit opens the stored position and saves the change over it; the
// close button and Escape keep the position as it was.
#include "features/quotes/editor/open_configurator.h"

#include "engine/construction.h"
#include "features/configurator/painting/configurator_canvas.h"
#include "features/configurator/page/configurator_page.h"
#include "features/configurator/painting/window_painter.h"
#include "features/quotes/editor/item_row.h"
#include "features/quotes/editor/position_editing.h"
#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/features/configurator/canvas_hits.h"
#include "tests/features/configurator/configurator_catalog.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/backend_quiet.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/quote_backend.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tesmaro::test {
namespace {

// Drives the configurator over the quote editor with mouse clicks and key presses, then reads the
// backend's tables to see what was stored. The fixture seeds a customer and one draft quote
// without positions; a test that needs a stored position inserts it before openEditor(), whose
// first load brings it in. From there awaitConfigurator() finds the page, splitField() changes its
// design, and addToQuote() or the close button ends it. Tables are compared only after
// settleEditor(), since saving goes on after the layer has closed. Two tests leave the editor out
// and await openConfigurator() themselves, to look at the item it returns.
constexpr QSize kWiredScreen{1280, 860};

// Builds the row of a stored position: two pieces named Kitchen, labelled P1. The metadata sits
// inside the design under "meta", the same place where a saved position is checked for its kind.
// The manual price flag is off, so a save from the configurator may replace unitPrice.
Json wiredStoredItem(const Design &design, double unitPrice) {
    Json stored = design.toJson();
    stored["meta"] = ItemMeta{.system = "", .glass = "", .colorIn = "", .colorOut = "", .kind = "window"}.toJson();
    return Json{{"id", idFor("i-1")}, {"quote_id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"kind", "window"},
                {"name", "Kitchen"},  {"qty", 2},               {"design", stored},    {"unit_price", unitPrice},
                {"manual_price", false}, {"extras", Json::array()}, {"position", "P1"},  {"sort", 0}};
}

// Fixture shared by the editor tests, the two tests without an editor and the close cases. Setup
// seeds tables only; no widget exists until a test calls openEditor() or makes its own
// DialogScreen.
class QuoteConfiguratorTest : public CompanyBackendTest {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        // The current catalogue is shared by the whole process. It is kept here so that TearDown()
        // can put it back; otherwise the demo catalogue would leak into the tests that run later.
        _wiredCatalogBefore = Catalog::current();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        const Json customer = addCustomer("Arben Krasniqi", {{"city", "Prizren"}});
        // The company's rate is 18, while the request test passes 8, so a label with 8% there can
        // only come from the request.
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), cid, Json{{"vat_rate", 18}});
        backend.tables().insert(QStringLiteral("quotes"),
                                Json{{"id", idFor("q-1")},   {"company_id", cid},   {"number", "Q-0042"},
                                     {"status", "draft"},    {"customer_id", customer["id"]}, {"language", "en"},
                                     {"vat_rate", 18},       {"discount_pct", 0},   {"services", Json::array()},
                                     {"template", "plan"},   {"public_token", "t-42"},
                                     {"created_at", "2026-03-04T10:00:00+00:00"}});
    }
    void TearDown() override {
        // The widgets go first, while the catalogue and the backend they were built on are still
        // in place.
        screen.reset();
        Catalog::setCurrent(_wiredCatalogBefore);
        CompanyBackendTest::TearDown();
    }

    // The editor as the program makes it: the configurator is the real one.
    void openEditor() {
        page = new QuoteEditorPage({.repo = repo,
                                    .company = Company(companyId, QStringLiteral("Dritare Sh.p.k."),
                                                       QStringLiteral("owner"), false),
                                    .quoteId = qidFor("q-1"),
                                    .onBack = {}});
        screen = std::make_unique<DialogScreen>(Lang::en, kWiredScreen, page);
        settleEditor();
    }
    // Waits in two steps: until the first load is in, then until the backend is quiet and the
    // state is no longer busy. Without the second step a save could still be under way when a test
    // reads the tables. A failed ASSERT here leaves only this helper; the calling test goes on
    // with the failure recorded.
    void settleEditor() {
        ASSERT_TRUE(waitUntil([this] { return !page->state()->loading(); }, 5000));
        (void)waitBackendQuiet(backend, [this] { return !page->state()->busy(); });
        processEvents();
    }
    // The configurator on top of the editor, once it is there.
    [[nodiscard]] ConfiguratorPage *configurator() const {
        // Looks in the top layer alone, so the result is null without a layer or when another kind
        // of layer lies on top. The close cases use this to check that the very same page is still
        // open after Escape.
        QWidget *top = screen->top();
        return top != nullptr ? top->findChild<ConfiguratorPage *>(QStringLiteral("configuratorPage")) : nullptr;
    }
    // Waits for the page to exist and to be ready. EXPECT does not stop on a timeout, so the
    // result can then be null, and callers check it with ASSERT_NE before they use it.
    ConfiguratorPage *awaitConfigurator() {
        EXPECT_TRUE(waitUntil([this] { return configurator() != nullptr && configurator()->ready(); }, 3000));
        processEvents();
        return configurator();
    }
    [[nodiscard]] std::vector<ItemRow *> positionRows() const {
        auto found = page->findChildren<ItemRow *>();
        std::vector<ItemRow *> out(found.begin(), found.end());
        // findChildren() also returns hidden rows; dropping them makes the count match what the
        // user sees.
        std::erase_if(out, [](ItemRow *row) { return !row->isVisible(); });
        return out;
    }
    // Reads the table itself and not the editor's state, so a test sees what was stored and not
    // just what is shown.
    [[nodiscard]] std::vector<Json> storedItems() { return backend.tables().rows(QStringLiteral("quote_items")); }
    // Returns the first cost row of the position, or a null Json when there is none; the caller
    // tests for that with is_null().
    [[nodiscard]] Json storedCost(const std::string &itemId) {
        for (const Json &row : backend.tables().rows(QStringLiteral("quote_item_costs"))) {
            if (row.value("item_id", Json()) == itemId) return row;
        }
        return {};
    }
    // A point in the middle of field `leafId` on the configurator's canvas.
    [[nodiscard]] static QPoint wiredFieldPoint(ConfiguratorPage *on, const std::string &leafId) {
        const auto construction = Construction::of(on->design(), SystemGeometry());
        const QRect area = on->canvas()->drawingArea();
        // The hit test is given the size of the drawing area and not its place, so its coordinates
        // start at 0,0. The area's top left is added back only in the returned point.
        const CanvasHits hits(construction, QSizeF(area.size()));
        QRect found;
        // Samples every fourth pixel in both directions, which is enough for fields of ordinary
        // size; one narrower than the step could be missed.
        for (int y = 0; y < area.height(); y += 4) {
            for (int x = 0; x < area.width(); x += 4) {
                const QPointF at(x, y);
                // Points on a dimension are left out, because a click there would be meant for the
                // dimension and not for the field.
                if (hits.field(at) == leafId && !hits.dimension(at)) {
                    // Grows a bounding box around the hits; a null QRect united with another gives
                    // the other. Hits from x 100 to 196 and y 40 to 136 have their centre at
                    // 148,88, and with the area at 20,10 the click goes to 168,98. This relies on
                    // the field covering the middle of its box.
                    found = found.united(QRect(x, y, 1, 1));
                }
            }
        }
        EXPECT_FALSE(found.isNull()) << "no point on field " << leafId;
        return area.topLeft() + found.center();
    }
    // Splits field `leafId` into columns through its menu, with the mouse.
    void splitField(ConfiguratorPage *on, const std::string &leafId) {
        // The point is worked out from the design as it is now, so it has to be computed anew for
        // each split. The click opens the field's menu as the top layer, and the entry is looked
        // up there.
        click(on->canvas(), wiredFieldPoint(on, leafId));
        processEvents();
        ASSERT_TRUE(waitUntil([this] { return findByName(screen->top(), QStringLiteral("menu-cols")) != nullptr; }, 3000));
        click(findByName(screen->top(), QStringLiteral("menu-cols")));
        processEvents();
    }
    void addToQuote(ConfiguratorPage *on) {
        auto *add = findByName<VButton>(on, QStringLiteral("addToQuote"));
        ASSERT_NE(add, nullptr);
        // Checked before the click so that a disabled button is reported as such and not as a
        // layer that never closes.
        ASSERT_TRUE(add->enabled());
        click(add);
        processEvents();
        // The layer closes first and the editor saves afterwards, so settleEditor() has to follow
        // before a test reads the tables.
        ASSERT_TRUE(waitUntil([this] { return screen->layers() == 0; }, 3000));
        settleEditor();
    }

    QuoteBackend quotes{backend};
    // Handed to the DialogScreen and never deleted by the fixture. It stays null in the tests that
    // call openConfigurator() directly, so settleEditor() and addToQuote() cannot be used there.
    QuoteEditorPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;

private:
    std::shared_ptr<const Catalog> _wiredCatalogBefore;
};

// Covers the path from an empty quote to a stored, priced position. What the page showed before
// the add is compared with the position row, its cost row and the editor's own state.
TEST_F(QuoteConfiguratorTest, ANewPositionDesignedWithTheMouseIsSavedPriced) {
    openEditor();
    clickByName(page, QStringLiteral("emptyAddPosition"));
    ConfiguratorPage *on = awaitConfigurator();
    ASSERT_NE(on, nullptr);
    // Full screen, with the quote's VAT, a close button and the add action.
    EXPECT_EQ(on->window()->size(), kWiredScreen);
    EXPECT_EQ(screen->top()->geometry(), QRect(QPoint(0, 0), kWiredScreen));
    EXPECT_NE(findByName(on, QStringLiteral("close")), nullptr);
    // A new position starts with two fields, so splitting A1 must give three.
    EXPECT_EQ(on->design().leaves().size(), 2u);
    EXPECT_EQ(on->kind(), "window");
    splitField(on, "A1");
    ASSERT_EQ(on->design().leaves().size(), 3u);
    // The design, the price and the name are copied while the page is open; after addToQuote() the
    // pointer may no longer lead to a live page.
    const Design designed = on->design();
    ASSERT_TRUE(on->result().has_value());
    const Quote1 priced = *on->result();
    const QString name = on->itemName();
    // The drawing has drawn itself in and the price has counted up before the grab.
    QTest::qWait(ConfiguratorPage::kDrawMs + 200);
    saveGrab(screen->scope.get(), QStringLiteral("quotes/configurator_over_editor"));
    addToQuote(on);

    ASSERT_EQ(storedItems().size(), 1u);
    const Json item = storedItems().front();
    EXPECT_EQ(item["position"], "P1");
    EXPECT_EQ(item["qty"], 1);
    EXPECT_EQ(item["manual_price"], false);
    EXPECT_DOUBLE_EQ(item["unit_price"].get<double>(), priced.total);
    EXPECT_EQ(QString::fromStdString(item["name"].get<std::string>()), name);
    EXPECT_EQ(Design::fromJson(item["design"]).leaves().size(), 3u);
    EXPECT_EQ(Design::fromJson(item["design"]).width(), designed.width());
    EXPECT_EQ(item["design"]["meta"]["kind"], "window");
    const Json cost = storedCost(item["id"].get<std::string>());
    ASSERT_FALSE(cost.is_null());
    EXPECT_EQ(cost["bom"], PositionEditing::billOfMaterials(priced));
    // The line above compares two computed lists, which would also agree if both were empty; this
    // rules that out.
    EXPECT_FALSE(cost["bom"].empty());
    // The editor shows it priced.
    ASSERT_EQ(positionRows().size(), 1u);
    EXPECT_DOUBLE_EQ(positionRows()[0]->item().unitPrice, priced.total);
    // One position of one piece, so the subtotal equals its unit price.
    EXPECT_DOUBLE_EQ(page->state()->quote()->subtotal, priced.total);
}

// Checks that Edit starts from the stored position and that the save updates its row: afterwards
// there is still one row, with the same id, label, quantity and name.
TEST_F(QuoteConfiguratorTest, EditOpensTheStoredDesignAndSavesTheChangeOverIt) {
    const Design stored = Design::columns({Opening::tiltTurnLeft, Opening::fixed}, 1500, 1300);
    backend.tables().insert(QStringLiteral("quote_items"), wiredStoredItem(stored, 400));
    openEditor();
    ASSERT_EQ(positionRows().size(), 1u);
    clickByName(positionRows()[0], QStringLiteral("itemMenuButton"));
    ASSERT_TRUE(waitUntil([this] { return findByName(screen->top(), QStringLiteral("menu-edit")) != nullptr; }, 3000));
    clickByName(screen->top(), QStringLiteral("menu-edit"));
    ConfiguratorPage *on = awaitConfigurator();
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->design().width(), 1500);
    EXPECT_EQ(on->design().height(), 1300);
    EXPECT_EQ(on->design().leaves().size(), 2u);
    // The stored name has to arrive as a custom name; the save below must write Kitchen again and
    // not a name made from the changed design.
    ASSERT_TRUE(on->customName().has_value());
    EXPECT_EQ(*on->customName(), QStringLiteral("Kitchen"));
    splitField(on, "A2");
    ASSERT_EQ(on->design().leaves().size(), 3u);
    addToQuote(on);

    ASSERT_EQ(storedItems().size(), 1u);
    const Json item = storedItems().front();
    EXPECT_EQ(item["id"], idFor("i-1"));
    EXPECT_EQ(item["position"], "P1");
    EXPECT_EQ(item["qty"], 2);
    EXPECT_EQ(item["name"], "Kitchen");
    EXPECT_EQ(Design::fromJson(item["design"]).leaves().size(), 3u);
    EXPECT_EQ(Design::fromJson(item["design"]).width(), 1500);
    // Asks only that the seeded 400 is gone, since the new price depends on the catalogue and on
    // the split design.
    EXPECT_NE(item["unit_price"].get<double>(), 400.0);
}

// Gives the parts of the request values that can be told apart, checks most of them on the open
// page and then checks the returned item. No quote and no editor take part.
TEST_F(QuoteConfiguratorTest, EveryPartOfTheRequestReachesThePageAndComesBackWithTheItem) {
    // A catalogue with add-ons to choose (the fixture puts the old one back).
    Catalog::setCurrent(configuratorCatalog());
    const std::shared_ptr<const Catalog> catalog = Catalog::current();
    // These checks guard the [1] and front() accesses below, which would be out of range in a
    // smaller catalogue.
    ASSERT_GE(catalog->systems().size(), 2u);
    ASSERT_GE(catalog->glasses().size(), 2u);
    ASSERT_GE(catalog->colors().size(), 2u);
    ASSERT_FALSE(catalog->addOns().empty());
    ConfiguratorRequest request;
    request.design = Design::columns({Opening::tiltTurnLeft, Opening::fixed}, 1600, 1200);
    request.qty = 3;
    request.manualPrice = 777.5;
    request.systemId = catalog->systems()[1].id;
    request.glassId = catalog->glasses()[1].id;
    // The inside takes the second colour and the outside the first, so swapping the two on the way
    // would show.
    request.colorInId = catalog->colors()[1].id;
    request.colorOutId = catalog->colors()[0].id;
    request.kind = "balcony_door";
    request.name = "Hall";
    request.extraIds = {catalog->addOns().front().id};
    request.vatPercent = 8;
    request.showCosts = false;
    screen = std::make_unique<DialogScreen>(Lang::en, kWiredScreen);
    // The call opens the page and returns a task that is not ready until the page has closed. The
    // task is kept so that its end can be polled and its result taken afterwards.
    auto opening = std::make_shared<QCoro::Task<std::optional<ConfiguredItem>>>(
        openConfigurator(screen->navigator, request));
    ConfiguratorPage *on = awaitConfigurator();
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->design().width(), 1600);
    EXPECT_EQ(on->kind(), "balcony_door");
    EXPECT_EQ(on->system().id, *request.systemId);
    EXPECT_EQ(on->glass().id, *request.glassId);
    EXPECT_EQ(on->extraIds(), request.extraIds);
    ASSERT_TRUE(on->customName().has_value());
    EXPECT_EQ(*on->customName(), QStringLiteral("Hall"));
    // The quote's VAT, and no costs for a role that may not see them.
    EXPECT_TRUE(requireByName<VLabel>(on, QStringLiteral("perPiece"))->text().contains(QStringLiteral("VAT 8%")));
    EXPECT_FALSE(requireByName<QWidget>(on, QStringLiteral("margin"))->isVisible());
    // Clicked directly and not through addToQuote(), because that helper ends in settleEditor(),
    // which needs the editor page that this test does not have.
    clickByName(on, QStringLiteral("addToQuote"));
    ASSERT_TRUE(waitUntil([&] { return opening->isReady(); }, 3000));
    const std::optional<ConfiguredItem> item = QCoro::waitFor(*opening);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->qty, 3);
    EXPECT_EQ(item->manualPrice, std::optional<double>(777.5));
    EXPECT_EQ(item->systemId, *request.systemId);
    EXPECT_EQ(item->glassId, *request.glassId);
    EXPECT_EQ(item->colorInId, *request.colorInId);
    EXPECT_EQ(item->colorOutId, *request.colorOutId);
    EXPECT_EQ(item->kind, "balcony_door");
    EXPECT_EQ(item->name, "Hall");
    EXPECT_EQ(item->design.width(), 1600);
    // The request carries bare ids while the item carries whole extras, so they are matched by
    // article id; further extras would not fail the check.
    EXPECT_TRUE(std::any_of(item->extras.begin(), item->extras.end(), [&](const ItemExtra &extra) {
        return extra.articleId == request.extraIds.front();
    }));
    EXPECT_EQ(screen->layers(), 0);
}

// Deletes the widget that asked for the configurator while it is open. The waiting task must still
// end, without an item, and no layer may stay behind.
TEST_F(QuoteConfiguratorTest, ThePageGoesWithTheScreenItOpenedFrom) {
    screen = std::make_unique<DialogScreen>(Lang::en, kWiredScreen);
    auto *editor = new QWidget(screen->navigator);
    auto opening = std::make_shared<QCoro::Task<std::optional<ConfiguredItem>>>(
        openConfigurator(editor, ConfiguratorRequest{}));
    ASSERT_NE(awaitConfigurator(), nullptr);
    delete editor;
    ASSERT_TRUE(waitUntil([&] { return opening->isReady(); }, 3000));
    EXPECT_FALSE(QCoro::waitFor(*opening).has_value());
    EXPECT_EQ(screen->layers(), 0);
}

struct WiredCloseCase {
    const char *what;
    bool escapeFirst; // Escape is pressed (and ignored) before the close button
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const WiredCloseCase &c, std::ostream *os) { *os << c.what; }

class QuoteConfiguratorClose : public QuoteConfiguratorTest, public ::testing::WithParamInterface<WiredCloseCase> {};

// Changes the design and then closes the page. The stored rows and the number of quote reads must
// be the same as before the configurator was opened.
TEST_P(QuoteConfiguratorClose, SavesNothingAndLoadsNothing) {
    const Design stored = Design::columns({Opening::tiltTurnLeft, Opening::fixed}, 1500, 1300);
    backend.tables().insert(QStringLiteral("quote_items"), wiredStoredItem(stored, 400));
    openEditor();
    // Taken after openEditor() has settled, so the requests of the first load are already part of
    // the count.
    const std::vector<Json> before = storedItems();
    const int loads = requestsTo("GET /rest/v1/quotes");
    clickByName(page, QStringLiteral("addPosition"));
    ConfiguratorPage *on = awaitConfigurator();
    ASSERT_NE(on, nullptr);
    // Gives the page a change to discard; closing an untouched design would prove little.
    splitField(on, "A1");
    ASSERT_EQ(on->design().leaves().size(), 3u);
    if (GetParam().escapeFirst) {
        // Escape on the page and on the layer itself: the position stays open with its design.
        QTest::keyClick(on, Qt::Key_Escape);
        processEvents();
        ASSERT_EQ(configurator(), on) << "after the page's";
        QTest::keyClick(screen->navigator->topLayer(), Qt::Key_Escape);
        processEvents();
        ASSERT_EQ(configurator(), on);
        EXPECT_EQ(on->design().leaves().size(), 3u);
    }
    clickByName(on, QStringLiteral("close"));
    ASSERT_TRUE(waitUntil([this] { return screen->layers() == 0; }, 3000));
    settleEditor();
    EXPECT_EQ(storedItems(), before);
    EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), loads);
    EXPECT_EQ(positionRows().size(), 1u);
}

// The last argument makes each case's name part of the test name, where GoogleTest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, QuoteConfiguratorClose,
                         ::testing::Values(WiredCloseCase{"close_button", false}, WiredCloseCase{"escape_then_close", true}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
} // namespace tesmaro::test
