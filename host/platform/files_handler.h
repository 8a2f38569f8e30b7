#pragma once

#include "host/platform/open_dialog.h"
#include "host/platform/save_dialog.h"
#include "data/platform/channel_registry.h"

#include <QByteArray>

namespace tesmaro {

// The handler of the "files" channel (the wire form is in shared/files.h): the save dialog, then
// the bytes written to the chosen path; the open dialog, then the chosen file's bytes read.
[[nodiscard]] ChannelHandler filesHandler(SaveDialog dialog = showSaveDialog, OpenDialog open = showOpenDialog);

// Writes the bytes to the path, replacing any file there whole, and flushes them to disk before
// it returns; throws when it cannot.
void writeFileReplacing(const QString &path, const QByteArray &bytes);

// The reply of the open method for the chosen path: {name, size, bytes}, or {name, size,
// overLimit: true} without reading when the file holds more than maxBytes; throws when it
// cannot read the file.
[[nodiscard]] QJsonObject readChosenFile(const QString &path, qint64 maxBytes);

} // namespace tesmaro
