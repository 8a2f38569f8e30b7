/*
 * Registers the operator's remote procedures on the local backend: two reports over all companies,
 * the detail of one company, a change of a company's status, and the sending of mails and pushes.
 * Each handler first lets `requireOperator` refuse other callers, then checks its parameters, and
 * only then reads or changes anything of the companies. The reports are computed anew from the
 * tables at each call, by collecting sums in maps keyed by id or day and joining them row by row.
 * The two sending procedures log what they sent in the shared `_state`, from which the overview
 * takes its list of messages.
 */
#include "server/local/admin_procedures.h"

#include "server/local/handled_requests.h"
#include "server/local/rest_refusal.h"
#include "server/local/sign_in_service.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

namespace tesmaro::test {
namespace {

// A missing key, a null and a value of another type all give the empty string, so the callers can
// use the result as a map key or compare it without testing the type.
std::string text(const Json &row, const char *key) {
    const Json value = row.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Turns the empty string that `text` or a map's default gives back into a JSON null, so that the
// answer tells an absent value from a text.
Json orNull(const std::string &value) { return value.empty() ? Json() : Json(value); }

// Only a JSON number counts; a missing amount, a null or a number written as text adds 0 to a sum.
double number(const Json &row, const char *key) {
    const Json value = row.value(key, Json());
    return value.is_number() ? value.get<double>() : 0.0;
}

// The operator who calls; anyone else is refused.
QString requireOperator(const SignInService &auth, const RestTables &tables, const HttpRequest &request) {
    // Both refusals carry the same code, so only the message tells a caller without a sign-in from
    // one who is signed in but is no operator.
    const std::optional<QString> user = auth.userOf(request);
    if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
    if (!tables.isOperator(*user)) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not an operator"));
    return *user;
}

// Rows of a company's table counted per company id.
std::map<std::string, int> countByCompany(const RestTables &tables, const QString &table) {
    // Companies without a row get no entry, so a reader must take a missing key as 0. Rows without
    // a company id gather under the empty key.
    std::map<std::string, int> counts;
    for (const Json &row : tables.rows(table)) ++counts[text(row, "company_id")];
    return counts;
}

// Compares the stamps as text, which gives the order in time only while they share one format and
// one offset. A row without a stamp counts as the oldest.
bool newerFirst(const Json &a, const Json &b) { return text(a, "created_at") > text(b, "created_at"); }

// The contact requests of the public web page, newest first.
Json contacts(const RestTables &tables) {
    std::vector<Json> rows = tables.rows(QStringLiteral("contact_requests"));
    // The stable sort keeps requests with equal stamps in the order of the table.
    std::stable_sort(rows.begin(), rows.end(), newerFirst);
    Json out = Json::array();
    for (const Json &row : rows) {
        out.push_back({{"name", row.value("name", Json())},
                       {"company", row.value("company", Json())},
                       {"email", row.value("email", Json())},
                       {"phone", row.value("phone", Json())},
                       {"kind", row.value("kind", Json())},
                       {"message", row.value("message", Json())},
                       {"created_at", row.value("created_at", Json())}});
    }
    return out;
}

// The AI readings' calls and cost per key (a user, a company or a day).
struct AiSpend {
    int calls = 0;
    double cost = 0;
};

// The day is the one in UTC: 2024-03-01T00:30:00+02:00 falls on 2024-02-29. A stamp without an
// offset is read as local time first, and an unreadable one gives an invalid date, which no day of
// a report matches.
QDate dayOf(const std::string &stamp) {
    return QDateTime::fromString(QString::fromStdString(stamp), Qt::ISODateWithMs).toUTC().date();
}

// Builds one row per company from sums gathered beforehand, so each table is walked a fixed number
// of times however many companies there are. It also lists the users who belong to no company and
// the contact requests.
Json overview(const SignInService &auth, const RestTables &tables) {
    std::map<std::string, std::string> emails;
    for (const Json &profile : tables.rows(QStringLiteral("profiles"))) emails[text(profile, "id")] = text(profile, "email");
    // These four maps are const, so the rows below must look up with `count` and `at`; the sums
    // that follow are not, and `[]` gives them a 0 for a company without rows.
    const auto quotes = countByCompany(tables, QStringLiteral("quotes"));
    const auto orders = countByCompany(tables, QStringLiteral("orders"));
    const auto invoices = countByCompany(tables, QStringLiteral("invoices"));
    const auto customers = countByCompany(tables, QStringLiteral("customers"));
    std::map<std::string, double> quoted, revenue;
    for (const Json &row : tables.rows(QStringLiteral("quotes"))) quoted[text(row, "company_id")] += number(row, "total");
    for (const Json &row : tables.rows(QStringLiteral("payments"))) revenue[text(row, "company_id")] += number(row, "amount");
    std::map<std::string, int> members;
    std::map<std::string, std::string> owners;
    std::set<std::string> withCompany;
    for (const Json &row : tables.rows(QStringLiteral("memberships"))) {
        // Only a stored true counts as active; a membership with the field missing or null is
        // passed over.
        if (row.value("is_active", Json()) != Json(true)) continue;
        ++members[text(row, "company_id")];
        withCompany.insert(text(row, "user_id"));
        // `emplace` keeps the first active owner in table order when a company has several. An
        // owner without a profile gives an empty address here, which becomes null in the answer.
        if (text(row, "role") == "owner") owners.emplace(text(row, "company_id"), emails[text(row, "user_id")]);
    }
    std::map<std::string, std::string> lastOpen;
    for (const Json &row : tables.rows(QStringLiteral("app_opens"))) {
        std::string &last = lastOpen[text(row, "company_id")];
        // A new entry starts as the empty string, which is less than any stamp, so the first open
        // always replaces it.
        last = std::max(last, text(row, "created_at"));
    }
    Json companies = Json::array();
    for (const Json &row : tables.rows(QStringLiteral("companies"))) {
        const std::string id = text(row, "id");
        // Both `last_sign_in` and `last_activity` are filled from the latest app open, and are
        // null for a company that was never opened.
        companies.push_back({{"id", id},
                             {"name", text(row, "name")},
                             {"owner_email", orNull(owners[id])},
                             {"city", row.value("city", Json())},
                             {"phone", row.value("phone", Json())},
                             {"created_at", row.value("created_at", Json())},
                             {"status", text(row, "status")},
                             {"quotes", quotes.count(id) ? quotes.at(id) : 0},
                             {"quoted", quoted[id]},
                             {"orders", orders.count(id) ? orders.at(id) : 0},
                             {"invoices", invoices.count(id) ? invoices.at(id) : 0},
                             {"customers", customers.count(id) ? customers.at(id) : 0},
                             {"revenue", revenue[id]},
                             {"members", members[id]},
                             {"devices", 0},
                             {"last_sign_in", orNull(lastOpen[id])},
                             {"last_activity", orNull(lastOpen[id])}});
    }
    Json stuck = Json::array();
    for (const Json &profile : tables.rows(QStringLiteral("profiles"))) {
        // A user whose memberships have all ended is listed here too, since `withCompany` holds
        // only those with an active one.
        if (withCompany.count(text(profile, "id")) != 0) continue;
        const QString email = QString::fromStdString(text(profile, "email"));
        stuck.push_back({{"email", email.toStdString()},
                         {"name", profile.value("full_name", Json())},
                         {"confirmed", !email.isEmpty() && auth.isConfirmed(email)},
                         {"created_at", profile.value("created_at", Json())}});
    }
    // The messages are left empty because the tables do not hold them; the handler of
    // `admin_overview` puts in the logged ones.
    return {{"companies", companies}, {"stuck", stuck}, {"contacts", contacts(tables)}, {"messages", Json::array()}};
}

// Reports on people and usage: every profile with its opens and AI cost, a series of 30 days, the
// latest opens, and the AI cost in total, for this month and per company. Several loops fill maps
// that later ones read, so their order matters.
Json insights(const SignInService &auth, const RestTables &tables) {
    std::map<std::string, std::string> companyNames;
    for (const Json &row : tables.rows(QStringLiteral("companies"))) companyNames[text(row, "id")] = text(row, "name");
    std::map<std::string, std::pair<std::string, std::string>> membership; // user → company, role
    for (const Json &row : tables.rows(QStringLiteral("memberships"))) {
        if (row.value("is_active", Json()) != Json(true)) continue;
        // A user with several active memberships is shown with the first one in table order, as
        // `emplace` does not replace an entry.
        membership.emplace(text(row, "user_id"), std::pair{text(row, "company_id"), text(row, "role")});
    }
    std::vector<Json> opens = tables.rows(QStringLiteral("app_opens"));
    // The order is used twice below: the first open met for a user is the latest, and the first
    // 200 rows are the newest.
    std::sort(opens.begin(), opens.end(), [](const Json &a, const Json &b) { return text(a, "created_at") > text(b, "created_at"); });
    std::map<std::string, int> openCounts;
    std::map<std::string, std::string> lastSeen;
    for (const Json &row : opens) {
        ++openCounts[text(row, "user_id")];
        // Keeps the first stamp only, which is the latest because `opens` is sorted newest first;
        // without that sort it would be an arbitrary open.
        lastSeen.emplace(text(row, "user_id"), text(row, "created_at"));
    }
    std::map<std::string, AiSpend> byUser;
    std::map<QDate, AiSpend> byDay;
    for (const Json &row : tables.rows(QStringLiteral("ai_usage"))) {
        // Books the same reading once under its user and once under its day. The two entries lie
        // in different maps, and a map's entries stay in place when others are added, so both
        // pointers hold.
        for (AiSpend *spend : {&byUser[text(row, "user_id")], &byDay[dayOf(text(row, "created_at"))]}) {
            ++spend->calls;
            spend->cost += number(row, "cost_usd");
        }
    }
    std::map<std::string, std::string> emails;
    Json people = Json::array();
    const QDate today = QDateTime::currentDateTimeUtc().date();
    std::map<QDate, int> signedUp;
    for (const Json &profile : tables.rows(QStringLiteral("profiles"))) {
        const std::string id = text(profile, "id");
        const QString email = QString::fromStdString(text(profile, "email"));
        // Filled for the list of latest opens further down, which names its users by address and
        // so must come after this loop.
        emails[id] = email.toStdString();
        ++signedUp[dayOf(text(profile, "created_at"))];
        const auto member = membership.find(id);
        people.push_back({{"name", profile.value("full_name", Json())},
                          {"email", email.toStdString()},
                          {"confirmed", !email.isEmpty() && auth.isConfirmed(email)},
                          {"company", member != membership.end() ? orNull(companyNames[member->second.first]) : Json()},
                          {"role", member != membership.end() ? orNull(member->second.second) : Json()},
                          {"opens", openCounts[id]},
                          {"devices", Json()},
                          {"ai_calls", byUser[id].calls},
                          {"ai_cost", byUser[id].cost},
                          {"last_seen", orNull(lastSeen[id])}});
    }
    // A set per day, so that a user who opens the app five times on one day counts as one active
    // user.
    std::map<QDate, std::set<std::string>> activeOn;
    for (const Json &row : opens) activeOn[dayOf(text(row, "created_at"))].insert(text(row, "user_id"));
    Json signups = Json::array();
    // Counts down from 29 to 0, so the series has 30 days, oldest first, and ends with today: on
    // 30 June it starts at 1 June. A day without any rows still gets its entry, with zeros from
    // the maps' defaults.
    for (int back = 29; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        signups.push_back({{"day", day.toString(Qt::ISODate).toStdString()},
                           {"users", signedUp[day]},
                           {"active", int(activeOn[day].size())},
                           {"ai", byDay[day].cost}});
    }
    Json latest = Json::array();
    // Cuts the answer at the 200 newest opens; the counts per user above still cover all of them.
    for (std::size_t i = 0; i < opens.size() && i < 200; ++i) {
        const Json &row = opens[i];
        latest.push_back({{"email", emails[text(row, "user_id")]},
                          {"company", orNull(companyNames[text(row, "company_id")])},
                          {"platform", text(row, "platform")},
                          {"user_agent", text(row, "user_agent")},
                          {"created_at", text(row, "created_at")}});
    }
    struct CompanySpend {
        AiSpend spend;
        std::string last;
    };
    std::map<std::string, CompanySpend> reads; // by company id, as the database orders them
    AiSpend total;
    double month = 0;
    double input = 0;
    double output = 0;
    for (const Json &row : tables.rows(QStringLiteral("ai_usage"))) {
        // A reading is counted even if its company is not in the table, so the calls listed per
        // company add up to the total.
        CompanySpend &entry = reads[text(row, "company_id")];
        ++entry.spend.calls;
        entry.spend.cost += number(row, "cost_usd");
        entry.last = std::max(entry.last, text(row, "created_at"));
        ++total.calls;
        total.cost += number(row, "cost_usd");
        input += number(row, "input_tokens");
        output += number(row, "output_tokens");
        const QDate day = dayOf(text(row, "created_at"));
        // This is the calendar month in UTC, not the last 30 days: on 3 June only the readings of
        // 1 to 3 June are summed. The year is compared too, so that June of last year stays out.
        if (day.year() == today.year() && day.month() == today.month()) month += number(row, "cost_usd");
    }
    Json byCompany = Json::array();
    for (const auto &[company, entry] : reads) {
        byCompany.push_back({{"name", companyNames[company]}, {"calls", entry.spend.calls}, {"cost", entry.spend.cost},
                             {"last", orNull(entry.last)}});
    }
    return {{"people", people},
            {"signups", signups},
            {"opens", latest},
            {"ai_total", {{"calls", total.calls}, {"cost", total.cost}, {"input", input}, {"output", output}}},
            {"ai_month", month},
            {"ai_by_company", byCompany}};
}

// Does not return, so the callers can use a value right after their check without a branch for the
// bad case.
[[noreturn]] void badInput(const QString &message) { throw RestRefusal(QStringLiteral("22023"), message); }

QString textParam(const Json &params, const char *key, bool required) {
    const Json value = params.value(key, Json());
    // Null or missing passes as empty only for an optional parameter. A value of another type,
    // such as a number, is refused either way, while an empty text is refused only where one is
    // required.
    if (value.is_null() && !required) return {};
    if (!value.is_string() || (required && value.get<std::string>().empty())) badInput(QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    return QString::fromStdString(value.get<std::string>());
}

QStringList textList(const Json &params, const char *key) {
    const Json value = params.value(key, Json());
    // A missing list is refused like a value that is no list. An empty list passes, so callers
    // that need an entry check that themselves; order and duplicates are kept.
    if (!value.is_array()) badInput(QStringLiteral("%1 must be a list").arg(QLatin1String(key)));
    QStringList items;
    for (const Json &item : value) {
        if (!item.is_string()) badInput(QStringLiteral("%1 must hold texts").arg(QLatin1String(key)));
        items << QString::fromStdString(item.get<std::string>());
    }
    return items;
}

// One plain address: no separators, brackets, quotes or control characters that would reach a
// mail header.
bool plainAddress(const QString &email) {
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@,;<>"]+@[^\s@,;<>"]+\.[^\s@,;<>"]+$)"));
    // The pattern's `$` also matches before a final line break, so the test for control characters
    // is what refuses an address that ends in one.
    return email.size() <= 254 && pattern.match(email).hasMatch() &&
           std::none_of(email.begin(), email.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// UTC with milliseconds in a fixed width, so these stamps sort correctly as text.
std::string nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

Json companyParam(const RestTables &tables, const Json &params) {
    // The result of the cast, not the raw parameter, is looked up and returned, so the callers
    // search the tables with the same value that was checked here.
    const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_company", Json()));
    if (!id.is_string()) badInput(QStringLiteral("p_company must be a company id"));
    if (tables.rowsWhere(QStringLiteral("companies"), QStringLiteral("id"), id).empty()) {
        throw RestRefusal(QStringLiteral("P0002"), QStringLiteral("no such company"));
    }
    return id;
}

// One company seen by an operator: its members, app opens, AI readings and a log of what was
// made in it. Sign-in sessions with their device and address are not kept locally: none.
Json companyDetail(const RestTables &tables, const Json &company) {
    std::map<std::string, Json> profiles;
    for (const Json &profile : tables.rows(QStringLiteral("profiles"))) profiles[text(profile, "id")] = profile;
    const auto emailOf = [&](const std::string &user) -> Json {
        const auto found = profiles.find(user);
        // A user without a profile gives null, not an empty text.
        return found == profiles.end() ? Json() : found->second.value("email", Json());
    };
    std::vector<Json> opens = tables.rowsWhere(QStringLiteral("app_opens"), QStringLiteral("company_id"), company);
    // `members` below relies on this order to find each user's last open.
    std::sort(opens.begin(), opens.end(), newerFirst);
    std::vector<Json> reads = tables.rowsWhere(QStringLiteral("ai_usage"), QStringLiteral("company_id"), company);
    std::sort(reads.begin(), reads.end(), newerFirst);
    std::map<std::string, double> spentBy;
    // Summed before the members are listed, since each member's row shows its own share; a member
    // without readings gets 0.
    for (const Json &read : reads) spentBy[text(read, "user_id")] += number(read, "cost_usd");
    Json members = Json::array();
    // Members who are no longer active are listed as well, with `is_active` telling them apart;
    // the overview's count leaves them out.
    for (const Json &member : tables.rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), company)) {
        const std::string user = text(member, "user_id");
        int count = 0;
        Json last;
        for (const Json &open : opens) {
            if (text(open, "user_id") != user) continue;
            // The first match is the user's latest open because `opens` is sorted newest first;
            // the later ones only raise the count. With no match, `last` stays null.
            if (count++ == 0) last = open.value("created_at", Json());
        }
        const auto profile = profiles.find(user);
        members.push_back({{"name", profile == profiles.end() ? Json() : profile->second.value("full_name", Json())},
                           {"email", emailOf(user)},
                           {"role", member.value("role", Json())},
                           {"is_active", member.value("is_active", Json())},
                           {"opens", count},
                           {"devices", Json()},
                           {"ai_cost", spentBy[user]},
                           {"last_open", last},
                           {"last_sign_in_at", Json()},
                           {"joined", member.value("created_at", Json())}});
    }
    Json openRows = Json::array();
    // Limits the listed opens to the 200 newest; the members' counts above were taken from all of
    // them.
    for (std::size_t i = 0; i < opens.size() && i < 200; ++i) {
        openRows.push_back({{"platform", opens[i].value("platform", Json())},
                            {"user_agent", opens[i].value("user_agent", Json())},
                            {"email", emailOf(text(opens[i], "user_id"))},
                            {"app_version", opens[i].value("build", Json())},
                            {"created_at", opens[i].value("created_at", Json())}});
    }
    Json ai = Json::array();
    for (const Json &read : reads) {
        // A reading stored without a user keeps a null address and skips the look-up.
        ai.push_back({{"email", read.value("user_id", Json()).is_null() ? Json() : emailOf(text(read, "user_id"))},
                      {"cost_usd", number(read, "cost_usd")},
                      {"feature", read.value("feature", Json())},
                      {"model", read.value("model", Json())},
                      {"input_tokens", number(read, "input_tokens")},
                      {"output_tokens", number(read, "output_tokens")},
                      {"created_at", read.value("created_at", Json())}});
    }
    std::vector<Json> made;
    for (const char *table : {"quotes", "orders", "invoices", "customers", "payments"}) {
        for (const Json &row : tables.rowsWhere(QString::fromLatin1(table), QStringLiteral("company_id"), company)) {
            // The log is derived from the rows that exist now, one "created" entry per row, so a
            // deleted row leaves no trace in it and a later change does not show.
            made.push_back({{"entity", table}, {"action", "created"}, {"email", Json()}, {"created_at", row.value("created_at", Json())}});
        }
    }
    std::stable_sort(made.begin(), made.end(), newerFirst);
    // Must follow the sort: cut earlier, the list would keep the first tables' rows instead of the
    // 100 newest of all five.
    if (made.size() > 100) made.resize(100);
    return {{"members", members}, {"opens", openRows}, {"sessions", Json::array()}, {"ai", ai},
            {"activity", Json(made)}};
}

} // namespace

// The handlers outlive this constructor and hold `auth`, the tables, the server and `mail` by
// reference or pointer, so these must live as long as calls may arrive. `_state` is copied as a
// pointer, so the handlers share one log. `mail` may be null: then nothing is sent, but the
// message is still logged.
AdminProcedures::AdminProcedures(BackendServer &backend, SignInService &auth, MailOut *mail) {
    RestTables &tables = backend.tables();
    BackendServer *const server = &backend;
    backend.onRpc(
        QStringLiteral("admin_overview"),
        [&auth, &tables, state = _state](const Json &, const HttpRequest &request) {
            requireOperator(auth, tables, request);
            Json answer = overview(auth, tables);
            // Replaces the empty list that `overview` left with the messages logged by the two
            // sending procedures.
            answer["messages"] = state->messages;
            return answer;
        },
        QStringList{});
    backend.onRpc(
        QStringLiteral("admin_send_email"),
        [&auth, &tables, state = _state, mail](const Json &params, const HttpRequest &request) {
            const QString caller = requireOperator(auth, tables, request);
            // A request reported as handled before gets the same empty answer as the first time,
            // so a repeated call sends no second mail and adds no second log entry. The caller's
            // id is needed for this, hence the operator check comes first.
            if (HandledRequests::earlier(tables, params, caller, QStringLiteral("admin_send_email"))) return RestTables::voidResult();
            const QStringList emails = textList(params, "p_emails");
            if (emails.isEmpty() || emails.size() > 500) badInput(QStringLiteral("p_emails must hold 1 to 500 addresses"));
            // Checks the whole list before the first mail goes out, so one bad address refuses the
            // call with nothing sent, instead of stopping halfway.
            for (const QString &email : emails) {
                if (!plainAddress(email)) badInput(QStringLiteral("not an e-mail address"));
            }
            const QString subject = textParam(params, "p_subject", true);
            const QString body = textParam(params, "p_body", true);
            const QString button = textParam(params, "p_button", false);
            const QString link = textParam(params, "p_link", false);
            // Either both are given or neither: a label without a link is refused, and so is a
            // link without a label.
            if (button.isEmpty() != link.isEmpty()) badInput(QStringLiteral("a button needs its link"));
            const QUrl url(link);
            if (!link.isEmpty() && (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))) {
                badInput(QStringLiteral("the link must be an http or https address"));
            }
            const QString audience = textParam(params, "p_audience", false);
            for (const QString &email : emails) {
                // An address without an account is still written to; its name stays empty, and the
                // address itself then stands in for {name}.
                const std::optional<QString> user = auth.userIdOf(email);
                QString name;
                if (user) {
                    for (const Json &profile : tables.rowsWhere(QStringLiteral("profiles"), QStringLiteral("id"), Json(user->toStdString()))) {
                        name = QString::fromStdString(text(profile, "full_name"));
                    }
                }
                // A fresh copy for each recipient, because `replace` changes the text in place and
                // would leave the first one's name in all later mails.
                QString filled = body;
                filled.replace(QStringLiteral("{name}"), name.isEmpty() ? email : name);
                QStringList lines = filled.split(u'\n');
                if (!button.isEmpty()) lines << QStringLiteral("[%1] %2").arg(button, link);
                if (mail != nullptr) mail->send({email, subject, lines});
            }
            // Added at the front, so the log reads newest first. One call makes one entry,
            // whatever the number of recipients: 40 addresses give one entry with 40 in
            // `recipients`.
            state->messages.insert(state->messages.begin(), Json{{"created_at", nowText()},
                                                                 {"channel", "email"},
                                                                 {"subject", subject.toStdString()},
                                                                 {"audience", orNull(audience.toStdString())},
                                                                 {"recipients", emails.size()}});
            return RestTables::voidResult();
        },
        QStringList{"p_request", "p_emails", "p_subject", "p_body", "p_button", "p_link", "p_audience"});
    backend.onRpc(
        QStringLiteral("admin_send_push"),
        [server, &auth, &tables, state = _state, mail](const Json &params, const HttpRequest &request) {
            const QString caller = requireOperator(auth, tables, request);
            if (HandledRequests::earlier(tables, params, caller, QStringLiteral("admin_send_push"))) return RestTables::voidResult();
            const QStringList companies = textList(params, "p_companies");
            if (companies.isEmpty()) badInput(QStringLiteral("p_companies must not be empty"));
            const QString title = textParam(params, "p_title", true);
            const QString body = textParam(params, "p_body", true);
            const QString audience = textParam(params, "p_audience", false);
            // The push itself is kept only when the server keeps records, while the entry in
            // `messages` further down is made in any case.
            if (server->keepsRecords()) state->pushes.push_back({companies, title, body});
            if (mail != nullptr) {
                // One mail stands for the whole push; its recipient is a description with the
                // number of companies, not an address.
                mail->send({QStringLiteral("the members of %1 companies (push)").arg(companies.size()), title, body.split(u'\n')});
            }
            // `recipients` counts companies here, not people: a push to 3 companies with 10
            // members each is logged as 3.
            state->messages.insert(state->messages.begin(), Json{{"created_at", nowText()},
                                                                 {"channel", "push"},
                                                                 {"subject", title.toStdString()},
                                                                 {"audience", orNull(audience.toStdString())},
                                                                 {"recipients", companies.size()}});
            return RestTables::voidResult();
        },
        QStringList{"p_request", "p_companies", "p_title", "p_body", "p_audience"});
    backend.onRpc(
        QStringLiteral("admin_company_detail"),
        [&auth, &tables](const Json &params, const HttpRequest &request) {
            requireOperator(auth, tables, request);
            // The company is checked before the detail is built, so an unknown id gives a refusal
            // and not an empty report.
            return companyDetail(tables, companyParam(tables, params));
        },
        QStringList{"p_company"});
    backend.onRpc(
        QStringLiteral("admin_update_company"),
        [&auth, &tables](const Json &params, const HttpRequest &request) {
            requireOperator(auth, tables, request);
            const Json company = companyParam(tables, params);
            const QString status = textParam(params, "p_status", true);
            // The comparison is exact, so "Active" is refused like any other word, and the table
            // is not touched.
            if (status != QLatin1String("active") && status != QLatin1String("suspended")) {
                badInput(QStringLiteral("p_status must be active or suspended"));
            }
            // Hands over the status alone, as the only field to change.
            tables.update(QStringLiteral("companies"), QStringLiteral("id"), company, Json{{"status", status.toStdString()}});
            return RestTables::voidResult();
        },
        QStringList{"p_company", "p_status"});
    backend.onRpc(
        QStringLiteral("admin_insights"),
        [&auth, &tables](const Json &, const HttpRequest &request) {
            requireOperator(auth, tables, request);
            return insights(auth, tables);
        },
        QStringList{});
}

} // namespace tesmaro::test
