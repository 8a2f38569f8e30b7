#pragma once

namespace tesmaro {

// Rounds an amount to cents: ×100, halves away from zero, ÷100. Every amount the client
// computes goes through here, so that all screens and documents agree to the cent.
[[nodiscard]] double roundCents(double amount);

} // namespace tesmaro
