#pragma once

#include "core/animation.h"
#include "shared/v_abstract_button.h"
#include "shared/v_color_ref.h"
#include "shared/v_icon.h"

namespace tesmaro {

// A square button showing only an icon, such as the back arrow before a page title. Under the
// pointer it takes the sunken fill.
class VIconButton : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 36;
    static constexpr int kIconSize = 18;

    VIconButton(VIcon icon, std::function<void()> onPressed, QString accessibleName = {}, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {kSize, kSize}; }
    [[nodiscard]] const VIcon &icon() const { return _icon; }
    // Shows another icon; the hover state stays.
    void setIcon(VIcon icon);

protected:
    void paintEvent(QPaintEvent *event) override;
    void onStateChanged(State was) override;

private:
    VIcon _icon;
    Animation _hover;
};

} // namespace tesmaro
