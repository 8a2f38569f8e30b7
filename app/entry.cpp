#include "app/entry.h"

#include <QWidget>

namespace tesmaro {

void tesmaroMain(QWidget *hostView) {
    // The root view is mounted here once it exists; until then the host's view stays empty.
    Q_UNUSED(hostView);
}

} // namespace tesmaro
