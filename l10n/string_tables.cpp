/*
 * Derives lookups from the dictionary: lists pairing German with Italian or French, and a hash
 * from German wording to entry position. Each is built on first use and then kept.
 */
#include "l10n/string_tables.h"

namespace tesmaro {
namespace {

// The member pointer selects the translation, so one loop serves both languages and keeps the
// dictionary's order.
QList<std::pair<QString, QString>> column(const char *StringTables::Entry::*translation) {
    QList<std::pair<QString, QString>> out;
    for (const auto &entry : StringTables::dictionary()) {
        out.append({QString::fromUtf8(entry.de), QString::fromUtf8(entry.*translation)});
    }
    return out;
}

} // namespace

const QList<std::pair<QString, QString>> &StringTables::italian() {
    static const auto table = column(&Entry::it);
    return table;
}

const QList<std::pair<QString, QString>> &StringTables::french() {
    static const auto table = column(&Entry::fr);
    return table;
}

int StringTables::dictionaryIndex(const QString &german) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> keys;
        int i = 0;
        for (const auto &entry : dictionary()) {
            // For a German wording that occurs twice, insert replaces the earlier position, so the
            // last entry wins.
            keys.insert(QString::fromUtf8(entry.de), i++);
        }
        return keys;
    }();
    return index.value(german, -1);
}

} // namespace tesmaro
