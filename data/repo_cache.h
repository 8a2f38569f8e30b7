#pragma once

#include "data/attempt.h"
#include "engine/format_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

namespace tesmaro {

// The repository's copies in the offline layer's cache and its rule for writes. Cache keys are
// the part after "qm.c.": "quote." + id, "quotes." + company id, "items." + quote id, and the
// company's "company.", "customers." and "assets." keys.
class RepoCache {
public:
    // Offline-aware writes go straight to the backend only while it is reachable and none of
    // the signed-in user's edits is queued, so that the backend receives every edit of the user in
    // the order it was made. Other users' queued edits wait for those users and hold nobody up.
    [[nodiscard]] static bool direct();
    // Queues the entry of a write that took the offline path. When the write was sent straight
    // to the backend first and its answer may have been lost (`directFailure`), nothing is
    // replayed before a late apply of that write could have happened.
    [[nodiscard]] static QCoro::Task<> queue(Json entry, std::exception_ptr directFailure);

    // The cache keys of a quote, of a company's quote list and of a quote's positions.
    [[nodiscard]] static QString quoteKey(const QString &quoteId) { return QStringLiteral("quote.") + quoteId; }
    [[nodiscard]] static QString quotesKey(const QString &companyId) { return QStringLiteral("quotes.") + companyId; }
    [[nodiscard]] static QString itemsKey(const QString &quoteId) { return QStringLiteral("items.") + quoteId; }
    // The parameters of "recalc_quote" for a quote.
    [[nodiscard]] static Json recalcParams(const QString &quoteId) { return Json{{"p_quote", quoteId.toStdString()}}; }

    // A cached object or list; what is absent, unreadable or of another JSON type counts as
    // nothing (an empty list).
    [[nodiscard]] static QCoro::Task<std::optional<Json>> object(QString key);
    [[nodiscard]] static QCoro::Task<std::vector<Json>> list(QString key);

    // Stores the quote object under "quote." + its id and puts it into the company's cached quote
    // list in place of the same quote, or at the front. With an attempt, only while it lasts.
    [[nodiscard]] static QCoro::Task<> cacheQuote(QString companyId, Json quote,
                                                  std::optional<Attempt> attempt = std::nullopt);
    // The cached positions of a quote, in position order.
    [[nodiscard]] static QCoro::Task<std::vector<Json>> localItems(QString quoteId);
    // Stores the positions and, when the quote is cached, its totals recalculated from them (which
    // also sets each position's "line_total").
    [[nodiscard]] static QCoro::Task<> offlineTotals(QString companyId, QString quoteId, std::vector<Json> items);
};

} // namespace tesmaro
