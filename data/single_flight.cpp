/*
 * Shares one run among callers with the same key: the first does the work, later ones wait on its
 * flight and rethrow its error, if any.
 */
#include "data/single_flight.h"

namespace tesmaro {

QCoro::Task<> SingleFlight::run(QString key, std::function<QCoro::Task<>()> work) {
    if (const auto found = _flights.find(key); found != _flights.end()) {
        const std::shared_ptr<Flight> flight = found->second;
        co_await flight->done;
        if (flight->error) std::rethrow_exception(flight->error);
        co_return;
    }
    const auto flight = std::make_shared<Flight>();
    _flights[key] = flight;
    try {
        co_await work();
    } catch (...) {
        flight->error = std::current_exception();
    }
    // Removed before completion is signalled, so that a waiter resumed by it can start a new run.
    if (const auto found = _flights.find(key); found != _flights.end() && found->second == flight) {
        _flights.erase(found);
    }
    flight->done.complete();
    if (flight->error) std::rethrow_exception(flight->error);
}

} // namespace tesmaro
