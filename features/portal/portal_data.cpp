/*
 * Reads the JSON answer for one quote into typed records and a small catalogue. parse() builds the
 * catalogue first, then takes the company, the quote, the items and the images, and raises on the
 * first value that does not fit, so a caller gets a complete PortalData or none. catalogOf() can
 * also be used alone and starts from the same payload.
 */
#include "features/portal/portal_data.h"

#include "core/color_math.h"
#include "data/records/record_error.h"
#include "data/records/row_reader.h"

namespace tesmaro {
namespace {

constexpr double kPortalGlassMinArea = 0.3;

// The payload's list under `key`: null or missing is empty; every element must be an object.
std::vector<RowReader> portalList(const RowReader &payload, std::string_view key) {
    return payload.objects(key);
}

std::vector<CatalogSystem> portalSystems(const RowReader &payload) {
    std::vector<CatalogSystem> systems;
    for (const RowReader &row : portalList(payload, "systems")) {
        // A system without a geometry hands a JSON null on, which leaves the decision about it to
        // SystemGeometry::fromJson().
        const Json *geometry = row.find("geometry");
        systems.push_back(CatalogSystem{
            .uf = row.optNumber("uf"),
            .id = row.text("id"),
            .name = row.text("name"),
            .brand = row.textOr("brand", ""),
            .material = row.textOr("material", "pvc"),
            .geometry = SystemGeometry::fromJson(geometry == nullptr ? Json() : *geometry),
        });
    }
    if (systems.empty()) systems = Catalog::demo().systemsRaw();
    return systems;
}

} // namespace

Catalog PortalData::catalogOf(const Json &payload) {
    const RowReader reader(payload);
    Catalog::Contents contents;
    contents.systemsRaw = portalSystems(reader);
    for (const RowReader &row : portalList(reader, "glass")) {
        contents.glasses.emplace_back(false, row.optNumber("ug"), row.text("id"), row.text("name"), 0.0, std::nullopt,
                                      kPortalGlassMinArea);
    }
    // If an id occurs twice, the colour list keeps both entries, while the hex table keeps the
    // value of the later one.
    for (const RowReader &row : portalList(reader, "colors")) {
        const std::string id = row.text("id");
        contents.colors.emplace_back(id, row.text("name"), 0.0);
        // Six hexadecimal digits, any "#" left out; anything else is opaque white, never a
        // see-through colour that would hide the frame.
        contents.colorHex.insert_or_assign(id, ColorMath::readArgb(row.textOr("hex", "#FFFFFF")));
    }
    return Catalog(std::move(contents));
}

PortalData PortalData::parse(const Json &payload) {
    if (!payload.is_object()) throw RecordError("", "the portal answer is not an object");
    const RowReader reader(payload);
    std::shared_ptr<const Catalog> catalog = std::make_shared<const Catalog>(catalogOf(payload));

    const std::optional<RowReader> company = reader.optObject("company");
    // fail() has to raise: the optionals are dereferenced further down without another check.
    if (!company) reader.fail("company", "missing");
    const std::optional<RowReader> quote = reader.optObject("quote");
    if (!quote) reader.fail("quote", "missing");
    // The payload carries the customer beside the quote, but QuoteRow reads it from inside the
    // quote's row. So a copy of the quote's JSON gets it under "customers" before the row is read
    // at the end; without a customer the copy stays as it came.
    Json quoteJson = quote->json();
    if (const std::optional<RowReader> customer = reader.optObject("customer")) quoteJson["customers"] = customer->json();

    std::vector<QuoteItem> items;
    for (const RowReader &row : portalList(reader, "items")) items.push_back(row.as<QuoteItem>());

    std::map<std::string, QByteArray, std::less<>> assets;
    if (const std::optional<RowReader> images = reader.optObject("assets")) {
        for (const auto &[kind, value] : images->json().items()) {
            const std::optional<QByteArray> bytes = images->optBase64(kind);
            if (!bytes) images->fail(kind, "not base64 text");
            assets.insert_or_assign(kind, *bytes);
        }
    }

    return PortalData{.company = company->as<CompanyInfo>(),
                      .quote = RowReader(quoteJson, "quote").as<QuoteRow>(),
                      .items = std::move(items),
                      .assets = std::move(assets),
                      .catalog = std::move(catalog)};
}

} // namespace tesmaro
