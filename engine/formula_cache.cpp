#include "engine/formula_cache.h"

#include "engine/formula.h"

namespace tesmaro {

namespace {

// Far more texts than a company's norms hold (a condition and a quantity per rule).
constexpr std::size_t sharedCapacity = 4096;

} // namespace

FormulaCache::FormulaCache(std::size_t capacity) : _capacity(capacity == 0 ? 1 : capacity) {}

FormulaCache &FormulaCache::shared() {
    static FormulaCache cache(sharedCapacity);
    return cache;
}

std::shared_ptr<const Formula> FormulaCache::find(std::string_view source) {
    const std::lock_guard lock(_mutex);
    const auto it = _entries.find(source);
    if (it == _entries.end()) return nullptr;
    _order.splice(_order.begin(), _order, it->second);
    return *it->second;
}

std::shared_ptr<const Formula> FormulaCache::insert(std::shared_ptr<const Formula> formula) {
    const std::lock_guard lock(_mutex);
    if (const auto it = _entries.find(formula->source()); it != _entries.end()) {
        // Another thread parsed the same text meanwhile: everyone shares its formula.
        _order.splice(_order.begin(), _order, it->second);
        return *it->second;
    }
    if (_entries.size() >= _capacity) {
        _entries.erase(std::string_view(_order.back()->source()));
        _order.pop_back();
    }
    _order.push_front(std::move(formula));
    _entries.emplace(std::string_view(_order.front()->source()), _order.begin());
    return _order.front();
}

std::size_t FormulaCache::size() const {
    const std::lock_guard lock(_mutex);
    return _entries.size();
}

} // namespace tesmaro
