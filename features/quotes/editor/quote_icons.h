#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the quote screens beside the shared ones.
struct QuoteIcons {
    // An eye: look at the document.
    [[nodiscard]] static VIcon eye() {
        return VIcon(QStringLiteral(R"(<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"));
    }
    // A page with a folded corner and the letters' lines: the PDF file.
    [[nodiscard]] static VIcon pdf() {
        return VIcon(QStringLiteral(R"(<path d="M14 3H6v18h12V7z"/><path d="M14 3v4h4"/><path d="M9 13h6"/><path d="M9 17h4"/>)"));
    }
    // A ruler and a pencil: the sketch sheets.
    [[nodiscard]] static VIcon drawing() {
        return VIcon(QStringLiteral(R"(<path d="M3 21l4-1L19 8l-3-3L4 17z"/><path d="M14 7l3 3"/><path d="M3 3h8v4H3z"/>)"));
    }
    [[nodiscard]] static VIcon mail() {
        return VIcon(QStringLiteral(R"(<path d="M3 6h18v12H3z"/><path d="M3 7l9 6 9-6"/>)"));
    }
    // A paper plane: mark as sent.
    [[nodiscard]] static VIcon send() {
        return VIcon(QStringLiteral(R"(<path d="M21 3L3 11l7 3 3 7z"/><path d="M21 3L10 14"/>)"));
    }
    [[nodiscard]] static VIcon check() { return VIcon(QStringLiteral(R"(<path d="M5 12l5 5L20 7"/>)")); }
    // A factory with a chimney: send to production.
    [[nodiscard]] static VIcon factory() {
        return VIcon(QStringLiteral(R"(<path d="M3 21V11l6 4v-4l6 4V5h4v16z"/><path d="M3 21h18"/>)"));
    }
    [[nodiscard]] static VIcon camera() {
        return VIcon(QStringLiteral(R"(<path d="M3 8h4l2-3h6l2 3h4v11H3z"/><circle cx="12" cy="13" r="3.5"/>)"));
    }
    [[nodiscard]] static VIcon chevronDown() { return VIcon(QStringLiteral(R"(<path d="M6 9l6 6 6-6"/>)")); }
    // A circle struck through: declined.
    [[nodiscard]] static VIcon noEntry() {
        return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M5.6 5.6l12.8 12.8"/>)"));
    }
    // A badge with a tick: accepted online.
    [[nodiscard]] static VIcon verified() {
        return VIcon(QStringLiteral(R"(<path d="M12 2l2.5 2.2 3.3-.4.6 3.3 2.9 1.7-1.4 3 1.4 3-2.9 1.7-.6 3.3-3.3-.4L12 22l-2.5-2.2-3.3.4-.6-3.3-2.9-1.7 1.4-3-1.4-3 2.9-1.7.6-3.3 3.3.4z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"));
    }
    // A pencil: a value that can be changed by hand, or was.
    [[nodiscard]] static VIcon edit() {
        return VIcon(QStringLiteral(R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)"));
    }
    // Three dots one above the other: the menu of a row.
    [[nodiscard]] static VIcon more() {
        return VIcon(QStringLiteral(R"(<path d="M12 5h.01"/><path d="M12 12h.01"/><path d="M12 19h.01"/>)"));
    }
};

} // namespace tesmaro
