#pragma once

#include "core/animation.h"
#include "shared/v_abstract_button.h"

class QPainter;
class QRectF;

namespace tesmaro {

// A row of the shell's menus (the drawer's entries, the rail's profile row): a sunken box fades in
// under the pointer, with the focus ring around it; the row paints its content over it.
class ShellRow : public VAbstractButton {
public:
    static constexpr int kHoverMs = 140;
    static constexpr double kRadius = 6;

protected:
    explicit ShellRow(QWidget *parent = nullptr);

    void onStateChanged(State was) override;
    // The hover fill and the focus ring in `box`.
    void paintBox(QPainter &painter, const QRectF &box) const;

private:
    Animation _hover;
};

} // namespace tesmaro
