#pragma once

#include "engine/format_error.h"
#include "engine/opening.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

enum class SplitAxis {
    vertical,   // parts side by side, sizes are widths
    horizontal, // parts stacked, sizes are heights
};

enum class Fill { glass, panel };

// The value's name as stored in JSON, e.g. "horizontal".
[[nodiscard]] std::string_view nameOf(SplitAxis axis);
[[nodiscard]] std::string_view nameOf(Fill fill);
// The enumeration's name, a dot and the value's name, e.g. "SplitAxis.vertical".
[[nodiscard]] std::string toString(SplitAxis axis);
[[nodiscard]] std::string toString(Fill fill);
std::ostream &operator<<(std::ostream &out, SplitAxis axis);
std::ostream &operator<<(std::ostream &out, Fill fill);

class Field;
class Division;
class Leaf;
using FieldPtr = std::shared_ptr<const Field>;
using DivisionPtr = std::shared_ptr<const Division>;
using LeafPtr = std::shared_ptr<const Leaf>;

// Deepest node level of a design tree that reads from JSON (the root is level 1); deeper trees fail
// with FormatError instead of exhausting the stack.
inline constexpr int maxDesignDepth = 64;

// Largest length in mm that a design may hold anywhere (frame, part, shutter box, extension): far
// beyond any window, yet small enough that every figure computed from it stays meaningful. Stored
// lengths outside 0 .. this fail to read, and the edit operations never make one.
inline constexpr double maxDesignLength = 100'000;

// A finite length of 0 .. `maxDesignLength` mm.
[[nodiscard]] constexpr bool isDesignLength(double mm) { return mm >= 0 && mm <= maxDesignLength; }

// A node of a design's tree: a `Division` or a `Leaf`. Nodes are immutable and shared between
// designs through `FieldPtr`.
class Field {
public:
    virtual ~Field() = default;
    Field &operator=(const Field &) = delete;

    // Unique within a design (validation checks it, the tree does not).
    [[nodiscard]] const std::string &id() const { return _id; }

    [[nodiscard]] virtual bool isLeaf() const = 0;
    // The node as a division or a leaf; null when it is the other kind.
    [[nodiscard]] const Division *asDivision() const;
    [[nodiscard]] const Leaf *asLeaf() const;

    [[nodiscard]] virtual Json toJson() const = 0;
    // A division for "type": "split", a leaf otherwise. Throws FormatError.
    [[nodiscard]] static FieldPtr fromJson(const Json &json);

    // Structural equality of the whole subtree.
    [[nodiscard]] virtual bool equals(const Field &other) const = 0;
    friend bool operator==(const Field &a, const Field &b) { return a.equals(b); }

protected:
    explicit Field(std::string id) : _id(std::move(id)) {}
    Field(const Field &) = default;

private:
    std::string _id;
};

std::ostream &operator<<(std::ostream &out, const Field &field);

// One part of a division: its size along the division's axis (a width in a vertical division, a
// height in a horizontal one) and its content.
struct Part {
    double size = 0;
    FieldPtr field;

    [[nodiscard]] Json toJson() const;
    // Deep: compares the fields' subtrees, not their pointers.
    friend bool operator==(const Part &a, const Part &b);
};

// Named changes for `Division::copyWith`; a member left empty keeps the old value.
struct DivisionChanges {
    std::optional<std::vector<Part>> parts{};
    std::optional<bool> adapter{};
    std::optional<int> passive{};
};

// A field split along an axis into parts: left to right (vertical) or top to bottom (horizontal).
class Division final : public Field {
public:
    // Throws std::invalid_argument when a part has no field.
    Division(std::string id, SplitAxis axis, std::vector<Part> parts, bool adapter = false, int passive = 0);
    Division(const Division &) = default;

    [[nodiscard]] SplitAxis axis() const { return _axis; }
    [[nodiscard]] const std::vector<Part> &parts() const { return _parts; }
    // Meant as two coupled sashes meeting on a floating adapter profile instead of a fixed mullion.
    [[nodiscard]] bool adapter() const { return _adapter; }
    // Which part, 0 or 1, is the passive sash (without a handle) of an adapter pair.
    [[nodiscard]] int passive() const { return _passive; }

    // The adapter flag on a vertical division of exactly two leaves, neither of them fixed.
    [[nodiscard]] bool isAdapter() const;
    // The id of the leaf at `passive` (clamped to 0..1) of an adapter; none otherwise.
    [[nodiscard]] std::optional<std::string> passiveLeafId() const;
    // Every leaf below, depth first, parts in list order.
    [[nodiscard]] std::vector<LeafPtr> leaves() const;

    // `id` and `axis` are always kept.
    [[nodiscard]] Division copyWith(const DivisionChanges &changes) const;

    [[nodiscard]] bool isLeaf() const override { return false; }
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] static DivisionPtr fromJson(const Json &json);
    [[nodiscard]] bool equals(const Field &other) const override;

private:
    SplitAxis _axis;
    std::vector<Part> _parts;
    bool _adapter;
    int _passive;
};

// Named changes for `Leaf::copyWith`; a member left empty keeps the old value.
struct LeafChanges {
    std::optional<Opening> opening{};
    std::optional<Fill> fill{};
    std::optional<std::string> panelModel{};
    bool clearPanel = false; // drops the panel model, whatever `panelModel` says
};

// A terminal field: one opening of the window.
class Leaf final : public Field {
public:
    Leaf(std::string id, Opening opening, Fill fill = Fill::glass, std::optional<std::string> panelModel = std::nullopt,
         std::optional<std::string> glassId = std::nullopt);
    Leaf(const Leaf &) = default;

    [[nodiscard]] Opening opening() const { return _opening; }
    [[nodiscard]] Fill fill() const { return _fill; }
    // Door-panel model code of a panel fill; none means a plain panel.
    [[nodiscard]] const std::optional<std::string> &panelModel() const { return _panelModel; }
    // Glass chosen for this leaf only; none means the position's glass.
    [[nodiscard]] const std::optional<std::string> &glassId() const { return _glassId; }

    // `id` and `glassId` are always kept; a new glass is set by building a new leaf.
    [[nodiscard]] Leaf copyWith(const LeafChanges &changes) const;

    [[nodiscard]] bool isLeaf() const override { return true; }
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] static LeafPtr fromJson(const Json &json);
    [[nodiscard]] bool equals(const Field &other) const override;

private:
    Opening _opening;
    Fill _fill;
    std::optional<std::string> _panelModel;
    std::optional<std::string> _glassId;
};

} // namespace tesmaro
