#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace tesmaro {

// A unit price chosen by hand in the price dialog: euro per piece, in whole cents.
class PriceSet {
public:
    // The price rounded to whole cents (halves away from zero).
    explicit PriceSet(double price);

    // The price typed into the dialog, or none when the text is no amount: blanks and "€" are
    // dropped; when a "," is present every "." is a thousands separator and "," the decimal
    // point; negative amounts are none. "1.234,56" gives 1234.56, "1.234" gives 1.23.
    [[nodiscard]] static std::optional<PriceSet> fromText(const QString &text);
    // The dialog's starting text: two decimals after a comma, no thousands separators
    // (1234.5 gives "1234,50").
    [[nodiscard]] static QString inputText(double current);

    [[nodiscard]] double price() const { return _price; }
    [[nodiscard]] bool operator==(const PriceSet &) const = default;

private:
    double _price;
};

// Back to the catalogue price. All values are the same.
struct PriceReset {
    [[nodiscard]] bool operator==(const PriceReset &) const = default;
};

inline constexpr PriceReset priceReset{};

// What the price dialog closes with, when it is not cancelled.
using PriceChoice = std::variant<PriceSet, PriceReset>;

} // namespace tesmaro
