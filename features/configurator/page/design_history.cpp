/*
 * Holds the current design between two stacks of whole designs. A new design pushes the old one
 * onto the undo stack and drops what could be redone; undo and redo push the current design onto
 * the opposite stack and take the top of their own. The selection is not stacked, so each of these
 * moves ends by checking it against the design now current.
 */
#include "features/configurator/page/design_history.h"

#include "engine/design_ops.h"
#include "engine/field.h"

namespace tesmaro {

DesignHistory::DesignHistory(Design design, std::optional<std::string> selected)
    : _design(std::move(design)), _selected(std::move(selected)) {}

bool DesignHistory::apply(const Design &design, std::optional<std::string> select) {
    if (design.isSameAs(_design)) {
        return false;
    }
    // The step is added before the limit is tested, so the 101st design pushes out the oldest.
    _undo.push_back(_design);
    if (_undo.size() > kLimit) {
        _undo.erase(_undo.begin());
    }
    _redo.clear();
    _design = design;
    if (select) {
        _selected = std::move(select);
    }
    _selected = checkedSelection(_design, _selected);
    return true;
}

bool DesignHistory::undo() {
    if (_undo.empty()) {
        return false;
    }
    _redo.push_back(_design);
    _design = _undo.back();
    _undo.pop_back();
    _selected = checkedSelection(_design, _selected);
    return true;
}

bool DesignHistory::redo() {
    if (_redo.empty()) {
        return false;
    }
    _undo.push_back(_design);
    _design = _redo.back();
    _redo.pop_back();
    _selected = checkedSelection(_design, _selected);
    return true;
}

void DesignHistory::select(std::optional<std::string> id) { _selected = std::move(id); }

std::optional<std::string> DesignHistory::checkedSelection(const Design &design,
                                                           const std::optional<std::string> &selected) {
    if (!selected || DesignOps::find(design.root(), *selected) != nullptr) {
        return selected;
    }
    // The id names no node of this design, so the first leaf takes its place; a design without
    // leaves ends with no selection.
    const auto leaves = design.leaves();
    if (leaves.empty()) {
        return std::nullopt;
    }
    return leaves.front()->id();
}

std::string DesignHistory::lastLeafId(const Design &design) {
    const auto leaves = design.leaves();
    return leaves.empty() ? std::string() : leaves.back()->id();
}

} // namespace tesmaro
