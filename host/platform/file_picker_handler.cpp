/*
 * Lets the user pick one file and answers with its name, size and bytes. The request's extensions
 * or image flag become name filters, the injected dialog yields a path, and the size limit is
 * checked before and after reading. A cancelled dialog answers null, a file over the limit answers
 * without bytes, and a file that cannot be opened or read throws.
 */
#include "host/platform/file_picker_handler.h"

#include "data/platform/channel_values.h"
#include "shared/dialog_relay.h"
#include "shared/file_picker.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace tesmaro {

// With `images` set, the extensions are ignored and the patterns come from the formats Qt can read
// here. Otherwise "pdf" and "Docx" give "PDF, DOCX (*.pdf *.PDF *.docx *.DOCX)", both cases being
// listed for file systems that tell them apart. No extensions give an empty list, which sets no
// filter.
QStringList openNameFilters(const QStringList &extensions, bool images) {
    QStringList patterns;
    if (images) {
        for (const QByteArray &format : QImageReader::supportedImageFormats()) {
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        }
        return {QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')))};
    }
    QStringList names;
    for (const QString &extension : extensions) {
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
        names << extension.toUpper();
    }
    if (patterns.isEmpty()) return {};
    return {QStringLiteral("%1 (%2)").arg(names.join(QStringLiteral(", ")), patterns.join(QLatin1Char(' ')))};
}

QCoro::Task<std::optional<QString>> showOpenDialog(QStringList nameFilters) {
    // The parent window may be destroyed, and the dialog with it, while the coroutine waits; the
    // pointer then turns null and the answer is no path.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    DialogRelay relay(dialog);
    dialog->open();
    const int result = co_await relay.result();
    std::optional<QString> path;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        path = dialog->selectedFiles().constFirst();
    }
    if (dialog) dialog->deleteLater();
    co_return path;
}

namespace {

QCoro::Task<QJsonValue> servePick(OpenDialog dialog, QString method, QJsonObject arguments) {
    if (method != FilePicker::methodPick) throw ChannelValues::unknownMethod(FilePicker::channel, method);
    QStringList extensions;
    for (const QJsonValue &value : arguments.value(FilePicker::argExtensions).toArray()) extensions << value.toString();
    const bool images = arguments.value(FilePicker::argImages).toBool();
    // A missing limit reads as 0, which means no limit.
    const auto maxBytes = static_cast<qint64>(arguments.value(FilePicker::argMaxBytes).toDouble());
    const std::optional<QString> path = co_await dialog(openNameFilters(extensions, images));
    if (!path) co_return QJsonValue(QJsonValue::Null);
    const QFileInfo info(*path);
    QJsonObject reply;
    reply.insert(FilePicker::replyName, info.fileName());
    reply.insert(FilePicker::replySize, static_cast<double>(info.size()));
    // The size decides before anything is read: a huge file never reaches memory.
    if (maxBytes > 0 && info.size() > maxBytes) co_return reply;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the file could not be opened: " + file.errorString().toStdString());
    }
    // One byte more than allowed tells a file that grew since its size was taken.
    const QByteArray bytes = maxBytes > 0 ? file.read(maxBytes + 1) : file.readAll();
    // A failed read can also return empty bytes, so only the error state tells it from an empty
    // file.
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error("the file could not be read: " + file.errorString().toStdString());
    }
    // With a limit of 10, a file measured at 8 that has grown to 20 yields 11 bytes here; the
    // reply then gives at least 11 as the size, so the caller sees it is over the limit.
    if (maxBytes > 0 && bytes.size() > maxBytes) {
        reply.insert(FilePicker::replySize, static_cast<double>(std::max<qint64>(bytes.size(), info.size())));
        co_return reply;
    }
    reply.insert(FilePicker::replyBytes, ChannelValues::encodeBytes(bytes));
    co_return reply;
}

} // namespace

ChannelHandler filePickerHandler(OpenDialog dialog) {
    return [dialog = std::move(dialog)](QString method, QJsonObject arguments) {
        // The dialog function is copied for each call, as the handler may be called again; the
        // coroutine keeps its own copy while it waits.
        return servePick(dialog, std::move(method), std::move(arguments));
    };
}

} // namespace tesmaro
