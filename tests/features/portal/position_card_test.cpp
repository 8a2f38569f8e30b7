// The portal's position cards: what each line says for a position and the portal's catalogue,
// the draw-in on the test clock, and the 3-D viewer that a tap on the drawing opens.
#include "features/portal/position_card.h"

#include "engine/shutter.h"
#include "features/configurator/painting/configurator_canvas.h"
#include "features/configurator/view_3d/window_3d.h"
#include "features/portal/portal_data.h"
#include "features/portal/viewer_3d.h"
#include "shared/door_panels.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/features/configurator/window_designs.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/portal_payload.h"
#include "tests/support/wait_until.h"

#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>

namespace tesmaro::test {
namespace {

// The payload is taken by value so a test can erase or replace a section before the catalogue is
// built from it. Tests that write *cardCatalog() dereference a temporary: the catalogue dies at
// the end of that statement, so the facts read afterwards must not point into it.
std::shared_ptr<const Catalog> cardCatalog(Json payload = PortalPayload::sample()) {
    return std::make_shared<const Catalog>(PortalData::catalogOf(payload));
}

// Builds the item through its JSON form, so a test exercises fromJson as well, and fields left out
// of the braces keep the defaults of PortalPayload::Item.
QuoteItem cardItem(const PortalPayload::Item &item) {
    return QuoteItem::fromJson(PortalPayload::item(item));
}

// Joins label and value as "label: value" and keeps the order of the facts, so tests can compare
// by position as well as by content.
QStringList cardLines(const PositionFacts &facts) {
    QStringList out;
    for (const PositionFacts::Line &line : facts.lines) out << line.label + QStringLiteral(": ") + line.value;
    return out;
}

TEST(PortalPositionFacts, AWindowShowsSystemGlassColoursOpeningAndInsulation) {
    // Three sashes with two kinds of opening: left, right, left. The repeated kind is there to
    // show that the opening line names each kind once, in order of first appearance.
    const QuoteItem item = cardItem({.design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight, Opening::tiltTurnLeft}, 1800, 1400),
                                     .colorOut = "col-anthracite"});
    const PositionFacts facts = PositionFacts::of(item, *cardCatalog(), S(Lang::en));
    const QStringList lines = cardLines(facts);
    // Stops the test here on a wrong count, because the checks below index up to lines[5].
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("System: Alfa 70"));
    EXPECT_EQ(lines[1], QStringLiteral("Glass: 4/16/4 Low-E"));
    EXPECT_EQ(lines[2], QStringLiteral("Colour inside: E bardhë"));
    EXPECT_EQ(lines[3], QStringLiteral("Colour outside: Antracit"));
    EXPECT_EQ(lines[4], QStringLiteral("Opening: ") + S(Lang::en).openingName(Opening::tiltTurnLeft) + QStringLiteral(", ") +
                            S(Lang::en).openingName(Opening::tiltTurnRight));
    // The number itself is left open; what is fixed is the label, the unit and a decimal comma,
    // which is used even with English texts.
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Insulation: Uw "))) << lines[5].toStdString();
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral(" W/m²K")));
    EXPECT_TRUE(lines[5].contains(u','));
    EXPECT_EQ(facts.size, QStringLiteral("1800 × 1400 mm"));
}

TEST(PortalPositionFacts, TheSameColourInsideAndOutsideShowsOnce) {
    // No outside colour is given, so the item keeps the default one, which matches the inside. The
    // label stays "Colour inside" although the line then stands for both sides.
    const PositionFacts facts = PositionFacts::of(cardItem({.design = Design::single(900, 1200)}), *cardCatalog(), S(Lang::en));
    const QStringList lines = cardLines(facts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Colour inside: E bardhë")));
    for (const QString &line : lines) EXPECT_FALSE(line.startsWith(QStringLiteral("Colour outside")));
}

TEST(PortalPositionFacts, AnUnknownSystemIsTheFirstAndADemoNameLosesItsMark) {
    Json payload = PortalPayload::sample();
    // Without this section the catalogue still offers systems, and the expected name is read from
    // the first of them. The catalogue is kept in a variable here because it is used again after
    // the facts are made.
    payload.erase("systems");
    const std::shared_ptr<const Catalog> catalog = cardCatalog(payload);
    const PositionFacts facts = PositionFacts::of(cardItem({.design = Design::single(900, 1200), .system = "sys-missing"}), *catalog,
                                                  S(Lang::en));
    QString expected = QString::fromStdString(catalog->systems().front().name);
    // The space before the bracket goes too, so no trailing blank is left on the name.
    expected.remove(QStringLiteral(" (demo)"));
    EXPECT_EQ(cardLines(facts).value(0), QStringLiteral("System: ") + expected);
    EXPECT_FALSE(cardLines(facts).value(0).contains(QStringLiteral("(demo)")));
}

TEST(PortalPositionFacts, AGlassWithoutUgGivesNoInsulationLine) {
    Json payload = PortalPayload::sample();
    // Replaces the whole glass list with one entry that has an id and a name but no Ug. Without
    // that value there is nothing to compute Uw from, so the line is left out rather than shown
    // with a zero.
    payload["glass"] = Json::array({Json{{"id", "gl-2"}, {"name", "Plain"}}});
    const PositionFacts facts = PositionFacts::of(cardItem({.design = Design::single(900, 1200)}), *cardCatalog(payload), S(Lang::en));
    for (const QString &line : cardLines(facts)) EXPECT_FALSE(line.startsWith(QStringLiteral("Insulation"))) << line.toStdString();
}

TEST(PortalPositionFacts, AStandAloneShutterShowsOnlyItsExtrasAndNotes) {
    PortalPayload::Item item{.design = Design::shutterAlone(Shutter(), 1200, 1600), .kind = "shutter"};
    item.extras = Json::array({Json{{"kind", "shutter_drive"}, {"name", "Motor"}, {"qty", 1}, {"unit", "pcs"}, {"price", 90}}});
    item.notes = "Dorëzim në kantier";
    const QStringList lines = cardLines(PositionFacts::of(cardItem(item), *cardCatalog(), S(Lang::en)));
    // Comparing the whole list proves that no system, glass, colour or opening line appears, and
    // that extras come before notes. The price of 90 is not shown, and a quantity of one piece is
    // dropped.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Operation: Motor"), QStringLiteral("Notes: Dorëzim në kantier")}));
}

TEST(PortalPositionFacts, TheSizeCountsShutterBoxAndExtensions) {
    const Design withBox = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400)
                               .copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 180, ShutterDrive::strap)});
    // The box adds to the height alone: 1400 + 180 = 1580, while the width stays 1300.
    EXPECT_EQ(PositionFacts::sizeText(withBox), QStringLiteral("1300 × 1580 mm"));
    const Design extended = Design::single(1000, 1000).copyWith({.extBottom = 30.5, .extTop = 20, .extLeft = 10, .extRight = 0.5});
    // Left and right add to the width, 1000 + 10 + 0.5 = 1010.5, and top and bottom to the height,
    // 1000 + 20 + 30.5 = 1050.5. Halves round up, giving 1011 and 1051; rounding to even would
    // give 1010 and 1050.
    EXPECT_EQ(PositionFacts::sizeText(extended), QStringLiteral("1011 × 1051 mm"));
}

struct PortalExtraCase {
    const char *kind;
    double qty;
    const char *unit;
    const char *line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const PortalExtraCase &c, std::ostream *os) { *os << c.kind << " " << c.qty << " " << c.unit; }

class PortalExtraLine : public ::testing::TestWithParam<PortalExtraCase> {};

TEST_P(PortalExtraLine, NamesTheKindAndTheQuantity) {
    PortalPayload::Item item{.design = Design::single(900, 1200)};
    item.extras = Json::array({Json{{"kind", GetParam().kind}, {"name", "Profil"}, {"qty", GetParam().qty}, {"unit", GetParam().unit}, {"price", 5}}});
    const PositionFacts facts = PositionFacts::of(cardItem(item), *cardCatalog(), S(Lang::en));
    ASSERT_FALSE(facts.lines.empty());
    // The extra is the last line as long as the item has no notes, which would follow it. The
    // expected text is decoded as UTF-8 because of the middle dot.
    EXPECT_EQ(facts.lines.back().label + QStringLiteral(": ") + facts.lines.back().value, QString::fromUtf8(GetParam().line));
}

// One piece shows no quantity, 2.5 m is written with two decimals as "2.50 m", and 2 pieces as a
// whole number. A kind without a label of its own, here "blind", falls under "Extra".
INSTANTIATE_TEST_SUITE_P(Portal, PortalExtraLine,
                         ::testing::Values(PortalExtraCase{"extension", 1, "pcs", "Extension profile: Profil"},
                                           PortalExtraCase{"extension", 2.5, "m", "Extension profile: Profil · 2.50 m"},
                                           PortalExtraCase{"shutter", 1, "pcs", "Shutter: Profil"},
                                           PortalExtraCase{"shutter_drive", 1, "pcs", "Operation: Profil"},
                                           PortalExtraCase{"blind", 2, "pcs", "Extra: Profil · 2 pcs"}));

TEST(PortalPositionFacts, AWhiteInsideColourFramesTheDrawingButReachesTheViewAsNone) {
    const PositionFacts facts = PositionFacts::of(cardItem({.design = Design::single(900, 1200), .colorOut = "col-anthracite"}),
                                                  *cardCatalog(), S(Lang::en));
    EXPECT_EQ(facts.frameColor, QColor(Qt::white));
    // White is passed to the 3-D view as no colour at all, while the flat drawing still gets an
    // explicit white for its frame. The anthracite outside goes through unchanged.
    EXPECT_FALSE(facts.viewColorIn.has_value());
    ASSERT_TRUE(facts.viewColorOut.has_value());
    EXPECT_EQ(*facts.viewColorOut, QColor(0x3B, 0x40, 0x44));
}

TEST(PortalPositionCard, TheDrawInLastsLongerForLaterCardsUpToTheSeventh) {
    // Each card adds 150 ms to the first one's 1100: index 5 gives 1100 + 5 × 150 = 1850 and index
    // 6 gives 2000. Index 7 would reach 2150 but is held at 2000.
    const std::vector<std::pair<int, int>> table{{0, 1100}, {1, 1250}, {5, 1850}, {6, 2000}, {7, 2000}, {12, 2000}};
    for (const auto &[index, ms] : table) EXPECT_EQ(PositionCard::drawMs(index), ms) << index;
}

class PortalCardScreen : public ::testing::Test {
protected:
    // The driver has to exist before the first card is made, so that the draw-in waits for the
    // test's advance() and finish() calls instead of real time.
    void SetUp() override { driver = std::make_unique<ManualAnimationDriver>(); }
    void TearDown() override {
        // The screen goes first, so that its cards and their animations are gone before the driver
        // they run on.
        screen.reset();
        driver.reset();
    }
    // Cards for the sample's positions on a page of the given width.
    void open(int width, int count = 1, Lang lang = Lang::en) {
        const PortalData data = PortalData::parse(PortalPayload::sample());
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        for (int i = 0; i < count; ++i) {
            // Positions repeat when count exceeds the sample, but index keeps counting, so the
            // timing of later cards can be tested with a small sample. The card is told whether it
            // is narrow; the 720 limit is applied here.
            auto *card = new PositionCard({.item = data.items[static_cast<std::size_t>(i) % data.items.size()],
                                           .catalog = data.catalog,
                                           .narrow = width < 720,
                                           .index = i,
                                           .lang = lang});
            // These pointers do not own the cards. They dangle once the screen holding the page is
            // replaced or reset.
            cards.push_back(card);
            column->addWidget(card);
        }
        // The stretch takes up the spare height, so the cards are not pulled taller than they ask
        // for.
        column->addStretch(1);
        screen = std::make_unique<DialogScreen>(lang, QSize(width, (width < 720 ? 640 : 340) * count), page);
        processEvents();
    }

    std::unique_ptr<ManualAnimationDriver> driver;
    std::unique_ptr<DialogScreen> screen;
    std::vector<PositionCard *> cards;
};

TEST_F(PortalCardScreen, EveryCardDrawsInOnTheTestClockTheEighthLikeTheSeventh) {
    open(900, 8);
    for (PositionCard *card : cards) EXPECT_DOUBLE_EQ(card->drawing()->progress(), 0.0);
    // Exactly the first card's duration: it is complete, while the second needs 1250 ms and is
    // still drawing.
    driver->advance(1100);
    EXPECT_DOUBLE_EQ(cards[0]->drawing()->progress(), 1.0);
    EXPECT_LT(cards[1]->drawing()->progress(), 1.0);
    // The total is now 2000 ms, the longest duration, so the seventh and eighth cards finish
    // together.
    driver->advance(900);
    EXPECT_DOUBLE_EQ(cards[6]->drawing()->progress(), 1.0);
    EXPECT_DOUBLE_EQ(cards[7]->drawing()->progress(), 1.0);
    EXPECT_EQ(cards[7]->drawing()->drawMs(), 2000);
}

TEST_F(PortalCardScreen, NarrowCardsStackTheDrawingOverTheDetails) {
    // The two widths lie on either side of the 720 limit.
    for (const int width : {719, 720}) {
        // open() appends to the list and replaces the screen, so without clearing, cards[0] would
        // still be the card from the previous width.
        cards.clear();
        open(width);
        driver->finish();
        PositionDrawing *drawing = cards[0]->drawing();
        if (width < 720) {
            EXPECT_EQ(drawing->height(), PositionCard::kNarrowDrawingHeight);
            // At 719 the page margins take 32 and leave 687, so a drawing wider than 600 shows
            // that it has the row to itself.
            EXPECT_GT(drawing->width(), 600);
        } else {
            EXPECT_EQ(drawing->size(), QSize(PositionCard::kWideDrawingWidth, PositionCard::kWideDrawingHeight));
        }
        saveGrab(screen->scope.get(), QStringLiteral("portal/card_%1").arg(width));
    }
}

TEST_F(PortalCardScreen, TheViewerOpensClosedAndItsButtonOpensAndClosesTheSashes) {
    open(900);
    driver->finish();
    click(cards[0]->drawing());
    processEvents();
    auto *viewer = screen->top()->findChild<Viewer3D *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_LE(viewer->width(), Viewer3D::kSize.width());
    EXPECT_EQ(viewer->findChild<VLabel *>(QStringLiteral("viewerTitle"))->text(), QStringLiteral("P1 · ") + cards[0]->facts().name);
    ASSERT_NE(viewer->sashButton(), nullptr);
    EXPECT_EQ(viewer->sashButton()->label(), QStringLiteral("Open sashes"));
    EXPECT_DOUBLE_EQ(viewer->open()->value(), 0.0);
    click(viewer->sashButton());
    driver->finish();
    EXPECT_DOUBLE_EQ(viewer->open()->value(), 1.0);
    // The label is read after the event loop has run, so the button has had the chance to take on
    // its new text.
    processEvents();
    EXPECT_EQ(viewer->sashButton()->label(), QStringLiteral("Close sashes"));
    saveGrab(screen->scope.get(), QStringLiteral("portal/viewer_open_en"));
    clickByName(viewer, QStringLiteral("viewerClose"));
    processEvents();
    EXPECT_EQ(screen->layers(), 0);
    // Opened again, the sashes start closed.
    click(cards[0]->drawing());
    processEvents();
    // Looked up afresh, because the earlier pointer belonged to the dialog that was closed.
    viewer = screen->top()->findChild<Viewer3D *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_DOUBLE_EQ(viewer->open()->value(), 0.0);
}

TEST_F(PortalCardScreen, AConstructionWithoutSashesHasNoSashButton) {
    auto construction = std::make_shared<const Construction>(Construction::of(Design::single(900, 600, Opening::fixed), SystemGeometry{}));
    screen = std::make_unique<DialogScreen>(Lang::en, QSize(900, 700));
    // Opens the viewer directly, without a card, so the construction can be one whose single pane
    // is fixed.
    Viewer3D::show(screen->navigator, {.construction = construction, .title = QStringLiteral("P3 · Window")});
    processEvents();
    auto *viewer = screen->top()->findChild<Viewer3D *>();
    ASSERT_NE(viewer, nullptr);
    // The button is not created at all, so callers of sashButton() must expect null.
    EXPECT_EQ(viewer->sashButton(), nullptr);
    EXPECT_EQ(screen->top()->size(), QSize(760, 640));
}

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the event go on to the widget. Returning true would swallow the
        // paint, and the drawing would then never ask for its picture.
        return false;
    }
};

struct PanelDrawingCase {
    const char *name;
    // Returns a widget without a parent; the test takes ownership of it.
    std::function<QWidget *(std::shared_ptr<const Construction>)> make;
};
void PrintTo(const PanelDrawingCase &c, std::ostream *os) { *os << c.name; }

class PanelPictureDrawings : public ::testing::TestWithParam<PanelDrawingCase> {};

// A door drawn with a panel model shows its picture as soon as it has loaded, with no pointer
// moving over it.
TEST_P(PanelPictureDrawings, RepaintWhenThePictureArrives) {
    // Loads left over from earlier tests must end, and their queued results be delivered, before
    // the cache is cleared. Otherwise a late one could put a picture back and spoil the wait
    // below.
    QThreadPool::globalInstance()->waitForDone();
    processEvents();
    DoorPanels::forgetForTests();
    // The picture is held back until the drawing has painted and gone quiet; let go and the
    // reader restored however the test ends.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const DoorPanels::Reader resources = DoorPanels::setReader({});
    // Blocks the calling thread until the flag is set, checking every 2 ms. This works because
    // loading runs on the thread pool; on the GUI thread it would hang, since that thread sets the
    // flag. The shared flag is captured by value, so it outlives the test body if needed.
    DoorPanels::setReader([release, resources](const QString &asset) {
        while (!release->load()) QThread::msleep(2);
        return resources(asset);
    });
    // A shared_ptr runs its deleter even for a null pointer, so this acts as a scope guard on a
    // failed ASSERT too. The flag must be set before waiting, or the wait would never end, and the
    // reader is reset after the wait, when no load is using it any more.
    const std::shared_ptr<void> restore(nullptr, [release](void *) {
        *release = true;
        QThreadPool::globalInstance()->waitForDone();
        DoorPanels::setReader({});
    });
    const QString model = QStringLiteral("KL-5");
    std::unique_ptr<QWidget> drawing(GetParam().make(designs::built(designs::door(model.toStdString()))));
    drawing->resize(320, 480);
    // Declared after the drawing, so it is destroyed first, and Qt drops a destroyed filter from
    // the widget it watched.
    PaintCount count(drawing.get());
    showAndWait(drawing.get());
    QTest::qWait(50);
    ASSERT_GT(count.paints, 0);  // the first paint asked for the picture
    const int quiet = count.paints;
    QTest::qWait(50);
    // A second idle period without a paint shows that the drawing does not repaint by itself, so a
    // later rise in the count can be put down to the picture.
    ASSERT_EQ(count.paints, quiet);
    *release = true;
    // Loading and repainting are waited for separately, so a failure tells whether the picture
    // never came or the drawing did not react to it.
    ASSERT_TRUE(waitUntil([&] { return !DoorPanels::image(model).isNull(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return count.paints > quiet; }, 1000));
    saveGrab(drawing.get(), QStringLiteral("portal/panel_picture_") + QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    DoorPanels, PanelPictureDrawings,
    ::testing::Values(PanelDrawingCase{"configurator_canvas",
                                       [](std::shared_ptr<const Construction> construction) -> QWidget * {
                                           return new ConfiguratorCanvas({.construction = std::move(construction)}, {},
                                                                         nullptr);
                                       }},
                      PanelDrawingCase{"portal_card", [](std::shared_ptr<const Construction> construction) -> QWidget * {
                                           // The facts are filled by hand with just the
                                           // construction and the frame colour, so this case needs
                                           // neither a quote item nor a catalogue.
                                           PositionFacts facts;
                                           facts.construction = std::move(construction);
                                           facts.frameColor = Qt::white;
                                           return new PositionDrawing(std::move(facts), 0, {});
                                       }}),
    [](const ::testing::TestParamInfo<PanelDrawingCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
