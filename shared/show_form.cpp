#include "shared/show_form.h"

#include "shared/form_view.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"

#include <QPointer>

namespace tesmaro {

QCoro::Task<std::optional<QVariantMap>> showForm(const QWidget *context, std::vector<F> fields, QString title,
                                                 FormOptions options) {
    auto *view = new FormView(std::move(fields), std::move(options), stringsOf(context));
    QPointer<FormView> guard(view);
    // The dialog is on screen once this returns (without a navigator the view is gone).
    auto answer = showVDialog<QVariantMap>(context, view, std::move(title));
    if (guard) {
        guard->focusFirst();
    }
    return answer;
}

} // namespace tesmaro
