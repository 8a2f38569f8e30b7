/*
 * Reads and writes the profile dimensions of a system as a flat JSON object. Reading starts from a
 * default-constructed geometry and replaces the values the object provides, so the defaults are
 * kept in one place, the member initialisers of the struct. Both directions use the same eleven
 * keys.
 */
#include "engine/system_geometry.h"

#include <string>

namespace tesmaro {
namespace {

// A missing key and an explicit null both mean "use the fallback"; a number kept as text, such as
// "64", throws and names the key. The sign and size of the number are not checked.
double number(const Json &json, const char *key, double fallback) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return fallback;
    if (!it->is_number()) throw FormatError(std::string("\"") + key + "\" must be a number");
    return it->get<double>();
}

bool flag(const Json &json, const char *key, bool fallback) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw FormatError(std::string("\"") + key + "\" must be a bool");
    return it->get<bool>();
}

} // namespace

// Ten doubles stand side by side, so two swapped arguments would still compile. Callers have to
// follow the order of the declaration.
SystemGeometry::SystemGeometry(double frameFace, double mullionFace, double sashFace,
                               double sashOverlap, double thresholdFace, double weldAllowance,
                               double mullionAllowance, double glassGapFixed, double glassGapSash,
                               double reinforcementDeduction, bool welded)
    : frameFace(frameFace), mullionFace(mullionFace), sashFace(sashFace),
      sashOverlap(sashOverlap), thresholdFace(thresholdFace), weldAllowance(weldAllowance),
      mullionAllowance(mullionAllowance), glassGapFixed(glassGapFixed),
      glassGapSash(glassGapSash), reinforcementDeduction(reinforcementDeduction),
      welded(welded) {}

SystemGeometry SystemGeometry::fromJson(const Json &json) {
    // Supplies each fallback below: {"frame_face": 70} gives a frame face of 70 and leaves the
    // mullion face at 84.
    const SystemGeometry d;
    if (json.is_null()) return d;
    if (!json.is_object()) throw FormatError("system geometry must be an object");
    return {number(json, "frame_face", d.frameFace),
            number(json, "mullion_face", d.mullionFace),
            number(json, "sash_face", d.sashFace),
            number(json, "sash_overlap", d.sashOverlap),
            number(json, "threshold_face", d.thresholdFace),
            number(json, "weld_allowance", d.weldAllowance),
            number(json, "mullion_allowance", d.mullionAllowance),
            number(json, "glass_gap_fixed", d.glassGapFixed),
            number(json, "glass_gap_sash", d.glassGapSash),
            number(json, "reinforcement_deduction", d.reinforcementDeduction),
            flag(json, "welded", d.welded)};
}

// Writes defaults too, so a stored geometry keeps its numbers if the defaults in the struct change
// later.
Json SystemGeometry::toJson() const {
    Json json = Json::object();
    json["frame_face"] = frameFace;
    json["mullion_face"] = mullionFace;
    json["sash_face"] = sashFace;
    json["sash_overlap"] = sashOverlap;
    json["threshold_face"] = thresholdFace;
    json["weld_allowance"] = weldAllowance;
    json["mullion_allowance"] = mullionAllowance;
    json["glass_gap_fixed"] = glassGapFixed;
    json["glass_gap_sash"] = glassGapSash;
    json["reinforcement_deduction"] = reinforcementDeduction;
    json["welded"] = welded;
    return json;
}

} // namespace tesmaro
