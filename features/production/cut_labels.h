#pragma once

#include "l10n/s.h"

#include <QString>

#include <string>

namespace tesmaro {

// The engine names the pieces it cuts with fixed Albanian words ("A1 · Krah · lart"); the
// workshop's papers and the order page show them in the interface's language, beside headings
// in that language: "A1 · Sash · top". Positions, leaf and divider ids stay as they are.
class CutLabels {
public:
    // A cut's label ("P1/2 · A1 · Krah · lart") or a piece's name, its words in the language of `s`.
    [[nodiscard]] static QString shown(const std::string &label, const S &s);
};

} // namespace tesmaro
