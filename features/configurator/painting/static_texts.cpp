#include "features/configurator/painting/static_texts.h"

#include <QHash>

namespace tesmaro {

QStaticText StaticTexts::of(const QString &text, const QFont &font) {
    static QHash<QString, QStaticText> cache;
    const QString key = font.key() + QLatin1Char('\n') + text;
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Drawings show a few hundred distinct figures at most; start over rather than grow.
        if (cache.size() > 2000) cache.clear();
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        found = cache.insert(key, laid);
    }
    return *found;
}

} // namespace tesmaro
