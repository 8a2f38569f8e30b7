// One frame of the 3-D view as the widget paints it at 800 × 600: the faces built from the
// construction, turned, culled, sorted, shaded and filled with their edges over the shadow.
#include "core/v_colors.h"
#include "engine/construction.h"
#include "engine/design.h"
#include "engine/field.h"
#include "features/configurator/view_3d/window_3d_painter.h"
#include "features/configurator/view_3d/window_3d_raster.h"
#include "features/configurator/view_3d/window_3d_shadow.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace tesmaro {
namespace {

Design view3dBenchDefault() { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); }

// Four columns of three sashes each.
Design view3dBenchTwelve() {
    std::vector<Part> columns;
    int leaf = 1;
    for (int c = 0; c < 4; ++c) {
        std::vector<Part> rows;
        for (int r = 0; r < 3; ++r) {
            const Opening opening = r == 0 ? Opening::tilt : (c % 2 == 0 ? Opening::tiltTurnLeft : Opening::tiltTurnRight);
            rows.push_back(Part{r == 0 ? 600.0 : 900.0,
                                std::make_shared<const Leaf>("A" + std::to_string(leaf++), opening)});
        }
        columns.push_back(Part{1000, std::make_shared<const Division>("R" + std::to_string(c + 1), SplitAxis::horizontal,
                                                                      std::move(rows))});
    }
    return Design(4000, 2400, std::make_shared<const Division>("S1", SplitAxis::vertical, std::move(columns)));
}

Design view3dBenchShutter() {
    return Design::shutterAlone(Shutter(false, "right", ShutterMount::top, 250, ShutterDrive::motor), 1800, 2600);
}

Window3DPainter view3dBenchPainter(const Design &design, double open) {
    Window3DPainter p;
    p.construction = std::make_shared<const Construction>(Construction::of(design, SystemGeometry()));
    p.palette = VColors::lightPalette();
    p.colorIn = QColor(0xF3, 0xF1, 0xEC);
    p.colorOut = QColor(0x38, 0x3E, 0x42);
    p.shutterColor = QColor(0x6B, 0x6D, 0x72);
    p.yaw = -0.55;
    p.pitch = 0.16;
    p.open = open;
    return p;
}

// state.range(0): 0 default window, 1 twelve sashes, 2 shutter only; range(1): open in percent;
// range(2): 1 when the shadow of the frame before is kept (rest, opening), 0 when it is blurred
// anew (a drag changes its size every frame).
void BM_Window3DFrame(benchmark::State &state) {
    const Design design = state.range(0) == 0   ? view3dBenchDefault()
                          : state.range(0) == 1 ? view3dBenchTwelve()
                                                : view3dBenchShutter();
    const Window3DPainter painter = view3dBenchPainter(design, static_cast<double>(state.range(1)) / 100);
    const bool keepShadow = state.range(2) == 1;
    const QSizeF size(800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF4, 0xF2, 0xED));
    Window3DShadow kept;
    Window3DRaster raster; // the view keeps its image between frames in any case
    for (auto _ : state) {
        Window3DShadow fresh;
        QPainter p(&image);
        painter.paint(p, size, keepShadow ? &kept : &fresh, &raster);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["faces"] = static_cast<double>(painter.faces().size());
    state.counters["drawn"] = static_cast<double>(painter.drawnFaces(size).size());
}

BENCHMARK(BM_Window3DFrame)
    ->ArgNames({"design", "open", "keptShadow"})
    ->Args({0, 0, 1})
    ->Args({0, 50, 1})
    ->Args({0, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 50, 1})
    ->Args({1, 0, 0})
    ->Args({2, 0, 1})
    ->Args({2, 0, 0})
    ->Unit(benchmark::kMillisecond);

// The parts of a frame without painting: faces built, turned, culled, sorted and shaded.
void BM_Window3DFaces(benchmark::State &state) {
    const Design design = state.range(0) == 0   ? view3dBenchDefault()
                          : state.range(0) == 1 ? view3dBenchTwelve()
                                                : view3dBenchShutter();
    const Window3DPainter painter = view3dBenchPainter(design, 0.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(painter.drawnFaces(QSizeF(800, 600)));
    }
}

BENCHMARK(BM_Window3DFaces)->ArgName("design")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tesmaro
