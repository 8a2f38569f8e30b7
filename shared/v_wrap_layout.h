#pragma once

#include <QLayout>
#include <QList>

namespace tesmaro {

// Lays its widgets out like words of a text: in runs from left to right, `spacing` apart,
// starting a new run, `runSpacing` lower, when the next one does not fit. Items are centred
// vertically in their run. Each run is placed by the alignment: at the start, at the end, or
// spread to both ends (a run of one item then stays at the start).
class VWrapLayout : public QLayout {
    Q_OBJECT
public:
    enum class Alignment { start, end, spaceBetween };

    VWrapLayout(int spacing, int runSpacing, Alignment alignment, QWidget *parent = nullptr);
    ~VWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The number of runs at `width` (inside the margins).
    [[nodiscard]] int runCount(int width) const;

private:
    // Places the items inside `rect` (when `apply`) and answers the height used.
    int arrange(const QRect &rect, bool apply, int *runs = nullptr) const;

    QList<QLayoutItem *> _items;
    int _runSpacing;
    Alignment _alignment;
};

} // namespace tesmaro
