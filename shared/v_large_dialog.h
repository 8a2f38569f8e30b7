#pragma once

#include "shared/navigator.h"
#include "shared/overlay_layer.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QWidget>

#include <any>
#include <optional>

namespace tesmaro {

// The frame of a large dialog (a picker with tabs and a grid): a fixed size on the surface
// colour with rounded corners, the content filling it edge to edge. On a window too small for
// it, it shrinks to the window less 16 px on each side, so the content lays itself out again.
class VLargeDialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 16; // from the window edges
    static constexpr double kRadius = 14;

    // The frame takes `content`.
    VLargeDialogFrame(QSize size, QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] QSize preferredSize() const { return _size; }
    // The frame's rectangle inside a window area: centred, never larger than the area allows.
    [[nodiscard]] QRect placeIn(const QRect &area) const;
    // The layer options of a large dialog: the dim, the shadow and the placement above.
    [[nodiscard]] static OverlayLayer::Options layerOptions();

    [[nodiscard]] QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize _size;
    QWidget *_content;
};

// Opens `content` in a large dialog of `size` over the screen that holds `context` and answers
// the value it is popped with (Navigator::pop from inside it), or none when it is dismissed by
// a tap outside, Escape, or the screen going away. Without a navigator it answers none at once.
template <typename T>
QCoro::Task<std::optional<T>> showVLargeDialog(const QWidget *context, QWidget *content, QSize size) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) {
        delete content;
        co_return std::nullopt;
    }
    auto *frame = new VLargeDialogFrame(size, content);
    const std::optional<std::any> answer =
        co_await navigator->open(new OverlayLayer(frame, VLargeDialogFrame::layerOptions()));
    if (!answer.has_value() || !answer->has_value()) {
        co_return std::nullopt;
    }
    if (const T *value = std::any_cast<T>(&*answer)) {
        co_return *value;
    }
    qWarning("showVLargeDialog: the dialog was popped with a value of another type");
    co_return std::nullopt;
}

} // namespace tesmaro
