/*
 * By default a block refuses to be cut at any height.
 */
#include "shared/pdf/pdf_block.h"

namespace tesmaro {

std::optional<PdfSplit> PdfBlock::split(double, double) const { return std::nullopt; }

} // namespace tesmaro
