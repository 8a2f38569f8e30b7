#pragma once

#include "features/quotes/documents/quote_template.h"
#include "l10n/lang.h"
#include "l10n/s.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

class QuoteEditorPageState;

// The settings that shape a quote's document, changed from the quote editor: the VAT rate, the
// quote's language (which swaps the standard texts and sets the VAT of a foreign market), the
// PDF design, the customer and "Save as standard" of the two texts. Every write goes through
// the editor's busy wrapper.
class QuoteSettings : public QObject {
    Q_OBJECT
public:
    // A rate of the VAT dialog: the rate in percent and its country (none: "No VAT").
    struct VatChoice {
        double rate;
        std::optional<QString> country;
    };
    // An entry of the language menu: a language, and for a foreign market its VAT and country.
    struct LanguageEntry {
        Lang lang;
        std::optional<double> rate;
        std::optional<QString> country;
    };
    // A rate closer than this to the stored one is no change.
    static constexpr double kVatTolerance = 0.001;

    explicit QuoteSettings(QuoteEditorPageState *state);

    // The dialog's choices: the company's rate ("Kosovë"), four markets, then no VAT.
    [[nodiscard]] static std::vector<VatChoice> vatChoices(double companyRate);
    [[nodiscard]] static const std::vector<LanguageEntry> &languageEntries();
    // "19% · Gjermani", or "No VAT" in the language of `s`.
    [[nodiscard]] static QString vatChoiceLabel(const S &s, const VatChoice &choice);
    // "Deutsch", or "Deutsch · Zvicër · VAT 8,1%" in the language of `s`.
    [[nodiscard]] static QString languageEntryLabel(const S &s, const LanguageEntry &entry);

    // The VAT dialog; a rate that differs from the stored one is saved.
    QCoro::Task<> _editVat();
    // Opens the language menu under `anchor` and applies the entry chosen.
    QCoro::Task<> openLanguageMenu(QWidget *anchor);
    QCoro::Task<> _setLanguage(LanguageEntry entry);
    QCoro::Task<> _pickTemplate();
    QCoro::Task<> _changeCustomer();
    QCoro::Task<> _saveStandardTexts();

private:
    QPointer<QuoteEditorPageState> _state;
};

} // namespace tesmaro
