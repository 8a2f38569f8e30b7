#pragma once

#include "core/clock.h"
#include "features/team/member_card.h"
#include "features/team/team_page.h"
#include "server/local/team_procedures.h"
#include "shared/loader_base.h"
#include "shared/v_abstract_button.h"
#include "shared/v_text_input.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro::test {

// The team page over a navigator (for its dialogs and toasts) against the local backend with
// the team procedures, its e-mails kept in `mail`; the company's owner is Mira Hoxha.
class TeamScreenTest : public CompanyBackendTest {
protected:
    struct Toast {
        QString text;
        bool error = false;
    };

    void SetUp() override {
        CompanyBackendTest::SetUp();
        Clock::install(&clock);
        setProfile(userId, "Mira Hoxha");
        backend.tables().update(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(userId.toStdString()),
                                Json{{"created_at", createdAt(0)}});
    }

    void TearDown() override {
        screen.reset();
        processEvents();
        Clock::install(nullptr);
        CompanyBackendTest::TearDown();
    }

    void setProfile(const QString &user, const char *fullName) {
        backend.tables().update(QStringLiteral("profiles"), QStringLiteral("id"), Json(user.toStdString()),
                                Json{{"full_name", fullName == nullptr ? Json() : Json(fullName)}});
    }

    // A member of the company, joined after the ones before; answers the user's id.
    QString addPerson(const QString &email, const char *fullName, const QString &role, bool active = true) {
        const QString id = auth.addUser(email, QString::fromLatin1(kTestPassword));
        setProfile(id, fullName);
        backend.tables().insert(QStringLiteral("memberships"), Json{{"company_id", cid},
                                                                    {"user_id", id.toStdString()},
                                                                    {"role", role.toStdString()},
                                                                    {"is_active", active},
                                                                    {"created_at", createdAt(++_joined)}});
        return id;
    }

    // Signs in a new member in that role, Vesa Berisha (the owner is signed in already).
    void asRole(const QString &viewer) {
        role = viewer;
        if (viewer == QLatin1String("owner")) return;
        addPerson(QStringLiteral("vesa@example.com"), "Vesa Berisha", viewer);
        userId = signInAs(QStringLiteral("vesa@example.com"));
        Offline::instance().setUserId(userId);
    }

    void open(int width = 1100, int height = 900, Lang lang = Lang::en) {
        screen.reset();
        auto *made = new TeamPage(repo, Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false));
        page = made;
        screen = std::make_unique<DialogScreen>(lang, QSize(width, height), made);
        toasts.clear();
        toastsRead = 0;
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, screen->navigator, [this](const QString &text) {
            VToast *shown = screen->navigator->messages()->current();
            toasts.push_back({text, shown != nullptr && shown->error()});
        });
        processEvents();
        waitLoaded();
    }

    // Waits until the list has loaded (again, after a change).
    void waitLoaded() const {
        (void)waitUntil(
            [this] {
                auto *loader = page->findChild<LoaderBase *>();
                return loader != nullptr && !loader->loading() && loader->face() != LoaderBase::Face::spinner && !page->refreshing();
            },
            10000);
        processEvents();
    }

    [[nodiscard]] MemberCard *card(const QString &name) const {
        for (MemberCard *each : page->findChildren<MemberCard *>()) {
            if (each->member().displayName == name) return each;
        }
        return nullptr;
    }

    // The next toast shown (waits for it); an empty text when none comes.
    [[nodiscard]] Toast nextToast() {
        // The fake clock holds a toast on screen: the next one shows once its time has run out.
        (void)waitUntil(
            [this] {
                clock.advance(500);
                return toasts.size() > toastsRead;
            },
            8000);
        processEvents();
        return toasts.size() > toastsRead ? toasts[toastsRead++] : Toast{};
    }

    [[nodiscard]] bool waitDialog() const {
        return waitUntil([this] { return screen->dialog() != nullptr; }, 5000);
    }

    void typeEmail(const QString &text) const {
        auto *input = requireByName<VTextInput>(screen->dialog(), QStringLiteral("inviteEmail"));
        if (input == nullptr) return;
        click(input->editor());
        QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input->editor(), Qt::Key_Delete);
        typeAny(input->editor(), text);
    }

    [[nodiscard]] int requestsLike(const QByteArray &start) const { return requestsTo(start); }

    FakeClock clock;
    MailOut mail;
    TeamProcedures team{backend, auth, mail};
    QString role = QStringLiteral("owner");
    QPointer<TeamPage> page;
    std::unique_ptr<DialogScreen> screen;
    std::vector<Toast> toasts;
    std::size_t toastsRead = 0;

private:
    int _joined = 0;
};

} // namespace tesmaro::test
