#pragma once

#include "features/dashboard/onboarding_card.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tesmaro {

class VButton;

// One row of the set-up checklist: the tick (tappable when the row has a mark action), the
// title (struck through when done), and while open the body, "Mark as done" and the step's
// button. The current step's row sits on the accent tint.
class _StepRow : public QWidget {
    Q_OBJECT
public:
    // `mark`: none for a step that ticks itself; else called with the new done state.
    _StepRow(const _Step &step, bool done, bool current, std::function<void(bool)> mark, QWidget *parent = nullptr);

    static constexpr int kTick = 22;
    static constexpr int kRadius = 6;
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 10;
    static constexpr int kGap = 12;
    // Narrower than this beside the button, the texts take the row's width and the button goes
    // under them.
    static constexpr int kMinTextBesideButton = 220;

    [[nodiscard]] bool done() const { return _done; }
    [[nodiscard]] bool current() const { return _current; }
    // The button stands under the texts rather than beside them.
    [[nodiscard]] bool stacked() const { return _stacked; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton(int width);

    bool _done;
    bool _current;
    bool _stacked = false;
    QHBoxLayout *_row = nullptr;
    QVBoxLayout *_texts = nullptr;
    VButton *_button = nullptr;
};

} // namespace tesmaro
