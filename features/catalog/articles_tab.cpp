/*
 * Shows the catalogue's articles as a filtered table and edits one of them in a form. build()
 * turns the page's system filter into a list of indexes, sizes the money columns from their texts
 * and gives the painted table callbacks that share that list. A tapped row goes to edit(), which
 * prepares the fields and starting values and hands the page a function that turns the submitted
 * form into an action on the repo. check() judges the form, articleValues() maps it to the
 * article's row, and the cost is written separately to article_costs after that row. The page's
 * rights to see prices, see costs and manage decide which columns, fields and taps exist.
 */
#include "features/catalog/articles_tab.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "features/catalog/catalog_chip.h"
#include "features/catalog/catalog_page.h"
#include "features/catalog/form_json.h"
#include "features/catalog/kind_labels.h"
#include "l10n/strings_scope.h"
#include "shared/show_form.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tesmaro {
namespace {

constexpr int kArtChipGap = 6;
constexpr int kArtChipsToTable = 12;
// A bar no longer than both trims together leaves nothing to cut from.
constexpr double kArtShortestBar = 20;

QString artText(const std::string &text) { return QString::fromStdString(text); }

// A missing number becomes an invalid QVariant, not 0, so the form can tell "not set" from a real
// zero.
QVariant artVariant(const std::optional<double> &value) { return value ? QVariant(*value) : QVariant(); }

// The filter chips: "All", one per system, "Hardware and accessories".
QWidget *artChips(CatalogPage *page, const S &s) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("articleChips"));
    auto *flow = new VWrapLayout(kArtChipGap, kArtChipGap, VWrapLayout::Alignment::start, row);
    flow->setContentsMargins(0, 0, 0, 0);
    // The filter has three states: no value lists everything, an empty string lists articles
    // without a system, and any other text is a system's id.
    const std::optional<QString> &filter = page->systemFilter();
    // The chips' callbacks run long after this function returns, so they hold a guarded pointer
    // and do nothing once the page is gone.
    QPointer<CatalogPage> self(page);
    // Capturing by reference is fine here because `add` is called only inside this function; the
    // callback it creates copies `self` and `value` because it outlives the call.
    const auto add = [&](const QString &name, const QString &label, std::optional<QString> value) {
        // Comparing the optionals keeps "All" and the last chip apart: no value equals only no
        // value, while the empty string is a value of its own.
        const bool selected = filter == value;
        auto *chip = new CatalogChip(label, selected, [self, value] {
            if (self) self->setSystemFilter(value);
        });
        chip->setObjectName(name);
        flow->addWidget(chip);
    };
    add(QStringLiteral("chip-all"), s.t(QStringLiteral("Të gjitha"), QStringLiteral("All"), QStringLiteral("Sve")),
        std::nullopt);
    for (const CatalogSystem &system : page->catalog()->systemsRaw()) {
        add(QStringLiteral("chip-") + artText(system.id), artText(system.name), artText(system.id));
    }
    add(QStringLiteral("chip-none"),
        s.t(QStringLiteral("Mekanizma dhe aksesorë"), QStringLiteral("Hardware and accessories"),
            QStringLiteral("Okovi i dodaci")),
        QString());
    return row;
}

// Tells whether an article passes the filter. With filter "a", an article of system "a" is listed,
// while one of system "b" or of no system is not; with the empty filter just the last of these
// three is.
bool artListed(const CatalogArticle &article, const std::optional<QString> &filter) {
    if (!filter) return true;
    // A missing system and an empty system id count as the same thing, so both appear under the
    // last chip.
    if (filter->isEmpty()) return !article.systemId.has_value() || article.systemId->empty();
    return article.systemId && artText(*article.systemId) == *filter;
}

// Used both for painting a cell and for measuring the column; a change of format here changes both
// together, so the measured width keeps matching the painted text.
QString priceText(const CatalogArticle &a) {
    return euro(a.sellPrice) + QStringLiteral(" / ") + unitShown(artText(a.unit));
}

// A money column is `least` wide, or as wide as its longest text: "1.250,00 € / pcs" does not
// fit 110. The figures are tabular, so the longest text is the widest one.
double artMoneyWidth(double least, const std::vector<QString> &texts) {
    // Points into `texts`, so no string is copied. It stays null for an empty list, and the column
    // then keeps its `least` width.
    const QString *longest = nullptr;
    for (const QString &text : texts) {
        if (longest == nullptr || text.size() > longest->size()) longest = &text;
    }
    return longest == nullptr ? least : std::max(least, std::ceil(VPaint::textWidth(VText::num, *longest)));
}

// What the painted table asks for: the rows of the filtered list, drawn from the catalogue.
struct ArtRows {
    // Shared ownership keeps this catalogue alive as long as the table's callbacks exist, so the
    // indexes in `listed` stay valid even if the page moves on to another catalogue.
    std::shared_ptr<const Catalog> catalog;
    // Positions in catalog->articles(), in catalogue order; the table's row number is a position
    // in this list, not in the catalogue.
    std::vector<std::size_t> listed;
    KeyLabels kinds;
    bool costs = false;
    bool prices = true; // without them the price column is left out

    // Gives text and style for one visible cell. The row must be below listed.size(), as it is not
    // checked here; the column counts the visible columns that build() added.
    [[nodiscard]] VTable::Cell cell(int row, int column) const {
        const CatalogArticle &a = catalog->articles()[listed[static_cast<std::size_t>(row)]];
        // The cases below number the columns as if the price were shown. Without it, visible
        // column 3 is the cost and becomes 4, and visible column 4 is the margin and becomes 5;
        // columns 0 to 2 are not moved.
        if (!prices && column >= 3) ++column;
        switch (column) {
        case 0: return {.text = artText(a.code), .style = VText::numS, .color = &VColors::textSecondary};
        case 1: return {.text = artText(a.name), .style = VText::weight(VText::body, 500)};
        case 2: {
            const QString kind = artText(a.kind);
            // Starts from the raw key, so a kind that has no label is still shown by its key and
            // not as an empty cell.
            QString label = kind;
            for (const auto &[key, name] : kinds) {
                if (key == kind) label = name;
            }
            return {.text = label, .style = VText::bodyS, .color = &VColors::textSecondary};
        }
        case 3: return {.text = priceText(a), .style = VText::num};
        case 4: return {.text = ArticlesTab::costText(a), .style = VText::num, .color = &VColors::textSecondary};
        default: {
            // With a price but no cost the margin is unknown, so its dash is muted. Without this
            // branch the missing cost would count as 0 below and the dash would get the success
            // colour.
            if (!a.costPrice && a.sellPrice > 0) {
                return {.text = ArticlesTab::marginText(a.sellPrice, a.costPrice), .style = VText::num, .color = &VColors::textMuted};
            }
            // The comparison is strict and uses the unrounded amounts: price equal to cost reads
            // 0% in the danger colour, while 100 against 99.90 also reads 0% but in the success
            // colour.
            const bool gains = a.sellPrice > a.costPrice.value_or(0);
            return {.text = ArticlesTab::marginText(a.sellPrice, a.costPrice),
                    .style = VText::num,
                    .color = gains ? VColorRef(&VColors::success) : VColorRef(&VColors::danger)};
        }
        }
    }
};

} // namespace

// A dash marks an article without a cost; a stored cost of 0 is still shown as an amount.
QString ArticlesTab::costText(const CatalogArticle &article) {
    return article.costPrice ? euro(*article.costPrice) : QStringLiteral("–");
}

// The margin is a share of the selling price, not a markup on the cost: 120 sold at a cost of 90
// gives 30 / 120 = 25%. A cost above the price gives a negative figure, such as 100 against 150
// for -50%.
QString ArticlesTab::marginText(double sellPrice, std::optional<double> cost) {
    // Written as "not greater than zero" so that it stops a zero price before the division and
    // also catches NaN, for which every ordered comparison is false.
    if (!(sellPrice > 0) || !cost) return QStringLiteral("–");
    const double share = (sellPrice - *cost) / sellPrice * 100;
    return QString::number(static_cast<long long>(std::round(share))) + QLatin1Char('%');
}

// Builds the tab from the page's state at this moment: filter, rights and catalogue are read once,
// so a change in them shows only in a tab built anew.
QWidget *ArticlesTab::build(CatalogPage *page) {
    const S s = StringsX::s(page);
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("articlesTab"));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(artChips(page, s));
    column->addSpacing(kArtChipsToTable);

    // Shared because the paint and tap callbacks below both need the same list after this function
    // has returned.
    auto rows = std::make_shared<ArtRows>();
    rows->catalog = page->catalog();
    rows->kinds = kindLabels(s);
    rows->costs = page->canSeeCosts();
    rows->prices = page->seesPrices();
    const auto &articles = rows->catalog->articles();
    rows->listed.reserve(articles.size());
    for (std::size_t i = 0; i < articles.size(); ++i) {
        // The index is stored, not the article, so nothing is copied and a row leads straight back
        // to its catalogue entry.
        if (artListed(articles[i], page->systemFilter())) rows->listed.push_back(i);
    }
    // The longest price and cost texts only, one per length: the painted rows are never measured.
    std::vector<QString> prices;
    std::vector<QString> costTexts;
    qsizetype priceLength = 0;
    qsizetype costLength = 0;
    for (const std::size_t i : rows->listed) {
        QString price = priceText(articles[i]);
        // Only a text longer than all before it is kept. Lengths 12, 15, 15, 14, 18 keep three
        // texts, and the last one kept is the longest, which is the one artMoneyWidth() picks.
        if (price.size() > priceLength) {
            priceLength = price.size();
            prices.push_back(std::move(price));
        }
        QString cost = costText(articles[i]);
        if (cost.size() > costLength) {
            costLength = cost.size();
            costTexts.push_back(std::move(cost));
        }
    }
    // The order here must match the case numbers in ArtRows::cell(): code, name, type, then price,
    // cost and margin. A column added or moved in one place has to follow in the other.
    std::vector<VCol> columns{
        {.label = s.t(QStringLiteral("Kodi"), QStringLiteral("Code"), QStringLiteral("Šifra")), .width = 110.0},
        {.label = s.name(), .flex = 3},
        {.label = s.t(QStringLiteral("Lloji"), QStringLiteral("Type"), QStringLiteral("Vrsta")), .flex = 2},
    };
    if (rows->prices) {
        columns.push_back({.label = s.t(QStringLiteral("Çmimi"), QStringLiteral("Price"), QStringLiteral("Cena")),
                           .width = artMoneyWidth(110.0, prices), .numeric = true});
    }
    // Cost and margin are added together, since the cost could be worked out from a margin and a
    // price.
    if (rows->costs) {
        columns.push_back({.label = s.t(QStringLiteral("Kosto"), QStringLiteral("Cost"), QStringLiteral("Trošak")),
                           .width = artMoneyWidth(100.0, costTexts), .numeric = true});
        columns.push_back({.label = s.t(QStringLiteral("Marzha"), QStringLiteral("Margin"), QStringLiteral("Marža")),
                           .width = 70.0, .numeric = true});
    }
    // Stays empty for a user who may not manage the catalogue, so the table is given no tap
    // action.
    std::function<void(int)> onTap;
    if (page->canManage()) {
        QPointer<CatalogPage> self(page);
        onTap = [self, rows](int row) {
            // The page may be gone by the time of a tap, and the row is checked before it is used
            // as an index.
            if (!self || row < 0 || static_cast<std::size_t>(row) >= rows->listed.size()) return;
            // The returned task is not awaited: a QCoro task starts at once and runs on by itself.
            // edit() takes the article by value, so the form works on its own copy.
            edit(self, rows->catalog->articles()[rows->listed[static_cast<std::size_t>(row)]]);
        };
    }
    auto *table = new VTable(std::move(columns), static_cast<int>(rows->listed.size()),
                             [rows](int row, int column) { return rows->cell(row, column); }, std::move(onTap));
    table->setObjectName(QStringLiteral("articlesTable"));
    column->addWidget(table);
    return tab;
}

// Makes the two buttons without a parent, so the caller has to place them in a layout or otherwise
// own them. The import button takes its busy state from the page at the time it is built.
std::vector<QWidget *> ArticlesTab::headerActions(CatalogPage *page) {
    const S s = StringsX::s(page);
    QPointer<CatalogPage> self(page);
    auto *templ = new VButton({.label = s.t(QStringLiteral("Shabllon"), QStringLiteral("Template"), QStringLiteral("Šablon")),
                               .onPressed = [self] { if (self) self->saveTemplate(); },
                               .kind = VButtonKind::ghost,
                               .icon = VIcon(QStringLiteral(R"(<path d="M12 4v11"/><path d="M7 10l5 5 5-5"/><path d="M5 19h14"/>)"))});
    templ->setObjectName(QStringLiteral("template"));
    auto *import = new VButton({.label = s.t(QStringLiteral("Importo nga Excel"), QStringLiteral("Import from Excel"),
                                             QStringLiteral("Uvezi iz Excela")),
                                .onPressed = [self] { if (self) self->runImport(); },
                                .kind = VButtonKind::secondary,
                                .icon = VIcon(QStringLiteral(R"(<path d="M12 15V4"/><path d="M7 9l5-5 5 5"/><path d="M5 19h14"/>)")),
                                .busy = page->importing()});
    import->setObjectName(QStringLiteral("import"));
    return {templ, import};
}

// Maps the form to the columns of an articles row, for a new article and a changed one alike.
// Empty weight and minimum stock stay null, while empty waste and selling price become 0. The cost
// is not among the values, as it is stored in another table.
Json ArticlesTab::articleValues(const QVariantMap &form, bool writeUValue) {
    const QString systemId = FormJson::text(form, QStringLiteral("system_id"));
    const auto bar = FormJson::number(form, QStringLiteral("bar_length_mm"));
    Json values{
        {"code", FormJson::text(form, QStringLiteral("code")).toStdString()},
        {"name", FormJson::text(form, QStringLiteral("name")).toStdString()},
        {"kind", FormJson::text(form, QStringLiteral("kind")).toStdString()},
        {"system_id", systemId.isEmpty() ? Json(nullptr) : Json(systemId.toStdString())},
        {"unit", FormJson::text(form, QStringLiteral("unit")).toStdString()},
        {"bar_length_mm", bar ? Json(static_cast<long long>(std::round(*bar))) : Json(nullptr)},
        {"weight_per_unit", FormJson::numberOrNull(form, QStringLiteral("weight_per_unit"))},
        {"waste_pct", FormJson::number(form, QStringLiteral("waste_pct")).value_or(0)},
        {"sell_price", FormJson::number(form, QStringLiteral("sell_price")).value_or(0)},
        {"min_stock", FormJson::numberOrNull(form, QStringLiteral("min_stock"))},
        {"color_dependent", FormJson::flag(form, QStringLiteral("color_dependent"))},
    };
    // Without writeUValue the key is left out altogether. With it, a kind other than panel writes
    // null, so an article changed from panel to another kind does not keep its old value.
    if (writeUValue) {
        const bool panel = FormJson::text(form, QStringLiteral("kind")) == QLatin1String("panel");
        values["u_value"] = panel ? FormJson::numberOrNull(form, QStringLiteral("u_value")) : Json(nullptr);
    }
    return values;
}

// Returns the message to show, or no value when the form may be saved. Empty bar length and waste
// pass, since both are optional.
std::optional<QString> ArticlesTab::check(const S &s, const QVariantMap &form) {
    const auto bar = FormJson::number(form, QStringLiteral("bar_length_mm"));
    // Rounds exactly as articleValues() does, so the limit is tested on the number that gets
    // stored: 20.4 becomes 20 and is refused, 20.5 becomes 21 and passes.
    if (bar && std::round(*bar) <= kArtShortestBar) {
        return s.t(QStringLiteral("Gjatësia e shufrës duhet të jetë mbi 20 mm."),
                   QStringLiteral("The bar length must be more than 20 mm."),
                   QStringLiteral("Dužina šipke mora biti veća od 20 mm."),
                   QStringLiteral("Die Stangenlänge muss über 20 mm liegen."),
                   QStringLiteral("La lunghezza della barra deve superare 20 mm."),
                   QStringLiteral("La longueur de barre doit dépasser 20 mm."));
    }
    const auto waste = FormJson::number(form, QStringLiteral("waste_pct"));
    if (waste && *waste < 0) {
        return s.t(QStringLiteral("Humbja nuk mund të jetë negative."), QStringLiteral("The waste cannot be negative."),
                   QStringLiteral("Otpad ne može biti negativan."), QStringLiteral("Der Verschnitt darf nicht negativ sein."),
                   QStringLiteral("Lo sfrido non può essere negativo."), QStringLiteral("La chute ne peut pas être négative."));
    }
    return std::nullopt;
}

// Opens the form for an article, or for a new one when none is given. The parameters are taken by
// value because a coroutine keeps using them after its caller has moved on, when references could
// be dangling.
QCoro::Task<> ArticlesTab::edit(QPointer<CatalogPage> page, std::optional<CatalogArticle> article) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    const bool costs = page->canSeeCosts();
    const bool isNew = !article.has_value();
    // Decided from the kind the article had when opened, not the one chosen in the form. A new
    // article has no kind yet, so it gets the field. The test of isNew must come first, as
    // `article` is empty then.
    const bool writeUValue = isNew || article->kind == "panel";

    std::vector<std::pair<QString, QString>> systems{
        {QString(), s.t(QStringLiteral("Për të gjitha sistemet"), QStringLiteral("All systems"), QStringLiteral("Svi sistemi"))}};
    for (const CatalogSystem &system : catalog->systemsRaw()) systems.emplace_back(artText(system.id), artText(system.name));

    const QString minStockLabel =
        s.t(QStringLiteral("Stoku minimal"), QStringLiteral("Minimum stock"), QStringLiteral("Minimalna zaliha"));
    std::vector<F> fields{
        {.key = QStringLiteral("code"), .label = s.t(QStringLiteral("Kodi"), QStringLiteral("Code"), QStringLiteral("Šifra")),
         .required = true, .half = true},
        {.key = QStringLiteral("kind"), .label = s.t(QStringLiteral("Lloji"), QStringLiteral("Type"), QStringLiteral("Vrsta")),
         .kind = FKind::select, .options = kindLabels(s), .half = true},
        {.key = QStringLiteral("name"), .label = s.name(), .required = true},
        {.key = QStringLiteral("system_id"), .label = s.system(), .kind = FKind::select, .options = systems, .half = true},
        {.key = QStringLiteral("unit"), .label = s.t(QStringLiteral("Njësia"), QStringLiteral("Unit"), QStringLiteral("Jedinica")),
         .kind = FKind::select, .options = articleUnits(), .half = true},
        {.key = QStringLiteral("sell_price"),
         .label = s.t(QStringLiteral("Çmimi i shitjes"), QStringLiteral("Selling price"), QStringLiteral("Prodajna cena")),
         .kind = FKind::number, .required = true, .suffix = QStringLiteral("€"), .half = true},
    };
    // The half-width place after the selling price goes to the cost, or to the minimum stock when
    // costs are hidden. With costs, the minimum stock follows further down at full width, so it
    // appears once either way.
    if (costs) {
        fields.push_back({.key = QStringLiteral("cost"),
                          .label = s.t(QStringLiteral("Kosto e blerjes"), QStringLiteral("Purchase cost"),
                                       QStringLiteral("Nabavna cena")),
                          .kind = FKind::number, .suffix = QStringLiteral("€"), .half = true});
    } else {
        fields.push_back({.key = QStringLiteral("min_stock"), .label = minStockLabel, .kind = FKind::number, .half = true});
    }
    fields.push_back({.key = QStringLiteral("bar_length_mm"),
                      .label = s.t(QStringLiteral("Gjatësia e shufrës"), QStringLiteral("Bar length"), QStringLiteral("Dužina šipke")),
                      .kind = FKind::number, .suffix = QStringLiteral("mm"), .half = true});
    fields.push_back({.key = QStringLiteral("weight_per_unit"),
                      .label = s.t(QStringLiteral("Pesha për njësi (profile: kg/m)"),
                                   QStringLiteral("Weight per unit (profiles: kg/m)"),
                                   QStringLiteral("Težina po jedinici (profili: kg/m)")),
                      .kind = FKind::number, .suffix = QStringLiteral("kg"), .half = true});
    fields.push_back({.key = QStringLiteral("waste_pct"),
                      .label = s.t(QStringLiteral("Humbja"), QStringLiteral("Waste"), QStringLiteral("Otpad")),
                      .kind = FKind::number, .suffix = QStringLiteral("%"), .half = true});
    if (writeUValue) {
        fields.push_back({.key = QStringLiteral("u_value"),
                          .label = s.t(QStringLiteral("Up (izolimi i panelit të derës)"),
                                       QStringLiteral("Up (door panel insulation)"),
                                       QStringLiteral("Up (izolacija panela vrata)")),
                          .kind = FKind::number, .suffix = QStringLiteral("W/m²K"), .half = true});
    }
    if (costs) {
        fields.push_back({.key = QStringLiteral("min_stock"), .label = minStockLabel, .kind = FKind::number});
    }
    fields.push_back({.key = QStringLiteral("color_dependent"),
                      .label = s.t(QStringLiteral("Çmimi ndryshon me ngjyrën"), QStringLiteral("Price changes with colour"),
                                   QStringLiteral("Cena zavisi od boje")),
                      .kind = FKind::toggle});

    // The keys must be the same as the field keys above and those read by articleValues(); a
    // mismatch would leave a field without its starting value.
    QVariantMap initial;
    if (article) {
        initial[QStringLiteral("code")] = artText(article->code);
        initial[QStringLiteral("kind")] = artText(article->kind);
        initial[QStringLiteral("name")] = artText(article->name);
        initial[QStringLiteral("unit")] = artText(article->unit);
        initial[QStringLiteral("sell_price")] = article->sellPrice;
        initial[QStringLiteral("cost")] = artVariant(article->costPrice);
        initial[QStringLiteral("bar_length_mm")] =
            article->barLengthMm ? QVariant(static_cast<double>(*article->barLengthMm)) : QVariant();
        initial[QStringLiteral("weight_per_unit")] = artVariant(article->weightPerUnit);
        initial[QStringLiteral("waste_pct")] = article->wastePct;
        initial[QStringLiteral("u_value")] = artVariant(article->uValue);
        initial[QStringLiteral("min_stock")] = artVariant(article->minStock);
        initial[QStringLiteral("color_dependent")] = article->colorDependent;
    } else {
        initial[QStringLiteral("kind")] = QStringLiteral("hardware");
        initial[QStringLiteral("unit")] = QStringLiteral("pcs");
        initial[QStringLiteral("waste_pct")] = 0.0;
        initial[QStringLiteral("color_dependent")] = false;
    }
    // A new article starts in the system the page is filtered to. An existing one without a system
    // is listed only when the filter has no value or is empty, and both give the empty option
    // here, so opening it from the table does not assign a system.
    initial[QStringLiteral("system_id")] =
        article && article->systemId ? artText(*article->systemId) : page->systemFilter().value_or(QString());

    const QString title = isNew ? s.t(QStringLiteral("Artikull i ri"), QStringLiteral("New article"), QStringLiteral("Novi artikal"))
                                : artText(article->name);
    FormOptions options = catalogFormOptions(initial, !isNew,
                           [s](const QVariantMap &values) { return check(s, values); });
    const Repo repo = page->repo();
    const std::optional<QString> existing = article ? std::optional<QString>(artText(article->id)) : std::nullopt;
    // Turns the submitted form into the action that writes it. Everything is captured by value, as
    // this runs later, and the form is fully read before the action starts, so the action does not
    // depend on the form still being there.
    CatalogPage::Change change = [repo, existing, costs, writeUValue](const QVariantMap &form, const std::string &newId) -> CatalogPage::Action {
        // Deleting is looked at first and ignores the other fields. The row is kept and only
        // switched off, so records that refer to the article still find it.
        if (form.value(QStringLiteral("_delete")).toBool()) {
            const QString id = existing.value_or(QString());
            return [repo, id]() -> QCoro::Task<> {
                co_await repo.update(QStringLiteral("articles"), id, FormJson::one("is_active", false));
            };
        }
        Json values = articleValues(form, writeUValue);
        // A given id is sent along with the insert, so the new row takes it.
        if (!newId.empty()) values["id"] = newId;
        // An emptied cost is cleared, as an article without a cost row has none: keeping the old
        // one would show a margin that no longer holds, and 0 would count the article as free. A
        // new article without a cost needs no row.
        std::optional<Json> cost;
        // A user who cannot see costs never had the field, so `cost` stays without a value and the
        // stored cost is left alone.
        if (costs) {
            if (const std::optional<double> typed = FormJson::number(form, QStringLiteral("cost"))) {
                cost = *typed;
            } else if (existing) {
                // This does not empty the optional: it now holds a JSON null, so the write below
                // still runs and clears the stored cost.
                cost = nullptr;
            }
        }
        // The captured values live in this lambda object and not in the coroutine's frame, so
        // whoever runs the action must keep it alive until the task has finished.
        return [repo, values, existing, cost]() -> QCoro::Task<> {
            QString id;
            if (existing) {
                id = *existing;
                co_await repo.update(QStringLiteral("articles"), id, values);
            } else {
                // The article goes first because its cost row needs the id, which is read from the
                // row the insert returns. If the insert or update throws, the cost is not touched.
                const Json row = co_await repo.insert(QStringLiteral("articles"), values);
                id = QString::fromStdString(row.at("id").get<std::string>());
            }
            if (cost) {
                // Matching on article_id replaces the article's cost row when there is one and
                // adds it otherwise, so an article does not collect several costs.
                co_await repo.upsert(QStringLiteral("article_costs"),
                                     FormJson::two("article_id", id.toStdString(), "cost_price", *cost),
                                     QStringLiteral("article_id"));
            }
        };
    };
    // Nothing is awaited before this call, so the check of `page` at the top still holds here.
    co_await page->editRow(std::move(fields), title, std::move(options), isNew, std::move(change));
}

} // namespace tesmaro
