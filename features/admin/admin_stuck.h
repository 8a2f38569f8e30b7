#pragma once

#include "engine/json.h"
#include "features/admin/admin_actions.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace tesmaro {

class VTable;

// The unfinished sign-ups of the console: people who began signing up and have no company.
// The operator writes to all who did not confirm their address, to all confirmed ones without a
// company, or, by tapping a row, to one person.
class AdminStuck : public QWidget {
    Q_OBJECT
public:
    AdminStuck(std::vector<Json> rows, AdminActions actions, QWidget *parent = nullptr);

    // The e-mails of the rows not confirmed (anything but true), in row order.
    [[nodiscard]] static QStringList unconfirmed(const std::vector<Json> &rows);
    // The e-mails of the confirmed rows, in row order.
    [[nodiscard]] static QStringList noCompany(const std::vector<Json> &rows);

    [[nodiscard]] VTable *table() const { return _table; }

private:
    void writeToAll(bool confirmed);

    std::vector<Json> _rows;
    AdminActions _actions;
    VTable *_table = nullptr;
};

} // namespace tesmaro
