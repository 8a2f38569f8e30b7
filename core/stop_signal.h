#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tesmaro {

// The request to stop the process (SIGTERM), delivered on the event loop instead of ending the
// process where it stands: a program given `QCoreApplication::quit` winds down as after its last
// window closed, so that its stores are closed and its destructors run. While one exists, SIGTERM
// calls `onStop` once; a second SIGTERM ends the process at once, as without it.
class StopSignal final : public QObject {
public:
    explicit StopSignal(std::function<void()> onStop, QObject *parent = nullptr);
    ~StopSignal() override;

    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;

private:
    std::function<void()> _onStop;
    QSocketNotifier *_notifier = nullptr;
};

} // namespace tesmaro
