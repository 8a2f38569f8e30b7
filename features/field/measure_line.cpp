/*
 * Turns the rows of a site measurement into bounded values and back, and each value into a
 * drawable window. Reading is forgiving: a missing or mistyped field gets a default instead of an
 * error. All figures then pass through the one full constructor, which clamps them, so a line
 * never holds a size or count out of range. The same kind string selects the drawn design, the
 * quote's item kind and the names shown in three languages, and each of these has its own fallback
 * for a kind it does not list.
 */
#include "features/field/measure_line.h"

#include "engine/design_ops.h"
#include "engine/field.h"
#include "l10n/s.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

// The text under the key, or an empty one when the key is missing or holds something other than a
// string.
QString lineTextAt(const Json &json, const char *key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

// A number of the row, or none when the key is missing or holds no finite number.
std::optional<double> numberAt(const Json &json, const char *key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// NaN is caught before the clamp, since comparisons with it are all false and std::clamp would
// hand it through. A negative size becomes 0.
double size(double mm) {
    if (!std::isfinite(mm)) return 0;
    return std::clamp(mm, 0.0, MeasureLine::kMaxSize);
}

// Fractions are cut, not rounded: 2.9 gives 2 and 0.4 gives 0, which leaves the line unusable. A
// negative count also gives 0, but a figure that is not finite gives 1.
int pieces(double count) {
    if (!std::isfinite(count)) return 1;
    // Clamped before the conversion, so that no figure overflows an int.
    return static_cast<int>(std::trunc(std::clamp(count, 0.0, static_cast<double>(MeasureLine::kMaxQty))));
}

Shutter measuredShutter(std::optional<std::string> articleId) {
    return Shutter(false, "right", ShutterMount::top, MeasureLine::kShutterBox, ShutterDrive::motor,
                   std::move(articleId), std::nullopt);
}

struct KindText {
    const char *kind;
    const char *sqLong, *enLong, *srLong, *sqShort, *enShort, *srShort;
};

// The order matters at the end: textOf falls back to index 6, the shutter row, so a row added
// before it must move that index too.
const KindText kTexts[] = {
    {"window1", "Dritare 1 krah", "Window, 1 sash", "Prozor 1 krilo", "1 krah", "1 sash", "1 krilo"},
    {"window2", "Dritare 2 krahë", "Window, 2 sashes", "Prozor 2 krila", "2 krahë", "2 sashes", "2 krila"},
    {"fixed", "Dritare fikse", "Fixed window", "Fiksni prozor", "Fikse", "Fixed", "Fiksni"},
    {"balcony", "Derë ballkoni", "Balcony door", "Balkonska vrata", "Ballkon", "Balcony", "Balkon"},
    {"door", "Derë hyrëse", "Entrance door", "Ulazna vrata", "Derë", "Door", "Vrata"},
    {"sliding", "Rrëshqitëse", "Sliding", "Klizna", "Rrëshqitëse", "Sliding", "Klizna"},
    {"shutter", "Vetëm roletë", "Shutter only", "Samo roletna", "Roletë", "Shutter", "Roletna"},
};

const KindText &textOf(const QString &kind) {
    for (const KindText &text : kTexts) {
        if (kind == QLatin1String(text.kind)) return text;
    }
    return kTexts[6];
}

} // namespace

// Built once on the first call, so the returned reference stays valid. The card lays out its tiles
// in this order.
const std::vector<QString> &MeasureLine::pickerKinds() {
    static const std::vector<QString> kinds{QStringLiteral("window1"), QStringLiteral("window2"),
                                            QStringLiteral("fixed"),   QStringLiteral("door"),
                                            QStringLiteral("sliding"), QStringLiteral("shutter")};
    return kinds;
}

// copyWith and fromJson also come through here, so this is the place where the limits are kept. A
// quantity of 0 is let in; usable() is what turns it down.
MeasureLine::MeasureLine(QString room, QString kind, double width, double height, int qty, bool shutter, QString notes)
    : _room(std::move(room)), _kind(std::move(kind)), _width(size(width)), _height(size(height)),
      _qty(std::clamp(qty, 0, kMaxQty)), _shutter(shutter), _notes(std::move(notes)) {}

bool MeasureLine::usable() const {
    return _width >= kMinSize && _height >= kMinSize && _qty >= 1;
}

// Something other than an object reads as the default line: kind "window2", sizes 0, one piece. A
// missing quantity reads as 1, but a stored 0 stays 0. An unknown kind string is kept as it is, so
// toJson writes it back unchanged.
MeasureLine MeasureLine::fromJson(const Json &json) {
    if (!json.is_object()) return {};
    const auto kind = json.find("kind");
    const auto shutter = json.find("shutter");
    const std::optional<double> qty = numberAt(json, "qty");
    return MeasureLine(lineTextAt(json, "room"),
                       kind != json.end() && kind->is_string() ? QString::fromStdString(kind->get<std::string>())
                                                               : QStringLiteral("window2"),
                       numberAt(json, "width").value_or(0), numberAt(json, "height").value_or(0),
                       qty ? pieces(*qty) : 1, shutter != json.end() && shutter->is_boolean() && shutter->get<bool>(),
                       lineTextAt(json, "notes"));
}

Json MeasureLine::toJson() const {
    Json json = Json::object();
    json["room"] = _room.toStdString();
    json["kind"] = _kind.toStdString();
    json["width"] = static_cast<double>(_width);
    json["height"] = static_cast<double>(_height);
    json["qty"] = _qty;
    json["shutter"] = _shutter;
    json["notes"] = _notes.toStdString();
    return json;
}

// An element that cannot be read still gives a default line, so the result has as many lines as
// the list and in the same order.
std::vector<MeasureLine> MeasureLine::listOf(const Json &measurements) {
    std::vector<MeasureLine> lines;
    if (!measurements.is_array()) return lines;
    lines.reserve(measurements.size());
    for (const Json &element : measurements) lines.push_back(fromJson(element));
    return lines;
}

Json MeasureLine::toJson(const std::vector<MeasureLine> &lines) {
    Json list = Json::array();
    for (const MeasureLine &line : lines) list.push_back(line.toJson());
    return list;
}

// An empty optional keeps the old value, while an optional holding an empty text clears the field.
MeasureLine MeasureLine::copyWith(const MeasureLineChanges &changes) const {
    return MeasureLine(changes.room.value_or(_room), changes.kind.value_or(_kind), changes.width.value_or(_width),
                       changes.height.value_or(_height), changes.qty.value_or(_qty),
                       changes.shutter.value_or(_shutter), changes.notes.value_or(_notes));
}

// Each side falls back on its own: 299 × 2000 is drawn as 1300 × 2000. A line can thus be drawn
// before it is usable.
Design MeasureLine::design(std::optional<std::string> shutterArticleId) const {
    // Unset sizes fall back to a common window; sizes beyond what a design may hold are held at
    // its largest length.
    const double w = std::min(_width < kMinSize ? 1300.0 : _width, maxDesignLength);
    const double h = std::min(_height < kMinSize ? 1400.0 : _height, maxDesignLength);
    Design design = [&] {
        if (_kind == QLatin1String("window1") || _kind == QLatin1String("balcony")) return Design::single(w, h);
        if (_kind == QLatin1String("fixed")) return Design::single(w, h, Opening::fixed);
        if (_kind == QLatin1String("door")) {
            return Design(w, h, std::make_shared<const Leaf>("A1", Opening::doorInLeft, Fill::panel), true);
        }
        if (_kind == QLatin1String("sliding")) return Design::columns({Opening::fixed, Opening::slideLeft}, w, h);
        if (_kind == QLatin1String("shutter")) return Design::shutterAlone(measuredShutter(shutterArticleId), w, h);
        return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, w, h);
    }();
    // The box takes its height out of the measured opening: 1400 becomes a window of 1400 - 220 =
    // 1180 under a box of 220. Above 520 more than 300 is left for the window; at 520 or less the
    // shutter is left out. The article id is moved only here, after the lambda above has finished
    // with it.
    if (_shutter && _kind != QLatin1String("shutter") && _kind != QLatin1String("door") && h > 520) {
        design = DesignOps::resize(design, std::nullopt, h - kShutterBox);
        design = design.copyWith({.shutter = measuredShutter(std::move(shutterArticleId))});
    }
    return design;
}

// Both sash windows, and any kind not listed here, count as "window".
QString MeasureLine::itemKind(const QString &kind) {
    if (kind == QLatin1String("fixed") || kind == QLatin1String("door") || kind == QLatin1String("sliding") ||
        kind == QLatin1String("shutter")) {
        return kind;
    }
    if (kind == QLatin1String("balcony")) return QStringLiteral("balcony_door");
    return QStringLiteral("window");
}

// The table holds UTF-8 bytes, hence fromUtf8 for letters such as ë. The texts go in as Albanian,
// English, Serbian, the order that s.t is given throughout.
QString MeasureLine::kindName(const S &s, const QString &kind) {
    const KindText &text = textOf(kind);
    return s.t(QString::fromUtf8(text.sqLong), QString::fromUtf8(text.enLong), QString::fromUtf8(text.srLong));
}

QString MeasureLine::kindShort(const S &s, const QString &kind) {
    const KindText &text = textOf(kind);
    return s.t(QString::fromUtf8(text.sqShort), QString::fromUtf8(text.enShort), QString::fromUtf8(text.srShort));
}

} // namespace tesmaro
