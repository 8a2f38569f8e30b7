/*
 * Turns one position of the reading's answer into a draft, fits or splits its columns, and builds
 * the engine's design from it. fromJson clamps the sizes but leaves the column widths as read,
 * because splitCoupled compares their sum with the position's width to find two units read as one.
 * Both outcomes of splitCoupled end in fitColumns, after which the widths add up to the draft's
 * width. design takes the widths as they are, so the fitting has to come first.
 */
#include "features/quotes/editor/draft_position.h"

#include "engine/design_validation.h"
#include "engine/json_reader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tesmaro {
namespace {

// How far two coupled units may stray from the position's width and still be split, in mm.
constexpr double kDraftCoupledMargin = 50;
// How far the sum of the leading columns may lie from the position's width for them to count as
// the first unit, in mm.
constexpr double kDraftSplitTolerance = 30;
// Below this a field keeps no width of its own when the columns are fitted.
constexpr double kDraftNarrowColumn = 150;
// From this height an outer sill gives the design a threshold, in mm. DraftPricing::priced leaves
// out the sill article from the same height with a 1900 of its own, so the two numbers must change
// together.
constexpr double kDraftOuterSillDoorHeight = 1900;

// A string is taken without its quotes and anything else as its JSON text, so a label sent as 3 or
// as "3" gives the same result.
QString draftTextOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Any value turned into text; missing and null give the empty text.
QString draftAnyText(const JsonReader &reader, std::string_view key) {
    const Json *value = reader.find(key);
    return value ? draftTextOf(*value) : QString();
}

QString draftPlainText(const JsonReader &reader, std::string_view key) {
    return QString::fromStdString(std::string(reader.textOrEmpty(key)));
}

// Keeps a value within the limits; answers whether it had to.
bool draftClamp(double &value, double low, double high) {
    const double kept = std::clamp(value, low, high);
    const bool clamped = kept != value;
    value = kept;
    return clamped;
}

DraftColumn draftColumnOf(const Json &json, const QString &kind) {
    const JsonReader column(json, "a column");
    // A missing width becomes 0, which fitColumns later treats as too narrow to keep.
    return {.width = column.number("width_mm", 0),
            .opening = DraftPosition::openingOf(kind, draftPlainText(column, "opening"),
                                                draftPlainText(column, "handle_side")),
            .panel = column.textIs("fill", "panel"),
            .frosted = column.isTrue("frosted")};
}

// Adds up the first `count` widths. A count past the end is harmless, and size less one leaves out
// the last column, which is how fitColumns finds the rest.
double draftColumnsSum(const std::vector<DraftColumn> &columns, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count && i < columns.size(); ++i) sum += columns[i].width;
    return sum;
}

// A size within the reading's limits may still be beyond what the engine can build; it is
// flagged so that the review card asks for a careful look rather than the pricing warning late.
void draftFlagUnbuildableWidth(DraftPosition &draft) {
    if (draft.width < minFrameSize || draft.width > maxTotalWidth) draft.addDoubt(QStringLiteral("width"));
}

void draftFlagUnbuildable(DraftPosition &draft) {
    draftFlagUnbuildableWidth(draft);
    // The box counts only with a shutter, and a box of 0 or less counts as kReadBox, the same rule
    // as in design. A height of 2400 with a 220 box and a 30 extension is checked as 2650.
    const double above = draft.shutter ? (draft.box > 0 ? draft.box : DraftPosition::kReadBox) : 0;
    if (draft.height < minFrameSize || draft.height + above + draft.extBottom > maxTotalHeight) {
        draft.addDoubt(QStringLiteral("height"));
    }
}

// A split may leave a draft narrower or wider than any reading could; it is kept within the
// reading's limits and its width marked for a careful look.
void draftKeepSplitWidth(DraftPosition &draft) {
    // A split part of 150 mm becomes 200 and is marked. The columns still hold the old sum then,
    // so fitColumns has to follow.
    if (draftClamp(draft.width, DraftPosition::kMinWidth, DraftPosition::kMaxWidth)) {
        draft.addDoubt(QStringLiteral("width"));
    }
    draftFlagUnbuildableWidth(draft);
}

} // namespace

DraftPosition DraftPosition::fromJson(const Json &json) {
    const JsonReader reader(json, "a position");
    DraftPosition draft;
    draft.label = draftAnyText(reader, "label");
    const QString kindAsRead = QString::fromStdString(reader.optionalText("kind").value_or("window"));
    // A balcony door is kept as a window. The columns below get the kind as read, but openingOf
    // tells only "door" apart, so a "door" opening in a balcony door becomes tilt-and-turn.
    draft.kind = kindAsRead == QLatin1String("balcony_door") ? QStringLiteral("window") : kindAsRead;
    draft.note = draftAnyText(reader, "note");
    draft.adapter = reader.isTrue("adapter");
    draft.raff = reader.isTrue("raff");
    draft.motorSide = reader.textIs("motor_side", "left") ? QStringLiteral("left") : QStringLiteral("right");
    draft.qty = std::clamp(reader.integer("qty", 1), kMinQty, kMaxQty);
    // A missing size is read as 0 and so ends up at the lower limit, 200.
    draft.width = std::clamp(reader.number("width_mm", 0), kMinWidth, kMaxWidth);
    draft.height = std::clamp(reader.number("height_mm", 0), kMinHeight, kMaxHeight);
    draft.box = kReadBox;
    // A negative extension means nothing, and one taller than any profile is a misreading.
    draft.extBottom = std::clamp(reader.number("ext_bottom_mm", 0), 0.0, kMaxExtBottom);
    draft.shutter = reader.isTrue("shutter");
    draft.insectNet = reader.isTrue("insect_net");
    draft.outerSill = reader.isTrue("outer_sill");
    if (reader.find("columns") != nullptr) {
        for (const Json &column : reader.list("columns")) draft.columns.push_back(draftColumnOf(column, kindAsRead));
    }
    // Keeps the rule that a draft has at least one column: one field with the default opening over
    // the whole width.
    if (draft.columns.empty()) draft.columns.push_back({.width = draft.width});
    if (reader.find("uncertain") != nullptr) {
        for (const Json &key : reader.list("uncertain")) draft.addDoubt(draftTextOf(key));
    }
    // Comes last because the height check needs the shutter, box and extension, and so that its
    // keys follow those the reading sent.
    draftFlagUnbuildable(draft);
    return draft;
}

Opening DraftPosition::openingOf(const QString &kind, const QString &opening, const QString &handleSide) {
    // The sides of turning openings name the hinge: a handle on the left hangs the sash on the right.
    const bool left = handleSide == QLatin1String("left");
    if (opening == QLatin1String("fixed")) return Opening::fixed;
    if (opening == QLatin1String("tilt")) return Opening::tilt;
    // Sliding openings are named after the handle's own side, so they are not mirrored like the
    // turning ones.
    if (opening == QLatin1String("slide")) return left ? Opening::slideLeft : Opening::slideRight;
    if (opening == QLatin1String("turn")) return left ? Opening::turnRight : Opening::turnLeft;
    if (opening == QLatin1String("door") && kind == QLatin1String("door")) {
        return left ? Opening::doorInRight : Opening::doorInLeft;
    }
    // Unknown or empty text ends here, as does "door" outside a door. A handle side other than
    // "left" counts as right, so an empty one gives tiltTurnLeft.
    return left ? Opening::tiltTurnRight : Opening::tiltTurnLeft;
}

std::vector<DraftPosition> DraftPosition::splitCoupled() const {
    DraftPosition first = *this;
    const double sum = draftColumnsSum(columns, columns.size());
    if (columns.size() >= 2 && sum > width + kDraftCoupledMargin) {
        // Looks for the first cut where the leading columns fill the width. For a width of 2000
        // and columns of 1000, 1000 and 900 the sum 2900 is over 2050; one column is 1000 off, two
        // match exactly, so the first unit keeps two and the second gets the 900.
        for (std::size_t i = 1; i < columns.size(); ++i) {
            if (std::abs(draftColumnsSum(columns, i) - width) <= kDraftSplitTolerance) {
                std::optional<DraftPosition> second = first.splitAt(static_cast<int>(i));
                // The second unit only inherits the first one's height, which was not read for it.
                second->addDoubt(QStringLiteral("height"));
                return {std::move(first), std::move(*second)};
            }
        }
    }
    // Without a fitting cut the draft stays whole and its columns are made to fit the width
    // instead.
    first.fitColumns();
    return {std::move(first)};
}

std::optional<DraftPosition> DraftPosition::splitAt(int index) {
    if (index < 1 || static_cast<std::size_t>(index) >= columns.size()) return std::nullopt;
    DraftPosition next;
    next.key = key + u'/' + QString::number(index);
    // The tail must be copied before it is erased from this draft.
    next.columns.assign(columns.begin() + index, columns.end());
    columns.erase(columns.begin() + index, columns.end());
    width = draftColumnsSum(columns, columns.size());
    next.width = draftColumnsSum(next.columns, next.columns.size());

    // Taken before this draft's own label gets its "a": "3" becomes "3a" and "3b". Splitting "3a"
    // again leaves it as it is and names the new one "3ab".
    next.label = label.isEmpty() ? QString() : label + u'b';
    const bool allFixed = std::all_of(next.columns.begin(), next.columns.end(),
                                      [](const DraftColumn &c) { return c.opening == Opening::fixed; });
    // The new draft's kind comes from its own openings, not from this draft, which keeps the kind
    // it had.
    next.kind = allFixed ? QStringLiteral("fixed") : QStringLiteral("window");
    next.qty = qty;
    next.height = height;
    next.shutter = shutter;
    next.box = box;
    next.motorSide = motorSide;
    next.extBottom = extBottom;
    next.uncertain = uncertain;
    if (!label.isEmpty() && !label.endsWith(u'a')) label += u'a';

    draftKeepSplitWidth(*this);
    draftKeepSplitWidth(next);
    // Fitting comes after the clamping, since it spreads the columns over the final width.
    fitColumns();
    next.fitColumns();
    return next;
}

void DraftPosition::fitColumns() {
    if (columns.empty()) return;
    if (columns.size() == 1) {
        columns.front().width = width;
        return;
    }
    const double rest = width - draftColumnsSum(columns, columns.size() - 1);
    const bool anyNarrow = std::any_of(columns.begin(), columns.end(),
                                       [](const DraftColumn &c) { return c.width < kDraftNarrowColumn; });
    // When every field is wide enough, only the last one gives way: 700, 700, 700 in a width of
    // 1800 become 700, 700, 400.
    if (rest >= kDraftNarrowColumn && !anyNarrow) {
        columns.back().width = rest;
        return;
    }
    double weights = 0;
    for (const DraftColumn &column : columns) weights += std::max(column.width, 1.0);
    // Otherwise the width is shared in proportion. Counting each field as at least 1 keeps the
    // divisor above zero and gives fields without widths equal shares: 0 and 0 in 1200 become 600
    // and 600.
    for (DraftColumn &column : columns) column.width = std::round(std::max(column.width, 1.0) / weights * width);
    // The last field takes up the rounding: three equal shares of 1000 are 333, 333 and 334.
    columns.back().width = width - draftColumnsSum(columns, columns.size() - 1);
}

bool DraftPosition::canAdapter() const {
    return columns.size() == 2 && columns[0].opening != Opening::fixed && columns[1].opening != Opening::fixed;
}

Design DraftPosition::design(const DraftDesignIds &ids) const {
    const auto leafOf = [&ids](const DraftColumn &column, int number) {
        return std::make_shared<const Leaf>("A" + std::to_string(number), column.opening,
                                            column.panel ? Fill::panel : Fill::glass, std::nullopt,
                                            column.frosted ? ids.frostedGlass : std::nullopt);
    };
    FieldPtr root;
    if (columns.size() <= 1) {
        // A single field is the root itself, without a division around it.
        root = leafOf(columns.empty() ? DraftColumn{.width = width} : columns.front(), 1);
    } else {
        std::vector<Part> parts;
        parts.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            parts.push_back({columns[i].width, leafOf(columns[i], static_cast<int>(i) + 1)});
        }
        // Only a plain turn opening in the second of two fields counts here; tilt-and-turn does
        // not.
        const bool secondTurns = columns.size() == 2 && (columns[1].opening == Opening::turnLeft ||
                                                          columns[1].opening == Opening::turnRight);
        // The draft may still have `adapter` set after its fields changed, so it is passed on only
        // while canAdapter holds.
        root = std::make_shared<const Division>("S1", SplitAxis::vertical, std::move(parts),
                                                canAdapter() && adapter, secondTurns ? 1 : 0);
    }
    // A door gets a threshold at any height, other kinds only with an outer sill and from 1900 mm.
    const bool threshold =
        kind == QLatin1String("door") || (outerSill && height >= kDraftOuterSillDoorHeight);
    std::optional<Shutter> roller;
    if (shutter) {
        // With "none" the side passed is "right" and the drive is the strap.
        roller = Shutter(raff, motorSide == QLatin1String("left") ? "left" : "right", ShutterMount::top,
                         box > 0 ? box : kReadBox,
                         motorSide == QLatin1String("none") ? ShutterDrive::strap : ShutterDrive::motor,
                         ids.shutterArticle, ids.shutterColor);
    }
    return Design(width, height, std::move(root), threshold, std::move(roller), false, extBottom);
}

void DraftPosition::addDoubt(const QString &key) {
    if (!uncertain.contains(key)) uncertain.append(key);
}

} // namespace tesmaro
