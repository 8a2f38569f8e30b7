#pragma once

#include <QString>

#include <exception>

namespace tesmaro {

class S;

// What a screen says when the backend cannot be reached at all (the connection is refused, the
// name does not resolve, the network is down): that the service cannot be reached, with what
// the user can check, in the language of `s`. Shown instead of the transport's own words.
[[nodiscard]] QString unreachableText(const S &s);

// Whether `error` says the backend could not be reached at all: a transport failure or a
// time-out, a service that cannot serve now (told by its code, or a gateway's 502, 503 or 504
// without one), or a failure whose text names such a cause. A refusal of the backend is none.
[[nodiscard]] bool isUnreachable(const std::exception &error);

} // namespace tesmaro
