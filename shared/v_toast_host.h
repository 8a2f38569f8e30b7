#pragma once

#include "core/animation.h"
#include "shared/v_toast.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {

// The message area of a navigator: shows one toast at a time above the bottom edge, each for
// 4 seconds (fading in and out inside that time), and queues the toasts raised meanwhile. A
// message with an action has its own duration; a persistent one stays until its action or its
// close mark is tapped, but makes way for every other message raised meanwhile (the user's own
// "Saved" or error) and comes back after it.
class VToastHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 4000;
    static constexpr int kFadeMs = 200;
    static constexpr int kBottom = 24; // distance from the bottom edge
    static constexpr int kMargin = 16; // from the side edges on narrow windows
    // From the top of a bar that toasts keep clear of to the box: the toast's shadow and the
    // room it rises through stay off the bar too, so that every tap on the bar reaches it.
    static constexpr int kAboveBar = 28;

    explicit VToastHost(QWidget *area);

    struct Action {
        QString label;
        std::function<void()> onTap;
        int durationMs = kShowMs;
        bool persist = false;
        QString key; // names the message for dismiss(); empty for none
        std::optional<VToast::Mark> mark = std::nullopt; // none: the check mark
    };

    void show(const QString &text, bool error);
    void show(const QString &text, bool error, Action action);
    // Takes the message with this key away, on screen or waiting (what it told was seen elsewhere).
    void dismiss(const QString &key);
    // Takes every message away, on screen and waiting.
    void clear();

    // The toast on screen, or nullptr.
    [[nodiscard]] VToast *current() const;
    [[nodiscard]] int queued() const { return static_cast<int>(_queue.size()); }

    // Keeps toasts above `bar` (a bar along the bottom of the area, such as the narrow
    // layout's module bar) while it is shown; a widget outside the area is ignored.
    void keepClearOf(QWidget *bar);
    // The bottom edge of a toast in the area as things stand.
    [[nodiscard]] int toastBottom() const;

    // Places the toast on screen again (the area was resized).
    void place();
    void raise();

Q_SIGNALS:
    void toastShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending {
        QString text;
        bool error;
        std::optional<Action> action;
    };

    [[nodiscard]] static bool persists(const Pending &pending) { return pending.action && pending.action->persist; }
    void enqueue(Pending pending);
    void next();
    void tapped(bool onAction);
    [[nodiscard]] int lifeMs() const;
    void tick();

    QWidget *_area;
    std::vector<QPointer<QWidget>> _bars;
    std::deque<Pending> _queue;
    QPointer<VToast> _current;
    std::optional<Pending> _shown; // the toast on screen (with its action), to queue again when it makes way
    Animation _life; // ms since the current toast appeared
};

} // namespace tesmaro
