#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

namespace tesmaro {

// Laid-out texts of the drawings (field ids, dimension figures), kept between frames: the same
// few strings are drawn at every frame of an animation and every pointer move.
class StaticTexts {
public:
    // The text laid out in the font (drawn with its top-left corner at the point given).
    [[nodiscard]] static QStaticText of(const QString &text, const QFont &font);
};

} // namespace tesmaro
