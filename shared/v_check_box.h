#pragma once

#include "shared/v_abstract_button.h"

#include <functional>

class QPainter;

namespace tesmaro {

// A check box: a small rounded square, filled with the accent and ticked when checked. A tap
// reports the opposite of the shown state; the owner answers with setCheckedState (the box
// does not tick itself, so that what it shows is always the owner's state).
class VCheckBox : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kBox = 18;  // the square
    static constexpr int kSize = 28; // the tap area around it
    static constexpr double kRadius = 4.5;

    VCheckBox(bool checked, std::function<void(bool)> onToggled, QWidget *parent = nullptr);

    [[nodiscard]] bool isChecked() const { return state().checked; }
    void setCheckedState(bool checked) { setChecked(checked); }

    // The box drawn into another painted view (a row of a long list), centred in `area`.
    static void paint(QPainter &painter, const QRectF &area, bool checked, bool hovered = false, bool enabled = true);

    [[nodiscard]] QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(bool)> _onToggled;
};

} // namespace tesmaro
