#pragma once

#include "data/attempt.h"
#include "engine/format_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {

// The local replica of one user in one company: that user's cached copies of quotes and
// positions and that user's queued edits. Every offline-aware write of the repository goes
// through `write`, the one place that decides whether it goes straight to the backend or into
// the cache and the outbox; every read asks `ahead` whether the user's own copy is ahead of the
// backend. A colleague's copies and queued edits on the same computer are never read: they live
// under that colleague's keys. The user is the one signed in when the replica is made, so an
// operation finishes in the replica it began in.
//
// Cache keys are the part after "qm.c.": "u." + user + ".quote." + id, ".quotes." + company id,
// ".items." + quote id; the company's "company.", "customers." and "assets." copies are the
// company's, read only by its own repository.
class Replica {
public:
    explicit Replica(QString companyId);

    [[nodiscard]] const QString &companyId() const { return _companyId; }
    [[nodiscard]] const std::optional<QString> &userId() const { return _userId; }

    // The cache keys of a quote, of the company's quote list and of a quote's positions.
    [[nodiscard]] QString quoteKey(const QString &quoteId) const { return _prefix + QStringLiteral("quote.") + quoteId; }
    // The same key of any user's copy, for a reader that knows no company.
    [[nodiscard]] static QString quoteKeyOf(const QString &userId, const QString &quoteId) {
        return QStringLiteral("u.") + userId + QStringLiteral(".quote.") + quoteId;
    }
    [[nodiscard]] QString quotesKey() const { return _prefix + QStringLiteral("quotes.") + _companyId; }
    [[nodiscard]] QString itemsKey(const QString &quoteId) const { return _prefix + QStringLiteral("items.") + quoteId; }
    // The same key of any user's copy.
    [[nodiscard]] static QString itemsKeyOf(const QString &userId, const QString &quoteId) {
        return QStringLiteral("u.") + userId + QStringLiteral(".items.") + quoteId;
    }
    // The parameters of "delete_quote_item" for a position of a quote.
    [[nodiscard]] static Json removalParams(const QString &quoteId, const QString &itemId) {
        return Json{{"p_quote", quoteId.toStdString()}, {"p_item", itemId.toStdString()}};
    }
    // The parameters of "save_quote_item" that set columns of a position the user had, as an edit
    // made at the values' "updated_at": without a label (a position that is not there is refused,
    // not made), a company (the quote's) or a cost row.
    [[nodiscard]] static Json changeParams(const Json &quoteId, const Json &itemId, const Json &values) {
        Json row = values;
        row["id"] = itemId;
        row["quote_id"] = quoteId;
        row.erase("company_id");
        row.erase("position");
        row.erase("sort");
        return Json{{"p_quote", quoteId}, {"p_item", row}, {"p_cost", nullptr}};
    }

    // The user's copy of the quote is ahead of the backend's: edits of it are queued or were set
    // aside unsent.
    [[nodiscard]] bool ahead(const QString &quoteId) const;
    // Edits of the quote were set aside unsent.
    [[nodiscard]] bool setAside(const QString &quoteId) const;

    // An offline-aware write of a quote. It goes straight to the backend (`remote`) only while
    // the backend is reachable and none of the user's edits of that quote waits or was set aside, so that the
    // backend receives the user's edits of a quote in the order they were made. Otherwise, and
    // when `remote` fails because the backend was not reached, `local` updates the cached copies
    // and answers the outbox entry, which is queued under the user. Any other failure is raised.
    QCoro::Task<> write(QString quoteId, std::function<QCoro::Task<>()> remote, std::function<QCoro::Task<Json>()> local) const;

    // A cached object or list; what is absent, unreadable or of another JSON type counts as
    // nothing (an empty list). Objects of another company count as nothing too.
    [[nodiscard]] QCoro::Task<std::optional<Json>> object(QString key) const;
    [[nodiscard]] QCoro::Task<std::vector<Json>> list(QString key) const;
    [[nodiscard]] QCoro::Task<> store(QString key, Json value, std::optional<Attempt> attempt = std::nullopt) const;

    // Stores the quote object under its key and puts it into the company's cached quote list in
    // place of the same quote, or at the front. With an attempt, only while it lasts.
    [[nodiscard]] QCoro::Task<> cacheQuote(Json quote, std::optional<Attempt> attempt = std::nullopt) const;
    // The cached positions of a quote, in position order.
    [[nodiscard]] QCoro::Task<std::vector<Json>> localItems(QString quoteId) const;
    // Stores the positions and, when the quote is cached, its totals recalculated from them (which
    // also sets each position's "line_total").
    [[nodiscard]] QCoro::Task<> offlineTotals(QString quoteId, std::vector<Json> items) const;

private:
    QString _companyId;
    std::optional<QString> _userId;
    QString _prefix;
};

} // namespace tesmaro
