#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QPrinter;

namespace tesmaro {

// Lets the user set up the printer; true when the user chose to print.
using PrintDialog = std::function<QCoro::Task<bool>(QPrinter *printer)>;

// The platform's print dialog. The printer must outlive the await.
[[nodiscard]] QCoro::Task<bool> showPrintDialog(QPrinter *printer);

} // namespace tesmaro
