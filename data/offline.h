#pragma once

#include "data/attempt.h"
#include "data/backend/backend_clock.h"
#include "data/refused_edits.h"
#include "engine/format_error.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTimer;

namespace tesmaro {

// The process-wide online flag, local cache and outbox of quote edits made while the backend
// could not be reached. The outbox is replayed one entry at a time by `sync`, in order per quote.
// An entry leaves it only when the backend confirmed that it applied it to the intended row, or
// refused the data itself (or kept failing it); such an entry is set aside with the later entries
// that build on it (every later edit of a quote whose creation it is, else those of the same
// position or of the same columns of the quote) until the user sends it again or discards it. Listeners connect to `changed`, which
// fires on every change of the flag, the outbox, the set-aside entries and the store's state.
class Offline : public QObject {
    Q_OBJECT
public:
    // The waits of the layer; tests shorten them.
    struct Timings {
        std::chrono::milliseconds read{12000};    // a read's wait before it serves the local copy
        std::chrono::milliseconds replay{20000};  // the replay of one outbox entry
        std::chrono::milliseconds period{20000};  // between two synchronisations by the timer
        // The wait after a replay that failed and may succeed later; it doubles with each further
        // failure, up to `retryMost`.
        std::chrono::milliseconds retryFirst{1000};
        std::chrono::milliseconds retryMost{20000};
        // The backend's statement time limit: a write whose answer was lost can still be applied
        // until it has passed, so nothing is sent before then.
        std::chrono::milliseconds statementLimit{10000};
        // Failed replays of one entry, each after the growing wait, before it is set aside when
        // the backend keeps failing it without refusing its data.
        int triesBeforeSetAside = 6;
    };

    static constexpr const char *outboxKey = "qm.outbox";
    static constexpr const char *cachePrefix = "qm.c.";
    // Where an unreadable stored outbox is kept, followed by the time it was found.
    static constexpr const char *unreadableOutboxPrefix = "qm.outbox.unreadable.";
    // The key of an entry that holds the id of the user who queued it.
    static constexpr const char *userKey = "user";
    // How many entries the stored outbox holds, kept apart from it so that a repaired store can
    // tell how many it lost.
    static constexpr const char *outboxCountKey = "qm.outbox.count";
    // What the backend's answers agreed on of its clock (BackendClock's bounds, marked "agreed"),
    // kept for the next start: edits made then before the first answer are stamped in the
    // backend's time too. A jump not yet confirmed by answers is never kept.
    static constexpr const char *backendClockKey = "qm.backend_clock";

    [[nodiscard]] static Offline &instance();

    [[nodiscard]] bool online() const { return _online; }
    [[nodiscard]] const std::vector<Json> &outbox() const { return _outbox; }
    [[nodiscard]] bool syncing() const { return _syncing; }
    [[nodiscard]] const Timings &timings() const { return _timings; }
    void setTimings(Timings timings);

    // The signed-in user, told by the session at every change; none while signed out. Entries are
    // queued under this user and replayed only while the same user is signed in.
    void setUserId(std::optional<QString> userId);
    [[nodiscard]] const std::optional<QString> &userId() const { return _userId; }
    // While held nothing is sent; entries are queued as usual. The program never holds the
    // outbox; tests do, to look at what is queued.
    void setHeld(bool held);
    // Renews the signed-in user's access token; set by the session. A synchronisation that met a
    // refused token calls it before it sends again.
    void setTokenRefresher(std::function<QCoro::Task<>()> refresher);

    // Loads the stored outbox, the set-aside entries and what the backend's clock was learnt to
    // be (and keeps it from then on), asks the store how it stands, starts the
    // periodic timer and, with edits pending, a synchronisation. A stored outbox that is not a
    // JSON list of objects is set aside under "qm.outbox.unreadable." + time and the outbox starts
    // empty; one that cannot be read at all is never written over.
    QCoro::Task<> init();

    // Reads through the backend with the local copy as fallback. `remote` gets the attempt to
    // send its requests through (Attempt::from, Attempt::rpc) and to cache its result with
    // put(key, value, attempt); it is called off after the read's time limit. On a network
    // failure the flag turns off and `local` answers; when it has nothing the remote failure is
    // raised. Any other failure is raised unchanged and leaves the flag as it was.
    template <typename T>
    [[nodiscard]] QCoro::Task<T> read(std::function<QCoro::Task<T>(Attempt)> remote,
                                      std::function<QCoro::Task<std::optional<T>>()> local);

    // The value cached under "qm.c." + key, or none when nothing (or JSON null) is stored;
    // raises FormatError when the stored text is not JSON.
    [[nodiscard]] QCoro::Task<std::optional<Json>> get(QString key) const;
    // Caches the value under "qm.c." + key; a failed write is ignored.
    QCoro::Task<> put(QString key, Json value) const;
    // The same, unless the attempt that produced the value has expired.
    QCoro::Task<> put(QString key, Json value, Attempt attempt) const;

    // Appends an entry (a JSON object with "op" and "quote") under the signed-in user, saves the
    // outbox, tells the listeners and starts a synchronisation. A failure to save is raised after
    // that; the entry stays queued in memory.
    QCoro::Task<> enqueue(Json entry);
    // Whether an entry of the user (and not of a colleague; entries queued while nobody was
    // signed in count as anybody's) concerning the quote is queued.
    [[nodiscard]] bool hasPending(const QString &quoteId, const std::optional<QString> &user) const;
    // The same for the signed-in user.
    [[nodiscard]] bool hasPending(const QString &quoteId) const { return hasPending(quoteId, _userId); }
    // Whether an edit of the quote by the user is kept aside, unsent.
    [[nodiscard]] bool isSetAside(const QString &quoteId, const std::optional<QString> &user) const;
    // The signed-in user's queued entries (entries queued while nobody was signed in count as
    // anybody's); while signed out, those of nobody.
    [[nodiscard]] std::size_t pendingCount() const;
    [[nodiscard]] bool hasOwnPending() const { return pendingCount() > 0; }

    // Every set-aside group as stored (see RefusedEdits), with its "key".
    [[nodiscard]] std::vector<Json> setAside() const { return _refused.groups(); }
    // The signed-in user's set-aside groups, oldest first.
    [[nodiscard]] std::vector<Json> ownSetAside() const;
    // Queues the group's entries again, at the end of the outbox with the times they were made,
    // then removes the group; raises when the group is not the signed-in user's or the store fails. A position
    // deleted meanwhile stays deleted: its edits then make a new position (a new id, in the
    // user's copy too) as the user's copy held it, with the edits; those the user followed with
    // deleting it too are not sent.
    QCoro::Task<> retrySetAside(QString key);
    // Removes the group for good; its edits are not sent.
    QCoro::Task<> discardSetAside(QString key);
    // The signed-in user's set-aside entries that the user has not acknowledged yet.
    [[nodiscard]] std::size_t unsavedCount() const;
    // Marks them as seen; they stay stored.
    QCoro::Task<> acknowledgeUnsaved();

    // The local store cannot keep what is written (it could not be opened for writing, or a
    // write of the outbox failed): edits then live only as long as the program.
    [[nodiscard]] bool storeTrouble() const { return _storeUnwritable || _saveFailed || _storedUnread; }
    // The store was found damaged at start and repaired from what could be read (the damaged
    // file is kept beside it): how many queued edits were kept (they are sent), and how many
    // were lost when the store's own count of them survived (none when it did not).
    struct Repair {
        std::size_t kept = 0;
        std::optional<std::size_t> lost;
    };
    [[nodiscard]] const std::optional<Repair> &repair() const { return _repair; }

    // A write sent straight to the backend failed; when its answer may have been lost, nothing is
    // replayed before the backend's statement time limit has passed.
    void afterDirectFailure(const std::exception_ptr &failure);

    // Sends the signed-in user's entries in order, stepping over other users' entries without
    // reordering them. Returns at once while a run is under way, while signed out, without own
    // entries, and before the wait after a failure has passed (a timer then starts it). A refused
    // entry is set aside with the later entries that build on it. When the backend was not reached or
    // cannot serve for now, the entry stays, the flag turns off when it was not reached, and the
    // run ends. Any other failure holds back only that quote's entries (order is kept per quote):
    // the run goes on with other quotes, the entry is tried again after the growing wait, and
    // after `triesBeforeSetAside` failures it is set aside with its reason. A failure to save the
    // outbox is raised.
    QCoro::Task<> sync();
    // `sync` as the user asks for it ("Try now"): without the growing wait after failures, but
    // still not before a write whose answer was lost can no longer be applied. Offline with
    // nothing to send, it asks the backend whether it answers again.
    QCoro::Task<> tryNow();

    // A failure that means the backend was not reached or could not serve the request for now:
    // a time-out, a transport failure, an answer 408, 429, 502, 503 or 504, an expired access
    // token, or any error whose text holds one of the phrases "Failed host lookup",
    // "XMLHttpRequest", "Failed to fetch", "Network is unreachable", "Connection refused",
    // "Connection closed" (case-sensitive).
    [[nodiscard]] static bool isNetworkError(const std::exception_ptr &error);
    [[nodiscard]] static bool isNetworkError(const std::exception &error);
    // An answer 401 for an expired access token.
    [[nodiscard]] static bool isExpiredToken(const std::exception_ptr &error);

    // Back to the start values (online, empty outbox, no run, no user, no timer, default
    // timings) without touching the store, as at a new start of the program; a run still under
    // way ends at its next step without changing anything, and a read under way answers without
    // turning the flag.
    void reset();

Q_SIGNALS:
    void changed();

private:
    class RunFlag;
    // Raised inside a replay when its entry may no longer be sent (the user changed).
    struct Interrupted {};
    [[nodiscard]] static bool isInterruption(const std::exception_ptr &error);

    Offline() = default;

    void setOnline(bool value);
    void startSync();
    static QCoro::Task<> runDetached(Offline *self);
    QCoro::Task<> saveOutbox();
    // Takes the backend's clock as an earlier run learnt it, unless this run's answers told it
    // already, and keeps what they tell from now on.
    QCoro::Task<> keepBackendClock();
    static QCoro::Task<> storeBackendClock(BackendClock::Bounds bounds);
    [[nodiscard]] bool belongsToSignedIn(const Json &entry) const;
    [[nodiscard]] bool mayReplay(const Json &entry) const;
    // The first of the user's entries whose quote is not held back in this run.
    [[nodiscard]] std::optional<std::size_t> nextOwn(const std::set<std::string> &held) const;
    // Waits before the next run: longer with every failure in a row, and at least the statement
    // time limit when the request may still be applied.
    void waitBeforeRetry(bool uncertain);
    void holdFor(std::chrono::milliseconds wait);
    void armRetryTimer();
    // A light read whose answer, or its failure, sets the online flag.
    QCoro::Task<> askTheBackend();
    // Stores the refused entry with the later entries that build on it under a key of their own and
    // removes them from the outbox. Raises when they cannot be stored (they then stay queued).
    QCoro::Task<> putAside(Json head, Json refusal);
    // Removes the first entry equal to `entry`.
    void drop(const Json &entry);
    // The replay of one entry; `check` runs before each request and raises Interrupted when the
    // entry may no longer be sent.
    static QCoro::Task<> send(Json entry, Attempt attempt, std::function<void()> check);

    QTimer *_timer = nullptr;
    QTimer *_retryTimer = nullptr;
    bool _syncing = false;
    bool _held = false;
    bool _online = true;
    bool _tokenExpired = false;
    // Failed runs in a row, for the growing wait between them.
    int _failures = 0;
    // No run starts before these: the growing wait after failures, which the user may skip, and
    // the wait for a write whose answer was lost, which nothing skips.
    QDeadlineTimer _backoff{0};
    QDeadlineTimer _quiet{0};
    std::vector<Json> _outbox;
    // Failed replays of an entry (by its text) that the backend neither refused nor let through.
    std::map<std::string, int> _entryFailures;
    RefusedEdits _refused;
    // The stored outbox could not be read at start; it must not be written over.
    bool _storedUnread = false;
    bool _storeUnwritable = false;
    std::optional<Repair> _repair;
    bool _saveFailed = false;
    std::optional<QString> _userId;
    // The backend's clock as last stored.
    std::optional<BackendClock::Bounds> _storedClock;
    std::function<QCoro::Task<>()> _refreshToken;
    Timings _timings;
    // Changed by reset; a run of an earlier generation touches nothing any more.
    unsigned _generation = 0;
};

template <typename T>
QCoro::Task<T> Offline::read(std::function<QCoro::Task<T>(Attempt)> remote,
                             std::function<QCoro::Task<std::optional<T>>()> local) {
    const Attempt attempt(_timings.read);
    const unsigned generation = _generation;
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        value.emplace(co_await attempt.bound(remote(attempt)));
    } catch (...) {
        failure = std::current_exception();
    }
    // A read begun before a reset says nothing about the backend of the new start.
    const bool current = generation == _generation;
    if (!failure) {
        if (current) setOnline(true);
        co_return std::move(*value);
    }
    if (!isNetworkError(failure)) std::rethrow_exception(failure);
    if (current) setOnline(false);
    std::optional<T> copy = co_await local();
    if (!copy) std::rethrow_exception(failure);
    co_return std::move(*copy);
}

} // namespace tesmaro
