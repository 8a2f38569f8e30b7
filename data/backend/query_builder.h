#pragma once

#include "data/backend/backend_request.h"
#include "engine/format_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

class BackendClient;

enum class Order { Asc, Desc };
inline constexpr Order Asc = Order::Asc;
inline constexpr Order Desc = Order::Desc;

// Where rows without a value go in an ordering; the backend's default puts them last when
// ascending and first when descending.
enum class Nulls { Default, First, Last };

// A request on one table of the REST interface, built step by step. Each step answers a new
// builder and leaves the old one as it was; the last step sends the request. Every value is
// encoded here, so that no text can change the query.
class QueryBuilder {
public:
    QueryBuilder(const BackendClient *client, QString table);

    // The column list, which may embed related rows ("*, customers(*)"); blanks are dropped.
    [[nodiscard]] QueryBuilder select(const QString &columns) const;
    [[nodiscard]] QueryBuilder eq(const QString &column, const Json &value) const;
    [[nodiscard]] QueryBuilder in(const QString &column, const std::vector<Json> &values) const;
    // `value` is null, true or false.
    [[nodiscard]] QueryBuilder is(const QString &column, const Json &value) const;
    [[nodiscard]] QueryBuilder notIs(const QString &column, const Json &value) const;
    // Rows whose value in the column is null or not greater than the given one.
    [[nodiscard]] QueryBuilder notAbove(const QString &column, const Json &value) const;
    // Rows whose value in the column is none of the values (a null value is not among them
    // either, so such rows are left out).
    [[nodiscard]] QueryBuilder notIn(const QString &column, const std::vector<Json> &values) const;
    // Rows whose value in the column is below the given one.
    [[nodiscard]] QueryBuilder below(const QString &column, const Json &value) const;
    // Rows whose value in the column is null or not below the given one.
    [[nodiscard]] QueryBuilder notBelow(const QString &column, const Json &value) const;
    // Rows where any of the columns contains the text, without regard to case.
    [[nodiscard]] QueryBuilder orContains(const QStringList &columns, const QString &text) const;
    // Adds an ordering column; the first one added sorts first.
    [[nodiscard]] QueryBuilder order(const QString &column, Order direction = Asc,
                                     Nulls nulls = Nulls::Default) const;
    [[nodiscard]] QueryBuilder limit(int rows) const;
    // Skips that many rows of the ordered answer.
    [[nodiscard]] QueryBuilder offset(int rows) const;
    // The columns of the key that an upsert merges on; the table's primary key when not given.
    [[nodiscard]] QueryBuilder onConflict(const QString &columns) const;
    [[nodiscard]] QueryBuilder timeLimit(std::chrono::milliseconds limit) const;

    // The path and encoded query below the endpoint, as the request will carry it.
    [[nodiscard]] QByteArray target() const;

    // The rows that match; never more than the service's row cap, whatever limit asks.
    [[nodiscard]] QCoro::Task<std::vector<Json>> list() const;
    // Every row that matches, read in pages of the service's row cap (kPageRows) under an order
    // made unique by adding the table's unique key last, for reads that no limit bounds. Tables
    // keyed by another column than `id` (cost rows by their item, article or glass) name it.
    [[nodiscard]] QCoro::Task<std::vector<Json>> listAll(const QString &uniqueKey = QStringLiteral("id")) const;
    // Every row whose column holds one of the values, as listAll reads them: a hundred values a
    // request (the filter travels in the address, which must stay short), each read to its end.
    // A value named twice is asked for once.
    [[nodiscard]] QCoro::Task<std::vector<Json>> listAllIn(const QString &column, std::vector<Json> values,
                                                           const QString &uniqueKey = QStringLiteral("id")) const;
    static constexpr std::size_t kValuesPerRequest = 100;

    // The most rows the hosted service answers for one read.
    static constexpr int kPageRows = 1000;
    // How many rows match, counted by the service without answering any of them.
    [[nodiscard]] QCoro::Task<int> count() const;
    // The one row that matches; fails when the backend finds none or more than one.
    [[nodiscard]] QCoro::Task<Json> single() const;
    // Inserts an object or a list of objects.
    [[nodiscard]] QCoro::Task<> insert(const Json &values) const;
    // Inserts one object and answers the stored row (with the backend's ids and defaults).
    [[nodiscard]] QCoro::Task<Json> insertRow(const Json &values) const;
    // Inserts, or merges into the row with the same key; columns left out keep their values.
    [[nodiscard]] QCoro::Task<> upsert(const Json &values) const;
    // Sets the given columns on the rows that match the filters (at least one filter).
    [[nodiscard]] QCoro::Task<> update(const Json &values) const;
    // Deletes the rows that match the filters (at least one filter).
    [[nodiscard]] QCoro::Task<> remove() const;

    // The same writes, answering the rows they changed with the selected columns (the backend
    // answers an empty list when row security or a missing row left nothing to change), so that
    // the caller can tell a write that reached no row.
    [[nodiscard]] QCoro::Task<std::vector<Json>> upsertReturning(const Json &values) const;
    [[nodiscard]] QCoro::Task<std::vector<Json>> updateReturning(const Json &values) const;
    [[nodiscard]] QCoro::Task<std::vector<Json>> removeReturning() const;

private:
    [[nodiscard]] QueryBuilder withParam(const QString &key, const QString &value) const;
    [[nodiscard]] QueryBuilder replacingParam(const QString &key, const QString &value) const;
    [[nodiscard]] bool hasFilter() const;
    [[nodiscard]] BackendRequest request(QByteArray method, const Json *body) const;

    const BackendClient *_client;
    QString _table;
    std::vector<std::pair<QString, QString>> _params;
    std::optional<std::chrono::milliseconds> _timeLimit;
};

} // namespace tesmaro
