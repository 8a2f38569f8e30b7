#pragma once

#include "engine/design.h"
#include "engine/format_error.h"
#include "engine/opening.h"
#include "features/quotes/editor/draft_column.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// The catalogue ids a draft's design carries: the glass of frosted fields, the shutter's article
// and the shutter's colour.
struct DraftDesignIds {
    std::optional<std::string> frostedGlass{};
    std::optional<std::string> shutterArticle{};
    std::optional<std::string> shutterColor{};
};

// One window, door, sliding element or fixed light as the sketch reading found it. A plain
// mutable record that lives only while the sketch import is open: the review cards edit it in
// place, and adding the positions turns it into a design. Never stored; a reopened reading makes
// its drafts again from the server's answer.
struct DraftPosition {
    // The limits a reading is clamped to, in mm (quantity in pieces).
    static constexpr int kMinQty = 1;
    static constexpr int kMaxQty = 99;
    static constexpr double kMinWidth = 200;
    static constexpr double kMaxWidth = 8000;
    static constexpr double kMinHeight = 200;
    static constexpr double kMaxHeight = 4000;
    static constexpr double kMaxExtBottom = 150;
    static constexpr double kReadBox = 220;

    // Who the draft is within its reading: the position's place in the answer, then the place
    // of every split that made it ("2", "2/1"). A reading reviewed again gives the same keys, so
    // that a draft already added is saved over its own position instead of a second time.
    QString key;
    QString label;                  // the mark on the sketch ("3", "F2"); empty when none
    QString kind = QStringLiteral("window");  // "window", "door", "sliding", "fixed" or as it came
    QString note;                   // the reading's remark on this position
    std::optional<QString> name;    // typed on the review card; unset at first
    bool adapter = false;           // the two sashes meet without a mullion
    bool raff = false;              // the shutter is an external venetian blind
    QString motorSide = QStringLiteral("right");  // "left", "right", or "none" for a strap
    int qty = 1;
    double width = 0;
    double height = 0;
    double box = kReadBox;          // height of the shutter box
    double extBottom = 0;           // extension profile below the frame; 0: none
    std::vector<DraftColumn> columns;  // left to right, never empty
    bool shutter = false;
    bool insectNet = false;
    bool outerSill = false;
    // Doubt keys ("width", "height", "qty", "kind", "columns", "openings", "shutter",
    // "extension", "extras", or any other text the reading sent), in insertion order.
    QStringList uncertain;

    // Reads one position of the reading's answer. Throws FormatError when a value has the wrong
    // type where a number, a list, an object or the kind's text is expected.
    [[nodiscard]] static DraftPosition fromJson(const Json &json);

    // The opening for the answer's opening text and handle side, given the kind as it came.
    [[nodiscard]] static Opening openingOf(const QString &kind, const QString &opening, const QString &handleSide);

    // This draft alone, or this draft and a new one when the reading joined two coupled units
    // into one; the column widths are fitted either way.
    [[nodiscard]] std::vector<DraftPosition> splitCoupled() const;
    // Keeps the columns before `index` (1 to the column count less one) and answers a new draft
    // with the rest; both fitted. Any other index changes nothing and answers none.
    [[nodiscard]] std::optional<DraftPosition> splitAt(int index);
    // Makes the column widths add up to the width.
    void fitColumns();
    // Exactly two columns, neither fixed.
    [[nodiscard]] bool canAdapter() const;

    // The design of the draft; the review card's drawing passes no ids, the pricing step all.
    [[nodiscard]] Design design(const DraftDesignIds &ids = {}) const;

    // Adds a doubt key unless it is there already.
    void addDoubt(const QString &key);
    [[nodiscard]] bool isUncertain(const QString &key) const { return uncertain.contains(key); }

    friend bool operator==(const DraftPosition &, const DraftPosition &) = default;
};

} // namespace tesmaro
