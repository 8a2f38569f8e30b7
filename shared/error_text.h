#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace tesmaro {

// The one-line message a quote screen shows for a failure, in the interface language of
// `context`: the internet message for a failure of the network (Offline::isNetworkError), the
// words of a value the backend refused (refusalText) or of a refusal about the row or the user's
// right that trying again cannot mend (not allowed, deleted meanwhile, no row changed:
// RefusalWords), the generic one for anything else.
// Never fails.
[[nodiscard]] QString errorText(QWidget *context, const std::exception &error);
[[nodiscard]] QString errorText(QWidget *context, const std::exception_ptr &error);

} // namespace tesmaro
