#pragma once

#include "data/offline.h"
#include "data/repo.h"
#include "tests/data/support/quote_backend.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"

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
        offline().setTimings({.read = std::chrono::milliseconds(400),
                              .replay = std::chrono::milliseconds(400),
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

    [[nodiscard]] std::vector<Json> outbox() const { return offline().outbox(); }
    [[nodiscard]] QList<QByteArray> lines() const { return backend.requestLines(); }

    FakePreferences prefs;
    QuoteBackend quoteBackend{backend};
    Repo repo{QStringLiteral("c-1")};
};

} // namespace tesmaro::test
