#include "server/local/sign_in_service.h"

#include "server/local/backend_server.h"
#include "server/local/rest_values.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QUuid>

#include <stdexcept>

namespace tesmaro::test {
namespace {

constexpr qint64 kCodeLifetimeMs = 3600 * 1000;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

std::string utf8(const QString &text) {
    return text.toStdString();
}

QString textOf(const Json &body, const char *key) {
    if (!body.is_object()) return {};
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

// The service's refusals with the HTTP status, written as its current API version writes them:
// {"code": <error code>, "message"} (answeredAs writes the first version's form).
HttpResponse refusal(int status, const char *code, const QString &message) {
    return HttpResponse::json(status, {{"code", code}, {"message", utf8(message)}});
}

HttpResponse weakPassword(int minLength) {
    return HttpResponse::json(422, {{"code", "weak_password"},
                                    {"message", utf8(QStringLiteral("Password should be at least %1 characters.").arg(minLength))},
                                    {"weak_password", {{"reasons", {"length"}}}}});
}

// A client names the version of the API it reads in a request header (the official clients send
// "2024-01-01"): a date on or after a version's answers as that version, with the header naming
// it; no header, or one that is no date or an earlier one, as the first version.
const QByteArray kApiVersionHeader = "X-Supabase-Api-Version";

bool readsVersion20240101(const HttpRequest &request) {
    const QByteArray asked = request.header(kApiVersionHeader).trimmed();
    const QDate date = QDate::fromString(QString::fromLatin1(asked), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date >= QDate(2024, 1, 1);
}

// The answer as the version the request reads: the first version writes a refusal
// {"code": <HTTP status>, "error_code", "msg"}.
HttpResponse answeredAs(const HttpRequest &request, HttpResponse answer) {
    if (readsVersion20240101(request)) {
        answer.headers.append({kApiVersionHeader, "2024-01-01"});
        return answer;
    }
    if (answer.status < 400) return answer;
    const Json body = Json::parse(answer.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.value("code", Json()).is_string() || !body.value("message", Json()).is_string()) return answer;
    Json first{{"code", answer.status}, {"error_code", body["code"]}, {"msg", body["message"]}};
    for (const auto &[key, value] : body.items()) {
        if (key != "code" && key != "message") first[key] = value;
    }
    answer.body = QByteArray::fromStdString(first.dump());
    return answer;
}

HttpResponse invalidCode() {
    return refusal(403, "otp_expired", QStringLiteral("Token has expired or is invalid"));
}

// Wrong guesses count by the address guessed at and the client guessing.
QString guessKey(const QString &email, const HttpRequest &request) {
    return email + u'\n' + QString::fromUtf8(request.peer);
}

HttpResponse tooManyGuesses() {
    return refusal(429, "over_request_rate_limit", QStringLiteral("Request rate limit reached"));
}

HttpResponse refreshTokenNotFound() {
    return refusal(400, "refresh_token_not_found", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
}

QString queryValue(const HttpRequest &request, const QString &name) {
    for (const auto &[key, value] : request.queryItems()) {
        if (key == name) return value;
    }
    return {};
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Secrets are kept as digests only: the state of the local backend is written to disk.
QString digest(const QString &secret) {
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

constexpr int kPasswordRounds = 4096;

QString passwordDigest(const QString &password, const QByteArray &salt) {
    return QString::fromLatin1(
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kPasswordRounds, 32).toHex());
}

QString sixDigits() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

} // namespace

SignInService::SignInService(BackendServer &backend) : _backend(backend) {
    _backend.mount("/auth/v1/", [this](const HttpRequest &request) { return handle(request); });
}

SignInService::~SignInService() = default;

void SignInService::addProfile(const User &user) {
    const Json name = user.metadata.is_object() ? user.metadata.value("full_name", Json()) : Json();
    // A longer name given at sign-up is kept to what the profile holds, as the database's
    // trigger keeps it: a sign-up never fails on it.
    static const int most = BackendSchema::hosted().table(QStringLiteral("profiles"))->column(QStringLiteral("full_name"))->maxLength;
    const auto kept = [](const std::string &text) { return std::string(rest::firstCharacters(text, std::size_t(most))); };
    _backend.tables().insert(QStringLiteral("profiles"), Json{{"id", utf8(user.id)},
                                                              {"email", utf8(user.email)},
                                                              {"full_name", name.is_string() ? Json(kept(name.get<std::string>())) : Json()}});
}

QString SignInService::addUser(const QString &email, const QString &password, const Json &metadata, bool confirmed) {
    User user;
    user.id = newId();
    user.email = email.trimmed().toLower();
    setPassword(user, password);
    user.confirmed = confirmed;
    user.metadata = metadata;
    _users.push_back(user);
    addProfile(user);
    changed();
    return user.id;
}

SignInService::Session SignInService::sessionFor(const QString &email) {
    const User *user = find(email);
    if (user == nullptr) throw std::invalid_argument("No user " + email.toStdString());
    const Json made = session(*user);
    return {user->id, QString::fromStdString(made["access_token"].get<std::string>()),
            QString::fromStdString(made["refresh_token"].get<std::string>())};
}

SignInService::User *SignInService::find(const QString &email) {
    const QString wanted = email.trimmed().toLower();
    for (User &user : _users) {
        if (user.email == wanted) return &user;
    }
    return nullptr;
}

const SignInService::User *SignInService::find(const QString &email) const {
    return const_cast<SignInService *>(this)->find(email);
}

SignInService::User *SignInService::byId(const QString &id) {
    for (User &user : _users) {
        if (user.id == id) return &user;
    }
    return nullptr;
}

std::optional<QString> SignInService::userIdOf(const QString &email) const {
    const User *user = find(email);
    if (user == nullptr) return std::nullopt;
    return user->id;
}

bool SignInService::isConfirmed(const QString &email) const {
    const User *user = find(email);
    return user != nullptr && user->confirmed;
}

bool SignInService::passwordIs(const QString &email, const QString &password) const {
    const User *user = find(email);
    return user != nullptr && passwordMatches(*user, password);
}

void SignInService::setPassword(User &user, const QString &password) {
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), int(salt.size() / 4));
    user.salt = QString::fromLatin1(salt.toHex());
    user.passwordDigest = passwordDigest(password, salt);
}

bool SignInService::passwordMatches(const User &user, const QString &password) {
    return !user.passwordDigest.isEmpty() &&
           passwordDigest(password, QByteArray::fromHex(user.salt.toLatin1())) == user.passwordDigest;
}

Json SignInService::metadataOf(const QString &email) const {
    const User *user = find(email);
    return user == nullptr ? Json() : user->metadata;
}

SignInService::TokenState SignInService::tokenState(const QString &accessToken) const {
    const auto found = _accessTokens.find(digest(accessToken));
    if (found == _accessTokens.end()) return TokenState::Unknown;
    return nowMs() < found->second.expiresAtMs ? TokenState::Valid : TokenState::Expired;
}

std::optional<QString> SignInService::userOf(const HttpRequest &request) const {
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (tokenState(token) != TokenState::Valid) return std::nullopt;
    return _accessTokens.at(digest(token)).userId;
}

bool SignInService::signedOut(const QString &accessToken) const {
    const auto found = _accessTokens.find(digest(accessToken));
    return found != _accessTokens.end() && found->second.signedOut;
}

std::optional<QString> SignInService::userOfToken(const QString &accessToken) const {
    const auto found = _accessTokens.find(digest(accessToken));
    if (found == _accessTokens.end()) return std::nullopt;
    return found->second.userId;
}

QString SignInService::lastCode(const QString &email, const QString &type) const {
    const QString wanted = email.trimmed().toLower();
    for (auto it = _mailbox.rbegin(); it != _mailbox.rend(); ++it) {
        if (it->email == wanted && it->type == type) return it->code;
    }
    return {};
}

void SignInService::removeUser(const QString &userId) {
    const User *user = byId(userId);
    if (user == nullptr) return;
    const QString email = user->email;
    std::erase_if(_users, [&](const User &each) { return each.id == userId; });
    std::erase_if(_accessTokens, [&](const auto &each) { return each.second.userId == userId; });
    std::erase_if(_refreshTokens, [&](const auto &each) { return each.second.userId == userId; });
    std::erase_if(_codes, [&](const SentCode &code) { return code.email == email; });
    _wrongGuessesMs.erase(email);
    changed();
}

void SignInService::expireAccessTokens() {
    for (auto &[token, access] : _accessTokens) access.expiresAtMs = std::min(access.expiresAtMs, nowMs());
    changed();
}

void SignInService::expireCodes() {
    for (SentCode &code : _codes) code.expiresAtMs = std::min(code.expiresAtMs, nowMs());
    changed();
}

HttpResponse SignInService::handle(const HttpRequest &request) {
    const HttpResponse answer = route(request);
    try {
        changed();
    } catch (const std::exception &error) {
        // Not on disk: not acknowledged.
        return answeredAs(request, refusal(503, "unexpected_failure",
                                           QStringLiteral("The sign-in state could not be kept: ") + QString::fromUtf8(error.what())));
    }
    return answeredAs(request, answer);
}

void SignInService::changed() {
    if (_onChange) _onChange();
}

Json SignInService::state() const {
    Json users = Json::array();
    for (const User &user : _users) {
        users.push_back({{"id", utf8(user.id)},
                         {"email", utf8(user.email)},
                         {"salt", utf8(user.salt)},
                         {"password", utf8(user.passwordDigest)},
                         {"confirmed", user.confirmed},
                         {"metadata", user.metadata}});
    }
    Json access = Json::object();
    for (const auto &[token, each] : _accessTokens) {
        access[utf8(token)] = {{"user", utf8(each.userId)}, {"expires", each.expiresAtMs}, {"signed_out", each.signedOut}};
    }
    Json refresh = Json::object();
    for (const auto &[token, each] : _refreshTokens) {
        refresh[utf8(token)] = {{"user", utf8(each.userId)}, {"used", each.used},     {"used_at", each.usedAtMs},
                                {"child", utf8(each.child)},  {"family", utf8(each.family)}, {"revoked", each.revoked}};
    }
    Json codes = Json::array();
    for (const SentCode &code : _codes) {
        codes.push_back({{"email", utf8(code.email)},
                         {"type", utf8(code.type)},
                         {"code", utf8(code.code)},
                         {"expires", code.expiresAtMs},
                         {"used", code.used},
                         {"tries", code.wrongTries}});
    }
    Json guesses = Json::object();
    for (const auto &[email, times] : _wrongGuessesMs) guesses[utf8(email)] = times;
    return {{"users", users}, {"access", access}, {"refresh", refresh}, {"codes", codes}, {"guesses", guesses}, {"serial", _serial}};
}

void SignInService::restore(const Json &state) {
    if (!state.is_object()) return;
    const auto text = [](const Json &object, const char *key) { return textOf(object, key); };
    const Json users = state.value("users", Json::array());
    const Json access = state.value("access", Json::object());
    const Json refresh = state.value("refresh", Json::object());
    const Json codes = state.value("codes", Json::array());
    _users.clear();
    for (const Json &each : users) {
        _users.push_back({text(each, "id"), text(each, "email"), text(each, "salt"), text(each, "password"),
                          each.value("confirmed", false), each.value("metadata", Json::object())});
    }
    _accessTokens.clear();
    for (const auto &[token, each] : access.items()) {
        _accessTokens[QString::fromStdString(token)] = {text(each, "user"), each.value("expires", qint64(0)),
                                                        each.value("signed_out", false)};
    }
    _refreshTokens.clear();
    for (const auto &[token, each] : refresh.items()) {
        const QString key = QString::fromStdString(token);
        const QString family = text(each, "family");
        _refreshTokens[key] = {text(each, "user"), each.value("used", false), each.value("used_at", qint64(0)),
                               text(each, "child"), family.isEmpty() ? key : family, each.value("revoked", false)};
    }
    _codes.clear();
    for (const Json &each : codes) {
        _codes.push_back({text(each, "email"), text(each, "type"), text(each, "code"), each.value("expires", qint64(0)),
                          each.value("used", false), each.value("tries", 0)});
    }
    _wrongGuessesMs.clear();
    const Json guesses = state.value("guesses", Json::object());
    for (const auto &[email, times] : guesses.items()) {
        if (!times.is_array()) continue;
        std::vector<qint64> &kept = _wrongGuessesMs[QString::fromStdString(email)];
        for (const Json &time : times) {
            if (time.is_number_integer()) kept.push_back(time.get<qint64>());
        }
    }
    _serial = state.value("serial", 0);
}

HttpResponse SignInService::route(const HttpRequest &request) {
    if (request.header("apikey") != BackendServer::kKey) {
        return HttpResponse::json(401, {{"message", "Invalid API key"}});
    }
    const QByteArray path = request.path().mid(int(qstrlen("/auth/v1")));
    if (request.method == "POST" && path == "/signup") return signUp(request);
    if (request.method == "POST" && path == "/token") return token(request);
    if (request.method == "POST" && path == "/verify") return verify(request);
    if (request.method == "POST" && path == "/resend") return resend(request);
    if (request.method == "POST" && path == "/recover") return recover(request);
    if ((request.method == "GET" || request.method == "PUT") && path == "/user") return user(request);
    if (request.method == "POST" && path == "/logout") return logout(request);
    return refusal(404, "not_found", QStringLiteral("Unknown route ") + QString::fromUtf8(request.line()));
}

std::optional<HttpResponse> SignInService::mail(const QString &email, const QString &type, const QString &redirectTo) {
    const QString address = email.trimmed().toLower();
    const qint64 now = nowMs();
    const auto last = _lastMailMs.find(address);
    if (_emailInterval > 0 && last != _lastMailMs.end() && now - last->second < qint64(_emailInterval) * 1000) {
        return refusal(429, "over_email_send_rate_limit",
                       QStringLiteral("For security purposes, you can only request this after %1 seconds.")
                           .arg(_emailInterval));
    }
    _lastMailMs[address] = now;
    // Only the newest code of a type is good.
    for (SentCode &code : _codes) {
        if (code.email == address && code.type == type) code.used = true;
    }
    const QString code = sixDigits();
    _codes.push_back({address, type, digest(code), now + kCodeLifetimeMs, false});
    _mailbox.push_back({address, type, code, redirectTo});
    if (_mailListener) _mailListener(_mailbox.back());
    return std::nullopt;
}

Json SignInService::userJson(const User &user) {
    Json identities = Json::array();
    identities.push_back({{"identity_id", utf8(user.id)},
                          {"id", utf8(user.id)},
                          {"user_id", utf8(user.id)},
                          {"provider", "email"},
                          {"identity_data", {{"email", utf8(user.email)}, {"sub", utf8(user.id)}}}});
    return {{"id", utf8(user.id)},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", utf8(user.email)},
            {"email_confirmed_at", user.confirmed ? Json("2026-01-01T00:00:00Z") : Json()},
            {"identities", identities},
            {"user_metadata", user.metadata}};
}

Json SignInService::session(const User &user) {
    ++_serial;
    const QString access = QStringLiteral("access-%1-%2").arg(_serial).arg(newId());
    const QString refresh = QStringLiteral("refresh-%1-%2").arg(_serial).arg(newId());
    const qint64 expiresAt = nowMs() / 1000 + _tokenLifetime;
    _accessTokens[digest(access)] = {user.id, expiresAt * 1000};
    const QString key = digest(refresh);
    _refreshTokens[key] = {user.id, false, 0, {}, key, false};
    return {{"access_token", utf8(access)},
            {"token_type", "bearer"},
            {"expires_in", _tokenLifetime},
            {"expires_at", expiresAt},
            {"refresh_token", utf8(refresh)},
            {"user", userJson(user)}};
}

HttpResponse SignInService::signUp(const HttpRequest &request) {
    const Json body = request.json();
    const QString email = textOf(body, "email").trimmed().toLower();
    const QString password = textOf(body, "password");
    if (!email.contains(QLatin1Char('@'))) {
        return refusal(400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
    }
    if (password.size() < _minPasswordLength) {
        return weakPassword(_minPasswordLength);
    }
    const bool hasData = body.is_object() && body.contains("data") && body["data"].is_object();
    const Json data = hasData ? body["data"] : Json::object();
    const QString redirectTo = queryValue(request, QStringLiteral("redirect_to"));
    if (User *existing = find(email)) {
        if (!_confirmationRequired) {
            return refusal(422, "user_already_exists", QStringLiteral("User already registered"));
        }
        if (existing->confirmed) {
            // The service does not tell who has an account: a made-up user without identities.
            User ghost;
            ghost.id = newId();
            ghost.email = email;
            ghost.metadata = data;
            Json answer = userJson(ghost);
            answer["identities"] = Json::array();
            return HttpResponse::json(200, answer);
        }
        if (auto limited = mail(email, QStringLiteral("signup"), redirectTo)) return *limited;
        setPassword(*existing, password);
        existing->metadata = data;
        return HttpResponse::json(200, userJson(*existing));
    }
    User user;
    user.id = newId();
    user.email = email;
    setPassword(user, password);
    user.metadata = data;
    user.confirmed = !_confirmationRequired;
    if (_confirmationRequired) {
        if (auto limited = mail(email, QStringLiteral("signup"), redirectTo)) return *limited;
        _users.push_back(user);
        addProfile(user);
        return HttpResponse::json(200, userJson(user));
    }
    _users.push_back(user);
    addProfile(user);
    const Json made = session(_users.back());
    if (_confirmedListener) _confirmedListener(user.id, user.email);
    return HttpResponse::json(200, made);
}

HttpResponse SignInService::token(const HttpRequest &request) {
    const Json body = request.json();
    const QString grant = queryValue(request, QStringLiteral("grant_type"));
    if (grant == QLatin1String("password")) {
        // Passwords fall to guessing as codes do: a few wrong ones stop the address on that client
        // for a few minutes, the right one too; an address without an account counts the same.
        const QString email = textOf(body, "email").trimmed().toLower();
        if (guessesExhausted(email, request)) return tooManyGuesses();
        const User *user = find(email);
        if (user == nullptr || !passwordMatches(*user, textOf(body, "password"))) {
            wrongGuess(email, request);
            return refusal(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
        }
        if (!user->confirmed) return refusal(400, "email_not_confirmed", QStringLiteral("Email not confirmed"));
        return HttpResponse::json(200, session(*user));
    }
    if (grant == QLatin1String("refresh_token")) return refresh(textOf(body, "refresh_token"));
    return refusal(400, "validation_failed", QStringLiteral("Unsupported grant type"));
}

Json SignInService::refreshedSession(const User &user, const QString &replaced) {
    Json made = session(user);
    const QString key = digest(QString::fromStdString(made["refresh_token"].get<std::string>()));
    RefreshToken &old = _refreshTokens.at(replaced);
    old.child = key;
    _refreshTokens.at(key).family = old.family;
    return made;
}

HttpResponse SignInService::refresh(const QString &token) {
    const QString key = digest(token);
    const auto found = _refreshTokens.find(key);
    if (found == _refreshTokens.end() || found->second.revoked) return refreshTokenNotFound();
    const User *user = byId(found->second.userId);
    if (user == nullptr) return refusal(404, "user_not_found", QStringLiteral("User not found"));
    const qint64 now = nowMs();
    RefreshToken &presented = found->second;
    if (!presented.used) {
        presented.used = true;
        presented.usedAtMs = now;
        return HttpResponse::json(200, refreshedSession(*user, key));
    }
    // Used already. Shortly after, and while its replacement has never been used, the answer
    // that carried the replacement was lost: the client may have the session again, and the
    // replacement it never saw ends. Anything else is a stolen token: the whole session ends.
    const auto replacement = _refreshTokens.find(presented.child);
    const bool unseen = replacement != _refreshTokens.end() && !replacement->second.used && !replacement->second.revoked;
    if (unseen && now - presented.usedAtMs < kRefreshReuseMs) {
        replacement->second.revoked = true;
        return HttpResponse::json(200, refreshedSession(*user, key));
    }
    revokeFamily(key);
    return refusal(400, "refresh_token_already_used", QStringLiteral("Invalid Refresh Token: Already Used"));
}

void SignInService::revokeFamily(const QString &token) {
    const QString family = _refreshTokens.at(token).family;
    for (auto &[key, each] : _refreshTokens) {
        if (each.family == family) each.revoked = true;
    }
}

bool SignInService::guessesExhausted(const QString &email, const HttpRequest &request) {
    const auto found = _wrongGuessesMs.find(guessKey(email, request));
    if (found == _wrongGuessesMs.end()) return false;
    const qint64 since = nowMs() - kGuessWindowMs;
    std::erase_if(found->second, [since](qint64 at) { return at <= since; });
    if (found->second.empty()) {
        _wrongGuessesMs.erase(found);
        return false;
    }
    return int(found->second.size()) >= kGuessesPerAddress;
}

void SignInService::wrongGuess(const QString &email, const HttpRequest &request) {
    _wrongGuessesMs[guessKey(email, request)].push_back(nowMs());
    changed();
}

void SignInService::wrongCode(const QString &email, const QString &type, const HttpRequest &request) {
    for (SentCode &sent : _codes) {
        if (sent.email != email || sent.type != type || sent.used) continue;
        if (++sent.wrongTries >= kTriesPerCode) sent.used = true;
    }
    wrongGuess(email, request);
}

HttpResponse SignInService::verify(const HttpRequest &request) {
    const Json body = request.json();
    const QString email = textOf(body, "email").trimmed().toLower();
    const QString code = textOf(body, "token");
    const QString type = textOf(body, "type");
    // Six digits fall to guessing: a few wrong ones void the code, a few more stop the address
    // on that client for a few minutes.
    if (guessesExhausted(email, request)) return tooManyGuesses();
    User *user = find(email);
    for (SentCode &sent : _codes) {
        if (user == nullptr) break;
        if (sent.email != email || sent.type != type || sent.code != digest(code) || sent.used) continue;
        if (nowMs() >= sent.expiresAtMs) return invalidCode();
        sent.used = true;
        const bool confirming = type == QLatin1String("signup") && !user->confirmed;
        if (type == QLatin1String("signup")) user->confirmed = true;
        const Json made = session(*user);
        if (confirming && _confirmedListener) _confirmedListener(user->id, user->email);
        return HttpResponse::json(200, made);
    }
    wrongCode(email, type, request);
    return invalidCode();
}

HttpResponse SignInService::resend(const HttpRequest &request) {
    const Json body = request.json();
    const User *user = find(textOf(body, "email"));
    if (textOf(body, "type") != QLatin1String("signup")) {
        return refusal(400, "validation_failed", QStringLiteral("Missing one of these types: signup, email_change"));
    }
    if (user != nullptr && !user->confirmed) {
        const QString redirectTo = queryValue(request, QStringLiteral("redirect_to"));
        if (auto limited = mail(user->email, QStringLiteral("signup"), redirectTo)) return *limited;
    }
    return HttpResponse::json(200, Json::object());
}

HttpResponse SignInService::recover(const HttpRequest &request) {
    const User *user = find(textOf(request.json(), "email"));
    if (user != nullptr) {
        if (auto limited = mail(user->email, QStringLiteral("recovery"), {})) return *limited;
    }
    return HttpResponse::json(200, Json::object());
}

std::optional<QString> SignInService::bearerUser(const HttpRequest &request, HttpResponse &refused) const {
    const QByteArray authorization = request.header("Authorization");
    const QString token = QString::fromUtf8(authorization.mid(7));
    const auto known = _accessTokens.find(digest(token));
    if (known != _accessTokens.end() && known->second.signedOut) {
        refused = refusal(403, "session_not_found", QStringLiteral("Session from session_id claim in JWT does not exist"));
        return std::nullopt;
    }
    switch (tokenState(token)) {
    case TokenState::Valid: return _accessTokens.at(digest(token)).userId;
    case TokenState::Expired:
        refused = refusal(401, "bad_jwt",
                          QStringLiteral("invalid JWT: unable to parse or verify signature, token has invalid claims: "
                                         "token is expired"));
        return std::nullopt;
    case TokenState::Unknown: break;
    }
    refused = refusal(403, "bad_jwt", QStringLiteral("invalid JWT: unable to parse or verify signature"));
    return std::nullopt;
}

HttpResponse SignInService::user(const HttpRequest &request) {
    HttpResponse refused;
    const std::optional<QString> userId = bearerUser(request, refused);
    if (!userId) return refused;
    User *user = byId(*userId);
    if (user == nullptr) return refusal(404, "user_not_found", QStringLiteral("User not found"));
    if (request.method == "PUT") {
        const Json body = request.json();
        if (body.is_object() && body.contains("password")) {
            const QString password = textOf(body, "password");
            if (password.size() < _minPasswordLength) {
                return weakPassword(_minPasswordLength);
            }
            setPassword(*user, password);
        }
        if (body.is_object() && body.contains("data") && body["data"].is_object()) {
            for (const auto &[key, value] : body["data"].items()) user->metadata[key] = value;
        }
    }
    return HttpResponse::json(200, userJson(*user));
}

HttpResponse SignInService::logout(const HttpRequest &request) {
    HttpResponse refused;
    const std::optional<QString> userId = bearerUser(request, refused);
    if (!userId) return refused;
    for (auto &[token, access] : _accessTokens) {
        if (access.userId == *userId) access.signedOut = true;
    }
    for (auto &[token, refresh] : _refreshTokens) {
        if (refresh.userId == *userId) refresh.revoked = true;
    }
    return HttpResponse::empty(204);
}

} // namespace tesmaro::test
