/*
 * Builds the one-line label cells of the catalogue tables, setting either right alignment or an
 * expanding width that leaves the vertical policy unchanged.
 */
#include "features/catalog/catalog_rows.h"

namespace tesmaro {

VLabel *CatalogRows::cell(const QString &text, const VTextStyle &style, VColorRef color, bool right) {
    auto *label = new VLabel(text, style, color);
    label->setMaxLines(1);
    if (right) label->setAlignment(Qt::AlignRight);
    else label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
    return label;
}

} // namespace tesmaro
