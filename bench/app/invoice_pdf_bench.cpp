// The invoice document of 200 lines with a logo, a stamp and a signature; the new-invoice
// dialog's preview following one keystroke with 50 lines, in place.
#include "features/finance/invoice_pdf.h"
#include "features/finance/new_invoice_dialog.h"
#include "shared/v_text_input.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QLineEdit>
#include <QImage>
#include <QPainter>

namespace tesmaro {
namespace {

// Returns a filled ellipse on a transparent ground, encoded as PNG, so the result carries an alpha
// channel; the 4 pixel inset keeps the outline inside the image.
QByteArray invoiceBenchPng(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(color);
    painter.drawEllipse(QRect(QPoint(0, 0), size).adjusted(4, 4, -4, -4));
    // The painter has to let go of the image before it is read for encoding.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void BM_InvoicePdf(benchmark::State &state) {
    CompanyInfo company;
    company.name = "Dritare Sh.p.k.";
    company.address = "Rruga e Kavajës 12";
    company.bankAccounts = {Json{{"bank", "Banka"}, {"iban", "AL47 2121 1009"}}};
    // The figures agree with the lines below at argument 200: 200 lines of 2 × 12.5 = 25 make
    // 5000, 18 % of that is 900, and the total is 5900.
    const Json invoice{{"number", "F-0001"}, {"issue_date", "2026-03-02"}, {"due_date", "2026-03-17"}, {"subtotal", 5000},
                       {"vat_rate", 18},     {"vat", 900},                  {"total", 5900},            {"paid", 1000},
                       {"notes", "Thank you."}};
    std::vector<Json> lines;
    for (int i = 1; i <= state.range(0); ++i) {
        lines.push_back(Json{{"position", i}, {"description", "Dritare PVC me dy krahë " + std::to_string(i)}, {"qty", 2},
                             {"unit_price", 12.5}, {"total", 25}});
    }
    // Made once before the loop, so the PNG encoding stays out of the measured time.
    const CompanyAssets assets{{QStringLiteral("logo"), invoiceBenchPng({380, 92}, QColor(0xE4, 0x52, 0x1B))},
                               {QStringLiteral("stamp"), invoiceBenchPng({248, 248}, QColor(0x20, 0x40, 0xA0))},
                               {QStringLiteral("signature"), invoiceBenchPng({480, 184}, QColor(0x10, 0x10, 0x10))}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(InvoicePdf::build(company, invoice, lines, S(Lang::en), assets));
    }
}
BENCHMARK(BM_InvoicePdf)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_InvoicePreviewKeystroke(benchmark::State &state) {
    NewInvoiceDialog dialog(Repo(QStringLiteral("00000000-0000-4000-8000-000000000001")), {}, 18, S(Lang::en));
    // Counts from 1, so argument 50 adds 49 lines; they come to 50 when the dialog opens with one.
    for (int i = 1; i < state.range(0); ++i) dialog.addLine();
    dialog.resize(720, 900);
    const QList<VTextInput *> prices = dialog.findChildren<VTextInput *>(QStringLiteral("price"));
    VTextInput *price = prices.front();
    int typed = 0;
    for (auto _ : state) {
        // Each change of a price redraws the figures of the lines and the totals in place.
        const QString text = QString::number(++typed % 1000) + QStringLiteral(",5");
        // setText() emits textChanged but not textEdited, which Qt keeps for the user's typing, so
        // the signal is emitted by hand. The counter makes each text differ from the one before
        // (1,5 then 2,5, and 0,5 after 999,5).
        price->lineEdit()->setText(text);
        Q_EMIT price->lineEdit()->textEdited(text);
    }
}
BENCHMARK(BM_InvoicePreviewKeystroke)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tesmaro
