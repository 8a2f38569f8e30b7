// Grabs of the window drawing for a person to look at: the draw-in, every opening, shutters,
// a door panel, extension profiles, thumbnails in both themes and the door panel pictures.
#include "features/configurator/painting/window_painter.h"
#include "features/configurator/painting/window_thumb.h"
#include "core/v_text.h"
#include "shared/door_panels.h"

#include "tests/support/grab_png.h"
#include "tests/features/configurator/window_designs.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

namespace dz = designs;

// Creates the folder as well, since writing an image does not create missing directories. If it
// already exists, mkpath does nothing.
QString grabPathOf(const QString &name) {
    const QString path = grabDir() + QStringLiteral("/configurator/") + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

// A new QImage holds undefined pixels, so it has to be filled before anything is painted with
// partial coverage.
QImage grabCanvas(QSize size, const VColors &palette) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette.panel);
    return image;
}

// One drawing per tile, each with its caption.
struct PainterGrabTile {
    QString caption;
    Design design;
    // The default lets a tile give only its caption and design.
    WindowPainter::Options options{};
};

// Lays the tiles out row by row, each with a 20 px caption strip above the drawing. The only check
// is that the file was written; whether the picture is right is for the viewer to judge.
void grabSheet(const QString &name, const std::vector<PainterGrabTile> &tiles, QSize tile, int columns,
               const VColors &palette = VColors::lightPalette()) {
    // Rounds up, so that a last row that is not full still gets its space: 5 tiles in 3 columns
    // give (5 + 2) / 3 = 2 rows.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    QImage sheet = grabCanvas(QSize(tile.width() * columns, (tile.height() + 20) * rows), palette);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Tile 4 of a sheet with 3 columns is in column 1, row 1. With tiles of 560 × 480 it
        // starts at 560, 500.
        const QPoint at(static_cast<int>(i % columns) * tile.width(), static_cast<int>(i / columns) * (tile.height() + 20));
        // Paired with the restore at the end of the loop, so that the offsets of one tile do not
        // add up with those of the next.
        painter.save();
        painter.translate(at);
        painter.setPen(palette.textSecondary);
        painter.setFont(VText::label.font());
        painter.drawText(QRect(0, 0, tile.width(), 20), Qt::AlignCenter, tiles[i].caption);
        // Moves below the caption, so the window painter can draw from 0, 0 with the bare tile
        // size.
        painter.translate(0, 20);
        WindowPainter(palette, dz::built(tiles[i].design), tiles[i].options).paint(painter, QSizeF(tile));
        painter.restore();
    }
    // The painter has to let go of the image before it is written.
    painter.end();
    EXPECT_TRUE(writeGrabPng(sheet, grabPathOf(name)));
}

// Loads the door panel pictures a grab shows before it paints them.
void loadPanels(const QStringList &codes) {
    // Asks for each picture once and drops the result, so that all of them are requested before
    // the wait. The check below stops at the first one that is still null and would otherwise
    // reach them one after another.
    for (const QString &code : codes) (void)DoorPanels::image(code);
    // Waits up to 10 seconds. A timeout fails the test but does not end it, so the sheet is still
    // painted and written.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(codes.begin(), codes.end(), [](const QString &c) { return !DoorPanels::image(c).isNull(); });
    }, 10000));
}

TEST(WindowPainterGrab, DrawInOfTheDefaultWindow) {
    std::vector<PainterGrabTile> tiles;
    // From the empty start to the finished drawing. 0.45 lies before the dimension chains begin at
    // 0.5, and 0.8 catches them growing.
    for (const double progress : {0.0, 0.45, 0.8, 1.0}) {
        tiles.push_back({QStringLiteral("progress %1").arg(progress), dz::defaultWindow(), {.progress = progress}});
    }
    grabSheet(QStringLiteral("window_draw_in"), tiles, QSize(480, 440), 4);
}

TEST(WindowPainterGrab, EveryOpening) {
    std::vector<PainterGrabTile> tiles;
    for (const Opening opening : Opening::values()) {
        // The length is passed along, so the conversion does not depend on a terminating zero
        // after the name.
        tiles.push_back({QString::fromUtf8(opening.name().data(), static_cast<int>(opening.name().size())),
                         dz::single(opening), {.showDimensions = false}});
    }
    grabSheet(QStringLiteral("window_openings"), tiles, QSize(220, 300), 7);
}

TEST(WindowPainterGrab, ShuttersAndDoor) {
    // Has to come before the sheet, which is painted only once and would not pick up a picture
    // that arrives later.
    loadPanels({QStringLiteral("KL-4")});
    grabSheet(QStringLiteral("window_shutters_door"),
              {{QStringLiteral("roller shutter"), dz::withShutter(dz::defaultWindow(), false)},
               {QStringLiteral("raffstore"), dz::withShutter(dz::defaultWindow(), true)},
               {QStringLiteral("shutter only"), dz::shutterOnly()},
               {QStringLiteral("door KL-4"), dz::door()}},
              QSize(480, 560), 4);
}

TEST(WindowPainterGrab, FieldsWithExtensionProfiles) {
    // Also shows a selected and a hovered leaf, each in a tile of its own so that the two states
    // can be compared.
    grabSheet(QStringLiteral("window_fields_extensions"),
              {{QStringLiteral("2 fields"), dz::fieldsWithExtensions(2), {.selectedId = "A1"}},
               {QStringLiteral("3 fields"), dz::fieldsWithExtensions(3), {.hoverId = "A2"}},
               {QStringLiteral("4 fields"), dz::fieldsWithExtensions(4)},
               {QStringLiteral("top light"), dz::topLight()},
               {QStringLiteral("12 leaves"), dz::twelveLeaves()}},
              QSize(560, 480), 3);
}

TEST(WindowPainterGrab, DarkTheme) {
    // The dark palette is set for the length of the test and also handed to grabSheet below, whose
    // default is the light one.
    PaletteScope scope(VColors::darkPalette());
    loadPanels({QStringLiteral("KL-4")});
    grabSheet(QStringLiteral("window_dark"),
              {{QStringLiteral("default"), dz::defaultWindow(), {.selectedId = "A2"}},
               {QStringLiteral("raffstore"), dz::withShutter(dz::defaultWindow(), true)},
               {QStringLiteral("door KL-4"), dz::door()},
               {QStringLiteral("3 fields"), dz::fieldsWithExtensions(3)}},
              QSize(480, 560), 4, VColors::darkPalette());
}

TEST(WindowPainterGrab, Thumbnails) {
    loadPanels({QStringLiteral("KL-4")});
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        // Lives for one pass of the loop, so each theme has its own scope and its own row of
        // widgets.
        PaletteScope scope(*palette);
        QWidget row;
        row.setAutoFillBackground(true);
        QPalette background;
        background.setColor(QPalette::Window, palette->surface);
        row.setPalette(background);
        // Only a provisional size; the final one follows once the thumbnails have been placed.
        row.resize(4 * 90 * 4, 100);
        int x = 8;
        const Design designs[] = {dz::defaultWindow(), dz::withShutter(dz::defaultWindow(), false), dz::door(),
                                  dz::fieldsWithExtensions(3)};
        for (const Design &design : designs) {
            for (const double size : {34.0, 56.0, 72.0, 76.0}) {
                // The row is the parent and deletes the thumbnails when it goes out of scope. They
                // are added before the row is shown, so they become visible together with it.
                auto *thumb = new WindowThumb(dz::built(design), size, {}, &row);
                thumb->move(x, 8);
                x += static_cast<int>(size) + 10;
            }
            x += 20;
        }
        // x has moved past the last thumbnail: 8 + 4 × (238 + 40 + 20) = 1200. The height is the
        // largest thumbnail, 76, with 8 px above and below.
        row.resize(x, 92);
        showAndWait(&row);
        EXPECT_FALSE(saveGrab(&row, palette->dark ? QStringLiteral("configurator/thumbs_dark")
                                                  : QStringLiteral("configurator/thumbs_light"))
                         .isEmpty());
    }
}

TEST(WindowPainterGrab, DoorPanelContactSheet) {
    const QStringList &codes = DoorPanels::codes();
    // All the codes share one wait of 10 seconds.
    loadPanels(codes);
    constexpr int columns = 20;
    const QSize cell(72, 190);
    const int rows = (static_cast<int>(codes.size()) + columns - 1) / columns;
    QImage sheet = grabCanvas(QSize(cell.width() * columns, cell.height() * rows), VColors::lightPalette());
    QPainter painter(&sheet);
    // The pictures are scaled to the cell; without smoothing, fine detail would break up.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(VText::dimension.font());
    painter.setPen(VColors::lightPalette().text);
    for (int i = 0; i < codes.size(); ++i) {
        // Code 23 lands in column 3 of row 1, at 216, 190.
        const QRect at((i % columns) * cell.width(), (i / columns) * cell.height(), cell.width(), cell.height());
        // Stretched to 60 × 140 whatever its own proportions. It ends 144 px down the cell, 4 px
        // above the caption.
        painter.drawImage(QRect(at.left() + 6, at.top() + 4, 60, 140), DoorPanels::image(codes[i]));
        painter.drawText(QRect(at.left(), at.top() + 148, at.width(), 20), Qt::AlignCenter, codes[i]);
    }
    painter.end();
    EXPECT_TRUE(writeGrabPng(sheet, grabPathOf(QStringLiteral("door_panels_contact_sheet"))));
}

} // namespace
} // namespace tesmaro::test
