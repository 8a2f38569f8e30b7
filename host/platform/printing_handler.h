#pragma once

#include "host/platform/print_dialog.h"
#include "data/platform/channel_registry.h"

class QPdfDocument;
class QPrinter;

namespace tesmaro {

// The handler of the "printing" channel (the wire form is in shared/printing.h): the print
// dialog, set up for the document's first page, then the document's pages printed as the user
// chose. Bytes that are no PDF fail before any dialog shows.
[[nodiscard]] ChannelHandler printingHandler(PrintDialog dialog = showPrintDialog);

// Prints the pages of the loaded document in the printer's page range (every page when none is
// set), each rendered and fitted, centred, into the printable area.
void printPdfPages(QPdfDocument &document, QPrinter &printer);

} // namespace tesmaro
