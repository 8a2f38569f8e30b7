#pragma once

#include "core/animation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace tesmaro {

class VToast;

// The message area of a navigator: shows one toast at a time above the bottom edge, each for
// 4 seconds (fading in and out inside that time), and queues the toasts raised meanwhile. A
// message with an action has its own duration; a persistent one stays until its action or its
// close mark is tapped.
class VToastHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 4000;
    static constexpr int kFadeMs = 200;
    static constexpr int kBottom = 24; // distance from the bottom edge
    static constexpr int kMargin = 16; // from the side edges on narrow windows

    explicit VToastHost(QWidget *area);

    struct Action {
        QString label;
        std::function<void()> onTap;
        int durationMs = kShowMs;
        bool persist = false;
    };

    void show(const QString &text, bool error);
    void show(const QString &text, bool error, Action action);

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
        std::optional<Action> action;
    };

    void next();
    void tapped(bool onAction);
    [[nodiscard]] int lifeMs() const;
    void tick();

    QWidget *_area;
    std::deque<Pending> _queue;
    QPointer<VToast> _current;
    std::optional<Action> _action; // of the toast on screen
    Animation _life; // ms since the current toast appeared
};

} // namespace tesmaro
