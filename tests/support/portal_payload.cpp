/*
 * Builds a fixed portal answer as JSON: `sample` describes three positions, turns each into JSON
 * through `item` and joins them with the company, quote, customer and catalogue lists, the logo
 * from `logoPng` embedded as base64 text. Positions refer to the `systems`, `glass` and `colors`
 * lists by id, so an id changed in one place must change in the other. The quote's amounts are
 * written out, not computed, and do not follow a change to a position.
 */
#include "tests/support/portal_payload.h"

#include "engine/shutter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace tesmaro::test {

Json PortalPayload::item(const Item &item) {
    Json design = item.design.toJson();
    // Replaces whatever `toJson` may have put under `meta`. The ids of system, glass and colours
    // travel only here, not at the top level of the position.
    design["meta"] = Json{{"system", item.system},
                          {"glass", item.glass},
                          {"color_in", item.colorIn},
                          {"color_out", item.colorOut},
                          {"kind", item.kind}};
    // The id comes from the label ("P1" gives "item-P1"), so labels must differ within one
    // payload. `line_total` is the plain product without the extras: 2 × 612.4 gives 1224.8.
    return Json{{"id", "item-" + item.position},
                {"position", item.position},
                {"sort", 0},
                {"kind", item.kind},
                {"name", item.name},
                {"qty", item.qty},
                {"design", design},
                {"unit_price", item.unitPrice},
                {"line_total", item.unitPrice * item.qty},
                {"notes", item.notes},
                {"extras", item.extras}};
}

QByteArray PortalPayload::logoPng() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled first; the margin around the rounded
    // square stays transparent.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before `save` reads the image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1F, 0x5F, 0x8B));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(18, 16, 12, 32));
        painter.drawRect(QRectF(34, 16, 12, 32));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Json PortalPayload::sample(const std::string &status, const std::string &language) {
    const Design window = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400)
                              .copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 180, ShutterDrive::strap)});
    // Fields left out keep the defaults of `Item`, here system `sys-a`, glass `gl-2` and a white
    // inside.
    Item first{.position = "P1", .design = window, .colorOut = "col-anthracite", .qty = 2, .unitPrice = 612.4};
    first.extras = Json::array({Json{{"kind", "shutter"}, {"name", "Roleta alumini"}, {"qty", 1}, {"unit", "pcs"}, {"price", 140}},
                                Json{{"kind", "extension"}, {"name", "Profil zgjerimi 30"}, {"qty", 2.6}, {"unit", "m"}, {"price", 22}}});
    // The door refers to the second system and glass, so a lookup that took the first entry would
    // show the wrong name.
    Item door{.position = "P2",
              .design = Design::single(1000, 2100, Opening::doorInLeft),
              .system = "sys-b",
              .glass = "gl-3",
              .colorIn = "col-anthracite",
              .kind = "door",
              .unitPrice = 1490};
    door.notes = "Me prag të ulët";
    Item light{.position = "P3", .design = Design::single(900, 600, Opening::fixed), .unitPrice = 210};

    const std::string created = "2026-03-05T09:30:00+01:00";
    // The amounts agree with each other: 10 % of 3005.8 is 300.58, 8.1 % of the remaining 2705.22
    // is 219.12 after rounding, and 2705.22 + 219.12 gives 2924.34. Change them together.
    return Json{
        {"company",
         {{"id", "company-portal"},
          {"name", "Dritare Alfa Sh.p.k."},
          {"legal_name", "Dritare Alfa Shoqëri me përgjegjësi të kufizuar"},
          {"address", "Rr. Nëna Terezë 12"},
          {"city", "Prishtinë"},
          {"phone", "+383 44 123 456"},
          {"email", "zyra@dritare-alfa.example"},
          {"vat_rate", 8.1},
          {"quote_terms", "Pagesa: 50 % në porosi, pjesa tjetër pas montimit. Afati i dorëzimit 4 javë."}}},
        {"quote",
         {{"id", "quote-portal"},
          {"number", "Q-2026-014"},
          {"status", status},
          {"title", "Shtëpia në Gërmi"},
          {"notes", "Çmimet përfshijnë montimin dhe transportin brenda qytetit."},
          {"created_at", created},
          {"valid_until", "2030-12-31"},
          {"public_token", kToken},
          {"language", language},
          {"subtotal", 3005.8},
          {"discount", 300.58},
          {"discount_pct", 10},
          {"vat_rate", 8.1},
          {"vat", 219.12},
          {"total", 2924.34},
          {"services",
           Json::array({Json{{"kind", "transport"}, {"name", "Transporti"}, {"qty", 1}, {"unit", "paushall"}, {"price", 40}},
                        Json{{"kind", "montim"}, {"name", "Montimi"}, {"qty", 1.5}, {"unit", "copë"}, {"price", 60}}})}}},
        {"customer", {{"id", "customer-portal"}, {"name", "Arben Krasniqi"}}},
        {"items", Json::array({item(first), item(door), item(light)})},
        {"assets", {{"logo", logoPng().toBase64().toStdString()}}},
        {"systems",
         Json::array({Json{{"id", "sys-a"}, {"name", "Alfa 70 (demo)"}, {"brand", "Alfa"}, {"uf", 1.3}},
                      Json{{"id", "sys-b"}, {"name", "Alfa 82 Door"}, {"material", "aluminium"}, {"uf", 1.6}}})},
        {"glass",
         Json::array({Json{{"id", "gl-2"}, {"name", "4/16/4 Low-E"}, {"ug", 1.1}},
                      Json{{"id", "gl-3"}, {"name", "4/12/4/12/4 Triple"}, {"ug", 0.6}}})},
        {"colors",
         Json::array({Json{{"id", "col-white"}, {"name", "E bardhë"}, {"hex", "#FFFFFF"}},
                      Json{{"id", "col-anthracite"}, {"name", "Antracit"}, {"hex", "#3B4044"}}})},
    };
}

} // namespace tesmaro::test
