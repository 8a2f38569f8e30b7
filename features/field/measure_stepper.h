#pragma once

#include <QWidget>

#include <functional>

namespace tesmaro {

class VAbstractButton;
class VLabel;

// A bordered box with minus, the value and plus. A button is active only while the stepper is
// enabled and the value it would send lies within 1 .. the largest quantity a line holds.
class MeasureStepper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 40;
    static constexpr int kHeight = 36;
    static constexpr int kValueWidth = 36;

    MeasureStepper(int value, bool enabled, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    [[nodiscard]] int value() const { return _value; }
    void setValue(int value);
    [[nodiscard]] VAbstractButton *minus() const { return _minus; }
    [[nodiscard]] VAbstractButton *plus() const { return _plus; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    int _value;
    bool _enabled;
    std::function<void(int)> _onChanged;
    VAbstractButton *_minus;
    VAbstractButton *_plus;
    VLabel *_shown;
};

} // namespace tesmaro
