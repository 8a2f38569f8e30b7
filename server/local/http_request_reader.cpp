/*
 * Cuts HTTP/1 requests out of a stream of bytes. The caller appends with feed() and asks next(),
 * which answers a whole request, More, or a refusal; bytes after a finished request stay at the
 * front of the buffer for the following one. A refusal is final: the buffer is emptied, room()
 * falls to 0 and next() repeats it. While a body is incomplete, each next() parses the head again.
 */
#include "server/local/http_request_reader.h"

#include <algorithm>
#include <utility>

namespace tesmaro::test {
namespace {

// A token of HTTP: a method or a header's name.
bool isToken(QByteArrayView text) {
    if (text.isEmpty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
               QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    });
}

// Visible ASCII only: a target travels percent-encoded.
bool isTarget(QByteArrayView text) {
    if (text.isEmpty() || (text.front() != '/' && text != "*")) return false;
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7e.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A header's value: any byte but the controls (a tab is allowed).
bool isFieldValue(QByteArrayView text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Compared unsigned, since as negative chars the bytes of UTF-8 text would count as
        // controls.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

QByteArrayView trimmedBlanks(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
    return text;
}

} // namespace

qsizetype HttpRequestReader::room() const {
    if (_refusal) return 0;
    return std::max<qsizetype>(0, kMaxHeadBytes + kMaxBodyBytes - _buffer.size());
}

// Until the head is complete its end is unknown, so the bound is the longest head allowed.
// Afterwards it is the request's own end: a head of 200 bytes and a body of 1000 with 500 buffered
// leave 700 wanted.
qsizetype HttpRequestReader::wanted() const {
    const qsizetype end = _awaitingBody ? _requestEnd : kMaxHeadBytes;
    return std::min(room(), std::max<qsizetype>(0, end - _buffer.size()));
}

void HttpRequestReader::feed(QByteArrayView bytes) {
    // Bytes past room() are dropped, so a caller that must lose none passes no more than that.
    _buffer.append(bytes.first(std::min(bytes.size(), room())));
}

HttpRequestReader::Read HttpRequestReader::refuse(int status, const char *reason) {
    _refusal = Refusal{status, QByteArray(reason)};
    _buffer.clear();
    _buffer.squeeze();
    return *_refusal;
}

HttpRequestReader::Read HttpRequestReader::next() {
    if (_refusal) return *_refusal;
    // The search steps back three bytes because the blank line may be split between two feeds:
    // with "\r\n\r" at the end of 10 scanned bytes, it resumes at 7.
    const qsizetype headEnd = _buffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, _scanned - 3));
    // Too long once its first kMaxHeadBytes bytes hold no end, whether more arrived or not.
    if (headEnd < 0 ? _buffer.size() >= kMaxHeadBytes : headEnd + 4 > kMaxHeadBytes) {
        return refuse(431, "Request Header Fields Too Large");
    }
    if (headEnd < 0) {
        _scanned = _buffer.size();
        return More{};
    }

    const QByteArrayView head(_buffer.constData(), headEnd);
    qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArrayView requestLine = lineEnd < 0 ? head : head.first(lineEnd);
    const QList<QByteArray> parts = requestLine.toByteArray().split(' ');
    // Exactly one blank between the parts: a second one makes an empty fourth part and is refused.
    if (parts.size() != 3 || !isToken(parts[0]) || !isTarget(parts[1]) ||
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) {
        return refuse(400, "Bad Request");
    }
    HttpRequest request;
    request.method = parts[0];
    request.target = parts[1];
    std::optional<qsizetype> length;
    bool chunked = false;
    qsizetype at = lineEnd < 0 ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        lineEnd = head.indexOf("\r\n", at);
        const QByteArrayView line = head.sliced(at, (lineEnd < 0 ? head.size() : lineEnd) - at);
        at = lineEnd < 0 ? head.size() : lineEnd + 2;
        const qsizetype colon = line.indexOf(':');
        // A blank before the colon, or a line continued from the one above by a leading blank,
        // fails here as no token.
        if (colon <= 0 || !isToken(line.first(colon))) return refuse(400, "Bad Request");
        const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
        if (!isFieldValue(value)) return refuse(400, "Bad Request");
        if (request.headers.size() >= kMaxHeaders) return refuse(431, "Request Header Fields Too Large");
        const QByteArray name = line.first(colon).toByteArray();
        request.headers.append({name, value.toByteArray()});
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) chunked = true;
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        // Eighteen digits always fit the signed 64 bits of toLongLong, so the conversion cannot
        // overflow.
        const bool digits = !value.isEmpty() && value.size() <= 18 &&
                            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) return refuse(400, "Bad Request");
        const qsizetype given = value.toLongLong();
        // A repeated Content-Length passes only with the same number, as the body's end would
        // otherwise be ambiguous.
        if (length && *length != given) return refuse(400, "Bad Request");
        length = given;
    }
    // Any Transfer-Encoding is refused; beside a Content-Length it is a bad request, since the two
    // give rival ends of the body.
    if (chunked) return length ? refuse(400, "Bad Request") : refuse(501, "Not Implemented");
    if (!length && (request.method == "POST" || request.method == "PUT" || request.method == "PATCH")) {
        return refuse(411, "Length Required");
    }
    const qsizetype bodyLength = length.value_or(0);
    if (bodyLength > kMaxBodyBytes) return refuse(413, "Content Too Large");
    const qsizetype bodyStart = headEnd + 4;
    if (_buffer.size() - bodyStart < bodyLength) {
        // Room for the whole body at once: a large one is not copied each time it grows.
        if (!_awaitingBody) _buffer.reserve(bodyStart + bodyLength);
        // The next call finds the blank line at once instead of searching the head again.
        _scanned = headEnd;
        _awaitingBody = true;
        _bodyStart = bodyStart;
        _requestEnd = bodyStart + bodyLength;
        return More{};
    }
    if (_buffer.size() == bodyStart + bodyLength) {
        // The body is the rest of the buffer: it is handed over, not copied.
        _buffer.remove(0, bodyStart);
        request.body = std::exchange(_buffer, QByteArray());
    } else {
        request.body = _buffer.mid(bodyStart, bodyLength);
        _buffer.remove(0, bodyStart + bodyLength);
    }
    // The buffer now begins with the next request, if any, so its search starts from the front.
    _scanned = 0;
    _awaitingBody = false;
    return request;
}

} // namespace tesmaro::test
