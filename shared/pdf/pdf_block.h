#pragma once

#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;

namespace tesmaro {

class PdfBlock;
using PdfBlockPtr = std::shared_ptr<const PdfBlock>;

// A block cut in two at a page break: the head fits the room left, the tail starts the next page.
struct PdfSplit {
    PdfBlockPtr head;
    PdfBlockPtr tail;
};

// How children sit across a column or row: at its start, centre or end, or stretched over it.
enum class PdfCross { Start, Center, End, Stretch };
// How a row's children share the width left over when none of them is flexible.
enum class PdfMain { Start, Center, End, SpaceBetween };

// One piece of a document's layout, immutable and shared. A document is laid out in two
// passes: every block is measured first, so that page breaks and the page count are known,
// then painted. Sizes are in points; a block's measure and paint agree for the same width.
class PdfBlock {
public:
    PdfBlock() = default;
    PdfBlock(const PdfBlock &) = delete;
    PdfBlock &operator=(const PdfBlock &) = delete;
    virtual ~PdfBlock() = default;

    // The size the block takes when it may be at most width wide. Blocks that fill the width
    // they are offered (rules, flexible rows) answer that width.
    [[nodiscard]] virtual QSizeF measure(double width) const = 0;
    // Paints the block into the box, whose size its parent chose from the measure.
    virtual void paint(QPainter &painter, const QRectF &box) const = 0;
    // Cuts the block so that the head is at most height high; none when it cannot be cut there.
    // Only text and columns can be cut; every other block stays whole on one page.
    [[nodiscard]] virtual std::optional<PdfSplit> split(double width, double height) const;
};

} // namespace tesmaro
