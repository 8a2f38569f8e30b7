// Any bytes as what a connection sends the local backend: the reader gives requests or refuses,
// never holds more than its limits, and reads the same whatever pieces the bytes arrive in.
#include "server/local/http_request_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using tesmaro::test::HttpRequest;
using tesmaro::test::HttpRequestReader;

struct Outcome {
    std::vector<QByteArray> requests; // line, headers and body of each, as one text
    int refusal = 0;
};

QByteArray textOf(const HttpRequest &request) {
    QByteArray out = request.line() + '\n';
    for (const auto &[name, value] : request.headers) out += name + ':' + value + '\n';
    return out + '\n' + request.body;
}

// Feeds the bytes in pieces of `piece` bytes, reading every request as soon as it is whole.
Outcome readInPieces(const QByteArray &bytes, qsizetype piece) {
    HttpRequestReader reader;
    Outcome outcome;
    for (qsizetype at = 0; at < bytes.size() && outcome.refusal == 0; at += piece) {
        reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        if (reader.buffered().size() > HttpRequestReader::kMaxHeadBytes + HttpRequestReader::kMaxBodyBytes) __builtin_trap();
        for (;;) {
            const HttpRequestReader::Read read = reader.next();
            if (const auto *request = std::get_if<HttpRequest>(&read)) {
                if (request->body.size() > HttpRequestReader::kMaxBodyBytes) __builtin_trap();
                outcome.requests.push_back(textOf(*request));
                continue;
            }
            if (const auto *refusal = std::get_if<HttpRequestReader::Refusal>(&read)) {
                const int status = refusal->status;
                if (status != 400 && status != 411 && status != 413 && status != 431 && status != 501) __builtin_trap();
                outcome.refusal = status;
                if (reader.room() != 0 || !reader.buffered().isEmpty()) __builtin_trap();
            }
            break;
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Outcome whole = readInPieces(bytes, qMax<qsizetype>(1, bytes.size()));
    const Outcome bytewise = readInPieces(bytes, 1);
    const Outcome odd = readInPieces(bytes, 7);
    // Requests read before a refusal come out the same; so does the refusal, once the bytes
    // that decide it have all arrived.
    if (whole.requests != bytewise.requests || whole.requests != odd.requests) __builtin_trap();
    if (whole.refusal != bytewise.refusal || whole.refusal != odd.refusal) __builtin_trap();
    return 0;
}
