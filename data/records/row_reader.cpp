/*
 * Gives typed access to the keys of one JSON object and turns a value of the wrong kind into a
 * RecordError. Lookups go through find, which tells a missing key from a null one, or through
 * present, which treats both alike; required readers use the first, optional ones the second. The
 * forms with a fallback are built on the optional ones, so a fallback does not hide a wrong kind.
 * Nested readers point into the same JSON as their parent, so it must outlive them too.
 */
#include "data/records/row_reader.h"

#include <QString>

#include <cmath>
#include <limits>

namespace tesmaro {
namespace {

// Only numbers are quoted with their value; a text or a list is named by its kind, so its content
// stays out of the error message.
std::string kindOf(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "a text";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + value.dump();
    default: return "an unknown value";
    }
}

std::string expected(const char *what, const Json &value) {
    return std::string("expected ") + what + ", got " + kindOf(value);
}

std::optional<int> asWhole(const Json &value) {
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return int(n);
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= std::uint64_t(std::numeric_limits<int>::max())) return int(n);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const auto d = value.get<double>();
        // The range is tested before the cast because converting a double that does not fit an int
        // is undefined. 2.0 passes as 2; 2.5 differs from its truncated value 2 and gives none.
        if (std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int>::min()
            && d <= std::numeric_limits<int>::max())
            return int(d);
    }
    return std::nullopt;
}

} // namespace

RowReader::RowReader(const Json &row, std::string path) : _row(&row), _path(std::move(path)) {
    // Uses _path, as the parameter has already been moved from.
    if (!row.is_object()) throw RecordError(_path, expected("an object", row));
}

const Json *RowReader::find(std::string_view key) const {
    const auto it = _row->find(std::string(key));
    return it == _row->end() ? nullptr : &*it;
}

const Json *RowReader::present(std::string_view key) const {
    const auto *value = find(key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

// An empty key means the object itself. With the path "services[2]", the key "qty" gives
// "services[2].qty" and an empty key gives "services[2]"; a reader without a path returns the bare
// key.
std::string RowReader::path(std::string_view key) const {
    if (key.empty()) return _path;
    if (_path.empty()) return std::string(key);
    return _path + "." + std::string(key);
}

void RowReader::fail(std::string_view key, const std::string &problem) const {
    throw RecordError(path(key), problem);
}

// Uses find rather than present so that the error tells the two cases apart: a missing key is
// "required", a null is "expected a text, got null".
std::string RowReader::text(std::string_view key) const {
    const auto *value = find(key);
    if (value == nullptr) fail(key, "required");
    if (!value->is_string()) fail(key, expected("a text", *value));
    return value->get<std::string>();
}

std::string RowReader::textOr(std::string_view key, std::string_view fallback) const {
    return optText(key).value_or(std::string(fallback));
}

std::optional<std::string> RowReader::optText(std::string_view key) const {
    const auto *value = present(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) fail(key, expected("a text", *value));
    return value->get<std::string>();
}

// A stored 0 is a value and is kept; the fallback does not replace it.
double RowReader::number(std::string_view key, double fallback) const {
    return optNumber(key).value_or(fallback);
}

std::optional<double> RowReader::optNumber(std::string_view key) const {
    const auto *value = present(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_number()) fail(key, expected("a number", *value));
    return value->get<double>();
}

int RowReader::whole(std::string_view key) const {
    const auto *value = find(key);
    if (value == nullptr) fail(key, "required");
    const auto n = asWhole(*value);
    if (!n) fail(key, expected("a whole number", *value));
    return *n;
}

int RowReader::wholeOr(std::string_view key, int fallback) const {
    return optWhole(key).value_or(fallback);
}

// Null is sorted out here because whole would fail on it; a fraction or a number outside the int
// range still fails.
std::optional<int> RowReader::optWhole(std::string_view key) const {
    if (present(key) == nullptr) return std::nullopt;
    return whole(key);
}

// The text "true" and the number 1 both read as false.
bool RowReader::isTrue(std::string_view key) const {
    const auto *value = find(key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

QDateTime RowReader::timestamp(std::string_view key) const {
    const auto stamp = QDateTime::fromString(QString::fromStdString(text(key)), Qt::ISODateWithMs);
    if (!stamp.isValid()) fail(key, "not an ISO-8601 timestamp");
    // The instant stays the same and only its zone changes: 10:00Z becomes 11:00 on a computer at
    // UTC+1.
    return stamp.toLocalTime();
}

std::optional<QDateTime> RowReader::optTimestamp(std::string_view key) const {
    if (present(key) == nullptr) return std::nullopt;
    return timestamp(key);
}

std::optional<QDateTime> RowReader::optDate(std::string_view key) const {
    const auto written = optText(key);
    if (!written) return std::nullopt;
    // Qt reads a date-only text as local midnight and keeps the zone a full timestamp gives.
    const auto date = QDateTime::fromString(QString::fromStdString(*written), Qt::ISODateWithMs);
    // An empty text also ends here: it is present, but it is no date.
    if (!date.isValid()) fail(key, "not an ISO-8601 date");
    return date;
}

std::optional<QByteArray> RowReader::optBase64(std::string_view key) const {
    const auto written = optText(key);
    if (!written) return std::nullopt;
    // Without the abort option Qt skips invalid characters and would return damaged bytes as if
    // they had decoded.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*written),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) fail(key, "not valid base64");
    return *decoded;
}

std::vector<RowReader> RowReader::objects(std::string_view key) const {
    const auto *value = present(key);
    if (value == nullptr) return {};
    if (!value->is_array()) fail(key, expected("a list", *value));
    std::vector<RowReader> rows;
    rows.reserve(value->size());
    // Each element gets its index in its path, and the RowReader constructor rejects one that is
    // not an object, so a null second element fails as "services[1]".
    for (std::size_t i = 0; i < value->size(); ++i)
        rows.emplace_back((*value)[i], path(key) + "[" + std::to_string(i) + "]");
    return rows;
}

std::optional<RowReader> RowReader::optObject(std::string_view key) const {
    const auto *value = present(key);
    if (value == nullptr) return std::nullopt;
    return RowReader(*value, path(key));
}

} // namespace tesmaro
