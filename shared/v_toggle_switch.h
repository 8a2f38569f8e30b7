#pragma once

#include "core/animation.h"
#include "shared/v_abstract_button.h"
#include "shared/v_color_ref.h"

#include <functional>
#include <optional>

namespace tesmaro {

// An on/off switch: a rounded track with a knob, the accent track when on. A tap reports the
// opposite of the shown state; the owner answers with setOn.
class VToggleSwitch : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 36;
    static constexpr int kHeight = 20;
    static constexpr int kKnobInset = 2;
    static constexpr int kMoveMs = 140;

    VToggleSwitch(bool on, std::function<void(bool)> onToggled, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const { return state().checked; }
    void setOn(bool on);
    // Other colours of the track and the knob while on (the accent track otherwise).
    void setOnColors(VColorRef track, VColorRef knob);

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    std::function<void(bool)> _onToggled;
    std::optional<VColorRef> _onTrack;
    std::optional<VColorRef> _onKnob;
    Animation _knob;  // 0 off .. 1 on
    Animation _hover; // 0 resting .. 1 hovered
};

} // namespace tesmaro
