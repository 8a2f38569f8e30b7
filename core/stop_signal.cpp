#include "core/stop_signal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tesmaro {
namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int wakeFds[2] = {-1, -1};

void onTerm(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakeFds[0], &byte, 1);
    errno = saved;
}

} // namespace

StopSignal::StopSignal(std::function<void()> onStop, QObject *parent) : QObject(parent), _onStop(std::move(onStop)) {
    if (wakeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) {
        qWarning("StopSignal: SIGTERM keeps ending the process at once");
        return;
    }
    _notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(wakeFds[1], &byte, 1);
        _notifier->setEnabled(false);
        if (_onStop) _onStop();
    });
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    // Once only: the handler goes back to the default, so that a second SIGTERM ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignal::~StopSignal() {
    if (_notifier == nullptr) return;
    std::signal(SIGTERM, SIG_DFL);
    delete _notifier;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

} // namespace tesmaro
