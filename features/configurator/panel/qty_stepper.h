#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tesmaro {

class VAbstractButton;

// The quantity of a position: a minus button, a narrow field and a plus button in one bordered
// box. Minus works from 2 up, plus up to 9999. The field takes at most four digits; every edit
// the user makes that reads as a whole number above 0 and differs from the value is reported at
// once (typing 12 reports 1, then 12), while an empty field or 0 reports nothing and is put
// back to the value when the field loses the focus. Texts the stepper writes itself are never
// reported. Enter or a tap outside takes the focus away; gaining it selects the whole text.
// The value is the owner's: it changes only through setValue.
class QtyStepper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 4;
    static constexpr int kMaxValue = 9999;
    static constexpr int kHeight = 36;
    static constexpr int kButtonWidth = 32;
    static constexpr int kFieldWidth = 52;
    static constexpr double kRadius = 6;

    QtyStepper(int value, std::function<void(int)> onChanged, QWidget *parent = nullptr);
    ~QtyStepper() override;

    [[nodiscard]] int value() const { return _value; }
    // What a rebuild of the owner changes; the text follows unless the user is typing.
    void setValue(int value);

    [[nodiscard]] QLineEdit *editor() const { return _text; }
    [[nodiscard]] VAbstractButton *minus() const { return _minus; }
    [[nodiscard]] VAbstractButton *plus() const { return _plus; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited(const QString &text);
    void report(int value);
    void refreshButtons();
    void watchClicks(bool watch);

    int _value;
    std::function<void(int)> _onChanged;
    QLineEdit *_text;
    VAbstractButton *_minus;
    VAbstractButton *_plus;
    bool _watchingClicks = false;
};

} // namespace tesmaro
