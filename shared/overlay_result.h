#pragma once

#include <QObject>
#include <QPointer>

#include <any>
#include <optional>

namespace tesmaro {

class OverlayLayer;

// The relay a caller awaits for a layer's answer. It emits `settled` exactly once: when the
// layer closes, or when the layer is destroyed first (then with no answer). A coroutine awaits
// this relay rather than the layer's own signals, which could outlive or miss their sender.
class OverlayResult : public QObject {
    Q_OBJECT
public:
    explicit OverlayResult(OverlayLayer *layer);

    [[nodiscard]] bool isSettled() const { return _settled; }
    [[nodiscard]] const std::optional<std::any> &answer() const { return _answer; }

Q_SIGNALS:
    void settled();

private:
    void settle(std::optional<std::any> answer);

    QMetaObject::Connection _onClosed;
    QMetaObject::Connection _onDestroyed;
    bool _settled = false;
    std::optional<std::any> _answer;
};

} // namespace tesmaro
