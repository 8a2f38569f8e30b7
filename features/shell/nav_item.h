#pragma once

#include "core/animation.h"
#include "features/shell/shell_item.h"
#include "shared/v_abstract_button.h"

#include <functional>

namespace tesmaro {

// One entry of the shell's rail: a 34 px box with the module's icon and, in the wide rail, its
// label (the compact rail gives the label as tooltip). The current module is filled and
// outlined; the others take the sunken fill under the pointer. Its only state is the hover
// flag of the button underneath, which outlives a change of fields.
class _NavItem : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;
    static constexpr int kRadius = 6;
    static constexpr int kIconSize = 18;
    static constexpr int kFillMs = 140;

    _NavItem(ShellItem item, bool active, bool compact, std::function<void()> onTap, QWidget *parent = nullptr);

    // The root's rebuild: new fields, same hover state; fill and outline move by animation.
    void setFields(ShellItem item, bool active, bool compact, std::function<void()> onTap);

    [[nodiscard]] const ShellItem &item() const { return _item; }
    [[nodiscard]] bool active() const { return _active; }
    [[nodiscard]] bool compact() const { return _compact; }
    [[nodiscard]] bool hovered() const { return state().hovered; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    void retarget();

    ShellItem _item;
    bool _active;
    bool _compact;
    std::function<void()> _onTap;
    Animation _activeFill; // 0 not active .. 1 active
    Animation _hoverFill;  // 0 .. 1 the sunken fill of a hovered, not active entry
};

} // namespace tesmaro
