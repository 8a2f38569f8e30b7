/*
 * Turns flows and single pages into PDF bytes in three stages. Layout places blocks on pages and
 * repeats until the page count given to headers and footers matches the result. Painting then
 * walks the finished pages, moving the writer to a new page before each one after the first. Last,
 * when there is an author, an extra revision is appended to the finished bytes. Layout and
 * painting share the content rectangle and measure headers and footers at the same width, so a
 * change to one stage's geometry must be made in the other.
 */
#include "shared/pdf/pdf_document.h"

#include "shared/pdf/pdf_fonts.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <deque>
#include <stdexcept>

namespace tesmaro {
namespace {

// Absorbs rounding in summed heights, so that a block which exactly fills the page is not pushed
// off it.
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

// A page ready to paint. Header and footer are null when absent, and body positions start below
// the header, so its height is not part of them.
struct LaidPage {
    PdfPageFormat format;
    QMarginsF margins;
    PdfBlockPtr header;
    PdfBlockPtr footer;
    std::vector<Placed> body;
};

// The area inside the margins, which header, body and footer share.
QRectF contentRect(const PdfPageFormat &format, const QMarginsF &margins) {
    return QRectF(0, 0, format.width, format.height).marginsRemoved(margins);
}

double heightOf(const PdfBlockPtr &block, double width) { return block ? block->measure(width).height() : 0; }

// One layout pass under an assumed page count. Page numbers derive from the pages already stored,
// so a finished page must be stored before the next one is started.
class Paginator {
public:
    explicit Paginator(int count) : _count(count) {}

    // Gives exactly one page, blank when there is no content. Content that is too tall is marked
    // for clipping and not split.
    void add(const PdfPage &page) {
        LaidPage laid{page.format, page.margins, nullptr, nullptr, {}};
        const QRectF content = contentRect(page.format, page.margins);
        if (PdfBlockPtr block = page.content ? page.content(next()) : nullptr) {
            const QSizeF size = block->measure(content.width());
            laid.body.push_back({block, 0, size, size.height() > content.height() + kPageSlack});
        }
        _pages.push_back(std::move(laid));
    }

    // Fills pages from a queue, to whose front the rest of a cut block or a block that did not fit
    // goes back. A flow without blocks still gives one page, with its header and footer.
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
            // With room for 700, 500 used and a block of 900, the split is asked for 200. The head
            // lands at 500, and the tail is measured afresh on the next page, where it may be cut
            // again.
            if (cut) {
                page.body.push_back({cut->head, y, cut->head->measure(width), false});
                queue.push_front(cut->tail);
            } else if (!page.body.empty()) {
                // On the fresh page the block fits, is cut, or stands alone in the branch below,
                // so it is not put off a second time.
                queue.push_front(std::move(block));
            } else {
                // Taller than a page and not to be cut: it stands alone, cut off at the foot.
                page.body.push_back({block, 0, size, true});
            }
            // A block standing alone may have been the last; leaving here avoids starting another
            // page for nothing.
            if (queue.empty()) {
                break;
            }
            _pages.push_back(std::move(page));
            page = start(flow);
            // Worked out again because header and footer are built per page and may differ in
            // height.
            room = roomOf(flow, page);
            y = 0;
        }
        _pages.push_back(std::move(page));
    }

    // Moves the pages out, so the paginator is spent afterwards; the && makes callers say so with
    // std::move.
    [[nodiscard]] std::vector<LaidPage> pages() && { return std::move(_pages); }

private:
    [[nodiscard]] PdfPageNo next() const { return {static_cast<int>(_pages.size()) + 1, _count}; }

    [[nodiscard]] LaidPage start(const PdfFlow &flow) const {
        const PdfPageNo number = next();
        return {flow.format, flow.margins, flow.header ? flow.header(number) : nullptr,
                flow.footer ? flow.footer(number) : nullptr, {}};
    }

    // The height left for blocks: a content area of 700 with a header of 40 and a footer of 20
    // leaves 640.
    [[nodiscard]] static double roomOf(const PdfFlow &flow, const LaidPage &page) {
        const QRectF content = contentRect(flow.format, flow.margins);
        return content.height() - heightOf(page.header, content.width()) - heightOf(page.footer, content.width());
    }

    int _count;
    std::vector<LaidPage> _pages;
};

// Starts from a guess of one page. If that pass gives 3 pages, the next runs with 3 and is
// returned if it gives 3 again. When the count keeps changing, the fifth layout is returned as it
// stands, its headers and footers built with the count of the fourth.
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

// The size is passed in portrait form and the orientation turns it: 842 × 595 becomes 595 × 842 in
// landscape. The writer's margins are zero because the content rectangle already applies the
// page's own.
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
        // The clip ends above the footer, so an oversized block cannot run into it; the
        // surrounding save and restore keep the clip from later blocks.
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

// A text string of the information dictionary: UTF-16 with its byte order mark, in hex, so that
// no character of a company's name needs escaping.
QByteArray pdfTextString(const QString &text) {
    // Each UTF-16 unit becomes four hex digits: "Aé" gives <FEFF004100E9>. Characters beyond 16
    // bits come out as their surrogate pair.
    QByteArray hex = "<FEFF";
    for (const QChar c : text) {
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

// Qt's writer has no author entry. The file gets one more revision, appended the way PDF allows
// edits: a new information dictionary under the number of the old one, with title, author,
// creator, producer and creation date, an xref section for that object and a trailer pointing
// back to the first. The bytes come back unchanged when the writer's trailer cannot be read.
QByteArray withAuthor(const QByteArray &bytes, const PdfInfo &info) {
    // The last trailer is the one in force, and the startxref that follows it falls within the
    // same slice.
    const qsizetype trailerAt = bytes.lastIndexOf("trailer");
    if (trailerAt < 0) {
        return bytes;
    }
    const QString trailer = QString::fromLatin1(bytes.mid(trailerAt));
    // An empty result stands for an entry that was not found, and a single one missing makes the
    // function give up below.
    const auto number = [&trailer](const char *pattern) -> QString {
        const QRegularExpressionMatch match = QRegularExpression(QLatin1String(pattern)).match(trailer);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    const QString size = number("/Size\\s+(\\d+)");
    const QString infoObject = number("/Info\\s+(\\d+)\\s+0\\s+R");
    const QString root = number("/Root\\s+(\\d+)\\s+0\\s+R");
    const QString previous = number("startxref\\s+(\\d+)");
    if (size.isEmpty() || infoObject.isEmpty() || root.isEmpty() || previous.isEmpty()) {
        return bytes;
    }
    // The new dictionary replaces the old one whole, so the date has to be carried over. It is
    // looked for in the first 4096 bytes and left out if it is not there.
    const QRegularExpressionMatch created =
        QRegularExpression(QStringLiteral("/CreationDate\\s*\\((D:[0-9A-Z+\\-']+)\\)")).match(QString::fromLatin1(bytes.left(4096)));
    QByteArray out = bytes;
    if (!out.endsWith('\n')) {
        out += '\n';
    }
    // Taken before the object is appended, because the xref entry needs the exact byte offset of
    // its first character. Earlier bytes stay untouched, which keeps the offsets in the first xref
    // valid.
    const qsizetype objectAt = out.size();
    out += infoObject.toLatin1() + " 0 obj\n<<\n";
    out += "/Title " + pdfTextString(info.title) + '\n';
    out += "/Author " + pdfTextString(info.author) + '\n';
    out += "/Creator " + pdfTextString(info.creator) + '\n';
    out += "/Producer " + pdfTextString(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) + '\n';
    if (created.hasMatch()) {
        out += "/CreationDate (" + created.captured(1).toLatin1() + ")\n";
    }
    out += ">>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // The section header gives the first object number and how many follow, here one.
    out += "xref\n" + infoObject.toLatin1() + " 1\n";
    // An xref entry must be exactly 20 bytes: ten digits of offset, five of generation, the letter
    // n, the spaces between and a two-byte line end. An offset of 15230 is written as 0000015230.
    out += QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // The size stays as it was, since the object reuses an existing number; /Prev leads readers to
    // the first xref for everything else.
    out += "trailer\n<<\n/Size " + size.toLatin1() + "\n/Info " + infoObject.toLatin1() + " 0 R\n/Root " +
           root.toLatin1() + " 0 R\n/Prev " + previous.toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// The metadata stream carries the same entries for readers that look there.
QByteArray metadataOf(const PdfInfo &info) {
    // Keeps the XML well formed: "A & B" becomes "A &amp; B". Double quotes are escaped too, which
    // the CreatorTool attribute needs.
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped(); };
    // All three values go into a single arg call, so a "%2" inside a title is not taken for a
    // placeholder.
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

// Runs the whole layout at every call, including the callbacks that build headers, footers and
// page content.
int PdfDocument::pageCount() const { return static_cast<int>(layOut(_sections).size()); }

QByteArray PdfDocument::render() const {
    // Checked before layout, so that missing fonts fail the call before any text is measured.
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
        // Set before painting begins, so that it applies to the first page. There is a first page
        // even without sections, because layout supplies a blank one.
        writer.setPageLayout(pageLayoutOf(pages.front().format));
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw std::runtime_error("cannot start writing the PDF");
        }
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // A page layout takes effect with the next page, so it has to come before newPage.
                writer.setPageLayout(pageLayoutOf(pages[i].format));
                writer.newPage();
            }
            paintPage(painter, pages[i]);
        }
        // Finishes the file into the buffer; the trailer that withAuthor looks for must be written
        // by then.
        painter.end();
    }
    return _info.author.isEmpty() ? bytes : withAuthor(bytes, _info);
}

} // namespace tesmaro
