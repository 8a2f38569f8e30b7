/*
 * Shows the company's details on the catalogue page and runs the form that changes them.
 * CompanyTab::build loads a CompanyInfo through a Loader and hands it to coDetails, which lays out
 * the lines, the edit button for those who may manage, and the brand images. The button passes a
 * copy of that CompanyInfo to CompanyTab::edit, which fills the form, waits for the answer, turns
 * it into JSON with companyValues and gives the save to the page. The page is held through a
 * QPointer and checked again after the wait, because it can be destroyed while the form is open.
 */
#include "features/catalog/company_tab.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/catalog/brand_assets.h"
#include "features/catalog/catalog_hint.h"
#include "features/catalog/catalog_page.h"
#include "features/catalog/form_json.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/overline.h"
#include "shared/show_form.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

constexpr int kCoPanelPadding = 16;
constexpr int kCoLineGap = 10;
constexpr int kCoBlockGap = 16;
// Must stay equal to one of the values in coBrandChoices: edit preselects it when no colour is
// stored, and a select can show it as chosen only if it is among the options. companyValues also
// falls back to it.
const char *const kCoDefaultBrand = "#E4521B";

QString coText(const std::optional<std::string> &text) { return text ? QString::fromStdString(*text) : QString(); }

// Reads one text of a bank account, trimmed. A missing key, a JSON null or a value that is not a
// string gives an empty text, so callers need a single isEmpty test.
QString coField(const Json &account, const char *key) {
    const auto found = account.find(key);
    return found != account.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()).trimmed()
                                                        : QString();
}

// The label has a fixed width so that the values of separate lines start at the same x, although
// each line has its own layout. The returned widget has no parent yet; the layout it is added to
// gives it one.
QWidget *coLine(const QString &label, const QString &value) {
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *name = new VLabel(label, VText::bodyS, &VColors::textMuted);
    name->setFixedWidth(CompanyTab::kLabelWidth);
    row->addWidget(name, 0, Qt::AlignTop);
    // Blank means empty after trimming, so a value of spaces also gets the muted dash instead of
    // an invisible line.
    const bool missing = value.trimmed().isEmpty();
    auto *shown = new VLabel(missing ? QStringLiteral("–") : value, VText::body,
                             missing ? VColorRef(&VColors::textMuted) : VColorRef(&VColors::text));
    // The value label has the same object name in each line, so a lookup has to start from the
    // line's own name, such as "detail-3".
    shown->setObjectName(QStringLiteral("value"));
    row->addWidget(shown, 1);
    return line;
}

// Pairs of stored value and shown label. The hex value is what gets saved and compared, so it does
// not depend on the language; edit relies on the leading '#' when it compares digits.
std::vector<std::pair<QString, QString>> coBrandChoices(const S &s) {
    // The order is Albanian, English, Serbian, as in the other calls of s.t. The lambda keeps a
    // reference to s, so it must not outlive this call.
    const auto t = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };
    return {{QStringLiteral("#E4521B"), t("Portokalli", "Orange", "Narandžasta")},
            {QStringLiteral("#1F5FA8"), t("Blu", "Blue", "Plava")},
            {QStringLiteral("#0F3D5E"), t("Blu e errët", "Navy", "Tamnoplava")},
            {QStringLiteral("#1F6B45"), t("Gjelbër", "Green", "Zelena")},
            {QStringLiteral("#B3261E"), t("Kuqe", "Red", "Crvena")},
            {QStringLiteral("#6B4E9B"), t("Vjollcë", "Purple", "Ljubičasta")},
            {QStringLiteral("#8A6A2F"), t("Ari", "Gold", "Zlatna")},
            {QStringLiteral("#17181A"), t("Grafit", "Graphite", "Grafit")}};
}

// Builds the view afresh from one loaded CompanyInfo. Widgets added to the layouts become children
// of view or panel, so deleting the returned widget frees them too.
QWidget *coDetails(CatalogPage *page, const CompanyInfo &info) {
    const S s = StringsX::s(page);
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("companyDetails"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CatalogHint(s.t(QStringLiteral("Këto të dhëna dalin në çdo ofertë dhe faturë PDF."),
                                          QStringLiteral("These details appear on every quote and invoice PDF."),
                                          QStringLiteral("Ovi podaci se prikazuju na svakoj ponudi i fakturi."))));
    column->addSpacing(kCoBlockGap);

    auto *panel = new VCard(10, &VColors::panel);
    panel->setObjectName(QStringLiteral("companyPanel"));
    auto *lines = new QVBoxLayout(panel);
    lines->setContentsMargins(kCoPanelPadding, kCoPanelPadding, kCoPanelPadding, kCoPanelPadding);
    lines->setSpacing(kCoLineGap);
    // Blank parts are left out before joining, so a company with only a city shows "Prizren" and
    // not ", Prizren".
    QStringList place;
    if (!coText(info.address).trimmed().isEmpty()) place << coText(info.address);
    if (!coText(info.city).trimmed().isEmpty()) place << coText(info.city);
    // The order here is the order on screen. The VAT rate is rounded to a whole percent for
    // display, so 7.7 reads 8%, while the form in edit starts from the unrounded rate.
    const std::vector<std::pair<QString, QString>> details{
        {s.companyName(), QString::fromStdString(info.name)},
        {s.legalName(), coText(info.legalName)},
        {s.businessNo(), coText(info.businessNo)},
        {s.vatNo(), coText(info.vatNo)},
        {s.address(), place.join(QStringLiteral(", "))},
        {s.phone(), coText(info.phone)},
        {s.email(), coText(info.email)},
        {s.bankAccount(), CompanyTab::bankLine(info)},
        {s.vat(), QString::number(static_cast<long long>(std::round(info.vatRate))) + QLatin1Char('%')},
        {s.quoteTerms(), coText(info.quoteTerms)},
    };
    int index = 0;
    for (const auto &[label, value] : details) {
        QWidget *line = coLine(label, value);
        // Names follow the position, from detail-0 for the company name to detail-9 for the quote
        // terms; inserting a line renumbers those after it.
        line->setObjectName(QStringLiteral("detail-%1").arg(index++));
        lines->addWidget(line);
    }
    // Without the right to manage there is no button at all, and BrandAssets below gets the same
    // flag.
    if (page->canManage()) {
        QPointer<CatalogPage> self(page);
        // The handler owns a copy of info, since the reference given to this function need not
        // live until the click. The task from edit is not awaited: a QCoro task starts at once and
        // carries on after its handle is dropped.
        auto *edit = new VButton({.label = s.edit(),
                                  .onPressed = [self, info] { CompanyTab::edit(self, info); },
                                  .kind = VButtonKind::primary,
                                  .icon = VIcon(QStringLiteral(R"(<path d="M4 20h4L19 9l-4-4L4 16v4z"/><path d="M13.5 6.5l4 4"/>)"))});
        edit->setObjectName(QStringLiteral("editCompany"));
        lines->addSpacing(4);
        lines->addWidget(edit, 0, Qt::AlignLeft);
    }
    column->addWidget(panel);
    column->addSpacing(24);
    column->addWidget(new Overline(
        s.t(QStringLiteral("Logoja, nënshkrimi dhe vula"), QStringLiteral("Logo, signature and stamp"), QStringLiteral("Logo, potpis i pečat"))));
    column->addSpacing(12);
    column->addWidget(new BrandAssets(page->repo(), page->canManage()));
    return view;
}

} // namespace

// Gives "Bank · IBAN" when both texts are there, and the one that exists without a separator when
// the other is blank. A first entry that is not a JSON object counts as no account.
QString CompanyTab::bankLine(const CompanyInfo &info) {
    if (info.bankAccounts.empty() || !info.bankAccounts.front().is_object()) return {};
    QStringList parts;
    for (const char *key : {"bank", "iban"}) {
        const QString part = coField(info.bankAccounts.front(), key);
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

// Combines the form with the stored record: most columns come from the form alone, while the later
// bank accounts and, if need be, the brand colour come from stored.
Json CompanyTab::companyValues(const QVariantMap &form, const CompanyInfo &stored) {
    Json accounts = Json::array();
    const QString iban = FormJson::text(form, QStringLiteral("iban")).trimmed();
    // The IBAN decides whether the first account exists; a bank name without one is not saved.
    // With an IBAN and a blank bank name, the account is written with a null bank.
    if (!iban.isEmpty()) {
        accounts.push_back(Json{{"bank", FormJson::textOrNull(form, QStringLiteral("bank"))}, {"iban", iban.toStdString()}});
    }
    // Starts at 1 because entry 0 is the account the form stands for. With stored accounts A and B
    // and an empty IBAN the result is just B, which then becomes the one shown and edited.
    for (std::size_t i = 1; i < stored.bankAccounts.size(); ++i) accounts.push_back(stored.bankAccounts[i]);
    const QString brand = FormJson::text(form, QStringLiteral("brand_color"));
    Json values{{"name", FormJson::text(form, QStringLiteral("name")).toStdString()}};
    // Blank texts become null, so emptying a field clears its column instead of storing an empty
    // text. The name is left out of this loop because the form requires it.
    for (const char *key : {"legal_name", "business_no", "vat_no", "address", "city", "phone", "email"}) {
        values[key] = FormJson::textOrNull(form, QString::fromUtf8(key));
    }
    // The fallback covers a blank or unreadable rate only: a typed 0 is a number and stays 0.
    values["vat_rate"] = FormJson::number(form, QStringLiteral("vat_rate")).value_or(18);
    values["quote_terms"] = FormJson::textOrNull(form, QStringLiteral("quote_terms"));
    // The form's choice comes first, then the stored colour, then the default. The middle step
    // keeps a colour that the form could not show among its choices and so returned empty.
    values["brand_color"] = !brand.isEmpty()                                         ? brand.toStdString()
                            : stored.brandColor && !stored.brandColor->empty() ? *stored.brandColor
                                                                               : std::string(kCoDefaultBrand);
    values["bank_accounts"] = std::move(accounts);
    return values;
}

// The load captures the repo by value and so does not touch the page, which may be gone by the
// time it runs.
QWidget *CompanyTab::build(CatalogPage *page, QString key) {
    const Repo repo = page->repo();
    QPointer<CatalogPage> self(page);
    auto *loader = new Loader<CompanyInfo>([repo]() { return repo.company(); },
                                           [self](QWidget *, const CompanyInfo &info, std::function<void()>) -> QWidget * {
                                               // The builder has to return a widget, so a vanished
                                               // page gives an empty one instead of a null pointer.
                                               return self ? coDetails(self, info) : new QWidget;
                                           },
                                           key);
    loader->setObjectName(QStringLiteral("companyTab"));
    return loader;
}

// The parameters are taken by value because a coroutine keeps its parameters in its frame:
// references could dangle once it is suspended at the form.
QCoro::Task<> CompanyTab::edit(QPointer<CatalogPage> page, CompanyInfo info) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    std::vector<F> fields{
        {.key = QStringLiteral("name"), .label = s.companyName(), .required = true},
        {.key = QStringLiteral("legal_name"), .label = s.legalName()},
        {.key = QStringLiteral("business_no"), .label = s.businessNo(), .half = true},
        {.key = QStringLiteral("vat_no"), .label = s.vatNo(), .half = true},
        {.key = QStringLiteral("address"), .label = s.address(), .half = true},
        {.key = QStringLiteral("city"), .label = s.city(), .half = true},
        {.key = QStringLiteral("phone"), .label = s.phone(), .half = true},
        {.key = QStringLiteral("email"), .label = s.email(), .half = true},
        {.key = QStringLiteral("bank"), .label = s.t(QStringLiteral("Banka"), QStringLiteral("Bank"), QStringLiteral("Banka")),
         .half = true},
        {.key = QStringLiteral("iban"), .label = QStringLiteral("IBAN"), .half = true},
        {.key = QStringLiteral("vat_rate"), .label = s.vat(), .kind = FKind::number, .suffix = QStringLiteral("%"), .half = true},
        {.key = QStringLiteral("brand_color"),
         .label = s.t(QStringLiteral("Ngjyra e markës (në oferta)"), QStringLiteral("Brand colour (on quotes)"),
                      QStringLiteral("Boja brenda (na ponudama)")),
         .kind = FKind::select, .options = coBrandChoices(s), .half = true},
        {.key = QStringLiteral("quote_terms"), .label = s.quoteTerms(), .kind = FKind::multiline,
         .hint = s.t(QStringLiteral("P.sh. Afati i prodhimit 15 ditë pune. Paradhënie 40%."),
                     QStringLiteral("E.g. Production time 15 working days. 40% deposit."),
                     QStringLiteral("Npr. Rok proizvodnje 15 radnih dana. Avans 40%."))},
    };
    // Absent texts start as empty fields. The brand colour starts at the default and is
    // overwritten below when one is stored.
    QVariantMap initial{{QStringLiteral("name"), QString::fromStdString(info.name)},
                        {QStringLiteral("legal_name"), coText(info.legalName)},
                        {QStringLiteral("business_no"), coText(info.businessNo)},
                        {QStringLiteral("vat_no"), coText(info.vatNo)},
                        {QStringLiteral("address"), coText(info.address)},
                        {QStringLiteral("city"), coText(info.city)},
                        {QStringLiteral("phone"), coText(info.phone)},
                        {QStringLiteral("email"), coText(info.email)},
                        {QStringLiteral("vat_rate"), info.vatRate},
                        {QStringLiteral("quote_terms"), coText(info.quoteTerms)},
                        {QStringLiteral("brand_color"), QString::fromUtf8(kCoDefaultBrand)}};
    // The same test as in bankLine, so the form starts from the account that the details show.
    // Otherwise both fields start without a value.
    if (!info.bankAccounts.empty() && info.bankAccounts.front().is_object()) {
        initial[QStringLiteral("bank")] = coField(info.bankAccounts.front(), "bank");
        initial[QStringLiteral("iban")] = coField(info.bankAccounts.front(), "iban");
    }
    if (info.brandColor && !QString::fromStdString(*info.brandColor).trimmed().isEmpty()) {
        // A stored colour outside the choices shows none chosen and is saved back as it is: the
        // form must not turn a company's own colour into orange.
        const QString stored = QString::fromStdString(*info.brandColor);
        initial[QStringLiteral("brand_color")] = stored;
        // Makes the comparison indifferent to the '#', outer spaces and letter case. A stored "
        // 1f5fa8" becomes "1f5fa8", matches "#1F5FA8" and is replaced by that exact spelling,
        // which the select needs to mark the choice.
        const QString digits = stored.trimmed().startsWith(QLatin1Char('#')) ? stored.trimmed().mid(1) : stored.trimmed();
        for (const auto &[value, label] : coBrandChoices(s)) {
            if (value.mid(1).compare(digits, Qt::CaseInsensitive) == 0) initial[QStringLiteral("brand_color")] = value;
        }
    }
    FormOptions options = catalogFormOptions(initial, false);
    const std::optional<QVariantMap> form = co_await showForm(page, std::move(fields), s.companySettings(), std::move(options));
    // No form means that it was closed without saving. The page is tested again because it may
    // have been destroyed during the wait, and page->repo() below would then go through null.
    if (!form || !page) co_return;
    const Repo repo = page->repo();
    const Json values = companyValues(*form, info);
    // The action holds its own repo and values. A lambda coroutine reads captures from the
    // closure, not from its frame, so the closure has to stay alive until the task ends.
    CatalogPage::Action action = [repo, values]() -> QCoro::Task<> { co_await repo.saveCompany(values); };
    co_await page->save(std::move(action));
}

} // namespace tesmaro
