#pragma once

#include "engine/format_error.h"
#include "server/local/http_server.h"
#include "server/local/sqlstate_status.h"

#include <QString>

#include <exception>

namespace tesmaro::test {

// Raised by the local backend's handlers (and by RPC handlers of a test) to answer with an
// error in the backend's shape: {"code","message","details","hint"}. The status follows from the
// code as the hosted REST service maps it (httpStatusOf), and for 42501 from whether the caller
// is signed in, which only the request's handler knows.
class RestRefusal : public std::exception {
public:
    RestRefusal(QString code, QString message, Json details = nullptr, Json hint = nullptr)
        : _code(code), _message(message), _body({{"code", code.toStdString()},
                              {"details", std::move(details)},
                              {"hint", std::move(hint)},
                              {"message", message.toStdString()}}),
          _what(message.toStdString()) {}

    [[nodiscard]] const char *what() const noexcept override { return _what.c_str(); }
    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] int status(bool signedIn) const { return httpStatusOf(_code, signedIn, _message); }
    [[nodiscard]] HttpResponse response(bool signedIn) const { return HttpResponse::json(status(signedIn), _body); }

private:
    QString _code;
    QString _message;
    Json _body;
    std::string _what;
};

} // namespace tesmaro::test
