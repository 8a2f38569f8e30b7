#include "server/local/json_memory.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro::test {
namespace {

// What the allocator takes for a block of `size` bytes: its header, rounded to 16, 32 at least.
qsizetype block(std::size_t size) {
    return std::max<qsizetype>(32, qsizetype(size + 8 + 15) / 16 * 16);
}

// A list's slot, with the half a slot that a list grown by doubling keeps free on average.
constexpr qsizetype kListSlot = sizeof(Json) * 3 / 2;
constexpr qsizetype kMemberSlot = sizeof(std::pair<const std::string, Json>) * 3 / 2;

// The block of a text's characters; none for one short enough to be kept inside its string.
qsizetype characters(const std::string &text) {
    constexpr std::size_t kKeptInside = 15;
    return text.size() <= kKeptInside ? 0 : block(text.size() + 1);
}

} // namespace

// The parser's own builder of values, counting what each event adds before it adds it.
class JsonMemory::Builder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    Builder(Json &root, JsonMemory &memory) : json_sax_dom_parser(root, false), _memory(memory) {}

    bool null() {
        _memory.add(slot());
        return json_sax_dom_parser::null();
    }
    bool boolean(bool value) {
        _memory.add(slot());
        return json_sax_dom_parser::boolean(value);
    }
    bool number_integer(number_integer_t value) {
        _memory.add(slot());
        return json_sax_dom_parser::number_integer(value);
    }
    bool number_unsigned(number_unsigned_t value) {
        _memory.add(slot());
        return json_sax_dom_parser::number_unsigned(value);
    }
    bool number_float(number_float_t value, const string_t &text) {
        _memory.add(slot());
        return json_sax_dom_parser::number_float(value, text);
    }
    bool string(string_t &value) {
        _memory.add(slot() + block(sizeof(std::string)) + characters(value));
        return json_sax_dom_parser::string(value);
    }
    bool binary(binary_t &value) {
        _memory.add(slot() + block(sizeof(binary_t)) + block(value.size()));
        return json_sax_dom_parser::binary(value);
    }
    bool start_object(std::size_t length) {
        _memory.add(slot() + block(sizeof(std::vector<Json>)));
        _objects.push_back(true);
        return json_sax_dom_parser::start_object(length);
    }
    bool key(string_t &name) {
        _memory.add(kMemberSlot + characters(name));
        return json_sax_dom_parser::key(name);
    }
    bool end_object() {
        _objects.pop_back();
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t length) {
        _memory.add(slot() + block(sizeof(std::vector<Json>)));
        _objects.push_back(false);
        return json_sax_dom_parser::start_array(length);
    }
    bool end_array() {
        _objects.pop_back();
        return json_sax_dom_parser::end_array();
    }

private:
    // A value's slot in the list it goes into; a member's was counted with its key.
    [[nodiscard]] qsizetype slot() const { return !_objects.empty() && !_objects.back() ? kListSlot : 0; }

    JsonMemory &_memory;
    // Whether each container being read is an object (else a list), the innermost last.
    std::vector<bool> _objects;
};

void JsonMemory::add(qsizetype bytes) {
    _bytes += bytes;
    if (_progress != nullptr) _progress->store(_bytes, std::memory_order_relaxed);
    if (_bytes > _max) throw TooLarge();
}

Json JsonMemory::parse(std::string_view text) {
    _bytes = 0;
    if (_progress != nullptr) _progress->store(0, std::memory_order_relaxed);
    Json value;
    Builder builder(value, *this);
    // Strict, as Json::parse: what follows the value is an error too.
    const bool read = Json::sax_parse(text, &builder);
    return read && !builder.is_errored() ? value : Json(Json::value_t::discarded);
}

} // namespace tesmaro::test
