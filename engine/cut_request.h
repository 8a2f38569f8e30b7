#pragma once

#include <string>

namespace tesmaro {

// One piece to cut from a bar; label and angles are the caller's and travel to the cut list.
struct CutRequest {
    double length = 0;  // mm
    std::string label;
    double angle1 = 0;
    double angle2 = 0;

    friend bool operator==(const CutRequest &, const CutRequest &) = default;
};

} // namespace tesmaro
