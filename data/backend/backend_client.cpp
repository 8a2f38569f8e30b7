#include "data/backend/backend_client.h"

#include "core/clock.h"

#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"
#include "data/backend/rest_encoding.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tesmaro {
namespace {

QString textOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

// The backend's error body: {"code","message","details","hint"}; the sign-in API writes "msg"
// or "error_description" instead of "message".
BackendError refusalOf(int status, const QByteArray &body, const QString &reason) {
    Json json = Json::parse(body.toStdString(), nullptr, false);
    if (json.is_object()) {
        QString message;
        for (const char *key : {"message", "msg", "error_description", "error"}) {
            if (json.contains(key) && !json[key].is_null()) {
                message = textOf(json[key]);
                break;
            }
        }
        // Newer sign-in APIs put the HTTP status under "code" as a number and their own code
        // under "error_code".
        const Json codeValue = json.value("code", Json());
        QString code = codeValue.is_number() ? QString() : textOf(codeValue);
        if (code.isEmpty()) code = textOf(json.value("error_code", Json()));
        if (message.isEmpty()) message = QStringLiteral("HTTP %1").arg(status);
        return BackendError::refusal(status, code, message, json.value("details", Json()), json.value("hint", Json()));
    }
    QString message = QString::fromUtf8(body).trimmed().left(500);
    if (message.isEmpty()) message = reason.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : reason;
    return BackendError::refusal(status, {}, message);
}

// Names the failure with the phrases by which the offline layer recognises a network failure.
BackendError transportOf(QNetworkReply::NetworkError error, const QString &qtText) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return BackendError::transport(QStringLiteral("Connection refused"));
    case QNetworkReply::RemoteHostClosedError:
    // The connection closed before the answer and the body would have been sent a second time.
    case QNetworkReply::ContentReSendError:
        return BackendError::transport(QStringLiteral("Connection closed"));
    case QNetworkReply::HostNotFoundError:
        return BackendError::transport(QStringLiteral("Failed host lookup: ") + qtText);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return BackendError::transport(QStringLiteral("Network is unreachable"));
    default:
        return BackendError::transport(QStringLiteral("Transport failure: ") + qtText);
    }
}

// What became of the sends of one request, over the network stack's own sends again and the
// sends again after a rollback.
struct Sends {
    // A send went out whole and was never answered: the network stack sent the request again.
    bool lostOne = false;
};

// A request body as the network stack reads it for each send. Qt 6.4 sends a request again on its
// own when its connection closes before the answer, a POST too, after rewinding the body through
// reset(). A body read to its end went out whole, and the backend may have carried it out: a
// request that must not go twice refuses the rewind, so that it fails as a closed connection
// instead, and one that may go again is rewound, its sends remembering that one of them was lost.
class SentBody : public QIODevice {
public:
    SentBody(QByteArray data, bool resendable, std::shared_ptr<Sends> sends)
        : _data(std::move(data)), _resendable(resendable), _sends(std::move(sends)) {
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return _data.size(); }
    bool reset() override {
        if (_handedOut) {
            if (!_resendable) return false;
            _sends->lostOne = true;
            _handedOut = false;
        }
        return QIODevice::reset();
    }

protected:
    qint64 readData(char *out, qint64 most) override {
        const qint64 count = std::min(most, qint64(_data.size()) - pos());
        if (count <= 0) return count == 0 ? 0 : -1;
        std::memcpy(out, _data.constData() + pos(), std::size_t(count));
        if (pos() + count >= _data.size()) _handedOut = true;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _data;
    bool _resendable;
    std::shared_ptr<Sends> _sends;
    bool _handedOut = false;
};

// Whether an answer is of the kind the backend gives: JSON, or nothing.
bool isTheBackendsAnswer(const QNetworkReply &reply, const QByteArray &body) {
    if (body.trimmed().isEmpty()) return true;
    return reply.header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("json"), Qt::CaseInsensitive);
}

// A failure as the caller is to read it: an answer to a send after a lost one says nothing of
// that one. A failure of the connection again is read as it says: the backend was not reached
// (the send before most often went out on a kept-alive connection the backend had closed), or a
// closed connection may have been reached, or a time-out.
BackendError failureAfter(BackendError error, const Sends &sends) {
    return sends.lostOne && error.isRefusal() ? error.afterALostSend() : error;
}

// The reply is awaited once through its finished signal, which fires exactly once, also after
// abort(); the time limit aborts it so that a late answer can never arrive.
QCoro::Task<BackendResponse> transmit(QNetworkRequest request, QByteArray method, QByteArray body,
                                      std::chrono::milliseconds limit, bool resendable, std::shared_ptr<BackendClock> clock,
                                      std::shared_ptr<Sends> sends) {
    const QDateTime sent = Clock::current().now();
    QNetworkReply *reply = nullptr;
    if (body.isEmpty()) {
        reply = BackendClient::network()->sendCustomRequest(request, method, body);
    } else {
        auto *device = new SentBody(std::move(body), resendable, sends);
        reply = BackendClient::network()->sendCustomRequest(request, method, device);
        device->setParent(reply);
    }
    auto timedOut = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(limit);
    co_await reply;
    timer->stop();
    reply->deleteLater();

    if (*timedOut) throw failureAfter(BackendError::timeout(limit), *sends);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray answer = reply->readAll();
    // Every answer of the backend, a refusal too, tells the backend's time; a page that is no
    // answer of its (a captive portal's, a proxy's page of an error) tells nothing of it.
    if (const std::optional<QDateTime> date = BackendClock::dateOf(reply->rawHeader("Date"));
        date && statusAttribute.isValid() && isTheBackendsAnswer(*reply, answer)) {
        clock->observe(*date, sent, Clock::current().now());
    }
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        // A 3xx is no data either: the REST service answers 300 to an ambiguous embed, with its
        // error in the body.
        if (status >= 300) {
            throw failureAfter(refusalOf(status, answer, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
                               *sends);
        }
        if (reply->error() == QNetworkReply::NoError) {
            co_return BackendResponse{status, answer, reply->rawHeader("Content-Range")};
        }
    }
    throw failureAfter(transportOf(reply->error(), reply->errorString()), *sends);
}

// A transaction that the database rolled back for a conflict with another one (a serialisation
// failure, a deadlock) took no effect, so the same request goes again, with the same body and so
// the same ids: a few times, after a short wait that grows and is spread so that the rivals part,
// and never past the request's time limit. Any other failure is the caller's: a request that may
// have taken effect is not sent again here. A send lost before (sent again by the network stack)
// is remembered over the sends, so that no later answer hides it.
constexpr int kRollbackSends = 4;
constexpr std::chrono::milliseconds kRollbackWait{25};

QCoro::Task<BackendResponse> transmitPastRollbacks(QNetworkRequest request, QByteArray method, QByteArray body,
                                                   std::chrono::milliseconds limit, bool resendable,
                                                   std::shared_ptr<BackendClock> clock) {
    const QDeadlineTimer deadline(limit);
    const auto sends = std::make_shared<Sends>();
    for (int send = 1;; ++send) {
        std::exception_ptr failure;
        const auto left = std::max(std::chrono::milliseconds(1),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        try {
            co_return co_await transmit(request, method, body, send == 1 ? limit : left, resendable, clock, sends);
        } catch (const BackendError &error) {
            if (!ErrorCode::isRollback(error) || send == kRollbackSends) throw;
            failure = std::current_exception();
        }
        const std::chrono::milliseconds step = kRollbackWait * (1 << (send - 1));
        const std::chrono::milliseconds wait = step + std::chrono::milliseconds(QRandomGenerator::global()->bounded(int(step.count())));
        if (deadline.remainingTimeAsDuration() <= wait + kRollbackWait) std::rethrow_exception(failure);
        co_await QCoro::sleepFor(wait);
    }
}

QCoro::Task<Json> jsonOf(QCoro::Task<BackendResponse> sending) {
    const BackendResponse response = co_await sending;
    co_return BackendClient::parseBody(response);
}

QCoro::Task<BackendResponse> failing(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return BackendResponse{};
}

} // namespace

BackendClient &BackendClient::instance() {
    static BackendClient client;
    return client;
}

BackendClient &BackendClient::setup(QUrl endpoint, QString key) {
    BackendClient &client = instance();
    client._endpoint = std::move(endpoint);
    client._key = std::move(key);
    client._clock = std::make_shared<BackendClock>();
    client.clearSession();
    return client;
}

void BackendClient::setSession(QString userId, QString accessToken) {
    _userId = std::move(userId);
    _accessToken = std::move(accessToken);
}

void BackendClient::clearSession() {
    _userId.reset();
    _accessToken.clear();
}

QDateTime BackendClient::backendNow() const {
    return _clock->now(Clock::current().now());
}

QNetworkAccessManager *BackendClient::network() {
    static QPointer<QNetworkAccessManager> manager;
    if (manager.isNull()) manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

Json BackendClient::parseBody(const BackendResponse &response) {
    if (response.body.trimmed().isEmpty()) return nullptr;
    Json json = Json::parse(response.body.toStdString(), nullptr, false);
    if (json.is_discarded()) throw BackendError::transport(QStringLiteral("Malformed answer: not JSON"));
    return json;
}

QueryBuilder BackendClient::from(QString table) const {
    return {this, std::move(table)};
}

namespace {

// The procedures that a repeat changes nothing more by: reads, calls keyed by a client-made id
// (p_id, p_order), and writes that set a state or follow edit times rather than add. The network
// stack may send these again when a kept-alive connection closes under them (as servers close idle
// connections); any other procedure is never sent twice by it (the e-mail and push sends carry
// their own id and are sent again, with it, by OnceCalls).
bool repeatsHarmlessly(const QString &procedure) {
    static const QSet<QString> harmless{
        QStringLiteral("admin_company_detail"), QStringLiteral("admin_insights"), QStringLiteral("admin_overview"),
        QStringLiteral("admin_update_company"), QStringLiteral("create_company"), QStringLiteral("create_invoice"),
        QStringLiteral("create_purchase_order"), QStringLiteral("create_quote_with_id"), QStringLiteral("delete_quote_item"),
        QStringLiteral("invoice_from_quote"), QStringLiteral("is_platform_admin"), QStringLiteral("mark_notifications_read"),
        QStringLiteral("portal_quote"), QStringLiteral("quote_to_order"), QStringLiteral("recalc_quote"),
        QStringLiteral("receive_purchase_order"), QStringLiteral("save_quote_item"), QStringLiteral("scan_unit"),
        QStringLiteral("set_quote_total")};
    return harmless.contains(procedure);
}

} // namespace

QCoro::Task<Json> BackendClient::rpc(QString name, Json params, std::optional<std::chrono::milliseconds> timeLimit) const {
    BackendRequest request;
    request.method = "POST";
    request.target = "/rest/v1/rpc/" + RestEncoding::component(name);
    request.body = QByteArray::fromStdString(params.dump());
    request.timeLimit = timeLimit;
    request.resendable = repeatsHarmlessly(name);
    return jsonOf(send(std::move(request)));
}

QCoro::Task<Json> BackendClient::invoke(QString function, Json body,
                                        std::optional<std::chrono::milliseconds> timeLimit) const {
    BackendRequest request;
    request.method = "POST";
    request.target = "/functions/v1/" + RestEncoding::component(function);
    request.body = QByteArray::fromStdString(body.dump());
    request.timeLimit = timeLimit;
    request.resendable = false;
    return jsonOf(send(std::move(request)));
}

QCoro::Task<BackendResponse> BackendClient::send(BackendRequest request) const {
    if (!_endpoint.isValid() || _endpoint.isEmpty()) {
        return failing(std::make_exception_ptr(std::logic_error("The backend client is not set up")));
    }
    QByteArray base = _endpoint.toEncoded();
    while (base.endsWith('/')) base.chop(1);
    QNetworkRequest http(QUrl::fromEncoded(base + request.target, QUrl::StrictMode));
    const QByteArray key = _key.toUtf8();
    http.setRawHeader("apikey", key);
    http.setRawHeader("Authorization", "Bearer " + (_accessToken.isEmpty() ? key : _accessToken.toUtf8()));
    if (!_userAgent.isEmpty()) http.setHeader(QNetworkRequest::UserAgentHeader, _userAgent);
    bool hasContentType = false;
    for (const auto &[name, value] : request.headers) {
        http.setRawHeader(name, value);
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!request.body.isEmpty() && !hasContentType) http.setRawHeader("Content-Type", "application/json");
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect is answered as the error it is, never followed with the key and token.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::chrono::milliseconds limit = request.timeLimit.value_or(_timeLimit);
    if (!request.target.startsWith("/rest/v1/")) {
        return transmit(std::move(http), std::move(request.method), std::move(request.body), limit, request.resendable, _clock,
                        std::make_shared<Sends>());
    }
    return transmitPastRollbacks(std::move(http), std::move(request.method), std::move(request.body), limit, request.resendable,
                                 _clock);
}

} // namespace tesmaro
