#pragma once

namespace tesmaro {

class BackendError;

// What a backend error's code says, whatever HTTP status came with it. The hosted REST service
// gives each SQLSTATE a status by its own table (P0001 400 but P0002 500, 42501 401 or 403, …)
// and a gateway gives one without a code, so the client decides by the code: the same answer
// then means the same from either backend.
class ErrorCode {
public:
    // The backend refused the call on purpose and will refuse it again: a rule of a procedure
    // (P0001, its message a key the client may read, such as "already_converted"), something
    // that is not there (P0002 and the other P0 codes), a bad value (class 22), a key or another
    // constraint (class 23), not allowed (42501), a limit (LIMIT), a column the table does not
    // have (42703, PGRST204), not exactly one row (PGRST116).
    [[nodiscard]] static bool isDeliberate(const BackendError &error);
    // The transaction was rolled back for a conflict with another one (40001 serialisation, 40P01
    // deadlock): nothing took effect, and the very same call may go again.
    [[nodiscard]] static bool isRollback(const BackendError &error);
    // The statement was called off (57014, a statement time-out): rolled back too, but the same
    // call may well take as long again.
    [[nodiscard]] static bool isCancelled(const BackendError &error);
    // The service cannot serve now: no connection to the database (class 08, PGRST000 to
    // PGRST003), out of resources (class 53 but 53400), or a gateway answering 502, 503 or 504
    // without a code of the service.
    [[nodiscard]] static bool isUnavailable(const BackendError &error);
    // The answer says that the call took no effect: a deliberate refusal, a rollback, a call
    // called off, or a request the service did not take (a 4xx but 408 and 429), answered to the
    // call's only send or to sends that were all answered. A 500 with XX000, without a code or with
    // one not named here may have had an effect, and so may any call one of whose sends was lost
    // (the network stack sent it again): whatever a later send was answered, that one may have
    // been carried out.
    [[nodiscard]] static bool tookNoEffect(const BackendError &error);
};

} // namespace tesmaro
