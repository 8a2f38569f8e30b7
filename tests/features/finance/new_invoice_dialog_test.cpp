/*
 * Tests of the dialog that turns a quote, or lines typed by hand, into an invoice. The first three
 * tests check the rules of InvoiceDraft on plain values: reading numbers, rounding to the cent,
 * default term and rate, and which quotes can be billed. The others drive the real dialog on the
 * finance page by clicks and keys against a test backend, then compare what was previewed, what
 * was sent and what was stored. Many set faults on the backend before pressing the issue button,
 * to show that lost, late or refused answers end with one invoice or with none. A test prepares
 * its company, customers and quotes first, opens the dialog, types, issues, and then waits for the
 * dialog to close or to stop being busy before it looks at the result.
 */
#include "core/formatting.h"
#include "data/backend/backend_client.h"
#include "engine/design.h"
#include "features/finance/customer_field.h"
#include "features/finance/invoice_detail.h"
#include "features/finance/invoice_line.h"
#include "features/finance/invoice_draft.h"
#include "features/quotes/editor/customer_picker.h"
#include "shared/loader_base.h"
#include "shared/v_field_frame.h"
#include "shared/v_scroll_area.h"
#include "features/finance/new_invoice_dialog.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_segmented_base.h"
#include "tests/features/finance/finance_fixture.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/await_task.h"
#include "tests/support/lost_send.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QScrollBar>

namespace tesmaro::test {
namespace {

// One row of the line total table: quantity and price as typed, and the total they must give. The
// texts stay raw because reading them is part of what is tested.
struct PreviewCase {
    const char *qty;
    const char *price;
    std::optional<double> total; // none: marked, not sent
};

TEST(InvoiceDraftTest, LineTotalsToTheCent) {
    // Halves round away from zero: 1 x 0.125 gives 0.13, and -0.125 gives -0.13. The double for
    // 1.005 lies slightly below it, so 3 x 1.005 comes out just under 3.015, and plain rounding
    // would give 3.01 instead of 3.02. An empty price reads as 0. A comma or a point may mark the
    // decimals, but "1.234,5" has both and is unreadable.
    const std::vector<PreviewCase> cases{
        {"2", "10,5", 21.0},   {"1", "0.125", 0.13},  {"-1", "0.125", -0.13}, {"1,5", "2", 3.0},
        {"0", "10", 0.0},      {"1", "", 0.0},        {"3", "1.005", 3.02},   {"1", "1.234,5", std::nullopt},
        {"-", "3", std::nullopt}, {"1..2", "3", std::nullopt},
    };
    for (const PreviewCase &c : cases) {
        const auto q = InvoiceDraft::number(QString::fromUtf8(c.qty));
        const auto p = InvoiceDraft::number(QString::fromUtf8(c.price));
        // Names the row in a failure message, since all rows run through the same assertions.
        SCOPED_TRACE(testing::Message() << c.qty << " x " << c.price);
        // A row without a total passes when at least one of the two texts is unreadable. The loop
        // moves on before the optionals are dereferenced.
        if (!c.total) {
            EXPECT_FALSE(q && p);
            continue;
        }
        // A fatal assertion, because the next line dereferences both optionals, which is undefined
        // when one is empty.
        ASSERT_TRUE(q && p);
        EXPECT_DOUBLE_EQ(InvoiceDraft::lineTotal(*q, *p), *c.total);
    }
}

TEST(InvoiceDraftTest, VatToTheCentTermAndRate) {
    // Net, rate in percent, expected VAT. 10 % of 0.35 is 0.035 and rounds to 0.04, with the sign
    // kept for -0.35. 18 % of 99.99 is 17.9982 and rounds to 18.00.
    const std::vector<std::tuple<double, double, double>> vats{{0.35, 10, 0.04}, {99.99, 18, 18.0}, {100, 8.4, 8.4},
                                                               {-0.35, 10, -0.04}, {1000, 0, 0}};
    for (const auto &[net, rate, vat] : vats) EXPECT_DOUBLE_EQ(InvoiceDraft::vat(net, rate), vat) << net << " at " << rate;
    // An empty term means the default of 15 days, while a typed "0" is a real answer, due at once.
    // The two must not be merged into one "no value" case.
    EXPECT_EQ(InvoiceDraft::dueDays(QString()), 15);
    EXPECT_EQ(InvoiceDraft::dueDays(QStringLiteral("0")), 0);
    EXPECT_EQ(InvoiceDraft::dueDays(QStringLiteral("30")), 30);
    // A rate of zero or below falls back to 18, and a positive one is kept. An invoice without VAT
    // therefore can't be had by passing 0 through this function.
    EXPECT_DOUBLE_EQ(InvoiceDraft::rate(0), 18);
    EXPECT_DOUBLE_EQ(InvoiceDraft::rate(-1), 18);
    EXPECT_DOUBLE_EQ(InvoiceDraft::rate(8.4), 8.4);
}

// A quote can be billed when it is accepted, sent or viewed, has a total above zero and has no
// invoice that still counts.
TEST(InvoiceDraftTest, InvoiceableQuotes) {
    const auto quote = [](const char *id, const char *status, double total) {
        QuoteRow row;
        row.id = id;
        row.status = status;
        row.total = total;
        return row;
    };
    // Quotes d to g fail by status and h by its total of 0. That leaves a, b, c, i and j to be
    // decided by the invoices below.
    const std::vector<QuoteRow> quotes{quote("a", "accepted", 10), quote("b", "sent", 10),     quote("c", "viewed", 10),
                                       quote("d", "converted", 10), quote("e", "draft", 10),   quote("f", "rejected", 10),
                                       quote("g", "expired", 10),  quote("h", "accepted", 0), quote("i", "accepted", 10),
                                       quote("j", "sent", 10)};
    // A cancelled invoice frees its quote, so i can be billed again, while the issued one holds
    // back j. The invoice of b has no status at all and still counts as a live one, so b is left
    // out too.
    const std::vector<Json> invoices{Json{{"quote_id", "i"}, {"status", "cancelled"}}, Json{{"quote_id", "j"}, {"status", "issued"}},
                                     Json{{"quote_id", "b"}}};
    std::vector<std::string> ids;
    for (const QuoteRow &row : InvoiceDraft::invoiceable(quotes, invoices)) ids.push_back(row.id);
    // Compared as a list, so the order of the input must be kept as well.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d", "i"}));
}

// Helpers that take a test from stored data to an issued invoice: fill the backend's tables, open
// the dialog, type and choose by object name, press issue, wait. The finders give null or an empty
// text when a widget is missing, so a renamed widget shows up as a failed expectation in the test
// that uses it.
class NewInvoiceTest : public FinanceScreenTest {
protected:
    // Writes the rate straight into the company's row. The tests call it before openDialog(), so
    // that the dialog starts from this rate.
    void setCompanyRate(double rate) {
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), Json(cid), Json{{"vat_rate", rate}});
    }
    // A position of the quote, stored as the backend stores one.
    void addPosition(const Json &quote, int sort, const char *name, double price, Json design = Design::single(1000, 1200).toJson()) {
        // The label counts from one while `sort` counts from zero: sort 0 becomes "P1". The
        // quantity is fixed at 1, so `price` is also the amount of the position. The quote's own
        // amounts are not written here, which is why callers run recalc() once all positions are
        // in.
        backend.tables().insert(QStringLiteral("quote_items"), Json{{"quote_id", quote["id"]}, {"company_id", cid}, {"kind", "window"},
                                                                   {"name", name}, {"design", std::move(design)},
                                                                   {"position", "P" + std::to_string(sort + 1)}, {"sort", sort},
                                                                   {"qty", 1}, {"unit_price", price}});
    }
    // The quote's amounts as the backend computes them from what it is made of.
    void recalc(const Json &quote) { awaitTask(repo.rpc(QStringLiteral("recalc_quote"), Json{{"p_quote", quote["id"]}})); }
    // A quote of one position at `subtotal` whose discount percentage makes `discount`.
    Json quoteWith(const std::string &number, const std::string &status, double subtotal, double discount, const Json &customer = Json()) {
        // The order matters: position and discount have to be stored before recalc() works out the
        // amounts from them.
        const Json quote = addQuote(number, status, customer);
        addPosition(quote, 0, "Dritare", subtotal);
        // The backend stores a percentage, so the amount is converted: 100 off 1000 becomes 100 *
        // 100 / 1000 = 10 %. `subtotal` must not be zero.
        backend.tables().update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"], Json{{"discount_pct", discount * 100 / subtotal}});
        recalc(quote);
        return quote;
    }
    // Goes the way a user does: finance page, invoices tab, button. Returns null when no dialog
    // appears, so callers assert on the result before using it. The width is a parameter because
    // the layout of the lines depends on it.
    NewInvoiceDialog *openDialog(int width = 1200) {
        open(width, 860);
        selectTab(FinancePage::invoicesTab);
        clickByName(page, QStringLiteral("newInvoice"));
        if (!waitDialog()) return nullptr;
        processEvents();
        return findByName<NewInvoiceDialog>(screen->dialog(), QStringLiteral("newInvoice"));
    }
    // Finds an input by its place among the widgets named "line", counted from 0. The name alone
    // would not do, since each line has its own "description", "quantity" and "price". A line that
    // isn't there gives null, which typeInto() reports.
    VTextInput *lineInput(NewInvoiceDialog *dialog, int line, const char *name) const {
        const QList<QWidget *> lines = dialog->findChildren<QWidget *>(QStringLiteral("line"));
        return line < lines.size() ? findByName<VTextInput>(lines[line], QString::fromUtf8(name)) : nullptr;
    }
    // Replaces what the field holds: without select all and delete, the text would be added to a
    // value already there, such as a default quantity. An empty `text` just clears the field. The
    // assertion leaves this helper only, so the calling test runs on after a missing input.
    void typeInto(VTextInput *input, const QString &text) const {
        ASSERT_NE(input, nullptr);
        QWidget *editor = input->editor();
        click(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeAny(editor, text);
        processEvents();
    }
    // Reads the amount of one totals row, "net", "vat" or "total". The label is looked up inside
    // the row's box because the rows use the same child names. A missing row gives an empty text,
    // which then fails the caller's comparison instead of crashing.
    QString totalsValue(NewInvoiceDialog *dialog, const char *row) const {
        QWidget *box = findByName<QWidget>(dialog, QString::fromUtf8(row));
        auto *value = box != nullptr ? findByName<VLabel>(box, QStringLiteral("value")) : nullptr;
        return value != nullptr ? value->text() : QString();
    }
    // The caption of the same row. The tests need it for VAT, where it carries the rate or says
    // that there is none.
    QString totalsLabel(NewInvoiceDialog *dialog, const char *row) const {
        QWidget *box = findByName<QWidget>(dialog, QString::fromUtf8(row));
        auto *value = box != nullptr ? findByName<VLabel>(box, QStringLiteral("label")) : nullptr;
        return value != nullptr ? value->text() : QString();
    }
    // Presses a segment by its index among the buttons of the control. For "invoiceMode", 0 is
    // from a quote and 1 is a free invoice.
    void choose(NewInvoiceDialog *dialog, const char *segmented, int index) const {
        auto *choice = findByName<VSegmentedBase>(dialog, QString::fromUtf8(segmented));
        ASSERT_NE(choice, nullptr);
        const QList<VAbstractButton *> segments = choice->findChildren<VAbstractButton *>();
        ASSERT_LT(index, segments.size());
        click(segments[index]);
        processEvents();
    }
    // Presses the button and handles pending events, but does not wait for the backend's answer.
    // Callers that expect one follow with waitClosed() or wait until busy() is false.
    void issue(NewInvoiceDialog *dialog) const {
        click(dialog->issueButton());
        processEvents();
    }
    // The parameters of the recorded calls of one procedure, in the order they were recorded, so a
    // test can count the calls as well as compare them.
    std::vector<Json> callsOf(const char *name) const {
        std::vector<Json> out;
        for (const auto &call : invoicing.calls()) {
            if (call.name == QString::fromUtf8(name)) out.push_back(call.params);
        }
        return out;
    }
    // Where `w` lies in `dialog`'s coordinates.
    static QRect geometryIn(QWidget *dialog, QWidget *w) {
        // A missing widget gives a null rectangle. Mapping to the dialog makes widgets with
        // different parents comparable.
        return w != nullptr ? QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()) : QRect();
    }
    // The value of a totals row shows in `color`.
    void expectInk(NewInvoiceDialog *dialog, const char *row, const QColor &color) const {
        QWidget *box = findByName<QWidget>(dialog, QString::fromUtf8(row));
        EXPECT_TRUE(inkOf(box != nullptr ? findByName<VLabel>(box, QStringLiteral("value")) : nullptr, color)) << row;
    }
    // Waits up to 8 seconds for the dialog to go, then for the page to load the invoice it opens.
    // The result of the wait is dropped on purpose: if the dialog stays, the checks that follow in
    // the test fail and tell more.
    void waitClosed() const {
        (void)waitUntil([this] { return screen->dialog() == nullptr; }, 8000);
        processEvents();
        waitLoaded();
    }
};

// Q-0003 is newer but a draft, so Q-0002 is the one preselected. Its net is 1000 - 100 = 900, and
// 8.4 % of that is 75.60.
TEST_F(NewInvoiceTest, FromTheNewestInvoiceableQuote) {
    setCompanyRate(8.4);
    const Json customer = addCustomer("Drita Morina");
    quoteWith("Q-0001", "accepted", 500, 0, customer["id"]);
    const Json newest = quoteWith("Q-0002", "sent", 1000, 100, customer["id"]);
    quoteWith("Q-0003", "draft", 700, 0);
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->fromQuote());
    EXPECT_EQ(totalsValue(dialog, "net"), QStringLiteral("900,00 €"));
    EXPECT_EQ(totalsLabel(dialog, "vat"), QStringLiteral("VAT 8,4%"));
    EXPECT_EQ(totalsValue(dialog, "vat"), QStringLiteral("75,60 €"));
    issue(dialog);
    waitClosed();
    const std::vector<Json> calls = callsOf("invoice_from_quote");
    ASSERT_EQ(calls.size(), 1U);
    Json call = calls[0];
    // The client makes up the invoice's id before sending. It differs from run to run, so it is
    // checked against the invoice the page opened and then taken out of the call.
    ASSERT_TRUE(call.value("p_id", Json()).is_string());
    ASSERT_TRUE(page->selectedInvoice().has_value());
    EXPECT_EQ(page->selectedInvoice()->toStdString(), call["p_id"].get<std::string>());
    call.erase("p_id");
    call.erase("p_names");
    // Compares the whole object, so a parameter added to the call makes this fail until it is
    // listed here or erased above.
    EXPECT_EQ(call, (Json{{"p_quote", newest["id"]}, {"p_due_days", 15}, {"p_vat_rate", 8.4}}));
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("invoiceTitle"))->text(), QStringLiteral("Invoice F-0001"));
    // The backend bills what the preview showed.
    const Json invoice = backend.tables().rows(QStringLiteral("invoices")).at(0);
    EXPECT_EQ(euro(invoice["subtotal"].get<double>()), QStringLiteral("900,00 €"));
    EXPECT_EQ(euro(invoice["vat"].get<double>()), QStringLiteral("75,60 €"));
}

// A quote of one position at 1 000 and a discount of 50 % set by the editor's one request: the
// preview, the invoice the backend makes and its page agree on 500 + 18 % = 590, and the page
// shows the discount as a row of its own, in the reader's language, so that its lines add up to
// its net.
TEST_F(NewInvoiceTest, TheInvoiceBillsThePreviewedNetAndShowsTheDiscountAsItsOwnRow) {
    setCompanyRate(18);
    const Json customer = addCustomer("Drita Morina");
    const Json quote = addQuote("Q-0005", "accepted", customer["id"]);
    addPosition(quote, 0, "Dritare", 1000);
    recalc(quote);
    // No recalc() follows on purpose: this single request has to leave the quote's amounts right.
    // From a subtotal of 1000 they must come to 500 net.
    awaitTask(repo.updateQuote(QString::fromStdString(quote["id"].get<std::string>()), Json{{"discount_pct", 50}}));
    const struct {
        Lang lang;
        const char *discount;
    } readers[] = {{Lang::en, "Discount 50%"}, {Lang::sq, "Zbritja 50%"}, {Lang::sr, "Popust 50%"}, {Lang::de, "Rabatt 50%"}};
    // The dialog is used in English once. The invoice is made a single time, and the loop below
    // only reads it in four languages.
    lang = Lang::en;
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(totalsValue(dialog, "net"), QStringLiteral("500,00 €"));
    EXPECT_EQ(totalsValue(dialog, "vat"), QStringLiteral("90,00 €"));
    EXPECT_EQ(totalsValue(dialog, "total"), QStringLiteral("590,00 €"));
    issue(dialog);
    waitClosed();
    const Json invoice = backend.tables().rows(QStringLiteral("invoices")).at(0);
    EXPECT_EQ(euro(invoice["total"].get<double>()), QStringLiteral("590,00 €"));
    for (const auto &reader : readers) {
        SCOPED_TRACE(reader.lang.code().toStdString());
        // Set before open(), so that the page is opened anew for each reader.
        lang = reader.lang;
        open(1200, 860);
        selectTab(FinancePage::invoicesTab);
        tapRow(table("invoiceTable"), 0);
        waitLoaded();
        VTable *lines = table("invoiceLines");
        ASSERT_NE(lines, nullptr);
        // One position and one discount row. The discount is a line of the invoice here and not
        // just a figure in the totals.
        ASSERT_EQ(lines->rowCount(), 2);
        // The rows as the page paints them: the position, then the discount with its amount alone.
        const std::vector<InvoiceLine> shown = InvoiceLine::of(std::vector<Json>(invoice["lines"].begin(), invoice["lines"].end()), S(reader.lang));
        EXPECT_EQ(InvoiceDetail::lineCell(shown[0], 4).text, QStringLiteral("1.000,00 €"));
        // Column 1 is the description and column 4 the amount. Quantity and unit price, columns 2
        // and 3, stay empty for a discount.
        EXPECT_EQ(InvoiceDetail::lineCell(shown[1], 1).text, QString::fromUtf8(reader.discount));
        EXPECT_EQ(InvoiceDetail::lineCell(shown[1], 2).text, QString());
        EXPECT_EQ(InvoiceDetail::lineCell(shown[1], 3).text, QString());
        // The sign is the typographic minus, not the hyphen of the keyboard, so a hyphen in the
        // expected text would not match. 1000 - 500 gives the net of 500 checked next.
        EXPECT_EQ(InvoiceDetail::lineCell(shown[1], 4).text, QStringLiteral("−500,00 €"));
        EXPECT_EQ(requireByName<QWidget>(page, QStringLiteral("net"))->findChild<VLabel *>(QStringLiteral("value"))->text(),
                  QStringLiteral("500,00 €"));
        EXPECT_EQ(requireByName<QWidget>(page, QStringLiteral("total"))->findChild<VLabel *>(QStringLiteral("value"))->text(),
                  QStringLiteral("590,00 €"));
        saveGrab(screen->scope.get(), QStringLiteral("finance/invoice-detail-discount-%1").arg(reader.lang.code()));
    }
}

// A quote for an Albanian customer, edited in an English interface, stored "Window · 2 fields":
// its invoice describes the lines as its portal does, in Albanian; a name typed by hand stays.
TEST_F(NewInvoiceTest, TheLinesAreDescribedInTheQuotesLanguage) {
    const Json quote = addQuote("Q-0004", "accepted");
    // The quote's language is set on the quote itself, apart from the interface language. The
    // services are stored with English names, one of each sort: two with a kind of their own and
    // one "other".
    backend.tables().update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"],
                            Json{{"language", "sq"},
                                 {"services", Json::array({{{"kind", "transport"}, {"name", "Transport"}, {"qty", 1}, {"price", 50}},
                                                           {{"kind", "montim"}, {"name", "Installation"}, {"qty", 1}, {"price", 100}},
                                                           {{"kind", "other"}, {"name", "Silicone"}, {"qty", 2}, {"price", 25}}})}});
    // Two columns, so that the design really has the two fields its stored name speaks of.
    const Json twoFields = Design::columns({Opening::tiltTurnLeft, Opening::fixed}, 1200, 1400).toJson();
    addPosition(quote, 0, "Window · 2 fields", 400, twoFields);
    addPosition(quote, 1, "Dritare e kuzhinës", 400, Design::single(800, 1200).toJson());
    recalc(quote);
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    issue(dialog);
    waitClosed();
    ASSERT_EQ(callsOf("invoice_from_quote").size(), 1U);
    const std::vector<Json> invoices = backend.tables().rows(QStringLiteral("invoices"));
    ASSERT_EQ(invoices.size(), 1U);
    std::vector<std::string> described;
    for (const Json &line : invoices[0]["lines"]) described.push_back(line["description"].get<std::string>());
    // Positions come first, then services, each in stored order. "Transport" and "Installation"
    // are replaced by the Albanian words for their kinds. "Silicone" has the kind "other", which
    // has no word of its own, so its typed name stays.
    EXPECT_EQ(described, (std::vector<std::string>{"Dritare · 2 fusha", "Dritare e kuzhinës", "Transporti", "Montimi", "Silicone"}));
}

// With no quote to bill, the dialog starts in free mode. Switching to the quote mode by hand is
// still possible but shows a notice, and pressing issue there sends nothing.
TEST_F(NewInvoiceTest, NoQuoteOpensFreeAndFromAQuoteCannotIssue) {
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->fromQuote());
    choose(dialog, "invoiceMode", 0);
    EXPECT_TRUE(dialog->fromQuote());
    EXPECT_TRUE(findByName<QWidget>(dialog, QStringLiteral("noQuote"))->isVisible());
    issue(dialog);
    EXPECT_TRUE(callsOf("invoice_from_quote").empty());
}

TEST_F(NewInvoiceTest, AFreeInvoiceSendsItsDescribedLinesAndACompanyWithoutRateStartsWithoutVat) {
    setCompanyRate(0);
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Montim"));
    typeInto(lineInput(dialog, 0, "quantity"), QStringLiteral("2"));
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("10,5"));
    click(findByName<QWidget>(dialog, QStringLiteral("addLine")));
    processEvents();
    ASSERT_EQ(dialog->lineCount(), 2);
    // This line gets a price but no description and keeps the quantity it starts with. It counts
    // in the preview, 2 x 10.5 + 1 x 5 = 26, but is not among the lines sent below.
    typeInto(lineInput(dialog, 1, "price"), QStringLiteral("5"));
    EXPECT_EQ(totalsValue(dialog, "net"), QStringLiteral("26,00 €"));
    // A company rate of 0 makes the dialog start without VAT. It is not turned into 18, as
    // InvoiceDraft::rate(0) would do.
    EXPECT_EQ(totalsLabel(dialog, "vat"), QStringLiteral("Without VAT"));
    EXPECT_EQ(totalsValue(dialog, "vat"), QStringLiteral("0,00 €"));
    // Clears the term. The call below must then carry the default of 15 days, not 0.
    typeInto(findByName<VTextInput>(dialog, QStringLiteral("invoiceDays")), QString());
    issue(dialog);
    waitClosed();
    const std::vector<Json> calls = callsOf("create_invoice");
    ASSERT_EQ(calls.size(), 1U);
    Json call = calls[0];
    ASSERT_TRUE(call.value("p_id", Json()).is_string());
    call.erase("p_id");
    // With nobody chosen the customer goes out as an explicit null and the notes as an empty text:
    // both keys are present. The numbers are sent as numbers, "10,5" as 10.5.
    EXPECT_EQ(call, (Json{{"p_company", cid},
                              {"p_customer", nullptr},
                              {"p_lines", Json::array({Json{{"description", "Montim"}, {"qty", 2.0}, {"unit_price", 10.5}}})},
                              {"p_vat_rate", 0},
                              {"p_due_days", 15},
                              {"p_notes", ""}}));
}

TEST_F(NewInvoiceTest, AnUnreadableNumberIsMarkedAndBlocksIssuing) {
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Dritare"));
    // A point and a comma in one number could be read in two ways, so it is refused rather than
    // guessed. The total shows "?" and the press sends nothing.
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("1.234,5"));
    EXPECT_FALSE(dialog->linesValid());
    EXPECT_EQ(findByName<VLabel>(dialog, QStringLiteral("lineTotal"))->text(), QStringLiteral("?"));
    issue(dialog);
    EXPECT_TRUE(callsOf("create_invoice").empty());
    // The same field becomes valid again once it can be read. Quantity 1 x -0.125 rounds away from
    // zero to -0.13, as in the table of line totals.
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("-0,125"));
    EXPECT_TRUE(dialog->linesValid());
    EXPECT_EQ(findByName<VLabel>(dialog, QStringLiteral("lineTotal"))->text(), QStringLiteral("−0,13 €"));
}

TEST_F(NewInvoiceTest, NoDescribedLineSaysSoAndAFailureKeepsWhatWasTyped) {
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A price alone does not make a line that can be sent. Without a single description the dialog
    // answers by itself and makes no call.
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("40"));
    issue(dialog);
    EXPECT_EQ(findByName<VLabel>(dialog, QStringLiteral("invoiceError"))->text(), QStringLiteral("Add at least one line with a description."));
    EXPECT_TRUE(callsOf("create_invoice").empty());
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Transport"));
    // The fault answers one request and is then used up.
    backend.fault("POST", "/rest/v1/rpc/create_invoice", Fault::respond(500, Json{{"message", "down"}}, 1));
    issue(dialog);
    (void)waitUntil([dialog] { return !dialog->busy(); }, 5000);
    processEvents();
    EXPECT_EQ(findByName<VLabel>(dialog, QStringLiteral("invoiceError"))->text(), QStringLiteral("Something went wrong. Please try again."));
    // Both fields must hold the very text that was typed: "40" must not come back reformatted, and
    // the user can press again without typing anything anew.
    EXPECT_EQ(lineInput(dialog, 0, "description")->text(), QStringLiteral("Transport"));
    EXPECT_EQ(lineInput(dialog, 0, "price")->text(), QStringLiteral("40"));
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("invoices")).empty());
}

// The backend makes the invoice but its answer is lost, and the connection breaks on the repeat:
// the dialog finds that invoice and opens it instead of offering another try.
TEST_F(NewInvoiceTest, ALostAnswerMakesOneInvoice) {
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Servis"));
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("80"));
    backend.fault("POST", "/rest/v1/rpc/create_invoice", Fault::lose(1));
    // Set after lose(1), so it meets the repeat: the first send uses up the lost answer, and what
    // follows finds a broken connection.
    backend.fault("POST", "/rest/v1/rpc/create_invoice", Fault::close());
    issue(dialog);
    waitClosed();
    // One row, although the call went out more than once, shows that the repeat did not make a
    // second invoice.
    ASSERT_EQ(backend.tables().rows(QStringLiteral("invoices")).size(), 1U);
    ASSERT_TRUE(page->selectedInvoice().has_value());
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("invoiceTitle"))->text(), QStringLiteral("Invoice F-0001"));
}

TEST_F(NewInvoiceTest, APressAfterALostAnswerGetsTheSameInvoice) {
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Servis"));
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("80"));
    // The backend makes the invoice and the answer is lost, also the answer to the network stack's
    // own repeat (it sends a call keyed by its id once more), and the read that looks for the
    // invoice fails.
    backend.fault("POST", "/rest/v1/rpc/create_invoice", Fault::lose(2));
    // Fails a single read. The dialog then can't tell whether the invoice exists and has to stay
    // open with an error, and the second press works again.
    backend.fault("GET", "/rest/v1/invoices", Fault::respond(503, Json{{"message", "down"}}, 1));
    // The dialog may close and be deleted while the test waits. The guard turns null then, so the
    // condition does not touch a dead object.
    const QPointer<NewInvoiceDialog> guard(dialog);
    issue(dialog);
    ASSERT_TRUE(waitUntil([guard] { return !guard || !guard->busy(); }, 5000));
    ASSERT_TRUE(guard);
    processEvents();
    EXPECT_TRUE(findByName<QWidget>(dialog, QStringLiteral("invoiceError"))->isVisible());
    issue(dialog);
    waitClosed();
    const std::vector<Json> calls = callsOf("create_invoice");
    ASSERT_GE(calls.size(), 2U);
    // Every send must be equal in full, id included. The id is what lets the backend recognise the
    // second press as the same invoice, so a new id per press would bill twice.
    for (const Json &call : calls) EXPECT_EQ(call, calls[0]);
    ASSERT_EQ(backend.tables().rows(QStringLiteral("invoices")).size(), 1U);
    ASSERT_TRUE(page->selectedInvoice().has_value());
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("invoiceTitle"))->text(), QStringLiteral("Invoice F-0001"));
}

// The ids the sends of the call carried, in the order they arrived at the backend.
std::vector<Json> sentIds(const BackendServer &backend, const QString &procedure) {
    std::vector<Json> ids;
    const QByteArray path = "/rest/v1/rpc/" + procedure.toUtf8();
    for (const LoggedRequest &logged : backend.requests()) {
        if (logged.request.path() != path) continue;
        // Parsed without exceptions: a body that isn't JSON gives a discarded value, which is not
        // an object.
        const Json body = Json::parse(logged.request.body.toStdString(), nullptr, false);
        // A send without an id is recorded as null rather than skipped. It still counts as a send,
        // and it fails the comparison with the invoice's id.
        ids.push_back(body.is_object() ? body.value("p_id", Json()) : Json());
    }
    return ids;
}

// Whether a read of the invoices went out since the log was cleared.
bool invoicesRead(const BackendServer &backend) {
    for (const LoggedRequest &logged : backend.requests()) {
        if (logged.request.method == "GET" && logged.request.path() == "/rest/v1/invoices") return true;
    }
    return false;
}

// The first send of "Issue invoice" makes the invoice but its answer is lost (or comes after the
// client gave up), and the send after it, the network stack's own or the next press's, is answered
// that it took no effect, with an error, or not at all: whatever that answer says, the dialog ends
// with the one invoice the first send made, open on the page, from a quote and free alike.
class NewInvoiceAfterALostSend : public NewInvoiceTest, public ::testing::WithParamInterface<std::tuple<LostSend, bool>> {};

TEST_P(NewInvoiceAfterALostSend, EndsWithTheOneInvoiceTheFirstSendMade) {
    const auto &[lost, fromQuote] = GetParam();
    const QString procedure = fromQuote ? QStringLiteral("invoice_from_quote") : QStringLiteral("create_invoice");
    // The mode is not chosen by hand. A billable quote makes the dialog open from it, and an empty
    // list makes it open free, which the assertion below confirms.
    if (fromQuote) quoteWith("Q-0001", "accepted", 1000, 0, addCustomer("Drita Morina")["id"]);
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->fromQuote(), fromQuote);
    if (!fromQuote) {
        typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Servis"));
        typeInto(lineInput(dialog, 0, "price"), QStringLiteral("80"));
    }
    // From here on the log holds the sends of this test, which sentIds() counts at the end.
    backend.clearRequests();
    for (const Fault &fault : lost.faults) backend.fault("POST", "/rest/v1/rpc/" + procedure.toUtf8(), fault);
    BackendClient &client = BackendClient::instance();
    // The client is a single object used by all tests, so its limit is kept here and put back
    // after the first send.
    const std::chrono::milliseconds limit = client.timeLimit();
    if (lost.late) client.setTimeLimit(std::chrono::milliseconds(kLateLimitMs));
    const QPointer<NewInvoiceDialog> guard(dialog);
    // Done means closed or no longer busy. Both are possible, depending on whether the dialog
    // found the invoice, so the guard is asked before the dialog is.
    const auto settled = [&] { return waitUntil([&] { return !guard || !guard->busy(); }, 8000); };
    issue(dialog);
    ASSERT_TRUE(settled());
    if (lost.late) {
        // Given up before the backend carried the send out: nothing to find yet, which is said,
        // and the next press is answered that it took no effect.
        client.setTimeLimit(limit);
        ASSERT_TRUE(guard);
        processEvents();
        EXPECT_TRUE(findByName<QWidget>(dialog, QStringLiteral("invoiceError"))->isVisible());
        issue(dialog);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(guard);
        // The first send is carried out late, so the test waits for its invoice before it drops
        // the faults. The third press then meets an invoice that exists and has to end on that
        // one.
        ASSERT_TRUE(waitUntil([this] { return backend.tables().rows(QStringLiteral("invoices")).size() == 1; }, 5000));
        backend.server().clearFaults();
        issue(dialog);
    }
    waitClosed();
    const std::vector<Json> invoices = backend.tables().rows(QStringLiteral("invoices"));
    ASSERT_EQ(invoices.size(), 1U);
    const std::vector<Json> ids = sentIds(backend, procedure);
    // At least two sends are needed, or the case would not have tested a repeat. All carry the id
    // of the one stored invoice, also those that were answered with an error.
    ASSERT_GE(ids.size(), 2U);
    for (const Json &id : ids) EXPECT_EQ(id, invoices[0]["id"]);
    ASSERT_TRUE(page->selectedInvoice().has_value());
    EXPECT_EQ(page->selectedInvoice()->toStdString(), invoices[0]["id"].get<std::string>());
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("invoiceTitle"))->text(), QStringLiteral("Invoice F-0001"));
    EXPECT_EQ(requireByName<VChip>(page, QStringLiteral("invoiceStatus"))->label(), QStringLiteral("Unpaid"));
}

// Runs each kind of lost send twice, free and from a quote. The suffix keeps the names of the two
// runs apart, as test names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Sends, NewInvoiceAfterALostSend, ::testing::Combine(::testing::ValuesIn(lostSends()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LostSend, bool>> &info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_from_a_quote" : "_free");
                         });

// The backend refuses the only send outright (a value it does not take, a deadlock on each of the
// network layer's tries, a statement called off): nothing was made, so the dialog looks for no
// invoice, says why in words and keeps what was typed; the next press issues the one invoice.
TEST_F(NewInvoiceTest, AFirstSendRefusedOutrightMakesNoInvoiceAndSaysSo) {
    const struct {
        const char *name;
        int status;
        const char *code;
        // How many sends the refusal answers. The deadlock needs 4, to cover the repeats of the
        // network layer. The others get 1, so if the client repeated them, the repeat would go
        // through, make an invoice and break the count below.
        int times;
        const char *said;
    } refusals[] = {
        {"a value it does not take", 400, "23514", 1, "A value is outside what is allowed. Check the quantities and amounts."},
        {"deadlocked on every try", 500, "40P01", 4, "Something went wrong. Please try again."},
        {"called off", 500, "57014", 1, "Something went wrong. Please try again."},
    };
    // The rounds use the same backend, so invoices add up: none before the first round and three
    // after the last.
    std::size_t made = 0;
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        NewInvoiceDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Servis"));
        typeInto(lineInput(dialog, 0, "price"), QStringLiteral("80"));
        // Drops what was read while the page and the dialog opened. An invoice read found later in
        // the log therefore belongs to this press.
        backend.clearRequests();
        backend.fault("POST", "/rest/v1/rpc/create_invoice",
                      Fault::respond(refusal.status, Json{{"code", refusal.code}, {"message", "refused"}, {"details", nullptr}, {"hint", nullptr}},
                                     refusal.times));
        const QPointer<NewInvoiceDialog> guard(dialog);
        issue(dialog);
        ASSERT_TRUE(waitUntil([&] { return !guard || !guard->busy(); }, 8000));
        ASSERT_TRUE(guard);
        processEvents();
        auto *error = findByName<VLabel>(dialog, QStringLiteral("invoiceError"));
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), QString::fromUtf8(refusal.said));
        // Still the count from the rounds before: the refused send has added nothing.
        EXPECT_EQ(backend.tables().rows(QStringLiteral("invoices")).size(), made);
        // A clear refusal leaves nothing to look for, unlike a lost answer, where the dialog does
        // read the invoices.
        EXPECT_FALSE(invoicesRead(backend));
        EXPECT_EQ(lineInput(dialog, 0, "description")->text(), QStringLiteral("Servis"));
        saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-refused-%1").arg(refusal.code));
        // Removes what may be left of the refusal, so that the next press reaches the backend
        // itself.
        backend.server().clearFaults();
        issue(dialog);
        waitClosed();
        EXPECT_EQ(backend.tables().rows(QStringLiteral("invoices")).size(), ++made);
        ASSERT_TRUE(page->selectedInvoice().has_value());
        // Just the start of the title is compared, because the number grows with each round.
        EXPECT_TRUE(requireByName<VLabel>(page, QStringLiteral("invoiceTitle"))->text().startsWith(QStringLiteral("Invoice F-000")));
    }
}

TEST_F(NewInvoiceTest, Grabs) {
    const Json customer = addCustomer("Drita Morina");
    quoteWith("Q-0002", "sent", 1000, 100, customer["id"]);
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        // The two widths on either side of the limit where the layout of the lines changes.
        for (const int width : {619, 620}) {
            NewInvoiceDialog *dialog = openDialog(width);
            ASSERT_NE(dialog, nullptr);
            const QString suffix = QStringLiteral("%1-%2").arg(width).arg(dark ? "dark" : "light");
            saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-quote-") + suffix);
            // From the quote: its net in the totals, the total in the text colour at the right.
            EXPECT_EQ(totalsValue(dialog, "net"), QStringLiteral("900,00 €"));
            expectInk(dialog, "total", VThemeX::v().text);
            // The totals' divider is drawn in the strong line colour, not the window's ground.
            QWidget *rule = requireByName(dialog, QStringLiteral("rule"));
            EXPECT_EQ(rule->height(), 1);
            // The rule is one pixel high, so its middle is read at row 0. The tolerance of 2
            // allows for small differences in how the colour is painted.
            EXPECT_TRUE(nearColour(pixelOf(rule, QPoint(rule->width() / 2, 0)), VThemeX::v().lineStrong, 2));
            choose(dialog, "invoiceMode", 1);
            typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Montim i dritareve PVC"));
            typeInto(lineInput(dialog, 0, "quantity"), QStringLiteral("2"));
            typeInto(lineInput(dialog, 0, "price"), QStringLiteral("10,5"));
            click(findByName<QWidget>(dialog, QStringLiteral("addLine")));
            processEvents();
            // The second line is made unreadable while the first stays valid, so one picture shows
            // both states and the colours can be compared.
            typeInto(lineInput(dialog, 1, "price"), QStringLiteral("1.234,5"));
            saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-free-") + suffix);
            // Below 620 px a line's description stands above its numbers, from 620 px beside them.
            const QRect description = geometryIn(dialog, lineInput(dialog, 0, "description"));
            const QRect quantity = geometryIn(dialog, lineInput(dialog, 0, "quantity"));
            // Compares with the dialog's own constant, so the expected layout follows that limit
            // and not the literal widths above.
            if (width < NewInvoiceDialog::kNarrowWidth) {
                EXPECT_GE(quantity.top(), description.bottom());
            } else {
                EXPECT_EQ(quantity.top(), description.top());
                EXPECT_GT(quantity.left(), description.right());
            }
            // The unreadable price is marked in the danger colour, the readable line's total not.
            const QList<VLabel *> totals = dialog->findChildren<VLabel *>(QStringLiteral("lineTotal"));
            ASSERT_EQ(totals.size(), 2);
            EXPECT_EQ(totals[0]->text(), QStringLiteral("21,00 €"));
            EXPECT_TRUE(inkOf(totals[1], VThemeX::v().danger));
            EXPECT_FALSE(inkOf(totals[0], VThemeX::v().danger));
            // Cancelled, not issued: the quote stays billable, and the next width and palette
            // again start from it at 900,00 €.
            pressInDialog("cancel");
            processEvents();
        }
    }
}

TEST_F(NewInvoiceTest, BusyAndErrorGrabs) {
    NewInvoiceDialog *dialog = openDialog(1200);
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Montim"));
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("120"));
    // Holds back one answer for 1.5 seconds, long enough to look at the busy state and to press a
    // second time.
    backend.fault("POST", "/rest/v1/rpc/create_invoice", Fault::delay(1500, 1));
    issue(dialog);
    EXPECT_TRUE(dialog->busy());
    // Busy: a second press starts nothing.
    issue(dialog);
    saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-busy"));
    EXPECT_TRUE(dialog->issueButton()->busy());
    // Cancel is off while a send is under way, so the dialog can't be dismissed before its outcome
    // is known.
    EXPECT_FALSE(dialog->cancelButton()->enabled());
    waitClosed();
    // One call for two presses: the second came while the dialog was busy.
    EXPECT_EQ(callsOf("create_invoice").size(), 1U);
    // The first dialog is gone after waitClosed(), so the pointer has to be replaced before it is
    // used again.
    dialog = openDialog(1200);
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Montim"));
    backend.fault("POST", "/rest/v1/rpc/create_invoice", Fault::respond(500, Json{{"message", "down"}}, 1));
    issue(dialog);
    (void)waitUntil([dialog] { return !dialog->busy(); }, 5000);
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-error"));
    auto *error = findByName<VLabel>(dialog, QStringLiteral("invoiceError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(inkOf(error, VThemeX::v().danger));
}

// What the backend would refuse is said in words, never "try again": a quantity of 0 or less in
// the dialog itself, before anything is sent; a price beyond what the backend takes when it refuses it.
TEST_F(NewInvoiceTest, AQuantityOfZeroOrLessAndAPriceTooLargeAreSaidInWords) {
    NewInvoiceDialog *dialog = openDialog(1200);
    ASSERT_NE(dialog, nullptr);
    typeInto(lineInput(dialog, 0, "description"), QStringLiteral("Montim"));
    typeInto(lineInput(dialog, 0, "quantity"), QStringLiteral("-1"));
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("40"));
    issue(dialog);
    auto *error = requireByName<VLabel>(dialog, QStringLiteral("invoiceError"));
    EXPECT_EQ(error->text(), QStringLiteral("The quantity of each line must be above zero."));
    // The quantity is refused before any call is made, and the label names the cause.
    EXPECT_TRUE(callsOf("create_invoice").empty());
    // The quantity is put right first, so that the price is the one thing left to refuse.
    typeInto(lineInput(dialog, 0, "quantity"), QStringLiteral("2"));
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("99999999999999"));
    issue(dialog);
    (void)waitUntil([dialog] { return !dialog->busy(); }, 5000);
    processEvents();
    // The dialog has no limit of its own for this price, so the call does go out. No fault is set
    // in this test: the refusal is the backend's answer.
    EXPECT_EQ(callsOf("create_invoice").size(), 1U);
    EXPECT_EQ(error->text(), QStringLiteral("A value was not accepted. Check what you entered."));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(inkOf(error, VThemeX::v().danger));
    saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-refused-price"));
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("invoices")).empty());
    // Corrected, the same dialog issues it.
    typeInto(lineInput(dialog, 0, "price"), QStringLiteral("40"));
    issue(dialog);
    waitClosed();
    EXPECT_EQ(backend.tables().rows(QStringLiteral("invoices")).size(), 1U);
}

} // namespace
} // namespace tesmaro::test

namespace tesmaro::test {
namespace {

// The customer of a free invoice is a field like the others: the caption, the muted "Choose
// customer" and an arrow; a tap opens the customer picker, whose choice shows in the text colour.
TEST_F(NewInvoiceTest, TheCustomerIsAFieldWithItsPrompt) {
    addCustomer("Drita Morina");
    NewInvoiceDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto *field = findByName<CustomerField>(dialog, QStringLiteral("invoiceCustomer"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Choose customer"));
    EXPECT_FALSE(field->chosen());
    // As wide as the lines below it, with the prompt muted.
    EXPECT_EQ(field->width(), findByName<QWidget>(dialog, QStringLiteral("invoiceLines"))->width());
    // The value's part of the box (below the caption, left of the arrow): the prompt is muted, so
    // none of its pixels has the text colour.
    const QRect value(VFieldFrame::kPaddingX, VFieldFrame::kLabelRoom + 8, field->width() / 2, VFieldFrame::kBoxHeight - 16);
    EXPECT_FALSE(imageHasInk(field->grab().toImage(), VThemeX::v().text, value));
    EXPECT_TRUE(imageHasInk(field->grab().toImage(), VThemeX::v().textMuted, value));
    click(field);
    // The picker appears in the screen's navigator, not inside the dialog, and not at once, hence
    // the search there and the wait.
    ASSERT_TRUE(waitUntil([this] { return findByName<CustomerPicker>(screen->navigator, QStringLiteral("customerPicker")) != nullptr; }, 5000));
    auto *picker = findByName<CustomerPicker>(screen->navigator, QStringLiteral("customerPicker"));
    // The rows exist only after the customers have loaded. Searching earlier would find none.
    ASSERT_TRUE(waitUntil([picker] { return !picker->loader()->loading(); }, 5000));
    QWidget *row = nullptr;
    for (auto *found : picker->loader()->view()->findChildren<QWidget *>(QStringLiteral("pickerCustomer"))) {
        // Rows are told apart by their accessible name, since they all have the same object name.
        if (found->accessibleName() == QLatin1String("Drita Morina")) row = found;
    }
    ASSERT_NE(row, nullptr);
    click(row);
    ASSERT_TRUE(waitUntil([field] { return field->chosen(); }, 5000));
    EXPECT_EQ(field->text(), QStringLiteral("Drita Morina"));
    // The same part of the box as before the choice, now with pixels in the text colour, where the
    // prompt had none.
    EXPECT_TRUE(imageHasInk(field->grab().toImage(), VThemeX::v().text, value));
}

// The dialog's scroll bar stands beside the totals, never over their "€", at the sizes the
// program runs in; scrolled down, the totals are whole on screen.
TEST_F(NewInvoiceTest, TheScrollBarLeavesTheTotalsFree) {
    const Json customer = addCustomer("Drita Morina");
    quoteWith("Q-0002", "sent", 1000, 100, customer["id"]);
    // Includes 619, where a line stacks its fields and the body is at its tallest.
    for (const QSize size : {QSize(1280, 820), QSize(800, 600), QSize(619, 600)}) {
        SCOPED_TRACE(size.width());
        // Opens the page by hand instead of through openDialog(), whose height is fixed at 860.
        // The low windows are what makes the body overflow.
        open(size.width(), size.height());
        selectTab(FinancePage::invoicesTab);
        clickByName(page, QStringLiteral("newInvoice"));
        ASSERT_TRUE(waitDialog());
        processEvents();
        auto *dialog = findByName<NewInvoiceDialog>(screen->dialog(), QStringLiteral("newInvoice"));
        ASSERT_NE(dialog, nullptr);
        choose(dialog, "invoiceMode", 1);
        // Three more lines besides the one the dialog starts with, to make the body longer than
        // the window.
        for (int i = 0; i < 3; ++i) click(findByName<QWidget>(dialog, QStringLiteral("addLine")));
        processEvents();
        VScrollArea *scroll = screen->dialog()->scrollArea();
        // The totals are wanted whole at the lower end, so the view is moved there before anything
        // is measured.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("finance/new-invoice-scrolled-%1x%2").arg(size.width()).arg(size.height()));
        QWidget *viewport = scroll->viewport();
        // The visible part, the bar and the values are all mapped to the dialog, so their edges
        // can be compared directly.
        const QRect seen(viewport->mapTo(screen->dialog(), QPoint(0, 0)), viewport->size());
        // The painted bar, when the body overflows.
        QRect bar;
        for (QWidget *child : scroll->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // The bar is recognised by its shape: a visible direct child other than the viewport,
            // hardly wider than the bar's thickness and more than 20 pixels high. With no such
            // child `bar` stays invalid.
            if (child != viewport && child->isVisible() && child->width() <= VScrollArea::kThickness + 2 && child->height() > 20) {
                bar = QRect(child->mapTo(screen->dialog(), QPoint(0, 0)), child->size());
            }
        }
        for (const char *row : {"net", "vat", "total"}) {
            QWidget *box = findByName<QWidget>(dialog, QString::fromUtf8(row));
            auto *value = box != nullptr ? findByName<VLabel>(box, QStringLiteral("value")) : nullptr;
            ASSERT_NE(value, nullptr) << row;
            const QRect where(value->mapTo(screen->dialog(), QPoint(0, 0)), value->size());
            EXPECT_TRUE(seen.contains(where)) << row;
            // Without an overflow there is no bar to keep clear of, so this check applies only
            // when one was found.
            if (bar.isValid()) EXPECT_LT(where.right(), bar.left()) << row;
        }
        pressInDialog("cancel");
        processEvents();
    }
}

} // namespace
} // namespace tesmaro::test
