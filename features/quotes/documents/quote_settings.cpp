/*
 * Lets the user change the settings of the open quote: VAT rate, language, design, customer and
 * the company's standard texts. The methods are coroutines that follow one path: check that the
 * page state is there, ask the user where a choice is needed, then pass an action with the
 * repository call to the state's _run. The page can close while a dialog or menu is open, so they
 * look at self and _state again after such a wait before touching anything. Actions capture copies
 * of the repository, the quote id and the values, and so do not depend on this object.
 */
#include "features/quotes/documents/quote_settings.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "features/quotes/editor/item_menu.h"
#include "features/quotes/editor/pick_customer.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "features/quotes/documents/template_tile.h"
#include "shared/mm_field.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_wrap_layout.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <utility>

namespace tesmaro {
namespace {

const QString kSettingsKosovo = QStringLiteral("Kosovë");
const QString kSettingsGermany = QStringLiteral("Gjermani");
const QString kSettingsSwitzerland = QStringLiteral("Zvicër");
const QString kSettingsItaly = QStringLiteral("Itali");
const QString kSettingsAustriaFrance = QStringLiteral("Austri / Francë");

constexpr int kSettingsChipSpacing = 8;
constexpr int kSettingsTileSpacing = 12;
constexpr int kSettingsVatFieldWidth = 140;
// Limits only what can be typed into the field; the ready-made choices do not pass through it.
constexpr double kSettingsVatMax = 50;

// Whether a language's market has a VAT of its own that goes with it.
bool settingsForeignMarket(const QString &code) {
    // These are the languages that carry a rate in languageEntries. A new entry with a rate needs
    // its code here too, or the foreign rate would stay on the quote when the user switches to a
    // language without one.
    return code == QLatin1String("de") || code == QLatin1String("it") || code == QLatin1String("fr");
}

QString settingsNoVat(const S &s) {
    return s.t(QStringLiteral("Pa TVSH"), QStringLiteral("No VAT"), QStringLiteral("Bez PDV"));
}

// A box of wrapping runs whose height follows its width: as small as its runs need at the width
// it gets, not as tall as they would be one under the other.
class SettingsFlowBox : public QWidget {
public:
    // A widget with a layout would otherwise report the layout's minimum size and could force the
    // dialog to be taller than the wrapped runs need.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

// The state is also the QObject parent, so this object is deleted along with it, possibly while
// one of the coroutines is waiting.
QuoteSettings::QuoteSettings(QuoteEditorPageState *state) : QObject(state), _state(state) {}

// The company's own rate comes first and is labelled Kosovo; the last choice, a rate of 0 without
// a country, stands for no VAT.
std::vector<QuoteSettings::VatChoice> QuoteSettings::vatChoices(double companyRate) {
    return {{companyRate, kSettingsKosovo},     {19, kSettingsGermany}, {8.1, kSettingsSwitzerland},
            {22, kSettingsItaly},               {20, kSettingsAustriaFrance}, {0, std::nullopt}};
}

// German appears twice with different rates, so a language code does not identify an entry; its
// position does. An entry without a rate leaves the VAT decision to _setLanguage. The list is
// static, so references to it stay valid across a wait.
const std::vector<QuoteSettings::LanguageEntry> &QuoteSettings::languageEntries() {
    static const std::vector<LanguageEntry> entries{
        {Lang::sq, std::nullopt, std::nullopt},   {Lang::de, 19, kSettingsGermany},
        {Lang::de, 8.1, kSettingsSwitzerland},    {Lang::it, 22, kSettingsItaly},
        {Lang::fr, 8.1, kSettingsSwitzerland},    {Lang::en, std::nullopt, std::nullopt},
        {Lang::sr, std::nullopt, std::nullopt}};
    return entries;
}

// The rate is tested first, so the choice without a country gets its own text and not a percentage
// with an empty name.
QString QuoteSettings::vatChoiceLabel(const S &s, const VatChoice &choice) {
    if (choice.rate <= 0) return settingsNoVat(s);
    return pct(choice.rate) + QStringLiteral("% · ") + choice.country.value_or(QString());
}

// Country and rate are added only where the entry sets a rate, which is what tells the two German
// entries apart in the menu.
QString QuoteSettings::languageEntryLabel(const S &s, const LanguageEntry &entry) {
    if (!entry.rate.has_value()) return entry.lang.label();
    return entry.lang.label() + QStringLiteral(" · ") + entry.country.value_or(QString()) + QStringLiteral(" · ") +
           s.vat() + u' ' + pct(*entry.rate) + u'%';
}

// The dialog can end in two ways that both deliver a rate: a choice closes it at once with its own
// value, Save closes it with the value of the field. Dismissing it delivers nothing and leaves the
// quote alone.
QCoro::Task<> QuoteSettings::_editVat() {
    if (!_state || !_state->quote().has_value()) co_return;
    QPointer<QuoteSettings> self(this);
    QWidget *screen = _state->screen();
    const S s = stringsOf(screen);
    const double stored = _state->quote()->vatRate;
    // A quote without VAT opens the field at the company's rate, not at 0. With a stored 0 and a
    // company rate of 18 the field shows 18, and Save without typing turns VAT on at 18.
    const double start = stored > 0 ? stored : _state->defaultVatRate();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *chips = new SettingsFlowBox;
    chips->setObjectName(QStringLiteral("vatChoices"));
    auto *flow = new VWrapLayout(kSettingsChipSpacing, kSettingsChipSpacing, VWrapLayout::Alignment::start, chips);
    int index = 0;
    for (const VatChoice &choice : vatChoices(_state->defaultVatRate())) {
        auto *chip = new VButton({.label = vatChoiceLabel(s, choice), .kind = VButtonKind::secondary, .height = 32});
        // Copied out because choice refers to an element of a temporary list that is gone once the
        // loop ends, while the button may be pressed much later.
        const double rate = choice.rate;
        chip->setOnPressed([chip, rate] { popVDialog(chip, rate); });
        chip->setObjectName(QStringLiteral("vatChoice-%1").arg(index++));
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    // The value the field last reported; Save closes with it.
    auto pending = std::make_shared<double>(start);
    // The callback is made before the field exists, so it gets a shared slot that is filled after
    // construction. The guarded pointer in it turns null when the field is deleted, and the Save
    // handler uses the same slot.
    auto fieldRef = std::make_shared<QPointer<MmField>>();
    auto *field = new MmField({.decimals = 1,
                               .value = start,
                               .onChanged =
                                   [pending, fieldRef](double value) {
                                       *pending = value;
                                       // While the slot is still empty a report only updates
                                       // pending.
                                       if (*fieldRef) (*fieldRef)->setValue(value);
                                   },
                               .label = s.vat(),
                               .min = 0,
                               .max = kSettingsVatMax,
                               .suffix = QStringLiteral("%"),
                               .width = kSettingsVatFieldWidth});
    field->setObjectName(QStringLiteral("vatField"));
    *fieldRef = field;
    column->addWidget(field, 0, Qt::AlignLeft);
    auto *save = new VButton({.label = s.save(), .kind = VButtonKind::accent});
    save->setObjectName(QStringLiteral("vatSave"));
    save->setOnPressed([save, fieldRef, pending] {
        if (*fieldRef) {
            // The field hands over what is still typed when it loses the focus; a window without
            // the keyboard tells no loss of focus, so the text is also committed explicitly.
            (*fieldRef)->editor()->clearFocus();
            (*fieldRef)->commitTyped();
        }
        QPointer<VButton> button(save);
        // Closing waits for the next turn of the event loop and reads pending only then, so a
        // value reported by the commit above is the one delivered. The button is the timer's
        // context, so nothing fires once it has been deleted.
        QTimer::singleShot(0, save, [button, pending] {
            if (button) popVDialog(button.data(), *pending);
        });
    });
    const QString title = s.t(QStringLiteral("TVSH e ofertës"), QStringLiteral("Quote VAT"), QStringLiteral("PDV ponude"));
    std::vector<QWidget *> actions{save};
    const std::optional<double> chosen = co_await showVDialog<double>(screen, body, title, std::move(actions));
    // The wait may have outlived this object, the page state or the loaded quote, so all are
    // checked again, with self first because _state is a member.
    if (!self || !_state || !chosen.has_value() || !_state->quote().has_value()) co_return;
    const double rate = *chosen;
    // Rates are doubles and are compared with a tolerance; choosing the rate the quote already has
    // writes nothing.
    if (std::abs(rate - _state->quote()->vatRate) < kVatTolerance) co_return;
    const Repo repo = _state->repo();
    const QString id = _state->quoteId();
    const QString done =
        rate > 0 ? s.t(QStringLiteral("TVSH "), QStringLiteral("VAT "), QStringLiteral("PDV ")) + pct(rate) + QStringLiteral("%.")
                 : s.t(QStringLiteral("Oferta pa TVSH."), QStringLiteral("Quote without VAT."), QStringLiteral("Ponuda bez PDV."));
    QuoteEditorPageState::Action store = [repo, id, rate] { return repo.updateQuote(id, Json{{"vat_rate", rate}}); };
    co_await _state->_run(std::move(store), done);
}

// Each menu entry carries its position in languageEntries as text, and the picked text is turned
// back into that position.
QCoro::Task<> QuoteSettings::openLanguageMenu(QWidget *anchor) {
    if (!_state) co_return;
    QPointer<QuoteSettings> self(this);
    const S s = stringsOf(_state->screen());
    std::vector<ItemMenuEntry> entries;
    const auto &all = languageEntries();
    for (std::size_t i = 0; i < all.size(); ++i) {
        entries.push_back({.value = QString::number(i), .label = languageEntryLabel(s, all[i])});
    }
    const std::optional<QString> picked = co_await showItemMenu(anchor, std::move(entries));
    if (!self || !picked.has_value()) co_return;
    bool ok = false;
    const int index = picked->toInt(&ok);
    // Text that is not a number, or a number outside the list, ends the method without a change.
    if (!ok || index < 0 || index >= static_cast<int>(all.size())) co_return;
    co_await _setLanguage(all[static_cast<std::size_t>(index)]);
}

// The entry is taken by value, so the coroutine owns its copy across the wait at the end. Text,
// language and VAT changes are collected in one update, so they are sent to the repository
// together.
QCoro::Task<> QuoteSettings::_setLanguage(LanguageEntry entry) {
    if (!_state || !_state->quote().has_value()) co_return;
    // A reference into the state, read only before the wait below; do not use it after _run.
    const QuoteRow &quote = *_state->quote();
    const QString oldCode = QString::fromStdString(quote.language);
    const QString newCode = entry.lang.code();
    // Going from German at 19 to Swiss German at 8.1 keeps the code but changes the rate by 10.9,
    // so it goes on. An entry without a rate ends here whenever the code is the same, whatever VAT
    // the quote has.
    if (oldCode == newCode && (!entry.rate.has_value() || std::abs(*entry.rate - quote.vatRate) < kVatTolerance)) {
        co_return;
    }

    Json values{{"language", newCode.toStdString()}};
    const std::optional<CompanyInfo> &profile = _state->companyProfile();
    // A text still equal to the old language's standard (or empty) becomes the new language's
    // standard; a text the user wrote stays.
    const auto swap = [&](const char *key, const char *column, const std::optional<std::string> &text) {
        // Without a company profile, or without a standard text in the new language, the quote
        // keeps its present text.
        if (!profile.has_value()) return;
        const std::optional<std::string> fresh = profile->quoteText(newCode.toStdString(), key);
        if (!fresh.has_value()) return;
        // Both sides are trimmed for the comparison, so stray blanks or line ends do not make a
        // standard text look like one the user wrote. The new text is stored untrimmed.
        const QString current = QString::fromStdString(text.value_or(std::string())).trimmed();
        const std::optional<std::string> old = profile->quoteText(oldCode.toStdString(), key);
        if (current.isEmpty() || (old.has_value() && current == QString::fromStdString(*old).trimmed())) {
            values[column] = *fresh;
        }
    };
    // The key in the profile and the column of the quote differ for the second text: "terms" is
    // stored in "notes".
    swap("intro", "intro_text", quote.introText);
    swap("terms", "notes", quote.notes);
    // An entry with a rate sets it. Without one, leaving German, Italian or French brings back the
    // company's rate, but only if the quote had VAT: 19 becomes the default, 0 stays 0. Between
    // the other languages, such as Albanian to English, the rate is not touched.
    if (entry.rate.has_value()) {
        values["vat_rate"] = *entry.rate;
    } else if (settingsForeignMarket(oldCode)) {
        values["vat_rate"] = quote.vatRate > 0 ? _state->defaultVatRate() : 0.0;
    }
    // Stays empty when the entry has no rate, so _run gets a message only for entries that set the
    // VAT.
    std::optional<QString> done;
    if (entry.rate.has_value()) {
        const S s = stringsOf(_state->screen());
        const QString rate = pct(*entry.rate);
        const QString name = entry.lang.label();
        done = s.t(QStringLiteral("Oferta në ") + name + QStringLiteral(", me TVSH ") + rate + QStringLiteral("% (") +
                       entry.country.value_or(QString()) + QStringLiteral(")."),
                   QStringLiteral("Quote in ") + name + QStringLiteral(", with ") + rate + QStringLiteral("% VAT."),
                   QStringLiteral("Ponuda na ") + name + QStringLiteral(", sa PDV ") + rate + QStringLiteral("%."));
    }
    const Repo repo = _state->repo();
    const QString id = _state->quoteId();
    QuoteEditorPageState::Action store = [repo, id, values] { return repo.updateQuote(id, values); };
    co_await _state->_run(std::move(store), done);
}

// Shows one tile per design with the current one marked, and stores the name of the chosen design.
// The dialog returns a position in QuoteTemplates::all, so tiles must be created in the order of
// that list.
QCoro::Task<> QuoteSettings::_pickTemplate() {
    if (!_state || !_state->quote().has_value()) co_return;
    QPointer<QuoteSettings> self(this);
    QWidget *screen = _state->screen();
    const S s = stringsOf(screen);
    const QuoteTemplate current = QuoteTemplates::of(_state->quote()->templateName);
    auto *body = new SettingsFlowBox;
    body->setObjectName(QStringLiteral("templateTiles"));
    auto *flow = new VWrapLayout(kSettingsTileSpacing, kSettingsTileSpacing, VWrapLayout::Alignment::start, body);
    flow->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const QuoteTemplate design : QuoteTemplates::all) {
        auto *tile = new TemplateTile(design, design == current, {});
        // The position is captured before the next line increases it, so each tile closes the
        // dialog with its own index.
        tile->setOnClick([tile, index] { popVDialog(tile, index); });
        tile->setObjectName(QStringLiteral("templateTile-%1").arg(index++));
        flow->addWidget(tile);
    }
    const QString title = s.t(QStringLiteral("Zgjidhni dizajnin e ofertës"), QStringLiteral("Choose the quote design"),
                              QStringLiteral("Izaberite dizajn ponude"));
    const std::optional<int> chosen = co_await showVDialog<int>(screen, body, title);
    // The range check guards the lookup in the list below; a dismissed dialog ends here as well.
    if (!self || !_state || !chosen.has_value() || *chosen < 0 || *chosen >= static_cast<int>(QuoteTemplates::all.size())) {
        co_return;
    }
    const QuoteTemplate design = QuoteTemplates::all[static_cast<std::size_t>(*chosen)];
    if (design == current) co_return;
    const Repo repo = _state->repo();
    const QString id = _state->quoteId();
    // An owned string, so the action can hold the name by value.
    const std::string name(QuoteTemplates::name(design));
    QuoteEditorPageState::Action store = [repo, id, name] { return repo.updateQuote(id, Json{{"template", name}}); };
    co_await _state->_run(std::move(store));
}

// Tells three outcomes apart: a dismissed picker changes nothing, a picked customer stores the id,
// and a confirmed pick without a customer clears the link. Only the quote id is needed, so the
// loaded quote is not checked.
QCoro::Task<> QuoteSettings::_changeCustomer() {
    if (!_state) co_return;
    QPointer<QuoteSettings> self(this);
    const Repo repo = _state->repo();
    const CustomerPick pick = co_await pickCustomer(_state->screen(), repo);
    if (!self || !_state || pick.isDismissed()) co_return;
    // A default Json is null, which is sent as the value of customer_id; leaving the key out would
    // not ask for any change.
    const Json customer = pick.customer() != nullptr ? Json(pick.customer()->id) : Json();
    const QString id = _state->quoteId();
    QuoteEditorPageState::Action store = [repo, id, customer] {
        return repo.updateQuote(id, Json{{"customer_id", customer}});
    };
    co_await _state->_run(std::move(store));
}

// Stores the quote's intro and notes as the company's standard texts for the language of the
// quote, the ones _setLanguage later compares with. A missing text is saved as an empty one.
QCoro::Task<> QuoteSettings::_saveStandardTexts() {
    if (!_state || !_state->quote().has_value()) co_return;
    const QuoteRow &quote = *_state->quote();
    const S s = stringsOf(_state->screen());
    const QString code = QString::fromStdString(quote.language);
    const QString intro = QString::fromStdString(quote.introText.value_or(std::string()));
    const QString terms = QString::fromStdString(quote.notes.value_or(std::string()));
    const QString name = Lang::fromCode(code).label();
    const QString done =
        s.t(QStringLiteral("U ruajtën si tekste standarde për ofertat në ") + name + u'.',
            QStringLiteral("Saved as the standard texts for quotes in ") + name + u'.',
            QStringLiteral("Sačuvano kao standardni tekst za ponude na jeziku ") + name + u'.');
    const Repo repo = _state->repo();
    // Guarded because the page may close while the texts are being saved; the save still completes
    // and only the reload is skipped.
    QPointer<QuoteEditorPageState> state = _state;
    // This lambda is itself a coroutine, and its captures live in the lambda object, not in the
    // coroutine frame. Whoever runs the action must keep that object alive until the task has
    // finished.
    QuoteEditorPageState::Action store = [repo, code, intro, terms, state]() -> QCoro::Task<> {
        // Saving comes first, as a reload before it would fetch the old texts and the next switch
        // would take the new standard for the user's own words.
        co_await repo.saveQuoteTexts(code, intro, terms);
        // The next language switch compares with the texts just stored.
        if (state) co_await state->reloadCompany();
    };
    co_await _state->_run(std::move(store), done);
}

} // namespace tesmaro
