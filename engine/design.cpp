/*
 * Builds, measures, copies and serialises designs. The factories, copyWith() and fromJson() all
 * end in the one constructor, which rejects a null root and normalises extensions; the other
 * methods rely on both. Questions about leaves, adapters and passive leaves are answered by
 * walking the field tree anew on each call. Since the body is const and shared, a change means
 * building a new design.
 */
#include "engine/design.h"

#include "engine/json_reader.h"

#include <ostream>
#include <stdexcept>

namespace tesmaro {
namespace {

// Adds a division before descending into its parts, which gives the pre-order. A leaf ends the
// recursion.
void collectAdapters(const FieldPtr &field, std::vector<DivisionPtr> &out) {
    const auto *division = field->asDivision();
    if (!division) return;
    // asDivision() has already shown the type, so the static cast holds. It shares ownership with
    // the tree, which keeps the result valid after the design is gone.
    if (division->isAdapter()) out.push_back(std::static_pointer_cast<const Division>(field));
    for (const auto &part : division->parts()) collectAdapters(part.field, out);
}

// Looks at every division, not just adapters. The set merges equal ids and returns them sorted.
void collectPassiveLeafIds(const FieldPtr &field, std::set<std::string> &out) {
    const auto *division = field->asDivision();
    if (!division) return;
    if (auto id = division->passiveLeafId()) out.insert(std::move(*id));
    for (const auto &part : division->parts()) collectPassiveLeafIds(part.field, out);
}

// An extension below 0 means none, as 0 does: the writer leaves both out, so they read back alike.
double noneBelowZero(double mm) { return mm > 0 ? mm : 0; }

double readExtension(const JsonReader &read, std::string_view key) {
    const double mm = read.number(key, 0);
    // Only the upper limit throws. A negative value passes on and becomes 0.
    if (mm > maxDesignLength) throw JsonReader::outOfRange(key, 0, maxDesignLength);
    return noneBelowZero(mm);
}

} // namespace

Design::Design(double width, double height, FieldPtr root, bool threshold, std::optional<Shutter> shutter,
               bool shutterOnly, double extBottom, double extTop, double extLeft, double extRight) {
    // Checked before root is moved into the body. Width and height are not checked here; their
    // limits apply only in fromJson().
    if (!root) throw std::invalid_argument("a design needs a root field");
    _body = std::make_shared<const Body>(Body{width, height, std::move(root), threshold, std::move(shutter), shutterOnly,
                                              noneBelowZero(extBottom), noneBelowZero(extTop), noneBelowZero(extLeft),
                                              noneBelowZero(extRight)});
}

Design Design::single(double width, double height, Opening opening) {
    return Design(width, height, std::make_shared<const Leaf>("A1", opening));
}

// Three openings over a width of 1000 give leaves A1 to A3 of 333.33 each.
Design Design::columns(const std::vector<Opening> &openings, double width, double height) {
    std::vector<Part> parts;
    parts.reserve(openings.size());
    // An empty list gives a division without parts; the test avoids a division by zero.
    const double size = openings.empty() ? 0 : width / static_cast<double>(openings.size());
    for (std::size_t i = 0; i < openings.size(); ++i) {
        parts.push_back(Part{size, std::make_shared<const Leaf>("A" + std::to_string(i + 1), openings[i])});
    }
    return Design(width, height, std::make_shared<const Division>("S1", SplitAxis::vertical, std::move(parts)));
}

// Takes the box off the height because above() adds it back: 1400 overall with a box of 200 stores
// a frame height of 1200, and shutterHeight() returns 1400 again.
Design Design::shutterAlone(const Shutter &shutter, double width, double height) {
    return Design(width, height - shutter.box(), std::make_shared<const Leaf>("A1", Opening::fixed), false, shutter, true);
}

double Design::above() const { return (shutter() ? shutter()->box() : 0.0) + extTop(); }

// Leaves out the bottom extension, which only totalHeight() includes. With frame 1200, box 200,
// top extension 50 and bottom extension 30, this gives 1450 and the total is 1480.
double Design::shutterHeight() const { return height() + above(); }

double Design::totalHeight() const { return height() + above() + extBottom(); }

std::vector<LeafPtr> Design::leaves() const {
    if (const auto *division = root()->asDivision()) return division->leaves();
    // A root that is no division is a single leaf, so the cast holds.
    return {std::static_pointer_cast<const Leaf>(root())};
}

std::vector<DivisionPtr> Design::adapters() const {
    std::vector<DivisionPtr> out;
    collectAdapters(root(), out);
    return out;
}

std::set<std::string> Design::passiveLeafIds() const {
    std::set<std::string> out;
    collectPassiveLeafIds(root(), out);
    return out;
}

// Builds a new body even when no change is given, so the copy equals the original but isSameAs()
// is false. Callers that want to return their input unchanged must return it themselves. An
// unchanged root is shared, not cloned.
Design Design::copyWith(const DesignChanges &changes) const {
    // Clearing wins over a shutter given in the same changes, and takes the shutter-only flag with
    // it.
    const bool keepShutter = !changes.clearShutter;
    return Design(changes.width.value_or(width()), changes.height.value_or(height()), changes.root ? changes.root : root(),
                  changes.threshold.value_or(threshold()),
                  keepShutter ? (changes.shutter ? changes.shutter : shutter()) : std::nullopt,
                  keepShutter && shutterOnly(), changes.extBottom.value_or(extBottom()), changes.extTop.value_or(extTop()),
                  changes.extLeft.value_or(extLeft()), changes.extRight.value_or(extRight()));
}

Json Design::toJson() const {
    Json json = Json::object();
    json["width"] = width();
    json["height"] = height();
    json["threshold"] = threshold();
    // Optional values are written only when set, and fromJson() reads a missing key as the
    // default. Keep both sides in step when adding an option.
    if (shutter()) json["shutter"] = shutter()->toJson();
    if (shutterOnly()) json["shutter_only"] = true;
    if (extBottom() > 0) json["ext_bottom"] = extBottom();
    if (extTop() > 0) json["ext_top"] = extTop();
    if (extLeft() > 0) json["ext_left"] = extLeft();
    if (extRight() > 0) json["ext_right"] = extRight();
    json["root"] = root()->toJson();
    return json;
}

Design Design::fromJson(const Json &json) {
    const JsonReader read(json, "a design");
    const double width = read.numberWithin("width", 0, maxDesignLength);
    const double height = read.numberWithin("height", 0, maxDesignLength);
    const bool threshold = read.boolean("threshold", false);
    std::optional<Shutter> shutter;
    bool shutterOnly = false;
    // A shutter value that is not an object counts as no shutter, and shutter_only is then not
    // read at all.
    if (const auto *value = read.find("shutter"); value && value->is_object()) {
        shutter = Shutter::fromJson(*value);
        shutterOnly = read.isTrue("shutter_only");
    }
    const double extBottom = readExtension(read, "ext_bottom");
    const double extTop = readExtension(read, "ext_top");
    const double extLeft = readExtension(read, "ext_left");
    const double extRight = readExtension(read, "ext_right");
    auto root = Field::fromJson(read.object("root"));
    return Design(width, height, std::move(root), threshold, std::move(shutter), shutterOnly, extBottom, extTop, extLeft,
                  extRight);
}

bool operator==(const Design &a, const Design &b) {
    // Handles that share a body are equal without comparing the tree.
    if (a.isSameAs(b)) return true;
    // The cheap values come first and the tree last. A subtree shared through copyWith() is
    // settled by the pointer comparison, and both roots can be dereferenced because the
    // constructor refuses null.
    return a.width() == b.width() && a.height() == b.height() && a.threshold() == b.threshold() &&
           a.shutter() == b.shutter() && a.shutterOnly() == b.shutterOnly() && a.extBottom() == b.extBottom() &&
           a.extTop() == b.extTop() && a.extLeft() == b.extLeft() && a.extRight() == b.extRight() &&
           (a.root() == b.root() || *a.root() == *b.root());
}

std::ostream &operator<<(std::ostream &out, const Design &design) { return out << design.toJson().dump(); }

} // namespace tesmaro
