#pragma once

#include "data/platform/channel_registry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tesmaro {

// Asks for one file to open, offering the name filters. Gives its path, or none when cancelled.
using OpenDialog = std::function<QCoro::Task<std::optional<QString>>(QStringList nameFilters)>;

// The platform's open dialog.
[[nodiscard]] QCoro::Task<std::optional<QString>> showOpenDialog(QStringList nameFilters);

// The name filters for extensions ("xlsx" gives "XLSX (*.xlsx *.XLSX)"), or the image formats the
// platform reads; none (every file) when there are neither.
[[nodiscard]] QStringList openNameFilters(const QStringList &extensions, bool images);

// The handler of the "pick_file" channel (the wire form is in shared/file_picker.h): the open
// dialog, then the file's size checked against the limit before its bytes are read.
[[nodiscard]] ChannelHandler filePickerHandler(OpenDialog dialog = showOpenDialog);

} // namespace tesmaro
