#pragma once

#include "data/records/record_error.h"
#include "engine/format_error.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

// Reads the columns of one backend row with the records' strict typing. Every failure is a
// RecordError naming the key by its path inside the row ("services[2].qty", "design.meta.kind").
class RowReader {
public:
    // `row` must be a JSON object and must outlive the reader.
    explicit RowReader(const Json &row, std::string path = {});

    [[nodiscard]] const Json &json() const { return *_row; }
    [[nodiscard]] const Json *find(std::string_view key) const;  // null when the key is missing
    [[nodiscard]] std::string path(std::string_view key) const;

    // Texts: required; or null and missing give the fallback; or null and missing give none.
    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] std::string textOr(std::string_view key, std::string_view fallback) const;
    [[nodiscard]] std::optional<std::string> optText(std::string_view key) const;

    // Any JSON number, integral or not; null and a missing key give the fallback.
    [[nodiscard]] double number(std::string_view key, double fallback = 0) const;
    [[nodiscard]] std::optional<double> optNumber(std::string_view key) const;

    // A whole number: an integer, or a float without fraction (2.0 reads as 2).
    [[nodiscard]] int whole(std::string_view key) const;
    [[nodiscard]] int wholeOr(std::string_view key, int fallback) const;
    [[nodiscard]] std::optional<int> optWhole(std::string_view key) const;

    // True only for the JSON boolean true; never fails.
    [[nodiscard]] bool isTrue(std::string_view key) const;

    // ISO-8601 timestamps converted to local time; dates parsed as they stand, a date-only text
    // meaning local midnight.
    [[nodiscard]] QDateTime timestamp(std::string_view key) const;
    [[nodiscard]] std::optional<QDateTime> optTimestamp(std::string_view key) const;
    [[nodiscard]] std::optional<QDateTime> optDate(std::string_view key) const;

    // Base64 text decoded strictly; null and missing give none.
    [[nodiscard]] std::optional<QByteArray> optBase64(std::string_view key) const;

    // A list of objects; null and missing give an empty list.
    [[nodiscard]] std::vector<RowReader> objects(std::string_view key) const;
    // An object; null and missing give none, any other kind fails.
    [[nodiscard]] std::optional<RowReader> optObject(std::string_view key) const;

    // Reads this object as a nested record; its errors are placed under this reader's path.
    template <class Record>
    [[nodiscard]] Record as() const {
        try {
            return Record::fromJson(*_row);
        } catch (const RecordError &error) {
            throw RecordError(path(error.key()), error.problem());
        }
    }

    [[noreturn]] void fail(std::string_view key, const std::string &problem) const;

private:
    [[nodiscard]] const Json *present(std::string_view key) const;  // null for missing or JSON null

    const Json *_row;
    std::string _path;
};

} // namespace tesmaro
