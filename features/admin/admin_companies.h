#pragma once

#include "engine/json.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_console_state.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tesmaro {

class VButton;
class VChoiceChips;
class VLabel;
class VSearchField;
class VTable;
class VTextButton;

// The companies section of the console: every company, narrowed by the status filter and the
// console's search query, with check boxes to pick some of them for an e-mail to their owners
// or a push to their members, and a tap that opens a company's detail. Typing, choosing a
// filter and ticking refresh the section in place (the field keeps its caret, the list its
// scroll position); the choices live in the console's state and outlast reloads.
class AdminCompanies : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 280;

    // Whom the two send buttons address: the picked visible rows, else every visible row.
    struct Targets {
        std::vector<int> rows; // indexes into the company rows, in their order
        QString audience;      // "picked", "filter:all" or "filter:suspended"
        int picked = 0;        // visible rows that are picked
    };

    AdminCompanies(std::vector<Json> rows, AdminConsoleState *state, AdminActions actions, QWidget *parent = nullptr);

    // The rows that pass the filter and the query (trimmed, any letter case, inside the name,
    // owner e-mail and city joined by blanks), in their order.
    [[nodiscard]] static std::vector<int> visibleRows(const std::vector<Json> &rows, const QString &query, bool suspendedOnly);
    [[nodiscard]] static Targets targets(const std::vector<Json> &rows, const std::vector<int> &visible,
                                         const QSet<QString> &picked, bool suspendedOnly);
    // The id of a row as the picks hold it.
    [[nodiscard]] static QString idOf(const Json &row);

    [[nodiscard]] const std::vector<int> &visible() const { return _visible; }
    [[nodiscard]] VTable *table() const { return _table; }
    // Ticks or unticks a visible row, as its check box does.
    void toggle(int visibleIndex);
    // New rows from a reload, in place: the search field keeps its text and caret.
    void setRows(std::vector<Json> rows);

private:
    struct Shown {
        QString name;
        QString second;
        bool suspended = false;
        QString quotes;
        QString members;
        QString activity;
    };

    void refresh();
    void index();
    [[nodiscard]] const Shown &shown(int row);
    void send(bool byEmail);

    std::vector<Json> _rows;
    std::vector<QString> _haystacks;
    std::vector<bool> _suspended;
    std::vector<std::optional<Shown>> _shown; // made for the rows on screen, once
    std::vector<int> _visible;
    Targets _targets;
    AdminConsoleState *_state;
    AdminActions _actions;
    QDateTime _now;
    VSearchField *_search;
    VChoiceChips *_filter;
    VLabel *_count;
    VButton *_email;
    VButton *_push;
    VTextButton *_clear;
    VTable *_table;
};

} // namespace tesmaro
