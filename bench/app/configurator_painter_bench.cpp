// The window drawing: one frame of the configurator's canvas, a thumbnail, and the hit tests
// that run on every pointer move.
#include "core/v_colors.h"
#include "engine/construction.h"
#include "engine/field.h"
#include "engine/system_geometry.h"
#include "features/configurator/painting/window_painter.h"
#include "shared/door_panels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <memory>

namespace tesmaro {
namespace {

// Wraps a leaf as the shared, constant pointer that a division's parts and a design hold. Fill and
// model fall back to glass and no model, so only the door passes them.
LeafPtr paintBenchLeaf(std::string id, Opening opening, Fill fill = Fill::glass,
                       std::optional<std::string> model = std::nullopt) {
    return std::make_shared<const Leaf>(std::move(id), opening, fill, std::move(model));
}

// Derives the construction under a default SystemGeometry, as the hit test benchmark does too, so
// the drawing and hit test figures rest on the same geometry.
std::shared_ptr<const Construction> paintBenchBuilt(const Design &design) {
    return std::make_shared<const Construction>(Construction::of(design, SystemGeometry()));
}

Design paintBenchDefault() { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); }

// Three rows of two coupled pairs, a roller shutter and four extension profiles.
Design paintBenchTwelve() {
    // n runs on across rows and pairs, so the leaf names stay unique: row 0 gets A1 to A4 and row
    // 2 ends with A12. The frame selects A1, so that name has to stay.
    std::vector<Part> rows;
    int n = 1;
    for (int r = 0; r < 3; ++r) {
        std::vector<Part> pairs;
        for (int c = 0; c < 2; ++c) {
            const std::string a = "A" + std::to_string(n++);
            const std::string b = "A" + std::to_string(n++);
            pairs.push_back(Part{1000, std::make_shared<const Division>(
                                           "P" + std::to_string(r) + std::to_string(c), SplitAxis::vertical,
                                           std::vector<Part>{Part{500, paintBenchLeaf(a, Opening::turnLeft)},
                                                             Part{500, paintBenchLeaf(b, Opening::tiltTurnRight)}},
                                           true, 0)});
        }
        // Sizes along a split must add up to the design's own: rows of 600 + 900 + 900 give the
        // 2400 height below, and two pairs of 1000 give the 2000 width. Change a row and the total
        // together.
        rows.push_back(Part{r == 0 ? 600.0 : 900.0,
                            std::make_shared<const Division>("R" + std::to_string(r), SplitAxis::vertical, pairs)});
    }
    return Design(2000, 2400, std::make_shared<const Division>("S1", SplitAxis::horizontal, rows), false,
                  Shutter(false, "left", ShutterMount::top, 220, ShutterDrive::motor), false, 40, 30, 30, 60);
}

// The model code is the one BM_PaintDoorWithPicture waits for; with another code here it would
// wait for one picture and paint a different one.
Design paintBenchDoor() {
    return Design(1000, 2100, paintBenchLeaf("A1", Opening::doorInLeft, Fill::panel, "KL-4"), true);
}

void paintBenchFrame(benchmark::State &state, const Design &design, double progress, QSize size,
                     bool compact = false) {
    // Construction, canvas and palette are made once, outside the loop, so an iteration times
    // clearing, building the WindowPainter and painting, but neither deriving the geometry nor
    // allocating the image.
    const auto construction = paintBenchBuilt(design);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    const VColors &palette = VColors::lightPalette();
    for (auto _ : state) {
        // Clearing inside the loop gives every frame the same starting pixels; otherwise
        // translucent and antialiased edges would pile up from one iteration to the next.
        canvas.fill(palette.panel);
        QPainter painter(&canvas);
        WindowPainter(palette, construction,
                      {.compact = compact, .selectedId = "A1", .progress = progress, .showDimensions = !compact})
            .paint(painter, QSizeF(size));
        // The painter is ended before the pixels are read, so that the drawing is complete and the
        // image is no longer being painted on. constBits reads them without detaching the image.
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

void BM_PaintDefaultHalf(benchmark::State &state) { paintBenchFrame(state, paintBenchDefault(), 0.5, {1200, 800}); }
BENCHMARK(BM_PaintDefaultHalf)->Unit(benchmark::kMillisecond);

void BM_PaintDefault(benchmark::State &state) { paintBenchFrame(state, paintBenchDefault(), 1.0, {1200, 800}); }
BENCHMARK(BM_PaintDefault)->Unit(benchmark::kMillisecond);

void BM_PaintTwelveLeaves(benchmark::State &state) { paintBenchFrame(state, paintBenchTwelve(), 1.0, {1200, 800}); }
BENCHMARK(BM_PaintTwelveLeaves)->Unit(benchmark::kMillisecond);

void BM_PaintDoorWithPicture(benchmark::State &state) {
    // The picture is decoded once in the background; a canvas paints it once it is there.
    QElapsedTimer waited;
    waited.start();
    // Waits while running the event loop, so that a result delivered through it can arrive. The
    // wait ends as soon as the image is there or after 5 seconds, and the frame is timed in either
    // case.
    while (DoorPanels::image(QStringLiteral("KL-4")).isNull() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    paintBenchFrame(state, paintBenchDoor(), 1.0, {1200, 800});
}
BENCHMARK(BM_PaintDoorWithPicture)->Unit(benchmark::kMillisecond);

// The thumbnail goes through the same frame function with compact set, which also turns the
// dimensions off, and is reported in microseconds.
void BM_Thumb56(benchmark::State &state) { paintBenchFrame(state, paintBenchDefault(), 1.0, {56, 56}, true); }
BENCHMARK(BM_Thumb56)->Unit(benchmark::kMicrosecond);

// What the canvas asks on a pointer move: leaf, dimension segment, divider, and the stops.
void BM_PointerMoveHitTests(benchmark::State &state) {
    // The design is kept beside its construction because stops reads the design, while the three
    // hit tests read the derived construction.
    const Design design = paintBenchTwelve();
    const Construction construction = Construction::of(design, SystemGeometry());
    const QSizeF size(1200, 800);
    double x = 300;
    for (auto _ : state) {
        const QPointF point(x, 420);
        benchmark::DoNotOptimize(WindowPainter::hit(construction, size, point));
        benchmark::DoNotOptimize(WindowPainter::dimHit(construction, size, point));
        benchmark::DoNotOptimize(WindowPainter::dividerHit(construction, size, point));
        benchmark::DoNotOptimize(WindowPainter::stops(design));
        // Sweeps the pointer to the right along one height: 300, 301.5 and so on up to 901.5, then
        // back to 300. That is a cycle of 402 points, so the figure averages many positions
        // instead of one spot.
        x = x > 900 ? 300 : x + 1.5;
    }
}
BENCHMARK(BM_PointerMoveHitTests)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tesmaro
