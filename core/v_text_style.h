#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tesmaro {

// One text style of the interface: size, line height, weight, tracking and face. A value;
// colours are applied by whoever draws with it.
class VTextStyle {
public:
    // The body style: 14 on 22 px, weight 400, no tracking.
    constexpr VTextStyle() : VTextStyle(14, 22, 400, 0) {}
    // size and lineHeight in px, weight 1..1000 (any number), tracking in em.
    constexpr VTextStyle(double size, double lineHeight, double weight, double tracking, bool mono = false)
        : _size(size), _height(lineHeight / size), _weight(stepOf(weight)), _wght(weight),
          _letterSpacing(tracking * size), _mono(mono) {}

    [[nodiscard]] constexpr double size() const { return _size; }
    // Line height as a factor of the size.
    [[nodiscard]] constexpr double height() const { return _height; }
    [[nodiscard]] constexpr double lineHeightPx() const { return _height * _size; }
    // The standard weight step, 100..900.
    [[nodiscard]] constexpr int weight() const { return _weight; }
    // The exact weight asked for: the value of the "wght" variation axis.
    [[nodiscard]] constexpr double wght() const { return _wght; }
    // Letter spacing in px.
    [[nodiscard]] constexpr double letterSpacing() const { return _letterSpacing; }
    [[nodiscard]] constexpr bool mono() const { return _mono; }
    [[nodiscard]] QString family() const;
    // OpenType features: "tnum" always, mono styles add "zero".
    [[nodiscard]] QStringList features() const;

    // The same style at another weight; size, height, tracking and face stay.
    [[nodiscard]] constexpr VTextStyle withWeight(double weight) const {
        VTextStyle copy = *this;
        copy._weight = stepOf(weight);
        copy._wght = weight;
        return copy;
    }
    [[nodiscard]] constexpr VTextStyle withSize(double size) const {
        return VTextStyle(size, _height * size, _wght, _letterSpacing / _size, _mono);
    }

    // The QFont of this style. Qt 6.4 offers no font features and no variation axes, so the
    // weight is the nearest named instance (the step) rather than the exact "wght", tabular
    // figures come from the font files themselves (their default digits are the tabular ones)
    // and GeistMono's default zero is already slashed. Sizes are whole pixels.
    [[nodiscard]] QFont font() const;

    // Weight step: the whole number nearest to weight / 100 (halves away from zero), minus one,
    // clamped to 0..8, as an index into 100, 200, ..., 900.
    [[nodiscard]] static constexpr int stepOf(double weight) {
        const double hundreds = weight / 100.0;
        const long long nearest = static_cast<long long>(hundreds < 0 ? hundreds - 0.5 : hundreds + 0.5);
        const long long index = nearest - 1;
        return static_cast<int>(100 * (1 + (index < 0 ? 0 : index > 8 ? 8 : index)));
    }

    [[nodiscard]] constexpr bool operator==(const VTextStyle &other) const = default;

private:
    double _size;
    double _height;
    int _weight;
    double _wght;
    double _letterSpacing;
    bool _mono;
};

} // namespace tesmaro
