/*
 * Shows the norm rules as a table and edits one of them in a form. The table runs every rule's
 * formula on one fixed sample window, so a reader sees a quantity beside the formula. The editor
 * collects article, opening, formula and system, has the formula checked before the form is
 * accepted, and hands the page a function that turns the form into a delete, an insert or an
 * update. Table, example and check share the sample's variables, which are computed once and never
 * changed afterwards. N stands apart from them, because its value depends on the opening of the
 * rule at hand.
 */
#include "features/catalog/norms_tab.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "engine/construction.h"
#include "engine/design.h"
#include "engine/formula.h"
#include "features/catalog/catalog_hint.h"
#include "features/catalog/catalog_rows.h"
#include "features/catalog/catalog_page.h"
#include "features/catalog/form_json.h"
#include "l10n/strings_scope.h"
#include "shared/show_form.h"
#include "shared/v_label.h"
#include "shared/v_table.h"

#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

constexpr int kNormHintToTable = 12;

QString normText(const std::string &text) { return QString::fromStdString(text); }

} // namespace

// The empty key stands for a rule without an opening, so a missing value can be looked up like the
// others once it has been read as "". The editor offers this same list, which means that a key
// dropped here would leave rules already stored with it without a label in the "When" column.
std::vector<std::pair<QString, QString>> NormsTab::openings(const S &s) {
    return {
        {QString(), s.t(QStringLiteral("Çdo produkt"), QStringLiteral("Every product"), QStringLiteral("Svaki proizvod"))},
        {QStringLiteral("tilt_turn"), s.t(QStringLiteral("Për çdo krah hap-kip"), QStringLiteral("Per tilt-turn sash"),
                                          QStringLiteral("Po okretno-nagibnom krilu"))},
        {QStringLiteral("turn"), s.t(QStringLiteral("Për çdo krah me hapje"), QStringLiteral("Per turn sash"),
                                     QStringLiteral("Po okretnom krilu"))},
        {QStringLiteral("tilt"),
         s.t(QStringLiteral("Për çdo krah kip"), QStringLiteral("Per tilt sash"), QStringLiteral("Po nagibnom krilu"))},
        {QStringLiteral("sliding"), s.t(QStringLiteral("Për çdo krah rrëshqitës"), QStringLiteral("Per sliding sash"),
                                        QStringLiteral("Po kliznom krilu"))},
        {QStringLiteral("door"),
         s.t(QStringLiteral("Për çdo krah dere"), QStringLiteral("Per door leaf"), QStringLiteral("Po krilu vrata"))},
    };
}

// The lambda runs on the first call only and its result lives until the program ends, so callers
// may keep the reference. The variables are copied into a map by name because that is the form in
// which a formula is evaluated. A caller that needs another value, as example does for N, has to
// work on its own copy.
const std::map<std::string, double> &NormsTab::sampleVariables() {
    static const std::map<std::string, double> variables = [] {
        const Design design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
        const Construction sample = Construction::of(design, SystemGeometry());
        const VariableMap variables = sample.variables(1);
        std::map<std::string, double> out;
        for (const Variable &v : variables.entries()) out[v.name] = v.value;
        return out;
    }();
    return variables;
}

// Only the names of the sample are taken over, so a variable that the construction gains becomes
// usable in formulas without a change here. N is inserted by hand because example sets its value
// for the rule at hand.
const std::set<std::string> &NormsTab::knownNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (const auto &[name, value] : sampleVariables()) out.insert(name);
        out.insert("N");
        return out;
    }();
    return names;
}

// Evaluates the formula on a copy of the sample's variables with N added. With W 1300, H 1400 and
// S 2, "2*(W+H)/1000 + S" gives 2 * 2700 / 1000 + 2 = 7.4.
QString NormsTab::example(const CatalogNorm &norm) {
    std::map<std::string, double> variables = sampleVariables();
    const std::string opening = norm.opening.value_or("");
    // Both sashes of the sample are tilt-and-turn, so N is 2 for that opening. The sample has no
    // sash of the other openings, and 1 is used there so that the example shows what a single sash
    // takes: "N*3" gives 6 for "tilt_turn" and 3 for "door". A rule for every product counts no
    // sashes and gets 0.
    variables["N"] = opening.empty() ? 0 : opening == "tilt_turn" ? 2 : 1;
    try {
        const double value = Formula::parse(norm.qtyFormula)->eval(variables);
        // An infinite or NaN result raises no exception, so it is tested separately and shown with
        // the same mark as a failed evaluation.
        if (!std::isfinite(value)) return QStringLiteral("!");
        return qtyText(value);
    } catch (const std::exception &) {
        // One formula that cannot be parsed or evaluated marks its own row only. Letting the
        // exception out would stop build before the table exists.
        return QStringLiteral("!");
    }
}

// Works in two steps, and the first must come first: the formula is validated against the known
// names, and only a formula that passes is parsed again to see which variables it uses. Both
// refusals start with the same translated prefix, followed by the reason.
std::optional<QString> NormsTab::check(const S &s, const QVariantMap &form) {
    const std::string formula = FormJson::text(form, QStringLiteral("qty_formula")).toStdString();
    const QString prefix =
        s.t(QStringLiteral("Formula ka gabim"), QStringLiteral("The formula has an error"), QStringLiteral("Formula ima grešku")) +
        QStringLiteral(": ");
    // N is among the known names, so a formula with N passes this step whatever the opening is.
    // The rule that ties N to an opening is enforced further down.
    if (const auto message = Formula::validate(formula, knownNames())) return prefix + QString::fromStdString(*message);
    // N counts the sashes of the rule's opening type: a rule for every product has none to count.
    const auto &used = Formula::parse(formula)->variables();
    const bool usesN = std::find(used.begin(), used.end(), "N") != used.end();
    // "N*2" is refused while the opening is empty and accepted once "turn" or another opening is
    // chosen. A formula without N passes with either.
    if (usesN && FormJson::text(form, QStringLiteral("opening")).isEmpty()) {
        return prefix + s.t(QStringLiteral("N përdoret vetëm kur zgjidhet se kur zbatohet (lloji i krahut)."),
                            QStringLiteral("N can only be used when the rule applies per sash of one type."),
                            QStringLiteral("N se koristi samo kada pravilo važi po krilu jednog tipa."),
                            QStringLiteral("N ist nur erlaubt, wenn die Regel je Flügel einer Art gilt."),
                            QStringLiteral("N si usa solo quando la regola vale per anta di un tipo."),
                            QStringLiteral("N ne s'utilise que si la règle s'applique par vantail d'un type."));
    }
    return std::nullopt;
}

// Builds the whole tab from the catalogue the page holds at this moment: the hint, then one table
// row for each norm. Nothing here follows later changes, so a changed catalogue shows only after
// build is called again.
QWidget *NormsTab::build(CatalogPage *page) {
    const S s = StringsX::s(page);
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("normsTab"));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CatalogHint(s.t(
        QStringLiteral("Normativa tregon çfarë materiali harxhon një produkt. Profilet dhe xhami llogariten vetë nga vizatimi; këtu shtoni mekanizmat, gomat, vidat dhe punën. Variablat: W, H (mm) · P perimetri (m) · A sipërfaqja (m²) · S krahë · F fusha fikse · M mbajtëse · HN doreza · FL, SL, ML metra ramë, krah, mbajtëse · G m² xham · N krahë të llojit të zgjedhur."),
        QStringLiteral("Norms say what material one product uses. Profiles and glass come from the drawing; add hardware, gaskets, screws and labour here. Variables: W, H (mm) · P perimeter (m) · A area (m²) · S sashes · F fixed fields · M mullions · HN handles · FL, SL, ML metres of frame, sash, mullion · G m² glass · N sashes of the chosen type."),
        QStringLiteral("Normativ pokazuje koji materijal troši jedan proizvod. Profili i staklo se računaju iz crteža; ovde dodajte okove, gume, vijke i rad. Promenljive: W, H (mm) · P obim (m) · A površina (m²) · S krila · F fiksna polja · M prečke · HN ručke · FL, SL, ML metri rama, krila, prečke · G m² stakla · N krila izabranog tipa."))));
    column->addSpacing(kNormHintToTable);

    std::vector<VCol> columns{
        {.label = s.t(QStringLiteral("Artikulli"), QStringLiteral("Article"), QStringLiteral("Artikal")), .flex = 3},
        {.label = s.t(QStringLiteral("Formula"), QStringLiteral("Formula"), QStringLiteral("Formula")), .flex = 3},
        {.label = s.t(QStringLiteral("Kur"), QStringLiteral("When"), QStringLiteral("Kada")), .flex = 3},
        {.label = s.t(QStringLiteral("Shembull 1300×1400"), QStringLiteral("Example 1300×1400"), QStringLiteral("Primer 1300×1400")),
         .width = 150.0, .numeric = true},
    };
    // Fetched once before the loop, because openings translates and allocates its whole list on
    // every call.
    const auto labels = openings(s);
    std::vector<VTable::Row> rows;
    for (const CatalogNorm &norm : catalog->norms()) {
        const auto article = catalog->article(norm.articleId);
        // Stays empty when the stored opening matches none of the keys, so an unknown opening
        // shows as a blank rather than as its raw key.
        QString when;
        const QString opening = normText(norm.opening.value_or(""));
        for (const auto &[value, label] : labels) {
            if (value == opening) when = label;
        }
        // A rule bound to one system gets the name appended, as in "Per turn sash · " and then the
        // system's name. A rule without a system shows the opening alone, and so does one whose
        // system id is not found in the catalogue.
        if (norm.systemId) {
            for (const CatalogSystem &system : catalog->systemsRaw()) {
                if (system.id == *norm.systemId) {
                    when += QStringLiteral(" · ") + normText(system.name);
                    break;
                }
            }
        }
        // The unit is appended only when the article was found. A missing article therefore leaves
        // a bare number here and a dash in the name column, and the row can still be seen and
        // opened.
        QString yields = example(norm);
        if (article) yields += QLatin1Char(' ') + normText(article->unit);
        rows.push_back({CatalogRows::cell(article ? normText(article->name) : QStringLiteral("–"), VText::weight(VText::body, 500),
                                 &VColors::text),
                        CatalogRows::cell(normText(norm.qtyFormula), VText::numS, &VColors::accentInk),
                        CatalogRows::cell(when, VText::bodyS, &VColors::textSecondary),
                        CatalogRows::cell(yields, VText::numS, &VColors::text, true)});
    }
    // The rows were pushed one per norm in the order of catalog->norms(), the list passed beside
    // them. Skipping a norm in the loop above would shift rows against norms. The handler drops
    // the task that edit returns, since a QCoro task starts at once and runs on without its
    // handle, and the norm is copied into the coroutine's own parameter, so it doesn't depend on
    // the reference given to the handler.
    auto *table = CatalogRows::table(
        page, std::move(columns), std::move(rows), catalog->norms(),
        [](QPointer<CatalogPage> at, const CatalogNorm &norm) { edit(std::move(at), norm); }, QStringLiteral("normsTable"));
    column->addWidget(table);
    return tab;
}

// An empty norm means a new rule, otherwise the given one is edited. Both parameters are taken by
// value because they must live in the coroutine frame while the form is open.
QCoro::Task<> NormsTab::edit(QPointer<CatalogPage> page, std::optional<CatalogNorm> norm) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    // Holding the shared pointer keeps this catalogue alive for the whole edit, even if the page
    // takes up a newer one meanwhile.
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    const bool isNew = !norm.has_value();
    std::vector<std::pair<QString, QString>> articles;
    for (const CatalogArticle &article : catalog->articles()) {
        // Articles that belong to a system are left out, so a rule can be given only an article
        // with no system or an empty system id.
        if (article.systemId && !article.systemId->empty()) continue;
        articles.emplace_back(normText(article.id), normText(article.code) + QStringLiteral(" · ") + normText(article.name));
    }
    // The empty value comes first and means no restriction, matching the "" that a rule without a
    // system is read as further down.
    std::vector<std::pair<QString, QString>> systems{
        {QString(), s.t(QStringLiteral("Të gjitha sistemet"), QStringLiteral("All systems"), QStringLiteral("Svi sistemi"))}};
    for (const CatalogSystem &system : catalog->systemsRaw()) systems.emplace_back(normText(system.id), normText(system.name));
    std::vector<F> fields{
        {.key = QStringLiteral("article_id"),
         .label = s.t(QStringLiteral("Artikulli"), QStringLiteral("Article"), QStringLiteral("Artikal")),
         .kind = FKind::select, .options = articles, .required = true},
        {.key = QStringLiteral("opening"),
         .label = s.t(QStringLiteral("Kur zbatohet"), QStringLiteral("Applies"), QStringLiteral("Primena")),
         .kind = FKind::select, .options = openings(s)},
        {.key = QStringLiteral("qty_formula"),
         .label = s.t(QStringLiteral("Sasia (formula)"), QStringLiteral("Quantity (formula)"), QStringLiteral("Količina (formula)")),
         .required = true, .hint = QStringLiteral("2*(W+H)/1000 + S")},
        {.key = QStringLiteral("system_id"), .label = s.system(), .kind = FKind::select, .options = systems},
    };
    // A new rule starts with the two empty choices preselected, "Every product" and "All systems".
    // Article and formula have no start value, and both are required fields.
    QVariantMap initial{{QStringLiteral("opening"), QString()}, {QStringLiteral("system_id"), QString()}};
    QString title = s.t(QStringLiteral("Rregull i ri i normativës"), QStringLiteral("New norm rule"),
                        QStringLiteral("Novo pravilo normativa"));
    if (norm) {
        initial[QStringLiteral("article_id")] = normText(norm->articleId);
        initial[QStringLiteral("opening")] = normText(norm->opening.value_or(""));
        initial[QStringLiteral("qty_formula")] = normText(norm->qtyFormula);
        initial[QStringLiteral("system_id")] = normText(norm->systemId.value_or(""));
        const auto article = catalog->article(norm->articleId);
        // An existing rule is titled with its article's name. When the article is no longer in the
        // catalogue the title is empty.
        title = article ? normText(article->name) : QString();
    }
    FormOptions options = catalogFormOptions(initial, !isNew,
                           [s](const QVariantMap &values) { return check(s, values); });
    // The repo, the id and the sort number are copied out here so that the functions below need
    // neither the page nor the catalogue when they run.
    const Repo repo = page->repo();
    const QString id = norm ? normText(norm->id) : QString();
    // Taken from the number of rules present when the form opens: with 5 rules in the catalogue a
    // new one gets 5. It is used for an insert only.
    const int sort = static_cast<int>(catalog->norms().size());
    // Reads the form at once but writes nothing itself: the writing is left to the Action it
    // returns. The captures of that Action live in the function object and not in its coroutine
    // frame, so whoever runs it has to keep it alive until the task ends.
    CatalogPage::Change change = [repo, id, sort](const QVariantMap &form, const std::string &newId) -> CatalogPage::Action {
        // Tested before the other fields are read, because for a deletion their contents don't
        // matter.
        if (form.value(QStringLiteral("_delete")).toBool()) {
            return [repo, id]() -> QCoro::Task<> { co_await repo.remove(QStringLiteral("norms"), id); };
        }
        // Opening and system go through textOrNull because both are optional in a norm, and the
        // empty choice of the form stands for having none.
        Json values{{"article_id", FormJson::text(form, QStringLiteral("article_id")).toStdString()},
                    {"qty_formula", FormJson::text(form, QStringLiteral("qty_formula")).toStdString()},
                    {"opening", FormJson::textOrNull(form, QStringLiteral("opening"))},
                    {"system_id", FormJson::textOrNull(form, QStringLiteral("system_id"))}};
        // A non-empty newId is what marks an insert. On an update the values carry neither id nor
        // sort, so the rule keeps its place.
        if (!newId.empty()) {
            values["sort"] = sort;
            values["id"] = newId;
            return [repo, values]() -> QCoro::Task<> { (void)co_await repo.insert(QStringLiteral("norms"), values); };
        }
        return [repo, id, values]() -> QCoro::Task<> { co_await repo.update(QStringLiteral("norms"), id, values); };
    };
    // There is no suspension between the check of page at the top and this call, so the check
    // still holds here. After the await the page is not touched again.
    co_await page->editRow(std::move(fields), title, std::move(options), isNew, std::move(change));
}

} // namespace tesmaro
