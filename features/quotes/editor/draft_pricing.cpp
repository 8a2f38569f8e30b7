/*
 * Prices drafts against one catalogue and one set of choices. For each draft, priced looks up the
 * ids its design needs, builds the design, adds the articles for the extras and lets
 * PositionPricer work out the result, which it packs into a ConfiguredItem with the name. Frosted
 * glass and the outer sill are found by fragments of their catalogue names, so renaming an article
 * can change what is picked. Nothing is cached here: total prices every draft again.
 */
#include "features/quotes/editor/draft_pricing.h"

#include "data/records/item_meta.h"
#include "features/configurator/page/position_pricer.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tesmaro {

namespace {

[[nodiscard]] std::string draftLowered(const std::string &text) {
    // Goes through QString so that letters outside ASCII, such as Ë, are lowered too.
    return QString::fromStdString(text).toLower().toStdString();
}

// `word` must already be in lower case, since only the name is lowered.
[[nodiscard]] bool draftNameHolds(const std::string &lowerName, std::string_view word) {
    return lowerName.find(word) != std::string::npos;
}

// A label worth carrying into the name: a word, not a position number such as "3" or "F2".
[[nodiscard]] bool draftWordyLabel(const QString &label) {
    // Three letters in a row anywhere are enough, so "3 Kuzhina" counts while "3b" does not.
    static const QRegularExpression word(QStringLiteral("[A-Za-zËëÇç]{3}"));
    return word.match(label).hasMatch();
}

} // namespace

DraftPricing::DraftPricing(std::shared_ptr<const Catalog> catalog, DraftChoices choices)
    : _catalog(std::move(catalog)), _choices(std::move(choices)) {
    // Checks the member, because the parameter was emptied by the move.
    if (!_catalog) throw std::invalid_argument("DraftPricing needs a catalogue");
}

// Without a preference the first article of the kind is taken. With one, the first whose name
// holds it wins, and the first of the kind is the fallback, so catalogue order decides ties.
std::optional<CatalogArticle> DraftPricing::addOn(std::string_view kind, std::optional<std::string_view> preference) const {
    std::optional<CatalogArticle> first;
    for (const CatalogArticle &article : _catalog->addOns()) {
        if (article.kind != kind) continue;
        if (!preference.has_value()) return article;
        if (draftNameHolds(draftLowered(article.name), *preference)) return article;
        if (!first.has_value()) first = article;
    }
    return first;
}

std::optional<GlassRef> DraftPricing::frostedGlass() const {
    std::optional<GlassRef> first;
    for (const GlassRef &glass : _catalog->glasses()) {
        const std::string name = draftLowered(glass.name);
        if (!draftNameHolds(name, "matt") && !draftNameHolds(name, "qumesht") && !draftNameHolds(name, "satin")) continue;
        // A low-e glass wins over an earlier frosted one: of "Satin 4" and "Matt Low-E" the second
        // is taken. Without one, the first frosted glass is used.
        if (draftNameHolds(name, "low-e")) return glass;
        if (!first.has_value()) first = glass;
    }
    return first;
}

DraftDesignIds DraftPricing::designIds() const {
    DraftDesignIds ids;
    if (const std::optional<GlassRef> frosted = frostedGlass()) ids.frostedGlass = frosted->id;
    // The catalogue's first shutter is used; with none the id stays unset.
    if (!_catalog->shutters().empty()) ids.shutterArticle = _catalog->shutters().front().id;
    ids.shutterColor = _choices.colorOut.id;
    return ids;
}

QString DraftPricing::kindLabel(const S &s, const QString &kind) {
    if (kind == QLatin1String("door")) return s.door();
    if (kind == QLatin1String("fixed")) return s.fixedWindow();
    if (kind == QLatin1String("sliding")) return s.sliding();
    // Any other kind, also one the reading made up, is called a window.
    return s.window();
}

QString DraftPricing::nameOf(const S &s, const DraftPosition &draft, const Design &design) {
    if (draft.name.has_value()) {
        // A typed name of blanks alone counts as none, and the name is then made from the kind,
        // the number of fields and the label.
        const QString typed = draft.name->trimmed();
        if (!typed.isEmpty()) return typed;
    }
    QString name = kindLabel(s, draft.kind);
    const auto fields = design.leaves().size();
    if (fields >= 2) name += QStringLiteral(" · ") + QString::number(fields) + QLatin1Char(' ') + s.fieldsShort();
    if (draftWordyLabel(draft.label)) name += QStringLiteral(" · ") + draft.label;
    return name;
}

ConfiguredItem DraftPricing::priced(const S &s, const DraftPosition &draft) const {
    const Design design = draft.design(designIds());
    PositionPricer::ExtraIds extras;
    if (draft.insectNet) {
        // An extra with no article in the catalogue is left out, and the position is priced
        // without it.
        if (const auto net = addOn("mosquito_net")) extras.insert(net->id);
    }
    // From 1900 mm a window's design gets a threshold instead of a sill.
    if (draft.outerSill && draft.kind == QLatin1String("window") && draft.height < 1900) {
        // The stem matches both "jashtë" and "jashte"; when no sill has it, the first sill is
        // taken.
        if (const auto sill = addOn("sill", "jasht")) extras.insert(sill->id);
    }
    const PositionPricer pricer(_catalog, design, _choices.system, _choices.glass, _choices.colorIn, _choices.colorOut,
                                draft.kind.toStdString(), draft.qty, std::move(extras));
    return ConfiguredItem{.manualPrice = std::nullopt,
                          .extras = pricer.extras(s),
                          .design = design,
                          .qty = draft.qty,
                          .result = pricer.result(s),
                          .systemId = _choices.system.id,
                          .glassId = _choices.glass.id,
                          .colorInId = _choices.colorIn.id,
                          .colorOutId = _choices.colorOut.id,
                          .kind = ItemMeta::savedKind(draft.kind.toStdString()),
                          .name = nameOf(s, draft, design).toStdString()};
}

double DraftPricing::total(const S &s, const std::vector<DraftPosition> &drafts) const {
    double sum = 0;
    // The result's total is counted as one piece: 250 with a quantity of 3 adds 750.
    for (const DraftPosition &draft : drafts) sum += priced(s, draft).result.total * draft.qty;
    return sum;
}

} // namespace tesmaro
