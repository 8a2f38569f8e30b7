/*
 * Sends the creation of a quote and settles whether it took effect when the outcome is unclear.
 * The loop ends at a success, at a duplicate, at a failure that cannot have reached the backend,
 * or when the sends are used up. A duplicate is then checked by reading the quote back, and every
 * other failure is rethrown.
 */
#include "data/quote_creation.h"

#include "data/backend/backend_error.h"
#include "data/replay_verdict.h"

namespace tesmaro {
namespace {

// Rethrows the stored exception to see its type. 23505 is PostgreSQL's code for a unique
// violation.
bool isDuplicate(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        return e.isRefusal() && e.code() == QLatin1String("23505");
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<> QuoteCreation::send(std::function<Attempt()> attempt, Json params, int sends) {
    std::exception_ptr failure;
    // At least one send is made, even for a count of zero or less; without it there would be no
    // failure to rethrow below.
    for (int send = 0; send < std::max(1, sends); ++send) {
        // Must be noted before the failure is cleared for this send.
        const bool afterALostOne = failure != nullptr;
        failure = nullptr;
        try {
            co_await attempt().rpc(QStringLiteral("create_quote_with_id"), params);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) co_return;
        // The send before may have made the quote, whatever this one was answered; the duplicate
        // of its own id says that one did.
        if (afterALostOne) failure = ReplayVerdict::afterALostSend(failure);
        if (isDuplicate(failure) || !ReplayVerdict::mayHaveReached(failure)) break;
    }
    if (!isDuplicate(failure)) std::rethrow_exception(failure);
    const std::vector<Json> rows = co_await attempt()
                                       .from(QStringLiteral("quotes"))
                                       .select(QStringLiteral("id,company_id"))
                                       .eq(QStringLiteral("id"), params.value("p_id", Json()))
                                       .list();
    // No row, or one of another company, means the id is not taken by this creation, so the
    // duplicate stands as the failure.
    if (rows.size() != 1 || rows[0].value("company_id", Json()) != params.value("p_company", Json())) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> QuoteCreation::send(Attempt attempt, Json params, int sends) {
    return send([attempt] { return attempt; }, std::move(params), sends);
}

} // namespace tesmaro
