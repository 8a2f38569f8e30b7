/*
 * Turns a design and one requested change into the resulting design, keeping no state between
 * calls. Ids are looked up in the field tree of divisions and leaves, limits are checked, and the
 * tree or frame work itself is left to DesignOps. Frame width and height are held apart from the
 * extension profiles and the shutter box, so edits that take or give such a piece resize the frame
 * by the same amount. The divider menu issues string values that its edit function compares
 * literally, so both sides have to change together. Dimension edits go from a measured segment
 * back to a division part by walking the tree's coordinates.
 */
#include "features/configurator/page/design_edits.h"

#include "data/catalog/catalog.h"
#include "engine/design_ops.h"
#include "engine/design_validation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

// The division that holds a node, when there is one.
const Division *divisionOf(const Design &design, const std::string &id) {
    // An unknown id and the id of a leaf both come out as null. The raw pointer outlives the local
    // FieldPtr because the design's tree holds the node, so callers must keep the design alive
    // while they use it.
    const FieldPtr node = DesignOps::find(design.root(), id);
    return node != nullptr ? node->asDivision() : nullptr;
}

// Any leaf whose opening is not fixed counts, door and sliding openings included. A part that is
// itself divided has no leaf and is no sash, even when it contains some.
bool isSash(const Part &part) {
    const Leaf *leaf = part.field->asLeaf();
    return leaf != nullptr && leaf->opening() != Opening::fixed;
}

// Two parts side by side, both opening sashes: what an adapter couples.
bool holdsTwoSashes(const Division &division) {
    return division.axis() == SplitAxis::vertical && division.parts().size() == 2 && isSash(division.parts()[0]) &&
           isSash(division.parts()[1]);
}

// Only the members set in `changes` are meant to differ, which is why callers name a single one,
// such as the opening or the fill. The lambda holds its own copy of them.
Design withLeaf(const Design &design, const std::string &leafId, LeafChanges changes) {
    return DesignOps::setLeaf(design, leafId, [changes](const Leaf &leaf) { return leaf.copyWith(changes); });
}

// Compares the serialised trees by content, so a rebuilt but equal tree counts as unchanged. Frame
// size, shutter and extensions are outside the comparison.
bool sameTree(const Design &a, const Design &b) { return a.root()->toJson() == b.root()->toJson(); }

// The first part (outer levels first) whose extent along its division's axis is the segment.
std::optional<DesignEdits::PartRef> walk(const Field &field, double x, double y, double w, double h,
                                         const DimHit &hit) {
    const Division *division = field.asDivision();
    if (division == nullptr) {
        return std::nullopt;
    }
    // Vertical axis means columns, whose parts follow each other along x; otherwise the parts are
    // rows along y. `at` is the running start of the current part on that axis.
    const bool columns = division->axis() == SplitAxis::vertical;
    double at = columns ? x : y;
    for (std::size_t i = 0; i < division->parts().size(); ++i) {
        const Part &part = division->parts()[i];
        const bool measured = columns == hit.horizontal;
        // Both ends must match within 0.5, as the positions are sums of doubles. With columns of
        // 650 and 650, a horizontal segment from 650 to 1300 misses part 0 (0 to 650) and matches
        // part 1.
        if (measured && std::abs(at - hit.from) <= 0.5 && std::abs(at + part.size - hit.to) <= 0.5) {
            return DesignEdits::PartRef{division->id(), static_cast<int>(i)};
        }
        // A part is tested before its contents, so when a nested part spans the same segment the
        // outer one wins. The nested walk starts at this part's own corner, which keeps all
        // positions in frame coordinates.
        const auto inner = columns ? walk(*part.field, at, y, part.size, h, hit) : walk(*part.field, x, at, w, part.size, hit);
        if (inner) {
            return inner;
        }
        at += part.size;
    }
    return std::nullopt;
}

} // namespace

std::vector<Opening> DesignEdits::openingsForKind(const std::string &kind) {
    if (kind == "door") {
        return {Opening::doorInLeft, Opening::doorInRight, Opening::doorOutLeft, Opening::doorOutRight, Opening::fixed};
    }
    if (kind == "sliding") {
        return {Opening::fixed, Opening::slideLeft, Opening::slideRight};
    }
    // Every kind other than door and sliding ends here, so a balcony door gets the window
    // openings.
    return {Opening::fixed,     Opening::tiltTurnLeft, Opening::tiltTurnRight, Opening::turnLeft,
            Opening::turnRight, Opening::tilt,         Opening::topHung};
}

Shutter DesignEdits::defaultShutter(std::optional<std::string> articleId) {
    return Shutter(false, "right", ShutterMount::top, kShutterBox, ShutterDrive::motor, std::move(articleId));
}

Design DesignEdits::preset(const std::string &kind, const Catalog &catalog) {
    if (kind == "door") {
        return Design(1000, 2150, std::make_shared<Leaf>("A1", Opening::doorInRight, Fill::panel), true);
    }
    if (kind == "balcony_door") {
        return Design(800, 2200, std::make_shared<Leaf>("A1", Opening::tiltTurnRight, Fill::glass), true);
    }
    if (kind == "sliding") {
        return Design::columns({Opening::fixed, Opening::slideLeft}, 2400, 2200).copyWith({.threshold = true});
    }
    if (kind == "fixed") {
        return Design::single(1000, 1200, Opening::fixed);
    }
    if (kind == "shutter") {
        // With no shutter in the catalogue the article stays unset and the preset is still built.
        std::optional<std::string> article;
        if (!catalog.shutters().empty()) {
            article = catalog.shutters().front().id;
        }
        return Design::shutterAlone(defaultShutter(article), 1200, 1400);
    }
    // Also the answer for a kind not matched above: a two-sash window of 1300 by 1400.
    return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
}

Design DesignEdits::shutterOn(const Design &design, const Catalog &catalog) {
    if (design.shutter()) {
        return design;
    }
    // A frame of 1400 becomes 1180 plus the 220 box. One of 500 would drop to 280, below the 300
    // minimum, so it stays 500 and the box comes on top.
    const double h = design.height();
    // The box takes its height from the frame while the frame can spare it, so that the outer
    // height stays; a low frame keeps its height and the position grows.
    const Design sized = h - kShutterBox >= kMinFrame ? DesignOps::resize(design, std::nullopt, h - kShutterBox) : design;
    std::optional<std::string> article;
    if (!catalog.shutters().empty()) {
        article = catalog.shutters().front().id;
    }
    return sized.copyWith({.shutter = defaultShutter(article)});
}

Design DesignEdits::shutterOff(const Design &design) {
    if (!design.shutter()) {
        return design;
    }
    // The frame takes over the height of the box, whatever its current size: 1180 with a 220 box
    // becomes 1400.
    const double box = design.shutter()->box();
    return DesignOps::resize(design, std::nullopt, design.height() + box).copyWith({.clearShutter = true});
}

Design DesignEdits::shutterChanged(const Design &design, const ShutterChanges &changes) {
    if (!design.shutter()) {
        return design;
    }
    return design.copyWith({.shutter = design.shutter()->copyWith(changes)});
}

Design DesignEdits::boxHeight(const Design &design, double value) {
    if (!design.shutter() || !std::isfinite(value)) {
        return design;
    }
    // Frame and box share `room`, and the box may grow until the frame is down to 300. For a frame
    // of 1180 and a box of 220, room is 1400 and the largest box 1100; asking for 150 gives a
    // frame of 1250.
    const double old = design.shutter()->box();
    const double room = design.height() + old;
    const double max = room - kMinFrame;
    // A stored design whose frame and box add up to less than 420 mm has no valid box at all.
    if (max < kMinBox) {
        return design;
    }
    // The check above has to come first: std::clamp is undefined when its lower bound exceeds the
    // upper one.
    const double box = std::clamp(value, kMinBox, max);
    // Compared after clamping, so a request beyond a limit the box already sits at changes
    // nothing.
    if (box == old) {
        return design;
    }
    const Design sized = DesignOps::resize(design, std::nullopt, room - box);
    return sized.copyWith({.shutter = design.shutter()->copyWith({.box = box})});
}

double DesignEdits::extension(const Design &design, ExtSide side) {
    switch (side) {
    case ExtSide::bottom:
        return design.extBottom();
    case ExtSide::top:
        return design.extTop();
    case ExtSide::left:
        return design.extLeft();
    case ExtSide::right:
        return design.extRight();
    }
    return 0;
}

Design DesignEdits::setExtension(const Design &design, ExtSide side, double value) {
    const double old = extension(design, side);
    // The finiteness test is needed for NaN, which would pass both comparisons after it.
    if (!std::isfinite(value) || value < 0 || value == old) {
        return design;
    }
    const bool sideways = side == ExtSide::left || side == ExtSide::right;
    // The frame dimension that pays for the change: it regains the old profile and gives up the
    // new one. A height of 1400 with the bottom profile going from 30 to 50 leaves 1380; a result
    // under 300 refuses the edit.
    const double paying = (sideways ? design.width() : design.height()) + old - value;
    if (paying < kMinFrame) {
        return design;
    }
    // Only the chosen side is set, so the copy at the end leaves the other three profiles as they
    // are.
    DesignChanges changes;
    switch (side) {
    case ExtSide::bottom:
        changes.extBottom = value;
        break;
    case ExtSide::top:
        changes.extTop = value;
        break;
    case ExtSide::left:
        changes.extLeft = value;
        break;
    case ExtSide::right:
        changes.extRight = value;
        break;
    }
    const Design sized = sideways ? DesignOps::resize(design, paying, std::nullopt)
                                  : DesignOps::resize(design, std::nullopt, paying);
    return sized.copyWith(changes);
}

Design DesignEdits::outerWidth(const Design &design, double value) {
    // The value is an outer size while the design stores the frame: 1300 outside with profiles of
    // 50 and 30 means a frame of 1220. A non-finite value carries through the subtraction and is
    // caught by the check below.
    const double width = value - design.extLeft() - design.extRight();
    if (!std::isfinite(width) || width < kMinFrame || width == design.width()) {
        return design;
    }
    return DesignOps::resize(design, width, std::nullopt);
}

Design DesignEdits::outerHeight(const Design &design, double value) {
    // Same conversion as for the width, with everything above the frame and the bottom profile
    // taken off.
    const double height = value - design.above() - design.extBottom();
    if (!std::isfinite(height) || height < kMinFrame || height == design.height()) {
        return design;
    }
    return DesignOps::resize(design, std::nullopt, height);
}

Design DesignEdits::topLight(const Design &design) {
    // Below 200 + 300 = 500 mm of frame height the design comes back untouched. At 1400 the height
    // asked for is 0.22 × 1400 = 308.
    if (design.height() < kMinPart + kMinFrame) {
        return design;
    }
    return DesignOps::addTop(design, std::round(kTopShare * design.height()));
}

Design DesignEdits::partSize(const Design &design, const std::string &divisionId, int index, double size) {
    const Design changed = DesignOps::setPartSize(design, divisionId, index, size);
    // Handing back the original design for an equal tree lets the caller see that nothing
    // happened.
    return sameTree(changed, design) ? design : changed;
}

FieldMenuOffers DesignEdits::fieldMenu(const Design &design, const std::string &leafId) {
    FieldMenuOffers offers;
    const FieldPtr node = DesignOps::find(design.root(), leafId);
    const Leaf *leaf = node != nullptr ? node->asLeaf() : nullptr;
    // A stale id, the id of a division or a shutter on its own leaves `open` false, and the menu
    // stays shut.
    if (leaf == nullptr || design.shutterOnly()) {
        return offers;
    }
    offers.open = true;
    offers.fill = leaf->fill();
    const auto parent = DesignOps::parentOf(design, leafId);
    // A leaf that is the whole design has no parent: it can change opening and fill, but has no
    // neighbour to couple with and nothing to merge into.
    if (!parent) {
        return offers;
    }
    const Division &division = *parent->division;
    const int index = parent->index;
    // The bounds test lets the code below ask for index - 1 and index + 1 at the ends of the
    // division, where the answer is simply no.
    const auto sashAt = [&division](int i) {
        return i >= 0 && i < static_cast<int>(division.parts().size()) &&
               isSash(division.parts()[static_cast<std::size_t>(i)]);
    };
    const bool columns = division.axis() == SplitAxis::vertical;
    const bool coupled = division.isAdapter();
    // Coupling needs columns, no existing adapter, and a sash both here and on that side. In three
    // columns of sashes the middle leaf is offered both directions.
    offers.adapterLeft = columns && !coupled && sashAt(index) && sashAt(index - 1);
    offers.adapterRight = columns && !coupled && sashAt(index) && sashAt(index + 1);
    offers.fixedMullion = coupled;
    offers.merge = true;
    return offers;
}

EditOutcome DesignEdits::fieldEdit(const Design &design, const std::string &leafId, const QString &value) {
    // The text after the two-character prefix is the opening's own name, handed to Opening::parse.
    if (value.startsWith(QStringLiteral("o:"))) {
        const Opening opening = Opening::parse(value.mid(2).toStdString());
        return {withLeaf(design, leafId, {.opening = opening})};
    }
    if (value == QStringLiteral("panel") || value == QStringLiteral("glass")) {
        return {withLeaf(design, leafId, {.fill = value == QStringLiteral("panel") ? Fill::panel : Fill::glass})};
    }
    if (value == QStringLiteral("cols") || value == QStringLiteral("rows")) {
        const SplitAxis axis = value == QStringLiteral("cols") ? SplitAxis::vertical : SplitAxis::horizontal;
        const Design split = DesignOps::split(design, leafId, axis, 2);
        // This test precedes validation so that a split which did nothing gives no message; only a
        // split that took place and has problems is refused with a reason.
        if (split.isSameAs(design)) {
            return {design};
        }
        if (!validateDesign(split).empty()) {
            return {design, EditRefusal::splitTooSmall};
        }
        return {split};
    }
    if (value == QStringLiteral("merge")) {
        return {DesignOps::merge(design, leafId)};
    }
    // The remaining values concern the parent division, so a leaf without one ends here with
    // nothing changed.
    const auto parent = DesignOps::parentOf(design, leafId);
    if (!parent) {
        return {design};
    }
    const std::string &divisionId = parent->division->id();
    if (value == QStringLiteral("adR")) {
        // The pair is named by its left part, and the last argument points at the neighbour within
        // it: 1 when the neighbour is on the right, 0 when it is on the left. For a leaf at index
        // 2, "adR" passes 2 and 1, "adL" passes 1 and 0.
        return {DesignOps::adapterPair(design, divisionId, parent->index, 1)};
    }
    if (value == QStringLiteral("adL")) {
        return {DesignOps::adapterPair(design, divisionId, parent->index - 1, 0)};
    }
    if (value == QStringLiteral("noAd")) {
        return {DesignOps::setAdapter(design, divisionId, false)};
    }
    return {design};
}

std::vector<DesignEdits::DividerEntry> DesignEdits::dividerMenu(const Design &design, const std::string &divisionId) {
    const Division *division = divisionOf(design, divisionId);
    if (division == nullptr) {
        return {};
    }
    std::vector<DividerEntry> entries;
    // Unlike the field menu, which picks a pair out of a longer row, this one offers coupling only
    // when the division consists of exactly two sashes.
    if (holdsTwoSashes(*division) && !division->adapter()) {
        entries.push_back({QStringLiteral("adapter0"), DividerLabel::adapterLeft});
        entries.push_back({QStringLiteral("adapter1"), DividerLabel::adapterRight});
    }
    if (division->adapter()) {
        // Swapping has no value of its own: it requests the adapter with the other passive side,
        // so passive 1 yields "adapter0" and passive 0 yields "adapter1".
        entries.push_back(
            {division->passive() != 0 ? QStringLiteral("adapter0") : QStringLiteral("adapter1"), DividerLabel::swap});
        entries.push_back({QStringLiteral("fixed"), DividerLabel::fixed});
    }
    entries.push_back({QStringLiteral("remove"), DividerLabel::remove});
    return entries;
}

EditOutcome DesignEdits::dividerEdit(const Design &design, const std::string &divisionId, int index,
                                     const QString &value) {
    const Division *division = divisionOf(design, divisionId);
    if (division == nullptr) {
        return {design};
    }
    if (value == QStringLiteral("adapter0") || value == QStringLiteral("adapter1")) {
        // Checked again here because the value alone doesn't prove the division qualifies. A swap
        // passes through the same test as a first coupling.
        if (!holdsTwoSashes(*division)) {
            return {design, EditRefusal::adapterNeedsSashes};
        }
        return {DesignOps::setAdapter(design, divisionId, true, value == QStringLiteral("adapter0") ? 0 : 1)};
    }
    if (value == QStringLiteral("fixed")) {
        return {DesignOps::setAdapter(design, divisionId, false)};
    }
    // `index` names the part before the divider, and it is that part's field, leaf or division,
    // that is handed to the merge.
    if (value == QStringLiteral("remove") && index >= 0 && index < static_cast<int>(division->parts().size())) {
        return {DesignOps::merge(design, division->parts()[static_cast<std::size_t>(index)].field->id())};
    }
    return {design};
}

std::optional<std::string> DesignEdits::firstLeafBefore(const Design &design, const std::string &divisionId,
                                                        int index) {
    const Division *division = divisionOf(design, divisionId);
    if (division == nullptr || index < 0 || index >= static_cast<int>(division->parts().size())) {
        return std::nullopt;
    }
    const FieldPtr &field = division->parts()[static_cast<std::size_t>(index)].field;
    // A part may be divided further; then the first entry of its leaves stands for it, and a
    // division without leaves gives no selection.
    if (field->isLeaf()) {
        return field->id();
    }
    const auto leaves = field->asDivision()->leaves();
    if (leaves.empty()) {
        return std::nullopt;
    }
    return leaves.front()->id();
}

std::optional<DesignEdits::PartRef> DesignEdits::partOf(const Design &design, const DimHit &hit) {
    // The walk starts at 0, 0 with the bare frame size, so the segment has to be given in frame
    // coordinates, without extensions or shutter box.
    return walk(*design.root(), 0, 0, design.width(), design.height(), hit);
}

EditOutcome DesignEdits::dimensionEdit(const Design &design, const DimHit &hit, double value) {
    const double length = hit.to - hit.from;
    // A change of less than 0.5 mm counts as confirming the shown number and has no effect.
    if (!std::isfinite(value) || std::abs(value - length) < 0.5) {
        return {design};
    }
    // An overall segment measures the outer size, so profiles and box come off before the frame is
    // resized. A frame that would fall under 300 leaves the design as it is, without a refusal.
    if (hit.overall) {
        if (hit.horizontal) {
            const double width = value - design.extLeft() - design.extRight();
            return {width >= kMinFrame ? DesignOps::resize(design, width, std::nullopt) : design};
        }
        const double height = value - design.above() - design.extBottom();
        return {height >= kMinFrame ? DesignOps::resize(design, std::nullopt, height) : design};
    }
    const auto part = partOf(design, hit);
    if (!part) {
        return {design};
    }
    const Design changed = DesignOps::setPartSize(design, part->divisionId, part->index, value);
    // The part was found, so an unchanged tree means the size could not be applied; this is
    // reported, whereas a segment matching no part stays silent.
    if (sameTree(changed, design)) {
        return {design, EditRefusal::partSizeNoRoom};
    }
    return {changed};
}

} // namespace tesmaro
