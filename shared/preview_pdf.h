#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>

namespace tesmaro {

// Builds a PDF and shows it: the bytes go to "Tesmaro.pdf" in a new folder whose name begins
// with "tesmaro_" in the system's temporary directory, which the default viewer opens; when
// none opens it, the system print dialog is shown with the same bytes. The folder is left in
// place. Failures of the build, the write, the open request and the print dialog are thrown.
using PdfBuild = std::function<QCoro::Task<QByteArray>()>;
QCoro::Task<> previewPdf(PdfBuild build);

} // namespace tesmaro
