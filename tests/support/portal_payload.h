#pragma once

// Portal payloads as `portal_quote` answers them, for the portal's screen tests and the
// end-to-end run: a company with a logo, a quote with its customer and services, positions
// drawn on two systems, glass types and colours.

#include "engine/design.h"
#include "engine/format_error.h"

#include <QByteArray>

#include <string>

namespace tesmaro::test {

struct PortalPayload {
    static constexpr const char *kToken = "tok-portal-7Kq2";

    // One position: its label, design, ids of system, glass and colours, quantity and prices.
    struct Item {
        std::string position = "P1";
        Design design;
        std::string system = "sys-a";
        std::string glass = "gl-2";
        std::string colorIn = "col-white";
        std::string colorOut = "col-white";
        std::string kind = "window";
        int qty = 1;
        double unitPrice = 480;
        std::string name{};
        Json extras = Json::array();
        Json notes = nullptr;
    };

    // The JSON of one position.
    [[nodiscard]] static Json item(const Item &item);
    // A complete payload: quote "Q-2026-014" in `status` and `language`, for "Arben Krasniqi",
    // three positions (a two-sash window with a shutter, a door, a fixed light), two services,
    // discount 10 %, VAT 8.1 %.
    [[nodiscard]] static Json sample(const std::string &status = "sent", const std::string &language = "sq");
    // A small PNG (a coloured square), for the logo.
    [[nodiscard]] static QByteArray logoPng();
};

} // namespace tesmaro::test
