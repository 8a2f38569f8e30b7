#pragma once

#include "shared/v_color_ref.h"

#include <QWidget>

namespace tesmaro {

// A 1 px divider in the palette's line colour (or another of its slots), horizontal or vertical.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr,
                      VColorRef color = &VColors::line);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VColorRef _color;
};

} // namespace tesmaro
