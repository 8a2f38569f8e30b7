#pragma once

#include "core/v_colors.h"
#include "core/v_theme_x.h"

#include <QColor>

#include <variant>

namespace tesmaro {

// A colour as a control keeps it: a slot of the palette, read anew at every paint so that a
// theme switch recolours the control, or a fixed colour.
class VColorRef {
public:
    using Slot = QColor VColors::*;

    VColorRef(Slot slot) : _value(slot) {}                      // NOLINT: implicit by design
    VColorRef(const QColor &color) : _value(color) {}           // NOLINT: implicit by design
    VColorRef(Qt::GlobalColor color) : _value(QColor(color)) {} // NOLINT: implicit by design

    [[nodiscard]] QColor resolve(const VColors &palette) const {
        if (const auto *slot = std::get_if<Slot>(&_value)) {
            return palette.*(*slot);
        }
        return std::get<QColor>(_value);
    }
    // The colour in the palette in effect now.
    [[nodiscard]] QColor resolve() const { return resolve(VThemeX::v()); }

    [[nodiscard]] bool operator==(const VColorRef &other) const = default;

private:
    std::variant<Slot, QColor> _value;
};

} // namespace tesmaro
