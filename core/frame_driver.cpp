/*
 * Keeps a list of callbacks and one shared timer that ticks while the list has entries and manual
 * mode is off. Each frame takes the whole list, calls the callbacks whose owner still lives and
 * keeps those that ask for more.
 */
#include "core/frame_driver.h"

namespace tesmaro {

FrameDriver::FrameDriver() {
    _timer.setInterval(kFrameMs);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &FrameDriver::runFrame);
}

FrameDriver &FrameDriver::instance() {
    static FrameDriver driver;
    return driver;
}

void FrameDriver::request(QObject *owner, Frame frame) {
    _clients.push_back(Client{QPointer<QObject>(owner), std::move(frame)});
    schedule();
}

std::vector<QObject *> FrameDriver::waiting() const {
    std::vector<QObject *> owners;
    for (const auto &client : _clients) {
        // An entry whose owner died stays listed until the next frame drops it.
        if (!client.owner.isNull()) {
            owners.push_back(client.owner.data());
        }
    }
    return owners;
}

void FrameDriver::setManual(bool manual) {
    _manual = manual;
    schedule();
}

void FrameDriver::runFrame() {
    // Frames requested while this one runs join the next frame.
    std::vector<Client> current;
    // Emptying the member first lets a callback call request() without invalidating this loop.
    current.swap(_clients);
    std::vector<Client> again;
    for (auto &client : current) {
        if (client.owner.isNull()) {
            continue;
        }
        if (client.frame()) {
            again.push_back(std::move(client));
        }
    }
    again.insert(again.end(), std::make_move_iterator(_clients.begin()),
                 std::make_move_iterator(_clients.end()));
    _clients.swap(again);
    schedule();
}

void FrameDriver::schedule() {
    const bool wanted = !_manual && !_clients.empty();
    // Starting an active QTimer restarts its interval, so frequent requests would keep postponing
    // the frame.
    if (wanted && !_timer.isActive()) {
        _timer.start();
    } else if (!wanted && _timer.isActive()) {
        _timer.stop();
    }
}

} // namespace tesmaro
