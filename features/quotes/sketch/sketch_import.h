#pragma once

#include "features/configurator/page/configured_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace tesmaro {

// What the sketch import answers: the positions to add, in the order of the drafts, and the
// stored reading they came from. The caller marks the reading done only after every position
// is saved or queued, so that a failed save leaves it open for another review; the drafts' keys
// (one per item) give each position an id of its own within the reading, so that a review
// after a partly failed save does not add the positions already saved a second time.
struct SketchImport {
    std::vector<ConfiguredItem> items;
    std::optional<QString> readId;
    std::vector<QString> keys;
};

} // namespace tesmaro
