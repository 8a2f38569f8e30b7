#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tesmaro {

// Asks for a member's new role: a dialog titled with the member's name that offers every role
// but the owner's, the present one selected. Answers the key tapped, or none when dismissed.
class RolePicker {
public:
    [[nodiscard]] static QCoro::Task<std::optional<QString>> ask(const QWidget *context, QString name, QString present);
};

} // namespace tesmaro
