#pragma once

#include "data/backend/once_calls.h"
#include "data/records/company_info.h"
#include "data/records/customer.h"
#include "data/records/item_extra.h"
#include "data/records/item_meta.h"
#include "data/records/order_item.h"
#include "data/records/order_row.h"
#include "data/records/quote_item.h"
#include "data/records/quote_row.h"
#include "data/records/quote_service.h"
#include "data/result_type_error.h"
#include "engine/design.h"
#include "engine/format_error.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tesmaro {

// The optional values of Repo::saveItem.
struct SaveItemOptions {
    // The position to change; a new one when absent (or not among the quote's positions).
    std::optional<QString> itemId = std::nullopt;
    bool manual = false;
    // Left out when absent, so that notes stored earlier stay.
    std::optional<QString> notes = std::nullopt;
    // The internal cost of one unit. Unknown (absent) is not written: an unchanged position
    // keeps its stored cost, a changed one (design, meta, add-ons, quantity: the backend tells)
    // and a new one have none, until a role that sees costs prices it.
    std::optional<double> unitCost = std::nullopt;
    // The bill of materials, written with the cost row whether the cost is known or not.
    Json bom = Json::array();
};

// The gateway of one company to the backend. It holds only the company's id: it adds it to every
// insert and upsert and filters on it whenever it lists a company table. Rows addressed by their
// own id are not filtered again; what a user may see is the backend's business.
// The generic access lives in repo.cpp; the operations on quotes, customers and the other
// records are members defined in files of their own beside it.
class Repo {
public:
    struct RowsOptions {
        QString select = QStringLiteral("*");
        // Equality filters, applied in this order after the company filter.
        std::vector<std::pair<QString, Json>> eq = {};
        QString order = QStringLiteral("created_at");
        bool ascending = false;
        // Sorted by first, descending, when given.
        std::optional<QString> orderFirst = std::nullopt;
        // Columns that must be null, and columns that must hold a value.
        std::vector<QString> isNull = {};
        std::vector<QString> notNull = {};
        // Columns whose value is one of the values, and columns whose value is none of them.
        std::vector<std::pair<QString, std::vector<Json>>> in = {};
        std::vector<std::pair<QString, std::vector<Json>>> notIn = {};
        // A column whose value is below the given one; a column whose value is null or not below it.
        std::optional<std::pair<QString, Json>> below = std::nullopt;
        std::optional<std::pair<QString, Json>> notBelow = std::nullopt;
    };

    static constexpr int kRowsLimit = 1000;

    explicit Repo(QString companyId);

    [[nodiscard]] const QString &companyId() const { return _companyId; }
    // The signed-in user; none after sign-out, even while this repository lives on.
    [[nodiscard]] std::optional<QString> userId() const;

    // The company's rows of a table, newest first unless told otherwise, at most 1000.
    [[nodiscard]] QCoro::Task<std::vector<Json>> rows(QString table, RowsOptions options) const;
    [[nodiscard]] QCoro::Task<std::vector<Json>> rows(QString table) const;
    // Every matching row, read page by page past the backend's cap: for figures computed from rows.
    [[nodiscard]] QCoro::Task<std::vector<Json>> allRows(QString table, RowsOptions options) const;
    // Inserts the values under this company (whatever company_id they name) and answers the
    // stored row; fails unless the backend answers exactly one row. The row carries an id made
    // here unless the values name one, so that a repeat after a lost answer cannot store it
    // twice: a send whose answer may have been lost is repeated once, and a duplicate of the id
    // whose row is there in this company is that earlier send, which counts as done. A caller
    // that lets the user retry a failed save passes the same "id" again for the same effect.
    [[nodiscard]] QCoro::Task<Json> insert(QString table, Json values) const;
    // Sets the values on the row with this id, whatever its company.
    [[nodiscard]] QCoro::Task<> update(QString table, QString id, Json values) const;
    // Inserts under this company, or merges into the row with the same key (the table's primary
    // key unless `onConflict` names other columns); columns left out keep their stored values.
    [[nodiscard]] QCoro::Task<> upsert(QString table, Json values, QString onConflict = {}) const;
    // Deletes the row with this id, whatever its company.
    [[nodiscard]] QCoro::Task<> remove(QString table, QString id) const;
    // `update` and `remove` that raise NoRowError when the row was not reached (missing, or
    // hidden by row security), where the backend would still answer success.
    [[nodiscard]] QCoro::Task<> updateReached(QString table, QString id, Json values) const;
    [[nodiscard]] QCoro::Task<> removeReached(QString table, QString id) const;

    // Calls a remote procedure with its "p_" parameters and answers its result as T: QString
    // (a text), Json (an object), std::vector<Json> (a list), or void (ignored). Any other JSON
    // type fails with ResultTypeError. A call that carries a document may take longer than
    // the client's usual limit: `timeLimit` replaces it for this call.
    template <typename T = void>
    [[nodiscard]] QCoro::Task<T> rpc(QString name, Json params = Json::object(),
                                     std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) const;
    // `rpc` of a procedure that must be carried out once: the call carries its client-made id
    // (OnceCalls), the same until it is answered; `key` names what was asked when the parameters
    // themselves would differ between two presses of the same thing.
    template <typename T = void>
    [[nodiscard]] QCoro::Task<T> rpcOnce(QString name, Json params, QString key = {},
                                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) const;

    // Now in the backend's time (BackendClient::backendNow) as a UTC ISO-8601 timestamp: the time
    // edits and the moments of actions are stamped with.
    [[nodiscard]] static QString utcNow();

    // --- customers (repo_customers.cpp) ---
    // The company's customers, newest first, at most kCustomersLimit (a list that holds that many
    // may have stopped short); with a search text (trimmed), those whose name, phone, city or
    // e-mail contains it, without regard to case. Offline the cached unfiltered list serves.
    [[nodiscard]] QCoro::Task<std::vector<Customer>> customers(std::optional<QString> search = std::nullopt) const;
    static constexpr int kCustomersLimit = 500;
    // Inserts the customer (no id) or changes the row with that id, and answers the stored row.
    [[nodiscard]] QCoro::Task<Customer> saveCustomer(Json values, std::optional<QString> id = std::nullopt) const;
    [[nodiscard]] QCoro::Task<> deleteCustomer(QString id) const;

    // --- the company's row and brand images (repo_company.cpp) ---
    // Read with a cached copy: offline without one `company` raises the network failure and
    // `assets` answers no images.
    // Raises the network failure when offline without a cached copy.
    [[nodiscard]] QCoro::Task<CompanyInfo> company() const;
    [[nodiscard]] QCoro::Task<> saveCompany(Json values) const;
    // Asset kind ("logo", "signature", "stamp", "sys:<system id>:<1|2>") → image bytes.
    [[nodiscard]] QCoro::Task<std::map<QString, QByteArray>> assets() const;
    [[nodiscard]] QCoro::Task<> saveAsset(QString kind, QByteArray bytes, QString mime) const;
    [[nodiscard]] QCoro::Task<> deleteAsset(QString kind) const;

    // --- stock (repo_stock.cpp) ---
    // Quantity on hand per article, summed over its level rows, for these articles only, read
    // to the end past the row cap; an article without a row is left out.
    [[nodiscard]] QCoro::Task<std::map<std::string, double>> onHand(std::vector<std::string> articleIds) const;
    // Inserts every row under this company, each with an id made here unless it names one, in
    // one request: the backend stores all of them or none.
    [[nodiscard]] QCoro::Task<> insertAll(QString table, std::vector<Json> rows) const;
    // Makes a "draft" purchase order for the supplier and answers its id. The order's id is made
    // here and kept until an answer about it arrives: asked again for the same supplier after a
    // send whose answer was lost, it answers that order rather than making a second.
    [[nodiscard]] QCoro::Task<QString> createPurchaseOrder(QString supplierId) const;

    // --- production orders (repo_orders.cpp) ---
    // The newest kOrdersLimit orders; a list that holds that many may have stopped short.
    [[nodiscard]] QCoro::Task<std::vector<OrderRow>> orders() const;
    static constexpr int kOrdersLimit = 300;
    // Status → number of the company's orders in it, over every order (read page by page).
    [[nodiscard]] QCoro::Task<std::map<std::string, int>> orderCounts() const;
    [[nodiscard]] QCoro::Task<OrderRow> order(QString id) const;
    [[nodiscard]] QCoro::Task<std::vector<OrderItem>> orderItems(QString orderId) const;

    // --- dashboard (repo_dashboard.cpp) ---
    // {"customers", "quotes_open", "quotes_open_value", "quotes_won_value", "orders_active",
    // "orders_ready"}: counts as integers, sums as doubles.
    [[nodiscard]] QCoro::Task<Json> dashboard() const;
    // Site measurements sent in and not yet turned into a quote.
    [[nodiscard]] QCoro::Task<int> newMeasurements() const;

    // --- site measurements (repo_measurements.cpp) ---
    // The company's site measurements (visits of kind "measurement"), newest first, at most 1000,
    // with the `select` columns (which name `created_by` and `assignees` for a worker): those
    // sent to the office, or, given a field worker, those made by or given to the worker.
    [[nodiscard]] QCoro::Task<std::vector<Json>> measurements(QString select, std::optional<QString> worker) const;
    // A new measurement's write on the id its editor made once: inserted, or merged into the row
    // that an earlier send of the same id stored. Raises NoRowError when no row came back.
    [[nodiscard]] QCoro::Task<> saveNewMeasurement(QString id, Json values) const;
    // Rewrites a measurement only while it is unsent; raises NoRowError when it was sent (or
    // removed) meanwhile, so that a stale draft never overwrites a sent one.
    [[nodiscard]] QCoro::Task<> updateDraftMeasurement(QString id, Json values) const;
    // The quote id the measurement holds now, none when it has none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> measurementQuote(QString id) const;
    // Makes the quote of the measurement (sent to the office) under the id `quoteId`, a "draft"
    // with that customer and title, recorded as the measurement's but not yet linked to it; answers
    // the measurement's quote: this one, or the one made for it before (by another user, by an
    // earlier press whose positions were not all saved, or by an earlier send of the same id whose
    // answer was lost), in which case nothing is made. Refused for a role that makes no quotes and
    // for a measurement not sent.
    [[nodiscard]] QCoro::Task<QString> createMeasurementQuote(QString id, QString quoteId, std::optional<QString> customerId,
                                                              QString title) const;
    // Links the measurement to the quote createMeasurementQuote answered, once its positions are
    // saved: from then on the measurement reads as quoted. Linking it again is no failure.
    [[nodiscard]] QCoro::Task<> linkMeasurementQuote(QString id, QString quoteId) const;

    // --- stored readings of sketch photos (repo_sketch_reads.cpp) ---
    // The quote's readings still open, newest first: {"id", "result", "photo", "created_at"}.
    [[nodiscard]] QCoro::Task<std::vector<Json>> openSketchReads(QString quoteId) const;
    // Stores a reading (the backend opens it) and answers its id.
    [[nodiscard]] QCoro::Task<QString> saveSketchRead(QString photo, QString quoteId, Json result) const;
    // "done" when its positions were taken into the quote, else "dropped".
    [[nodiscard]] QCoro::Task<> closeSketchRead(QString id, bool used) const;

    // --- members and the user's account (repo_members.cpp) ---
    // The membership of that user in this company; NoRowError when it was not reached (missing,
    // an owner's, the user's own, or another company's).
    [[nodiscard]] QCoro::Task<> updateMembership(QString userId, QString role, bool active) const;
    [[nodiscard]] QCoro::Task<> removeMember(QString userId) const;
    [[nodiscard]] QCoro::Task<> deleteMyAccount() const;

    // --- quotes (repo_quotes.cpp; ids, local totals and the writes that always go to the
    // backend in repo_quote_actions.cpp) ---
    // A random UUID version 4 from the system's cryptographically secure source, lower case.
    [[nodiscard]] static QString newId();
    // The company's quotes, newest first, at most kQuotesLimit read, with edits still queued
    // merged in; a list that holds that many may have stopped short.
    [[nodiscard]] QCoro::Task<std::vector<QuoteRow>> quotes(std::optional<QString> customerId = std::nullopt) const;
    static constexpr int kQuotesLimit = 300;
    [[nodiscard]] QCoro::Task<QuoteRow> quote(QString id) const;
    // Creates the quote under a new id and answers it; offline as a local draft numbered
    // "OFFLINE" whose creation is queued.
    [[nodiscard]] QCoro::Task<QString> createQuote(std::optional<QString> customerId,
                                                   std::optional<QString> title = std::nullopt) const;
    // Sets `quotes` columns in one request; the backend brings the amounts up to date with it (a
    // change of services, discount or VAT rate). Offline on the cached copy, recomputed there.
    [[nodiscard]] QCoro::Task<> updateQuote(QString id, Json values) const;
    [[nodiscard]] QCoro::Task<> saveServices(QString id, std::vector<QuoteService> services) const;
    // The company's default texts of one language; the other languages keep theirs.
    [[nodiscard]] QCoro::Task<> saveQuoteTexts(QString language, QString intro, QString terms) const;
    // With "sent" or "accepted" also stamps "sent_at" or "accepted_at".
    [[nodiscard]] QCoro::Task<> setQuoteStatus(QString id, QString status) const;
    [[nodiscard]] QCoro::Task<> setQuoteTotal(QString id, double total) const;
    // Makes the quote's production order with the id `orderId` (a new one when none) and
    // answers it. A repeat with the same id (the answer of the first was lost) answers the order
    // it made; a quote converted by anybody else is refused ("already_converted").
    [[nodiscard]] QCoro::Task<QString> quoteToOrder(QString id, std::optional<QString> orderId = std::nullopt) const;
    // The quote object with "subtotal", "discount", "vat" and "total" recomputed from its
    // positions and services, rounded to cents; sets "line_total" in each position object.
    [[nodiscard]] static Json recalcLocal(const Json &quote, std::vector<Json> &items);

    // --- quote positions (repo_items.cpp) ---
    // The quote's positions in position order.
    [[nodiscard]] QCoro::Task<std::vector<QuoteItem>> items(QString quoteId) const;
    // Saves a position with its cost row and answers the position's id. (The default is
    // value-initialised: braces make an aggregate in the caller's co_await, whose members GCC 12
    // destroys twice.)
    [[nodiscard]] QCoro::Task<QString> saveItem(Design design, std::vector<ItemExtra> extras, ItemMeta meta, QString name,
                                                int qty, double unitPrice, QString quoteId,
                                                SaveItemOptions options = SaveItemOptions()) const;
    // A copy at the end of the quote, without notes; answers the copy's id.
    [[nodiscard]] QCoro::Task<QString> duplicateItem(QString quoteId, QuoteItem item) const;
    [[nodiscard]] QCoro::Task<> setItemName(QString quoteId, QString itemId, QString name) const;
    // A price set by hand.
    [[nodiscard]] QCoro::Task<> setItemPrice(QString quoteId, QString itemId, double price) const;
    // Deletes the position and renumbers the rest "P1", "P2", … with sort 0, 1, ….
    [[nodiscard]] QCoro::Task<> deleteItem(QString quoteId, QString itemId) const;
    // Position id → {"item_id", "unit_cost", "bom"} of these positions of the quote; empty on any
    // failure.
    [[nodiscard]] QCoro::Task<std::map<QString, Json>> itemCosts(QString quoteId, std::vector<QString> itemIds) const;
    // Stores planned costs that a role seeing costs priced for positions without one, each entry
    // {"item_id", "quote_id", "design", "extras", "qty", "unit_cost", "bom"} with what it priced as
    // the position's row held it; answers the ids whose cost was stored. The backend takes each
    // once, and only while the position is still priced so and has no cost. Nothing is queued (a
    // cost not stored is priced again by its next reader): offline nothing is sent, nor for a
    // quote whose user's own edits wait, whose positions the backend does not hold yet.
    [[nodiscard]] QCoro::Task<std::vector<QString>> fillItemCosts(std::vector<Json> entries) const;
    // The most entries one request of fillItemCosts carries.
    static constexpr std::size_t kFillBatch = 100;

private:
    [[nodiscard]] QCoro::Task<Json> rpcJson(QString name, Json params,
                                            std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) const;
    // `insert` answering the `select` columns of the stored row.
    [[nodiscard]] QCoro::Task<Json> insertSelecting(QString table, QString select, Json values) const;

    // The company's row, cached for offline use (the user's Replica holds the cached quotes and positions).
    [[nodiscard]] QCoro::Task<Json> companyRow() const;
    // Sets columns of a position, online or through the cache and the outbox.
    [[nodiscard]] QCoro::Task<> itemValues(QString quoteId, QString itemId, Json values) const;

    QString _companyId;
};

namespace repo_detail {

[[noreturn]] void wrongType(const QString &name, const char *wanted, const Json &value);

template <typename T>
QCoro::Task<T> convert(QString name, QCoro::Task<Json> call) {
    Json value = co_await call;
    if constexpr (std::is_void_v<T>) {
        co_return;
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.is_string()) wrongType(name, "a text", value);
        co_return QString::fromStdString(value.template get<std::string>());
    } else if constexpr (std::is_same_v<T, Json>) {
        if (!value.is_object()) wrongType(name, "an object", value);
        co_return value;
    } else if constexpr (std::is_same_v<T, std::vector<Json>>) {
        if (!value.is_array()) wrongType(name, "a list", value);
        co_return std::vector<Json>(value.begin(), value.end());
    } else {
        static_assert(std::is_void_v<T>, "rpc answers QString, Json, std::vector<Json> or void");
    }
}

} // namespace repo_detail

template <typename T>
QCoro::Task<T> Repo::rpc(QString name, Json params, std::optional<std::chrono::milliseconds> timeLimit) const {
    return repo_detail::convert<T>(name, rpcJson(name, std::move(params), timeLimit));
}

template <typename T>
QCoro::Task<T> Repo::rpcOnce(QString name, Json params, QString key, std::optional<std::chrono::milliseconds> timeLimit) const {
    return repo_detail::convert<T>(name, OnceCalls::rpc(name, std::move(params), std::move(key), timeLimit));
}

} // namespace tesmaro
