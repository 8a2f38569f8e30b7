#pragma once

#include "core/animation.h"
#include "shared/v_abstract_button.h"

#include <functional>

namespace tesmaro {

// The switch of the side panel's switch rows: a rounded track with a round thumb; on, the track
// takes the primary colour and the thumb the colour for text on it. A tap reports the opposite
// of the shown state; the owner answers with setOn.
class PanelSwitch : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 22;
    static constexpr int kThumbInset = 3;
    static constexpr int kMoveMs = 140;

    PanelSwitch(bool on, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const { return state().checked; }
    void setOn(bool on) { setChecked(on); }
    // How far the thumb stands towards on: 0 .. 1, animated.
    [[nodiscard]] double position() const { return _thumb.value(); }

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    std::function<void(bool)> _onChanged;
    Animation _thumb;
    Animation _hover;
};

} // namespace tesmaro
