#pragma once

#include "data/offline.h"
#include "l10n/strings_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/ui_harness.h"

#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace tesmaro::test {

// The fixture's company (CompanyBackendTest's "c-1").
inline const QString kCompany = qidFor("c-1");

// The local backend with company "c-1" whose owner is signed in, an empty local store and a fresh
// offline layer; screens are shown in a window of their own inside a StringsScope.
class DashboardFixture : public CompanyBackendTest {
protected:
    void TearDown() override {
        window.reset();
        processEvents();
        CompanyBackendTest::TearDown();
    }

    // Shows `view` in a window `width` px wide, in the language `lang`.
    void show(QWidget *view, int width = 1200, int height = 900, Lang lang = Lang::en) {
        window = std::make_unique<StringsScope>(S(lang), view);
        window->resize(width, height);
        showAndWait(window.get());
        processEvents();
    }

    // Sets these columns of the company's row.
    void company(const Json &values) {
        if (!values.empty()) backend.tables().update("companies", "id", cid, values);
    }

    // The company has `count` memberships: its owner and switched-off sales members.
    void members(int count) {
        for (int i = 1; i < count; ++i) {
            const QString user = auth.addUser(QStringLiteral("member%1@example.com").arg(i), QStringLiteral("member-pass-1"));
            addMember(kCompany, user, QStringLiteral("sales"), false);
        }
    }

    void logo() {
        backend.tables().insert("company_assets", {{"company_id", cid}, {"kind", "logo"}, {"data", "iVBO"}});
    }

    // A quote of the company, numbered `number`, created `minute` minutes after a fixed start.
    void quote(int index, const Json &more = Json::object()) {
        char number[16];
        std::snprintf(number, sizeof number, "Q-%04d", index);
        const QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(60 * index);
        Json row{{"id", idFor("q-" + std::to_string(index))},
                 {"company_id", cid},
                 {"number", number},
                 {"status", "draft"},
                 {"total", 100.0 * index},
                 {"created_at", created.toString(Qt::ISODateWithMs).toStdString()}};
        for (const auto &[key, value] : more.items()) row[key] = value;
        backend.tables().insert("quotes", row);
    }

    // The PATCH requests sent to the companies table.
    [[nodiscard]] int companyWrites() const {
        int writes = 0;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith("PATCH /rest/v1/companies")) ++writes;
        }
        return writes;
    }

    [[nodiscard]] Json storedOnboarding() {
        for (const Json &row : backend.tables().rows("companies")) {
            if (row["id"] == cid) return row["onboarding"];
        }
        return Json();
    }

    std::unique_ptr<StringsScope> window;
};

} // namespace tesmaro::test
