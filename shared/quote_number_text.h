#pragma once

#include <QString>

#include <string>

namespace tesmaro {

class S;

// A quote's number as people read it, in the language of `s`: the backend's number, or, for a
// draft the backend has not numbered yet (made offline: its stored number is the placeholder the
// data relies on), "(no number yet)" in words.
[[nodiscard]] QString quoteNumberText(const std::string &number, const S &s);
[[nodiscard]] QString quoteNumberText(const QString &number, const S &s);

} // namespace tesmaro
