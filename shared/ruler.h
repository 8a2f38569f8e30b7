#pragma once

#include <QWidget>

#include <vector>

namespace tesmaro {

// A measuring strip, 10 px across, with a tick every 8 px along its length and a longer tick
// every 80 px. Horizontal ticks rise from the bottom edge; vertical ones reach in from the right.
class Ruler : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 10;
    static constexpr int kStep = 8;
    static constexpr int kLongEvery = 80;
    static constexpr int kShortTick = 4;
    static constexpr int kLongTick = 8;

    struct Tick {
        int at;     // px from the start
        int length; // px
        [[nodiscard]] bool operator==(const Tick &other) const = default;
    };

    explicit Ruler(bool vertical, QWidget *parent = nullptr);

    [[nodiscard]] bool vertical() const { return _vertical; }
    // The ticks of a ruler `length` px long: from 0 up to, not including, the length.
    [[nodiscard]] static std::vector<Tick> ticks(int length);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _vertical;
};

} // namespace tesmaro
