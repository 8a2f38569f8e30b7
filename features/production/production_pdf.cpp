/*
 * Runs the synchronous document builders on the global thread pool behind coroutines, and supplies
 * the proposed file names and the message for an order without units. Each coroutine moves its
 * arguments into a closure, passes that to one shared helper and awaits the bytes. A build that
 * throws reaches the awaiting caller as the same exception.
 */
#include "features/production/production_pdf.h"

#include "shared/pdf/pdf_file_name.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tesmaro {
namespace {

// What the worker hands back: error stays null after a successful build, and bytes stays empty
// after a failed one.
struct Built {
    QByteArray bytes;
    std::exception_ptr error;
};

// Runs the build on a worker and resumes on the caller's thread; the build's failure is raised
// there. The inputs are the build's own copies, so nothing is shared with the interface.
QCoro::Task<QByteArray> buildOffThread(std::function<QByteArray()> build) {
    // QPromise can be moved but not copied; the shared pointer lets the closure hold it and keeps
    // it alive until the worker has called finish().
    auto promise = std::make_shared<QPromise<Built>>();
    QFuture<Built> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, build = std::move(build)] {
        Built built;
        try {
            built.bytes = build();
        } catch (...) {
            // An exception must not leave the function a pool thread runs, so it travels through
            // the future as data.
            built.error = std::current_exception();
        }
        promise->addResult(std::move(built));
        promise->finish();
    });
    Built built = co_await future;
    // Rethrowing keeps the exception's type, so a caller can still catch NoUnits apart from other
    // failures.
    if (built.error) std::rethrow_exception(built.error);
    co_return std::move(built.bytes);
}

} // namespace

QCoro::Task<QByteArray> ProductionPdf::labels(QString companyName, std::vector<OrderItem> items, OrderRow order) {
    // The builder takes references; they point into this closure, which owns the values for the
    // whole run.
    std::function<QByteArray()> build = [companyName = std::move(companyName), items = std::move(items), order = std::move(order)] {
        return labelsDocument(companyName, items, order);
    };
    co_return co_await buildOffThread(std::move(build));
}

QCoro::Task<QByteArray> ProductionPdf::cutList(QString companyName, OrderRow order, ProductionPlan plan, S s) {
    std::function<QByteArray()> build = [companyName = std::move(companyName), order = std::move(order), plan = std::move(plan), s] {
        return cutListDocument(companyName, order, plan, s);
    };
    co_return co_await buildOffThread(std::move(build));
}

QString ProductionPdf::noUnitsText(const S &s) {
    return s.t(QStringLiteral("Kjo porosi nuk ka njësi për etiketa."), QStringLiteral("This order has no units to label."),
               QStringLiteral("Ovaj nalog nema jedinica za etikete."),
               QStringLiteral("Dieser Auftrag hat keine Einheiten für Etiketten."));
}

QString ProductionPdf::cutListFileName(const OrderRow &order) {
    return pdfFileName(QStringLiteral("prerja-"), QString::fromStdString(order.number));
}

QString ProductionPdf::labelsFileName(const OrderRow &order) {
    return pdfFileName(QStringLiteral("etiketat-"), QString::fromStdString(order.number));
}

QString ProductionPdf::orderSheetFileName(const OrderRow &order) {
    return pdfFileName(QStringLiteral("porosia-"), QString::fromStdString(order.number));
}

} // namespace tesmaro
