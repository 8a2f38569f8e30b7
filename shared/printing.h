#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QLatin1String>

namespace tesmaro {

// The system print dialog for a PDF, through the "printing" channel.
class Printing {
public:
    static constexpr QLatin1String channel{"printing"};
    static constexpr QLatin1String methodPrintPdf{"printPdf"};  // {bytes} -> whether it was printed
    static constexpr QLatin1String argBytes{"bytes"};           // base64

    // Shows the print dialog for the document and prints it when the user confirms. Whatever
    // page format the user picks, these bytes are printed. False when the user cancelled.
    static QCoro::Task<bool> printPdf(QByteArray bytes);
};

} // namespace tesmaro
