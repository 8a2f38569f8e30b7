// Any bytes as what a client sends on the realtime socket: the reader gives messages or refuses
// with a close code, never holds more than its limits, and reads the same whatever pieces the
// bytes arrive in.
#include "server/local/websocket_frame_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using tesmaro::test::WebSocketFrameReader;

// Holds what one reading gave in a form that == can compare; a closeCode of 0 means the reader
// refused nothing.
struct Outcome {
    std::vector<std::pair<int, QByteArray>> messages;
    int closeCode = 0;
};

Outcome readInPieces(const QByteArray &bytes, qsizetype piece) {
    WebSocketFrameReader reader;
    Outcome outcome;
    // The loop ends at the first refusal, so no later piece is fed. In fives, 12 bytes arrive as
    // 5, 5 and 2, because std::min cuts the last piece to what is left.
    for (qsizetype at = 0; at < bytes.size() && outcome.closeCode == 0; at += piece) {
        reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        // One piece can complete several messages, so next() is asked again until it gives
        // something other than a message.
        for (;;) {
            const WebSocketFrameReader::Read read = reader.next();
            if (const auto *message = std::get_if<WebSocketFrameReader::Message>(&read)) {
                if (message->payload.size() > WebSocketFrameReader::kMaxMessageBytes) __builtin_trap();
                outcome.messages.emplace_back(int(message->kind), message->payload);
                continue;
            }
            if (const auto *refusal = std::get_if<WebSocketFrameReader::Refusal>(&read)) {
                const int code = refusal->closeCode;
                if (code != 1002 && code != 1007 && code != 1009) __builtin_trap();
                outcome.closeCode = code;
                // A refusal is final: the reader must then offer no room for more bytes.
                if (reader.room() != 0) __builtin_trap();
            }
            break;
        }
        if (reader.room() < 0) __builtin_trap();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The three piece sizes cut the same bytes at different places, so a reader that depends on
    // where a piece ends gives differing outcomes.
    const Outcome whole = readInPieces(bytes, qMax<qsizetype>(1, bytes.size()));
    const Outcome bytewise = readInPieces(bytes, 1);
    const Outcome odd = readInPieces(bytes, 5);
    if (whole.messages != bytewise.messages || whole.messages != odd.messages) __builtin_trap();
    if (whole.closeCode != bytewise.closeCode || whole.closeCode != odd.closeCode) __builtin_trap();
    return 0;
}
