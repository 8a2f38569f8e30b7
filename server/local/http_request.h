#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tesmaro::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class JsonMemory;

// A body parsed as JSON before its request is handled, handed over once (HttpRequest::json),
// with the memory the value takes; or, when it would take more than it might, none.
struct ParsedBody {
    Json value;
    bool taken = false;
    qsizetype bytes = 0;
    bool tooLarge = false;
};

// One request as it arrived: the target is the raw path with its encoded query.
struct HttpRequest {
    QByteArray method;
    QByteArray target;
    HttpHeaders headers;
    QByteArray body;
    // The address the request came from (empty when it did not come over a connection).
    QByteArray peer;

    [[nodiscard]] QByteArray path() const;
    [[nodiscard]] QByteArray rawQuery() const;
    // The query split at & and = and then decoded as a form ('+' is a blank, %XX a byte).
    [[nodiscard]] std::vector<std::pair<QString, QString>> queryItems() const;
    // The first header of that name, without regard to case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // "METHOD /path?query", as a golden request line.
    [[nodiscard]] QByteArray line() const { return method + ' ' + target; }
    // The body's JSON value (discarded when it is none); raises JsonDepth::TooDeep for a body
    // nested deeper than the backend reads. With `memory`, the value's memory is counted as it
    // is built, and JsonMemory::TooLarge raised past its bound.
    [[nodiscard]] Json json(JsonMemory *memory = nullptr) const;

    // The body parsed beforehand, off the event loop's thread (HttpServer does it for large
    // bodies), shared by the request's copies: the first `json()` takes it, later ones parse
    // again.
    std::shared_ptr<ParsedBody> parsed;
};

} // namespace tesmaro::test
