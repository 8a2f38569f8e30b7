#pragma once

#include "l10n/lang.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>

namespace tesmaro {

// Every text that users, customers and document readers see, in one language. Screens call
// t() inline with the wordings of a text in all its languages; wordings shared by several
// screens are getters. German, Italian and French are optional: only an absent wording falls
// back (German to English; Italian and French to the dictionaries keyed by the German
// wording, then English), an empty one is shown as it is.
class S {
public:
    explicit S(Lang lang) : _lang(lang) {}

    [[nodiscard]] Lang lang() const { return _lang; }

    // The Albanian one; what a view without a StringsScope reads.
    [[nodiscard]] static const S &fallback();

    [[nodiscard]] QString t(const QString &sq, const QString &en, const QString &sr,
                            const std::optional<QString> &de = std::nullopt,
                            const std::optional<QString> &it = std::nullopt,
                            const std::optional<QString> &fr = std::nullopt) const {
        return _t(sq, en, sr, de, it, fr);
    }
    // The pick itself.
    [[nodiscard]] QString _t(const QString &sq, const QString &en, const QString &sr,
                             const std::optional<QString> &de = std::nullopt,
                             const std::optional<QString> &it = std::nullopt,
                             const std::optional<QString> &fr = std::nullopt) const;

    // The getters, one per shared wording (generated from l10n/data/getters.tsv).
#include "l10n/s_getters.inc"

    // The name of an opening by its index in Opening; empty for an index outside it.
    [[nodiscard]] QString openingName(int openingIndex) const;
    template <typename Opening>
        requires std::is_enum_v<Opening>
    [[nodiscard]] QString openingName(Opening opening) const {
        return openingName(static_cast<int>(opening));
    }
    // A quote status code's name; an unknown code is returned as it is.
    [[nodiscard]] QString quoteStatus(const QString &code) const;
    // A production status code's name; an unknown code is returned as it is.
    [[nodiscard]] QString orderStatus(const QString &code) const;
    // A design problem code ("norm:3"), chosen by its part before the first ":"; an unknown
    // code is returned whole.
    [[nodiscard]] QString problem(const QString &code) const;
    // "3 copë", "3 pcs" ("1 pc"), "3 kom"; German, Italian and French count in English.
    [[nodiscard]] QString pieces(qint64 count) const;
    // "We sent a code to " + address + ".".
    [[nodiscard]] QString codeSent(const QString &email) const;

    [[nodiscard]] bool operator==(const S &other) const = default;

private:
    // Reads a generated wording (StringTables::Wording) through the pick.
    template <typename W>
    [[nodiscard]] QString word(const W &wording) const {
        return _t(QString::fromUtf8(wording.sq), QString::fromUtf8(wording.en), QString::fromUtf8(wording.sr),
                  wording.de != nullptr ? std::optional<QString>(QString::fromUtf8(wording.de)) : std::nullopt);
    }

    Lang _lang;
};

} // namespace tesmaro
