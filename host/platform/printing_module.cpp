// The printing module: PDF pages rendered by Qt PDF and printed through Qt Print Support, loaded
// with the module when the user first prints.
#include "core/late_module.h"
#include "data/platform/channel_values.h"
#include "host/platform/printing_handler.h"
#include "shared/dialog_relay.h"
#include "shared/printing.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tesmaro {
namespace {

// Pages are rendered as pictures; beyond this the print gains nothing but size.
constexpr int kMaxDotsPerInch = 300;

// The document and the bytes it reads, kept together for the life of a print.
struct LoadedPdf {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;

    explicit LoadedPdf(QByteArray data) : bytes(std::move(data)), buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
            throw ChannelError(Printing::channel, ChannelError::Kind::BadArguments,
                               QStringLiteral("the bytes are no readable PDF"));
        }
    }
};

// The platform's print dialog. The printer must outlive the await.
QCoro::Task<bool> showPrintDialog(QPrinter *printer) {
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer, QApplication::activeWindow());
    DialogRelay relay(dialog);
    dialog->open();
    const int result = co_await relay.result();
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

// Prints the pages of the loaded document in the printer's page range (every page when none is
// set), each rendered and fitted, centred, into the printable area.
void printPdfPages(QPdfDocument &document, QPrinter &printer) {
    int first = 1;
    int last = document.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, std::max(first, printer.toPage()));
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error("the printer cannot start");
    }
    const QRectF area(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const double dotsPerPoint = std::min(printer.resolution(), kMaxDotsPerInch) / 72.0;
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            printer.newPage();
        }
        const QSizeF points = document.pagePointSize(page - 1);
        const double scale = std::min(area.width() / points.width(), area.height() / points.height());
        const QSizeF size = points * scale;
        const QRectF target(area.left() + (area.width() - size.width()) / 2,
                            area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
        const QImage image = document.render(page - 1, (points * dotsPerPoint).toSize());
        painter.drawImage(target, image);
    }
    painter.end();
}

QCoro::Task<QJsonValue> servePrinting(PrintDialog dialog, QString method, QJsonObject arguments) {
    if (method != Printing::methodPrintPdf) {
        throw ChannelValues::unknownMethod(Printing::channel, method);
    }
    auto pdf = std::make_unique<LoadedPdf>(ChannelValues::bytes(Printing::channel, arguments, Printing::argBytes));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(pdf->document.pagePointSize(0), QPageSize::Point));
    printer->setFromTo(1, pdf->document.pageCount());
    printer->setPrintRange(QPrinter::AllPages);
    QCoro::Task<bool> answer = dialog ? dialog(printer.get()) : showPrintDialog(printer.get());
    const bool accepted = co_await std::move(answer);
    if (!accepted) {
        co_return QJsonValue(false);
    }
    printPdfPages(pdf->document, *printer);
    co_return QJsonValue(true);
}

const PrintingModule kPrinting{&servePrinting};

} // namespace
} // namespace tesmaro

TESMARO_MODULE(printing, tesmaro::kPrinting)
