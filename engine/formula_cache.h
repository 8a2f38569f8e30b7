#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace tesmaro {

class Formula;

// Parsed formulas by their exact text, bounded: when full, the entry used longest ago goes.
// A formula handed out stays valid after its entry went. Safe to use from several threads.
class FormulaCache {
public:
    explicit FormulaCache(std::size_t capacity);

    // The process-wide cache behind Formula::parse.
    [[nodiscard]] static FormulaCache &shared();

    // The cached formula of this text, or null; a hit counts as a use.
    [[nodiscard]] std::shared_ptr<const Formula> find(std::string_view source);
    // Stores the formula unless its text is cached already, and returns the cached one.
    std::shared_ptr<const Formula> insert(std::shared_ptr<const Formula> formula);

    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] std::size_t capacity() const noexcept { return _capacity; }

private:
    using Order = std::list<std::shared_ptr<const Formula>>;  // most recently used first

    const std::size_t _capacity;
    mutable std::mutex _mutex;
    Order _order;
    // Keys view the source text of the formula that the list entry keeps alive.
    std::unordered_map<std::string_view, Order::iterator> _entries;
};

} // namespace tesmaro
