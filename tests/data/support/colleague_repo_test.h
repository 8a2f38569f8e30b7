#pragma once

#include "tests/data/support/offline_repo_test.h"
#include "tests/support/fake_clock.h"

#include <QDateTime>

namespace tesmaro::test {

// Two users of one company at one computer: the owner (signed in at the start) and a sales
// colleague, with a clock the test moves so that later edits carry later times. The backend's
// clock is the same one: true time, which a computer's own clock may run apart from.
class ColleagueRepoTest : public OfflineRepoTest {
protected:
    explicit ColleagueRepoTest(QTime start) : _start(start) {}

    void SetUp() override {
        OfflineRepoTest::SetUp();
        clock.setNow(QDateTime(QDate(2026, 2, 2), _start, Qt::UTC));
        Clock::install(&clock);
        backend.setClock(&clock);
        colleagueId = signInAs(QStringLiteral("sales@example.com"));
        addMember(companyId, colleagueId, QStringLiteral("sales"));
        signInAs(QStringLiteral("owner@example.com"));
    }
    void TearDown() override {
        Clock::install(nullptr);
        backend.setClock(nullptr);
        OfflineRepoTest::TearDown();
    }

    // The user at the computer changes: signs in, and the offline layer follows.
    void switchTo(const char *email, const QString &id) {
        signInAs(QString::fromLatin1(email));
        offline().setUserId(id);
    }
    void toOwner() { switchTo("owner@example.com", userId); }
    void toColleague() { switchTo("sales@example.com", colleagueId); }
    void later(int seconds = 60) { clock.setNow(clock.now().addSecs(seconds)); }

    FakeClock clock;
    QString colleagueId;

private:
    QTime _start;
};

} // namespace tesmaro::test
