#pragma once

#include "engine/format_error.h"
#include "server/local/http_server.h"

#include <QString>

#include <exception>

namespace tesmaro::test {

// Raised by the local backend's handlers (and by RPC handlers of a test) to answer with an
// error in the backend's shape: {"code","message","details","hint"}.
class RestRefusal : public std::exception {
public:
    RestRefusal(int status, QString code, QString message, Json details = nullptr, Json hint = nullptr)
        : _status(status), _body({{"code", code.toStdString()},
                                  {"details", std::move(details)},
                                  {"hint", std::move(hint)},
                                  {"message", message.toStdString()}}),
          _what(message.toStdString()) {}

    [[nodiscard]] const char *what() const noexcept override { return _what.c_str(); }
    [[nodiscard]] HttpResponse response() const { return HttpResponse::json(_status, _body); }

private:
    int _status;
    Json _body;
    std::string _what;
};

} // namespace tesmaro::test
