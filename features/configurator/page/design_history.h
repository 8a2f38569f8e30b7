#pragma once

#include "engine/design.h"

#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// The design being edited with its undo and redo stacks, and the selected field that follows it.
// Only designs are recorded: kind, system, glass, colours and the rest are not part of it. The
// two stacks together never hold more than `kLimit` designs.
class DesignHistory {
public:
    static constexpr std::size_t kLimit = 100;

    explicit DesignHistory(Design design, std::optional<std::string> selected = std::nullopt);

    [[nodiscard]] const Design &design() const { return _design; }
    [[nodiscard]] const std::optional<std::string> &selected() const { return _selected; }
    [[nodiscard]] std::size_t undoCount() const { return _undo.size(); }
    [[nodiscard]] std::size_t redoCount() const { return _redo.size(); }
    [[nodiscard]] bool canUndo() const { return !_undo.empty(); }
    [[nodiscard]] bool canRedo() const { return !_redo.empty(); }

    // Records `design` as one step unless it is the very design shown (an operation that did not
    // apply); `select`, when given, becomes the selection. Answers whether anything changed.
    bool apply(const Design &design, std::optional<std::string> select = std::nullopt);
    bool undo();
    bool redo();
    // Sets the selection as it is (taps on the drawing); no history step.
    void select(std::optional<std::string> id);

    // `selected` when a node (leaf or division) of `design` has that id, else the design's first
    // leaf; none stays none.
    [[nodiscard]] static std::optional<std::string> checkedSelection(const Design &design,
                                                                     const std::optional<std::string> &selected);
    // The id of the design's last leaf in drawing order.
    [[nodiscard]] static std::string lastLeafId(const Design &design);

private:
    Design _design;
    std::optional<std::string> _selected;
    std::vector<Design> _undo;
    std::vector<Design> _redo;
};

} // namespace tesmaro
