#pragma once

#include "engine/format_error.h"
#include "server/local/http_server.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tesmaro::test {

// What befalls the sends of a call that must happen once: the faults armed in order on its
// route. The first send's answer is lost (the call carried out, the connection closed), and the
// send after it, the network stack's own or the call's, is answered otherwise; or the first is
// answered only after the client gave up (`late`: carried out then), and the user's next press
// is answered otherwise.
struct LostSend {
    std::string name;
    std::vector<Fault> faults;
    bool late = false;
};

inline void PrintTo(const LostSend &lost, std::ostream *out) { *out << lost.name; }

// How late a late first send is carried out, and the client's time limit meanwhile.
constexpr int kLateSendMs = 600;
constexpr int kLateLimitMs = 150;

// The table of cases: each is a loss the first send may have taken effect through, followed by an
// answer that says the later send took no effect (a statement called off, a deadlock that does
// not clear, a rule, a token refused), an error of the server or a gateway, or a loss again.
[[nodiscard]] std::vector<LostSend> lostSends();

// One call that must happen once, as a screen makes it through the program's client: `press`
// sends it (the id the client keeps for it in its parameter `idParam`), `effects` counts what
// the backend carried out.
struct OnceCall {
    std::string name;
    std::string idParam;
    std::function<QCoro::Task<Json>()> press;
    std::function<int()> effects;
};

// Presses the call under the faults until an answer comes (the press after the faults is
// answered) and expects exactly one effect, every send carrying the one id; `server` is the
// backend's server, whose log has the sends.
void expectOnceAfterLostSend(HttpServer &server, const OnceCall &call, const LostSend &lost);

} // namespace tesmaro::test
