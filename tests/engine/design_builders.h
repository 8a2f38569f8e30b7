/*
 * Builds leaves, divisions and whole designs as nested expressions, and reads part sizes and leaf
 * ids back as plain lists. `columns` and `rows` go through `division` with the adapter off and
 * passive 0. The nodes are shared and const, so one built field can stand in several trees.
 */
#pragma once

// Small builders that keep the design trees of the engine tests readable.

#include "engine/design.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro::testing {

// With only an id this is a fixed glass leaf without panel model or glass id.
inline FieldPtr leaf(std::string id, Opening opening = Opening::fixed, Fill fill = Fill::glass,
                     std::optional<std::string> panelModel = std::nullopt,
                     std::optional<std::string> glassId = std::nullopt) {
    return std::make_shared<const Leaf>(std::move(id), opening, fill, std::move(panelModel), std::move(glassId));
}

inline FieldPtr division(std::string id, SplitAxis axis, std::vector<Part> parts, bool adapter = false,
                         int passive = 0) {
    return std::make_shared<const Division>(std::move(id), axis, std::move(parts), adapter, passive);
}

inline FieldPtr columns(std::string id, std::vector<Part> parts) {
    return division(std::move(id), SplitAxis::vertical, std::move(parts));
}

inline FieldPtr rows(std::string id, std::vector<Part> parts) {
    return division(std::move(id), SplitAxis::horizontal, std::move(parts));
}

inline Design design(double width, double height, FieldPtr root) { return Design(width, height, std::move(root)); }

// A leaf gives an empty list, not an error.
inline std::vector<double> sizesOf(const FieldPtr &field) {
    std::vector<double> sizes;
    if (const auto *d = field->asDivision()) {
        for (const auto &part : d->parts()) sizes.push_back(part.size);
    }
    return sizes;
}

inline std::vector<std::string> leafIds(const Design &d) {
    std::vector<std::string> ids;
    for (const auto &l : d.leaves()) ids.push_back(l->id());
    return ids;
}

// The reference points into the node that `field` holds, so some owner must keep that node alive.
// A wrong kind throws with the id, which names the node in the test output.
inline const Division &asDivision(const FieldPtr &field) {
    const auto *d = field->asDivision();
    if (!d) throw std::logic_error("not a division: " + field->id());
    return *d;
}

inline const Leaf &asLeaf(const FieldPtr &field) {
    const auto *l = field->asLeaf();
    if (!l) throw std::logic_error("not a leaf: " + field->id());
    return *l;
}

} // namespace tesmaro::testing
