#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tesmaro {

// The dialog that names a quote position, over the screen that holds `context`. `name` is the
// position's own name, or `autoName` when it has none. Answers the empty text to go back to the
// automatic name (also for a blank input and for the automatic name typed again), the new name
// trimmed, or none when the user cancelled, tapped outside or pressed Escape.
QCoro::Task<std::optional<QString>> showNameDialog(const QWidget *context, QString autoName, QString name);

} // namespace tesmaro
