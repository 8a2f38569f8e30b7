#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

namespace tesmaro {

class VAbstractButton;

// The drawing and tapping of a segmented switch, by position; VSegmented adds the values.
// A track of equal segments (wider ones for labels that would not fit an equal share), the
// selected one raised on a light pill. Its segments are children named "segment-0", "segment-1", ….
class VSegmentedBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kInset = 2;
    static constexpr int kPaddingX = 10;
    static constexpr int kAnimationMs = 140;

    [[nodiscard]] int selectedIndex() const { return _selected; }
    [[nodiscard]] int count() const { return static_cast<int>(_segments.size()); }
    // How far segment `index` is drawn as selected: 0 .. 1, animated.
    [[nodiscard]] double selection(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    VSegmentedBase(const QStringList &labels, int selected, QWidget *parent);
    // A completed tap on segment `index`, also when it is selected already.
    virtual void tapped(int index) = 0;
    void setSelectedIndex(int index);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSegments();

    std::vector<VAbstractButton *> _segments;
    int _selected = -1;
};

} // namespace tesmaro
