/*
 * Turns the end of a layer into one stored answer: the constructor settles at once or hooks two
 * signals, and whichever fires first drops both in settle.
 */
#include "shared/overlay_result.h"

#include "shared/overlay_layer.h"

namespace tesmaro {

OverlayResult::OverlayResult(OverlayLayer *layer) {
    // Settling here emits before a caller can connect, so isSettled must be checked first.
    if (layer == nullptr) {
        settle(std::nullopt);
        return;
    }
    if (layer->finished()) {
        settle(layer->answer());
        return;
    }
    QPointer<OverlayLayer> source(layer);
    _onClosed = connect(layer, &OverlayLayer::closed, this,
                        [this, source] { settle(source ? source->answer() : std::nullopt); });
    _onDestroyed = connect(layer, &QObject::destroyed, this, [this] { settle(std::nullopt); });
}

void OverlayResult::settle(std::optional<std::any> answer) {
    if (_settled) {
        return;
    }
    _settled = true;
    _answer = std::move(answer);
    disconnect(_onClosed);
    disconnect(_onDestroyed);
    Q_EMIT settled();
}

} // namespace tesmaro
