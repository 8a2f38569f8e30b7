/*
 * Passes a message to the toast host of the navigator found for the context, if there is one.
 */
#include "shared/show_v_toast.h"

#include "shared/navigator.h"
#include "shared/v_toast_host.h"

namespace tesmaro {

void showVToast(const QWidget *context, const QString &text, bool error) {
    if (Navigator *navigator = Navigator::of(context)) {
        navigator->messages()->show(text, error);
    }
}

} // namespace tesmaro
