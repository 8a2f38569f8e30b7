/*
 * Shows a non-blocking dialog for picking one existing file and suspends the calling coroutine
 * until it closes. The extensions become a single name filter first; an empty list sets none.
 */
#include "host/platform/open_dialog.h"

#include "host/platform/dialog_relay.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace tesmaro {

QStringList openNameFilters(const QStringList &extensions) {
    if (extensions.isEmpty()) {
        return {};
    }
    // Name filters match case-sensitively on some platforms: a camera's "IMG_1.JPG" must show.
    QStringList patterns;
    QStringList names;
    for (const QString &extension : extensions) {
        const QString lower = extension.toLower();
        patterns << QStringLiteral("*.%1").arg(lower);
        // An extension without letters, such as "001", is the same in both cases and gets one
        // pattern.
        if (extension.toUpper() != lower) {
            patterns << QStringLiteral("*.%1").arg(extension.toUpper());
        }
        names << extension.toUpper();
    }
    // "jpg" and "png" give "JPG, PNG (*.jpg *.JPG *.png *.PNG)".
    return {QStringLiteral("%1 (%2)").arg(names.join(QStringLiteral(", ")), patterns.join(u' '))};
}

QCoro::Task<std::optional<QString>> showOpenDialog(QStringList extensions) {
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!extensions.isEmpty()) {
        dialog->setNameFilters(openNameFilters(extensions));
    }
    DialogRelay relay(dialog);
    dialog->open();
    const int result = co_await relay.result();
    std::optional<QString> path;
    // The dialog can be destroyed with its parent window during the wait; the QPointer is then
    // null and the result is none, as for a cancel.
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        path = dialog->selectedFiles().constFirst();
    }
    if (dialog) {
        dialog->deleteLater();
    }
    co_return path;
}

} // namespace tesmaro
