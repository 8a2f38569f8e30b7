/*
 * Asks for one dimension in a dialog and hands the awaiting caller the number, or nullopt when it
 * was not confirmed. The input writes what it reports into a shared double, the buttons and Enter
 * close the dialog with true or false, and the coroutine reads that double only after true.
 */
#include "features/configurator/panel/dimension_dialog.h"

#include "features/configurator/panel/dimension_input.h"
#include "l10n/strings_scope.h"
#include "shared/show_v_dialog.h"
#include "shared/v_button.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace tesmaro {

QCoro::Task<std::optional<double>> DimensionDialog::show(const QWidget *context, QString title, double value) {
    const S s = StringsX::s(const_cast<QWidget *>(context));
    // Starts rounded, so confirming when the input has reported nothing turns 1200.4 into 1200.
    auto last = std::make_shared<double>(std::round(value));
    // Enter confirms on the next turn of the event loop, once the input has let go of the focus.
    auto held = std::make_shared<QPointer<DimensionInput>>();
    // The Enter handler is built before the input exists, so it finds the input through `held`,
    // filled right after construction.
    auto *input = new DimensionInput(value, [last](double v) { *last = v; }, [held] {
        QPointer<DimensionInput> guard = *held;
        if (!guard) {
            return;
        }
        // With the input as context, the call is dropped if the input is destroyed first.
        QTimer::singleShot(0, guard.data(), [guard] {
            if (guard) {
                guard->clearFocus();
                popVDialog(guard.data(), true);
            }
        });
    });
    *held = input;
    auto *cancel = new VButton({.label = s.t(QStringLiteral("Anulo"), QStringLiteral("Cancel"),
                                             QStringLiteral("Otkaži"), QStringLiteral("Abbrechen")),
                                .kind = VButtonKind::ghost});
    cancel->setObjectName(QStringLiteral("dimensionCancel"));
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *save = new VButton({.label = s.t(QStringLiteral("Ruaj"), QStringLiteral("Save"), QStringLiteral("Sačuvaj")),
                              .kind = VButtonKind::primary});
    save->setObjectName(QStringLiteral("dimensionSave"));
    save->setOnPressed([save] { popVDialog(save, true); });
    std::vector<QWidget *> actions{cancel, save};
    const std::optional<bool> confirmed = co_await showVDialog<bool>(context, input, title, actions);
    // A dialog that ends without a result counts as cancelled.
    if (!confirmed.value_or(false)) {
        co_return std::nullopt;
    }
    co_return *last;
}

} // namespace tesmaro
