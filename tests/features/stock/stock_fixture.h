/*
 * Puts the stock page in front of the local backend, so that a test can drive it with clicks and
 * keys and then read what reached the tables, the request log and the toasts. A test signs in
 * first, because the role is handed to the page when it is built, then adds articles and moves,
 * and then calls open(). Articles are kept twice, as rows waiting for the backend and as entries
 * of the catalogue, which the page gets as a snapshot. open() stores the waiting rows, builds the
 * page, listens for its toasts, waits for the first load and empties the request log, so later
 * counts cover just what the test did.
 */
#pragma once

#include "data/backend/auth_client.h"
#include "data/catalog/catalog.h"
#include "data/offline.h"
#include "features/stock/stock_page.h"
#include "features/stock/stock_view.h"
#include "shared/loader_base.h"
#include "shared/v_abstract_button.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"
#include "shared/v_tabs.h"
#include "shared/v_text_input.h"
#include "shared/v_toast_host.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/await_task.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "server/local/purchase_procedures.h"
#include "server/local/sign_in_service.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <QUuid>

#include <chrono>
#include <memory>
#include <string>

namespace tesmaro::test {

// Without braces, so that the ids have the same plain form in the JSON rows and in the
// comparisons.
inline std::string stockUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The local backend with one company, a member of it in the role the test chooses, articles
// stored there and in the catalogue the page is given, and the stock page over a navigator.
class StockScreenTest : public BackendTest {
protected:
    // Offline is one instance for the whole process, so what an earlier test left in it is dropped
    // before the timings are set. The period of an hour is far longer than a test runs.
    void SetUp() override {
        BackendTest::SetUp();
        Offline::instance().reset();
        Offline::instance().setTimings({.read = std::chrono::milliseconds(5000),
                                        .replay = std::chrono::milliseconds(5000),
                                        .period = std::chrono::hours(1)});
        backend.tables().insert(QStringLiteral("companies"), {{"id", companyId}, {"name", "Dritare Sh.p.k."}});
    }

    // The order matters: the page goes first so that it starts nothing new, then the faults are
    // lifted so that a sync still running can end, and Offline is reset once that sync is over.
    // The backend goes last, as the steps before it still use it.
    void TearDown() override {
        screen.reset();
        processEvents();
        backend.server().clearFaults();
        (void)waitUntil([] { return !Offline::instance().syncing(); }, 5000);
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // A member of the company in `role`, signed in with a real token of the sign-in API.
    QString signInAs(const std::string &role) {
        // The address is made from the role, so two roles in one test are two users.
        const QString email = QString::fromStdString(role) + QStringLiteral("@dritare.test");
        const QString userId = auth.addUser(email, QStringLiteral("password-1"));
        backend.tables().insert(QStringLiteral("memberships"), {{"id", stockUuid()},
                                                               {"company_id", companyId},
                                                               {"user_id", userId.toStdString()},
                                                               {"role", role},
                                                               {"is_active", true}});
        awaitTask(signIn.signInWithPassword(email, QStringLiteral("password-1")));
        Offline::instance().setUserId(userId);
        // Only remembered here: company() passes it on when open() builds the page, so a page
        // already open keeps the role it was built with.
        this->role = QString::fromStdString(role);
        return userId;
    }

    [[nodiscard]] Company company() const {
        return Company(QString::fromStdString(companyId), QStringLiteral("Dritare Sh.p.k."), role, false);
    }

    // An article in the backend and in the page's catalogue.
    CatalogArticle addArticle(const std::string &code, const std::string &name, const std::string &kind = "hardware",
                              const std::string &unit = "pcs", std::optional<double> minStock = std::nullopt,
                              std::optional<double> cost = std::nullopt, std::optional<int> barLength = std::nullopt) {
        CatalogArticle a;
        a.id = stockUuid();
        a.code = code;
        a.name = name;
        a.kind = kind;
        a.unit = unit;
        a.minStock = minStock;
        a.costPrice = cost;
        a.barLengthMm = barLength;
        // The stored row has no minimum, cost or bar length; a test gives those to the page
        // through the catalogue alone.
        pending.push_back({{"id", a.id}, {"company_id", companyId}, {"code", code}, {"name", name}, {"kind", kind},
                           {"unit", unit}, {"sell_price", 1}, {"is_active", true}});
        // Kept in the order of adding, which lets a test look up an article by its index.
        articles.push_back(a);
        return a;
    }
    // Stores the articles added so far in one go.
    void storeArticles() {
        if (pending.empty()) return;
        backend.tables().insert(QStringLiteral("articles"), pending);
        // Emptied after the insert, because addMove() and open() both come through here and would
        // otherwise store the same ids twice.
        pending = Json::array();
    }
    // A move written by the backend itself (another user, a purchase, a consumption).
    void addMove(const CatalogArticle &article, double qty, const std::string &kind = "purchase") {
        // The move names the article's id, so the article's row has to be there before it.
        storeArticles();
        backend.tables().insert(QStringLiteral("stock_moves"),
                                {{"company_id", companyId}, {"article_id", article.id}, {"kind", kind}, {"qty", qty}});
    }
    // Adds up the article's rows, since it can have one per warehouse. A row whose on_hand is no
    // number is passed over before the conversion, which would throw on null; an article without
    // rows gives 0.
    [[nodiscard]] double storedLevel(const CatalogArticle &article) {
        double sum = 0;
        for (const Json &row : backend.tables().rows(QStringLiteral("stock_levels"))) {
            if (row.value("article_id", "") == article.id && row.at("on_hand").is_number()) sum += row.at("on_hand").get<double>();
        }
        return sum;
    }

    // Shows the page in a window `width` px wide and waits for the stock tab.
    void open(int width = 1200, int height = 860, Lang lang = Lang::en) {
        storeArticles();
        // A copy of the articles as they stand now: one added later reaches the page only with
        // another open().
        auto catalog = std::make_shared<const Catalog>(Catalog::Contents{.articles = articles});
        auto *made = new StockPage({.repo = repo, .company = company(), .catalog = std::move(catalog)});
        page = made;
        // The new screen is built before the assignment destroys the old one. Tests that open
        // several times in a loop reset the screen themselves, so that two pages never stand side
        // by side.
        screen = std::make_unique<DialogScreen>(lang, QSize(width, height), made);
        // List and read position go back together; a position left over from the last page would
        // make nextToast() pass over the first toasts of this one.
        shownToasts.clear();
        toastsRead = 0;
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, screen->navigator,
                         [this](const QString &text) { shownToasts.push_back(text); });
        processEvents();
        waitIdle();
        // Cleared after the wait, so the requests of the first load do not count in reads() and
        // writes().
        backend.clearRequests();
    }

    // Waits until no tab body is loading.
    void waitIdle() const {
        (void)waitUntil(
            [this] {
                // The pointer turns null when the page is destroyed, which ends the wait. The
                // loaders are looked up afresh on each poll, as a change of tab can replace them.
                // Running out of time is not reported here; the test's next check has to notice
                // it.
                if (!page) return true;
                for (LoaderBase *loader : page->findChildren<LoaderBase *>()) {
                    if (loader->loading()) return false;
                }
                return true;
            },
            8000);
        processEvents();
    }

    // The one on screen: a replaced view lingers hidden until its deferred deletion.
    template <typename T>
    [[nodiscard]] T *shown(const QString &name) const {
        if (!page) return nullptr;
        for (T *found : page->findChildren<T *>(name)) {
            // Visibility is asked relative to the page, so the state of the window around it plays
            // no part.
            if (found->isVisibleTo(page)) return found;
        }
        return nullptr;
    }
    [[nodiscard]] StockView *view() const { return shown<StockView>(QStringLiteral("stockView")); }
    // Null when no such table is shown, for example when the empty state stands in its place.
    [[nodiscard]] VTable *table(const char *name) const { return shown<VTable>(QString::fromUtf8(name)); }
    // An article the backend keeps but the page's catalogue does not hold (inactive).
    std::string addArticleElsewhere() {
        // Goes straight to the backend, past both pending and articles, so that the page meets an
        // id it cannot look up.
        const std::string id = stockUuid();
        backend.tables().insert(QStringLiteral("articles"), {{"id", id}, {"company_id", companyId}, {"code", "OLD"},
                                                             {"name", "Old profile"}, {"kind", "frame"}, {"unit", "m"},
                                                             {"sell_price", 1}, {"is_active", false}});
        return id;
    }
    void tapRow(VTable *t, int row) const {
        // A painted table has no widget per row, so the click goes to the row's rectangle in the
        // table itself. A row outside the visible part must be scrolled into view first.
        if (t->painted()) {
            click(t, t->rowRect(row).center());
        } else {
            click(t->row(row));
        }
        processEvents();
    }
    // Selects a tab by its place in the strip.
    void selectStrip(int position) const {
        // The position counts the tabs this role sees, so 3 means the suppliers just for roles
        // with four tabs.
        auto *tabs = requireByName<VTabs>(page, QStringLiteral("stockTabs"));
        click(tabs->tab(position));
        processEvents();
        waitIdle();
    }
    void typeField(const char *key, const QString &text) const {
        auto *input = requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
        if (input == nullptr) return;
        QWidget *editor = input->editor();
        click(editor);
        // Select and delete first, so the text replaces what the field held; an empty text leaves
        // it cleared.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeAny(editor, text);
    }
    void pick(const char *key, int option) const {
        click(requireByName(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key)));
        processEvents();
        // The opened list is a layer above the dialog, so its options are sought in the top layer.
        // They are numbered from 0.
        clickByName(screen->top(), QStringLiteral("option-%1").arg(option));
        processEvents();
    }
    void pressInDialog(const char *name) const {
        clickByName(screen->dialog(), QString::fromUtf8(name));
        processEvents();
    }
    // Empty when the label is absent or hidden, so an empty result means that no error is shown.
    [[nodiscard]] QString formError() const {
        auto *label = findByName<VLabel>(screen->dialog(), QStringLiteral("formError"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    // The next toast since the last one read here (waits for it); empty when none comes.
    [[nodiscard]] QString nextToast(int ms = 8000) {
        (void)waitUntil([this] { return shownToasts.size() > toastsRead; }, ms);
        // The toast can come before the reload that follows a save has ended; waiting here lets
        // the caller check the refreshed table at once.
        processEvents();
        waitIdle();
        // The position moves on only when a toast is handed out, so each is read once and a wait
        // in vain loses none.
        return shownToasts.size() > toastsRead ? shownToasts[toastsRead++] : QString();
    }
    // Whatever is not a GET since the log was last cleared, failed requests included.
    [[nodiscard]] std::vector<LoggedRequest> writes() const {
        std::vector<LoggedRequest> out;
        for (const LoggedRequest &r : backend.requests()) {
            if (r.request.method != "GET") out.push_back(r);
        }
        return out;
    }
    [[nodiscard]] int reads(const QByteArray &table) const {
        int count = 0;
        for (const LoggedRequest &r : backend.requests()) {
            if (r.request.method == "GET" && r.request.path() == "/rest/v1/" + table) ++count;
        }
        return count;
    }
    [[nodiscard]] std::vector<Json> stored(const char *table) {
        std::vector<Json> out;
        for (const Json &row : backend.tables().rows(QString::fromUtf8(table))) {
            if (row.value("company_id", "") == companyId) out.push_back(row);
        }
        return out;
    }

    FakePreferences prefs;
    PurchaseProcedures purchases{backend};
    AuthClient signIn;
    // Must stay above repo, which is built from it: members are initialised in the order of their
    // declaration.
    std::string companyId = stockUuid();
    Repo repo{QString::fromStdString(companyId)};
    QString role;
    std::vector<CatalogArticle> articles;
    Json pending = Json::array();
    // Owned by the screen; the guarded pointer turns null when the screen destroys the page.
    QPointer<StockPage> page;
    std::vector<QString> shownToasts;
    std::size_t toastsRead = 0;
    std::unique_ptr<DialogScreen> screen;
};

} // namespace tesmaro::test
