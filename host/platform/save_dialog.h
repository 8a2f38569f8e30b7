#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tesmaro {

// Asks where to save a file proposed as name, offering only the extension as file type (every
// type when it is empty). Gives the chosen path, or none when the user cancelled.
using SaveDialog = std::function<QCoro::Task<std::optional<QString>>(QString name, QString extension)>;

// The platform's save dialog.
[[nodiscard]] QCoro::Task<std::optional<QString>> showSaveDialog(QString name, QString extension);

// The file types offered for the extension: one filter, or none for every type.
[[nodiscard]] QStringList saveNameFilters(const QString &extension);

} // namespace tesmaro
