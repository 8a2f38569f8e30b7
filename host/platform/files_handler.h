#pragma once

#include "host/platform/save_dialog.h"
#include "data/platform/channel_registry.h"

#include <QByteArray>

namespace tesmaro {

// The handler of the "files" channel (the wire form is in shared/files.h): the save dialog,
// then the bytes written to the chosen path.
[[nodiscard]] ChannelHandler filesHandler(SaveDialog dialog = showSaveDialog);

// Writes the bytes to the path, replacing any file there whole, and flushes them to disk before
// it returns; throws when it cannot.
void writeFileReplacing(const QString &path, const QByteArray &bytes);

} // namespace tesmaro
