#pragma once

#include "core/theme_controller.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <memory>

namespace tesmaro::test {

// The local backend with company "c-1" and its owner signed in; the screen under test is the
// page of a navigator (for dialogs, overlays and toasts) inside a StringsScope.
class FieldFixture : public CompanyBackendTest {
protected:
    void TearDown() override {
        window.reset();
        processEvents();
        ThemeController::instance().setPalette(VColors::lightPalette(), false);
        CompanyBackendTest::TearDown();
    }

    void show(QWidget *page, QSize size = {720, 1000}, Lang lang = Lang::en) {
        navigator = new Navigator;
        navigator->setPage(page);
        QObject::connect(navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
        window = std::make_unique<StringsScope>(S(lang), navigator);
        window->resize(size);
        showAndWait(window.get());
        processEvents();
    }

    // A field worker of the company, signed in instead of the owner; answers the user's id.
    QString signInField(const QString &email = QStringLiteral("field@example.com")) {
        QString id = auth.userIdOf(email).value_or(QString());
        if (id.isEmpty()) {
            id = auth.addUser(email, QString::fromLatin1(kTestPassword));
            addMember(companyId, id, QStringLiteral("field"));
        }
        signInAs(email);
        Offline::instance().setUserId(id);
        return id;
    }

    // A measurement row of the company.
    Json addVisit(const std::string &name, const Json &values) {
        Json row{{"id", idFor(name)}, {"company_id", cid}, {"kind", "measurement"}, {"status", "in_progress"}};
        for (const auto &[key, value] : values.items()) row[key] = value;
        return backend.tables().insert(QStringLiteral("visits"), row);
    }

    [[nodiscard]] Json storedVisit(const std::string &id) {
        for (const Json &row : backend.tables().rows(QStringLiteral("visits"))) {
            if (row["id"] == id) return row;
        }
        return nullptr;
    }

    // A grab with the toast on screen fully faded in.
    void grabWithToast(const QString &name) {
        VToast *toast = navigator->messages()->current();
        EXPECT_TRUE(toast != nullptr && waitUntil([&] { return toast->presence() >= 1.0; }, 2000));
        saveGrab(window.get(), name);
    }

    [[nodiscard]] int visitRows() { return static_cast<int>(backend.tables().rows(QStringLiteral("visits")).size()); }

    std::unique_ptr<StringsScope> window;
    Navigator *navigator = nullptr;
    QStringList toasts;
};

} // namespace tesmaro::test
