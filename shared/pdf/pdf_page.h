#pragma once

#include "shared/pdf/pdf_page_format.h"
#include "shared/pdf/pdf_page_no.h"

#include <QMarginsF>

namespace tesmaro {

// One page with one block inside its margins.
struct PdfPage {
    PdfPageFormat format = PdfPageFormat::a4();
    QMarginsF margins{};
    PdfPagePart content{};
};

} // namespace tesmaro
