#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tesmaro {

// Asks for one existing file with one of the extensions (every type when the list is empty).
// Gives the chosen path, or none when the user cancelled.
using OpenDialog = std::function<QCoro::Task<std::optional<QString>>(QStringList extensions)>;

// The platform's open dialog.
[[nodiscard]] QCoro::Task<std::optional<QString>> showOpenDialog(QStringList extensions);

// The file types offered for the extensions: one filter naming them all in both cases, or none
// for every type.
[[nodiscard]] QStringList openNameFilters(const QStringList &extensions);

} // namespace tesmaro
