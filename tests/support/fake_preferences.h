#pragma once

#include "tests/support/scoped_channel_handler.h"

#include <QString>

#include <map>
#include <memory>

namespace tesmaro::test {

// A stand-in for the program's "preferences" channel, holding the values in memory. It serves
// the channel while it exists. With failing writes on, set and remove fail as a full disk would.
class FakePreferences {
public:
    FakePreferences();

    [[nodiscard]] std::map<QString, QString> &values() { return _state->values; }
    void setFailingWrites(bool failing) { _state->failingWrites = failing; }
    // With failing reads on, get and keys fail as a damaged file would.
    void setFailingReads(bool failing) { _state->failingReads = failing; }
    // What the store answers when asked how it stands ("sound", "repaired", "unwritable").
    void setHealth(QString health) { _state->health = std::move(health); }
    // With late answers on, each call is answered only once the event loop has run, as the
    // program's own store answers across its socket; other work may run in between.
    void setAnswersLater(bool later) { _state->answersLater = later; }
    // The methods called so far, in order.
    [[nodiscard]] const QStringList &calls() const { return _state->calls; }

private:
    struct State {
        std::map<QString, QString> values;
        bool failingWrites = false;
        bool failingReads = false;
        QString health = QStringLiteral("sound");
        bool answersLater = false;
        QStringList calls;
    };
    std::shared_ptr<State> _state;
    ScopedChannelHandler _registration;

    static ChannelHandler handlerFor(std::shared_ptr<State> state);
};

} // namespace tesmaro::test
