/*
 * Turns a design's tree of fields into JSON and back, and gives its nodes their comparison,
 * copying and queries. Reading goes through readNode, which picks a leaf or a division by "type";
 * a division then calls readNode for each part with the level raised by one. Writing mirrors this:
 * Division::toJson goes through Part::toJson, which calls the child's toJson. The copyWith methods
 * build a new node and leave the old one as it was, so trees can share unchanged subtrees through
 * their pointers.
 */
#include "engine/field.h"

#include "engine/json_reader.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <stdexcept>

namespace tesmaro {
namespace {

// Indexed by the enumerator's numeric value in nameOf, so the order here must follow the enum's.
// The same words are written by toJson and compared on reading, so changing one also changes the
// saved format.
constexpr std::array<std::string_view, 2> axisNames{"vertical", "horizontal"};
constexpr std::array<std::string_view, 2> fillNames{"glass", "panel"};

// Declared ahead because readDivision and readNode call each other.
FieldPtr readNode(const Json &json, std::string_view key, int depth);

DivisionPtr readDivision(const Json &json, int depth) {
    const JsonReader read(json, "a division");
    auto id = read.text("id");
    // Any axis not recognised as "horizontal" becomes vertical instead of raising an error.
    const auto axis = read.textIs("axis", "horizontal") ? SplitAxis::horizontal : SplitAxis::vertical;
    std::vector<Part> parts;
    for (const auto &element : read.list("parts")) {
        const JsonReader part(element, "each of \"parts\"");
        const double size = part.numberWithin("size", 0, maxDesignLength);
        // The child sits one level below this division, which is what lets readNode stop a tree
        // that nests too deep.
        parts.push_back(Part{size, readNode(part.object("field"), "field", depth + 1)});
    }
    const bool adapter = read.isTrue("adapter");
    const int passive = read.integer("passive", 0);
    return std::make_shared<const Division>(std::move(id), axis, std::move(parts), adapter, passive);
}

LeafPtr readLeaf(const Json &json) {
    const JsonReader read(json, "a leaf");
    auto id = read.text("id");
    const auto opening = Opening::parse(read.textOrEmpty("opening"));
    const auto fill = read.textIs("fill", "panel") ? Fill::panel : Fill::glass;
    auto glassId = read.optionalText("glass_id");
    auto panelModel = read.optionalText("panel_model");
    return std::make_shared<const Leaf>(std::move(id), opening, fill, std::move(panelModel), std::move(glassId));
}

// `depth` is the node's level, the root being 1; the limit keeps hostile input from exhausting the stack.
FieldPtr readNode(const Json &json, std::string_view key, int depth) {
    // Tested before the node is read: one at exactly maxDesignDepth is accepted, its child throws.
    if (depth > maxDesignDepth) {
        throw FormatError("\"" + std::string(key) + "\" is nested deeper than " + std::to_string(maxDesignDepth) +
                          " levels");
    }
    const JsonReader read(json, "\"" + std::string(key) + "\"");
    // Whatever is not a "split" is read as a leaf, so an unknown type is not reported here.
    if (read.textIs("type", "split")) return readDivision(json, depth);
    return readLeaf(json);
}

// Appends leaves depth first in part order, so a nested division's leaves come before those of the
// next part.
void collectLeaves(const FieldPtr &field, std::vector<LeafPtr> &out) {
    if (const auto *division = field->asDivision()) {
        for (const auto &part : division->parts()) collectLeaves(part.field, out);
    } else {
        out.push_back(std::static_pointer_cast<const Leaf>(field));
    }
}

} // namespace

std::string_view nameOf(SplitAxis axis) { return axisNames.at(static_cast<std::size_t>(axis)); }
std::string_view nameOf(Fill fill) { return fillNames.at(static_cast<std::size_t>(fill)); }
std::string toString(SplitAxis axis) { return "SplitAxis." + std::string(nameOf(axis)); }
std::string toString(Fill fill) { return "Fill." + std::string(nameOf(fill)); }
std::ostream &operator<<(std::ostream &out, SplitAxis axis) { return out << toString(axis); }
std::ostream &operator<<(std::ostream &out, Fill fill) { return out << toString(fill); }

// --- Field ---------------------------------------------------------------------------------------

const Division *Field::asDivision() const { return isLeaf() ? nullptr : static_cast<const Division *>(this); }

const Leaf *Field::asLeaf() const { return isLeaf() ? static_cast<const Leaf *>(this) : nullptr; }

// The root counts as level 1, and "root" is the key named in error messages.
FieldPtr Field::fromJson(const Json &json) { return readNode(json, "root", 1); }

std::ostream &operator<<(std::ostream &out, const Field &field) { return out << field.toJson().dump(); }

// --- Part ----------------------------------------------------------------------------------------

Json Part::toJson() const {
    Json json = Json::object();
    json["size"] = size;
    json["field"] = field->toJson();
    return json;
}

bool operator==(const Part &a, const Part &b) {
    if (a.size != b.size) return false;
    // Subtrees shared between two designs compare equal here without being walked; this also
    // covers two null fields.
    if (a.field == b.field) return true;
    return a.field && b.field && *a.field == *b.field;
}

// --- Division ------------------------------------------------------------------------------------

Division::Division(std::string id, SplitAxis axis, std::vector<Part> parts, bool adapter, int passive)
    : Field(std::move(id)), _axis(axis), _parts(std::move(parts)), _adapter(adapter), _passive(passive) {
    // Other methods dereference part.field without a test and rely on this check. The message uses
    // this->id() because the parameter id has already been moved from.
    for (const auto &part : _parts) {
        if (!part.field) throw std::invalid_argument("a part of division " + this->id() + " has no field");
    }
}

// The stored flag alone is not enough: there must also be exactly two parts side by side, both
// leaves that open. A nested division or a fixed leaf in either part gives false, though the flag
// stays set.
bool Division::isAdapter() const {
    if (!_adapter || _axis != SplitAxis::vertical || _parts.size() != 2) return false;
    return std::all_of(_parts.begin(), _parts.end(), [](const Part &part) {
        const auto *leaf = part.field->asLeaf();
        return leaf && leaf->opening() != Opening::fixed;
    });
}

std::optional<std::string> Division::passiveLeafId() const {
    if (!isAdapter()) return std::nullopt;
    // The stored index may lie outside the pair and is clamped just for this lookup: 5 picks part
    // 1, -3 picks part 0.
    return _parts[static_cast<std::size_t>(std::clamp(_passive, 0, 1))].field->id();
}

std::vector<LeafPtr> Division::leaves() const {
    std::vector<LeafPtr> out;
    for (const auto &part : _parts) collectLeaves(part.field, out);
    return out;
}

// Changes left unset keep the current value; id and axis always carry over. New parts pass through
// the constructor's null check again.
Division Division::copyWith(const DivisionChanges &changes) const {
    return Division(id(), _axis, changes.parts.value_or(_parts), changes.adapter.value_or(_adapter),
                    changes.passive.value_or(_passive));
}

Json Division::toJson() const {
    Json json = Json::object();
    json["type"] = "split";
    json["id"] = id();
    json["axis"] = nameOf(_axis);
    if (_adapter) json["adapter"] = true;
    // Also kept while the flag is off, so that turning it on again after a save and load gives the
    // same passive sash as before.
    if (_adapter || _passive != 0) json["passive"] = _passive;
    Json parts = Json::array();
    for (const auto &part : _parts) parts.push_back(part.toJson());
    json["parts"] = std::move(parts);
    return json;
}

// Starts at level 1 even if the division came from deeper in a tree, and does not look at "type".
DivisionPtr Division::fromJson(const Json &json) { return readDivision(json, 1); }

// Comparing the parts recurses into the subtrees through Part's operator==, so order and exact
// sizes count.
bool Division::equals(const Field &other) const {
    const auto *division = other.asDivision();
    return division && id() == division->id() && _axis == division->_axis && _adapter == division->_adapter &&
           _passive == division->_passive && _parts == division->_parts;
}

// --- Leaf ----------------------------------------------------------------------------------------

Leaf::Leaf(std::string id, Opening opening, Fill fill, std::optional<std::string> panelModel,
           std::optional<std::string> glassId)
    : Field(std::move(id)), _opening(opening), _fill(fill), _panelModel(std::move(panelModel)),
      _glassId(std::move(glassId)) {}

Leaf Leaf::copyWith(const LeafChanges &changes) const {
    // clearPanel wins over a given panelModel. It is needed because an unset panelModel means
    // "keep the old one" and so cannot remove it.
    auto panelModel = changes.clearPanel ? std::nullopt : (changes.panelModel ? changes.panelModel : _panelModel);
    return Leaf(id(), changes.opening.value_or(_opening), changes.fill.value_or(_fill), std::move(panelModel), _glassId);
}

Json Leaf::toJson() const {
    Json json = Json::object();
    json["type"] = "leaf";
    json["id"] = id();
    json["opening"] = _opening.name();
    json["fill"] = nameOf(_fill);
    // An unset glass or panel model leaves its key out instead of writing null.
    if (_glassId) json["glass_id"] = *_glassId;
    if (_panelModel) json["panel_model"] = *_panelModel;
    return json;
}

LeafPtr Leaf::fromJson(const Json &json) { return readLeaf(json); }

bool Leaf::equals(const Field &other) const {
    const auto *leaf = other.asLeaf();
    return leaf && id() == leaf->id() && _opening == leaf->_opening && _fill == leaf->_fill &&
           _panelModel == leaf->_panelModel && _glassId == leaf->_glassId;
}

} // namespace tesmaro
