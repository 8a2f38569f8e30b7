#pragma once

#include "shared/v_icon_button.h"

#include <functional>

namespace tesmaro {

// The shell's switch of palettes: a sun while the dark palette is in use, else a moon; a tap
// asks for the other one.
class ThemeButton : public VIconButton {
    Q_OBJECT
public:
    ThemeButton(bool dark, std::function<void(bool)> onDark, QWidget *parent = nullptr);

    void setFields(bool dark, std::function<void(bool)> onDark);
    [[nodiscard]] bool dark() const { return _dark; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retext();

    bool _dark;
    std::function<void(bool)> _onDark;
};

} // namespace tesmaro
