#pragma once

#include "core/animation.h"
#include "core/v_text.h"
#include "shared/v_color_ref.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tesmaro {

// An amount that counts to its new value: shown at once when it first appears, and when the
// owner later gives another value, the number on screen runs to it over 700 ms (ease-out),
// each step formatted by `format`.
class CountingText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCountMs = 700;

    CountingText(double value, std::function<QString(double)> format, std::optional<VTextStyle> style = std::nullopt,
                 VColorRef color = &VColors::text, QWidget *parent = nullptr);

    [[nodiscard]] double value() const { return _target; }
    // What a rebuild of the owner changes.
    void setValue(double value);
    // The number on screen now and its text.
    [[nodiscard]] double shownNumber() const { return _count.value(); }
    [[nodiscard]] QString shownText() const { return _format(shownNumber()); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QString(double)> _format;
    VTextStyle _style;
    VColorRef _color;
    double _target;
    Animation _count;
};

} // namespace tesmaro
