/*
 * Builds small, predictable inputs for the production tests, so that expected texts can be worked
 * out by hand. planCatalog() puts together a catalogue from articles made by profile(), and
 * position() makes an order position that refers to that catalogue by its default system and glass
 * ids. A plan made from the two finds its articles through these ids, so an id changed on one side
 * must change on the other. orderRow() supplies the order that heads a document and is independent
 * of both.
 */
#pragma once

// Catalogues and order positions shared by the production tests.

#include "data/catalog/catalog.h"
#include "data/records/order_item.h"
#include "data/records/order_row.h"
#include "engine/design.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro::production_test {

// Code and name are derived from the id: "frame-a" becomes "C-frame-a" and "Profile frame-a", the
// text to look for in a document. Without a bar length the field stays unset and the planner has
// to choose one.
inline CatalogArticle profile(std::string id, std::string kind, std::string system,
                              std::optional<int> barLength = std::nullopt) {
    CatalogArticle article;
    article.id = id;
    article.code = "C-" + id;
    article.name = "Profile " + id;
    article.kind = std::move(kind);
    article.unit = "m";
    article.systemId = std::move(system);
    article.barLengthMm = barLength;
    return article;
}

// System "sys-a" with an article for every role but the transom (its mullion serves), frames of
// 6500 mm and sashes of 6000 mm bars; "sys-b" with a frame only. Two glass types and a panel.
struct CatalogOptions {
    // Everything is present by default and a test switches off what it wants to miss. Without the
    // systems the articles still carry their system ids, and without the glasses the panel stays.
    bool systems = true;
    bool glasses = true;
    bool adapter = true;
};

inline Catalog planCatalog(CatalogOptions options = {}) {
    Catalog::Contents c;
    if (options.systems) {
        c.systemsRaw.push_back(CatalogSystem{.id = "sys-a", .name = "Alpha 70"});
        c.systemsRaw.push_back(CatalogSystem{.id = "sys-b", .name = "Beta 82"});
    }
    c.articles = {
        profile("frame-a", "frame", "sys-a", 6500),   profile("sash-a", "sash", "sys-a", 6000),
        profile("mullion-a", "mullion", "sys-a"),     profile("bead-a", "glazing_bead", "sys-a"),
        profile("steel-a", "reinforcement", "sys-a"), profile("threshold-a", "threshold", "sys-a"),
        profile("frame-b", "frame", "sys-b"),
    };
    if (options.adapter) c.articles.push_back(profile("adapter-a", "adapter", "sys-a"));
    CatalogArticle panel;
    panel.id = "panel-1";
    panel.code = "PNL";
    panel.name = "Sandwich panel 24";
    panel.kind = "panel";
    panel.unit = "m2";
    c.articles.push_back(panel);
    if (options.glasses) {
        c.glasses.emplace_back(true, 1.1, "g-clear", "Clear 4-16-4", 30, std::nullopt, 0.5);
        c.glasses.emplace_back(false, 0.7, "g-frost", "Frosted 4-12-4", 45, std::nullopt, 0.5);
    }
    return Catalog(std::move(c));
}

inline OrderItem position(std::string label, int qty, Design design, std::string system = "sys-a",
                          std::string glass = "g-clear") {
    OrderItem item{.design = std::move(design)};
    item.position = std::move(label);
    item.name = "Window";
    item.status = "new";
    item.qty = qty;
    item.meta = ItemMeta{.system = std::move(system), .glass = std::move(glass), .colorIn = "", .colorOut = ""};
    // One unit per piece, counted from 1: "P1" with a quantity of 2 gives the codes U-P1-1 and
    // U-P1-2. The texts use item.position because label has been moved from. A quantity of 0
    // leaves no units.
    for (int serial = 1; serial <= qty; ++serial) {
        item.units.push_back(OrderUnit{.code = "U-" + item.position + "-" + std::to_string(serial),
                                       .id = "id-" + item.position + "-" + std::to_string(serial),
                                       .serial = serial,
                                       .status = "new"});
    }
    return item;
}

inline OrderRow orderRow(std::string number, std::optional<std::string> customer) {
    OrderRow order;
    order.id = "order-1";
    order.number = std::move(number);
    order.status = "new";
    // Without a name the order has no customer at all, rather than one with an empty name.
    if (customer) order.customer = Customer{.id = "c-1", .name = *customer};
    return order;
}

} // namespace tesmaro::production_test
