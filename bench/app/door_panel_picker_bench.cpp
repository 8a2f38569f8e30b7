// The door panel model picker: from the tap that opens it to the first page of tiles on screen
// with their pictures, in a window of 1280 × 800 (the dialog at its full 760 × 620).
#include "features/configurator/painting/door_panel_previews.h"
#include "features/configurator/panel/panel_model_picker.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QWidget>

#include <optional>

namespace tesmaro {
namespace {

PanelModelGrid *pickerBenchGrid(const Navigator &navigator) {
    OverlayLayer *layer = navigator.topLayer();
    if (layer == nullptr) return nullptr;
    auto *picker = layer->findChild<PanelModelPicker *>();
    return picker != nullptr ? picker->grid() : nullptr;
}

// Runs the event loop until the grid has painted tiles whose pictures are all there (or failed),
// then paints it once more with them. Answers false when that takes longer than ten seconds.
bool pickerBenchFirstPage(const Navigator &navigator) {
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        PanelModelGrid *grid = pickerBenchGrid(navigator);
        if (grid != nullptr && !grid->paintedCodes().isEmpty() && DoorPanelPreviews::settled(grid->paintedCodes())) {
            grid->repaint();
            return true;
        }
    }
    return false;
}

void pickerBenchClose(Navigator &navigator) {
    if (OverlayLayer *layer = navigator.topLayer()) {
        Navigator::dismiss(layer->content());
    }
    for (int i = 0; i < 50 && navigator.layerCount() > 0; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// state.range(0): 1 when no picture has been decoded yet (the first opening in a session), 0
// when the pictures of an earlier opening are kept.
void BM_DoorPanelPickerFirstPage(benchmark::State &state) {
    const bool cold = state.range(0) != 0;
    Navigator navigator;
    navigator.setPage(new QWidget);
    navigator.resize(1280, 800);
    navigator.show();
    QCoreApplication::processEvents();
    if (!cold) {
        // One opening beforehand decodes the first page's pictures.
        [[maybe_unused]] auto warmUp = PanelModelPicker::pick(&navigator, QStringLiteral("BA-07"));
        pickerBenchFirstPage(navigator);
        pickerBenchClose(navigator);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            DoorPanelPreviews::forgetForTests();
        }
        state.ResumeTiming();
        [[maybe_unused]] auto answer = PanelModelPicker::pick(&navigator, QStringLiteral("BA-07"));
        if (!pickerBenchFirstPage(navigator)) {
            state.SkipWithError("the first page of tiles did not appear");
            break;
        }
        state.PauseTiming();
        pickerBenchClose(navigator);
        state.ResumeTiming();
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_DoorPanelPickerFirstPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tesmaro
