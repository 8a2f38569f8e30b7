#pragma once

namespace tesmaro {

// Rounds an amount to cents: ×100, halves away from zero, ÷100. Every amount the client
// computes goes through here, so that all screens and documents agree to the cent.
[[nodiscard]] double roundCents(double amount);
// Rounds a quantity of stock to the thousandth the program shows and the backend keeps it in,
// halves away from zero: a quantity that rounds to 0 is no quantity.
[[nodiscard]] double roundThousandths(double quantity);
// A value already scaled to cents (q × p × 100, or net × rate in per cent) to the nearest whole
// number, halves away from zero, without the binary noise that hides a half.
[[nodiscard]] double roundHalfAway(double scaled);

} // namespace tesmaro
