/*
 * Runs a button's menu as a coroutine. A press reaches open(), which marks the button open, builds
 * the entries and starts runMenu. That one waits for the answer, clears the mark and passes the
 * value on.
 */
#include "shared/v_menu_button.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace tesmaro {
namespace {

// Taken by value: the coroutine goes on after open() has returned, so its frame must own the
// callbacks.
QCoro::Task<> runMenu(QPointer<VMenuButton> button, VMenuConfig config, std::function<void(const QString &)> onChosen,
                      std::function<void(bool)> setOpen) {
    // The last place of the button stands in once it is gone.
    auto last = std::make_shared<QRect>(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    std::function<QRect()> anchor = [button, last] {
        if (button) *last = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        return *last;
    };
    const std::optional<QString> chosen = co_await showVMenu(button, std::move(anchor), std::move(config));
    // setOpen writes through a plain pointer to the button, so this check comes first.
    if (!button) co_return;
    setOpen(false);
    // The mark is already cleared, so onChosen may open the menu again.
    if (chosen && onChosen) onChosen(*chosen);
}

} // namespace

VMenuButton::VMenuButton(VIcon icon, std::function<VMenuConfig()> menu, std::function<void(const QString &)> onChosen,
                         QString accessibleName, QWidget *parent)
    : VIconButton(std::move(icon), {}, std::move(accessibleName), parent), _menu(std::move(menu)), _onChosen(std::move(onChosen)) {
    setOnClick([this] { open(); });
}

void VMenuButton::open() {
    if (_open || !_menu) return;
    _open = true;
    runMenu(QPointer<VMenuButton>(this), _menu(), _onChosen, [this](bool isOpen) { _open = isOpen; });
}

} // namespace tesmaro
