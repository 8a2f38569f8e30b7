/*
 * Replaces one widget in a layout by another; the `unique_ptr` frees the layout item that comes
 * back, if any.
 */
#include "shared/swap_widget.h"

#include <QLayout>
#include <QWidget>

#include <memory>

namespace tesmaro {

void swapWidget(QLayout *layout, QWidget *old, QWidget *fresh) {
    const std::unique_ptr<QLayoutItem> held(layout->replaceWidget(old, fresh));
    if (held == nullptr) layout->addWidget(fresh);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

} // namespace tesmaro
