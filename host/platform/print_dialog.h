#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QPrinter;

namespace tesmaro {

// Lets the user set up the printer; true when the user chose to print. The printer must outlive
// the await.
using PrintDialog = std::function<QCoro::Task<bool>(QPrinter *printer)>;

} // namespace tesmaro
