#pragma once

#include "engine/construction.h"
#include "features/configurator/view_3d/window_3d_open_controller.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tesmaro {

class VButton;
class Window3D;

// The portal's 3-D viewer of one position: the title with a close control, the turning view
// and, when the position has a sash, the button that opens and closes the sashes. Its
// controller is made when the viewer is built and goes with it, so every opening starts closed.
class Viewer3D : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::shared_ptr<const Construction> construction;
        std::optional<QColor> colorIn;
        std::optional<QColor> colorOut;
        QString title;
    };

    // At most this large; a smaller window keeps 16 px around it.
    static constexpr QSize kSize{760, 640};

    explicit Viewer3D(Config config, QWidget *parent = nullptr);

    // Opens the viewer over the screen that holds `context` and waits until it is closed.
    static QCoro::Task<> show(const QWidget *context, Config config);

    [[nodiscard]] Window3D *view() const { return _view; }
    [[nodiscard]] Window3DOpenController *open() const { return _open; }
    // The open/close button, or nullptr when the construction has no sash.
    [[nodiscard]] VButton *sashButton() const { return _sashButton; }

private:
    // Makes the button anew when the controller crosses the middle, so that it reads what a tap does.
    void syncButton();

    Config _config;
    Window3D *_view = nullptr;
    QPointer<Window3DOpenController> _open;
    VButton *_sashButton = nullptr;
    QWidget *_bottom = nullptr;
    std::optional<bool> _shownOpen;
};

} // namespace tesmaro
