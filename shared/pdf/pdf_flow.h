#pragma once

#include "shared/pdf/pdf_page_format.h"
#include "shared/pdf/pdf_page_no.h"

#include <QMarginsF>

#include <vector>

namespace tesmaro {

// Blocks flowing over as many pages as they need, each block kept whole on one page: a block
// that does not fit the room left starts the next page. A block taller than a whole page is cut
// where it can be (text between lines, columns between children) and otherwise cut off at the
// page's foot. Every page may have a header above the blocks and a footer at the bottom of the
// margins; both are built per page and may depend on its number and the page count. Blocks sit
// at the left, as wide as they measure.
struct PdfFlow {
    PdfPageFormat format = PdfPageFormat::a4();
    QMarginsF margins{};
    std::vector<PdfBlockPtr> blocks{};
    PdfPagePart header{};
    PdfPagePart footer{};
};

} // namespace tesmaro
