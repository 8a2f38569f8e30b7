#pragma once

#include "data/offline.h"
#include "data/repo.h"
#include "tests/support/quote_backend.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/qt_printers.h"

#include <QTest>

#include <chrono>

namespace tesmaro::test {

// A repository of company "c-1" against the local backend with the quote procedures, an empty
// local store and a fresh offline layer with a signed-in user and short waits.
class OfflineRepoTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        offline().reset();
        offline().setTimings({.read = std::chrono::milliseconds(5000),
                              .replay = std::chrono::milliseconds(5000),
                              .period = std::chrono::hours(1)});
        offline().setUserId(QStringLiteral("u-1"));
    }

    void TearDown() override {
        backend.server().clearFaults();
        (void)waitIdle();
        offline().reset();
        BackendTest::TearDown();
    }

    [[nodiscard]] static Offline &offline() { return Offline::instance(); }

    // The backend stops answering: every request fails as a network failure.
    void cutOff() { backend.refuse(); }
    void reconnect() { ASSERT_TRUE(backend.resume()); }

    // Edits queued from now on wait, as while nobody is signed in.
    void holdOutbox() { offline().setUserId(std::nullopt); }
    // Signs the user in again, which sends what is queued; true once the outbox is empty.
    [[nodiscard]] bool release() {
        offline().setUserId(QStringLiteral("u-1"));
        return waitSent();
    }
    // Sends what is queued now, as the banner's "Try now" does; true once the outbox is empty.
    [[nodiscard]] bool sendNow() {
        if (!waitIdle()) return false;
        awaitTask(offline().sync());
        return waitSent();
    }
    [[nodiscard]] static bool waitSent() {
        return QTest::qWaitFor([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 5000);
    }
    [[nodiscard]] static bool waitIdle() {
        return QTest::qWaitFor([] { return !Offline::instance().syncing(); }, 5000);
    }

    // The value cached under "qm.c." + key; null when none.
    [[nodiscard]] Json cached(const QString &key) {
        const auto found = prefs.values().find(QStringLiteral("qm.c.") + key);
        return found == prefs.values().end() ? Json() : Json::parse(found->second.toStdString());
    }
    void cache(const QString &key, const Json &value) {
        prefs.values()[QStringLiteral("qm.c.") + key] = QString::fromStdString(value.dump());
    }

    // A `quote_items` row as the backend holds it.
    [[nodiscard]] static Json itemRow(const char *id, const char *quoteId, int sort, double unitPrice, int qty) {
        Json design = Design::single(1000, 1200).toJson();
        design["meta"] = ItemMeta{}.toJson();
        return Json{{"id", id},
                    {"quote_id", quoteId},
                    {"company_id", "c-1"},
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
    [[nodiscard]] QList<QByteArray> lines() const { return backend.requestLines(); }

    FakePreferences prefs;
    QuoteBackend quoteBackend{backend};
    Repo repo{QStringLiteral("c-1")};
};

} // namespace tesmaro::test
