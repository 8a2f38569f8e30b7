/*
 * Searches a text for one telling character, by whole code points, because QString holds a letter
 * beyond U+FFFF as two surrogates that are no letters on their own; an empty text gives false.
 */
#include "data/readable_contact.h"

#include <QChar>

#include <algorithm>

namespace tesmaro {

bool ReadableContact::name(const QString &text) {
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(),
                       [](uint character) { return QChar::isLetter(char32_t(character)) || QChar::isDigit(char32_t(character)); });
}

bool ReadableContact::phone(const QString &text) {
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint character) { return QChar::isDigit(char32_t(character)); });
}

} // namespace tesmaro
