/*
 * Serves the preferences channel from a map in memory. A call is recorded, then the failure
 * switches are checked, then the method runs on the map at once; only the answer may be delayed.
 * The switches live in the state shared with the handler, so they take effect from the next call
 * on.
 */
#include "tests/support/fake_preferences.h"

#include "tests/support/ready_answer.h"

#include "data/platform/prefs.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace tesmaro::test {
namespace {

// A missing argument reads as an undefined value, which is no string, so it is refused like one of
// the wrong type.
QString argument(const QJsonObject &arguments, QLatin1String name) {
    const QJsonValue value = arguments.value(name);
    if (!value.isString()) {
        throw ChannelError(Prefs::channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" must be a text").arg(name));
    }
    return value.toString();
}

// The value is taken by copy because it must outlive the caller's local while the task is
// suspended.
QCoro::Task<QJsonValue> lateAnswer(QJsonValue value) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return value;
}

} // namespace

FakePreferences::FakePreferences()
    : _state(std::make_shared<State>()), _registration(Prefs::channel, handlerFor(_state)) {}

ChannelHandler FakePreferences::handlerFor(std::shared_ptr<State> state) {
    return [state](QString method, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        // Not a coroutine itself: the body runs now and the result is handed over as a ready task.
        state->calls.append(method);
        // Health belongs to neither group, so it still answers while reads and writes fail.
        const bool writes = method == Prefs::methodSet || method == Prefs::methodRemove;
        if (writes && state->failingWrites) {
            throw std::runtime_error("disk I/O error");
        }
        const bool reads = method == Prefs::methodGet || method == Prefs::methodKeys;
        if (reads && state->failingReads) {
            throw std::runtime_error("database disk image is malformed");
        }
        // Stays null for set, remove and a get of an unknown key, which tells that apart from a
        // key holding empty text.
        QJsonValue result(QJsonValue::Null);
        if (method == Prefs::methodGet) {
            const auto found = state->values.find(argument(arguments, Prefs::argKey));
            if (found != state->values.end()) {
                result = found->second;
            }
        } else if (method == Prefs::methodSet) {
            state->values[argument(arguments, Prefs::argKey)] = argument(arguments, Prefs::argValue);
        } else if (method == Prefs::methodRemove) {
            state->values.erase(argument(arguments, Prefs::argKey));
        } else if (method == Prefs::methodKeys) {
            const QString prefix = argument(arguments, Prefs::argPrefix);
            QStringList keys;
            // The map's own order differs beyond the basic plane: U+1F600 (first unit D83D) comes
            // before U+FF5E here, yet its UTF-8 bytes start with F0 and sort after EF.
            for (const auto &[key, value] : state->values) {
                if (key.startsWith(prefix)) {
                    keys.append(key);
                }
            }
            // The store orders keys by their UTF-8 bytes, not by UTF-16 units.
            std::sort(keys.begin(), keys.end(),
                      [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
            result = QJsonArray::fromStringList(keys);
        } else if (method == Prefs::methodHealth) {
            result = state->health;
        } else {
            throw ChannelError(Prefs::channel, ChannelError::Kind::UnknownMethod,
                               QStringLiteral("unknown method \"%1\"").arg(method));
        }
        // The map has already been read or changed by now, so a late get gives the value from the
        // time of the call, even if a set follows before it arrives. Failures are thrown above and
        // are never late.
        return state->answersLater ? lateAnswer(result) : readyAnswer(result);
    };
}

} // namespace tesmaro::test
