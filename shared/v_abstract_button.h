#pragma once

#include "shared/press_memory.h"

#include <QWidget>

#include <functional>

namespace tesmaro {

// The state machine of everything that can be tapped: hover, press, enabled and checked. It
// turns pointer and key events into state changes, calls onStateChanged for each, sets the
// pointer shape and calls the click action on a completed tap. Subclasses only paint.
class VAbstractButton : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool hovered = false;
        bool pressed = false;
        bool enabled = true;
        bool checked = false;
        [[nodiscard]] bool operator==(const State &other) const = default;
    };

    explicit VAbstractButton(QWidget *parent = nullptr);

    [[nodiscard]] State state() const { return _state; }
    // Whether the focus came by keyboard, so that a focus ring should show.
    [[nodiscard]] bool focusVisible() const { return _focusVisible && hasFocus(); }

    // The action of a completed tap; a button without one (or made not clickable) is disabled.
    void setOnClick(std::function<void()> onClick);
    // A button can have an action and still refuse taps (busy, for example).
    void setClickable(bool clickable);
    void setChecked(bool checked);
    // The second press of a double press whose first press went to something else (the button
    // of a dialog that closed on it, leaving this button under the pointer) does nothing here:
    // for the rows of a list and their buttons, whose press opens a dialog.
    void setIgnoresStrayDoubleClicks(bool ignores) { _ignoresStrayDoubleClicks = ignores; }

protected:
    // Called after every change of state with the state before it; the default repaints.
    virtual void onStateChanged(State was);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refresh();
    void setState(State next);
    void activate();

    std::function<void()> _onClick;
    bool _clickable = true;
    bool _tracking = false; // a tap went down on this button and has not ended
    bool _focusVisible = false;
    bool _ignoresStrayDoubleClicks = false;
    PressMemory _presses;
    State _state;
};

} // namespace tesmaro
