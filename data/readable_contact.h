#pragma once

#include <QString>

namespace tesmaro {

// Whether a contact's name or phone names someone: a name holds a letter or a digit (of any
// script), a phone a digit. Blanks, invisible characters (a no-break or zero-width space) and
// punctuation alone name nobody. The program checks a measurement before it sends it, and both
// backends refuse one sent naming nobody, by the same rule (the hosted one by Unicode's classes of
// characters, as ICU gives them).
struct ReadableContact {
    [[nodiscard]] static bool name(const QString &text);
    [[nodiscard]] static bool phone(const QString &text);
};

} // namespace tesmaro
