/*
 * Asks for a save path through Qt's file dialog: the dialog is set up first, then opened, and the
 * coroutine suspends until the relay yields the result.
 */
#include "host/platform/save_dialog.h"

#include "shared/dialog_relay.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace tesmaro {

QStringList saveNameFilters(const QString &extension) {
    if (extension.isEmpty()) {
        return {};
    }
    // The extension is given without its dot: "pdf" makes "PDF (*.pdf)".
    return {QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension)};
}

QCoro::Task<std::optional<QString>> showSaveDialog(QString name, QString extension) {
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extension.isEmpty()) {
        dialog->setNameFilters(saveNameFilters(extension));
        // A name typed without the extension gets it, as the filter promises.
        dialog->setDefaultSuffix(extension);
    }
    dialog->selectFile(name);
    DialogRelay relay(dialog);
    dialog->open();
    const int result = co_await relay.result();
    std::optional<QString> path;
    // The parent window may have deleted the dialog during the await, so the pointer is tested
    // before the files are read; otherwise the path stays unset, as on cancel.
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        path = dialog->selectedFiles().constFirst();
    }
    if (dialog) {
        dialog->deleteLater();
    }
    co_return path;
}

} // namespace tesmaro
