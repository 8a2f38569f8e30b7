/*
 * Checks the document that InvoicePdf::build makes from a company, an invoice and its lines, and
 * the amounts that InvoicePdf::money formats. Small builders supply the data, and a test
 * overwrites just the fields its case needs. The finished bytes are read back as text, through the
 * poppler command line tools or through RenderedPdf, and searched for phrases that must or must
 * not appear. Tests that depend on pdftotext skip themselves when it is not installed. Some tests
 * also save page images under the grab directory.
 */
#include "features/finance/invoice_pdf.h"
#include "tests/support/grab_dir.h"
#include "tests/support/rendered_pdf.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tesmaro::test {
namespace {

// Empty when the tool is not on the PATH, which is how the tests decide whether to skip.
QString pdfTool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The output of a poppler tool on the bytes, or empty when the tool is missing.
QString pdfToolOutput(const char *name, const QByteArray &bytes, QStringList arguments = {}) {
    const QString tool = pdfTool(name);
    if (tool.isEmpty()) return {};
    // The folder and the file in it are deleted when this function returns, so the tool has to be
    // done with the file by then.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("invoice.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    // Closing flushes the bytes to disk, so the tool started next reads the whole document.
    file.close();
    QProcess process;
    // Options come before the path. pdftotext needs the trailing dash to write to standard output,
    // since otherwise it writes a text file beside the PDF; pdfinfo prints there by itself.
    arguments << path << (QString::fromLatin1(name) == QLatin1String("pdftotext") ? QStringList{QStringLiteral("-")} : QStringList{});
    process.start(tool, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

CompanyInfo pdfCompany() {
    CompanyInfo company;
    company.name = "Dritare Sh.p.k.";
    company.legalName = "Dritare Shoqëri me përgjegjësi të kufizuar";
    company.address = "Rruga e Kavajës 12";
    company.city = "Tiranë";
    company.businessNo = "L12345678A";
    company.bankAccounts = {Json{{"bank", "Banka Kombëtare"}, {"iban", "AL47 2121 1009 0000 0002 3569 8741"}}};
    return company;
}

// Nothing is derived here: the VAT is zero, so the subtotal equals the total, and the customer is
// null. A test that needs other figures overwrites the fields.
Json pdfInvoice(double total, double paid) {
    return Json{{"number", "F-0001"},   {"issue_date", "2026-03-02"}, {"due_date", "2026-03-17"}, {"subtotal", total},
                {"vat_rate", 0},         {"vat", 0},                   {"total", total},           {"paid", paid},
                {"notes", "Thank you."}, {"customers", nullptr}};
}

// Positions count from 1, and quantities alternate between 3 and 1.25 so that whole and fractional
// ones both appear. The total is fixed at -12.5, which is 1.25 times -10 and so fits the even
// lines only; the lines are not meant to add up to the invoice's total.
std::vector<Json> pdfLines(int count) {
    std::vector<Json> lines;
    for (int i = 1; i <= count; ++i) {
        lines.push_back(Json{{"position", i}, {"description", "Dritare PVC " + std::to_string(i)}, {"qty", i % 2 == 0 ? 1.25 : 3.0},
                             {"unit_price", -10.0}, {"total", -12.5}});
    }
    return lines;
}

TEST(InvoicePdfTest, MoneyRoundsBeforeItFormats) {
    // Halves go away from zero on both sides, so 0.125 gives 0,13 and -0.125 gives -0,13. Rounding
    // first lets 999.995 carry into a fourth digit and gain its thousands point, and leaves -0.004
    // as a plain zero without a minus sign.
    const std::vector<std::pair<double, const char *>> cases{
        {1234.5, "1.234,50 €"}, {-12, "-12,00 €"},    {-0.0, "0,00 €"},  {-0.004, "0,00 €"},  {0.125, "0,13 €"},
        {-0.125, "-0,13 €"},    {1234567.891, "1.234.567,89 €"}, {999.995, "1.000,00 €"}, {0, "0,00 €"},
    };
    for (const auto &[value, text] : cases) EXPECT_EQ(InvoicePdf::money(value), QString::fromUtf8(text)) << value;
}

TEST(InvoicePdfTest, AnInvoiceWithoutIssueDateFails) {
    Json invoice = pdfInvoice(100, 0);
    invoice.erase("issue_date");
    EXPECT_ANY_THROW((void)InvoicePdf::build(pdfCompany(), invoice, pdfLines(1), S(Lang::en), {}));
}

TEST(InvoicePdfTest, ALineTallerThanAPageFailsInsteadOfBeingCut) {
    std::vector<Json> lines = pdfLines(2);
    QString words;
    // 3000 repeats of 8 characters make a description of 24,000 characters. It goes into the
    // second line, so an ordinary row comes before it.
    for (int i = 0; i < 3000; ++i) words += QStringLiteral("dritare ");
    lines[1]["description"] = words.toStdString();
    EXPECT_ANY_THROW((void)InvoicePdf::build(pdfCompany(), pdfInvoice(100, 0), lines, S(Lang::en), {}));
}

// One invoice with the phrases that its paid sum brings in or keeps out, besides those expected in
// each case.
struct PdfTextCase {
    double total;
    double paid;
    std::vector<const char *> present;
    std::vector<const char *> absent;
};

TEST(InvoicePdfTest, TheTextOfTheDocument) {
    if (pdfTool("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // With nothing paid, both payment rows are left out. A payment of 300 is shown as a deduction
    // and leaves 1000 - 300 = 700. An overpayment is not clamped to zero: 1000 - 1050 is shown as
    // -50,00 €.
    const std::vector<PdfTextCase> cases{
        {1000, 0, {"Without VAT", "Total", "1.000,00 €", "BILL TO"}, {"Paid", "Left to pay"}},
        {1000, 300, {"Paid", "-300,00 €", "Left to pay", "700,00 €"}, {}},
        {1000, 1050, {"Left to pay", "-50,00 €"}, {}},
    };
    for (const PdfTextCase &c : cases) {
        const QByteArray bytes = InvoicePdf::build(pdfCompany(), pdfInvoice(c.total, c.paid), pdfLines(2), S(Lang::en), {});
        // Collapsing whitespace to single spaces lets a phrase match even where the extracted text
        // breaks it over two lines.
        const QString text = pdfToolOutput("pdftotext", bytes, {QStringLiteral("-enc"), QStringLiteral("UTF-8")}).simplified();
        // The total is the same in each case, so the paid sum is what tells them apart in a
        // failure message.
        SCOPED_TRACE(c.paid);
        for (const char *phrase : {"Dritare Sh.p.k.", "INVOICE", "F-0001", "Date: 02.03.2026", "Due: 17.03.2026", "NUI L12345678A",
                                   "Rruga e Kavajës 12, Tiranë", "DESCRIPTION", "Dritare PVC 2", "1,25", "-10,00 €", "-12,50 €",
                                   "Thank you.", "Banka Kombëtare · AL47", "signature and stamp", "1/1"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << "missing: " << phrase;
        }
        for (const char *phrase : c.present) EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << "missing: " << phrase;
        for (const char *phrase : c.absent) EXPECT_FALSE(text.contains(QString::fromUtf8(phrase))) << "present: " << phrase;
        // The zero VAT amount must not pick up a minus sign.
        EXPECT_FALSE(text.contains(QStringLiteral("-0,00")));
    }
}

TEST(InvoicePdfTest, ManyLinesNumberEveryPageAndHeadTheTableOnce) {
    if (pdfTool("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QByteArray bytes = InvoicePdf::build(pdfCompany(), pdfInvoice(1000, 0), pdfLines(90), S(Lang::en), {});
    const RenderedPdf pdf(bytes);
    // Three pages give a first, a middle and a last one, so the page indexes saved below are all
    // different.
    ASSERT_GE(pdf.pageCount(), 3);
    const QString text = pdfToolOutput("pdftotext", bytes, {QStringLiteral("-enc"), QStringLiteral("UTF-8")});
    // pdftotext ends each page with a form feed, so the pieces follow the page order, with an
    // empty one after the last page.
    const QStringList pages = text.split(QChar(u'\f'));
    for (int page = 1; page <= pdf.pageCount(); ++page) {
        // Pages count from 1 and the pieces from 0. Reading past the end gives an empty string, so
        // a missing page fails the checks below instead of stopping the run.
        const QString flat = pages.value(page - 1).simplified();
        EXPECT_TRUE(flat.contains(QStringLiteral("%1/%2").arg(page).arg(pdf.pageCount()))) << page;
        EXPECT_TRUE(flat.contains(QStringLiteral("F-0001"))) << page;
        // The comparison works both ways: the table head must be on page 1 and must be absent from
        // the later pages.
        EXPECT_EQ(flat.contains(QStringLiteral("DESCRIPTION")), page == 1) << page;
    }
    for (const int page : {0, pdf.pageCount() / 2, pdf.pageCount() - 1}) {
        pdf.save(page, 1.5, grabDir() + QStringLiteral("/finance/invoice-pdf-page%1.png").arg(page + 1));
    }
    const QString info = pdfToolOutput("pdfinfo", bytes);
    // pdfinfo is optional: without it the output is empty and only the metadata checks are
    // dropped. The title is expected to say Fatura although the document is in English.
    if (!info.isEmpty()) {
        EXPECT_TRUE(info.contains(QStringLiteral("Fatura F-0001")));
        EXPECT_TRUE(info.contains(QStringLiteral("Dritare Sh.p.k.")));
        EXPECT_TRUE(info.contains(QStringLiteral("Tesmaro")));
    }
}

// The discount of the quote the invoice was made from is a line of its own, worded in the
// document's language with its percentage and showing its amount alone (the English words the
// backend stores for other readers never show): the lines add up to the net above the VAT.
TEST(InvoicePdfTest, TheQuotesDiscountIsALineInTheDocumentsLanguage) {
    // Builds a 1000 line followed by the discount row, which has no position and is marked by its
    // kind. The stored description is always passed in English, so a document that printed it
    // would be caught in the other languages.
    const auto discounted = [](double percent, double discount, const char *stored) {
        return std::vector<Json>{
            Json{{"position", 1}, {"description", "Dritare PVC"}, {"qty", 1}, {"unit_price", 1000}, {"total", 1000}},
            Json{{"position", nullptr}, {"kind", "discount"}, {"discount_pct", percent}, {"description", stored}, {"qty", 1},
                 {"unit_price", -discount}, {"total", -discount}}};
    };
    // The figures agree with the lines: 1000 - 500 = 500 net, 18% of that is 90, and the total is
    // 590.
    Json invoice = pdfInvoice(590, 0);
    invoice["subtotal"] = 500;
    invoice["vat_rate"] = 18;
    invoice["vat"] = 90;
    const std::vector<std::pair<Lang, const char *>> cases{{Lang::sq, "Zbritja 50%"}, {Lang::en, "Discount 50%"},
                                                           {Lang::sr, "Popust 50%"},  {Lang::de, "Rabatt 50%"},
                                                           {Lang::it, "Sconto 50%"},  {Lang::fr, "Remise 50%"}};
    for (const auto &[lang, row] : cases) {
        SCOPED_TRACE(lang.code().toStdString());
        const RenderedPdf pdf(InvoicePdf::build(pdfCompany(), invoice, discounted(50, 500, "Discount 50%"), S(lang), {}));
        ASSERT_TRUE(pdf.isValid());
        const QString text = pdf.text(0).simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row) + QStringLiteral(" -500,00 €"))) << text.toStdString();
        // Its amount alone: no quantity or unit price beside it.
        EXPECT_EQ(text.count(QStringLiteral("-500,00 €")), 1);
        // Only the English document may contain the English word; elsewhere it would mean that the
        // stored description was printed.
        EXPECT_EQ(text.contains(QStringLiteral("Discount")), lang == Lang::en);
        EXPECT_TRUE(text.contains(QStringLiteral("1.000,00 €")));
        EXPECT_TRUE(text.contains(QStringLiteral("500,00 €")));
        EXPECT_TRUE(text.contains(QStringLiteral("590,00 €")));
        pdf.save(0, 1.5, grabDir() + QStringLiteral("/finance/invoice-pdf-discount-%1.png").arg(lang.code()));
    }
    // A percentage with decimals is written as the VAT rate is.
    const RenderedPdf pdf(InvoicePdf::build(pdfCompany(), invoice, discounted(12.5, 125, "Discount 12.5%"), S(Lang::en), {}));
    // The stored text has a point, 12.5%, and the expected one a comma, so the wording has to come
    // from discount_pct.
    EXPECT_TRUE(pdf.text(0).simplified().contains(QStringLiteral("Discount 12,5% -125,00 €")));
}

// The document in every language of documents: its labels in that language (none left in
// English), and a unit price with three decimals that the reader can multiply out.
TEST(InvoicePdfTest, EveryLabelInTheDocumentsLanguage) {
    if (pdfTool("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    CompanyInfo company = pdfCompany();
    // The shared company has no VAT number, so one is set here to bring its label into the
    // document.
    company.vatNo = "K12345678";
    // 3 x 12.345 = 37.035, which rounds to 37.04. A unit price printed as 12,35 would multiply out
    // to 37.05 and contradict the line's amount.
    std::vector<Json> lines{Json{{"position", 1}, {"description", "Dritare"}, {"qty", 3}, {"unit_price", 12.345}, {"total", 37.04}}};
    const std::vector<std::pair<Lang, std::vector<const char *>>> cases{
        {Lang::de, {"RECHNUNG", "Datum: 02.03.2026", "Fällig am: 17.03.2026", "RECHNUNGSEMPFÄNGER", "BESCHREIBUNG", "MENGE", "EINZELPREIS",
                    "BETRAG", "Netto", "Ohne MwSt.", "Gesamt", "Bezahlt", "Offener Betrag", "ANMERKUNGEN", "USt-IdNr. K12345678",
                    "BANKVERBINDUNG (IBAN)", "Unterschrift und Stempel"}},
        {Lang::it, {"FATTURA", "Data: 02.03.2026", "Scadenza: 17.03.2026", "INTESTATARIO", "DESCRIZIONE", "Q.TÀ", "PREZZO UNITARIO",
                    "IMPORTO", "Imponibile", "Senza IVA", "Totale", "Pagato", "Da pagare", "NOTE", "Partita IVA K12345678",
                    "COORDINATE BANCARIE (IBAN)", "firma e timbro"}},
        {Lang::fr, {"FACTURE", "Date: 02.03.2026", "Échéance: 17.03.2026", "FACTURÉ À", "DESCRIPTION", "QTÉ", "PRIX UNITAIRE",
                    "MONTANT", "Montant HT", "Hors TVA", "Total", "Payé", "Reste à payer", "REMARQUES", "N° TVA K12345678",
                    "COORDONNÉES BANCAIRES (IBAN)", "signature et cachet"}},
    };
    for (const auto &[lang, phrases] : cases) {
        SCOPED_TRACE(lang.code().toStdString());
        // The payment of 300 is needed for the paid and left-to-pay rows, whose labels are among
        // the phrases.
        const QByteArray bytes = InvoicePdf::build(company, pdfInvoice(1000, 300), lines, S(lang), {});
        const QString text = pdfToolOutput("pdftotext", bytes, {QStringLiteral("-enc"), QStringLiteral("UTF-8")}).simplified();
        for (const char *phrase : phrases) EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << "missing: " << phrase;
        // Matching is case-sensitive and by substring, so words shared with another language, such
        // as the French DESCRIPTION and Total, cannot be listed here. NOTES can, because the
        // Italian NOTE does not contain it.
        for (const char *english : {"INVOICE", "BILL TO", "AMOUNT", "Left to pay", "Paid", "NOTES", "signature and stamp"}) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(english))) << "English: " << english;
        }
        EXPECT_TRUE(text.contains(QStringLiteral("12,345 €")));
        EXPECT_TRUE(text.contains(QStringLiteral("37,04 €")));
    }
}

} // namespace
} // namespace tesmaro::test
