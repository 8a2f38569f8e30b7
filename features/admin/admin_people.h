#pragma once

#include "engine/json.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_console_state.h"
#include "l10n/s.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tesmaro {

class VSearchField;
class VTable;

// The users section of the console: every user with company and role, opens, devices, AI
// spending and when last seen, filtered by the console's search query (shared with the
// companies section); a tap on a row opens an e-mail to that user. Typing filters in place.
class AdminPeople : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 320;

    AdminPeople(std::vector<Json> rows, AdminConsoleState *state, AdminActions actions, QWidget *parent = nullptr);

    // The rows whose e-mail, name and company joined by blanks hold the query (trimmed, any
    // letter case), in their order.
    [[nodiscard]] static std::vector<int> visibleRows(const std::vector<Json> &rows, const QString &query);
    // The Albanian label of a role code; "–" for none, an unknown code as it is.
    [[nodiscard]] static QString roleName(const Json &role);
    // "$" and the AI cost with three decimals, or "—" when it is zero or missing.
    [[nodiscard]] static QString aiText(const Json &cost);
    // The texts of a row's cells after the person: company · role, opens, devices, AI, last seen.
    [[nodiscard]] static QStringList cellTexts(const S &s, const Json &row, const QDateTime &now);

    [[nodiscard]] const std::vector<int> &visible() const { return _visible; }
    [[nodiscard]] VTable *table() const { return _table; }
    // New rows from a reload, in place: the search field keeps its text and caret.
    void setRows(std::vector<Json> rows);

private:
    struct Shown {
        QString name;
        QString email;
        bool confirmed = false;
        QStringList cells;
    };

    void refresh();
    [[nodiscard]] const Shown &shown(int row);

    std::vector<Json> _rows;
    std::vector<QString> _haystacks;
    std::vector<std::optional<Shown>> _shown;
    std::vector<int> _visible;
    AdminConsoleState *_state;
    AdminActions _actions;
    QDateTime _now;
    VSearchField *_search;
    VTable *_table;
};

} // namespace tesmaro
