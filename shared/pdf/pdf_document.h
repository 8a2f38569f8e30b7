#pragma once

#include "shared/pdf/pdf_flow.h"
#include "shared/pdf/pdf_page.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

namespace tesmaro {

// The information entries of a document, written to its information dictionary (where
// readers show them as title, author and creator) and to its metadata stream.
struct PdfInfo {
    QString title{};
    QString author{};
    QString creator{};
};

// A PDF made of flows and single pages, in the order added; pages are numbered through the
// whole document. Rendering lays everything out first, so that every header and footer knows
// the page count, then paints. Text is Geist and GeistMono, embedded.
class PdfDocument {
public:
    explicit PdfDocument(PdfInfo info = {});

    void add(PdfFlow flow);
    void add(PdfPage page);

    [[nodiscard]] int pageCount() const;
    // Fails when the fonts are not available.
    [[nodiscard]] QByteArray render() const;

private:
    PdfInfo _info;
    std::vector<std::variant<PdfFlow, PdfPage>> _sections;
};

} // namespace tesmaro
