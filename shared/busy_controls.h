#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {

class VAbstractButton;

// The controls of a screen that wait while it is busy, turned off and on in place (never made
// anew for it). A press is never lost to a busy state that began under it: a text field commits
// in the press's own event, before the button sees it, so while a mouse button is held the
// controls stay as they were until it is let go; an action pressed that way while busy runs
// once the busy state is over. Actions waiting run in the order they came, each after the busy
// state of the one before.
class BusyControls : public QObject {
    Q_OBJECT
public:
    explicit BusyControls(QObject *parent = nullptr);

    // `action` runs on a press of `control` while not busy; `enabled`: whether it may at all.
    // A VButton takes it as its onPressed, any other button as its onClick. Forgotten with the
    // control.
    void bind(VAbstractButton *control, std::function<void()> action, bool enabled = true);
    // Whether a bound control may act at all, changed in place (what it waits for has come).
    void setEnabled(VAbstractButton *control, bool enabled);
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return _busy; }
    // `action` now, or when the busy state is over.
    void runWhenIdle(std::function<void()> action);
    [[nodiscard]] bool hasWaiting() const { return !_waiting.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Bound {
        QPointer<VAbstractButton> control;
        std::function<void()> action;
        bool enabled = true;
        std::optional<bool> live = std::nullopt;  // as last applied
    };
    void apply();
    void watchRelease(bool on);
    void runWaiting();

    std::vector<Bound> _bound;
    std::deque<std::function<void()>> _waiting;
    bool _busy = false;
    bool _watching = false;
};

} // namespace tesmaro
