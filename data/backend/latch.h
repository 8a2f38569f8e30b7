#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace tesmaro {

// Something that happens once, for coroutines to await: `released` is emitted at most once, so
// an awaiting coroutine resumes exactly once (QCoro 0.8 must never await a signal that can fire
// twice). It also releases when the watched object is destroyed and, when given, after a time
// limit. The awaiting caller keeps the latch alive (in its frame or through a shared pointer).
class Latch : public QObject {
    Q_OBJECT
public:
    explicit Latch(QObject *watched = nullptr);

    void release();
    // Releases after the limit unless released before.
    void releaseAfter(std::chrono::milliseconds limit);
    [[nodiscard]] bool isReleased() const { return _released; }
    // Completes once released; at once when it already is.
    [[nodiscard]] QCoro::Task<> wait();

Q_SIGNALS:
    void released();

private:
    bool _released = false;
    QTimer _limit;
};

} // namespace tesmaro
