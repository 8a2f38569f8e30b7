#pragma once

#include <QColor>
#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace tesmaro {

// Opens the drawer over the screen of `context`: a dimmed layer (a tap on it closes the drawer)
// and, sliding in from the right edge, a full-height panel on `background` holding what
// `builder` makes; the builder receives the drawer's own context, through which its entries
// close it (Navigator::dismiss). Completes when the drawer closes; at once when there is no
// navigator.
QCoro::Task<> showSideDrawer(QWidget *context, QColor background,
                             std::function<QWidget *(QWidget *drawerContext)> builder);

} // namespace tesmaro
