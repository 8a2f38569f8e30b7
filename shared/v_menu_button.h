#pragma once

#include "shared/v_icon_button.h"
#include "shared/v_menu.h"

#include <QString>

#include <functional>

namespace tesmaro {

// An icon button that opens its menu under itself (above when there is no room below), kept
// inside the window and following the button when the window is resized. The entries are asked
// for at each opening; the chosen value goes to `onChosen` after the menu has closed. A press
// while its menu is open does nothing.
class VMenuButton : public VIconButton {
    Q_OBJECT
public:
    VMenuButton(VIcon icon, std::function<VMenuConfig()> menu, std::function<void(const QString &)> onChosen,
                QString accessibleName = {}, QWidget *parent = nullptr);

    [[nodiscard]] bool isOpen() const { return _open; }
    // Opens the menu as a press does.
    void open();

private:
    std::function<VMenuConfig()> _menu;
    std::function<void(const QString &)> _onChosen;
    bool _open = false;
};

} // namespace tesmaro
