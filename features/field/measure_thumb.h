#pragma once

#include "features/field/measure_line.h"

#include <QWidget>

#include <memory>

namespace tesmaro {

class Construction;

// The drawing of one measured line, square: its design laid out on the default system geometry
// the first time it is painted (a long list builds only what comes into view), in the painter's
// compact form.
class MeasureThumb : public QWidget {
    Q_OBJECT
public:
    MeasureThumb(MeasureLine line, int edge, QWidget *parent = nullptr);
    ~MeasureThumb() override;

    [[nodiscard]] const MeasureLine &line() const { return _line; }
    void setLine(MeasureLine line);
    // Whether the construction has been built (by a paint).
    [[nodiscard]] bool built() const { return _construction != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MeasureLine _line;
    std::shared_ptr<const Construction> _construction;
};

} // namespace tesmaro
