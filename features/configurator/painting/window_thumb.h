#pragma once

#include "features/configurator/painting/window_painter.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace tesmaro {

struct WindowThumbOptions {
    std::optional<QColor> frameColor{};
    std::optional<QColor> shutterColor{};
    PaneLooks paneLooks{};
};

// A small square drawing of a construction (quote rows, production and measurement cards): the
// painter in compact mode, complete, without labels and dimensions, in the current theme.
class WindowThumb : public QWidget {
    Q_OBJECT
public:
    using Options = WindowThumbOptions;

    WindowThumb(std::shared_ptr<const Construction> construction, double size, Options options = {},
                QWidget *parent = nullptr);

    [[nodiscard]] double edge() const { return _size; }
    // The painter of the theme in effect now.
    [[nodiscard]] WindowPainter painter() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const Construction> _construction;
    double _size;
    Options _options;
};

} // namespace tesmaro
