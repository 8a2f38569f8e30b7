/*
 * Registers three procedures on the local backend that work on payloads kept in memory by token.
 * Each call is recorded first, then its quote is looked up and, where the procedure allows it,
 * changed in place, so later calls and payload() see the new status. The handlers and the
 * FakePortal share one state, which lives as long as any of them.
 */
#include "tests/support/fake_portal.h"

#include "server/local/rest_refusal.h"

#include <QDate>
#include <QDateTime>

namespace tesmaro::test {
namespace {

// Null and other non-text values read as empty text, so a field holding null is treated like a
// missing one instead of throwing.
std::string portalText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Judges the status alone; the validity day is a separate question, answered by
// portalPastValidity.
bool portalOpen(const Json &quote) {
    const std::string status = portalText(quote.value("status", Json()));
    return status == "sent" || status == "viewed";
}

// The last valid day still counts: with "2026-03-01T00:00:00Z" only the first ten characters are
// read, so the quote is valid on 1 March and past on 2 March. A missing or unreadable date never
// runs out.
bool portalPastValidity(const Json &quote) {
    const std::string until = portalText(quote.value("valid_until", Json()));
    if (until.empty()) return false;
    const QDate day = QDate::fromString(QString::fromStdString(until).left(10), Qt::ISODate);
    return day.isValid() && day < QDate::currentDate();
}

} // namespace

FakePortal::FakePortal(BackendServer &backend) {
    const auto record = [state = _state](const char *name) {
        return [state, name](const Json &params, const HttpRequest &request) {
            QByteArray bearer = request.header("Authorization");
            if (bearer.startsWith("Bearer ")) bearer = bearer.mid(7);
            // Noted before the lookup, so calls with an unknown token or a refused outcome appear
            // in calls() as well.
            state->calls.push_back({name, params, bearer});
            const std::string token = portalText(params.value("p_token", Json()));
            const auto found = state->quotes.find(token);
            // The pointer leads into the map itself, which is what lets the procedures change the
            // stored quote; it is null for an unknown token.
            return found == state->quotes.end() ? nullptr : &found->second;
        };
    };
    backend.onRpc(QStringLiteral("portal_quote"), [note = record("portal_quote")](const Json &params, const HttpRequest &request) {
        Json *payload = note(params, request);
        if (payload == nullptr) return Json();
        Json &quote = (*payload)["quote"];
        if (portalText(quote.value("status", Json())) == "sent") quote["status"] = "viewed";
        return *payload;
    }, QStringList{"p_token"});
    backend.onRpc(QStringLiteral("portal_decline"), [note = record("portal_decline")](const Json &params, const HttpRequest &request) {
        Json *payload = note(params, request);
        if (payload == nullptr || !portalOpen((*payload)["quote"])) {
            throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("The quote cannot be declined"));
        }
        Json &quote = (*payload)["quote"];
        quote["status"] = "rejected";
        quote["rejected_reason"] = params.value("p_reason", Json(""));
        // Returns nothing: answered 204 without a body, as the hosted backend answers it.
        return RestTables::voidResult();
    }, QStringList{"p_token", "p_reason"});
    backend.onRpc(QStringLiteral("portal_accept"), [note = record("portal_accept")](const Json &params, const HttpRequest &request) {
        Json *payload = note(params, request);
        if (payload == nullptr) return Json{{"ok", false}, {"code", "not_found"}};
        Json &quote = (*payload)["quote"];
        // Tested before the open check, so a "sent" quote past its day answers "expired" while its
        // stored status stays as it was. An "accepted" quote past its day falls through to
        // "not_open".
        if (portalText(quote.value("status", Json())) == "expired" || (portalOpen(quote) && portalPastValidity(quote))) {
            return Json{{"ok", false}, {"code", "expired"}};
        }
        if (!portalOpen(quote)) return Json{{"ok", false}, {"code", "not_open"}};
        const std::string name = portalText(params.value("p_name", Json()));
        const std::string signature = portalText(params.value("p_signature", Json()));
        // Decoding skips characters outside the Base64 alphabet, so a signature is refused only
        // when no byte is left of it.
        if (name.empty() || QByteArray::fromBase64(QByteArray::fromStdString(signature)).isEmpty()) {
            return Json{{"ok", false}, {"code", "invalid"}};
        }
        quote["status"] = "accepted";
        quote["accepted_name"] = name;
        quote["accepted_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        quote["signature_data"] = signature;
        return Json{{"ok", true}};
    }, QStringList{"p_token", "p_name", "p_signature"});
}

void FakePortal::add(Json payload) {
    const std::string token = portalText(payload["quote"].value("public_token", Json()));
    // Adding a payload with a token already present replaces the old one, along with whatever
    // status earlier calls gave it.
    _state->quotes.insert_or_assign(token, std::move(payload));
}

Json FakePortal::payload(const std::string &token) const {
    const auto found = _state->quotes.find(token);
    return found == _state->quotes.end() ? Json() : found->second;
}

std::vector<FakePortal::Call> FakePortal::callsOf(const std::string &name) const {
    std::vector<Call> out;
    for (const Call &call : _state->calls) {
        if (call.name == name) out.push_back(call);
    }
    return out;
}

} // namespace tesmaro::test
