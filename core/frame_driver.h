#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace tesmaro {

// Drives every running animation of the process with one frame timer (about 60 frames a
// second) that runs only while someone asked for frames. Tests switch it to manual and run the
// frames themselves, together with a fake clock, so that animations step deterministically.
class FrameDriver : public QObject {
    Q_OBJECT
public:
    // Called once a frame; answers whether it wants another frame.
    using Frame = std::function<bool()>;

    static constexpr int kFrameMs = 16;

    [[nodiscard]] static FrameDriver &instance();

    // Calls `frame` on every frame until it answers false or `owner` is destroyed.
    void request(QObject *owner, Frame frame);

    // In manual mode no timer runs; frames happen only through runFrame.
    void setManual(bool manual);
    [[nodiscard]] bool manual() const { return _manual; }
    // True when nobody alive waits for a frame.
    [[nodiscard]] bool idle() const { return waiting().empty(); }
    // The living owners that wait for a frame.
    [[nodiscard]] std::vector<QObject *> waiting() const;

    // Runs one frame now.
    void runFrame();

private:
    FrameDriver();
    void schedule();

    struct Client {
        QPointer<QObject> owner;
        Frame frame;
    };
    std::vector<Client> _clients;
    QTimer _timer;
    bool _manual = false;
};

} // namespace tesmaro
