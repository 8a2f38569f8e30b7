/*
 * Splits typed text into addresses, filters them and sends them in batches. The caller links the
 * steps: send does not filter, so it should be given what usable returned. Progress lives only in
 * the shared counter, which is an index into the list, so a repeated call needs the same list in
 * the same order.
 */
#include "features/admin/admin_mail.h"

#include "data/backend/once_calls.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace tesmaro {

QStringList AdminMail::usable(const QStringList &given, int *dropped) {
    // One address, with nothing that could end it early or reach a mail header.
    static const QRegularExpression plain(QStringLiteral(R"(^[^\s@,;<>"]+@[^\s@,;<>"]+\.[^\s@,;<>"]+$)"));
    QStringList kept;
    std::set<QString> seen;
    int left = 0;
    for (const QString &raw : given) {
        const QString email = raw.trimmed();
        const bool control = std::any_of(email.begin(), email.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
        // Blank entries and repeats are skipped without being counted as dropped.
        if (email.size() > 254 || control || !plain.match(email).hasMatch()) {
            if (!email.isEmpty()) ++left;
            continue;
        }
        if (seen.insert(email).second) kept << email;
    }
    if (dropped != nullptr) *dropped = left;
    return kept;
}

QStringList AdminMail::split(const QString &typed) {
    static const QRegularExpression separators(QStringLiteral(R"([,;\s]+)"));
    return typed.split(separators, Qt::SkipEmptyParts);
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended.
QCoro::Task<> AdminMail::send(QStringList emails, Json fields, std::shared_ptr<int> sent) {
    // With 1200 addresses the batches hold 500, 500 and 200. The counter moves only after a call
    // has returned, so a failure in the second batch leaves it at 500. An empty list makes no
    // call.
    while (*sent < emails.size()) {
        const QStringList batch = emails.mid(*sent, kBatch);
        Json params = fields;
        params["p_emails"] = Json::array();
        for (const QString &email : batch) params["p_emails"].push_back(email.toStdString());
        // Once per batch: sent again after a lost answer, it answers without a second e-mail.
        co_await OnceCalls::rpc(QStringLiteral("admin_send_email"), params);
        *sent += int(batch.size());
    }
}

} // namespace tesmaro
