#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace tesmaro {

// The console's e-mail to many: which addresses go out and the batches of `admin_send_email`.
class AdminMail {
public:
    static constexpr int kBatch = 500;

    // The addresses that may go out, in the order of first appearance without repeats (letter
    // case counts); `dropped` counts those left out for not being one plain address.
    [[nodiscard]] static QStringList usable(const QStringList &given, int *dropped = nullptr);
    // A typed list split at commas, semicolons and white space.
    [[nodiscard]] static QStringList split(const QString &typed);
    // Sends the addresses from `*sent` on, batch after batch, and counts each batch that went
    // out into `*sent`; a failure stops at its batch and is raised, so that a later call sends
    // only the rest. Each batch is one call that happens once (OnceCalls): a batch whose answer
    // was lost, sent again, goes to nobody a second time.
    static QCoro::Task<> send(QStringList emails, Json fields, std::shared_ptr<int> sent);
};

} // namespace tesmaro
