#pragma once

#include "shared/f.h"
#include "shared/form_options.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

// Opens the generic form over the screen that holds `context` and answers:
// - the result map, one entry per field and no other (none is an invalid QVariant): a trimmed
//   text, a real number, or the stored select, date (QDate once picked) or toggle value;
// - {"_delete": true} when the user pressed "Delete" (offered only with canDelete);
// - none when the user cancelled, tapped outside or pressed Escape.
// The default is value-initialised: braces would make an aggregate in the caller's co_await,
// whose members GCC 12 destroys twice.
QCoro::Task<std::optional<QVariantMap>> showForm(const QWidget *context, std::vector<F> fields, QString title,
                                                 FormOptions options = FormOptions());

} // namespace tesmaro
