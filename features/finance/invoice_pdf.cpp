/*
 * Lays out an invoice as a PDF and returns its bytes. The build step collects blocks from top to
 * bottom in one list, with small helpers making the styled rows, and hands the list to a flow that
 * breaks it into pages and adds a footer to them. The amounts come from the stored invoice and
 * lines; the one figure worked out here is what is left to pay. A missing issue date or a line too
 * tall for a page ends the build with an exception, so no partial document is returned.
 */
#include "features/finance/invoice_pdf.h"

#include "core/formatting.h"
#include "engine/money.h"
#include "features/finance/invoice_detail.h"
#include "features/finance/invoice_line.h"
#include "features/finance/invoice_row.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_company_signature.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_flow.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_rule.h"
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_text.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tesmaro {
namespace {

// kInk is the default text colour, kBody is for secondary text, kLabel for small headings and the
// footer, kHairline for thin rules and kAccent for the rule below the header.
const QColor kInk(0x17, 0x18, 0x1A);
const QColor kBody(0x54, 0x56, 0x5B);
const QColor kLabel(0x6B, 0x6D, 0x72);
const QColor kHairline(0xE0, 0xDC, 0xD3);
const QColor kAccent(0xE4, 0x52, 0x1B);

PdfTextStyle pdfStyle(double size, QColor color = kInk, bool mono = false) {
    return {.size = size, .color = color, .face = mono ? PdfFace::Mono : PdfFace::Regular};
}

// A small upper-case heading, used above sections and as the column heads of the lines' table.
PdfBlockPtr over(const QString &text) {
    return PdfText::line(text.toUpper(), {.size = 6.5, .color = kLabel, .face = PdfFace::Mono, .letterSpacing = 0.8});
}

// An absent value and a blank one both come back empty, so callers have a single case to test.
QString textOf(const std::optional<std::string> &value) {
    return value ? QString::fromStdString(*value).trimmed() : QString();
}

// Blank parts are dropped before joining, so an address without a city leaves no trailing ", "
// behind.
QString joined(const QStringList &parts, const QString &separator) {
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty()) kept << part.trimmed();
    }
    return kept.join(separator);
}

// Blank text adds no block at all, so a missing field leaves no empty line in the column.
void addLine(std::vector<PdfBlockPtr> &column, const QString &text, const PdfTextStyle &style, Qt::Alignment align = Qt::AlignLeft) {
    if (!text.trimmed().isEmpty()) column.push_back(PdfText::make(text, style, align));
}

// Pads above and below only, so that the content keeps its full width and the header cells stay in
// line with the cells under them. The optional rule is drawn on the bottom edge, below the
// padding.
PdfBlockPtr padded(PdfBlockPtr child, double top, double bottom, std::optional<QColor> rule = std::nullopt, double ruleWidth = 0) {
    PdfBoxStyle style{.padding = QMarginsF(0, top, 0, bottom), .expand = true};
    if (rule) {
        style.borderColor = *rule;
        style.borderWidth = ruleWidth;
        style.borders = Qt::BottomEdge;
    }
    return PdfBox::make(std::move(child), style);
}

// Needs exactly five cells: position, description, quantity, unit price, amount. The fixed columns
// take 242 pt and the description gets the rest. Header and lines both go through here, which
// keeps their columns aligned.
PdfBlockPtr tableRow(std::vector<PdfBlockPtr> cells) {
    return PdfRow::make({PdfRow::fixed(34, cells[0]), PdfRow::flex(cells[1]), PdfRow::fixed(44, cells[2]), PdfRow::fixed(80, cells[3]),
                         PdfRow::fixed(84, cells[4])},
                        PdfCross::Center);
}

// The label takes the free width and pushes the value to the right. Aligning at the end lets a
// small label sit at the bottom of a larger value, as in the total row with sizes 11 and 16.
PdfBlockPtr totalsRow(const QString &label, const PdfTextStyle &labelStyle, const QString &value, const PdfTextStyle &valueStyle) {
    return PdfRow::make({PdfRow::flex(PdfText::line(label, labelStyle)), PdfText::line(value, valueStyle, Qt::AlignRight)},
                        PdfCross::End);
}

// Also called with an empty number just to measure the footer, so its height must not come to
// depend on the number or the page.
PdfBlockPtr footerOf(const QString &number, PdfPageNo page) {
    const PdfTextStyle foot = pdfStyle(7, kLabel, true);
    return PdfColumn::make({PdfRule::make(0.5, kHairline), PdfGap::vertical(8),
                            PdfRow::make({PdfRow::flex(PdfText::line(number, foot)),
                                          PdfText::line(QStringLiteral("%1/%2").arg(page.number).arg(page.count), foot, Qt::AlignRight)})},
                           PdfCross::Stretch);
}

} // namespace

QString InvoicePdf::money(double value, int decimals) {
    // Keeps the scale between 100 and 10000, whatever the caller asks for.
    decimals = std::clamp(decimals, 2, 4);
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    // Everything after this works on one rounded integer, so a carry reaches the whole part: 9.999
    // becomes 1000, then "10,00 €". The sign is taken from it too, so -0.004 becomes 0 and prints
    // without a minus.
    const qint64 scaled = static_cast<qint64>(roundHalfAway(value * static_cast<double>(unit)));
    const qint64 whole = std::abs(scaled) / unit;
    QString digits = QString::number(whole);
    // Works from the right, so inserted dots do not shift the places still to come: "1234567" gets
    // one at 4, then one at 1, giving "1.234.567". Stopping at 0 avoids a leading dot.
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u'.');
    return (scaled < 0 ? QStringLiteral("-") : QString()) + digits + u',' +
           QStringLiteral("%1").arg(std::abs(scaled) % unit, decimals, 10, QChar(u'0')) + QStringLiteral(" €");
}

QByteArray InvoicePdf::build(const CompanyInfo &company, const Json &invoice, const std::vector<Json> &lines, const S &s,
                             const CompanyAssets &assets) {
    const std::optional<QDate> issued = financeDate(invoice, "issue_date");
    // Checked before any layout, because the header dereferences the date without a further test.
    // The due date may be absent and then has no line.
    if (!issued) throw std::runtime_error("the invoice has no issue date");
    const std::optional<QDate> due = financeDate(invoice, "due_date");
    const QString number = financeText(invoice, "number");
    const QString companyName = QString::fromStdString(company.name);
    const Json customer = invoice.value("customers", Json());
    // Without a customer object the readers below get an empty one and find nothing, so the
    // section shows just its heading and "-".
    const Json client = customer.is_object() ? customer : Json::object();

    std::vector<PdfBlockPtr> blocks;
    // Header: the company at the left, the document's number and dates at the right.
    std::vector<PdfBlockPtr> left{pdfCompanyName(assets, companyName, pdfStyle(18), pdfStyle(11)), PdfGap::vertical(4)};
    const PdfTextStyle small = pdfStyle(7.5, kBody);
    addLine(left, textOf(company.legalName), small);
    addLine(left, joined({textOf(company.address), textOf(company.city)}, QStringLiteral(", ")), small);
    addLine(left, textOf(company.phone), small);
    addLine(left, textOf(company.email), small);
    // The prefix would make the text non-blank and defeat the test in addLine, so the number
    // itself is tested first. The VAT number and the customer's number need the same.
    if (!textOf(company.businessNo).isEmpty()) addLine(left, QStringLiteral("NUI ") + textOf(company.businessNo), small);
    if (!textOf(company.vatNo).isEmpty()) {
        addLine(left,
                s.t(QStringLiteral("Numri fiskal / TVSH"), QStringLiteral("VAT number"), QStringLiteral("PDV broj"),
                    QStringLiteral("USt-IdNr."), QStringLiteral("Partita IVA"), QStringLiteral("N° TVA")) +
                    u' ' + textOf(company.vatNo),
                small);
    }
    std::vector<PdfBlockPtr> right{over(s.t(QStringLiteral("Faturë"), QStringLiteral("Invoice"), QStringLiteral("Faktura"),
                                            QStringLiteral("Rechnung"), QStringLiteral("Fattura"), QStringLiteral("Facture"))),
                                   PdfText::line(number, pdfStyle(20, kInk, true), Qt::AlignRight), PdfGap::vertical(4),
                                   PdfText::line(s.date() + QStringLiteral(": ") + _date(*issued), pdfStyle(8, kBody, true), Qt::AlignRight)};
    if (due) {
        right.push_back(PdfText::line(s.t(QStringLiteral("Afati i pagesës"), QStringLiteral("Due"), QStringLiteral("Rok plaćanja"),
                                          QStringLiteral("Fällig am"), QStringLiteral("Scadenza"), QStringLiteral("Échéance")) +
                                          QStringLiteral(": ") + _date(*due),
                                      pdfStyle(8, kBody, true), Qt::AlignRight));
    }
    // The company column takes the width that the number and dates leave over.
    blocks.push_back(PdfRow::make({PdfRow::flex(PdfColumn::make(std::move(left))), PdfColumn::make(std::move(right), PdfCross::End)}));
    blocks.push_back(PdfGap::vertical(14));
    blocks.push_back(PdfRule::make(1.2, kAccent));
    blocks.push_back(PdfGap::vertical(14));

    // The customer.
    std::vector<PdfBlockPtr> billTo{over(s.t(QStringLiteral("Blerësi"), QStringLiteral("Bill to"), QStringLiteral("Kupac"),
                                             QStringLiteral("Rechnungsempfänger"), QStringLiteral("Intestatario"),
                                             QStringLiteral("Facturé à"))),
                                    PdfGap::vertical(3)};
    const QString clientName = financeText(client, "name");
    // A dash stands in for a missing name so that the section is not left with a heading alone.
    billTo.push_back(PdfText::make(clientName.isEmpty() ? QStringLiteral("-") : clientName, pdfStyle(11)));
    const PdfTextStyle detail = pdfStyle(8, kBody);
    addLine(billTo, joined({financeText(client, "address"), financeText(client, "city")}, QStringLiteral(", ")), detail);
    addLine(billTo, financeText(client, "phone"), detail);
    if (!financeText(client, "business_no").isEmpty()) addLine(billTo, QStringLiteral("NUI ") + financeText(client, "business_no"), detail);
    blocks.push_back(PdfColumn::make(std::move(billTo)));
    blocks.push_back(PdfGap::vertical(18));

    // The lines: the header once, then one block per line, so that pages break between lines.
    blocks.push_back(padded(tableRow({over(s.pos()), over(s.description()),
                                      PdfBox::make(over(s.quantity()), {.expand = true, .align = Qt::AlignRight}),
                                      PdfBox::make(over(s.unitPrice()), {.expand = true, .align = Qt::AlignRight}),
                                      PdfBox::make(over(s.amount()), {.expand = true, .align = Qt::AlignRight})}),
                            5, 5, kInk, 0.8));
    const PdfTextStyle cellMono = pdfStyle(9, kInk, true);
    const PdfPageFormat format = PdfPageFormat::a4();
    // These margins and the format serve both the height check below and the flow at the end. They
    // must stay the same for both, or rows would be measured against a page other than the one
    // they are laid out on.
    const QMarginsF margins(36, 36, 36, 40);
    const double contentWidth = format.width - margins.left() - margins.right();
    // A row taller than the room of a page would be cut at the page's foot: fail instead.
    const double room = format.height - margins.top() - margins.bottom() - footerOf(QString(), {1, 1})->measure(contentWidth).height();
    for (const InvoiceLine &line : InvoiceLine::of(lines, s)) {
        // A discount has no unit price and leaves the cell empty instead of showing 0,00 €. Other
        // prices get the decimals they need, so 12.345 is not shown as 12,35 € beside an amount
        // worked out from the exact price.
        const QString price = line.unitPrice ? money(*line.unitPrice, InvoiceDetail::priceDecimals(*line.unitPrice)) : QString();
        blocks.push_back(padded(tableRow({PdfText::line(line.position, cellMono), PdfText::make(line.description, pdfStyle(9.5)),
                                          PdfText::line(line.qty ? InvoiceDetail::quantity(*line.qty) : QString(), cellMono, Qt::AlignRight),
                                          PdfText::line(price, cellMono, Qt::AlignRight),
                                          PdfText::line(money(line.total), cellMono, Qt::AlignRight)}),
                                7, 7, kHairline, 0.5));
        // Measured on the finished block, so the padding of 7 above and below and the wrapped
        // description count towards the height.
        if (blocks.back()->measure(contentWidth).height() > room) throw std::runtime_error("an invoice line is taller than a page");
    }
    blocks.push_back(PdfGap::vertical(14));

    // Totals, 230 pt at the right.
    const double vatRate = financeNumber(invoice, "vat_rate");
    const double paid = financeNumber(invoice, "paid");
    const PdfTextStyle minor = pdfStyle(8.5, kBody);
    // Net, VAT and total are printed as stored and are not summed again from the lines. A rate of
    // zero or less changes the label to the wording for no VAT, while the stored VAT amount is
    // still shown.
    std::vector<PdfBlockPtr> totals{
        padded(totalsRow(s.t(QStringLiteral("Baza"), QStringLiteral("Net"), QStringLiteral("Osnovica"), QStringLiteral("Netto"),
                             QStringLiteral("Imponibile"), QStringLiteral("Montant HT")),
                         minor,
                         money(financeNumber(invoice, "subtotal")), cellMono),
               2, 2),
        padded(totalsRow(vatRate > 0 ? s.vat() + u' ' + InvoiceDetail::rate(vatRate) + u'%'
                                     : s.t(QStringLiteral("Pa TVSH"), QStringLiteral("Without VAT"), QStringLiteral("Bez PDV"),
                                           QStringLiteral("Ohne MwSt.")),
                         minor, money(financeNumber(invoice, "vat")), cellMono),
               2, 2),
        PdfGap::vertical(4),
        PdfRule::make(0.8, kInk),
        padded(totalsRow(s.total(), pdfStyle(11), money(financeNumber(invoice, "total")), pdfStyle(16, kInk, true)), 6, 0)};
    // Without a payment both rows are left out, as the total is then also what is left to pay.
    if (paid > 0) {
        totals.push_back(PdfGap::vertical(6));
        totals.push_back(totalsRow(s.t(QStringLiteral("Paguar"), QStringLiteral("Paid"), QStringLiteral("Plaćeno"), QStringLiteral("Bezahlt"),
                                       QStringLiteral("Pagato"), QStringLiteral("Payé")),
                                   minor,
                                   QStringLiteral("-") + money(paid), cellMono));
        // An overpaid invoice shows a negative rest: a total of 100 with 120 paid prints "-20,00
        // €".
        totals.push_back(totalsRow(s.t(QStringLiteral("Mbetet për pagesë"), QStringLiteral("Left to pay"), QStringLiteral("Preostalo"),
                                       QStringLiteral("Offener Betrag"), QStringLiteral("Da pagare"), QStringLiteral("Reste à payer")),
                                   pdfStyle(9), money(financeNumber(invoice, "total") - paid), pdfStyle(11, kInk, true)));
    }
    // The empty flexible cell takes the width at the left and so pushes the totals to the right
    // edge.
    blocks.push_back(PdfRow::make({PdfRow::flex(nullptr), PdfRow::fixed(230, PdfColumn::make(std::move(totals), PdfCross::Stretch))}));
    blocks.push_back(PdfGap::vertical(24));

    const QString notes = financeText(invoice, "notes");
    if (!notes.trimmed().isEmpty()) {
        blocks.push_back(PdfColumn::make({over(s.notes()),
                                          PdfGap::vertical(4), PdfText::make(notes, minor)}));
        blocks.push_back(PdfGap::vertical(14));
    }
    std::vector<PdfBlockPtr> banks;
    for (const Json &account : company.bankAccounts) {
        if (!account.is_object()) continue;
        banks.push_back(PdfText::make(joined({financeText(account, "bank"), financeText(account, "iban")}, QStringLiteral(" · ")),
                                      pdfStyle(8.5, kBody, true)));
    }
    // The heading is put in front only once an account has been collected, so it does not appear
    // over an empty list.
    if (!banks.empty()) {
        banks.insert(banks.begin(), {over(s.bankAccount()), PdfGap::vertical(4)});
        blocks.push_back(PdfColumn::make(std::move(banks)));
    }
    blocks.push_back(PdfGap::vertical(24));
    blocks.push_back(pdfCompanySignature(
        assets,
        companyName + QStringLiteral(" · ") +
            s.t(QStringLiteral("nënshkrimi dhe vula"), QStringLiteral("signature and stamp"), QStringLiteral("potpis i pečat"),
                QStringLiteral("Unterschrift und Stempel")),
        pdfStyle(7, kLabel)));

    PdfFlow flow{.format = format, .margins = margins, .blocks = std::move(blocks)};
    // The footer holds its own copy of the number, so it does not depend on this function's locals
    // once the flow has been moved into the document.
    flow.footer = [number](PdfPageNo page) { return footerOf(number, page); };
    PdfDocument document(PdfInfo{.title = QStringLiteral("Fatura ") + number, .author = companyName, .creator = QStringLiteral("Tesmaro")});
    document.add(std::move(flow));
    return document.render();
}

} // namespace tesmaro
