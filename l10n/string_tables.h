#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace tesmaro {

class S;

// The wordings behind S, generated at build time from l10n/data/*.tsv. UTF-8 texts.
class StringTables {
public:
    // Albanian, English, Serbian and, where there is one, German (nullptr when none).
    struct Wording {
        const char *sq;
        const char *en;
        const char *sr;
        const char *de;
    };
    // One entry of the two dictionaries keyed by the German wording.
    struct Entry {
        const char *de;
        const char *it;
        const char *fr;
    };
    // A wording chosen by a code (statuses, design problems).
    struct Coded {
        const char *code;
        Wording wording;
    };
    struct Getter {
        const char *name;
        Wording wording;
        QString (S::*get)() const;
    };

    [[nodiscard]] static std::span<const Entry> dictionary();
    [[nodiscard]] static std::span<const Getter> getters();
    [[nodiscard]] static std::span<const Coded> quoteStatuses();
    [[nodiscard]] static std::span<const Coded> orderStatuses();
    [[nodiscard]] static std::span<const Coded> problems();
    // By the index of Opening.
    [[nodiscard]] static std::span<const Wording> openingNames();

    // The Italian and the French dictionary: German wording to its translation, in table order.
    [[nodiscard]] static const QList<std::pair<QString, QString>> &italian();
    [[nodiscard]] static const QList<std::pair<QString, QString>> &french();
    // Index into dictionary() by the exact German wording, -1 when it is no key.
    [[nodiscard]] static int dictionaryIndex(const QString &german);
};

} // namespace tesmaro
