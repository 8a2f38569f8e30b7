#pragma once

#include "engine/design.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

// The division that directly holds a node, and the node's part index in it.
struct FieldParent {
    DivisionPtr division;
    int index = 0;
};

// The cell of a node: its share of the frame, bounded by the frame and the centre lines of the
// divisions around it.
struct CellSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const CellSize &, const CellSize &) = default;
};

// The edit operations of a design. Each is a pure function returning a new design; `adapterPair`,
// `split` and `merge` return the input itself when they do not apply, the others an equal design.
// Operations that add or remove leaves renumber them "A1", "A2", ... in drawing order. An edit that
// would make a design `Design::fromJson` refuses (nested deeper than `maxDesignDepth`, or a length
// outside 0 .. `maxDesignLength`) gives the input itself: every design saved loads again.
class DesignOps {
public:
    DesignOps() = delete;

    using LeafEdit = std::function<Leaf(const Leaf &)>;
    // Microseconds since the epoch.
    using Clock = std::int64_t (*)();

    // The first node with the id in depth-first pre-order; null when there is none.
    [[nodiscard]] static FieldPtr find(const FieldPtr &root, std::string_view id);
    // None when the id is the root's or absent.
    [[nodiscard]] static std::optional<FieldParent> parentOf(const Design &design, std::string_view id);
    [[nodiscard]] static std::optional<CellSize> sizeOf(const Design &design, std::string_view id);

    // The leaf replaced by `edit`'s result. An id naming a division gives the input itself.
    [[nodiscard]] static Design setLeaf(const Design &design, std::string_view leafId, const LeafEdit &edit);
    // The division's adapter flag set, and its passive index when one is given.
    [[nodiscard]] static Design setAdapter(const Design &design, std::string_view divisionId, bool adapter,
                                           std::optional<int> passive = std::nullopt);
    // Parts index and index + 1 of the division coupled as an adapter pair (one level deeper, unless
    // the division has only these two).
    [[nodiscard]] static Design adapterPair(const Design &design, std::string_view divisionId, int index, int passive);
    // The leaf split into count equal fields (whole millimetres) along the axis. A count below 2 or
    // above 24 (the widest valid frame in fields of the smallest valid width) gives the input itself.
    [[nodiscard]] static Design split(const Design &design, std::string_view leafId, SplitAxis axis, int count);
    // The division directly holding the field replaced by the field. A field that is a division
    // itself is scaled to the cell it now fills, along with the divisions nested in it along the
    // same axis, as `setPartSize` scales a part's content.
    [[nodiscard]] static Design merge(const Design &design, std::string_view leafId);
    // The part set to the size, its neighbour absorbing the difference; both must stay at least 200.
    // The divisions inside both parts along the same axis are scaled to the new sizes in whole
    // millimetres, so that they still add up. A bad index or a size that is not finite gives the
    // input itself.
    [[nodiscard]] static Design setPartSize(const Design &design, std::string_view divisionId, int index, double size);
    // The design at the new outer size with every division's parts scaled and rounded to whole
    // millimetres, each division to the new size of the cell it fills, so that parts that added up
    // still do. A current width or height of 0, or a new one not above 0 or beyond
    // `maxDesignLength`, gives the input itself.
    [[nodiscard]] static Design resize(const Design &design, std::optional<double> width, std::optional<double> height);
    // A fixed glass top light of `height` (clamped to 200 .. frame height - 300) above the old
    // content, whose horizontal divisions are scaled to the remaining height. A design lower than
    // 500 mm, or a height that is not finite, gives the input itself.
    [[nodiscard]] static Design addTop(const Design &design, double height);
    // Leaves renamed "A1", "A2", ... in drawing order.
    [[nodiscard]] static Design renumber(const Design &design);

    // Every value rounded to whole millimetres (halves away from zero), the last one absorbing the
    // difference to the rounded total.
    [[nodiscard]] static std::vector<double> roundKeepingTotal(const std::vector<double> &values, double total);
    // count values of extent / count, rounded keeping the total: 1000 in three gives 333, 333, 334.
    [[nodiscard]] static std::vector<double> equalParts(int count, double extent);

    // A new node id: prefix, the clock in base 36, then the sequence number, which is incremented.
    [[nodiscard]] static std::string newId(std::string_view prefix);
    // For tests: a null clock restores the system clock.
    static void setClock(Clock clock);
    static void setSequence(std::uint64_t next);
};

} // namespace tesmaro
