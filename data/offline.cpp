#include "data/offline.h"

#include "core/clock.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"
#include "data/log_text.h"
#include "data/platform/prefs.h"
#include "data/quote_creation.h"
#include "data/replay_verdict.h"
#include "data/replica.h"
#include "data/row_write.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string_view>

namespace tesmaro {
namespace {

constexpr std::array<std::string_view, 6> networkPhrases{
    "Failed host lookup", "XMLHttpRequest", "Failed to fetch",
    "Network is unreachable", "Connection refused", "Connection closed",
};


QString cacheKey(const QString &key) {
    return QString::fromLatin1(Offline::cachePrefix) + key;
}

QString opOf(const Json &entry) {
    const Json op = entry.value("op", Json());
    return op.is_string() ? QString::fromStdString(op.get<std::string>()).left(40) : QStringLiteral("(no op)");
}

bool isKnownOp(const QString &op) {
    for (const char *known : {"create_quote", "update_quote", "upsert_item", "item_values", "delete_item"}) {
        if (op == QLatin1String(known)) return true;
    }
    return false;
}

Json quoteOf(const Json &entry) {
    return entry.value("quote", Json());
}

// A key the entry must have; a malformed entry is refused like one the backend refuses.
const Json &need(const Json &entry, const char *key) {
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null()) {
        throw std::invalid_argument(std::string("The entry has no \"") + key + "\"");
    }
    return *found;
}

Json createParams(const Json &entry) {
    return Json{{"p_id", need(entry, "quote")},
                {"p_company", need(entry, "company")},
                {"p_customer", entry.value("customer", Json())},
                {"p_title", entry.value("title", Json())}};
}

Json removalParams(const Json &entry) {
    return Json{{"p_quote", need(entry, "quote")}, {"p_item", need(entry, "item")}};
}

// The position an entry changes; null for an entry of the quote itself.
Json itemOf(const Json &entry) {
    const QString op = opOf(entry);
    if (op == QLatin1String("upsert_item")) return entry.value("row", Json::object()).value("id", Json());
    if (op == QLatin1String("item_values") || op == QLatin1String("delete_item")) return entry.value("item", Json());
    return Json();
}

// What an entry changes, as names a later entry can share: the quote's columns it sets, or the
// position it changes.
std::set<std::string> touchedBy(const Json &entry) {
    std::set<std::string> touched;
    if (opOf(entry) == QLatin1String("update_quote")) {
        const Json values = entry.value("values", Json::object());
        if (values.is_object()) {
            for (const auto &[key, value] : values.items()) {
                if (key != "updated_at") touched.insert("column " + key);
            }
        }
    } else if (const Json item = itemOf(entry); !item.is_null()) {
        touched.insert("item " + item.dump());
    }
    return touched;
}

// The columns of a position that an edit of the user writes, for bringing back one that was
// deleted from the user's copy of it.
constexpr std::array<const char *, 13> kItemColumns{"id",     "quote_id",   "company_id",   "kind",   "name", "qty",  "width_mm",
                                                   "height_mm", "design", "unit_price", "manual_price", "extras", "notes"};

Json restoredRow(const Json &base, const Json &values) {
    Json row = Json::object();
    for (const char *column : kItemColumns) {
        if (base.contains(column)) row[column] = base[column];
    }
    for (const auto &[key, value] : values.items()) row[key] = value;
    // With a label the save makes the position (the backend gives it its own).
    row["position"] = base.value("position", Json("P1"));
    return row;
}

// Whether a set-aside group was refused because its position is not there: its first entry
// changes a position, and the backend answered that it was deleted (or, from an earlier version,
// that no row changed).
bool positionGone(const Json &group) {
    const Json entries = group.value("entries", Json::array());
    if (!entries.is_array() || entries.empty() || !entries[0].is_object()) return false;
    const QString op = opOf(entries[0]);
    if (op != QLatin1String("upsert_item") && op != QLatin1String("item_values")) return false;
    const Json refusal = group.value("refusal", Json::object());
    const Json code = refusal.is_object() ? refusal.value("code", Json()) : Json();
    return code == Json("P0002") || code == Json("no_row");
}

// The id a deleted position is made anew under: the same for every group of its edits sent again,
// so that they all land on one new position instead of one each.
Json madeAnewId(const Json &oldId) {
    static const QUuid kMadeAnew(QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-1b2c3d4e5f60"));
    return QUuid::createUuidV5(kMadeAnew, QString::fromStdString(oldId.get<std::string>())).toString(QUuid::WithoutBraces).toStdString();
}

// The entries of a group whose position was deleted meanwhile, as the user sends them again: the
// position is made anew under `newId` (its own id stays deleted for good) from the user's copy of
// it with the user's edits, and the later edits of it follow it there. Unchanged when the first
// entry cannot make the position (a change without the user's copy of it). When the user deleted
// the position too, the edits up to that deletion end where the position already is and are not
// sent: made anew only to be deleted, the new id would stay deleted and refuse every other group
// of the position's edits (the user's own or a colleague's) sent again after it.
std::vector<Json> asNewPosition(std::vector<Json> entries, const Json &newId) {
    if (entries.empty()) return entries;
    const Json oldId = itemOf(entries[0]);
    std::size_t upTo = 0;  // one past the user's last deletion of the position, if any
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (opOf(entries[i]) == QLatin1String("delete_item") && itemOf(entries[i]) == oldId) upTo = i + 1;
    }
    if (upTo > 0) {
        std::vector<Json> after;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i >= upTo || itemOf(entries[i]) != oldId) after.push_back(std::move(entries[i]));
        }
        entries = std::move(after);
        if (entries.empty() || itemOf(entries[0]) != oldId) return entries;
    }
    Json &first = entries[0];
    const Json base = first.value("base", Json());
    if (opOf(first) == QLatin1String("item_values")) {
        if (!base.is_object() || !first.value("values", Json()).is_object()) return entries;
        Json row = restoredRow(base, first["values"]);
        first = Json{{"op", "upsert_item"}, {"quote", first.value("quote", Json())}, {"row", std::move(row)}, {"cost", nullptr}};
    } else {
        if (!first.value("row", Json()).is_object()) return entries;
        // With a label the save makes the position.
        if (!first["row"].contains("position")) first["row"]["position"] = base.is_object() ? base.value("position", Json("P1")) : Json("P1");
        first.erase("base");
    }
    for (Json &entry : entries) {
        if (itemOf(entry) != oldId) continue;
        if (entry.contains("row") && entry["row"].is_object()) entry["row"]["id"] = newId;
        if (entry.contains("cost") && entry["cost"].is_object()) entry["cost"]["item_id"] = newId;
        if (entry.contains("item")) entry["item"] = newId;
        if (entry.contains("base") && entry["base"].is_object()) entry["base"]["id"] = newId;
    }
    return entries;
}

// The user's copy of the quote's positions holds the position under its new id, so that the
// user's next edits of it go where the edits sent again make it.
QCoro::Task<> renameCachedItem(QString userId, Json quoteId, Json oldId, Json newId) {
    if (!quoteId.is_string()) co_return;
    const Offline &offline = Offline::instance();
    const QString key = Replica::itemsKeyOf(userId, QString::fromStdString(quoteId.get<std::string>()));
    std::optional<Json> items;
    try {
        items = co_await offline.get(key);
    } catch (const std::exception &) {
        co_return;  // an unreadable copy is replaced by the next read
    }
    if (!items || !items->is_array()) co_return;
    for (Json &item : *items) {
        if (item.is_object() && item.value("id", Json()) == oldId) item["id"] = newId;
    }
    co_await offline.put(key, std::move(*items));
}

// Whether an entry or a set-aside group is the user's; one of nobody is anybody's.
bool isOf(const Json &object, const std::optional<QString> &user) {
    const auto owner = object.find(Offline::userKey);
    if (owner == object.end() || owner->is_null()) return true;
    return user && owner->is_string() && owner->get<std::string>() == user->toStdString();
}

// The backend could not serve for now: not reached, or a conflict of concurrent transactions or a
// cancelled statement that a repeat gets past.
bool passesOnRepeat(const std::exception_ptr &failure) {
    if (Offline::isNetworkError(failure)) return true;
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        return ErrorCode::isRollback(e) || ErrorCode::isCancelled(e);
    } catch (...) {
        return false;
    }
}

// A failure that is no refusal of the data, as it is kept with the set-aside entries.
Json failureOf(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        return Json{{"status", e.status()}, {"code", e.code().toStdString()}, {"message", e.message().toStdString()}};
    } catch (const std::exception &e) {
        return Json{{"status", 0}, {"code", "failed"}, {"message", e.what()}};
    } catch (...) {
        return Json{{"status", 0}, {"code", "failed"}, {"message", "unknown failure"}};
    }
}

QByteArray outboxText(const std::vector<Json> &outbox) {
    Json list = Json::array();
    for (const Json &entry : outbox) list.push_back(entry);
    return QByteArray::fromStdString(list.dump());
}

// The stored outbox as entries, or none when it is not a JSON list of objects.
std::optional<std::vector<Json>> entriesOf(const QString &text) {
    const Json list = Json::parse(text.toStdString(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) return std::nullopt;
    std::vector<Json> entries;
    for (const Json &entry : list) {
        if (!entry.is_object()) return std::nullopt;
        entries.push_back(entry);
    }
    return entries;
}

QString unreadableKey() {
    return QString::fromLatin1(Offline::unreadableOutboxPrefix)
           + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
}

// The backend's answer to an access token that has run out (or is no longer valid).
bool isExpired(const BackendError &error) {
    return error.isRefusal() && error.status() == 401
           && (error.code() == QLatin1String("PGRST301") || error.code() == QLatin1String("PGRST303")
               || error.message().contains(QLatin1String("JWT expired")));
}

} // namespace

class Offline::RunFlag {
public:
    explicit RunFlag(Offline *offline) : _offline(offline), _generation(offline->_generation) {
        _offline->_syncing = true;
    }
    ~RunFlag() {
        if (_offline->_generation == _generation) _offline->_syncing = false;
    }
    RunFlag(const RunFlag &) = delete;
    RunFlag &operator=(const RunFlag &) = delete;

private:
    Offline *_offline;
    unsigned _generation;
};

Offline &Offline::instance() {
    static Offline *offline = new Offline();  // lives as long as the process
    return *offline;
}

void Offline::setTimings(Timings timings) {
    _timings = timings;
    if (_timer) _timer->setInterval(_timings.period);
}

void Offline::setUserId(std::optional<QString> userId) {
    if (userId == _userId) return;
    _userId = std::move(userId);
    // Another user's failures say nothing about this user's entries.
    _failures = 0;
    _backoff = QDeadlineTimer(0);
    Q_EMIT changed();
    if (_userId) startSync();
}

void Offline::setHeld(bool held) {
    _held = held;
    if (!_held) startSync();
}

void Offline::setTokenRefresher(std::function<QCoro::Task<>()> refresher) {
    _refreshToken = std::move(refresher);
}

QCoro::Task<> Offline::init() {
    const unsigned generation = _generation;
    std::optional<QString> stored;
    bool unread = false;
    try {
        stored = co_await Prefs::get(QString::fromLatin1(outboxKey));
    } catch (const std::exception &error) {
        // Kept as it is stored: saving an outbox over it would lose the edits it holds.
        qWarning().noquote() << "The stored outbox could not be read:" << LogText::kindOf(error);
        unread = true;
    }
    std::vector<Json> entries;
    if (stored) {
        if (auto read = entriesOf(*stored)) {
            entries = std::move(*read);
        } else {
            // Kept for a person to look at; the program starts with an empty outbox.
            const QString aside = unreadableKey();
            qWarning().noquote() << "The stored outbox is not a list of entries; it is kept under" << aside;
            try {
                co_await Prefs::set(aside, *stored);
                co_await Prefs::remove(QString::fromLatin1(outboxKey));
            } catch (const std::exception &error) {
                qWarning().noquote() << "The unreadable outbox could not be set aside:" << LogText::kindOf(error);
                unread = true;
            }
        }
    }
    if (generation != _generation) co_return;
    RefusedEdits refused;
    co_await refused.load();
    Prefs::Health health = Prefs::Health::Sound;
    try {
        health = co_await Prefs::health();
    } catch (const std::exception &error) {
        qWarning().noquote() << "The local store did not say how it stands:" << LogText::kindOf(error);
    }
    if (generation != _generation) co_return;
    std::optional<Repair> repair;
    if (health == Prefs::Health::Repaired) {
        qWarning().noquote() << "The local store was damaged; what could be read was kept and the damaged file set aside";
        repair = Repair{entries.size(), std::nullopt};
        try {
            const std::optional<QString> count = co_await Prefs::get(QString::fromLatin1(outboxCountKey));
            bool ok = false;
            const qulonglong before = count ? count->toULongLong(&ok) : 0;
            if (ok) repair->lost = before > entries.size() ? std::size_t(before - entries.size()) : 0;
        } catch (const std::exception &error) {
            qWarning().noquote() << "The count of queued edits could not be read:" << LogText::kindOf(error);
        }
        if (generation != _generation) co_return;
    }
    _storeUnwritable = health == Prefs::Health::Unwritable;
    _repair = repair;
    _storedUnread = unread;
    _refused = std::move(refused);
    co_await keepBackendClock();
    if (generation != _generation) co_return;
    // Entries queued before the start (none in the program) stay behind the stored ones.
    entries.insert(entries.end(), _outbox.begin(), _outbox.end());
    _outbox = std::move(entries);
    Q_EMIT changed();
    if (!_timer) {
        _timer = new QTimer(this);
        _timer->setInterval(_timings.period);
        connect(_timer, &QTimer::timeout, this, [this] { startSync(); });
        _timer->start();
    }
    if (!_outbox.empty()) startSync();
}

QCoro::Task<> Offline::keepBackendClock() {
    BackendClock &clock = BackendClient::instance().clock();
    try {
        const std::optional<QString> stored = co_await Prefs::get(QString::fromLatin1(backendClockKey));
        const Json bounds = stored ? Json::parse(stored->toStdString(), nullptr, false) : Json();
        // Only what answers agreed on is kept as "agreed": earlier versions kept what one answer
        // told, which may have been a proxy's or a portal's Date, so theirs is not taken.
        if (!clock.bounds() && bounds.is_object() && bounds.value("agreed", Json()) == Json(true) &&
            bounds.value("low", Json()).is_number_integer() && bounds.value("high", Json()).is_number_integer()) {
            clock.assume({bounds["low"].get<qint64>(), bounds["high"].get<qint64>()}, Clock::current().now());
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "The backend's clock of an earlier run could not be read:" << LogText::kindOf(error);
    }
    // Stored again only when the time it gives moves noticeably: narrower bounds move it little.
    constexpr qint64 kNoticeableMs = 250;
    clock.onChanged([this](const BackendClock::Bounds &bounds) {
        if (_storedClock && std::abs(_storedClock->middle() - bounds.middle()) < kNoticeableMs) return;
        _storedClock = bounds;
        storeBackendClock(bounds);
    });
}

QCoro::Task<> Offline::storeBackendClock(BackendClock::Bounds bounds) {
    try {
        const Json stored{{"low", bounds.low}, {"high", bounds.high}, {"agreed", true}};
        co_await Prefs::set(QString::fromLatin1(backendClockKey), QString::fromStdString(stored.dump()));
    } catch (const std::exception &error) {
        qWarning().noquote() << "The backend's clock could not be kept:" << LogText::kindOf(error);
    }
}

QCoro::Task<std::optional<Json>> Offline::get(QString key) const {
    const std::optional<QString> text = co_await Prefs::get(cacheKey(key));
    if (!text) co_return std::nullopt;
    Json value = Json::parse(text->toStdString(), nullptr, false);
    if (value.is_discarded()) throw FormatError("The cached value \"" + key.toStdString() + "\" is not JSON");
    if (value.is_null()) co_return std::nullopt;
    co_return value;
}

QCoro::Task<> Offline::put(QString key, Json value) const {
    try {
        const QString text = QString::fromStdString(value.dump());
        co_await Prefs::set(cacheKey(key), text);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The cache could not store a copy:" << LogText::kindOf(error);
    }
}

QCoro::Task<> Offline::put(QString key, Json value, Attempt attempt) const {
    if (attempt.expired()) co_return;
    co_await put(std::move(key), std::move(value));
}

QCoro::Task<> Offline::enqueue(Json entry) {
    if (!entry.is_object()) throw std::invalid_argument("An outbox entry must be a JSON object");
    if (_userId && !entry.contains(userKey)) entry[userKey] = _userId->toStdString();
    std::vector<Json> next = _outbox;
    next.push_back(std::move(entry));
    _outbox = std::move(next);
    std::exception_ptr saveFailure;
    try {
        co_await saveOutbox();
    } catch (...) {
        saveFailure = std::current_exception();
    }
    Q_EMIT changed();
    startSync();
    if (saveFailure) std::rethrow_exception(saveFailure);
}

bool Offline::hasPending(const QString &quoteId, const std::optional<QString> &user) const {
    const std::string id = quoteId.toStdString();
    return std::any_of(_outbox.begin(), _outbox.end(), [&id, &user](const Json &entry) {
        const auto quote = entry.find("quote");
        return quote != entry.end() && quote->is_string() && quote->get<std::string>() == id && isOf(entry, user);
    });
}

bool Offline::isSetAside(const QString &quoteId, const std::optional<QString> &user) const {
    const Json id(quoteId.toStdString());
    for (const Json &group : _refused.groups()) {
        if (!isOf(group, user)) continue;
        for (const Json &entry : group["entries"]) {
            if (entry.value("quote", Json()) == id) return true;
        }
    }
    return false;
}

std::vector<Json> Offline::ownSetAside() const {
    std::vector<Json> own;
    if (!_userId) return own;
    for (const Json &group : _refused.groups()) {
        if (isOf(group, _userId)) own.push_back(group);
    }
    return own;
}

QCoro::Task<> Offline::retrySetAside(QString key) {
    const unsigned generation = _generation;
    const std::optional<Json> group = _refused.find(key);
    if (!group || !_userId || !isOf(*group, _userId)) throw std::invalid_argument("No such set-aside group of the signed-in user");
    std::vector<Json> entries((*group)["entries"].begin(), (*group)["entries"].end());
    // A position deleted meanwhile stays deleted; sent again by the user, the edits make it a new
    // position, as the user's copy holds it with the edits.
    const Json oldId = entries.empty() ? Json() : itemOf(entries[0]);
    const Json newId = positionGone(*group) && !oldId.is_null() ? madeAnewId(oldId) : Json();
    if (!newId.is_null()) entries = asNewPosition(std::move(entries), newId);
    std::vector<Json> next = _outbox;
    for (Json entry : entries) {
        // Each edit keeps the time it was made: the backend keeps what was edited later, whichever
        // group is sent again first, and a later edit (the user's own or a colleague's) stands.
        entry[userKey] = _userId->toStdString();
        next.push_back(std::move(entry));
    }
    _outbox = std::move(next);
    co_await saveOutbox();
    if (generation != _generation) co_return;
    co_await _refused.remove(key);
    if (generation != _generation) co_return;
    // Only when the first entry could make the position anew.
    if (!newId.is_null() && !entries.empty() && itemOf(entries.front()) == newId) {
        co_await renameCachedItem(*_userId, entries[0].value("quote", Json()), oldId, newId);
        if (generation != _generation) co_return;
    }
    _backoff = QDeadlineTimer(0);
    Q_EMIT changed();
    startSync();
}

QCoro::Task<> Offline::discardSetAside(QString key) {
    const unsigned generation = _generation;
    const std::optional<Json> group = _refused.find(key);
    if (!group || !_userId || !isOf(*group, _userId)) throw std::invalid_argument("No such set-aside group of the signed-in user");
    co_await _refused.remove(key);
    if (generation == _generation) Q_EMIT changed();
}

std::size_t Offline::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(_outbox.begin(), _outbox.end(), [this](const Json &entry) { return belongsToSignedIn(entry); }));
}

std::size_t Offline::unsavedCount() const {
    return _refused.unseen(_userId);
}

QCoro::Task<> Offline::acknowledgeUnsaved() {
    const unsigned generation = _generation;
    co_await _refused.acknowledge(_userId);
    if (generation == _generation) Q_EMIT changed();
}

void Offline::afterDirectFailure(const std::exception_ptr &failure) {
    if (ReplayVerdict::mayHaveReached(failure)) holdFor(_timings.statementLimit);
}

QCoro::Task<> Offline::sync() {
    if (_syncing || _held || !_userId || !hasOwnPending()) co_return;
    if (!_backoff.hasExpired() || !_quiet.hasExpired()) {
        armRetryTimer();  // the run starts when the wait is over
        co_return;
    }
    const RunFlag flag(this);
    const unsigned generation = _generation;

    if (_tokenExpired && _refreshToken) {
        std::exception_ptr failure;
        try {
            co_await _refreshToken();
        } catch (...) {
            failure = std::current_exception();
        }
        if (generation != _generation) co_return;
        if (failure) {
            qWarning().noquote() << "The access token could not be renewed:" << LogText::kindOf(failure);
            if (isNetworkError(failure)) setOnline(false);
            waitBeforeRetry(false);
            co_return;
        }
        _tokenExpired = false;
    }

    std::exception_ptr saveFailure;
    // Quotes whose entry failed in this run: their later entries wait for it.
    std::set<std::string> held;
    while (const std::optional<std::size_t> index = nextOwn(held)) {
        const Json head = _outbox[*index];
        std::exception_ptr failure;
        try {
            const Attempt attempt(_timings.replay);
            const auto check = [this, head, generation] {
                if (generation != _generation || !mayReplay(head)) throw Interrupted{};
            };
            co_await attempt.bound(send(head, attempt, check));
        } catch (...) {
            failure = std::current_exception();
        }
        if (generation != _generation) co_return;
        if (failure) {
            if (isInterruption(failure)) break;
            ReplayVerdict verdict = ReplayVerdict::of(failure);
            if (!verdict.refused) {
                qDebug().noquote() << QStringLiteral("OFFLINE retry ") + opOf(head) + QStringLiteral(": ") + LogText::kindOf(failure);
                if (verdict.renewToken) _tokenExpired = true;
                if (isNetworkError(failure)) setOnline(false);
                if (verdict.renewToken || verdict.uncertain || passesOnRepeat(failure)) {
                    waitBeforeRetry(verdict.uncertain);
                    break;
                }
                // Only this entry fails: its quote waits, the other quotes go on.
                const int tries = ++_entryFailures[head.dump()];
                if (tries < std::max(1, _timings.triesBeforeSetAside)) {
                    held.insert(quoteOf(head).dump());
                    continue;
                }
                verdict.refusal = failureOf(failure);
            }
            qDebug().noquote() << QStringLiteral("OFFLINE set aside ") + opOf(head) + QStringLiteral(": ") + LogText::kindOf(failure);
            try {
                co_await putAside(head, verdict.refusal);
            } catch (...) {
                saveFailure = std::current_exception();
                if (generation != _generation) co_return;
                // Not stored aside (the entries stay queued and are tried again later), or set aside
                // but the shorter outbox not saved (a later start sets them aside once more).
                _saveFailed = true;
                Q_EMIT changed();
                waitBeforeRetry(false);
                break;
            }
            if (generation != _generation) co_return;
            _entryFailures.erase(head.dump());
        } else {
            _failures = 0;
            _entryFailures.erase(head.dump());
            if (!_online) {
                _online = true;
                Q_EMIT changed();
            }
            // The outbox as it stands now: entries queued during the send stay.
            drop(head);
            try {
                co_await saveOutbox();
            } catch (...) {
                saveFailure = std::current_exception();
            }
            if (generation != _generation) co_return;
        }
        Q_EMIT changed();
    }
    // Entries held back are tried again after the growing wait.
    if (!held.empty() && generation == _generation) waitBeforeRetry(false);
    if (saveFailure) std::rethrow_exception(saveFailure);
}

QCoro::Task<> Offline::tryNow() {
    _backoff = QDeadlineTimer(0);
    // With none of the user's edits to send, nothing would find the backend back until a screen
    // reads again, and the strip would go on saying offline: a light read asks it.
    if (!_online && _userId && !hasOwnPending()) co_await askTheBackend();
    co_await sync();
}

QCoro::Task<> Offline::askTheBackend() {
    const std::function<QCoro::Task<int>(Attempt)> remote = [](Attempt attempt) -> QCoro::Task<int> {
        const QueryBuilder query = attempt.from(QStringLiteral("memberships")).select(QStringLiteral("id")).limit(1);
        co_await query.list();
        co_return 0;
    };
    // Unreachable: the flag stays off and the press has nothing more to do.
    const std::function<QCoro::Task<std::optional<int>>()> nothing = []() -> QCoro::Task<std::optional<int>> {
        co_return 0;
    };
    co_await read<int>(remote, nothing);
}

QCoro::Task<> Offline::putAside(Json head, Json refusal) {
    const unsigned generation = _generation;
    std::vector<Json> group;
    group.push_back(head);
    const Json quote = quoteOf(head);
    // Only the later edits that build on the refused one go with it, in order: every edit of a
    // quote whose creation was refused; else those of the same position, or of the same columns
    // of the quote (so that sending them again keeps the later value), and so on from those. The
    // user's other edits of the quote are sent as usual. Of an op this program does not know,
    // nothing can be said: it goes alone.
    const bool known = isKnownOp(opOf(head)) && !quote.is_null();
    const bool everything = opOf(head) == QLatin1String("create_quote");
    std::set<std::string> touched = touchedBy(head);
    bool after = false;
    for (const Json &entry : _outbox) {
        if (!after) {
            after = entry == head;
            continue;
        }
        if (!known || !mayReplay(entry) || quoteOf(entry) != quote) continue;
        const std::set<std::string> its = touchedBy(entry);
        const bool builds = everything || std::any_of(its.begin(), its.end(), [&touched](const std::string &each) { return touched.count(each) > 0; });
        if (!builds) continue;
        group.push_back(entry);
        touched.insert(its.begin(), its.end());
    }
    // Named, not a conditional inside the co_await expression, which GCC 12 evaluates wrongly.
    std::optional<QString> owner;
    if (const Json user = head.value(userKey, Json()); user.is_string()) owner = QString::fromStdString(user.get<std::string>());
    // Stored aside first: a failure then leaves everything in the outbox.
    co_await _refused.keep(owner, std::move(refusal), group);
    if (generation != _generation) co_return;
    for (const Json &entry : group) drop(entry);
    co_await saveOutbox();
}

void Offline::drop(const Json &entry) {
    const auto found = std::find(_outbox.begin(), _outbox.end(), entry);
    if (found == _outbox.end()) return;
    std::vector<Json> next(_outbox.begin(), found);
    next.insert(next.end(), found + 1, _outbox.end());
    _outbox = std::move(next);
}

QCoro::Task<> Offline::send(Json entry, Attempt attempt, std::function<void()> check) {
    const QString op = opOf(entry);
    if (op == QLatin1String("create_quote")) {
        check();
        co_await QuoteCreation::send(attempt, createParams(entry), false);
    } else if (op == QLatin1String("update_quote")) {
        check();
        // An edit stamped earlier than one that reached the row since does not overwrite it. The
        // backend brings the amounts up to date with the change itself.
        co_await RowWrite::updateUnlessNewer(attempt.from(QStringLiteral("quotes")), need(entry, "quote"), need(entry, "values"));
    } else if (op == QLatin1String("upsert_item")) {
        check();
        Json row = need(entry, "row");
        // A position the user's copy held is saved without a label, so that the backend refuses
        // the edit when the position was deleted meanwhile rather than bringing it back (an entry
        // of an earlier version may carry one).
        if (entry.value("base", Json()).is_object()) {
            row.erase("position");
            row.erase("sort");
        }
        // Position, cost row (when any) and totals in one step, as Repo::saveItem writes them; the
        // backend sets only the columns no later edit has set.
        Json params;
        params["p_quote"] = need(entry, "quote");
        params["p_item"] = row;
        params["p_cost"] = entry.value("cost", Json());
        co_await attempt.rpc(QStringLiteral("save_quote_item"), params);
    } else if (op == QLatin1String("item_values")) {
        check();
        // The columns and the totals in one step, as Repo::setItemName writes them; a position
        // deleted meanwhile is refused (P0002) and the edit set aside.
        co_await attempt.rpc(QStringLiteral("save_quote_item"),
                             Replica::changeParams(need(entry, "quote"), need(entry, "item"), need(entry, "values")));
    } else if (op == QLatin1String("delete_item")) {
        check();
        // The backend deletes the position and labels the rest in one step, as they stand then:
        // positions colleagues added or deleted meanwhile change nothing. A position already gone
        // (deleted by a colleague, or by a repeat whose answer was lost) is deleted all the same.
        co_await attempt.rpc(QStringLiteral("delete_quote_item"), removalParams(entry));
    } else {
        // An op this program does not know (a newer one wrote it) cannot be sent; it is kept aside.
        throw std::invalid_argument("The entry's op is not one this program sends");
    }
}

bool Offline::belongsToSignedIn(const Json &entry) const {
    const auto user = entry.find(userKey);
    // Entries queued while nobody was signed in go out under whoever signs in.
    if (user == entry.end() || user->is_null()) return true;
    return _userId && user->is_string() && user->get<std::string>() == _userId->toStdString();
}

bool Offline::mayReplay(const Json &entry) const {
    return _userId && belongsToSignedIn(entry);
}

std::optional<std::size_t> Offline::nextOwn(const std::set<std::string> &held) const {
    for (std::size_t i = 0; i < _outbox.size(); ++i) {
        if (mayReplay(_outbox[i]) && !held.count(quoteOf(_outbox[i]).dump())) return i;
    }
    return std::nullopt;
}

void Offline::waitBeforeRetry(bool uncertain) {
    ++_failures;
    const int doublings = std::min(_failures - 1, 16);
    const std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(_timings.retryFirst.count() << doublings), _timings.retryMost);
    _backoff = QDeadlineTimer(wait);
    if (uncertain) {
        holdFor(_timings.statementLimit);
    } else {
        armRetryTimer();
    }
}

void Offline::holdFor(std::chrono::milliseconds wait) {
    // A wait never shortens one already running.
    if (_quiet.hasExpired() || _quiet.remainingTimeAsDuration() < wait) _quiet = QDeadlineTimer(wait);
    armRetryTimer();
}

void Offline::armRetryTimer() {
    if (!_retryTimer) {
        _retryTimer = new QTimer(this);
        _retryTimer->setSingleShot(true);
        connect(_retryTimer, &QTimer::timeout, this, [this] { startSync(); });
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(_backoff.remainingTimeAsDuration(), _quiet.remainingTimeAsDuration()));
    _retryTimer->start(std::max(left, std::chrono::milliseconds(1)));
}

void Offline::setOnline(bool value) {
    if (_online == value) return;
    _online = value;
    Q_EMIT changed();
    if (value) startSync();
}

void Offline::startSync() {
    runDetached(this);
}

QCoro::Task<> Offline::runDetached(Offline *self) {
    try {
        co_await self->sync();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Synchronising the outbox failed:" << LogText::kindOf(error);
    }
}

QCoro::Task<> Offline::saveOutbox() {
    const unsigned generation = _generation;
    std::exception_ptr failure;
    try {
        if (_storedUnread) {
            // The outbox of an earlier run could not be read at start: read it again before
            // anything is written over it, and keep its entries ahead of the new ones.
            const std::optional<QString> stored = co_await Prefs::get(QString::fromLatin1(outboxKey));
            if (generation != _generation) co_return;
            std::vector<Json> earlier;
            if (stored) {
                if (std::optional<std::vector<Json>> read = entriesOf(*stored)) {
                    earlier = std::move(*read);
                } else {
                    co_await Prefs::set(unreadableKey(), *stored);
                    if (generation != _generation) co_return;
                }
            }
            earlier.insert(earlier.end(), _outbox.begin(), _outbox.end());
            _outbox = std::move(earlier);
            _storedUnread = false;
        }
        const QString text = QString::fromUtf8(outboxText(_outbox));
        co_await Prefs::set(QString::fromLatin1(outboxKey), text);
        if (generation != _generation) co_return;
        try {
            co_await Prefs::set(QString::fromLatin1(outboxCountKey), QString::number(_outbox.size()));
        } catch (const std::exception &error) {
            // Only for telling what a damaged store lost; the outbox itself is saved.
            qWarning().noquote() << "The count of queued edits could not be stored:" << LogText::kindOf(error);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != _generation) co_return;
    const bool was = _saveFailed;
    _saveFailed = failure != nullptr;
    if (was != _saveFailed) Q_EMIT changed();
    if (failure) std::rethrow_exception(failure);
}

bool Offline::isNetworkError(const std::exception_ptr &error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isNetworkError(e);
    } catch (...) {
        return false;
    }
}

bool Offline::isNetworkError(const std::exception &error) {
    if (const auto *backend = dynamic_cast<const BackendError *>(&error)) {
        if (backend->isTimeout() || backend->isTransport()) return true;
        // Answers that say "not now" rather than "no": the request may well succeed later.
        if (ErrorCode::isUnavailable(*backend) || backend->status() == 408 || backend->status() == 429) return true;
        if (isExpired(*backend)) return true;
    }
    const std::string_view text = error.what();
    return std::any_of(networkPhrases.begin(), networkPhrases.end(),
                       [text](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

bool Offline::isInterruption(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Interrupted &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool Offline::isExpiredToken(const std::exception_ptr &error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const BackendError &e) {
        return isExpired(e);
    } catch (...) {
        return false;
    }
}

void Offline::reset() {
    ++_generation;
    _syncing = false;
    _held = false;
    _online = true;
    _tokenExpired = false;
    _failures = 0;
    _backoff = QDeadlineTimer(0);
    _quiet = QDeadlineTimer(0);
    _outbox.clear();
    _entryFailures.clear();
    _refused.clear();
    _storedUnread = false;
    _storeUnwritable = false;
    _repair.reset();
    _saveFailed = false;
    _userId.reset();
    _storedClock.reset();
    _refreshToken = {};
    _timings = Timings{};
    for (QTimer **timer : {&_timer, &_retryTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
}

} // namespace tesmaro
