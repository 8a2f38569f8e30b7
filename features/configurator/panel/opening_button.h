#pragma once

#include "engine/opening.h"
#include "core/animation.h"
#include "shared/v_abstract_button.h"

#include <QString>

#include <functional>

namespace tesmaro {

// One opening to choose for the selected field: a 44 × 52 box holding the opening's symbol, on
// the surface colour with a hairline border, or, for the field's present opening, on the soft
// accent with a 1.5 px accent border; the change animates over 140 ms. The label shows as the
// tooltip; a tap runs the action.
class OpeningButton : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 44;
    static constexpr int kHeight = 52;
    static constexpr double kRadius = 6;
    static constexpr int kColourMs = 140;

    OpeningButton(Opening opening, bool selected, QString label, std::function<void()> onTap,
                  QWidget *parent = nullptr);

    [[nodiscard]] Opening opening() const { return _opening; }
    [[nodiscard]] bool selected() const { return state().checked; }
    void setSelected(bool selected) { setChecked(selected); }
    // How far it is drawn as selected: 0 .. 1, animated.
    [[nodiscard]] double selection() const { return _selection.value(); }

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    Opening _opening;
    Animation _selection;
    Animation _hover;
};

} // namespace tesmaro
