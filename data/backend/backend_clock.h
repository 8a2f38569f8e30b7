#pragma once

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <optional>

namespace tesmaro {

// The backend's clock as this computer can tell it, so that edits are stamped in the backend's
// time whatever this computer's clock says. Every answer is dated by the backend (its Date
// header, to the second); sent and arrived at known moments of this computer's clock, it bounds
// the difference between the two clocks: the backend dated it at some moment in between, so the
// difference lies from the date less the arrival to the date's second's end less the sending.
// The bounds of the answers are kept together, each narrowing them; an answer outside them (this
// computer's clock was set, or it is another computer's) starts them anew.
class BackendClock {
public:
    // The difference, backend's clock less this computer's, in milliseconds: at least `low`, at
    // most `high`.
    struct Bounds {
        qint64 low = 0;
        qint64 high = 0;
        [[nodiscard]] qint64 middle() const { return low + (high - low) / 2; }
        bool operator==(const Bounds &) const = default;
    };

    // An answer dated `date` by the backend to a request sent at `sent` and answered at `arrived`
    // by this computer's clock.
    void observe(const QDateTime &date, const QDateTime &sent, const QDateTime &arrived);
    // Bounds known from before (kept from an earlier run), until answers tell better.
    void assume(Bounds bounds);
    [[nodiscard]] const std::optional<Bounds> &bounds() const { return _bounds; }
    // Told whenever the bounds change.
    void onChanged(std::function<void(const Bounds &)> listener) { _listener = std::move(listener); }

    // The backend's time when this computer's clock says `local`: corrected by the middle of the
    // bounds (this computer's own time until an answer told them). Never a little earlier than a
    // time it answered before, as narrower bounds could make it, so that the user's edits keep
    // their order; a clock set back by more than that is followed.
    [[nodiscard]] QDateTime now(const QDateTime &local);

    // The time of a Date header in the form every HTTP server sends (RFC 9110's IMF-fixdate,
    // "Sun, 06 Nov 1994 08:49:37 GMT"); none for anything else.
    [[nodiscard]] static std::optional<QDateTime> dateOf(const QByteArray &header);

private:
    std::optional<Bounds> _bounds;
    QDateTime _latest;
    std::function<void(const Bounds &)> _listener;
};

} // namespace tesmaro
