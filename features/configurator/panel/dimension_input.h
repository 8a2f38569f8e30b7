#pragma once

#include <QWidget>

#include <functional>

namespace tesmaro {

class VTextInput;

// The millimetre input of the dimension dialog: 160 px wide, digits only (at most six), the
// suffix "mm", in the monospaced body style. Shown, it takes the focus with its whole text
// selected, so typing replaces the value. Every change and Enter report the number typed,
// rounded to whole millimetres (an empty text reports nothing); Enter then submits.
class DimensionInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 160;
    static constexpr int kMaxDigits = 6;

    DimensionInput(double value, std::function<void(double)> onChanged, std::function<void()> onSubmit,
                   QWidget *parent = nullptr);

    [[nodiscard]] VTextInput *input() const { return _input; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void push(const QString &text);

    VTextInput *_input;
    std::function<void(double)> _onChanged;
    std::function<void()> _onSubmit;
    bool _focused = false;
};

} // namespace tesmaro
