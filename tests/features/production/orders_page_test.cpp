// The orders list against the local backend, with orders made by `quote_to_order`: stage tiles
// counted over every order, the table newest first in its wide and narrow forms, a tap opening
// the order, the empty state, and a list cut at the read's limit saying so.
#include "features/production/orders_page.h"

#include "features/production/stage_tile.h"
#include "shared/empty_state.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/order_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>

#include <ctime>

#include <memory>
#include <vector>

namespace tesmaro::test {
namespace {

constexpr QSize kOrdersWide{1200, 760};

class OrdersPageTest : public OrderBackendTest {
protected:
    // Builds the page and waits until its list exists and has stopped loading, for at most five
    // seconds. The time-out is an EXPECT, so the test runs on after it and table() may still be
    // null. Orders must be in the backend before this call, since it waits only for the first
    // load. The last processEvents() lets the widgets built from the answer settle before they are
    // measured or grabbed.
    void open(QSize size = kOrdersWide) {
        page = new OrdersPage(repo, [this](QString id) { opened << id; });
        screen = std::make_unique<DialogScreen>(Lang::en, size, page);
        processEvents();
        EXPECT_TRUE(waitUntil([&] { return page->list() != nullptr && !page->list()->loading(); }, 5000));
        processEvents();
    }
    void TearDown() override {
        // The page works through the repo of the base fixture, so the screen and its page go
        // before the base takes that down.
        screen.reset();
        OrderBackendTest::TearDown();
    }
    // Null when the page shows no table, which the empty-state test relies on.
    [[nodiscard]] VTable *table() const { return findByName<VTable>(page, QStringLiteral("ordersTable")); }
    // The code is the status as stored, such as "cutting", not the label on the tile.
    [[nodiscard]] StageTile *tile(const char *code) const {
        return findByName<StageTile>(page, QStringLiteral("stage-") + QLatin1String(code));
    }
    // Each row's texts: labels in order, a chip as "(label)".
    [[nodiscard]] std::vector<QStringList> cells() const {
        std::vector<QStringList> out;
        VTable *shown = table();
        // Without a table the result is empty, so a comparison with expected rows fails instead of
        // crashing.
        if (shown == nullptr) return out;
        for (int i = 0; i < shown->rowCount(); ++i) {
            QStringList row;
            for (QWidget *child : shown->row(i)->findChildren<QWidget *>()) {
                // The brackets let an expected row tell a status chip from a plain label with the
                // same text: "(Done)" is matched only by a chip. Widgets of other kinds add
                // nothing.
                if (auto *chip = qobject_cast<VChip *>(child)) row << u'(' + chip->label() + u')';
                else if (auto *label = qobject_cast<VLabel *>(child)) row << label->text();
            }
            out.push_back(row);
        }
        return out;
    }
    // Grabs the same open page once under each palette. Nothing is rebuilt between the two, so the
    // events have to run after the palette changes and before the picture is taken.
    void grabBoth(const QString &name) const {
        for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
            PaletteScope scope(*palette);
            processEvents();
            saveGrab(screen->scope.get(),
                     QStringLiteral("production/") + name + (palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }
    // Three orders from quotes: P-…1 of Arben at cutting and due on 20 March, P-…2 without a
    // customer, cancelled, P-…3 of Arben, done; stored oldest first.
    std::vector<QString> addThree() {
        const Json arben = addCustomer("Arben Krasniqi");
        std::vector<QString> ids;
        ids.push_back(addOrder("Q-1", {{Design::single(1000, 1200), 2}}, arben["id"]));
        ids.push_back(addOrder("Q-2", {{Design::single(800, 800), 1}}));
        ids.push_back(addOrder("Q-3", {{Design::single(900, 900), 1}}, arben["id"]));
        // The creation times are overwritten so that the order of the list does not depend on how
        // quickly the three were inserted. At 09:00 UTC the calendar day is the same from UTC-9 to
        // UTC+14, so the expected dates hold in those zones.
        setOrder(ids[0], {{"status", "cutting"}, {"due_date", "2026-03-20"}, {"created_at", "2026-03-02T09:00:00+00:00"}});
        setOrder(ids[1], {{"status", "cancelled"}, {"created_at", "2026-03-05T09:00:00+00:00"}});
        setOrder(ids[2], {{"status", "done"}, {"created_at", "2026-03-09T09:00:00+00:00"}});
        return ids;
    }
    // Looks the number up in the stored row, so tests need not know how numbers are made. An
    // unknown id gives an empty string.
    [[nodiscard]] std::string numberOf(const QString &id) {
        for (const Json &row : backend.tables().rows(QStringLiteral("orders"))) {
            if (row["id"] == id.toStdString()) return row["number"].get<std::string>();
        }
        return {};
    }

    // Not owned here: the page goes with the screen, and this pointer must not be used after
    // screen.reset().
    OrdersPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    // The ids passed to the page's callback, in the order of the taps; still empty when nothing
    // was opened.
    QStringList opened;
};

TEST_F(OrdersPageTest, QuoteToOrderMakesThePositionsAndAUnitPerPiece) {
    // Quantities 2 and 1 must give two positions with two units and one unit: the quantity becomes
    // units, not further positions. Serials start at 1.
    const QString id = addOrder("Q-9", {{Design::single(1000, 1200), 2}, {Design::single(800, 800), 1}});
    const std::vector<OrderItem> items = awaitTask(repo.orderItems(id));
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].position, "P1");
    ASSERT_EQ(items[0].units.size(), 2U);
    EXPECT_EQ(items[0].units[0].serial, 1);
    EXPECT_EQ(items[0].units[1].serial, 2);
    EXPECT_EQ(items[1].units.size(), 1U);
    EXPECT_EQ(items[1].units[0].status, "new");
}

TEST_F(OrdersPageTest, TheWideTableListsNewestFirstWithFiveColumnsAndATapOpens) {
    const std::vector<QString> ids = addThree();
    open();
    ASSERT_NE(table(), nullptr);
    QStringList labels;
    // Puts either kind of width into one figure: a fixed width as it is, a flexible column as its
    // negative share. "Number/130" is thus 130 px wide, and "Customer/-3" has no width of its own
    // and a flex of 3.
    for (const VCol &col : table()->columns()) labels << col.label + u'/' + QString::number(col.width.value_or(-col.flex));
    EXPECT_EQ(labels, (QStringList{"Number/130", "Customer/-3", "Date/110", "Due/110", "Status/170"}));
    // The ids are stored oldest first, so the newest, ids[2], leads. The cancelled order is listed
    // like the others, and a dash stands for a missing customer or due date.
    const std::vector<QStringList> expected{
        {QString::fromStdString(numberOf(ids[2])), "Arben Krasniqi", "09.03.2026", "–", "(Done)"},
        {QString::fromStdString(numberOf(ids[1])), "–", "05.03.2026", "–", "(Cancelled)"},
        {QString::fromStdString(numberOf(ids[0])), "Arben Krasniqi", "02.03.2026", "20.03.2026", "(Cutting)"},
    };
    EXPECT_EQ(cells(), expected);
    // The notice about a cut list is absent when the whole list fits.
    EXPECT_EQ(findByName<QWidget>(page, QStringLiteral("ordersCapped")), nullptr);
    grabBoth(QStringLiteral("orders_wide"));
    // The last of the three rows is the oldest order, ids[0]. Tapping a row other than the first
    // shows that the id belongs to the row and not merely to the top of the list.
    click(table()->row(2));
    EXPECT_EQ(opened, QStringList{ids[0]});
}

struct TileCase {
    const char *code;
    int count;
    bool highlighted;
};
// TileCase is looped over inside one test and is no GoogleTest parameter, so nothing has to call
// this printer; the attribute keeps the compiler from warning about it.
[[maybe_unused]] void PrintTo(const TileCase &c, std::ostream *os) { *os << c.code; }

TEST_F(OrdersPageTest, TilesCountEveryStageButNotCancelledOrUnknownStatuses) {
    addThree();
    const QString onHold = addOrder("Q-4", {{Design::single(700, 700), 1}});
    // A status that no stage knows. The order must stay out of the tiles yet still appear in the
    // table.
    setOrder(onHold, {{"status", "on_hold"}});
    const QString another = addOrder("Q-5", {{Design::single(700, 700), 1}});
    setOrder(another, {{"status", "cutting"}});
    open();
    // Cutting has the order from addThree() and the one from Q-5, hence 2. A count alone does not
    // highlight a tile: done has one order and stays plain.
    const TileCase cases[] = {{"new", 0, false},     {"materials", 0, false}, {"cutting", 2, true},
                              {"welding", 0, false}, {"ready", 0, false},     {"done", 1, false}};
    for (const TileCase &c : cases) {
        SCOPED_TRACE(c.code);
        StageTile *shown = tile(c.code);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->count(), c.count);
        EXPECT_EQ(shown->highlighted(), c.highlighted);
    }
    // Sums over every tile, including those without a case above. The cases already add up to 2 +
    // 1 = 3, so a total of 3 means that the remaining tiles hold nothing.
    int tiles = 0;
    int counted = 0;
    for (StageTile *each : page->findChildren<StageTile *>()) {
        ++tiles;
        counted += each->count();
    }
    EXPECT_EQ(tiles, 11);
    EXPECT_EQ(counted, 3);  // of five orders: the cancelled one and "on_hold" are in no tile
    EXPECT_EQ(tile("beads")->label(), QStringLiteral("Bead cutting"));
    // The unknown status is listed with its own text.
    bool listed = false;
    for (const QStringList &row : cells()) listed = listed || row.contains(QStringLiteral("(on_hold)"));
    EXPECT_TRUE(listed);
    grabBoth(QStringLiteral("orders_tiles"));
}

struct WidthCase {
    int width;
    int columns;
};
void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.width << " px"; }

// OrdersPageTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OrdersPageWidth : public OrdersPageTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(OrdersPageWidth, BelowSevenHundredPixelsTwoColumnsWithTheStatusUnderTheCustomer) {
    addThree();
    open({GetParam().width, 760});
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(static_cast<int>(table()->columns().size()), GetParam().columns);
    // The expected number of columns also tells which form is expected, so a case needs no flag of
    // its own.
    const bool narrow = GetParam().columns == 2;
    EXPECT_EQ(page->narrow(), narrow);
    if (narrow) {
        QStringList labels;
        for (const VCol &col : table()->columns()) labels << col.label + u'/' + QString::number(col.width.value_or(-col.flex));
        EXPECT_EQ(labels, (QStringList{"Number/-2", "Customer/-3"}));
        // Row 0 is the newest order, the one that is done, which is why its chip must read "Done".
        QWidget *customer = findByName<QWidget>(table()->row(0), QStringLiteral("orderCustomer"));
        ASSERT_NE(customer, nullptr);
        const auto chips = customer->findChildren<VChip *>();
        ASSERT_EQ(chips.size(), 1);
        EXPECT_EQ(chips[0]->label(), QStringLiteral("Done"));
        const auto names = customer->findChildren<VLabel *>();
        ASSERT_FALSE(names.isEmpty());
        // geometry() is relative to the parent widget, so this comparison means "above" only while
        // the name and the chip have the same parent.
        EXPECT_LT(names[0]->geometry().bottom(), chips[0]->geometry().top());
        // The eleven tiles keep their width and scroll sideways instead.
        auto *strip = findByName<QAbstractScrollArea>(page, QStringLiteral("ordersTiles"));
        ASSERT_NE(strip, nullptr);
        // A scroll bar whose maximum is above zero has content wider than its viewport.
        EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(tile("done")->width(), StageTile::kWidth);
        grabBoth(QStringLiteral("orders_narrow"));
    }
}

// The two sides of the break: 699 px is the last narrow width and 700 px the first wide one.
INSTANTIATE_TEST_SUITE_P(Widths, OrdersPageWidth, ::testing::Values(WidthCase{699, 2}, WidthCase{700, 5}));

TEST_F(OrdersPageTest, WithoutOrdersOnlyTheEmptyStateShows) {
    open();
    auto *empty = findByName<EmptyState>(page, QStringLiteral("ordersEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    // The empty state replaces both the table and the tiles; a row of tiles all at zero would fail
    // here.
    EXPECT_EQ(table(), nullptr);
    EXPECT_TRUE(page->findChildren<StageTile *>().isEmpty());
    QStringList texts;
    for (VLabel *label : empty->findChildren<VLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No orders yet")));
    EXPECT_TRUE(texts.contains(QStringLiteral("When a customer accepts a quote, send it to production in one click.")));
    grabBoth(QStringLiteral("orders_empty"));
}

TEST_F(OrdersPageTest, AListCutAtTheLimitSaysSoWhileTheTilesCountEveryOrder) {
    Json rows = Json::array();
    // Five more than the limit of 300 makes 305 orders. Even indexes 0 to 304 are 153 "new" ones,
    // odd indexes 152 "welding" ones. The tiles add up to 305 while the table has 300 rows, so the
    // counts cannot come from the listed rows.
    for (int i = 0; i < Repo::kOrdersLimit + 5; ++i) {
        rows.push_back({{"company_id", cid}, {"status", i % 2 == 0 ? "new" : "welding"}, {"created_at", createdAt(i)}});
    }
    // The rows go straight into the table in one insert, without a quote behind each; the list and
    // the tiles need no more than this.
    backend.tables().insert(QStringLiteral("orders"), rows);
    open();
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->rowCount(), Repo::kOrdersLimit);
    auto *capped = findByName<VLabel>(page, QStringLiteral("ordersCapped"));
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->text(), QStringLiteral("Showing the newest 300 orders."));
    EXPECT_EQ(tile("new")->count(), 153);
    EXPECT_EQ(tile("welding")->count(), 152);
}

TEST_F(OrdersPageTest, AnotherCompanysOrdersAreNeitherListedNorCounted) {
    addThree();
    addCompany(qidFor("c-2"));
    // Has the same status as the first order of addThree(), so an order leaking in from the other
    // company would raise the cutting tile to 2 as well as the row count to 4.
    backend.tables().insert(QStringLiteral("orders"), {{"company_id", idFor("c-2")}, {"status", "cutting"}});
    open();
    EXPECT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(tile("cutting")->count(), 1);
}

TEST_F(OrdersPageTest, LeavingWhileTheListLoadsLeavesTheReadsToFinishAlone) {
    addThree();
    // The list's first read answers only after the page is gone; its second read runs then.
    backend.server().addFault("GET", "/rest/v1/orders", Fault::delay(150, 1));
    // Built by hand because open() would wait for the load to finish, and this test has to leave
    // in the middle of it.
    page = new OrdersPage(repo, [this](QString id) { opened << id; });
    screen = std::make_unique<DialogScreen>(Lang::en, kOrdersWide, page);
    processEvents();
    ASSERT_NE(page->list(), nullptr);
    EXPECT_TRUE(page->list()->loading());
    // Destroys the page while its first read is still held back by the delay.
    screen.reset();
    // Both reads run to their end: the list, then the counts, with the page long gone.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("GET /rest/v1/orders") >= 2; }, 3000));
    // The wait above ends when the second request is counted, and its answer may still be on the
    // way. These 50 ms let it arrive, so that code reaching for the destroyed page would run
    // within this test.
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
}

// The zone of the process for one test; the one before it comes back at the end.
class ZoneScope {
public:
    // Both members are read before the body changes the variable. The flag is kept beside the
    // value because qgetenv() gives an empty array for an unset variable as well as for an empty
    // one.
    explicit ZoneScope(const char *zone) : _had(qEnvironmentVariableIsSet("TZ")), _was(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // The C library may keep the zone it read earlier; tzset() makes it read TZ again. The
        // destructor needs the same call after putting the old value back.
        tzset();
    }
    ~ZoneScope() {
        if (_had) qputenv("TZ", _was);
        else qunsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, perhaps in the middle of another scope.
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool _had;
    QByteArray _was;
};

// An instant with its UTC offset, and the day the table must show for it in that zone.
struct ZoneCase {
    const char *zone;
    const char *createdAt;
    const char *shown;
};
void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.zone; }

class OrdersPageZone : public OrdersPageTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(OrdersPageZone, DatesShowTheUsersOwnDay) {
    // Set before the page is built and kept until the test body ends, so loading and formatting
    // both happen in this zone.
    const ZoneScope zone(GetParam().zone);
    const QString id = addOrder("Q-1", {{Design::single(1000, 1200), 1}});
    setOrder(id, {{"created_at", GetParam().createdAt}, {"due_date", "2026-03-20"}});
    open();
    ASSERT_NE(table(), nullptr);
    const std::vector<QStringList> shown = cells();
    ASSERT_EQ(shown.size(), 1U);
    // Guards the indexes below: the cells run number, customer, created, due.
    ASSERT_GE(shown[0].size(), 4);
    EXPECT_EQ(shown[0][2], QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(shown[0][3], QStringLiteral("20.03.2026"));  // a date alone moves with no zone
}

// Kiritimati is UTC+14, so 12:00 UTC is 02:00 on the next day. Los Angeles is at UTC-8 in early
// March, so 03:00 UTC is 19:00 on the day before. Tirana is at UTC+1, which takes 23:30 to 00:30
// on the next day. The UTC case keeps its day.
INSTANTIATE_TEST_SUITE_P(Zones, OrdersPageZone,
                         ::testing::Values(ZoneCase{"UTC", "2026-03-01T23:30:00+00:00", "01.03.2026"},
                                           ZoneCase{"Pacific/Kiritimati", "2026-03-01T12:00:00+00:00", "02.03.2026"},
                                           ZoneCase{"America/Los_Angeles", "2026-03-02T03:00:00+00:00", "01.03.2026"},
                                           ZoneCase{"Europe/Tirane", "2026-03-01T23:30:00+00:00", "02.03.2026"}));

TEST_F(OrdersPageTest, AnotherCompanysPositionsAndUnitsAreNotRead) {
    const QString own = addOrder("Q-1", {{Design::single(1000, 1200), 2}});
    addCompany(qidFor("c-2"));
    // The order, its position and its unit are linked by the ids that each insert returns, so the
    // other company has a complete order and an empty answer cannot come from a missing row.
    const Json order = backend.tables().insert(QStringLiteral("orders"), {{"company_id", idFor("c-2")}});
    const Json item = backend.tables().insert(
        QStringLiteral("order_items"), {{"company_id", idFor("c-2")}, {"order_id", order["id"]}, {"position", "P1"}, {"qty", 1}});
    backend.tables().insert(QStringLiteral("units"),
                            {{"company_id", idFor("c-2")}, {"order_item_id", item["id"]}, {"code", "X-1"}, {"serial", 1}});
    // Asking for another company's order gives an empty list, not an error.
    EXPECT_TRUE(awaitTask(repo.orderItems(QString::fromStdString(order["id"].get<std::string>()))).empty());
    const std::vector<OrderItem> mine = awaitTask(repo.orderItems(own));
    ASSERT_EQ(mine.size(), 1U);
    EXPECT_EQ(mine[0].units.size(), 2U);
}

} // namespace
} // namespace tesmaro::test
