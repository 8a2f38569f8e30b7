#include "shared/pdf/pdf_document.h"

#include "shared/pdf/pdf_fonts.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <deque>
#include <stdexcept>

namespace tesmaro {
namespace {

constexpr double kPageSlack = 0.01;
// Header and footer heights may depend on the page count; the layout is repeated until the
// count it was made with is the count it gives.
constexpr int kMaxLayouts = 5;

struct Placed {
    PdfBlockPtr block;
    double y = 0;       // from the top of the body
    QSizeF size;
    bool overflows = false;
};

struct LaidPage {
    PdfPageFormat format;
    QMarginsF margins;
    PdfBlockPtr header;
    PdfBlockPtr footer;
    std::vector<Placed> body;
};

QRectF contentRect(const PdfPageFormat &format, const QMarginsF &margins) {
    return QRectF(0, 0, format.width, format.height).marginsRemoved(margins);
}

double heightOf(const PdfBlockPtr &block, double width) { return block ? block->measure(width).height() : 0; }

class Paginator {
public:
    explicit Paginator(int count) : _count(count) {}

    void add(const PdfPage &page) {
        LaidPage laid{page.format, page.margins, nullptr, nullptr, {}};
        const QRectF content = contentRect(page.format, page.margins);
        if (PdfBlockPtr block = page.content ? page.content(next()) : nullptr) {
            const QSizeF size = block->measure(content.width());
            laid.body.push_back({block, 0, size, size.height() > content.height() + kPageSlack});
        }
        _pages.push_back(std::move(laid));
    }

    void add(const PdfFlow &flow) {
        const double width = contentRect(flow.format, flow.margins).width();
        std::deque<PdfBlockPtr> queue(flow.blocks.begin(), flow.blocks.end());
        LaidPage page = start(flow);
        double room = roomOf(flow, page);
        double y = 0;
        while (!queue.empty()) {
            PdfBlockPtr block = std::move(queue.front());
            queue.pop_front();
            if (!block) {
                continue;
            }
            const QSizeF size = block->measure(width);
            if (y + size.height() <= room + kPageSlack) {
                page.body.push_back({block, y, size, false});
                y += size.height();
                continue;
            }
            // A block taller than a whole page is cut where the page has room, when it can be;
            // any other block moves whole to the next page.
            std::optional<PdfSplit> cut;
            if (size.height() > room + kPageSlack) {
                cut = block->split(width, room - y);
            }
            if (cut) {
                page.body.push_back({cut->head, y, cut->head->measure(width), false});
                queue.push_front(cut->tail);
            } else if (!page.body.empty()) {
                queue.push_front(std::move(block));
            } else {
                // Taller than a page and not to be cut: it stands alone, cut off at the foot.
                page.body.push_back({block, 0, size, true});
            }
            if (queue.empty()) {
                break;
            }
            _pages.push_back(std::move(page));
            page = start(flow);
            room = roomOf(flow, page);
            y = 0;
        }
        _pages.push_back(std::move(page));
    }

    [[nodiscard]] std::vector<LaidPage> pages() && { return std::move(_pages); }

private:
    [[nodiscard]] PdfPageNo next() const { return {static_cast<int>(_pages.size()) + 1, _count}; }

    [[nodiscard]] LaidPage start(const PdfFlow &flow) const {
        const PdfPageNo number = next();
        return {flow.format, flow.margins, flow.header ? flow.header(number) : nullptr,
                flow.footer ? flow.footer(number) : nullptr, {}};
    }

    [[nodiscard]] static double roomOf(const PdfFlow &flow, const LaidPage &page) {
        const QRectF content = contentRect(flow.format, flow.margins);
        return content.height() - heightOf(page.header, content.width()) - heightOf(page.footer, content.width());
    }

    int _count;
    std::vector<LaidPage> _pages;
};

std::vector<LaidPage> layOut(const std::vector<std::variant<PdfFlow, PdfPage>> &sections) {
    int count = 1;
    for (int attempt = 0;; ++attempt) {
        Paginator paginator(count);
        for (const auto &section : sections) {
            std::visit([&](const auto &each) { paginator.add(each); }, section);
        }
        std::vector<LaidPage> pages = std::move(paginator).pages();
        if (pages.empty()) {
            // A PDF has at least one page.
            pages.push_back({PdfPageFormat::a4(), QMarginsF(), nullptr, nullptr, {}});
        }
        const int laidCount = static_cast<int>(pages.size());
        if (laidCount == count || attempt + 1 == kMaxLayouts) {
            return pages;
        }
        count = laidCount;
    }
}

QPageLayout pageLayoutOf(const PdfPageFormat &format) {
    const bool landscape = format.width > format.height;
    const QSizeF portrait = landscape ? QSizeF(format.height, format.width) : QSizeF(format.width, format.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Point), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void paintPage(QPainter &painter, const LaidPage &page) {
    const QRectF content = contentRect(page.format, page.margins);
    const double headerHeight = heightOf(page.header, content.width());
    if (page.header) {
        page.header->paint(painter, QRectF(content.topLeft(), page.header->measure(content.width())));
    }
    const double bodyTop = content.top() + headerHeight;
    for (const Placed &placed : page.body) {
        painter.save();
        if (placed.overflows) {
            const double footerHeight = heightOf(page.footer, content.width());
            painter.setClipRect(QRectF(content.left(), bodyTop, content.width(), content.bottom() - footerHeight - bodyTop));
        }
        placed.block->paint(painter, QRectF(QPointF(content.left(), bodyTop + placed.y), placed.size));
        painter.restore();
    }
    if (page.footer) {
        const QSizeF size = page.footer->measure(content.width());
        page.footer->paint(painter, QRectF(QPointF(content.left(), content.bottom() - size.height()), size));
    }
}

// Qt's writer has no author entry; the metadata stream carries it.
QByteArray metadataOf(const PdfInfo &info) {
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped(); };
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "    <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
               "      <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
               "      <dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
               "    </rdf:Description>\n"
               "    <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"%3\"/>\n"
               "  </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>")
        .arg(escaped(info.title), escaped(info.author), escaped(info.creator))
        .toUtf8();
}

} // namespace

PdfDocument::PdfDocument(PdfInfo info) : _info(std::move(info)) {}

void PdfDocument::add(PdfFlow flow) { _sections.emplace_back(std::move(flow)); }

void PdfDocument::add(PdfPage page) { _sections.emplace_back(std::move(page)); }

int PdfDocument::pageCount() const { return static_cast<int>(layOut(_sections).size()); }

QByteArray PdfDocument::render() const {
    PdfFonts::require();
    const std::vector<LaidPage> pages = layOut(_sections);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one device pixel is one point.
        writer.setResolution(72);
        writer.setTitle(_info.title);
        writer.setCreator(_info.creator);
        if (!_info.author.isEmpty()) {
            writer.setDocumentXmpMetadata(metadataOf(_info));
        }
        writer.setPageLayout(pageLayoutOf(pages.front().format));
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw std::runtime_error("cannot start writing the PDF");
        }
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(pageLayoutOf(pages[i].format));
                writer.newPage();
            }
            paintPage(painter, pages[i]);
        }
        painter.end();
    }
    return bytes;
}

} // namespace tesmaro
