#pragma once

#include "data/attempt.h"
#include "engine/format_error.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

// The creation of a quote under the id the client made (`create_quote_with_id`), the same for a
// creation sent straight away and one replayed from the outbox: a send whose answer may have been
// lost is sent again while sends are left, and a duplicate of the id whose quote is there in the
// creation's company is an earlier send that landed, which counts as done.
class QuoteCreation {
public:
    // `attempt` gives the attempt each send goes through; `params` are the procedure's.
    static QCoro::Task<> send(std::function<Attempt()> attempt, Json params, int sends);
    static QCoro::Task<> send(Attempt attempt, Json params, int sends);
};

} // namespace tesmaro
