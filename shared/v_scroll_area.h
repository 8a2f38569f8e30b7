#pragma once

#include <QScrollArea>

namespace tesmaro {

// A scroll area without a frame or background, with thin painted scrollbars (6 px, rounded,
// in the stronger line colour) that float over the content's edge while it overflows. A wheel
// that turns vertically scrolls sideways when only that way is left.
class VScrollArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kThickness = 6;

    explicit VScrollArea(QWidget *parent = nullptr);

    // Sets the scrolled widget and keeps it transparent (QScrollArea gives it a background).
    void setContent(QWidget *content);

    // Hides the painted bars (the content still scrolls).
    void setBarsShown(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Backtab: the focus moves on, and only a child that took it inside the area is
    // brought into view; one taller than the view that is already in sight stays where it is.
    bool focusNextPrevChild(bool next) override;

private:
    void placeBars();

    QWidget *_vBar;
    QWidget *_hBar;
    bool _barsShown = true;
};

} // namespace tesmaro
