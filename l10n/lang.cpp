/*
 * Maps between a language, its code and its own name through one table shared by all three
 * methods.
 */
#include "l10n/lang.h"

namespace tesmaro {
namespace {

struct LangNames {
    const char *code;
    const char *label;
};

// Rows must keep the order of Lang::Value, since index() picks the row: de is 3 and gives
// "Deutsch".
constexpr LangNames kNames[] = {
    {"sq", "Shqip"}, {"en", "English"}, {"sr", "Srpski"},
    {"de", "Deutsch"}, {"it", "Italiano"}, {"fr", "Français"},
};

} // namespace

QString Lang::code() const { return QString::fromLatin1(kNames[index()].code); }

QString Lang::label() const { return QString::fromUtf8(kNames[index()].label); }

Lang Lang::fromCode(QStringView code) {
    for (const Lang lang : values()) {
        if (code == QLatin1String(kNames[lang.index()].code)) {
            return lang;
        }
    }
    return sq;
}

} // namespace tesmaro
