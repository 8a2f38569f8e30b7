/*
 * Carries the changes to a quote's positions from a dialog, the configurator or a sketch review
 * into the repository. Each editing coroutine asks the user first, checks after the wait that this
 * object and the page state still exist, and then hands the write to the state's _run. New and
 * reconfigured positions, from the configurator or a sketch, meet in _save, which builds the
 * stored form. Giving up a price set by hand goes back through _configure, since only the
 * configurator can price the position again.
 */
#include "features/quotes/editor/position_editing.h"

#include "features/configurator/page/position_cost.h"
#include "features/configurator/page/position_names.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "shared/price_set.h"
#include "shared/show_name_dialog.h"
#include "shared/show_price_dialog.h"
#include "shared/strings_of.h"

#include <QUuid>

#include <utility>
#include <variant>

namespace tesmaro {

namespace {

// The same draft of the same reading always becomes the same position.
QString sketchItemId(const QString &readId, const QString &key) {
    // The id is a name-based UUID over this fixed namespace and the joined text: reading "r1" with
    // key "k2" hashes "r1#k2". Changing the namespace or the separator would give a draft saved
    // earlier another id, and saving it again would no longer meet the same position.
    static const QUuid space(QStringLiteral("{6f1c2a4e-93b5-4d0c-8e21-5a7d3c9b1f40}"));
    return QUuid::createUuidV5(space, readId + u'#' + key).toString(QUuid::WithoutBraces);
}

// The position's meta holds an absent choice as an empty text, while the request tells absence by
// nullopt.
std::optional<std::string> positionValue(const std::string &value) {
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

} // namespace

PositionEditing::PositionEditing(QuoteEditorPageState *state, OpenConfigurator openConfigurator,
                                 ReviewSketch reviewSketch)
    : QObject(state), _state(state), _openConfigurator(std::move(openConfigurator)),
      _reviewSketch(std::move(reviewSketch)) {}

ConfiguratorRequest PositionEditing::request(const std::optional<QuoteItem> &position, bool resetPrice) const {
    ConfiguratorRequest request;
    if (_state) {
        request.vatPercent = _state->quote().has_value() ? _state->quote()->vatRate : 0;
        request.showCosts = _state->company().canSeeCosts();
    }
    if (!position.has_value()) return request;
    request.design = position->design;
    request.qty = position->qty;
    // Without a manual price in the request the catalogue decides. A stored price of 250 set by
    // hand is passed on as 250, but left out when resetPrice is true or when manualPrice is false.
    if (position->manualPrice && !resetPrice) request.manualPrice = position->unitPrice;
    request.systemId = positionValue(position->meta.system);
    request.glassId = positionValue(position->meta.glass);
    request.colorInId = positionValue(position->meta.colorIn);
    request.colorOutId = positionValue(position->meta.colorOut);
    request.kind = positionValue(position->meta.kind);
    request.name = position->name;
    for (const ItemExtra &extra : position->extras) {
        // An add-on without an article id cannot be named to the configurator and is left out, so
        // extraIds may be shorter than extras.
        if (extra.articleId.has_value()) request.extraIds.push_back(*extra.articleId);
    }
    return request;
}

Json PositionEditing::billOfMaterials(const Quote1 &result) { return PositionCost::billOfMaterials(result); }

QCoro::Task<> PositionEditing::_configure(std::optional<QuoteItem> position, bool resetPrice) {
    if (!_state || !_openConfigurator) co_return;
    // The page may close while the configurator is open. The weak pointer is tested after the
    // wait, before a member is touched again.
    QPointer<PositionEditing> self(this);
    const ConfiguratorRequest asked = request(position, resetPrice);
    std::optional<ConfiguredItem> item = co_await _openConfigurator(_state->screen(), asked);
    if (!self || !_state || !item.has_value()) co_return;
    QuoteEditorPageState::Action save = [self, item = std::move(*item), position]() -> QCoro::Task<> {
        if (!self) co_return;
        co_await self->_save(item, position);
    };
    co_await _state->_run(std::move(save));
}

QCoro::Task<QString> PositionEditing::_save(ConfiguredItem item, std::optional<QuoteItem> position,
                                            std::optional<QString> newId) {
    if (!_state) co_return QString();
    const Repo repo = _state->repo();
    const QString quoteId = _state->quoteId();
    const ItemMeta meta{.system = item.systemId,
                        .glass = item.glassId,
                        .colorIn = item.colorInId,
                        .colorOut = item.colorOutId,
                        .kind = item.kind};
    // A price set by hand wins over the calculated total, and the manual flag below records which
    // of the two was stored.
    const double unitPrice = item.manualPrice.value_or(item.result.total);
    SaveItemOptions options{
        .itemId = position.has_value() ? std::optional<QString>(QString::fromStdString(position->id)) : newId,
        .manual = item.manualPrice.has_value(),
        // A missing cost is not a cost of 0: the repository then keeps the stored one.
        .unitCost = item.result.cost,
        .bom = billOfMaterials(item.result)};
    co_return co_await repo.saveItem(item.design, item.extras, meta, QString::fromStdString(item.name), item.qty,
                                     unitPrice, quoteId, std::move(options));
}

QCoro::Task<> PositionEditing::_editPrice(QuoteItem position) {
    if (!_state) co_return;
    QPointer<PositionEditing> self(this);
    // The dialog gets a catalogue price only when the stored price is one. After a change by hand
    // unitPrice holds the hand-set figure, so the catalogue's is not known here.
    const std::optional<double> cataloguePrice =
        position.manualPrice ? std::nullopt : std::optional<double>(position.unitPrice);
    const std::optional<PriceChoice> choice =
        co_await showPriceDialog(_state->screen(), cataloguePrice, position.manualPrice, position.qty, position.unitPrice);
    if (!self || !_state || !choice.has_value()) co_return;
    if (const PriceSet *set = std::get_if<PriceSet>(&*choice)) {
        const Repo repo = _state->repo();
        const QString quoteId = _state->quoteId();
        const QString itemId = QString::fromStdString(position.id);
        const double price = set->price();
        QuoteEditorPageState::Action store = [repo, quoteId, itemId, price] {
            return repo.setItemPrice(quoteId, itemId, price);
        };
        co_await _state->_run(std::move(store));
        co_return;
    }
    // Back to the catalogue: the configurator prices the position again.
    co_await _configure(std::move(position), true);
}

QCoro::Task<> PositionEditing::_editName(QuoteItem position) {
    if (!_state) co_return;
    QPointer<PositionEditing> self(this);
    const S s = stringsOf(_state->screen());
    const QString automatic = autoPositionName(s, QString::fromStdString(position.meta.kind), position.design);
    // A position stored without a name starts the dialog with the automatic one, made from its
    // kind and design.
    const QString current = position.name.empty() ? automatic : QString::fromStdString(position.name);
    const std::optional<QString> answer = co_await showNameDialog(_state->screen(), automatic, current);
    if (!self || !_state || !answer.has_value()) co_return;
    // The empty answer stands for the automatic name, stored as text.
    const QString name = answer->isEmpty() ? automatic : *answer;
    const Repo repo = _state->repo();
    const QString quoteId = _state->quoteId();
    const QString itemId = QString::fromStdString(position.id);
    QuoteEditorPageState::Action store = [repo, quoteId, itemId, name] { return repo.setItemName(quoteId, itemId, name); };
    co_await _state->_run(std::move(store));
}

QCoro::Task<> PositionEditing::_fromPhoto(std::optional<Json> read) {
    if (!_state || !_reviewSketch) co_return;
    QPointer<PositionEditing> self(this);
    std::optional<SketchImport> review =
        co_await _reviewSketch(_state->screen(), _state->quoteId(), _state->repo(), std::move(read));
    if (!self || !_state) co_return;
    // With nothing to save no action runs, so the reload that _run would bring is asked for here.
    if (!review.has_value() || review->items.empty()) {
        co_await _state->_load();
        co_return;
    }
    QuoteEditorPageState::Action saveAll = [self, review = std::move(*review)]() -> QCoro::Task<> {
        // One after the other, so that the positions are numbered in the order read.
        for (std::size_t i = 0; i < review.items.size(); ++i) {
            if (!self) co_return;
            std::optional<QString> id;
            // The list of keys may be shorter than the items: with three items and two keys the
            // third gets no id of its own here, and saving it twice would not meet the same
            // position.
            if (review.readId.has_value() && i < review.keys.size()) id = sketchItemId(*review.readId, review.keys[i]);
            co_await self->_save(review.items[i], std::nullopt, std::move(id));
        }
        // Done only once every position is saved or queued: a failed save above leaves the
        // reading open, so that its remaining positions can still be reviewed and added.
        if (!self || !self->_state || !review.readId.has_value()) co_return;
        try {
            co_await self->_state->repo().closeSketchRead(*review.readId, true);
        } catch (const std::exception &) {
            // The positions are in; a reading left open only shows its banner again.
        }
    };
    co_await _state->_run(std::move(saveAll));
}

} // namespace tesmaro
