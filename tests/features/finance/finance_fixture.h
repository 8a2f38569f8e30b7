/*
 * Drives the finance page in tests: it signs in a role, puts rows into the local backend's tables,
 * shows the page, clicks and types in it, and reads back what it shows. A test first calls asRole
 * if it needs one and adds its rows, then calls open, then waitLoaded or selectTab before looking
 * at a table or tile. Toasts are collected from the moment open connects to the navigator and
 * handed out one at a time by nextToast. Time stands still unless the fake clock is moved, which
 * nextToast does while it waits.
 */
#pragma once

#include "features/finance/finance_page.h"
#include "shared/loader_base.h"
#include "shared/v_abstract_button.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_tabs.h"
#include "shared/v_text_input.h"
#include "shared/v_toast_host.h"
#include "server/local/invoice_procedures.h"
#include "server/local/quote_procedures.h"
#include "tests/features/finance/finance_zone.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>

namespace tesmaro::test {

// Whether an image shows pixels of `color` (anti-aliased text included: close to it), inside
// `within` when given.
inline bool imageHasInk(const QImage &image, const QColor &color, QRect within = {}) {
    // A null rectangle stands for the whole image. Clipping to the image keeps pixelColor within
    // range; a rectangle wholly outside becomes empty and the loops find nothing.
    if (within.isNull()) within = image.rect();
    within &= image.rect();
    // QRect's bottom and right are the last row and column inside it, hence <= here and below.
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up: 13 off in each makes 39 and still
            // matches, 14 in each makes 42 and does not.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) < 40) {
                return true;
            }
        }
    }
    return false;
}

// Whether `w` as painted now shows pixels of `color`.
inline bool inkOf(QWidget *w, const QColor &color) { return w != nullptr && imageHasInk(w->grab().toImage(), color); }

// The finance page over a navigator (for its forms and toasts) against the local backend, in
// the zone Europe/Belgrade with a fake clock at 15 March 2026, noon.
class FinanceScreenTest : public CompanyBackendTest {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        zone = std::make_unique<FinanceZone>();
        zone->setLocal(QDate(2026, 3, 15), QTime(12, 0));
    }

    // Taken down in reverse: the screen goes first, and pending events run while the clock and the
    // backend still exist.
    void TearDown() override {
        screen.reset();
        processEvents();
        zone.reset();
        CompanyBackendTest::TearDown();
    }

    // Signs in a member of the company in that role (the owner is signed in already).
    void asRole(const QString &role) {
        // Call this before open(), which hands the role to the page when it is built. The
        // parameter hides the member of the same name, hence this->role at the end.
        if (role == QLatin1String("owner")) return;
        userId = signInAs(role + QStringLiteral("@example.com"));
        addMember(companyId, userId, role);
        Offline::instance().setUserId(userId);
        this->role = role;
    }

    // Can be called again within a test, for example with another language or width. The old
    // screen is destroyed before the new page is made, and the toast list and its read position
    // are reset together so that they keep matching.
    void open(int width = 1200, int height = 860) {
        screen.reset();
        auto *made = new FinancePage(repo, Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false));
        page = made;
        screen = std::make_unique<DialogScreen>(lang, QSize(width, height), made);
        shownToasts.clear();
        toastsRead = 0;
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, screen->navigator,
                         [this](const QString &text) { shownToasts.push_back(text); });
        processEvents();
    }

    // Waits until the visible tab's loader has shown its view (or its error).
    void waitLoaded() const {
        (void)waitUntil(
            [this] {
                // The loader is looked up anew on each poll, since it may not exist yet. Both
                // conditions are needed: loading can be over while the spinner is still the face
                // shown. A timeout is not reported here; the test's next check has to notice it.
                auto *loader = page->findChild<LoaderBase *>();
                return loader != nullptr && !loader->loading() && loader->face() != LoaderBase::Face::spinner;
            },
            10000);
        processEvents();
    }

    void selectTab(int index) const {
        click(requireByName<VTabs>(page, QStringLiteral("financeTabs"))->tab(index));
        processEvents();
        waitLoaded();
    }

    [[nodiscard]] VTable *table(const char *name) const { return findByName<VTable>(page, QString::fromUtf8(name)); }

    void tapRow(VTable *t, int row) const {
        click(t, t->rowRect(row).center());
        processEvents();
    }

    // The label is searched inside the tile, as its name "value" does not say which tile it
    // belongs to. A missing tile or label gives an empty string, so the comparison fails without a
    // crash.
    [[nodiscard]] QString tileValue(const char *tile) const {
        QWidget *box = findByName<QWidget>(page, QString::fromUtf8(tile));
        if (box == nullptr) return {};
        auto *value = findByName<VLabel>(box, QStringLiteral("value"));
        return value != nullptr ? value->text() : QString();
    }

    // Selects and deletes the old content first; otherwise the text would be typed into what the
    // form had filled in.
    void typeField(const char *key, const QString &text) const {
        auto *input = requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
        if (input == nullptr) return;
        QWidget *editor = input->editor();
        click(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeAny(editor, text);
    }

    // A missing field reads the same as an empty one.
    [[nodiscard]] QString fieldText(const char *key) const {
        auto *input = findByName<VTextInput>(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
        return input != nullptr ? input->text() : QString();
    }

    void pressInDialog(const char *name) const {
        clickByName(screen->dialog(), QString::fromUtf8(name));
        processEvents();
    }

    // The next toast (waits for it); empty when none comes.
    [[nodiscard]] QString nextToast() {
        // The fake clock holds a toast on screen: the next one shows once its time has run out.
        (void)waitUntil(
            [this] {
                // Each poll moves the fake clock half a second, so a toast on screen can expire
                // and let the next one appear.
                zone->clock.advance(500);
                return shownToasts.size() > toastsRead;
            },
            8000);
        processEvents();
        // Each call consumes one toast. One that arrived before the call is returned too, so two
        // toasts in a row need two calls, in order.
        return shownToasts.size() > toastsRead ? shownToasts[toastsRead++] : QString();
    }

    [[nodiscard]] bool waitDialog() const {
        return waitUntil([this] { return screen->dialog() != nullptr; }, 5000);
    }

    // The running number gives each invoice its own created_at argument. The entries of more are
    // written last and so replace the defaults, for example {"status": "cancelled"}.
    Json addInvoice(const std::string &number, double total, double paid, const Json &more = Json::object()) {
        Json row{{"company_id", cid},       {"number", number},    {"status", "issued"},
                 {"issue_date", "2026-03-02"}, {"total", total}, {"paid", paid},
                 {"created_at", createdAt(++_invoices)}};
        for (const auto &[key, value] : more.items()) row[key] = value;
        return backend.tables().insert(QStringLiteral("invoices"), row);
    }

    // The amount is stored as given, sign included, also for a refund.
    Json addPayment(const Json &invoice, double amount, const std::string &paidAt, const std::string &kind = "payment") {
        return backend.tables().insert(QStringLiteral("payments"), {{"company_id", cid},
                                                                    {"invoice_id", invoice.at("id")},
                                                                    {"amount", amount},
                                                                    {"kind", kind},
                                                                    {"paid_at", paidAt}});
    }

    Json addExpense(const std::string &category, double amount, const std::string &spentAt, const Json &notes = nullptr) {
        return backend.tables().insert(QStringLiteral("expenses"), {{"company_id", cid},
                                                                    {"category", category},
                                                                    {"amount", amount},
                                                                    {"spent_at", spentAt},
                                                                    {"notes", notes}});
    }

    InvoiceProcedures invoicing{backend};
    // The quotes invoiced here are made and recalculated as the backend does.
    QuoteProcedures quoting{backend};
    // A pointer, so that the zone can start after the base class's SetUp and end before its
    // TearDown.
    std::unique_ptr<FinanceZone> zone;
    QString role = QStringLiteral("owner");
    // The interface language of the next open().
    Lang lang = Lang::en;
    // Becomes null by itself when the page is destroyed, as when open() replaces the screen.
    QPointer<FinancePage> page;
    std::unique_ptr<DialogScreen> screen;
    std::vector<QString> shownToasts;
    // Index of the first toast in shownToasts that nextToast has not returned yet.
    std::size_t toastsRead = 0;

private:
    int _invoices = 0;
};

} // namespace tesmaro::test
