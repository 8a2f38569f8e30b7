/*
 * Registers the invite_member and resend_invite calls on the backend and a listener on the sign-in
 * service, which together bring people into a company. An invitation to a confirmed account
 * becomes a membership at once; another address gets a waiting row in `invitations`, which the
 * listener turns into a membership once that address is confirmed. Both calls check the caller
 * first and count a mail in `invitation_mails` before sending it. The state they share lies in the
 * backend's tables, where invitation addresses are kept trimmed and in lower case because they are
 * compared exactly.
 */
#include "server/local/team_procedures.h"

#include "app/build_settings.h"
#include "server/local/company_roles.h"
#include "server/local/handled_requests.h"
#include "server/local/procedure_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"
#include "server/local/sign_in_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace tesmaro::test {
namespace {

// A missing key, a null and a value of another type all read as the empty string, so callers need
// no type check of their own.
QString teamText(const Json &row, const char *key) {
    const Json value = row.value(key, Json());
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QString teamCompanyName(const RestTables &tables, const Json &company) {
    const std::vector<Json> rows = tables.rowsWhere(QStringLiteral("companies"), QStringLiteral("id"), company);
    return rows.empty() ? QString() : teamText(rows[0], "name");
}

// Where an invited person signs up: the web-app address with the sign-up form and the address.
QString teamSignUpLink(const QString &email) {
    // Trailing slashes go because the return line adds its own "/?"; a base that ends in two of
    // them loses both.
    QString base = BuildSettings::webAppUrl();
    while (base.endsWith(u'/')) base.chop(1);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("signup"), QStringLiteral("1"));
    // Encoded before it enters the query because QUrlQuery leaves a plus sign as it is and form
    // decoders read that as a space: "a+b" has to travel as "a%2Bb".
    query.addQueryItem(QStringLiteral("email"), QString::fromUtf8(QUrl::toPercentEncoding(email)));
    return base + QStringLiteral("/?") + query.toString(QUrl::FullyEncoded);
}

bool teamInvitationMail(MailOut &mail, const QString &email, const QString &company, const QString &role) {
    // The two-argument arg() fills both places in one pass, so a company name that itself contains
    // "%2" is not replaced by the role.
    return mail.send({email,
                      QStringLiteral("Invitation to %1").arg(company),
                      {QStringLiteral("%1 invites you to work with them in Tesmaro. Your role: %2.").arg(company, roles::roleName(role)),
                       QStringLiteral("Sign up with this address and you join the company right away: %1").arg(teamSignUpLink(email))}});
}

// Invitation e-mails since the start of today (UTC) whose column holds the value.
int invitationMailsToday(const RestTables &tables, const char *column, const Json &value) {
    // The date as yyyy-MM-dd is compared with the start of created_at, so that column has to be
    // text beginning with the UTC date. The count starts again at midnight UTC, not 24 hours after
    // the first mail.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    int count = 0;
    for (const Json &row : tables.rowsWhere(QStringLiteral("invitation_mails"), QString::fromLatin1(column), value)) {
        if (teamText(row, "created_at").startsWith(today)) ++count;
    }
    return count;
}

// Counts an invitation e-mail of the company from the caller to the address against the daily
// limits, or refuses it.
void countInvitationMail(RestTables &tables, const Json &company, const QString &caller, const QString &recipient) {
    // Builds the refusal without throwing it; the last argument names which of the three limits
    // was met.
    const auto refuse = [](const char *limit) {
        return RestRefusal(QString::fromLatin1(TeamProcedures::kLimitCode),
                           QStringLiteral("the daily limit of invitation e-mails is reached"), limit);
    };
    // Tested before the new row is added: with a limit of 3, the third mail finds 2 rows and
    // passes, and the fourth finds 3 and is refused.
    if (invitationMailsToday(tables, "company_id", company) >= TeamProcedures::kMailsPerCompany) throw refuse("company");
    if (invitationMailsToday(tables, "sent_by", Json(caller.toStdString())) >= TeamProcedures::kMailsPerUser) throw refuse("user");
    if (invitationMailsToday(tables, "recipient", Json(recipient.toStdString())) >= TeamProcedures::kMailsPerAddress) {
        throw refuse("address");
    }
    // Written before the mail goes out, so an invite_member mail that fails to send still uses up
    // one of the day's count. created_at is not given here, and the count depends on the table
    // filling it.
    tables.insert(QStringLiteral("invitation_mails"),
                  Json{{"company_id", company}, {"sent_by", caller.toStdString()}, {"recipient", recipient.toStdString()}});
}

} // namespace

TeamProcedures::TeamProcedures(BackendServer &backend, SignInService &auth, MailOut &mail) {
    // The handlers copy these pointers and run long after the constructor returns, so all three
    // objects have to outlive the last call.
    BackendServer *const server = &backend;
    SignInService *const users = &auth;
    MailOut *const out = &mail;
    backend.onRpc(
        QStringLiteral("invite_member"),
        [server, users, out](const Json &params, const HttpRequest &request) {
            RestTables &tables = server->tables();
            const std::optional<QString> user = server->userOf(request);
            if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
            // Looked up before any other check: a retry of a request that already added the member
            // would otherwise be refused as a duplicate membership instead of getting its first
            // answer again.
            if (std::optional<Json> earlier = HandledRequests::earlier(tables, params, *user, QStringLiteral("invite_member"))) {
                return *earlier;
            }
            const Json company = RestTables::cast(ColumnType::Uuid, params.value("p_company", Json()));
            // Stays empty when the cast value is no string, such as null; the role check below
            // then gets an empty company id.
            const QString companyId = company.is_string() ? QString::fromStdString(company.get<std::string>()) : QString();
            const QString caller = ProcedureRoles::require(*server, request, QStringLiteral("invite_member"), companyId);
            static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
            // Normalized here because the stored invitation is later matched by plain equality,
            // both on a repeated invite and when the account is confirmed.
            const QString email = teamText(params, "p_email").trimmed().toLower();
            // At most as many characters (not UTF-16 units) as an address can have.
            if (rest::textLength(email.toStdString()) > std::size_t(textLimits::kEmail) || !address.match(email).hasMatch()) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("not an e-mail address"));
            }
            const QString role = teamText(params, "p_role");
            if (!roles::kAssignableRoles.contains(role)) throw RestRefusal(QStringLiteral("22023"), QStringLiteral("not a role one can invite to"));
            const QString name = teamCompanyName(tables, company);

            const std::optional<QString> existing = users->userIdOf(email);
            // An account that exists but is not confirmed takes the invitation path below; its
            // membership then waits until the listener hears of the confirmation.
            if (existing && users->isConfirmed(email)) {
                for (const Json &member : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(existing->toStdString()))) {
                    // Any membership row of the company refuses the invite, whatever its is_active
                    // says. This comes before the mail is counted, so the refusal uses up none of
                    // the daily limit.
                    if (member.value("company_id", Json()) == company) {
                        throw RestRefusal(QStringLiteral("23505"), QStringLiteral("already a member of this company"));
                    }
                }
                countInvitationMail(tables, company, caller, email);
                tables.insert(QStringLiteral("memberships"), Json{{"company_id", company},
                                                                  {"user_id", existing->toStdString()},
                                                                  {"role", role.toStdString()},
                                                                  {"is_active", true}});
                // The person added hears of it in the program too, whatever the e-mail does.
                tables.insert(QStringLiteral("notifications"),
                              Json{{"user_id", existing->toStdString()},
                                   {"company_id", company},
                                   {"kind", TeamProcedures::kAddedKind},
                                   {"title", QStringLiteral("You were added to %1").arg(name).toStdString()},
                                   {"body", QStringLiteral("%1 added you to its team. Your role: %2.").arg(name, roles::roleName(role)).toStdString()},
                                   {"data", {{"company_id", company}, {"company_name", name.toStdString()}, {"role", role.toStdString()}}}});
                // A failed send does not undo the membership or the notification; the caller
                // learns of it from "emailed" in the answer.
                const bool sent = out->send({email,
                                             QStringLiteral("You were added to %1").arg(name),
                                             {QStringLiteral("%1 added you to its team in Tesmaro. Your role: %2.").arg(name, roles::roleName(role)),
                                              QStringLiteral("Sign in with this address to start.")}});
                return HandledRequests::keep(tables, params, Json{{"joined", true}, {"emailed", sent}});
            }

            // Counted before the invitation is touched, so a reached limit neither creates a row
            // nor changes the role of a waiting one.
            countInvitationMail(tables, company, caller, email);
            // One waiting invitation per company and address: a repeat changes its role only.
            std::optional<Json> waiting;
            for (const Json &row : tables.rowsWhere(QStringLiteral("invitations"), QStringLiteral("company_id"), company)) {
                // Accepted invitations are passed over: someone who joined once and is no longer a
                // member gets a new row, and the old one stays as it was.
                if (teamText(row, "email") == email && row.value("accepted_at", Json()).is_null()) waiting = row;
            }
            if (waiting) {
                // invited_by keeps the first inviter, and the row keeps its id, so a resend_invite
                // that names it still finds it.
                tables.update(QStringLiteral("invitations"), QStringLiteral("id"), (*waiting)["id"], Json{{"role", role.toStdString()}});
            } else {
                tables.insert(QStringLiteral("invitations"), Json{{"company_id", company},
                                                                  {"email", email.toStdString()},
                                                                  {"role", role.toStdString()},
                                                                  {"invited_by", caller.toStdString()}});
            }
            const bool sent = teamInvitationMail(*out, email, name, role);
            return HandledRequests::keep(tables, params, Json{{"joined", false}, {"emailed", sent}});
        },
        QStringList{"p_request", "p_company", "p_email", "p_role"});

    backend.onRpc(
        QStringLiteral("resend_invite"),
        [server, out](const Json &params, const HttpRequest &request) {
            RestTables &tables = server->tables();
            const std::optional<QString> user = server->userOf(request);
            if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
            // A repeated request ends here and sends no second mail.
            if (HandledRequests::earlier(tables, params, *user, QStringLiteral("resend_invite"))) return RestTables::voidResult();
            const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_invite", Json()));
            const std::vector<Json> found = tables.rowsWhere(QStringLiteral("invitations"), QStringLiteral("id"), id);
            // One taken up, or another company's, is as missing as one that never was.
            const bool waiting = !found.empty() && found[0].value("accepted_at", Json()).is_null();
            // A null row stands for "no such invitation" and has to make this call throw the given
            // refusal, since `found` may be empty and its first element is read right after.
            ProcedureRoles::require(*server, request, QStringLiteral("resend_invite"), waiting ? &found[0] : nullptr,
                                    RestRefusal(QStringLiteral("P0002"), QStringLiteral("invitation not found")));
            const Json &invitation = found[0];
            // Counts against the person who resends, not the one in invited_by, and shares the
            // daily limits with invite_member.
            countInvitationMail(tables, invitation["company_id"], *user, teamText(invitation, "email"));
            // Sending is all this call does, so a failure is an error here, while invite_member
            // only reports it as "emailed": false.
            if (!teamInvitationMail(*out, teamText(invitation, "email"), teamCompanyName(tables, invitation["company_id"]),
                                    teamText(invitation, "role"))) {
                throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("the e-mail could not be sent"));
            }
            return RestTables::voidResult();
        },
        QStringList{"p_request", "p_invite"});

    // A new account takes up the invitations waiting for its address.
    auth.setConfirmedListener([server](const QString &userId, const QString &email) {
        RestTables &tables = server->tables();
        const QString wanted = email.trimmed().toLower();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // Goes through the invitations of all companies: an address invited by two of them gets
        // two memberships from one confirmation.
        for (const Json &invitation : tables.rows(QStringLiteral("invitations"))) {
            if (teamText(invitation, "email") != wanted || !invitation.value("accepted_at", Json()).is_null()) continue;
            bool member = false;
            // Read afresh for each invitation, so a membership added earlier in this loop counts
            // and a second invitation from the same company adds no duplicate.
            for (const Json &row : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(userId.toStdString()))) {
                member = member || row.value("company_id", Json()) == invitation["company_id"];
            }
            if (!member) {
                tables.insert(QStringLiteral("memberships"), Json{{"company_id", invitation["company_id"]},
                                                                  {"user_id", userId.toStdString()},
                                                                  {"role", invitation["role"]},
                                                                  {"is_active", true}});
            }
            // Stamped even when the person was a member already; left null, the invitation would
            // go on counting as waiting and could still be resent.
            tables.update(QStringLiteral("invitations"), QStringLiteral("id"), invitation["id"], Json{{"accepted_at", now.toStdString()}});
        }
    });
}

} // namespace tesmaro::test
