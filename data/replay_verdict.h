#pragma once

#include "engine/format_error.h"

#include <exception>

namespace tesmaro {

// What the failure of a replayed outbox entry means for the entry. Only a refusal on purpose (a
// broken constraint, an invalid value, a rule or a limit of a procedure, a permission refused on
// the row, a row that is not there), told by its code whatever status came with it, sets the entry
// aside; every other failure — the network, a time-out, a rollback, a server or gateway error, a
// token that must be renewed, a procedure not yet deployed — keeps it queued.
struct ReplayVerdict {
    bool refused = false;
    // The request may have reached the backend and may still be applied there after the answer
    // was lost, so a newer request must not overtake it.
    bool uncertain = false;
    // A renewed access token may help (the backend refused the token, not the data).
    bool renewToken = false;
    // A refusal as it is kept with the set-aside entries: {"status", "code", "message"}.
    Json refusal;

    [[nodiscard]] static ReplayVerdict of(const std::exception_ptr &failure);
    // The request may have reached the backend although no answer came back (to it, or to an
    // earlier send of it).
    [[nodiscard]] static bool mayHaveReached(const std::exception_ptr &failure);
    // The failure of a send that followed one that may have reached the backend: whatever it
    // says of itself, it tells nothing of that one (BackendError::followsALostSend).
    [[nodiscard]] static std::exception_ptr afterALostSend(const std::exception_ptr &failure);
};

} // namespace tesmaro
