// The positions of a quote: reads with a local copy, and writes that go to the backend or,
// offline, into the cache (with local totals) and the outbox.
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/offline.h"
#include "data/records/read_records.h"
#include "data/replica.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace tesmaro {
namespace {

std::string itemIdOf(const Json &object) {
    const auto id = object.find("id");
    return id != object.end() && id->is_string() ? id->get<std::string>() : std::string();
}

QCoro::Task<std::vector<Json>> remoteItems(Attempt attempt, Replica replica, QString quoteId) {
    std::vector<Json> rows = co_await attempt.from(QStringLiteral("quote_items"))
                                 .select(QStringLiteral("*"))
                                 .eq(QStringLiteral("quote_id"), quoteId.toStdString())
                                 .order(QStringLiteral("sort"), Asc)
                                 .listAll();
    co_await replica.store(replica.itemsKey(quoteId), Json(rows), attempt);
    co_return rows;
}

QCoro::Task<std::optional<std::vector<Json>>> localItemsOrEmpty(Replica replica, QString quoteId) {
    co_return co_await replica.localItems(quoteId);
}

QCoro::Task<std::vector<Json>> itemRows(Replica replica, QString quoteId) {
    // While the user's edits are queued or set aside the user's positions are ahead of the backend's.
    if (replica.ahead(quoteId)) co_return co_await replica.localItems(quoteId);
    // Named: GCC 12 destroys a closure twice when it is a temporary of a co_await expression.
    std::function<QCoro::Task<std::vector<Json>>(Attempt)> remote = [replica, quoteId](Attempt attempt) {
        return remoteItems(std::move(attempt), replica, quoteId);
    };
    std::function<QCoro::Task<std::optional<std::vector<Json>>>()> local = [replica, quoteId] {
        return localItemsOrEmpty(replica, quoteId);
    };
    co_return co_await Offline::instance().read<std::vector<Json>>(std::move(remote), std::move(local));
}

QCoro::Task<std::vector<QuoteItem>> readItems(Replica replica, QString quoteId) {
    co_return readRecords<QuoteItem>(Json(co_await itemRows(replica, quoteId)));
}

// The cached position with this id, as the user's copy knew it before an edit.
std::optional<Json> cachedItem(const std::vector<Json> &local, const std::string &itemId) {
    for (const Json &item : local) {
        if (item.value("id", Json()) == itemId) return item;
    }
    return std::nullopt;
}

// --- saving a position ------------------------------------------------------------------------

struct ItemInput {
    Design design;
    std::vector<ItemExtra> extras;
    ItemMeta meta;
    QString name;
    int qty;
    double unitPrice;
    QString quoteId;
    QString companyId;
    SaveItemOptions options;
};

int wholeMillimetres(double value) {
    return static_cast<int>(std::round(value));  // halves away from zero
}

// `existing` is the position of that id among the `count` read ones, if any.
Json rowOf(const ItemInput &input, const QString &itemId, const QuoteItem *existing, int count) {
    const Design &design = input.design;
    Json designJson = design.toJson();
    designJson["meta"] = input.meta.toJson();
    Json extras = Json::array();
    for (const ItemExtra &extra : input.extras) extras.push_back(extra.toJson());
    Json row{
        {"id", itemId.toStdString()},
        {"quote_id", input.quoteId.toStdString()},
        {"company_id", input.companyId.toStdString()},
        {"kind", ItemMeta::savedKind(input.meta.kind)},
        {"name", input.name.toStdString()},
        {"qty", input.qty},
        {"width_mm", wholeMillimetres(design.width() + design.extLeft() + design.extRight())},
        {"height_mm", wholeMillimetres(design.totalHeight())},
        {"design", designJson},
        {"unit_price", input.unitPrice},
        {"manual_price", input.options.manual},
        {"extras", extras},
    };
    if (input.options.notes) row["notes"] = input.options.notes->toStdString();
    // Labels and places are the backend's: a new position is proposed at the end of the user's
    // copy (the backend puts it after whatever it holds then), an existing one keeps its own. The
    // label is what lets a save make the position, so a new one's travels with every replay (its
    // first send may never have arrived); a save without one is of a position the user had, which
    // the backend does not make when a colleague deleted it meanwhile. A position once deleted is
    // never made again under its id, whatever a late save carries.
    if (!existing) {
        row["position"] = "P" + std::to_string(count + 1);
        row["sort"] = count;
    }
    return row;
}

// The cost row. An unknown cost (a role that does not see costs prices without them) is left
// out, so that the cost stored for the position stays and is never turned into 0; the bill of
// materials is written all the same, so that production never reads a stale one. Once the
// position's design, meta or add-ons changed, the stored cost is another position's: it becomes
// unknown (null) rather than a stale cost behind a wrong margin.
Json costOf(const ItemInput &input, const QString &itemId, bool pricedChanged) {
    Json cost{{"item_id", itemId.toStdString()}, {"company_id", input.companyId.toStdString()}};
    if (input.options.unitCost) {
        cost["unit_cost"] = *input.options.unitCost;
    } else if (pricedChanged) {
        cost["unit_cost"] = nullptr;
    }
    cost["bom"] = input.options.bom.is_null() ? Json::array() : input.options.bom;
    return cost;
}

// Whether what prices the position (the design with its meta, the add-ons) differs in `row`
// from the stored position.
bool pricedChanged(const Json &row, const QuoteItem &existing) {
    Json design = existing.design.toJson();
    design["meta"] = existing.meta.toJson();
    Json extras = Json::array();
    for (const ItemExtra &extra : existing.extras) extras.push_back(extra.toJson());
    return design != row.at("design") || extras != row.at("extras");
}

// The position, its cost row and the new totals in one step: a role that may not read costs
// writes the cost row through the procedure (an upsert would have to read it back), and a
// position is never stored without its totals.
Json saveParams(const QString &quoteId, const Json &row, const Json &cost) {
    return Json{{"p_quote", quoteId.toStdString()}, {"p_item", row}, {"p_cost", cost}};
}

std::vector<Json> withRow(std::vector<Json> local, const Json &row) {
    const std::string id = itemIdOf(row);
    const auto same = std::find_if(local.begin(), local.end(), [&id](const Json &each) { return itemIdOf(each) == id; });
    if (same == local.end()) {
        local.push_back(row);
    } else {
        for (const auto &[key, value] : row.items()) (*same)[key] = value;
    }
    return local;
}

Json upsertEntry(const QString &quoteId, const Json &row, const Json &cost) {
    return Json{{"op", "upsert_item"}, {"quote", quoteId.toStdString()}, {"row", row}, {"cost", cost}};
}

QCoro::Task<> sendItem(QString quoteId, Json row, Json cost) {
    // The backend applies the edit's time as a replay's: columns a later edit set stay.
    co_await BackendClient::instance().rpc(QStringLiteral("save_quote_item"), saveParams(quoteId, row, cost));
}

QCoro::Task<Json> localItem(Replica replica, QString quoteId, Json row, Json cost) {
    const std::vector<Json> local = co_await replica.localItems(quoteId);
    const std::optional<Json> before = cachedItem(local, itemIdOf(row));
    co_await replica.offlineTotals(quoteId, withRow(local, row));
    Json entry = upsertEntry(quoteId, row, cost);
    // The position was there as the user saw it: the replay changes it and does not make it again.
    if (before) entry["base"] = *before;
    co_return entry;
}

QCoro::Task<QString> save(ItemInput input) {
    const Replica replica(input.companyId);
    const std::vector<QuoteItem> current = co_await readItems(replica, input.quoteId);
    const QString itemId = input.options.itemId.value_or(Repo::newId());
    const auto found = std::find_if(current.begin(), current.end(),
                                    [&itemId](const QuoteItem &item) { return item.id == itemId.toStdString(); });
    const QuoteItem *existing = found != current.end() ? &*found : nullptr;
    Json row = rowOf(input, itemId, existing, static_cast<int>(current.size()));
    // The edit's time: a replay of it later does not overwrite an edit made after it.
    row["updated_at"] = Repo::utcNow().toStdString();
    const Json cost = costOf(input, itemId, existing != nullptr && pricedChanged(row, *existing));
    const QString quoteId = input.quoteId;
    // Named: GCC 12 destroys a closure twice when it is a temporary of a co_await expression.
    std::function<QCoro::Task<>()> remote = [quoteId, row, cost] { return sendItem(quoteId, row, cost); };
    std::function<QCoro::Task<Json>()> local = [replica, quoteId, row, cost] { return localItem(replica, quoteId, row, cost); };
    co_await replica.write(quoteId, std::move(remote), std::move(local));
    co_return itemId;
}

// --- changing columns of a position ----------------------------------------------------------

std::vector<Json> withValues(std::vector<Json> local, const std::string &itemId, const Json &values) {
    for (Json &item : local) {
        if (itemIdOf(item) != itemId) continue;
        for (const auto &[key, value] : values.items()) item[key] = value;
    }
    return local;
}

Json valuesEntry(const QString &quoteId, const QString &itemId, const Json &values) {
    return Json{{"op", "item_values"}, {"quote", quoteId.toStdString()}, {"item", itemId.toStdString()}, {"values", values}};
}

QCoro::Task<> sendItemValues(QString quoteId, QString itemId, Json values) {
    // As a replay does: the columns and the totals in one step, and a send applied late, after the
    // client gave up on it, sets nothing a later edit has set.
    co_await BackendClient::instance().rpc(QStringLiteral("save_quote_item"),
                                           Replica::changeParams(quoteId.toStdString(), itemId.toStdString(), values));
}

QCoro::Task<Json> localItemValues(Replica replica, QString quoteId, QString itemId, Json values) {
    const std::vector<Json> local = co_await replica.localItems(quoteId);
    const std::optional<Json> before = cachedItem(local, itemId.toStdString());
    co_await replica.offlineTotals(quoteId, withValues(local, itemId.toStdString(), values));
    Json entry = valuesEntry(quoteId, itemId, values);
    // The position as the user saw it: should a colleague delete it meanwhile, the user may send
    // the change again, which makes it a new position as it was with the change.
    if (before) entry["base"] = *before;
    co_return entry;
}

QCoro::Task<> changeItem(QString companyId, QString quoteId, QString itemId, Json values) {
    // The edit's time: a replay of it later does not overwrite an edit made after it.
    values["updated_at"] = Repo::utcNow().toStdString();
    const Replica replica(companyId);
    std::function<QCoro::Task<>()> remote = [quoteId, itemId, values] { return sendItemValues(quoteId, itemId, values); };
    std::function<QCoro::Task<Json>()> local = [replica, quoteId, itemId, values] {
        return localItemValues(replica, quoteId, itemId, values);
    };
    co_await replica.write(quoteId, std::move(remote), std::move(local));
}

// --- deleting a position ------------------------------------------------------------------

// The user's copy without the position, the rest labelled "P1", "P2", … with sort 0, 1, … in
// their order, as the backend labels them when it deletes it.
std::vector<Json> renumbered(const std::vector<Json> &local, const std::string &deleted) {
    std::vector<Json> remaining;
    for (const Json &item : local) {
        if (itemIdOf(item) == deleted) continue;
        Json copy = item;
        copy["position"] = "P" + std::to_string(remaining.size() + 1);
        copy["sort"] = static_cast<int>(remaining.size());
        remaining.push_back(std::move(copy));
    }
    return remaining;
}

Json deleteEntry(const QString &quoteId, const QString &itemId) {
    return Json{{"op", "delete_item"}, {"quote", quoteId.toStdString()}, {"item", itemId.toStdString()}};
}

QCoro::Task<> sendRemoval(QString quoteId, QString itemId) {
    // The backend deletes the position and labels the rest in one step, whatever positions
    // colleagues added or deleted meanwhile; a position already gone is deleted.
    co_await BackendClient::instance().rpc(QStringLiteral("delete_quote_item"), Replica::removalParams(quoteId, itemId));
}

QCoro::Task<Json> localRemoval(Replica replica, QString quoteId, QString itemId) {
    const std::vector<Json> local = co_await replica.localItems(quoteId);
    co_await replica.offlineTotals(quoteId, renumbered(local, itemId.toStdString()));
    co_return deleteEntry(quoteId, itemId);
}

QCoro::Task<> removeItem(QString companyId, QString quoteId, QString itemId) {
    const Replica replica(companyId);
    std::function<QCoro::Task<>()> remote = [quoteId, itemId] { return sendRemoval(quoteId, itemId); };
    std::function<QCoro::Task<Json>()> local = [replica, quoteId, itemId] { return localRemoval(replica, quoteId, itemId); };
    co_await replica.write(quoteId, std::move(remote), std::move(local));
}

// --- cost rows -----------------------------------------------------------------------------

QCoro::Task<std::map<QString, Json>> costRows(QString quoteId, std::vector<QString> itemIds) {
    std::map<QString, Json> costs;
    if (itemIds.empty()) co_return costs;
    std::vector<Json> rows;
    try {
        // Each of the quote's positions with its cost row, read by the quote: the backend finds a
        // quote's rows by its index of the quote, however many positions the company holds (a
        // list of the positions' ids it read through the company's, which holds them all).
        rows = co_await BackendClient::instance()
                   .from(QStringLiteral("quote_items"))
                   .select(QStringLiteral("id,quote_item_costs(item_id,unit_cost,bom)"))
                   .eq(QStringLiteral("quote_id"), quoteId.toStdString())
                   .listAll(QStringLiteral("id"));
    } catch (...) {
        // Without cost rows the internal cost view shows no costs.
        co_return costs;
    }
    const std::set<QString> wanted(itemIds.begin(), itemIds.end());
    for (const Json &row : rows) {
        const auto id = row.find("id");
        const auto cost = row.find("quote_item_costs");
        if (id == row.end() || !id->is_string() || cost == row.end() || !cost->is_object()) continue;
        const QString item = QString::fromStdString(id->get<std::string>());
        if (wanted.count(item) > 0) costs[item] = *cost;
    }
    co_return costs;
}

QCoro::Task<std::vector<QString>> filledCosts(QString companyId, std::vector<Json> entries) {
    std::vector<QString> filled;
    if (!Offline::instance().online()) co_return filled;
    const Replica replica(companyId);
    std::vector<Json> sent;
    for (Json &entry : entries) {
        const Json quote = entry.value("quote_id", Json());
        if (quote.is_string() && replica.ahead(QString::fromStdString(quote.get<std::string>()))) continue;
        entry.erase("quote_id");
        sent.push_back(std::move(entry));
    }
    for (std::size_t first = 0; first < sent.size(); first += Repo::kFillBatch) {
        const std::size_t end = std::min(sent.size(), first + Repo::kFillBatch);
        Json batch = Json::array();
        for (std::size_t at = first; at < end; ++at) batch.push_back(sent[at]);
        Json params{{"p_company", companyId.toStdString()}, {"p_costs", std::move(batch)}};
        const Json answer = co_await BackendClient::instance().rpc(QStringLiteral("fill_item_costs"), std::move(params));
        if (!answer.is_array()) continue;
        for (const Json &id : answer) {
            if (id.is_string()) filled.push_back(QString::fromStdString(id.get<std::string>()));
        }
    }
    co_return filled;
}

} // namespace

QCoro::Task<std::vector<QuoteItem>> Repo::items(QString quoteId) const {
    return readItems(Replica(companyId()), std::move(quoteId));
}

QCoro::Task<QString> Repo::saveItem(Design design, std::vector<ItemExtra> extras, ItemMeta meta, QString name, int qty,
                                    double unitPrice, QString quoteId, SaveItemOptions options) const {
    return save(ItemInput{std::move(design), std::move(extras), std::move(meta), std::move(name), qty, unitPrice,
                          std::move(quoteId), companyId(), std::move(options)});
}

QCoro::Task<QString> Repo::duplicateItem(QString quoteId, QuoteItem item) const {
    // The copy's planned cost is unknown (never 0) and its bill empty, until a role that sees
    // costs prices it or it is configured and saved.
    return saveItem(item.design, item.extras, item.meta, QString::fromStdString(item.name), item.qty, item.unitPrice,
                    std::move(quoteId), SaveItemOptions{.manual = item.manualPrice});
}

QCoro::Task<> Repo::setItemName(QString quoteId, QString itemId, QString name) const {
    return itemValues(std::move(quoteId), std::move(itemId), Json{{"name", name.toStdString()}});
}

QCoro::Task<> Repo::setItemPrice(QString quoteId, QString itemId, double price) const {
    return itemValues(std::move(quoteId), std::move(itemId), Json{{"unit_price", price}, {"manual_price", true}});
}

QCoro::Task<> Repo::itemValues(QString quoteId, QString itemId, Json values) const {
    return changeItem(companyId(), std::move(quoteId), std::move(itemId), std::move(values));
}

QCoro::Task<> Repo::deleteItem(QString quoteId, QString itemId) const {
    return removeItem(companyId(), std::move(quoteId), std::move(itemId));
}

QCoro::Task<std::map<QString, Json>> Repo::itemCosts(QString quoteId, std::vector<QString> itemIds) const {
    return costRows(std::move(quoteId), std::move(itemIds));
}

QCoro::Task<std::vector<QString>> Repo::fillItemCosts(std::vector<Json> entries) const {
    return filledCosts(companyId(), std::move(entries));
}

} // namespace tesmaro
