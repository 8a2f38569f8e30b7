#pragma once

#include "engine/json.h"
#include "features/admin/admin_actions.h"
#include "l10n/s.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <vector>

namespace tesmaro {

// The contacts of the console: the requests sent from the public web page, each a card with
// who sent it, how to reach them, the kind of request, when, the message, and "Përgjigju" to
// answer by e-mail.
class AdminContacts : public QWidget {
    Q_OBJECT
public:
    AdminContacts(const std::vector<Json> &rows, AdminActions actions, QWidget *parent = nullptr);

    // The first two lines of a card: name · company, and e-mail · phone · kind · age.
    [[nodiscard]] static QString whoLine(const Json &row);
    [[nodiscard]] static QString reachLine(const S &s, const Json &row, const QDateTime &now);
};

} // namespace tesmaro
