#pragma once

#include "engine/design.h"
#include "engine/field.h"
#include "engine/opening.h"
#include "features/configurator/painting/dimension_chains.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

class Catalog;

// The side of an extension profile.
enum class ExtSide { bottom, top, left, right };

// Why an edit of the drawing's menus or dimension dialog was refused.
enum class EditRefusal { none, splitTooSmall, adapterNeedsSashes, partSizeNoRoom };

// What a menu or dimension edit came to: a new design, or a refusal (with its toast), or
// nothing at all (the very design back, no message).
struct EditOutcome {
    Design design;
    EditRefusal refusal = EditRefusal::none;
};

// What the field menu offers for one leaf.
struct FieldMenuOffers {
    bool open = false;  // the menu opens at all
    Fill fill = Fill::glass;
    bool adapterLeft = false;
    bool adapterRight = false;
    bool fixedMullion = false;  // the parent is an adapter
    bool merge = false;         // the leaf has a parent
};

// The edits of the configurator as pure functions of the design shown. Every edit that is
// refused, or that would change nothing, answers the very design it was given, so that the page
// records no empty undo step.
class DesignEdits {
public:
    DesignEdits() = delete;

    static constexpr double kShutterBox = 220;
    static constexpr double kMinFrame = 300;
    static constexpr double kMinBox = 120;
    static constexpr double kMaxBox = 400;
    static constexpr double kMinPart = 200;
    static constexpr double kTopShare = 0.22;

    // The openings offered for a product kind, in order.
    [[nodiscard]] static std::vector<Opening> openingsForKind(const std::string &kind);
    // The design a product kind starts from.
    [[nodiscard]] static Design preset(const std::string &kind, const Catalog &catalog);
    // The roller shutter a position gets by default: 220 mm box, motor, on top, drive on the right.
    [[nodiscard]] static Shutter defaultShutter(std::optional<std::string> articleId);

    // --- side panel
    [[nodiscard]] static Design shutterOn(const Design &design, const Catalog &catalog);
    [[nodiscard]] static Design shutterOff(const Design &design);
    [[nodiscard]] static Design shutterChanged(const Design &design, const ShutterChanges &changes);
    // The box at `value` clamped to 120 … H + B − 300; the outer height stays.
    [[nodiscard]] static Design boxHeight(const Design &design, double value);
    [[nodiscard]] static double extension(const Design &design, ExtSide side);
    // The profile at `value`, the frame giving way so that the outer size stays; refused when the
    // frame would fall under 300 mm.
    [[nodiscard]] static Design setExtension(const Design &design, ExtSide side, double value);
    // The outer width or height at `value`, extensions and shutter box kept.
    [[nodiscard]] static Design outerWidth(const Design &design, double value);
    [[nodiscard]] static Design outerHeight(const Design &design, double value);
    [[nodiscard]] static Design topLight(const Design &design);
    // `DesignOps::setPartSize`, the very design back when the tree stays as it was.
    [[nodiscard]] static Design partSize(const Design &design, const std::string &divisionId, int index, double size);

    // --- field menu, divider menu, dimension dialog
    [[nodiscard]] static FieldMenuOffers fieldMenu(const Design &design, const std::string &leafId);
    [[nodiscard]] static EditOutcome fieldEdit(const Design &design, const std::string &leafId, const QString &value);
    // The entries of the divider menu in order (value and wording); empty when the id is no
    // division.
    enum class DividerLabel { adapterLeft, adapterRight, swap, fixed, remove };
    struct DividerEntry {
        QString value;
        DividerLabel label;
    };
    [[nodiscard]] static std::vector<DividerEntry> dividerMenu(const Design &design, const std::string &divisionId);
    [[nodiscard]] static EditOutcome dividerEdit(const Design &design, const std::string &divisionId, int index,
                                                 const QString &value);
    // The first leaf of the part before the divider, selected when the divider is tapped.
    [[nodiscard]] static std::optional<std::string> firstLeafBefore(const Design &design,
                                                                    const std::string &divisionId, int index);
    // The division part that a segment of the parts chain measures, outer parts first.
    struct PartRef {
        std::string divisionId;
        int index = 0;
    };
    [[nodiscard]] static std::optional<PartRef> partOf(const Design &design, const DimHit &hit);
    [[nodiscard]] static EditOutcome dimensionEdit(const Design &design, const DimHit &hit, double value);
};

} // namespace tesmaro
