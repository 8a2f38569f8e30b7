#pragma once

#include "shared/v_color_ref.h"

#include <QWidget>

namespace tesmaro {

// A box that holds content: a rounded rectangle in a palette colour within a 1 px border of the
// line colour. Panels, tiles and cards are drawn as one.
class VCard : public QWidget {
public:
    explicit VCard(double radius, VColorRef fill = &VColors::surface, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _radius;
    VColorRef _fill;
};

} // namespace tesmaro
