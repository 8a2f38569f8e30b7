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
//
// The bounds that the answers agree on are kept together, each answer narrowing them. No single
// answer moves them far: a Date may be another's (a proxy's, a captive portal's, a device whose
// clock was never set), so an answer that lies more than kFollowMs from the bounds (from this
// computer's own time while no answer has told them) is taken only once kConfirmAnswers answers
// in a row, over at least kConfirmSpanMs, agree with it; an answer of the bounds in between drops
// it. One that lies outside by less (this computer's clock was set by a little, or drifts) starts
// them anew at once. A Date before kEarliest is no time of this system at all and tells nothing.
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

    // An answer off by up to this much is followed at once. Computers that keep no network time
    // drift by seconds a day and are often minutes off; following them at once keeps the first
    // edits after a start right. A wrong Date within it moves edits no more than such a clock
    // would, while the wrong Dates seen in practice (a device's unset clock, a far future, another
    // time zone taken for UTC) are an hour or more off.
    static constexpr qint64 kFollowMs = 10 * 60 * 1000;
    // A jump farther is taken after this many answers in a row that agree on it, the first and the
    // last this far apart: distinct requests over some time, not one burst that met one fault.
    static constexpr int kConfirmAnswers = 3;
    static constexpr qint64 kConfirmSpanMs = 10 * 1000;
    // Answers that agree on a jump may lie this far apart, as two servers' clocks may.
    static constexpr qint64 kAgreeMs = 2000;

    // The earliest time this system can have: the program did not exist before it. A Date or an
    // edit time before it can only be wrong (an unset clock reads 1970 or 2000); the backends
    // refuse such an edit time as they refuse an infinite one.
    [[nodiscard]] static QDateTime earliest() { return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC); }

    // An answer dated `date` by the backend to a request sent at `sent` and answered at `arrived`
    // by this computer's clock.
    void observe(const QDateTime &date, const QDateTime &sent, const QDateTime &arrived);
    // Bounds kept from an earlier run, until answers tell better; none that would put the
    // backend's time at `local` before earliest(), nor wider than a round trip can make them.
    // Answers whether they were taken.
    bool assume(Bounds bounds, const QDateTime &local);
    // The bounds the answers agreed on; none while no answer (or a kept run's) told them.
    [[nodiscard]] const std::optional<Bounds> &bounds() const { return _bounds; }
    // Told whenever those bounds change: never for an answer not taken.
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
    // A jump that answers in a row agree on, not yet taken.
    struct Jump {
        Bounds bounds;
        int answers = 0;
        QDateTime first;
    };

    void take(const Bounds &bounds);

    std::optional<Bounds> _bounds;
    std::optional<Jump> _jump;
    QDateTime _latest;
    std::function<void(const Bounds &)> _listener;
};

} // namespace tesmaro
