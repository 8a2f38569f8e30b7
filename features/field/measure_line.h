#pragma once

#include "engine/design.h"
#include "engine/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace tesmaro {

class S;

// Named changes for `MeasureLine::copyWith`; a member left empty keeps the old value.
struct MeasureLineChanges {
    std::optional<QString> room{};
    std::optional<QString> kind{};
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<int> qty{};
    std::optional<bool> shutter{};
    std::optional<QString> notes{};
};

// One measured opening of a site measurement, as stored in the `measurements` list of a
// `visits` row. An immutable value.
class MeasureLine {
public:
    // Sizes are held within 0 .. kMaxSize mm and quantities within 0 .. kMaxQty, whatever a
    // stored row says: the editor takes at most six digits, and larger figures would only overflow.
    static constexpr double kMaxSize = 999'999;
    static constexpr int kMaxQty = 1'000'000;
    // The least width and height of a usable line, mm.
    static constexpr double kMinSize = 300;
    // The shutter box of a measured opening, mm.
    static constexpr double kShutterBox = 220;

    // The kinds that the editor offers, in its order; "balcony" is read but not offered.
    [[nodiscard]] static const std::vector<QString> &pickerKinds();

    MeasureLine() = default;
    MeasureLine(QString room, QString kind, double width, double height, int qty, bool shutter, QString notes);

    [[nodiscard]] const QString &room() const { return _room; }
    [[nodiscard]] const QString &kind() const { return _kind; }
    [[nodiscard]] double width() const { return _width; }
    [[nodiscard]] double height() const { return _height; }
    [[nodiscard]] int qty() const { return _qty; }
    [[nodiscard]] bool shutter() const { return _shutter; }
    [[nodiscard]] const QString &notes() const { return _notes; }

    // Width and height at least 300 mm and at least one piece.
    [[nodiscard]] bool usable() const;

    // Reads one element of `measurements`; a value of the wrong type reads as when missing.
    [[nodiscard]] static MeasureLine fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // The lines of a row's `measurements` (none when it is null or not a list).
    [[nodiscard]] static std::vector<MeasureLine> listOf(const Json &measurements);
    [[nodiscard]] static Json toJson(const std::vector<MeasureLine> &lines);

    [[nodiscard]] MeasureLine copyWith(const MeasureLineChanges &changes) const;

    // The window that the line stands for; the shutter article goes into its shutter.
    [[nodiscard]] Design design(std::optional<std::string> shutterArticleId = std::nullopt) const;

    // What a quote's position of this kind is: "window", "fixed", "balcony_door", ….
    [[nodiscard]] static QString itemKind(const QString &kind);
    // "Window, 2 sashes" and "2 sashes" in the language of `s`; an unknown kind reads as "shutter".
    [[nodiscard]] static QString kindName(const S &s, const QString &kind);
    [[nodiscard]] static QString kindShort(const S &s, const QString &kind);

    [[nodiscard]] bool operator==(const MeasureLine &other) const = default;

private:
    QString _room;
    QString _kind = QStringLiteral("window2");
    double _width = 0;
    double _height = 0;
    int _qty = 1;
    bool _shutter = false;
    QString _notes;
};

} // namespace tesmaro
