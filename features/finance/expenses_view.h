#pragma once

#include "engine/format_error.h"
#include "l10n/s.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

class FinancePage;
class LoaderBase;

// The Expenses tab: the company's newest expenses and the form that records, changes or
// deletes one. A save that fails opens the form again with what was typed, under the same id.
class ExpensesView {
public:
    // Category key → label, in the order of the form's choices.
    [[nodiscard]] static std::vector<std::pair<QString, QString>> categories(const S &s);
    [[nodiscard]] static LoaderBase *build(FinancePage *page);
    // Without a row: a new expense.
    static QCoro::Task<> edit(QPointer<FinancePage> page, std::optional<Json> row);
};

} // namespace tesmaro
