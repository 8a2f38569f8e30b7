/*
 * Opens Qt's print dialog for a printer and suspends, without blocking, until it is answered.
 */
#include "host/platform/print_dialog.h"

#include "host/platform/dialog_relay.h"

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>

namespace tesmaro {

QCoro::Task<bool> showPrintDialog(QPrinter *printer) {
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer, QApplication::activeWindow());
    DialogRelay relay(dialog);
    dialog->open();
    const int result = co_await relay.result();
    // The parent window may have been destroyed during the await, taking the dialog with it.
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

} // namespace tesmaro
