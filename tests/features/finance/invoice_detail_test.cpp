#include "features/finance/invoice_detail.h"
#include "features/finance/invoice_line.h"
#include "features/finance/invoice_pdf.h"
#include "shared/v_chip.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/fake_files.h"
#include "shared/v_button.h"
#include "tests/features/finance/finance_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

class InvoiceDetailTest : public FinanceScreenTest {
protected:
    // Opens the page on the invoice, through a row of the list.
    void openOn(int row) {
        open();
        selectTab(FinancePage::invoicesTab);
        ASSERT_NE(table("invoiceTable"), nullptr);
        tapRow(table("invoiceTable"), row);
        waitLoaded();
    }
    [[nodiscard]] QString text(const char *name) const {
        auto *label = findByName<VLabel>(page, QString::fromUtf8(name));
        return label != nullptr ? label->text() : QString();
    }
    [[nodiscard]] QString totalsValue(const QString &row) const {
        QWidget *box = findByName<QWidget>(page, row);
        auto *value = box != nullptr ? findByName<VLabel>(box, QStringLiteral("value")) : nullptr;
        return value != nullptr ? value->text() : QString();
    }
    [[nodiscard]] QString totalsLabel(const QString &row) const {
        QWidget *box = findByName<QWidget>(page, row);
        auto *label = box != nullptr ? findByName<VLabel>(box, QStringLiteral("label")) : nullptr;
        return label != nullptr ? label->text() : QString();
    }
    [[nodiscard]] bool offersPayment() const { return findByName<QWidget>(page, QStringLiteral("recordPayment")) != nullptr; }
};

struct BalanceCase {
    const char *name;
    double total;
    double paid;
    const char *status;
    bool offered;
    const char *left;
    const char *chip;
    const char *due = "2026-03-10";
};

TEST_F(InvoiceDetailTest, WhenRecordPaymentIsOfferedAndWhatIsLeft) {
    const std::vector<BalanceCase> cases{
        {"open", 100, 0, "issued", true, "100,00 €", "Overdue"},
        {"partly", 100, 40, "issued", true, "60,00 €", "Overdue"},
        {"half a cent left is settled", 100, 99.995, "issued", false, "0,00 €", "Paid"},
        {"overpaid", 100, 150, "issued", false, "0,00 €", "Paid"},
        {"cancelled", 100, 0, "cancelled", false, "100,00 €", "Cancelled"},
        // 100,005 is 100,01 to the cent: the status, the button and what is left agree on it.
        {"a cent left once rounded", 100.005, 100, "issued", true, "0,01 €", "Partly paid", "2026-03-30"},
        {"a cent left once rounded, overdue", 100.005, 100, "issued", true, "0,01 €", "Overdue"},
    };
    for (const BalanceCase &c : cases) {
        SCOPED_TRACE(c.name);
        backend.tables().clear(QStringLiteral("invoices"));
        addInvoice("F-0009", c.total, c.paid, {{"status", c.status}, {"due_date", c.due}, {"subtotal", c.total}});
        openOn(0);
        EXPECT_EQ(text("invoiceTitle"), QStringLiteral("Invoice F-0009"));
        EXPECT_EQ(offersPayment(), c.offered);
        EXPECT_EQ(totalsValue(QStringLiteral("left")), QString::fromUtf8(c.left));
        EXPECT_EQ(findByName<VChip>(page, QStringLiteral("invoiceStatus"))->label(), QString::fromUtf8(c.chip));
    }
}

TEST_F(InvoiceDetailTest, SublineLinesAndVatLabel) {
    const Json customer = addCustomer("Arta Berisha");
    addInvoice("F-0001", 117.99, 0,
               {{"customer_id", customer["id"]},
                {"due_date", "2026-03-30"},
                {"subtotal", 99.99},
                {"vat_rate", 8.5},
                {"vat", 18},
                {"lines", Json::array({Json{{"position", 1}, {"description", "Window"}, {"qty", 2}, {"unit_price", 10}, {"total", 20}},
                                       Json{{"position", "B"}, {"description", "Sill"}, {"qty", 2.5}, {"unit_price", 1}, {"total", 2.5}}})}});
    addInvoice("F-0002", 10, 0, {{"vat_rate", 0}, {"vat", 0.5}});
    openOn(1);
    EXPECT_EQ(text("invoiceSubline"), QStringLiteral("Arta Berisha · 02.03.2026 · due 30.03.2026"));
    EXPECT_EQ(totalsLabel(QStringLiteral("vat")), QStringLiteral("VAT 8,5%"));
    VTable *lines = table("invoiceLines");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(InvoiceDetail::quantity(2), QStringLiteral("2"));
    EXPECT_EQ(InvoiceDetail::quantity(2.5), QStringLiteral("2,50"));
    clickByName(page, QStringLiteral("invoiceBack"));
    processEvents();
    waitLoaded();
    tapRow(table("invoiceTable"), 0);
    waitLoaded();
    EXPECT_EQ(text("invoiceSubline"), QStringLiteral("– · 02.03.2026"));
    EXPECT_EQ(totalsLabel(QStringLiteral("vat")), QStringLiteral("Without VAT"));
    EXPECT_EQ(totalsValue(QStringLiteral("vat")), QStringLiteral("0,50 €"));
}

TEST_F(InvoiceDetailTest, RatesPrintWithUpToTwoDecimals) {
    const std::vector<std::pair<double, const char *>> cases{{18, "18"}, {8.5, "8,5"}, {8.25, "8,25"}, {8.4, "8,4"}, {7.005, "7,01"}};
    for (const auto &[rate, text] : cases) EXPECT_EQ(InvoiceDetail::rate(rate), QString::fromUtf8(text)) << rate;
}

TEST_F(InvoiceDetailTest, PaymentsAreProposedAsDepositThenPaymentAndListedOldestFirst) {
    addInvoice("F-0001", 100, 0, {{"subtotal", 100}});
    openOn(0);
    clickByName(page, QStringLiteral("recordPayment"));
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(fieldText("amount"), QStringLiteral("100"));
    typeField("amount", QStringLiteral("12,5"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Payment recorded."));
    waitLoaded();
    const std::vector<Json> payments = backend.tables().rows(QStringLiteral("payments"));
    ASSERT_EQ(payments.size(), 1U);
    EXPECT_EQ(payments[0]["kind"], "deposit");
    EXPECT_EQ(payments[0]["method"], "cash");
    EXPECT_EQ(payments[0]["paid_at"], "2026-03-15");
    EXPECT_DOUBLE_EQ(payments[0]["amount"].get<double>(), 12.5);
    EXPECT_EQ(payments[0]["created_by"], Json(userId.toStdString()));
    EXPECT_EQ(totalsLabel(QStringLiteral("payment-0")), QStringLiteral("Deposit · 15.03.2026 · Cash"));
    EXPECT_EQ(totalsValue(QStringLiteral("payment-0")), QStringLiteral("−12,50 €"));
    EXPECT_EQ(totalsValue(QStringLiteral("left")), QStringLiteral("87,50 €"));
    clickByName(page, QStringLiteral("recordPayment"));
    ASSERT_TRUE(waitDialog());
    // What is left as the program writes amounts, with its decimal comma.
    EXPECT_EQ(fieldText("amount"), QStringLiteral("87,50"));
    pressInDialog("cancel");
    processEvents();
    EXPECT_EQ(backend.tables().rows(QStringLiteral("payments")).size(), 1U);
}

TEST_F(InvoiceDetailTest, AnAmountOfZeroOrBelowKeepsTheFormOpen) {
    addInvoice("F-0001", 100, 0);
    openOn(0);
    clickByName(page, QStringLiteral("recordPayment"));
    ASSERT_TRUE(waitDialog());
    for (const char *amount : {"0", "-5"}) {
        typeField("amount", QString::fromLatin1(amount));
        pressInDialog("save");
        ASSERT_NE(screen->dialog(), nullptr) << amount;
        EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("formError"))->text(),
                  QStringLiteral("Amount must be above zero."));
    }
    pressInDialog("cancel");
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("payments")).empty());
}

// Every answer to the insert is lost while the first press runs (the row is stored): the form
// comes back with what was typed, and the next press stores nothing new, as the id is the same.
TEST_F(InvoiceDetailTest, ALostAnswerRecordsOnePayment) {
    addInvoice("F-0001", 100, 0);
    openOn(0);
    clickByName(page, QStringLiteral("recordPayment"));
    ASSERT_TRUE(waitDialog());
    typeField("amount", QStringLiteral("30"));
    typeField("notes", QStringLiteral("First"));
    backend.fault("POST", "/rest/v1/payments", Fault::lose());
    backend.fault("GET", "/rest/v1/payments", Fault::close());
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    backend.server().clearFaults();
    EXPECT_EQ(backend.tables().rows(QStringLiteral("payments")).size(), 1U);
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(fieldText("amount"), QStringLiteral("30"));
    EXPECT_EQ(fieldText("notes"), QStringLiteral("First"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Payment recorded."));
    waitLoaded();
    EXPECT_EQ(backend.tables().rows(QStringLiteral("payments")).size(), 1U);
    EXPECT_EQ(totalsValue(QStringLiteral("left")), QStringLiteral("70,00 €"));
}

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

// "PDF" builds the document and offers it under "fatura-" and the number; the button waits while
// it runs, so a second press starts nothing; a failure shows the error toast.
TEST_F(InvoiceDetailTest, ThePdfIsOfferedOncePerPress) {
    FakeFiles files;
    files.choose(QStringLiteral("/tmp/never-written.pdf"));
    addInvoice("F-0007", 100, 0, {{"lines", Json::array({Json{{"position", 1}, {"description", "Montim"}, {"qty", 1}, {"unit_price", 100}, {"total", 100}}})}});
    openOn(0);
    auto *button = requireByName<VButton>(page, QStringLiteral("invoicePdf"));
    click(button);
    EXPECT_TRUE(button->busy());
    click(button);
    (void)waitUntil([&files] { return !files.requests().empty(); }, 8000);
    (void)waitUntil([button] { return !button->busy(); }, 8000);
    processEvents();
    ASSERT_EQ(files.requests().size(), 1U);
    EXPECT_EQ(files.requests()[0].name, QStringLiteral("fatura-F-0007.pdf"));
    EXPECT_TRUE(files.requests()[0].bytes.startsWith("%PDF"));
    // The company cannot be read: the error toast.
    backend.fault("GET", "/rest/v1/companies", Fault::respond(500, Json{{"message", "down"}}));
    click(button);
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(files.requests().size(), 1U);
}

TEST_F(InvoiceDetailTest, Grabs) {
    const Json customer = addCustomer("Arta Berisha");
    const Json lines = Json::array({Json{{"position", 1}, {"description", "Dritare PVC 120 × 140, dy krahë"}, {"qty", 2}, {"unit_price", 310}, {"total", 620}},
                                    Json{{"position", 2}, {"description", "Montim"}, {"qty", 1}, {"unit_price", 80}, {"total", 80}}});
    const std::vector<std::tuple<const char *, double, const char *>> states{{"open", 0, "issued"}, {"settled", 826, "issued"},
                                                                             {"cancelled", 0, "cancelled"}};
    for (const auto &[name, paid, status] : states) {
        backend.tables().clear(QStringLiteral("payments"));
        backend.tables().clear(QStringLiteral("invoices"));
        const Json invoice = addInvoice("F-0012", 826, 0,
                                        {{"customer_id", customer["id"]}, {"due_date", "2026-03-30"}, {"status", status}, {"lines", lines},
                                         {"subtotal", 700}, {"vat_rate", 18}, {"vat", 126}});
        if (paid > 0) {
            addPayment(invoice, 300, "2026-03-03", "deposit");
            addPayment(invoice, paid - 300, "2026-03-12");
        }
        for (const bool dark : {false, true}) {
            PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
            openOn(0);
            const QString path =
                saveGrab(screen->scope.get(), QStringLiteral("finance/invoice-detail-%1-%2").arg(QString::fromUtf8(name), dark ? "dark" : "light"));
            EXPECT_FALSE(path.isEmpty());
            const bool open = QByteArray(name) == "open";
            const bool cancelled = QByteArray(name) == "cancelled";
            // The payment button only while money is owed on a live invoice; the chip says why.
            EXPECT_EQ(offersPayment(), open);
            EXPECT_EQ(findByName<VChip>(page, QStringLiteral("invoiceStatus"))->label(),
                      QString::fromUtf8(open ? "Unpaid" : cancelled ? "Cancelled" : "Paid"));
            // What is left: red while owed (the cancelled invoice too), green once paid; the
            // page behind it in the palette's background.
            auto *left = findByName<VLabel>(findByName<QWidget>(page, QStringLiteral("left")), QStringLiteral("value"));
            EXPECT_EQ(inkOf(left, VThemeX::v().danger), paid == 0);
            EXPECT_EQ(inkOf(left, VThemeX::v().success), paid > 0);
            const QImage picture = screen->scope->grab().toImage();
            EXPECT_TRUE(imageHasInk(picture, VThemeX::v().bg, QRect(picture.width() - 8, picture.height() - 8, 4, 4)));
            // The totals column stands at the right edge of the page's content, 340 px wide.
            QWidget *totals = findByName<QWidget>(page, QStringLiteral("invoiceTotals"));
            QWidget *lines = findByName<QWidget>(page, QStringLiteral("invoiceLines"));
            EXPECT_EQ(totals->width(), 340);
            EXPECT_EQ(totals->mapTo(page, QPoint(totals->width(), 0)).x(), lines->mapTo(page, QPoint(lines->width(), 0)).x());
        }
    }
}

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

// The form proposes what is left with the decimal comma; an amount typed with a point is read
// as the user meant it, and so is one typed with a comma.
TEST_F(InvoiceDetailTest, ThePaymentFormWritesAndReadsTheDecimalComma) {
    addInvoice("F-0001", 125.62, 0);
    addInvoice("F-0002", 300, 0);
    // Saved as proposed.
    openOn(1);
    clickByName(page, QStringLiteral("recordPayment"));
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(fieldText("amount"), QStringLiteral("125,62"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Payment recorded."));
    std::vector<Json> payments = backend.tables().rows(QStringLiteral("payments"));
    ASSERT_EQ(payments.size(), 1U);
    EXPECT_DOUBLE_EQ(payments[0]["amount"].get<double>(), 125.62);
    // Typed with a point.
    openOn(0);
    clickByName(page, QStringLiteral("recordPayment"));
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(fieldText("amount"), QStringLiteral("300"));
    typeField("amount", QStringLiteral("50.25"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Payment recorded."));
    payments = backend.tables().rows(QStringLiteral("payments"));
    ASSERT_EQ(payments.size(), 2U);
    EXPECT_DOUBLE_EQ(payments[1]["amount"].get<double>(), 50.25);
}

// The totals: label and value lines in the small body and number styles, the total and what is
// left in the heading and the middle number style (not the large one of a page's figure).
TEST_F(InvoiceDetailTest, TheTotalsUseTheLineStyles) {
    const Json invoice = addInvoice("F-0012", 826, 300, {{"subtotal", 700}, {"vat_rate", 18}, {"vat", 126}});
    addPayment(invoice, 300, "2026-03-03", "deposit");
    openOn(0);
    const auto style = [this](const char *row, const char *part) {
        QWidget *box = findByName<QWidget>(page, QString::fromLatin1(row));
        auto *label = box != nullptr ? findByName<VLabel>(box, QString::fromLatin1(part)) : nullptr;
        return label != nullptr ? label->style().size() : 0.0;
    };
    for (const char *row : {"net", "vat", "payment-0"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(style(row, "label"), VText::bodyS.size());
        EXPECT_EQ(style(row, "value"), VText::num.size());
    }
    for (const char *row : {"total", "left"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(style(row, "label"), VText::headingS.size());
        EXPECT_EQ(style(row, "value"), VText::numM.size());
    }
    EXPECT_EQ(totalsValue(QStringLiteral("total")), QStringLiteral("826,00 €"));
    // The total's row is no taller than its heading-sized label needs.
    EXPECT_LE(findByName<QWidget>(page, QStringLiteral("total"))->height(), 4 + qCeil(VText::headingS.lineHeightPx()) + 4 + 2);
}

// Quantity times unit price adds up on the page and in the document: the unit price shows the
// decimals it has, up to four.
TEST_F(InvoiceDetailTest, AUnitPriceShowsItsDecimalsUpToFour) {
    const std::vector<std::tuple<double, int, const char *, const char *>> cases{
        {12, 2, "12,00 €", "12,00 €"},          {12.3, 2, "12,30 €", "12,30 €"},      {12.345, 3, "12,345 €", "12,345 €"},
        {12.3456, 4, "12,3456 €", "12,3456 €"}, {12.34567, 4, "12,3457 €", "12,3457 €"}, {-0.125, 3, "−0,125 €", "-0,125 €"},
        {1234.5, 2, "1.234,50 €", "1.234,50 €"},
    };
    for (const auto &[price, decimals, screen, document] : cases) {
        SCOPED_TRACE(price);
        EXPECT_EQ(InvoiceDetail::priceDecimals(price), decimals);
        const Json line{{"position", 1}, {"description", "Dritare"}, {"qty", 3}, {"unit_price", price}, {"total", 37.04}};
        EXPECT_EQ(InvoiceDetail::lineCell(InvoiceLine::of(line, S(Lang::en)), 3).text, QString::fromUtf8(screen));
        EXPECT_EQ(InvoicePdf::money(price, InvoiceDetail::priceDecimals(price)), QString::fromUtf8(document));
    }
}

// German, Italian and French readers get "Amount" and "Notes" in their language on the invoice
// page and in the payment form.
TEST_F(InvoiceDetailTest, AmountAndNotesInEveryLanguageThatHasThem) {
    addInvoice("F-0001", 100, 0);
    const std::vector<std::tuple<Lang, const char *, const char *>> cases{
        {Lang::de, "Betrag", "Anmerkungen"}, {Lang::it, "Importo", "Note"}, {Lang::fr, "Montant", "Remarques"}};
    for (const auto &[language, amount, notes] : cases) {
        SCOPED_TRACE(language.code().toStdString());
        lang = language;
        openOn(0);
        VTable *lines = table("invoiceLines");
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->columns()[4].label, QString::fromUtf8(amount));
        clickByName(page, QStringLiteral("recordPayment"));
        ASSERT_TRUE(waitDialog());
        auto *input = findByName<VTextInput>(screen->dialog(), QStringLiteral("field-notes"));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->editor()->accessibleName(), QString::fromUtf8(notes));
        pressInDialog("cancel");
    }
}

// The page goes while the invoice is being read (another module opened): the answer that comes
// later is dropped, and nothing of the page it was for is touched.
TEST_F(InvoiceDetailTest, APageGoneWhileTheInvoiceIsReadDropsTheAnswer) {
    addInvoice("F-0001", 100, 0);
    for (int round = 0; round < 3; ++round) {
        open();
        selectTab(FinancePage::invoicesTab);
        backend.fault("GET", "/rest/v1/invoices", Fault::delay(200, 1));
        tapRow(table("invoiceTable"), 0);
        screen.reset();
        processEvents();
        // The answer arrives after the page has gone.
        (void)waitUntil(
            [this] {
                const auto log = backend.requests();
                return std::none_of(log.begin(), log.end(), [](const LoggedRequest &r) { return r.state == LoggedRequest::State::Pending; });
            },
            3000);
        processEvents();
        backend.server().clearFaults();
    }
    // And the page opened again reads the invoice as before.
    openOn(0);
    EXPECT_EQ(text("invoiceTitle"), QStringLiteral("Invoice F-0001"));
}

} // namespace
} // namespace tesmaro::test
