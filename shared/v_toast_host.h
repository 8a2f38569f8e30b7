#pragma once

#include "core/animation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

namespace tesmaro {

class VToast;

// The message area of a navigator: shows one toast at a time above the bottom edge, each for
// 4 seconds (fading in and out inside that time), and queues the toasts raised meanwhile.
class VToastHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 4000;
    static constexpr int kFadeMs = 200;
    static constexpr int kBottom = 24; // distance from the bottom edge
    static constexpr int kMargin = 16; // from the side edges on narrow windows

    explicit VToastHost(QWidget *area);

    void show(const QString &text, bool error);

    // The toast on screen, or nullptr.
    [[nodiscard]] VToast *current() const;
    [[nodiscard]] int queued() const { return static_cast<int>(_queue.size()); }

    // Places the toast on screen again (the area was resized).
    void place();
    void raise();

Q_SIGNALS:
    void toastShown(const QString &text);

private:
    struct Pending {
        QString text;
        bool error;
    };

    void next();
    void tick();

    QWidget *_area;
    std::deque<Pending> _queue;
    QPointer<VToast> _current;
    Animation _life; // ms since the current toast appeared
};

} // namespace tesmaro
