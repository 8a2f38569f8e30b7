#pragma once

#include "shared/overlay_layer.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace tesmaro {

class VLabel;
class VScrollArea;

// The standard dialog: the title, the body in a vertically scrolling area that takes what
// height is left, and the actions in a row aligned to the right that wraps when they do not
// fit. It keeps 16 px from the window edges, is at most 520 px wide and as tall as its content
// up to the window.
class VDialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kInset = 16; // from the window edges
    static constexpr int kPadding = 24;
    static constexpr int kTitleGap = 16;
    static constexpr int kActionsGap = 20;
    static constexpr int kActionSpacing = 8;
    static constexpr double kRadius = 14;

    // The frame takes `body` and `actions`.
    VDialogFrame(const QString &title, QWidget *body, const std::vector<QWidget *> &actions, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *body() const { return _body; }
    // A wider dialog (a form of several columns): its widest, instead of kMaxWidth.
    void setMaxWidth(int width);
    [[nodiscard]] int maxWidth() const { return _maxWidth; }
    [[nodiscard]] VScrollArea *scrollArea() const { return _scroll; }
    [[nodiscard]] QWidget *actionsBox() const { return _actions; }

    // The layer options of a dialog: the dim, the shadow and the placement rules above.
    [[nodiscard]] static OverlayLayer::Options layerOptions();
    // The frame's rectangle inside a window area.
    [[nodiscard]] QRect placeIn(const QRect &area) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] int bodyHeight(int width) const;
    [[nodiscard]] int actionsHeight(int width) const;
    void place();

    VLabel *_title;
    QWidget *_body;
    VScrollArea *_scroll;
    QWidget *_actions = nullptr;
    int _maxWidth = kMaxWidth;
};

} // namespace tesmaro
