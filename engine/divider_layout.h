#pragma once

#include "engine/box.h"
#include "engine/field.h"

#include <string>

namespace tesmaro {

// One mullion (vertical) or transom (horizontal) bar.
struct DividerLayout {
    // The division's id, a dot and the bar's number from 1: the first bar of "S1" is "S1.1".
    std::string id;
    SplitAxis axis = SplitAxis::vertical;
    // The bar's visible face.
    Box box;

    friend bool operator==(const DividerLayout &, const DividerLayout &) = default;
};

} // namespace tesmaro
