#include "data/offline.h"

#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/platform/prefs.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace tesmaro {
namespace {

constexpr std::array<std::string_view, 6> networkPhrases{
    "Failed host lookup", "XMLHttpRequest", "Failed to fetch",
    "Network is unreachable", "Connection refused", "Connection closed",
};

// Answers that say "not now" rather than "no": the request may well succeed later.
constexpr std::array<int, 5> transientStatuses{408, 429, 502, 503, 504};

QString cacheKey(const QString &key) {
    return QString::fromLatin1(Offline::cachePrefix) + key;
}

QString opOf(const Json &entry) {
    const Json op = entry.value("op", Json());
    return op.is_string() ? QString::fromStdString(op.get<std::string>()) : QString::fromStdString(op.dump());
}

QString describe(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackendError &e) {
        if (!e.isRefusal()) return e.message();
        QString text = QStringLiteral("HTTP %1").arg(e.status());
        if (!e.code().isEmpty()) text += QStringLiteral(" ") + e.code();
        return text + QStringLiteral(" ") + e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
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

Json recalcParams(const Json &entry) {
    return Json{{"p_quote", need(entry, "quote")}};
}

Json renumbered(const Json &each) {
    return Json{{"position", need(each, "position")}, {"sort", need(each, "sort")}};
}

QCoro::Task<> recalc(Attempt attempt, Json entry, std::function<void()> check) {
    check();
    co_await attempt.rpc(QStringLiteral("recalc_quote"), recalcParams(entry));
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
    if (_userId) startSync();
}

void Offline::setTokenRefresher(std::function<QCoro::Task<>()> refresher) {
    _refreshToken = std::move(refresher);
}

QCoro::Task<> Offline::init() {
    const unsigned generation = _generation;
    std::optional<QString> stored;
    try {
        stored = co_await Prefs::get(QString::fromLatin1(outboxKey));
    } catch (const std::exception &error) {
        qWarning().noquote() << "The stored outbox could not be read:" << error.what();
    }
    std::vector<Json> entries;
    if (stored) {
        if (auto read = entriesOf(*stored)) {
            entries = std::move(*read);
        } else {
            // Kept for a person to look at; the program starts with an empty outbox.
            const QString aside = QString::fromLatin1(unreadableOutboxPrefix)
                                  + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
            qWarning().noquote() << "The stored outbox is not a list of entries; it is kept under" << aside;
            try {
                co_await Prefs::set(aside, *stored);
                co_await Prefs::remove(QString::fromLatin1(outboxKey));
            } catch (const std::exception &error) {
                qWarning().noquote() << "The unreadable outbox could not be set aside:" << error.what();
            }
        }
    }
    if (generation != _generation) co_return;
    if (!entries.empty()) {
        _outbox = std::move(entries);
        Q_EMIT changed();
    }
    if (!_timer) {
        _timer = new QTimer(this);
        _timer->setInterval(_timings.period);
        connect(_timer, &QTimer::timeout, this, [this] { startSync(); });
        _timer->start();
    }
    if (!_outbox.empty()) startSync();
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
        qWarning().noquote() << "The cache could not store" << key << ":" << error.what();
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

bool Offline::hasPending(const QString &quoteId) const {
    const std::string id = quoteId.toStdString();
    return std::any_of(_outbox.begin(), _outbox.end(), [&id](const Json &entry) {
        const auto quote = entry.find("quote");
        return quote != entry.end() && quote->is_string() && quote->get<std::string>() == id;
    });
}

QCoro::Task<> Offline::sync() {
    if (_syncing || _outbox.empty() || !_userId) co_return;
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
            qWarning().noquote() << "The access token could not be renewed:" << describe(failure);
            if (isNetworkError(failure)) setOnline(false);
            co_return;
        }
        _tokenExpired = false;
    }

    while (!_outbox.empty()) {
        const Json head = _outbox.front();
        if (!mayReplay(head)) co_return;  // another user's edit waits for that user, keeping the order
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
            if (isInterruption(failure)) co_return;
            if (isNetworkError(failure)) {
                if (isExpiredToken(failure)) _tokenExpired = true;
                setOnline(false);
                co_return;
            }
            qDebug().noquote() << QStringLiteral("OFFLINE drop ") + opOf(head) + QStringLiteral(": ") + describe(failure);
        } else if (!_online) {
            _online = true;
            Q_EMIT changed();
        }
        // The outbox as it stands now: entries queued during the send stay.
        _outbox = std::vector<Json>(_outbox.begin() + 1, _outbox.end());
        std::exception_ptr saveFailure;
        try {
            co_await saveOutbox();
        } catch (...) {
            saveFailure = std::current_exception();
        }
        if (generation != _generation) co_return;
        Q_EMIT changed();
        if (saveFailure) std::rethrow_exception(saveFailure);
    }
}

QCoro::Task<> Offline::send(Json entry, Attempt attempt, std::function<void()> check) {
    const QString op = opOf(entry);
    if (op == QLatin1String("create_quote")) {
        check();
        co_await attempt.rpc(QStringLiteral("create_quote_with_id"), createParams(entry));
    } else if (op == QLatin1String("update_quote")) {
        check();
        co_await attempt.from(QStringLiteral("quotes")).eq(QStringLiteral("id"), need(entry, "quote")).update(need(entry, "values"));
        co_await recalc(attempt, entry, check);
    } else if (op == QLatin1String("upsert_item")) {
        check();
        co_await attempt.from(QStringLiteral("quote_items")).onConflict(QStringLiteral("id")).upsert(need(entry, "row"));
        const Json cost = entry.value("cost", Json());
        if (!cost.is_null()) {
            check();
            co_await attempt.from(QStringLiteral("quote_item_costs")).onConflict(QStringLiteral("item_id")).upsert(cost);
        }
        co_await recalc(attempt, entry, check);
    } else if (op == QLatin1String("item_values")) {
        check();
        co_await attempt.from(QStringLiteral("quote_items")).eq(QStringLiteral("id"), need(entry, "item")).update(need(entry, "values"));
        co_await recalc(attempt, entry, check);
    } else if (op == QLatin1String("delete_item")) {
        check();
        co_await attempt.from(QStringLiteral("quote_items")).eq(QStringLiteral("id"), need(entry, "item")).remove();
        const Json renumber = entry.value("renumber", Json::array());
        for (const Json &each : renumber) {
            check();
            co_await attempt.from(QStringLiteral("quote_items")).eq(QStringLiteral("id"), need(each, "id")).update(renumbered(each));
        }
        co_await recalc(attempt, entry, check);
    }
    // Any other op has nothing to send and counts as sent.
}

bool Offline::mayReplay(const Json &entry) const {
    if (!_userId) return false;
    const auto user = entry.find(userKey);
    // Entries queued before entries carried their user go out under whoever is signed in.
    if (user == entry.end() || user->is_null()) return true;
    return user->is_string() && user->get<std::string>() == _userId->toStdString();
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
        qWarning().noquote() << "Synchronising the outbox failed:" << error.what();
    }
}

QCoro::Task<> Offline::saveOutbox() const {
    const QString text = QString::fromUtf8(outboxText(_outbox));
    co_await Prefs::set(QString::fromLatin1(outboxKey), text);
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
        if (std::find(transientStatuses.begin(), transientStatuses.end(), backend->status()) != transientStatuses.end()) {
            return true;
        }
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
    _online = true;
    _tokenExpired = false;
    _outbox.clear();
    _userId.reset();
    _refreshToken = {};
    _timings = Timings{};
    if (_timer) {
        _timer->stop();
        _timer->deleteLater();
        _timer = nullptr;
    }
}

} // namespace tesmaro
