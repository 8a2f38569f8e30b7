// The door panel model button and picker: the three family tabs, the framed model, the answers
// of a tile, "Plain panel", "Cancel" and a tap outside, the grid's tiles as they come into view,
// a small window, a picture that cannot be read; grabs in both palettes.
#include "features/configurator/panel/panel_model_button.h"
#include "features/configurator/panel/panel_model_picker.h"

#include "features/configurator/painting/door_panel_previews.h"
#include "shared/v_scroll_area.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/wait_until.h"

#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// A side panel with one panel model button.
struct ModelButtonPage {
    // The callback captures this object, so a page must stay where it was created and is not to be
    // copied or moved.
    explicit ModelButtonPage(std::optional<QString> model, QSize size = {1100, 760}) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        // Plays the owner's part: it records the answer and hands it back to the button. The next
        // open() therefore starts from the model chosen last.
        button = new PanelModelButton(std::move(model), [this](std::optional<QString> answer) {
            answers.push_back(answer);
            button->setModel(answer);
        });
        button->setFixedWidth(340);
        column->addWidget(button);
        column->addStretch(1);
        screen = std::make_unique<test::DialogScreen>(Lang::en, size, page);
    }
    [[nodiscard]] PanelModelPicker *picker() const { return qobject_cast<PanelModelPicker *>(findPicker()); }
    // Gives null when no dialog is open. Fetch the picker again after each open(), since a pointer
    // from an earlier dialog does not belong to the new one.
    [[nodiscard]] QWidget *findPicker() const {
        QWidget *top = screen->top();
        return top != nullptr ? top->findChild<PanelModelPicker *>() : nullptr;
    }
    void open() const {
        test::click(button);
        test::processEvents();
    }

    PanelModelButton *button = nullptr;
    std::vector<std::optional<QString>> answers;
    // Declared last, so it is destroyed first: the widgets go while the answers their callback
    // writes to still exist.
    std::unique_ptr<test::DialogScreen> screen;
};

// Waits until every tile painted last has its picture (or failed), then paints again.
void settlePictures(PanelModelGrid *grid) {
    // Painting is what asks for pictures, and it also records which tiles were painted. The wait
    // covers just those tiles, and the second paint shows what has arrived since.
    grid->repaint();
    EXPECT_TRUE(test::waitUntil([grid] {
        test::processEvents();
        return DoorPanelPreviews::settled(grid->paintedCodes());
    }, 10000));
    grid->repaint();
}

bool framedInAccent(PanelModelGrid *grid, int index) {
    const QImage image = grid->grab().toImage();
    const QRectF picture = grid->pictureRect(index);
    // Samples the middle of the picture's top edge, one pixel down, where the frame of the chosen
    // model runs. The colour must match exactly, so a blended pixel does not count as framed.
    const QPoint edge(static_cast<int>(picture.center().x()), static_cast<int>(picture.top()) + 1);
    return image.pixelColor(edge) == VThemeX::v().accent;
}

TEST(PanelModelPicker, ThreeFamiliesInCatalogueOrder) {
    const auto &families = PanelModelPicker::families();
    ASSERT_EQ(families.size(), 3u);
    EXPECT_EQ(families[0].size(), 63);
    EXPECT_EQ(families[1].size(), 64);
    EXPECT_EQ(families[2].size(), 18);
    EXPECT_EQ(families[0].front(), QStringLiteral("AN-1"));
    // Numbers in this family have gaps, so a position cannot be worked out from a code there. In
    // the other two the checked codes do match their positions: BA-07 is at index 6, and KL-18 is
    // the last of 18.
    EXPECT_FALSE(families[0].contains(QStringLiteral("AN-6")));
    EXPECT_EQ(families[1].at(6), QStringLiteral("BA-07"));
    EXPECT_EQ(families[2].back(), QStringLiteral("KL-18"));
}

TEST(PanelModelPicker, WithoutAModelOnlyCancelAndNothingFramed) {
    ModelButtonPage page(std::nullopt);
    page.open();
    PanelModelPicker *picker = page.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->tab(), 0);
    // The button for a plain panel is offered only when there is a model to drop.
    EXPECT_EQ(test::findByName(picker, QStringLiteral("plainPanel")), nullptr);
    ASSERT_NE(test::findByName(picker, QStringLiteral("cancel")), nullptr);
    for (int tab = 0; tab < 3; ++tab) {
        test::clickByName(picker, QStringLiteral("family-%1").arg(tab));
        PanelModelGrid *grid = picker->grid();
        grid->repaint();
        for (int i = 0; i < static_cast<int>(grid->paintedCodes().size()); ++i) {
            EXPECT_FALSE(framedInAccent(grid, i)) << grid->codes().at(i).toStdString();
        }
    }
    test::clickByName(picker, QStringLiteral("cancel"));
    test::processEvents();
    EXPECT_EQ(page.screen->layers(), 0);
    // Closing without an answer differs from choosing the plain panel, which does answer, with an
    // empty value. An owner that confused the two would lose the model on "Cancel".
    EXPECT_TRUE(page.answers.empty());
}

TEST(PanelModelPicker, PlainPanelDropsTheModelAndATileChoosesOne) {
    ModelButtonPage page(QStringLiteral("BA-07"));
    page.open();
    PanelModelPicker *picker = page.picker();
    ASSERT_NE(picker, nullptr);
    // Always the first family first, even for a white model.
    EXPECT_EQ(picker->tab(), 0);
    test::clickByName(picker, QStringLiteral("family-1"));
    EXPECT_EQ(picker->tab(), 1);
    PanelModelGrid *white = picker->grid();
    white->repaint();
    // Index 6 is BA-07, counted from 0. The check on its neighbour makes sure that the frame marks
    // one tile and not the whole row.
    EXPECT_TRUE(framedInAccent(white, 6));
    EXPECT_FALSE(framedInAccent(white, 5));
    test::clickByName(picker, QStringLiteral("plainPanel"));
    test::processEvents();
    ASSERT_EQ(page.answers.size(), 1u);
    // An answer was given and it is empty, so the callback ran once. The button's own model is
    // then empty because the page passed the answer on to it.
    EXPECT_EQ(page.answers[0], std::nullopt);
    EXPECT_EQ(page.button->model(), std::nullopt);

    page.open();
    picker = page.picker();
    ASSERT_NE(picker, nullptr);
    test::clickByName(picker, QStringLiteral("family-2"));
    PanelModelGrid *classic = picker->grid();
    // Tile 3 is the fourth, KL-4. The click goes to the grid itself, which has to find the tile
    // from the position.
    test::click(classic, classic->tileRect(3).center().toPoint());
    test::processEvents();
    ASSERT_EQ(page.answers.size(), 2u);
    EXPECT_EQ(page.answers[1], QStringLiteral("KL-4"));

    // A tap outside changes nothing; so does a tap between tiles.
    page.open();
    picker = page.picker();
    ASSERT_NE(picker, nullptr);
    PanelModelGrid *grid = picker->grid();
    // Half the padding from the corner is still outside the first tile, which starts at the full
    // padding. The dialog stays open here, while the tap outside closes it; neither adds to the
    // two earlier answers.
    test::click(grid, QPoint(PanelModelGrid::kPadding / 2, PanelModelGrid::kPadding / 2));
    test::processEvents();
    EXPECT_EQ(page.screen->layers(), 1);
    page.screen->tapOutside();
    test::processEvents();
    EXPECT_EQ(page.screen->layers(), 0);
    EXPECT_EQ(page.answers.size(), 2u);
    EXPECT_EQ(page.button->model(), QStringLiteral("KL-4"));
}

TEST(PanelModelPicker, TilesAtMost96WideAndPicturesOnlyForTilesInView) {
    // Clears pictures loaded by other tests; otherwise the later check that the last tile has not
    // been asked for could fail.
    DoorPanelPreviews::forgetForTests();
    ModelButtonPage page(std::nullopt);
    page.open();
    PanelModelPicker *picker = page.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->window()->size(), page.screen->scope->size());
    EXPECT_EQ(picker->parentWidget()->size(), QSize(760, 620));
    PanelModelGrid *grid = picker->grid();
    const QRectF first = grid->tileRect(0);
    const QRectF second = grid->tileRect(1);
    EXPECT_EQ(first.topLeft(), QPointF(12, 12));
    EXPECT_LE(first.width(), 96.0);
    // The width is 0.48 of the height, so a tile at the full 96 px would be 200 px high.
    EXPECT_NEAR(first.width() / first.height(), 0.48, 1e-9);
    EXPECT_NEAR(second.left() - first.right(), 10.0, 1e-9);
    // The index equal to the number of columns is the first tile of the second row, directly below
    // tile 0.
    const QRectF below = grid->tileRect(grid->columns());
    EXPECT_NEAR(below.top() - first.bottom(), 10.0, 1e-9);

    settlePictures(grid);
    const QStringList shown = grid->paintedCodes();
    // At least one full row has been painted, but not the whole family, which shows that painting
    // is limited to the visible part.
    EXPECT_GE(shown.size(), grid->columns());
    EXPECT_LT(shown.size(), grid->codes().size());
    EXPECT_FALSE(DoorPanelPreviews::image(shown.front()).isNull());
    EXPECT_EQ(DoorPanelPreviews::image(shown.front()).height(), DoorPanelPreviews::kHeight);
    // The last tiles were never in view, so their pictures were never asked for.
    EXPECT_FALSE(DoorPanelPreviews::settled({grid->codes().last()}));

    // A scroll area puts its content into a viewport, so the area itself is two parents up from
    // the grid.
    auto *scroll = qobject_cast<VScrollArea *>(grid->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // Scrolling to the end brings the last tile into view, and the paint that follows is what
    // requests its picture.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settlePictures(grid);
    EXPECT_TRUE(grid->paintedCodes().contains(grid->codes().last()));
    EXPECT_FALSE(DoorPanelPreviews::image(grid->codes().last()).isNull());
}

TEST(PanelModelPicker, InANarrowWindowTheDialogAndItsGridShrink) {
    ModelButtonPage page(QStringLiteral("BA-07"), QSize(700, 640));
    page.open();
    PanelModelPicker *picker = page.picker();
    ASSERT_NE(picker, nullptr);
    // The dialog keeps 16 px free on each side: 700 - 32 = 668 and 640 - 32 = 608. Both are below
    // the 760 x 620 it has in a large window.
    EXPECT_EQ(picker->parentWidget()->size(), QSize(668, 608));
    PanelModelGrid *grid = picker->grid();
    EXPECT_LE(grid->tileRect(0).width(), 96.0);
    const QRectF last = grid->tileRect(grid->columns() - 1);
    // The last column has to end before the right padding; the tiny allowance is for rounding in
    // the floating-point widths.
    EXPECT_LE(last.right(), grid->width() - PanelModelGrid::kPadding + 1e-9);
    QWidget *cancel = test::requireByName(picker, QStringLiteral("cancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(picker->rect().contains(QRect(cancel->mapTo(picker, QPoint(0, 0)), cancel->size())));
}

TEST(PanelModelPicker, APictureThatCannotBeReadShowsAPlainPanel) {
    // Loads from earlier tests must be finished and delivered before the cache is cleared and the
    // reader exchanged, or their results would mix with the ones made here.
    QThreadPool::globalInstance()->waitForDone();
    test::processEvents();
    DoorPanelPreviews::forgetForTests();
    // Two kinds of failure are simulated: KL-1 yields no data at all, and KL-2 yields bytes that
    // cannot be decoded. Other models are read from the resources as usual. The call returns the
    // reader used before, which is put back at the end.
    const DoorPanels::Reader previous = DoorPanelPreviews::setReader([](const QString &asset) -> std::optional<QByteArray> {
        if (asset.endsWith(QStringLiteral("/KL-1.jpg"))) return std::nullopt;
        if (asset.endsWith(QStringLiteral("/KL-2.jpg"))) return QByteArray("not a picture");
        QFile file(QStringLiteral(":/") + asset);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    });
    {
        ModelButtonPage page(QStringLiteral("KL-1"));
        page.open();
        PanelModelPicker *picker = page.picker();
        ASSERT_NE(picker, nullptr);
        test::clickByName(picker, QStringLiteral("family-2"));
        settlePictures(picker->grid());
        EXPECT_TRUE(DoorPanelPreviews::failed(QStringLiteral("KL-1")));
        EXPECT_TRUE(DoorPanelPreviews::failed(QStringLiteral("KL-2")));
        EXPECT_FALSE(DoorPanelPreviews::failed(QStringLiteral("KL-3")));
        const QImage grab = picker->grid()->grab().toImage();
        const QPointF inside = picker->grid()->pictureRect(0).center();
        // Tile 0 of this family is KL-1, whose picture has failed, so its middle must show the
        // plain panel colour.
        EXPECT_EQ(grab.pixelColor(inside.toPoint()), VThemeX::v().sunken);
        test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/panel_picker_unreadable"));
    }
    // The dialog has been closed by the end of the block above. Only when the remaining loads are
    // done is the old reader put back, and clearing the cache last removes the failures recorded
    // here, so later tests load KL-1 and KL-2 anew.
    QThreadPool::globalInstance()->waitForDone();
    test::processEvents();
    DoorPanelPreviews::setReader(previous);
    DoorPanelPreviews::forgetForTests();
}

TEST(PanelModelPickerGrab, EveryTabWithBA07FramedTheButtonAndANarrowWindow) {
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        {
            ModelButtonPage page(QStringLiteral("BA-07"), QSize(900, 760));
            PanelModelButton *button = page.button;
            (void)DoorPanelPreviews::image(QStringLiteral("BA-07"));
            // The request above starts the load; waiting for it makes sure the grab of the button
            // shows the picture and not its placeholder state.
            EXPECT_TRUE(test::waitUntil([] { return DoorPanelPreviews::settled({QStringLiteral("BA-07")}); }, 10000));
            test::processEvents();
            test::saveGrab(button, QStringLiteral("configurator/panel_model_button") + suffix);
            button->setModel(std::nullopt);
            test::saveGrab(button, QStringLiteral("configurator/panel_model_button_plain") + suffix);
            // The plain grab has removed the model. It is set again so that the picker opens with
            // BA-07 framed in its second tab.
            button->setModel(QStringLiteral("BA-07"));
            page.open();
            PanelModelPicker *picker = page.picker();
            ASSERT_NE(picker, nullptr);
            for (int tab = 0; tab < 3; ++tab) {
                test::clickByName(picker, QStringLiteral("family-%1").arg(tab));
                settlePictures(picker->grid());
                test::saveGrab(page.screen->scope.get(),
                               QStringLiteral("configurator/panel_picker_tab%1").arg(tab) + suffix);
            }
        }
        {
            ModelButtonPage page(QStringLiteral("BA-07"), QSize(700, 640));
            page.open();
            PanelModelPicker *picker = page.picker();
            ASSERT_NE(picker, nullptr);
            test::clickByName(picker, QStringLiteral("family-1"));
            settlePictures(picker->grid());
            test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/panel_picker_700") + suffix);
        }
    }
}

} // namespace
} // namespace tesmaro
