#pragma once

#include "data/offline.h"
#include "data/repo.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/quote_backend.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <chrono>

namespace tesmaro::test {

// A repository of the company `companyId` against the local backend with the quote procedures,
// its owner signed in, an empty local store and a fresh offline layer with short waits.
class OfflineRepoTest : public CompanyBackendTest {
protected:
    [[nodiscard]] static Offline &offline() { return Offline::instance(); }

    // The backend stops answering: every request fails as a network failure.
    void cutOff() { backend.refuse(); }
    void reconnect() { ASSERT_TRUE(backend.resume()); }

    // Edits queued from now on wait until released.
    void holdOutbox() { offline().setHeld(true); }
    // Lets the outbox go, which sends what is queued; true once the outbox is empty.
    [[nodiscard]] bool release() {
        offline().setHeld(false);
        offline().setUserId(userId);
        return waitSent();
    }
    // Sends what is queued now, as the banner's "Try now" does; true once the outbox is empty.
    [[nodiscard]] bool sendNow() {
        if (!waitIdle()) return false;
        awaitTask(offline().sync());
        return waitSent();
    }
    [[nodiscard]] static bool waitSent() {
        return waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 5000);
    }
    [[nodiscard]] static bool waitIdle() {
        return waitUntil([] { return !Offline::instance().syncing(); }, 5000);
    }

    // The value cached under "qm.c." + key (ids in the key by their test names); null when none.
    // The copies of quotes and positions are the signed-in user's own.
    [[nodiscard]] Json cached(const QString &key) {
        const auto found = prefs.values().find(storeKey(key));
        return found == prefs.values().end() ? Json() : Json::parse(found->second.toStdString());
    }
    void cache(const QString &key, const Json &value) {
        prefs.values()[storeKey(key)] = QString::fromStdString(value.dump());
    }
    [[nodiscard]] QString storeKey(const QString &key) const {
        const bool own = key.startsWith(QLatin1String("quote.")) || key.startsWith(QLatin1String("quotes.")) ||
                         key.startsWith(QLatin1String("items."));
        return QStringLiteral("qm.c.") + (own ? QStringLiteral("u.") + userId + u'.' : QString()) + withIds(key);
    }

    // A `quote_items` row as the backend holds it; ids by their test names.
    [[nodiscard]] Json itemRow(const char *id, const char *quoteId, int sort, double unitPrice, int qty) const {
        Json design = Design::single(1000, 1200).toJson();
        design["meta"] = ItemMeta{}.toJson();
        return Json{{"id", idFor(id)},
                    {"quote_id", idFor(quoteId)},
                    {"company_id", cid},
                    {"kind", "window"},
                    {"name", std::string("Dritare ") + id},
                    {"qty", qty},
                    {"width_mm", 1000},
                    {"height_mm", 1200},
                    {"design", design},
                    {"unit_price", unitPrice},
                    {"manual_price", false},
                    {"extras", Json::array()},
                    {"position", "P" + std::to_string(sort + 1)},
                    {"sort", sort}};
    }

    [[nodiscard]] std::vector<Json> outbox() const { return offline().outbox(); }
    // The request lines, with the ids of the test's names written as those names.
    [[nodiscard]] QList<QByteArray> lines() const { return withNames(backend.requestLines()); }

    QuoteBackend quoteBackend{backend};
};

} // namespace tesmaro::test
