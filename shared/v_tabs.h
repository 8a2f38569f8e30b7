#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

class VAbstractButton;
class VScrollArea;

// A strip of tabs on the panel colour, the selected one underlined in the accent; it scrolls
// sideways when the tabs do not fit. A tap reports the tab's position, also for the selected
// tab. Tabs are children named "tab-0", "tab-1", ….
class VTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEndPadding = 16;
    static constexpr int kTabPaddingX = 12;
    static constexpr int kTabPaddingY = 11;
    static constexpr int kUnderline = 2;

    VTabs(QStringList labels, int index, std::function<void(int)> onSelect, QWidget *parent = nullptr);

    [[nodiscard]] int index() const { return _index; }
    // What a rebuild of the owner changes.
    void setIndex(int index);
    [[nodiscard]] int count() const { return static_cast<int>(_tabs.size()); }
    [[nodiscard]] VAbstractButton *tab(int position) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<VAbstractButton *> _tabs;
    VScrollArea *_scroll;
    int _index;
    std::function<void(int)> _onSelect;
};

} // namespace tesmaro
