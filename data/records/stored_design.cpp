/*
 * Reads a position's design and its metadata from one JSON object, reporting faults of either
 * under "design" or a path below it.
 */
#include "data/records/stored_design.h"

namespace tesmaro {
namespace {

ItemMeta metaOf(const RowReader &object) {
    const auto *meta = object.find("meta");
    if (meta == nullptr || meta->is_null()) return {};
    return RowReader(*meta, object.path("meta")).as<ItemMeta>();
}

} // namespace

StoredDesign StoredDesign::of(const RowReader &row) {
    const auto *value = row.find("design");
    // Only a missing key stops here; a null fails in the next step as not an object.
    if (value == nullptr) row.fail("design", "required");
    const RowReader object(*value, row.path("design"));
    // Read outside the try: a metadata error is a RecordError that already carries its full path,
    // such as "design.meta.kind".
    auto meta = metaOf(object);
    try {
        return {Design::fromJson(*value), std::move(meta)};
    } catch (const FormatError &error) {
        row.fail("design", error.what());
    }
}

} // namespace tesmaro
