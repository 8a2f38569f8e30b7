#pragma once

#include "core/animation.h"

#include <QPointer>
#include <QImage>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

namespace tesmaro {

// One layer over the page inside the main window: a dim that covers everything below and one
// content view on it (a dialog, a drawer, a menu, a full-page view). Tapping the dim outside
// the content or pressing Escape closes it without a result; the content closes it with a
// value (pop). It finishes once: later pops and dismissals are ignored. The Navigator stacks
// layers and deletes each after it finished.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    // Where the content goes in the layer's `area` (the layer's own rectangle).
    using Placement = std::function<QRect(const QRect &area, QWidget *content)>;

    struct Options {
        double dim = 0.54;       // black at this opacity over the page
        int fadeMs = 150;        // the dim's fade-in
        Placement placement;     // none: the content's size hint, centred
        double shadowRadius = 0; // a soft shadow under the content with these corners, when > 0
        double shadowBlur = 24;
        bool dismissOnTap = true;           // a tap on the dim outside the content dismisses
        std::function<bool()> dismissible;  // asked before Escape or a tap dismisses; none: always
    };

    OverlayLayer(QWidget *content, Options options, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] bool finished() const { return _result.has_value(); }
    // The answer once finished: a value when popped, none when dismissed.
    [[nodiscard]] std::optional<std::any> answer() const;

    // Closes the layer with `value`.
    void pop(std::any value);
    // Closes the layer without a result.
    void dismiss();
    // Whether Escape may dismiss it now (a running step of its content may forbid it).
    [[nodiscard]] bool dismissibleByUser() const { return !_options.dismissible || _options.dismissible(); }

    // Places the content again (the area or the content's size changed).
    void placeContent();

    // The layer that holds `widget`, or nullptr.
    [[nodiscard]] static OverlayLayer *enclosing(const QWidget *widget);

Q_SIGNALS:
    // Emitted once, when the layer is popped or dismissed.
    void closed();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(std::optional<std::any> value);
    // The content's shadow at full strength, drawn once per content size (its many soft layers
    // cost more than the rest of the window); the fade only sets how strongly it is copied.
    [[nodiscard]] const QImage &shadowFor(QSize content);

    QWidget *_content;
    Options _options;
    Animation _fade;
    QImage _shadow;
    QSize _shadowSize;
    // Empty until finished; then holds the answer (itself none when dismissed).
    std::optional<std::optional<std::any>> _result;
};

} // namespace tesmaro
