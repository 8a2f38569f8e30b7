#pragma once

#include "data/backend/auth_client.h"
#include "data/catalog/catalog_repo.h"
#include "data/offline.h"
#include "features/catalog/catalog_page.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_text_input.h"
#include "shared/v_toast_host.h"
#include "shared/v_tabs.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/await_task.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "server/local/sign_in_service.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <QUuid>

#include <chrono>
#include <memory>
#include <string>

namespace tesmaro::test {

inline std::string catalogUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The local backend with one company and one signed-in member of it in the role the test
// chooses, its catalogue rows, and the catalogue page shown over a navigator (for its dialogs
// and toasts). The page's change callback reloads the catalogue from the backend and hands it
// to the page, as the root view does.
class CatalogScreenTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Offline::instance().reset();
        Offline::instance().setTimings({.read = std::chrono::milliseconds(5000),
                                        .replay = std::chrono::milliseconds(5000),
                                        .period = std::chrono::hours(1)});
        backend.tables().insert(QStringLiteral("companies"), {{"id", companyId}, {"name", "Dritare Sh.p.k."}});
        // One cost row per article and per glass type: the keys the cost upserts name.
        backend.tables().addUnique(QStringLiteral("article_costs"), {QStringLiteral("article_id")});
        backend.tables().addUnique(QStringLiteral("glass_costs"), {QStringLiteral("glass_id")});
        // Norm rules are read as active rows like the rest of the catalogue.
        backend.tables().setDefault(QStringLiteral("norms"), QStringLiteral("is_active"), true);
    }

    void TearDown() override {
        screen.reset();
        processEvents();
        backend.server().clearFaults();
        (void)waitUntil([] { return !Offline::instance().syncing(); }, 5000);
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // A member of the company in `role`, signed in with a real token of the sign-in API.
    void signInAs(const std::string &role) {
        const QString email = QString::fromStdString(role) + QStringLiteral("@dritare.test");
        const QString userId = auth.addUser(email, QStringLiteral("password-1"));
        backend.tables().insert(QStringLiteral("memberships"), {{"id", catalogUuid()},
                                                               {"company_id", companyId},
                                                               {"user_id", userId.toStdString()},
                                                               {"role", role},
                                                               {"is_active", true}});
        awaitTask(signIn.signInWithPassword(email, QStringLiteral("password-1")));
        Offline::instance().setUserId(userId);
        this->role = QString::fromStdString(role);
    }

    [[nodiscard]] Company company() const {
        return Company(QString::fromStdString(companyId), QStringLiteral("Dritare Sh.p.k."), role, false);
    }

    Json addSystem(const std::string &name, int sort, const Json &geometry = Json::object()) {
        return backend.tables().insert(QStringLiteral("systems"), {{"id", catalogUuid()},
                                                                  {"company_id", companyId},
                                                                  {"name", name},
                                                                  {"brand", "Profilo"},
                                                                  {"material", "pvc"},
                                                                  {"geometry", geometry},
                                                                  {"sort", sort},
                                                                  {"is_active", true}});
    }

    Json addArticle(const std::string &code, const std::string &name, const std::string &kind, double price,
                    const Json &systemId = nullptr, const Json &more = Json::object()) {
        Json row{{"id", catalogUuid()}, {"company_id", companyId}, {"code", code},       {"name", name},
                 {"kind", kind},        {"unit", "pcs"},         {"sell_price", price}, {"system_id", systemId},
                 {"waste_pct", 0},      {"is_active", true}};
        for (const auto &[key, value] : more.items()) row[key] = value;
        return backend.tables().insert(QStringLiteral("articles"), row);
    }

    void addCost(const Json &article, double cost) {
        backend.tables().insert(QStringLiteral("article_costs"),
                                {{"article_id", article.at("id")}, {"company_id", companyId}, {"cost_price", cost}});
    }

    [[nodiscard]] std::shared_ptr<const Catalog> loadCatalog() const {
        const bool manage = role == QLatin1String("owner") || role == QLatin1String("admin");
        return std::make_shared<const Catalog>(
            awaitTask(CatalogRepo(QString::fromStdString(companyId)).load(manage, company().canSeeCosts())));
    }

    // Shows the page on `tab` in a window `width` px wide.
    void open(int tab = 0, int width = 1200, Lang lang = Lang::en, int height = 860) {
        auto *made = new CatalogPage({.tab = tab,
                                      .repo = repo,
                                      .company = company(),
                                      .catalog = loadCatalog(),
                                      // A save still in flight when the test ends
                                      // finishes after this fixture is gone.
                                      .onChanged = [this, alive = std::weak_ptr<int>(fixtureAlive)]() -> QCoro::Task<> {
                                          if (alive.expired()) co_return;
                                          ++reloads;
                                          auto catalog = loadCatalog();
                                          if (page) page->setCatalog(std::move(catalog));
                                          co_return;
                                      }});
        page = made;
        screen = std::make_unique<DialogScreen>(lang, QSize(width, height), made);
        shownToasts.clear();
        toastsRead = 0;
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, screen->navigator,
                         [this](const QString &text) { shownToasts.push_back(text); });
        processEvents();
        // The catalogue's first load adds the shutters and add-ons it must offer; only what the
        // test does counts.
        backend.clearRequests();
    }

    [[nodiscard]] VTable *table(const char *name) const {
        return findByName<VTable>(page, QString::fromUtf8(name));
    }
    // Waits until the tab's table is on screen (the glass and colour tabs load theirs).
    VTable *waitTable(const char *name) const {
        VTable *found = nullptr;
        (void)waitUntil([&] { return (found = table(name)) != nullptr; }, 5000);
        processEvents();
        return found;
    }
    void tapRow(VTable *t, int row) const {
        if (t->painted()) {
            click(t, t->rowRect(row).center());
        } else {
            click(t->row(row));
        }
        processEvents();
    }
    void selectTab(int index) const {
        auto *tabs = requireByName<VTabs>(page, QStringLiteral("catalogTabs"));
        click(tabs->tab(index));
        processEvents();
    }
    // Replaces the text of a form field by typing, as a user does.
    void typeField(const char *key, const QString &text) const {
        auto *input = requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
        if (input == nullptr) return;
        QWidget *editor = input->editor();
        click(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeAny(editor, text);
    }
    void pressInDialog(const char *name) const {
        clickByName(screen->dialog(), QString::fromUtf8(name));
        processEvents();
    }
    // The form's own message, or an empty text.
    [[nodiscard]] QString formError() const {
        auto *label = findByName<VLabel>(screen->dialog(), QStringLiteral("formError"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    // Waits for the toast after a save and answers its text.
    [[nodiscard]] QString waitToast() const {
        (void)waitUntil([this] { return !screen->toast().isEmpty(); }, 5000);
        return screen->toast();
    }
    // The stored article with this code.
    [[nodiscard]] Json storedArticle(const std::string &code) {
        for (const Json &row : backend.tables().rows(QStringLiteral("articles"))) {
            if (row.value("code", "") == code) return row;
        }
        return nullptr;
    }
    // The next toast shown since the last one read here (waits for it); empty when none comes.
    [[nodiscard]] QString nextToast() {
        (void)waitUntil([this] { return shownToasts.size() > toastsRead; }, 8000);
        processEvents();
        return shownToasts.size() > toastsRead ? shownToasts[toastsRead++] : QString();
    }
    [[nodiscard]] std::vector<LoggedRequest> writes() const {
        std::vector<LoggedRequest> out;
        for (const LoggedRequest &r : backend.requests()) {
            if (r.request.method != "GET") out.push_back(r);
        }
        return out;
    }

    FakePreferences prefs;
    AuthClient signIn;
    std::string companyId = catalogUuid();
    Repo repo{QString::fromStdString(companyId)};
    QString role;
    int reloads = 0;
    const std::shared_ptr<int> fixtureAlive = std::make_shared<int>(0);
    QPointer<CatalogPage> page;
    std::vector<QString> shownToasts;
    std::size_t toastsRead = 0;
    std::unique_ptr<DialogScreen> screen;
};

} // namespace tesmaro::test
