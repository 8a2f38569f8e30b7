#pragma once

#include "shared/pdf/pdf_block.h"

#include <functional>

namespace tesmaro {

// A page's number (from 1) and the number of pages of the whole document.
struct PdfPageNo {
    int number = 1;
    int count = 1;
};

// Builds a part of a page (a header, a footer, a page's content) once its number is known;
// null for nothing.
using PdfPagePart = std::function<PdfBlockPtr(PdfPageNo page)>;

} // namespace tesmaro
