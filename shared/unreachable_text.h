#pragma once

#include <QString>

namespace tesmaro {

class S;

// What a screen says when the backend cannot be reached at all (the connection is refused, the
// name does not resolve, the network is down): that the service cannot be reached, with what
// the user can check, in the language of `s`. Shown instead of the transport's own words.
[[nodiscard]] QString unreachableText(const S &s);

} // namespace tesmaro
