#include "features/production/cut_labels.h"

#include <QStringList>

#include <array>

namespace tesmaro {
namespace {

struct PieceWord {
    const char *sq;
    const char *en;
    const char *sr;
};

// The words of the engine's piece names, each a part between " · " of its own.
constexpr std::array<PieceWord, 10> kWords{{
    {"Rama", "Frame", "Ram"},
    {"Pragu", "Threshold", "Prag"},
    {"Krah", "Sash", "Krilo"},
    {"Llajsne", "Bead", "Lajsna"},
    {"Adapter", "Adapter", "Adapter"},
    {"Armaturë", "Reinforcement", "Armatura"},
    {"lart", "top", "gore"},
    {"poshtë", "bottom", "dole"},
    {"majtas", "left", "levo"},
    {"djathtas", "right", "desno"},
}};

// Dividers are named with their id after the word: "Mbajtëse vertikale D1".
constexpr std::array<PieceWord, 2> kDividers{{
    {"Mbajtëse vertikale ", "Mullion ", "Prečka "},
    {"Mbajtëse horizontale ", "Transom ", "Horizontalna prečka "},
}};

// A word in the three languages, made once: a cutting list holds thousands of labels.
struct Word {
    QString sq;
    QString en;
    QString sr;
};

template <std::size_t N>
std::array<Word, N> wordsOf(const std::array<PieceWord, N> &table) {
    std::array<Word, N> words;
    for (std::size_t i = 0; i < N; ++i) {
        words[i] = {QString::fromUtf8(table[i].sq), QString::fromUtf8(table[i].en), QString::fromUtf8(table[i].sr)};
    }
    return words;
}

QString pick(const Word &word, const S &s) { return s.t(word.sq, word.en, word.sr); }

QString shownPart(const QString &part, const S &s) {
    static const std::array<Word, kWords.size()> words = wordsOf(kWords);
    static const std::array<Word, kDividers.size()> dividers = wordsOf(kDividers);
    for (const Word &word : words) {
        if (part == word.sq) return pick(word, s);
    }
    for (const Word &divider : dividers) {
        if (part.startsWith(divider.sq)) return pick(divider, s) + part.mid(divider.sq.size());
    }
    return part;
}

} // namespace

QString CutLabels::shown(const std::string &label, const S &s) {
    const QString text = QString::fromStdString(label);
    // The engine's own language needs no work: a cutting list holds thousands of labels.
    if (s.lang() == Lang::sq) return text;
    const QString separator = QStringLiteral(" · ");
    QStringList parts = text.split(separator);
    for (QString &part : parts) part = shownPart(part, s);
    return parts.join(separator);
}

} // namespace tesmaro
