#pragma once

#include "data/completion.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace tesmaro {

// At most one run per key at a time: a caller that finds a run of the same key under way waits
// for it and shares its outcome instead of starting the work a second time.
class SingleFlight {
public:
    [[nodiscard]] QCoro::Task<> run(QString key, std::function<QCoro::Task<>()> work);
    [[nodiscard]] bool running(const QString &key) const { return _flights.count(key) != 0; }

private:
    struct Flight {
        Completion done;
        std::exception_ptr error;
    };
    std::map<QString, std::shared_ptr<Flight>> _flights;
};

} // namespace tesmaro
