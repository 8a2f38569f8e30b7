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
QCoro::Task<std::optional<QVariantMap>> showForm(const QWidget *context, std::vector<F> fields, QString title,
                                                 FormOptions options = {});

} // namespace tesmaro
