#pragma once

#include "server/local/http_request.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <variant>

namespace tesmaro::test {

// Reads the requests of one HTTP/1.1 connection from its bytes as they arrive, within fixed
// limits, and refuses what it cannot read: a head that is no request (400), a head longer than
// kMaxHeadBytes or with more than kMaxHeaders headers (431), a body whose length is missing from
// a POST, PUT or PATCH (411), not a plain number, given twice with two values (400) or larger
// than kMaxBodyBytes (413), a body in chunks (501). A head's length counts its bytes up to and
// including the blank line that ends it, so that the same bytes are taken or refused however
// they arrive. After a refusal it reads nothing more: the connection is to be answered and
// closed. It never holds more than kMaxHeadBytes plus kMaxBodyBytes; `room` says how much more
// it takes now.
class HttpRequestReader {
public:
    static constexpr qsizetype kMaxHeadBytes = 32 * 1024;
    static constexpr int kMaxHeaders = 100;
    // A quote's PDF in base64 is the largest body a client sends.
    static constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;

    struct Refusal {
        int status = 400;
        QByteArray reason;
    };
    // Waiting for more bytes.
    struct More {};
    using Read = std::variant<More, HttpRequest, Refusal>;

    // Keeps bytes that arrived: no more than `room()` of them are taken.
    void feed(QByteArrayView bytes);
    // The next whole request; More while its bytes have not all arrived; the refusal once the
    // bytes are no request it can read (and from then on).
    [[nodiscard]] Read next();
    // How many more bytes it takes now.
    [[nodiscard]] qsizetype room() const;
    // The bytes taken and not yet read as a request.
    [[nodiscard]] const QByteArray &buffered() const { return _buffer; }
    [[nodiscard]] bool refused() const { return _refusal.has_value(); }
    // Part of a head has arrived and not yet its end (as the last `next` found).
    [[nodiscard]] bool readingHead() const { return !_refusal && !_buffer.isEmpty() && !_awaitingBody; }
    // The head is read and its body is still arriving (as the last `next` found).
    [[nodiscard]] bool readingBody() const { return !_refusal && _awaitingBody; }
    // The length of the body still arriving, as its head announced it; 0 when none is.
    [[nodiscard]] qsizetype bodyLength() const { return readingBody() ? _requestEnd - _bodyStart : 0; }
    // The bytes of that body that have not arrived yet.
    [[nodiscard]] qsizetype bodyMissing() const { return readingBody() ? _requestEnd - _buffer.size() : 0; }
    // How many more bytes the request being read can use: the rest of the head's limit while its
    // head arrives, the rest of its body once the head is read. Within `room`.
    [[nodiscard]] qsizetype wanted() const;

private:
    Read refuse(int status, const char *reason);

    QByteArray _buffer;
    // Where the search for the end of the head goes on.
    qsizetype _scanned = 0;
    // The head is read and its body is still arriving.
    bool _awaitingBody = false;
    // Where that body starts and where the request ends, in the buffer.
    qsizetype _bodyStart = 0;
    qsizetype _requestEnd = 0;
    std::optional<Refusal> _refusal;
};

} // namespace tesmaro::test
