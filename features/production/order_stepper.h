#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace tesmaro {

// The production stages of an order from left to right, each a small square marker with its
// label: stages done filled, the order's own stage ringed, later ones empty. A tap on a stage
// answers its code; a disabled stepper takes no taps.
class OrderStepper : public QWidget {
    Q_OBJECT
public:
    using Tap = std::function<void(QString code)>;

    static constexpr int kHeight = 52;
    static constexpr int kMarker = 14;
    static constexpr int kGap = 6;
    static constexpr int kConnector = 22;
    static constexpr int kPadding = 24;

    // `labels`: one per stage, in stage order.
    OrderStepper(QStringList labels, Tap onTap, QWidget *parent = nullptr);

    // The index of the order's stage; -1 when its status is not a stage.
    void setCurrent(int index);
    [[nodiscard]] int current() const { return _current; }
    // The box a stage's marker and label take, for taps and tests.
    [[nodiscard]] QRect stageRect(int index) const;
    [[nodiscard]] int stageAt(QPoint point) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] int labelWidth(int index) const;

    QStringList _labels;
    Tap _onTap;
    int _current = -1;
};

} // namespace tesmaro
