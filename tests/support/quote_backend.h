#pragma once

#include "server/local/quote_procedures.h"

namespace tesmaro::test {

// The quote procedures (see quote_procedures.h) under the name and with the readings the quote
// editor's and the offline layer's tests use: `recalcs()` lists the quote ids `recalc_quote` ran
// for, in order.
class QuoteBackend {
public:
    using Call = QuoteProcedures::Call;

    explicit QuoteBackend(BackendServer &backend) : _procedures(backend) {}

    [[nodiscard]] const QStringList &recalcs() const { return _procedures.recalcedQuotes(); }
    [[nodiscard]] const QStringList &recalcedQuotes() const { return _procedures.recalcedQuotes(); }
    [[nodiscard]] const QStringList &creations() const { return _procedures.creations(); }
    [[nodiscard]] const std::vector<Call> &calls() const { return _procedures.calls(); }
    [[nodiscard]] std::vector<Json> callsOf(const QString &name) const { return _procedures.callsOf(name); }

private:
    QuoteProcedures _procedures;
};

} // namespace tesmaro::test
