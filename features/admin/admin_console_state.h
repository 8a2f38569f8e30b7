#pragma once

#include <QSet>
#include <QString>

namespace tesmaro {

// What the console keeps for its sections across section changes and reloads: the search
// query that the companies and users sections share, the companies' status filter and the
// ids of the companies picked for a message (picks of companies no longer listed stay until
// the selection is cleared).
struct AdminConsoleState {
    QString query;
    bool suspendedOnly = false;
    QSet<QString> picked;
};

} // namespace tesmaro
