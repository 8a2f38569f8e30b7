#pragma once

#include "engine/field.h"
#include "engine/format_error.h"
#include "engine/opening.h"
#include "engine/shutter.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tesmaro {

// Named changes for `Design::copyWith`; a member left empty (a null `root`) keeps the old value.
struct DesignChanges {
    std::optional<double> width{};
    std::optional<double> height{};
    FieldPtr root{};
    std::optional<bool> threshold{};
    std::optional<Shutter> shutter{};
    bool clearShutter = false; // no shutter and not shutter-only, whatever `shutter` says
    std::optional<double> extBottom{};
    std::optional<double> extTop{};
    std::optional<double> extLeft{};
    std::optional<double> extRight{};
};

// The immutable design of one position: outer frame size in mm, the tree of fields inside the
// frame and the position-wide options. A cheap handle: copies share one body, and `isSameAs` tells
// whether two handles are the very same design (operations return their input when nothing applies).
class Design {
public:
    // Throws std::invalid_argument when `root` is null. An extension below 0 (or not a number) is
    // held as 0, none.
    Design(double width, double height, FieldPtr root, bool threshold = false, std::optional<Shutter> shutter = std::nullopt,
           bool shutterOnly = false, double extBottom = 0, double extTop = 0, double extLeft = 0, double extRight = 0);

    // One glass leaf "A1" with the opening.
    [[nodiscard]] static Design single(double width, double height, Opening opening = Opening::tiltTurnRight);
    // A vertical division "S1" of equal, unrounded widths, one glass leaf "A1", "A2", ... per opening.
    [[nodiscard]] static Design columns(const std::vector<Opening> &openings, double width, double height);
    // A roller shutter sold on its own; `height` is the overall height, the frame gets height - box.
    [[nodiscard]] static Design shutterAlone(const Shutter &shutter, double width, double height);

    // Outer frame width, without extension profiles.
    [[nodiscard]] double width() const { return _body->width; }
    // Outer frame height, without shutter box and extension profiles.
    [[nodiscard]] double height() const { return _body->height; }
    [[nodiscard]] const FieldPtr &root() const { return _body->root; }
    // The bottom frame member is a low threshold profile.
    [[nodiscard]] bool threshold() const { return _body->threshold; }
    [[nodiscard]] const std::optional<Shutter> &shutter() const { return _body->shutter; }
    // A roller shutter without a window; the tree is then only a placeholder.
    [[nodiscard]] bool shutterOnly() const { return _body->shutterOnly; }
    [[nodiscard]] double extBottom() const { return _body->extBottom; }
    [[nodiscard]] double extTop() const { return _body->extTop; }
    [[nodiscard]] double extLeft() const { return _body->extLeft; }
    [[nodiscard]] double extRight() const { return _body->extRight; }

    // Everything above the frame: shutter box (0 without a shutter) plus the top extension.
    [[nodiscard]] double above() const;
    [[nodiscard]] double shutterHeight() const;
    // The full height of the position: frame, everything above it and the bottom extension.
    [[nodiscard]] double totalHeight() const;
    // Every leaf in drawing order (depth first, parts in list order).
    [[nodiscard]] std::vector<LeafPtr> leaves() const;
    // Every division that `isAdapter`, in depth-first pre-order.
    [[nodiscard]] std::vector<DivisionPtr> adapters() const;
    // The `passiveLeafId` of every division that has one.
    [[nodiscard]] std::set<std::string> passiveLeafIds() const;

    [[nodiscard]] Design copyWith(const DesignChanges &changes) const;

    [[nodiscard]] Json toJson() const;
    // Throws FormatError, naming the key, when a required value is missing or a typed value has
    // the wrong type, when a length lies outside 0 .. `maxDesignLength` (an extension below 0
    // reads as 0), or when the tree is nested deeper than `maxDesignDepth`.
    [[nodiscard]] static Design fromJson(const Json &json);

    // The very same design (not merely an equal one).
    [[nodiscard]] bool isSameAs(const Design &other) const { return _body == other._body; }
    // Structural equality: every field and the whole tree.
    friend bool operator==(const Design &a, const Design &b);

private:
    struct Body {
        double width;
        double height;
        FieldPtr root;
        bool threshold;
        std::optional<Shutter> shutter;
        bool shutterOnly;
        double extBottom;
        double extTop;
        double extLeft;
        double extRight;
    };
    std::shared_ptr<const Body> _body;
};

// The design's JSON text, for test output and logs.
std::ostream &operator<<(std::ostream &out, const Design &design);

} // namespace tesmaro
