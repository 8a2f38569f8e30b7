#pragma once

#include "data/backend/backend_clock.h"
#include "data/backend/backend_request.h"
#include "data/backend/query_builder.h"
#include "engine/format_error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tesmaro {

// The one client of the hosted backend per process. It is set up at start with the endpoint and
// the publishable key and never destroyed; requests copy what they need when they are sent, so
// set-up may point it elsewhere (tests do) without disturbing calls in flight.
class BackendClient {
public:
    // Points the process's client at an endpoint; answers the client.
    static BackendClient &setup(QUrl endpoint, QString key);
    [[nodiscard]] static BackendClient &instance();

    [[nodiscard]] const QUrl &endpoint() const { return _endpoint; }
    [[nodiscard]] const QString &key() const { return _key; }

    // What every request names as its User-Agent: the program and its build, so that the
    // backend can tell the program's own requests from a browser's. Set-up keeps it.
    void setUserAgent(QByteArray userAgent) { _userAgent = std::move(userAgent); }
    [[nodiscard]] const QByteArray &userAgent() const { return _userAgent; }

    // The signed-in user; requests then carry the user's access token instead of the key.
    void setSession(QString userId, QString accessToken);
    void clearSession();
    [[nodiscard]] std::optional<QString> userId() const { return _userId; }

    // The backend's clock as its answers tell it; set-up starts it anew.
    [[nodiscard]] BackendClock &clock() const { return *_clock; }
    // Now in the backend's time: the current Clock corrected by what the answers told. Edits are
    // stamped with it, so that the backend orders them as they were made, whoever's clock is off.
    [[nodiscard]] QDateTime backendNow() const;

    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30000};

    // Every request is aborted after this long; the caller then sees a time-out.
    void setTimeLimit(std::chrono::milliseconds limit) { _timeLimit = limit; }
    [[nodiscard]] std::chrono::milliseconds timeLimit() const { return _timeLimit; }

    // A query on a table of the REST interface.
    [[nodiscard]] QueryBuilder from(QString table) const;
    // A remote procedure with its named "p_" parameters (a JSON object); answers its JSON value.
    // A procedure that carries a document gets a time limit of its own instead of the client's.
    [[nodiscard]] QCoro::Task<Json> rpc(QString name, Json params = Json::object(),
                                        std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) const;
    // A server function with a JSON body; answers the function's JSON. A function that takes
    // long by nature (reading an image) gets a time limit of its own instead of the client's.
    [[nodiscard]] QCoro::Task<Json> invoke(QString function, Json body = Json::object(),
                                           std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) const;
    // Sends one request with the key and the bearer token; raises BackendError (std::logic_error
    // before set-up).
    [[nodiscard]] QCoro::Task<BackendResponse> send(BackendRequest request) const;

    // The application-wide network manager; it lives as long as the application object.
    [[nodiscard]] static QNetworkAccessManager *network();

    // Reads a JSON answer; an empty body is null.
    [[nodiscard]] static Json parseBody(const BackendResponse &response);

private:
    BackendClient() = default;

    QUrl _endpoint;
    QString _key;
    std::optional<QString> _userId;
    QString _accessToken;
    QByteArray _userAgent;
    std::chrono::milliseconds _timeLimit = kDefaultTimeLimit;
    // Shared with the requests in flight, which tell it their answers' dates.
    std::shared_ptr<BackendClock> _clock = std::make_shared<BackendClock>();
};

} // namespace tesmaro
