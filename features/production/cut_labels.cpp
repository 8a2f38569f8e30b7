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

QString pick(const PieceWord &word, const S &s) {
    return s.t(QString::fromUtf8(word.sq), QString::fromUtf8(word.en), QString::fromUtf8(word.sr));
}

QString shownPart(const QString &part, const S &s) {
    for (const PieceWord &word : kWords) {
        if (part == QString::fromUtf8(word.sq)) return pick(word, s);
    }
    for (const PieceWord &divider : kDividers) {
        const QString prefix = QString::fromUtf8(divider.sq);
        if (part.startsWith(prefix)) return pick(divider, s) + part.mid(prefix.size());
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
