/*
 * Plays the hosted sign-in API under /auth/v1/: sign-up, password and refresh grants, mailed
 * codes, the user's data and logout. A request goes through handle to route and on to one method
 * per path, which changes the records in memory and marks them with touch. changed then hands the
 * marked rows to the store before the answer leaves, so a client is not told of a change that was
 * not kept. Access and refresh tokens, codes and passwords are held as digests, and what a client
 * presents is digested again to find or compare it. state and rows write the same records out,
 * restore and restoreRows take them back.
 */
#include "server/local/sign_in_service.h"

#include "server/local/backend_server.h"
#include "server/local/json_depth.h"
#include "server/local/rest_values.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QUuid>

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace tesmaro::test {
namespace {

// One hour, in milliseconds like the other times kept here.
constexpr qint64 kCodeLifetimeMs = 3600 * 1000;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

std::string utf8(const QString &text) {
    return text.toStdString();
}

// A body that is no object, a missing key and a value that is no string all give an empty text, so
// the callers have one case to handle and a malformed body does not throw here.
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

// Not built with refusal, because it carries a third member, weak_password, which answeredAs has
// to hand on to clients of either version.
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
    // "2024-01-01" and later dates give true and "2023-12-31" gives false. A missing header reads
    // as an empty text, which is no valid date, and gives false as well.
    return date.isValid() && date >= QDate(2024, 1, 1);
}

// The answer as the version the request reads: the first version writes a refusal
// {"code": <HTTP status>, "error_code", "msg"}.
HttpResponse answeredAs(const HttpRequest &request, HttpResponse answer) {
    if (readsVersion20240101(request)) {
        answer.headers.append({kApiVersionHeader, "2024-01-01"});
        return answer;
    }
    // The versions differ in their refusals only, so a success goes out unchanged.
    if (answer.status < 400) return answer;
    // Parsing without exceptions: a body that is no JSON comes back as a discarded value, which is
    // no object, and the answer is left as it was. So is one without a text code, such as the
    // answer to a wrong API key.
    const Json body = Json::parse(answer.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.value("code", Json()).is_string() || !body.value("message", Json()).is_string()) return answer;
    // A 403 with code "otp_expired" becomes code 403, error_code "otp_expired" and the message
    // under msg. The loop after it copies the members that have no new name, weak_password among
    // them.
    Json first{{"code", answer.status}, {"error_code", body["code"]}, {"msg", body["message"]}};
    for (const auto &[key, value] : body.items()) {
        if (key != "code" && key != "message") first[key] = value;
    }
    answer.body = QByteArray::fromStdString(first.dump());
    return answer;
}

// One answer for a code that is wrong, used up or out of date, so the client cannot tell which it
// was.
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
        // The first item of that name counts; a name that is not there gives an empty text.
        if (key == name) return value;
    }
    return {};
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Secrets are kept as digests only: the state of the local backend is written to disk.
QString digest(const QString &secret) {
    // The same secret gives the same digest, with no salt, so the digest can serve as the key
    // under which a token is looked up.
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The number of rounds is not stored with a user. Changing it makes the stored digests stop
// matching, and with them the existing passwords.
constexpr int kPasswordRounds = 4096;

QString passwordDigest(const QString &password, const QByteArray &salt) {
    return QString::fromLatin1(
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kPasswordRounds, 32).toHex());
}

QString sixDigits() {
    // The bound is exclusive, so the draw is 0 to 999999, and short numbers are filled with zeros:
    // 42 becomes "000042".
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

} // namespace

SignInService::SignInService(BackendServer &backend) : _backend(backend) {
    // The handler holds this object's address, so the service must neither move nor end while the
    // backend still passes requests to it.
    _backend.mount("/auth/v1/", [this](const HttpRequest &request) { return handle(request); });
}

SignInService::~SignInService() = default;

void SignInService::addProfile(const User &user) {
    // A full_name that is missing or no text leaves the profile's name null.
    const Json name = user.metadata.is_object() ? user.metadata.value("full_name", Json()) : Json();
    // A longer name given at sign-up is kept to what the profile holds, as the database's
    // trigger keeps it: a sign-up never fails on it.
    static const int most = BackendSchema::hosted().table(QStringLiteral("profiles"))->column(QStringLiteral("full_name"))->maxLength;
    const auto kept = [](const std::string &text) { return std::string(rest::firstCharacters(text, std::size_t(most))); };
    _backend.tables().insert(QStringLiteral("profiles"), Json{{"id", utf8(user.id)},
                                                              {"email", utf8(user.email)},
                                                              {"full_name", name.is_string() ? Json(kept(name.get<std::string>())) : Json()}});
}

// Takes the account as given, without the checks and the mail of signUp: the caller sees to it
// that the address is new, since find stops at the first user with an address.
QString SignInService::addUser(const QString &email, const QString &password, const Json &metadata, bool confirmed) {
    User user;
    user.id = newId();
    user.email = email.trimmed().toLower();
    setPassword(user, password);
    user.confirmed = confirmed;
    user.metadata = metadata;
    _users.push_back(user);
    touch("users", user.id);
    addProfile(user);
    // No request is being handled here, so the marked rows have to be passed on from this method
    // itself.
    changed();
    return user.id;
}

// A session without password or confirmation. An unknown address throws, because there is no user
// to make it for.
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
    // Casting the const away is sound because the other overload only searches; it changes
    // nothing.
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

// Draws a new salt each time, so the same password set twice gives two different digests. The
// caller marks the user as changed: this method works on a user that may not be in the list yet.
void SignInService::setPassword(User &user, const QString &password) {
    QByteArray salt(16, '\0');
    // fillRange counts in 32-bit numbers: 16 bytes are 4 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), int(salt.size() / 4));
    user.salt = QString::fromLatin1(salt.toHex());
    user.passwordDigest = passwordDigest(password, salt);
}

bool SignInService::passwordMatches(const User &user, const QString &password) {
    // A user without a digest, for instance one restored without it, matches no password, not even
    // the empty one. Otherwise the password is derived again with the user's own salt and
    // compared.
    return !user.passwordDigest.isEmpty() &&
           passwordDigest(password, QByteArray::fromHex(user.salt.toLatin1())) == user.passwordDigest;
}

Json SignInService::metadataOf(const QString &email) const {
    const User *user = find(email);
    return user == nullptr ? Json() : user->metadata;
}

// Looks at the time only; whether a token was signed out is kept apart and asked by bearerUser.
// The end is exclusive: at the very millisecond of expiresAtMs the token is expired.
SignInService::TokenState SignInService::tokenState(const QString &accessToken) const {
    const auto found = _accessTokens.find(digest(accessToken));
    if (found == _accessTokens.end()) return TokenState::Unknown;
    return nowMs() < found->second.expiresAtMs ? TokenState::Valid : TokenState::Expired;
}

std::optional<QString> SignInService::userOf(const HttpRequest &request) const {
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    // Seven characters are the length of "Bearer ", which has just been checked.
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (tokenState(token) != TokenState::Valid) return std::nullopt;
    return _accessTokens.at(digest(token)).userId;
}

bool SignInService::signedOut(const QString &accessToken) const {
    const auto found = _accessTokens.find(digest(accessToken));
    return found != _accessTokens.end() && found->second.signedOut;
}

// Names the user of an expired or signed-out token too, as long as its record is still kept.
std::optional<QString> SignInService::userOfToken(const QString &accessToken) const {
    const auto found = _accessTokens.find(digest(accessToken));
    if (found == _accessTokens.end()) return std::nullopt;
    return found->second.userId;
}

QString SignInService::lastCode(const QString &email, const QString &type) const {
    const QString wanted = email.trimmed().toLower();
    // Searched from the newest mail back. The mailbox is the one place here that holds a code in
    // plain form, and it is filled only while the backend keeps records.
    for (auto it = _mailbox.rbegin(); it != _mailbox.rend(); ++it) {
        if (it->email == wanted && it->type == type) return it->code;
    }
    return {};
}

void SignInService::removeUser(const QString &userId) {
    const User *user = byId(userId);
    if (user == nullptr) return;
    // Copied, because the pointer is dead once the user is erased and the codes and guesses below
    // go by address. For the same reason userId must not refer to the id inside the user's own
    // record.
    const QString email = user->email;
    std::erase_if(_users, [&](const User &each) { return each.id == userId; });
    touch("users", userId);
    // Each key is marked while its record is still there. When changed later asks rowOf for it,
    // the record is gone and the row is null, which is how a removal reaches the store.
    std::erase_if(_accessTokens, [&](const auto &each) {
        if (each.second.userId == userId) touch("access", each.first);
        return each.second.userId == userId;
    });
    std::erase_if(_refreshTokens, [&](const auto &each) {
        if (each.second.userId == userId) touch("refresh", each.first);
        return each.second.userId == userId;
    });
    std::erase_if(_codes, [&](const SentCode &code) {
        if (code.email == email) touch("codes", code.id);
        return code.email == email;
    });
    // Its wrong guesses, from every client.
    std::erase_if(_wrongGuessesMs, [&](const auto &each) {
        const bool its = each.first.startsWith(email + u'\n');
        if (its) touch("guesses", each.first);
        return its;
    });
    changed();
}

void SignInService::expireAccessTokens() {
    for (auto &[token, access] : _accessTokens) {
        // The smaller of the two times, so a token that ended earlier keeps its own end. One set
        // to now counts as expired at once, since tokenState asks for a time before the end.
        access.expiresAtMs = std::min(access.expiresAtMs, nowMs());
        touch("access", token);
    }
    changed();
}

void SignInService::expireCodes() {
    for (SentCode &code : _codes) {
        // The same as for access tokens: verify refuses a code from the very millisecond of its
        // end.
        code.expiresAtMs = std::min(code.expiresAtMs, nowMs());
        touch("codes", code.id);
    }
    changed();
}

HttpResponse SignInService::handle(const HttpRequest &request) {
    HttpResponse answer;
    try {
        answer = route(request);
    } catch (const JsonDepth::TooDeep &deep) {
        // As the service's JSON reader refuses a body nested past its limit.
        answer = refusal(400, "bad_json",
                         QStringLiteral("Could not parse request body as JSON: invalid character '%1' exceeded max depth")
                             .arg(QLatin1Char(deep.bracket())));
    }
    // Run after each routed request, a refused one too, because refusals also leave marks, such as
    // a counted guess. The answer is held back until the store has taken the rows.
    try {
        changed();
    } catch (const std::exception &error) {
        // Not on disk: not acknowledged.
        return answeredAs(request, refusal(503, "unexpected_failure",
                                           QStringLiteral("The sign-in state could not be kept: ") + QString::fromUtf8(error.what())));
    }
    return answeredAs(request, answer);
}

// Passes the marked records on in one batch. Each row is read now and not when it was marked, so a
// record changed several times goes out once with its latest values, and a removed one as null.
void SignInService::changed() {
    // Before the marks are looked at, so that what the sweep drops goes out in the same batch.
    dropEnded();
    // Without a store the marks would only pile up.
    if (!_onChange) {
        _dirty.clear();
        return;
    }
    if (_dirty.empty()) return;
    std::vector<RestTables::Change> rows;
    rows.reserve(_dirty.size());
    for (const auto &[kind, key] : _dirty) rows.push_back({kind, key, rowOf(kind, key)});
    _onChange(rows);
    // Kept until stored: a store that failed takes them with the next change.
    _dirty.clear();
}

void SignInService::dropEnded() {
    const qint64 now = nowMs();
    // The sweep walks through all records, so it runs at most once per interval however often
    // changed is called.
    if (now - _lastSweepMs < kSweepIntervalMs) return;
    _lastSweepMs = now;
    // Ended tokens and codes stay for a while: a client that presents an expired access token is
    // then told that it expired, not that it is unknown.
    const qint64 endedBefore = now - kKeptAfterEndMs;
    std::erase_if(_accessTokens, [&](const auto &each) {
        const bool drop = each.second.expiresAtMs < endedBefore;
        if (drop) touch("access", each.first);
        return drop;
    });
    const qint64 idleBefore = now - kSessionIdleMs;
    std::erase_if(_refreshTokens, [&](const auto &each) {
        const RefreshToken &token = each.second;
        // The later of the two ends counts. A token used at 1000 and revoked at 5000 ended at
        // 5000, so a used token stays as long as the rest of its revoked family.
        const qint64 endedAt = std::max(token.used ? token.usedAtMs : 0, token.revoked ? token.revokedAtMs : 0);
        // A token never used ends with its session's idle time: nothing can be replayed with it.
        const bool idle = !token.used && !token.revoked && token.issuedAtMs < idleBefore;
        const bool drop = idle || ((token.used || token.revoked) && endedAt < endedBefore);
        if (drop) touch("refresh", each.first);
        return drop;
    });
    std::erase_if(_codes, [&](const SentCode &code) {
        const bool drop = code.expiresAtMs < endedBefore;
        if (drop) touch("codes", code.id);
        return drop;
    });
    const qint64 guessedBefore = now - kGuessWindowMs;
    // A plain loop, as there are two levels to clean: old times inside an entry, then the entry
    // itself if nothing is left. The key is marked before the entry goes. The cut-off is the one
    // guessesExhausted uses.
    for (auto each = _wrongGuessesMs.begin(); each != _wrongGuessesMs.end();) {
        if (std::erase_if(each->second, [&](qint64 at) { return at <= guessedBefore; }) > 0) touch("guesses", each->first);
        each = each->second.empty() ? _wrongGuessesMs.erase(each) : std::next(each);
    }
    // An address whose wait is over needs no entry. These times are not marked, since they are not
    // part of the stored state. The interval is widened before multiplying, so a long one does not
    // overflow an int.
    const qint64 mailedBefore = now - qint64(_emailInterval) * 1000;
    std::erase_if(_lastMailMs, [&](const auto &each) { return each.second <= mailedBefore; });
}

// The member names here and in the three methods below are the ones restore reads; a name changed
// on one side alone comes back as an empty or zero value. "password" holds the digest.
Json SignInService::userRow(const User &user) {
    return {{"id", utf8(user.id)},
            {"email", utf8(user.email)},
            {"salt", utf8(user.salt)},
            {"password", utf8(user.passwordDigest)},
            {"confirmed", user.confirmed},
            {"metadata", user.metadata}};
}

Json SignInService::accessRow(const AccessToken &token) {
    return {{"user", utf8(token.userId)}, {"expires", token.expiresAtMs}, {"signed_out", token.signedOut}};
}

Json SignInService::refreshRow(const RefreshToken &token) {
    return {{"user", utf8(token.userId)},   {"issued", token.issuedAtMs}, {"serial", token.serial},
            {"used", token.used},           {"used_at", token.usedAtMs},
            {"child", utf8(token.child)},   {"family", utf8(token.family)}, {"revoked", token.revoked},
            {"revoked_at", token.revokedAtMs}};
}

Json SignInService::codeRow(const SentCode &code) {
    return {{"id", utf8(code.id)},
            {"email", utf8(code.email)},
            {"type", utf8(code.type)},
            {"code", utf8(code.code)},
            {"expires", code.expiresAtMs},
            {"used", code.used},
            {"tries", code.wrongTries}};
}

// The current row of one marked record, or null when the record is gone. A kind that is none of
// the five named ones is answered with the serial.
Json SignInService::rowOf(const QString &kind, const QString &key) const {
    if (kind == QLatin1String("users")) {
        const auto found = std::find_if(_users.begin(), _users.end(), [&](const User &user) { return user.id == key; });
        return found == _users.end() ? Json() : userRow(*found);
    }
    if (kind == QLatin1String("access")) {
        const auto found = _accessTokens.find(key);
        return found == _accessTokens.end() ? Json() : accessRow(found->second);
    }
    if (kind == QLatin1String("refresh")) {
        const auto found = _refreshTokens.find(key);
        return found == _refreshTokens.end() ? Json() : refreshRow(found->second);
    }
    if (kind == QLatin1String("codes")) {
        const auto found = std::find_if(_codes.begin(), _codes.end(), [&](const SentCode &code) { return code.id == key; });
        return found == _codes.end() ? Json() : codeRow(*found);
    }
    if (kind == QLatin1String("guesses")) {
        const auto found = _wrongGuessesMs.find(key);
        return found == _wrongGuessesMs.end() ? Json() : Json(found->second);
    }
    return _serial;
}

// Users and codes carry their id inside and are written as lists. The other records are found by a
// key outside them and are written as objects under that key. restoreRows builds the same shapes.
Json SignInService::state() const {
    Json users = Json::array();
    for (const User &user : _users) users.push_back(userRow(user));
    Json access = Json::object();
    for (const auto &[token, each] : _accessTokens) access[utf8(token)] = accessRow(each);
    Json refresh = Json::object();
    for (const auto &[token, each] : _refreshTokens) refresh[utf8(token)] = refreshRow(each);
    Json codes = Json::array();
    for (const SentCode &code : _codes) codes.push_back(codeRow(code));
    Json guesses = Json::object();
    for (const auto &[email, times] : _wrongGuessesMs) guesses[utf8(email)] = times;
    return {{"users", users}, {"access", access}, {"refresh", refresh}, {"codes", codes}, {"guesses", guesses}, {"serial", _serial}};
}

// Replaces what is in memory. A state that is no object changes nothing, while an object with
// missing or mistyped parts clears those parts. Entries of the wrong type are skipped, so one bad
// record does not stop the rest from loading.
void SignInService::restore(const Json &state) {
    if (!state.is_object()) return;
    const auto text = [](const Json &object, const char *key) { return textOf(object, key); };
    const auto number = [](const Json &object, const char *key) {
        const auto found = object.find(key);
        return found != object.end() && found->is_number_integer() ? found->get<qint64>() : qint64(0);
    };
    const auto flag = [](const Json &object, const char *key) {
        const auto found = object.find(key);
        return found != object.end() && found->is_boolean() && found->get<bool>();
    };
    // By reference: a state from a file of before may hold a user's data nested too deep to copy.
    static const Json noList = Json::array();
    static const Json none = Json::object();
    // The fallback gives both the type asked for and the value when it does not fit. It is
    // returned by reference as well, which is why the two empty values above are static.
    const auto part = [&](const char *key, const Json &fallback) -> const Json & {
        const auto found = state.find(key);
        return found != state.end() && found->type() == fallback.type() ? *found : fallback;
    };
    const qint64 now = nowMs();
    _users.clear();
    for (const Json &each : part("users", noList)) {
        if (!each.is_object()) continue;
        const auto metadata = each.find("metadata");
        // A user's data nested deeper than the service reads (taken in before it had its limit)
        // is empty, as is data that is no object.
        const bool kept = metadata != each.end() && metadata->is_object() && !JsonDepth::deeperThan(*metadata, JsonDepth::kMax - 1);
        _users.push_back({text(each, "id"), text(each, "email"), text(each, "salt"), text(each, "password"), flag(each, "confirmed"),
                          kept ? *metadata : Json::object()});
    }
    _accessTokens.clear();
    for (const auto &[token, each] : part("access", none).items()) {
        if (!each.is_object()) continue;
        _accessTokens[QString::fromStdString(token)] = {text(each, "user"), number(each, "expires"), flag(each, "signed_out")};
    }
    _refreshTokens.clear();
    for (const auto &[token, each] : part("refresh", none).items()) {
        if (!each.is_object()) continue;
        const QString key = QString::fromStdString(token);
        const QString family = text(each, "family");
        const bool revoked = flag(each, "revoked");
        // A token revoked in a file of before, without its time, is kept another day from now; one
        // issued before its time was kept, another idle time.
        const qint64 revokedAt = revoked && number(each, "revoked_at") == 0 ? now : number(each, "revoked_at");
        const qint64 issuedAt = number(each, "issued") == 0 ? now : number(each, "issued");
        // A token without a family starts its own under its own key, as session does for a new
        // sign-in. An empty family would be shared by all such tokens, and revoking one would
        // revoke them all.
        _refreshTokens[key] = {text(each, "user"), issuedAt, int(number(each, "serial")), flag(each, "used"), number(each, "used_at"),
                               text(each, "child"), family.isEmpty() ? key : family, revoked, revokedAt};
    }
    _codes.clear();
    for (const Json &each : part("codes", noList)) {
        if (!each.is_object()) continue;
        const QString id = text(each, "id");
        // Marking and rowOf find a code by its id, so one stored without an id is given a new one.
        _codes.push_back({id.isEmpty() ? newId() : id, text(each, "email"), text(each, "type"), text(each, "code"),
                          number(each, "expires"), flag(each, "used"), int(number(each, "tries"))});
    }
    _wrongGuessesMs.clear();
    for (const auto &[email, times] : part("guesses", none).items()) {
        if (!times.is_array()) continue;
        // Times that are no integers are left out. An entry that ends up empty is removed by the
        // next sweep.
        std::vector<qint64> &kept = _wrongGuessesMs[QString::fromStdString(email)];
        for (const Json &time : times) {
            if (time.is_number_integer()) kept.push_back(time.get<qint64>());
        }
    }
    const auto serial = state.find("serial");
    _serial = serial != state.end() && serial->is_number_integer() ? serial->get<int>() : 0;
    // What was just loaded is no change to pass on, and marks from before belong to records that
    // were replaced.
    _dirty.clear();
    // What ended while the state was away is looked for at the next change.
    _lastSweepMs = 0;
}

// The whole state as single rows, in the form changed passes on, for a store that starts empty.
// restoreRows reads them back.
std::vector<RestTables::Change> SignInService::rows() const {
    std::vector<RestTables::Change> out;
    for (const User &user : _users) out.push_back({QStringLiteral("users"), user.id, userRow(user)});
    for (const auto &[token, each] : _accessTokens) out.push_back({QStringLiteral("access"), token, accessRow(each)});
    for (const auto &[token, each] : _refreshTokens) out.push_back({QStringLiteral("refresh"), token, refreshRow(each)});
    for (const SentCode &code : _codes) out.push_back({QStringLiteral("codes"), code.id, codeRow(code)});
    for (const auto &[key, times] : _wrongGuessesMs) out.push_back({QStringLiteral("guesses"), key, Json(times)});
    out.push_back({QStringLiteral("serial"), QStringLiteral("serial"), _serial});
    return out;
}

void SignInService::restoreRows(const std::vector<RestTables::Change> &rows) {
    Json state{{"users", Json::array()}, {"access", Json::object()}, {"refresh", Json::object()},
               {"codes", Json::array()}, {"guesses", Json::object()}, {"serial", 0}};
    // The shape prepared for a kind decides where its row goes: appended to a list, set under its
    // key in an object, or, for the serial, put in place of the 0. Rows of a kind not prepared
    // above are skipped, and kinds without rows stay empty.
    for (const RestTables::Change &row : rows) {
        const std::string kind = row.table.toStdString();
        if (!state.contains(kind)) continue;
        Json &part = state[kind];
        if (part.is_array()) {
            part.push_back(row.row);
        } else if (part.is_object()) {
            part[row.key.toStdString()] = row.row;
        } else {
            part = row.row;
        }
    }
    restore(state);
}

HttpResponse SignInService::route(const HttpRequest &request) {
    // Asked before the path, so a request without the right key is not told whether a route
    // exists.
    if (request.header("apikey") != BackendServer::kKey) {
        return HttpResponse::json(401, {{"message", "Invalid API key"}});
    }
    // Cuts off the prefix but keeps the slash: "/auth/v1/token" becomes "/token". A known path
    // with another method falls through to the 404.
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

// Makes a code and sends it; a returned answer means that nothing was sent and nothing changed.
// Callers therefore ask for the mail before they change a user.
std::optional<HttpResponse> SignInService::mail(const QString &email, const QString &type, const QString &redirectTo) {
    const QString address = email.trimmed().toLower();
    const qint64 now = nowMs();
    const auto last = _lastMailMs.find(address);
    // The wait goes by address, not by type: with an interval of 60, a recovery mail 20 seconds
    // after a sign-up mail is refused. An interval of 0 turns the wait off. The message names the
    // whole interval, not the time left.
    if (_emailInterval > 0 && last != _lastMailMs.end() && now - last->second < qint64(_emailInterval) * 1000) {
        return refusal(429, "over_email_send_rate_limit",
                       QStringLiteral("For security purposes, you can only request this after %1 seconds.")
                           .arg(_emailInterval));
    }
    _lastMailMs[address] = now;
    // Only the newest code of a type is good.
    for (SentCode &code : _codes) {
        if (code.email != address || code.type != type || code.used) continue;
        // Voided and not erased: a used code is passed over by verify and goes with a later sweep.
        code.used = true;
        touch("codes", code.id);
    }
    const QString code = sixDigits();
    // The digest is kept for verify, while the plain code goes only into the mail. The count of
    // wrong tries is left to its default.
    _codes.push_back({newId(), address, type, digest(code), now + kCodeLifetimeMs, false});
    touch("codes", _codes.back().id);
    const Mail sent{address, type, code, redirectTo};
    if (_backend.keepsRecords()) _mailbox.push_back(sent);
    if (_mailListener) _mailListener(sent);
    return std::nullopt;
}

Json SignInService::userJson(const User &user) {
    Json identities = Json::array();
    // Each user has a single identity, by email, so the user's own id serves for all three ids.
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

// Makes an access and a refresh token for a user and records both. The plain tokens exist only in
// the returned answer, since the maps hold their digests, so the answer cannot be built again
// later.
Json SignInService::session(const User &user) {
    // Stored with the state, so the numbering goes on after a restart. It also orders refresh
    // tokens issued within the same millisecond.
    ++_serial;
    touch("serial", QStringLiteral("serial"));
    const QString access = QStringLiteral("access-%1-%2").arg(_serial).arg(newId());
    const QString refresh = QStringLiteral("refresh-%1-%2").arg(_serial).arg(newId());
    // Whole seconds, as the answer gives them: at 5900 ms with a lifetime of 60 the token ends at
    // second 65, kept as 65000 ms. The rounding shortens the lifetime by less than a second.
    const qint64 expiresAt = nowMs() / 1000 + _tokenLifetime;
    _accessTokens[digest(access)] = {user.id, expiresAt * 1000};
    touch("access", digest(access));
    const QString key = digest(refresh);
    // The token's own key is its family: a sign-in starts a new one. After a refresh,
    // refreshedSession puts the older family in its place.
    _refreshTokens[key] = {user.id, nowMs(), _serial, false, 0, {}, key, false, 0};
    touch("refresh", key);
    // After the new token is recorded, so that it counts towards the cap and an older session
    // makes room.
    endSessionsPastTheCap(user.id);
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
    // Refused before anything is looked up or stored. The text after the trimming is what is
    // checked and kept.
    if (!email.contains(QLatin1Char('@')) || rest::holdsNul(email)) {
        return refusal(400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
    }
    if (password.size() < _minPasswordLength) {
        return weakPassword(_minPasswordLength);
    }
    const bool hasData = body.is_object() && body.contains("data") && body["data"].is_object();
    // Data that is missing or no object becomes an empty object, so the metadata of a user signed
    // up here can be merged into later.
    const Json data = hasData ? body["data"] : Json::object();
    // The service keeps the user's data in the database, whose texts cannot hold U+0000.
    if (rest::holdsNul(data)) return refusal(500, "unexpected_failure", QStringLiteral("Database error saving new user"));
    const QString redirectTo = queryValue(request, QStringLiteral("redirect_to"));
    if (User *existing = find(email)) {
        if (!_confirmationRequired) {
            return refusal(422, "user_already_exists", QStringLiteral("User already registered"));
        }
        if (existing->confirmed) {
            // The service does not tell who has an account: a made-up user without identities.
            User ghost;
            // The ghost is not added to the users and no mail goes out. Its id is made up for this
            // answer, so it leads nowhere.
            ghost.id = newId();
            ghost.email = email;
            ghost.metadata = data;
            Json answer = userJson(ghost);
            answer["identities"] = Json::array();
            return HttpResponse::json(200, answer);
        }
        // An account not confirmed yet may be signed up for again, and the newest password and
        // data win. The mail comes first: when it is refused for coming too soon, the earlier
        // password and data stay.
        if (auto limited = mail(email, QStringLiteral("signup"), redirectTo)) return *limited;
        setPassword(*existing, password);
        existing->metadata = data;
        touch("users", existing->id);
        return HttpResponse::json(200, userJson(*existing));
    }
    User user;
    user.id = newId();
    user.email = email;
    setPassword(user, password);
    user.metadata = data;
    user.confirmed = !_confirmationRequired;
    if (_confirmationRequired) {
        // Mailed before the user is added, so a refused mail leaves no account behind.
        if (auto limited = mail(email, QStringLiteral("signup"), redirectTo)) return *limited;
        _users.push_back(user);
        touch("users", user.id);
        addProfile(user);
        return HttpResponse::json(200, userJson(user));
    }
    _users.push_back(user);
    touch("users", user.id);
    addProfile(user);
    // The account needs no confirmation here, so the answer is a session and not just the user.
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
        // Asked before the password is checked, or the answer would still tell a right guess from
        // a wrong one.
        if (guessesExhausted(email, request)) return tooManyGuesses();
        const User *user = find(email);
        if (user == nullptr || !passwordMatches(*user, textOf(body, "password"))) {
            wrongGuess(email, request);
            return refusal(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
        }
        // Checked after the password, so only someone who knows it learns that the account waits
        // for confirmation. It does not count as a wrong guess.
        if (!user->confirmed) return refusal(400, "email_not_confirmed", QStringLiteral("Email not confirmed"));
        return HttpResponse::json(200, session(*user));
    }
    if (grant == QLatin1String("refresh_token")) return refresh(textOf(body, "refresh_token"));
    return refusal(400, "validation_failed", QStringLiteral("Unsupported grant type"));
}

// Makes the session that follows a presented refresh token and links the two: the old one names
// its child, the new one joins the family. The old token must be marked used before the call,
// because session may erase unused tokens past the cap, and the lookup of replaced would then
// throw.
Json SignInService::refreshedSession(const User &user, const QString &replaced) {
    Json made = session(user);
    const QString key = digest(QString::fromStdString(made["refresh_token"].get<std::string>()));
    RefreshToken &old = _refreshTokens.at(replaced);
    old.child = key;
    // session has marked the new token already. Its row is read only when the changes are passed
    // on, so the family set here is stored too.
    _refreshTokens.at(key).family = old.family;
    touch("refresh", replaced);
    return made;
}

// Trades a refresh token for a new session. Say A is traded for B and the answer is lost: A
// presented again in time ends B and gives C, which becomes A's child. Had B been used by then, A
// would end the whole family instead.
HttpResponse SignInService::refresh(const QString &token) {
    const QString key = digest(token);
    const auto found = _refreshTokens.find(key);
    // A revoked token gets the same answer as one that was never issued.
    if (found == _refreshTokens.end() || found->second.revoked) return refreshTokenNotFound();
    const User *user = byId(found->second.userId);
    if (user == nullptr) return refusal(404, "user_not_found", QStringLiteral("User not found"));
    const qint64 now = nowMs();
    // A reference into a std::map, which stays good while session adds the new token.
    RefreshToken &presented = found->second;
    if (!presented.used) {
        presented.used = true;
        presented.usedAtMs = now;
        touch("refresh", key);
        return HttpResponse::json(200, refreshedSession(*user, key));
    }
    // Used already. Shortly after, and while its replacement has never been used, the answer
    // that carried the replacement was lost: the client may have the session again, and the
    // replacement it never saw ends. Anything else is a stolen token: the whole session ends.
    const auto replacement = _refreshTokens.find(presented.child);
    // The replacement may be gone from the map, dropped past the cap or by the sweep; that counts
    // as seen, and the family ends.
    const bool unseen = replacement != _refreshTokens.end() && !replacement->second.used && !replacement->second.revoked;
    // The time of the first use is not moved by a repeat, so repeating does not stretch the
    // window.
    if (unseen && now - presented.usedAtMs < kRefreshReuseMs) {
        replacement->second.revoked = true;
        replacement->second.revokedAtMs = now;
        touch("refresh", replacement->first);
        return HttpResponse::json(200, refreshedSession(*user, key));
    }
    revokeFamily(key);
    return refusal(400, "refresh_token_already_used", QStringLiteral("Invalid Refresh Token: Already Used"));
}

void SignInService::endSessionsPastTheCap(const QString &userId) {
    // The user's live refresh tokens, one per session, oldest first.
    std::vector<std::map<QString, RefreshToken>::iterator> live;
    for (auto each = _refreshTokens.begin(); each != _refreshTokens.end(); ++each) {
        if (each->second.userId == userId && !each->second.used && !each->second.revoked) live.push_back(each);
    }
    // Also keeps the subtraction below from going under zero, since the sizes are unsigned.
    if (live.size() <= std::size_t(kLiveSessionsPerUser)) return;
    const auto past = live.begin() + std::ptrdiff_t(live.size() - std::size_t(kLiveSessionsPerUser));
    // Puts the oldest in front without sorting the rest. Were the cap 3 with 5 live tokens, past
    // would stand at index 2, and the two before it would go.
    std::nth_element(live.begin(), past, live.end(), [](const auto &a, const auto &b) {
        return std::tie(a->second.issuedAtMs, a->second.serial) < std::tie(b->second.issuedAtMs, b->second.serial);
    });
    for (auto each = live.begin(); each != past; ++each) {
        // Marked first, since the key goes with the entry. Erasing from a std::map leaves the
        // other iterators in the list valid.
        touch("refresh", (*each)->first);
        _refreshTokens.erase(*each);
    }
}

void SignInService::revokeFamily(const QString &token) {
    // The token must be in the map, or the lookup throws; refresh calls this with a key it has
    // just found.
    const QString family = _refreshTokens.at(token).family;
    for (auto &[key, each] : _refreshTokens) {
        // A token revoked earlier keeps its first time, so a repeated call does not make it stay
        // longer.
        if (each.family != family || each.revoked) continue;
        each.revoked = true;
        each.revokedAtMs = nowMs();
        touch("refresh", key);
    }
}

// Drops the times that have left the window before counting, so the stop ends by itself: once
// enough of the guesses are old, the count is below the limit again. A client at another peer has
// a count of its own.
bool SignInService::guessesExhausted(const QString &email, const HttpRequest &request) {
    const auto found = _wrongGuessesMs.find(guessKey(email, request));
    if (found == _wrongGuessesMs.end()) return false;
    const qint64 since = nowMs() - kGuessWindowMs;
    if (std::erase_if(found->second, [since](qint64 at) { return at <= since; }) > 0) touch("guesses", found->first);
    if (found->second.empty()) {
        _wrongGuessesMs.erase(found);
        return false;
    }
    return int(found->second.size()) >= kGuessesPerAddress;
}

void SignInService::wrongGuess(const QString &email, const HttpRequest &request) {
    const QString key = guessKey(email, request);
    _wrongGuessesMs[key].push_back(nowMs());
    touch("guesses", key);
    changed();
}

void SignInService::wrongCode(const QString &email, const QString &type, const HttpRequest &request) {
    for (SentCode &sent : _codes) {
        // The attempt does not say which code it was meant for, so it counts against each open
        // code of that address and type. The try that reaches the limit voids the code itself.
        if (sent.email != email || sent.type != type || sent.used) continue;
        if (++sent.wrongTries >= kTriesPerCode) sent.used = true;
        touch("codes", sent.id);
    }
    wrongGuess(email, request);
}

// Trades a mailed code for a session. Address, type and digest must all fit one unused code, so a
// recovery code does not pass as a sign-up code.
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
        // An unknown address ends up as a wrong code: counted the same and answered the same.
        if (user == nullptr) break;
        if (sent.email != email || sent.type != type || sent.code != digest(code) || sent.used) continue;
        // The right code that came too late is not counted as a wrong guess.
        if (nowMs() >= sent.expiresAtMs) return invalidCode();
        sent.used = true;
        touch("codes", sent.id);
        // Asked before the flag is set in the next line, or it would be false each time. A
        // recovery code opens a session but does not confirm the address.
        const bool confirming = type == QLatin1String("signup") && !user->confirmed;
        if (type == QLatin1String("signup")) user->confirmed = true;
        touch("users", user->id);
        const Json made = session(*user);
        // Called once the session is recorded, and only for the change to confirmed, not for a
        // later sign-up code of a confirmed user.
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
    // An unknown address and a confirmed one get no mail but the same empty answer as one that was
    // sent a mail.
    if (user != nullptr && !user->confirmed) {
        const QString redirectTo = queryValue(request, QStringLiteral("redirect_to"));
        if (auto limited = mail(user->email, QStringLiteral("signup"), redirectTo)) return *limited;
    }
    return HttpResponse::json(200, Json::object());
}

// Unlike resend, a mail goes out to unconfirmed accounts too. An unknown address gets the same
// empty answer.
HttpResponse SignInService::recover(const HttpRequest &request) {
    const User *user = find(textOf(request.json(), "email"));
    if (user != nullptr) {
        if (auto limited = mail(user->email, QStringLiteral("recovery"), {})) return *limited;
    }
    return HttpResponse::json(200, Json::object());
}

// The user of the request's access token, or no user and the answer to give in refused, which is
// left alone on success. Without the header the token is empty, matches no record and is refused
// as unknown.
std::optional<QString> SignInService::bearerUser(const HttpRequest &request, HttpResponse &refused) const {
    const QByteArray authorization = request.header("Authorization");
    const QString token = QString::fromUtf8(authorization.mid(7));
    const auto known = _accessTokens.find(digest(token));
    // Asked before the expiry, so a token that is both signed out and expired is answered as
    // signed out.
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
        const bool hasData = body.is_object() && body.contains("data") && body["data"].is_object();
        // The service keeps the data in the database, whose texts cannot hold U+0000: the whole
        // change fails there.
        if (hasData && rest::holdsNul(body["data"])) return refusal(500, "unexpected_failure", QStringLiteral("Error updating user"));
        // A password that is there but no text reads as empty and is measured like any other.
        // Being too short ends the request before the password or the data is touched.
        if (body.is_object() && body.contains("password")) {
            const QString password = textOf(body, "password");
            if (password.size() < _minPasswordLength) {
                return weakPassword(_minPasswordLength);
            }
            setPassword(*user, password);
        }
        if (hasData) {
            // Merged by top-level key: {a: 1, b: 2} with {b: 3} sent becomes {a: 1, b: 3}. A key
            // left out stays, and one sent as null is kept with the value null.
            for (const auto &[key, value] : body["data"].items()) user->metadata[key] = value;
        }
        touch("users", user->id);
    }
    return HttpResponse::json(200, userJson(*user));
}

// Ends all sessions of the user, not just the one that asked. The access tokens stay on record
// with their flag, so that bearerUser can answer that the session is gone.
HttpResponse SignInService::logout(const HttpRequest &request) {
    HttpResponse refused;
    const std::optional<QString> userId = bearerUser(request, refused);
    if (!userId) return refused;
    for (auto &[token, access] : _accessTokens) {
        if (access.userId != *userId || access.signedOut) continue;
        access.signedOut = true;
        touch("access", token);
    }
    for (auto &[token, refresh] : _refreshTokens) {
        // Already revoked tokens keep their time, as in revokeFamily. From here on refresh treats
        // the others as not found.
        if (refresh.userId != *userId || refresh.revoked) continue;
        refresh.revoked = true;
        refresh.revokedAtMs = nowMs();
        touch("refresh", token);
    }
    return HttpResponse::empty(204);
}

} // namespace tesmaro::test
