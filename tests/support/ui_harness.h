#pragma once

// Helpers for tests that drive real widgets on the offscreen platform: find widgets by object
// name, click, type, press keys, move the pointer, step animations by hand, save grabs.

#include "tests/support/grab_dir.h"
#include "tests/support/fake_clock.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tesmaro::test {

// The widget named `name` at or below `root` (of type T), or nullptr.
template <typename T = QWidget>
[[nodiscard]] T *findByName(QWidget *root, const QString &name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->objectName() == name) {
        if (auto *self = qobject_cast<T *>(root)) {
            return self;
        }
    }
    return root->findChild<T *>(name);
}

// As findByName, but a missing widget fails the running test.
template <typename T = QWidget>
[[nodiscard]] T *requireByName(QWidget *root, const QString &name) {
    T *found = findByName<T>(root, name);
    if (found == nullptr) {
        ADD_FAILURE() << "no widget named " << name.toStdString();
    }
    return found;
}

// Shows `w` (as a window when it has no parent) and waits until it is exposed.
void showAndWait(QWidget *w);

// A complete left click at `pos` (the centre when null), press and release.
void click(QWidget *w, QPoint pos = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void clickByName(QWidget *root, const QString &name);
// Presses and releases a mouse button as two steps, for tests of pressed states.
void press(QWidget *w, QPoint pos = {});
void release(QWidget *w, QPoint pos = {});
// Moves the pointer onto `w` at `pos` (the centre when null), with the enter event.
void hover(QWidget *w, QPoint pos = {});
// Moves the pointer off `w`, with the leave event.
void unhover(QWidget *w);
// Moves the pointer off every window, so that a window shown next starts with nothing under the
// pointer wherever an earlier test left it.
void parkPointer();
// Types `text` into the focused child of `w` (or `w`), one key event per character.
void typeText(QWidget *w, const QString &text);
void pressKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Delivers posted events (layouts, deferred deletes) without waiting.
void processEvents();

// Replaces the clock with a FakeClock and stops the frame timer while it lives, so that
// animations move only through advance(). One at a time.
class ManualAnimationDriver {
public:
    ManualAnimationDriver();
    ~ManualAnimationDriver();
    ManualAnimationDriver(const ManualAnimationDriver &) = delete;
    ManualAnimationDriver &operator=(const ManualAnimationDriver &) = delete;

    [[nodiscard]] FakeClock &clock() { return _clock; }
    // Moves time forward by `ms` in frames of 16 ms (the last one shorter), running each frame.
    void advance(int ms);
    // Runs frames until no animation is left, at most `limitMs` of time.
    void finish(int limitMs = 10000);
    // Runs one frame without moving time.
    void frame();

private:
    FakeClock _clock;
    bool _wasManual = false;
};

// Saves the grab of `w` as <folder>/<name>.png (sub-folders in `name` are made) and answers
// the path, or an empty text when saving failed.
QString saveGrabTo(QWidget *w, const QString &folder, const QString &name);

inline QString saveGrab(QWidget *w, const QString &name) { return saveGrabTo(w, grabDir(), name); }

} // namespace tesmaro::test
