#pragma once

#include "engine/format_error.h"

namespace tesmaro {

// The profile dimensions of one system that the construction needs, in millimetres.
// Stored as a JSON object in the `geometry` column of the `systems` table.
struct SystemGeometry {
    double frameFace = 64;
    double mullionFace = 84;
    double sashFace = 76;
    double sashOverlap = 8;
    double thresholdFace = 20;
    double weldAllowance = 3;
    double mullionAllowance = 2;
    double glassGapFixed = 12;
    double glassGapSash = 12;
    double reinforcementDeduction = 25;
    bool welded = true;

    SystemGeometry() = default;
    SystemGeometry(double frameFace, double mullionFace, double sashFace, double sashOverlap,
                   double thresholdFace, double weldAllowance, double mullionAllowance,
                   double glassGapFixed, double glassGapSash, double reinforcementDeduction,
                   bool welded);

    // A null value gives the all-default geometry; a missing or null key takes its default.
    // Throws FormatError for a value of the wrong type, or when the value is no object.
    [[nodiscard]] static SystemGeometry fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const SystemGeometry &, const SystemGeometry &) = default;
};

} // namespace tesmaro
