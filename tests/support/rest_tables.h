#pragma once

#include "engine/format_error.h"
#include "tests/support/http_server.h"
#include "tests/support/rest_filter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tesmaro::test {

// The local backend's tables, kept in memory without a fixed schema, behind the subset of the
// REST dialect that the client speaks: select with embedded rows, filters (eq, neq, gt, gte, lt,
// lte, like, ilike, is, in, not., or=(…), and=(…)), order, limit, offset, single-row reads,
// insert, upsert (merge or ignore duplicates on a key), update and delete by filter, and
// remote procedures registered by the tests. Every table exists, empty until written.
class RestTables {
public:
    using RpcHandler = std::function<Json(const Json &params, const HttpRequest &request)>;

    RestTables();

    // Handles a request below /rest/v1/.
    [[nodiscard]] HttpResponse handle(const HttpRequest &request);

    // Stores a row, or a list of rows, as an insert would (defaults filled in, keys checked) and
    // answers what was stored.
    Json insert(const QString &table, const Json &rows);
    [[nodiscard]] std::vector<Json> rows(const QString &table) const;
    void clear(const QString &table);

    void setPrimaryKey(const QString &table, const QStringList &columns);
    void addUnique(const QString &table, const QStringList &columns);
    // A value that an insert fills in when the row leaves the column out.
    void setDefault(const QString &table, const QString &column, const Json &value);
    // table.column holds an id of `target`: `target` embeds into a row of `table` as one object,
    // and rows of `table` embed into a row of `target` as a list.
    void relate(const QString &table, const QString &column, const QString &target);
    // A remote procedure; raise RestRefusal from the handler to answer with an error.
    void onRpc(const QString &name, RpcHandler handler);

private:
    struct Schema {
        QStringList primaryKey{QStringLiteral("id")};
        std::vector<QStringList> unique;
        std::vector<std::pair<QString, Json>> defaults;
    };
    struct Relation {
        QString table;
        QString column;
        QString target;
    };
    struct SelectItem {
        bool all = false;
        bool embed = false;
        QString alias;
        QString name;
        std::vector<SelectItem> children;
    };
    struct OrderItem {
        QString column;
        bool descending = false;
        bool nullsFirst = false;
    };
    struct Query {
        QString table;
        std::vector<SelectItem> select;
        bool selectGiven = false;
        std::vector<RestFilter> filters;
        std::vector<OrderItem> order;
        std::optional<int> limit;
        int offset = 0;
        QStringList onConflict;
        bool objectWanted = false;
        QStringList prefer;
    };

    [[nodiscard]] Query parse(const HttpRequest &request, const QString &table) const;
    [[nodiscard]] HttpResponse read(const Query &query) const;
    [[nodiscard]] HttpResponse write(const Query &query, const HttpRequest &request);
    [[nodiscard]] HttpResponse change(const Query &query, const HttpRequest &request);
    [[nodiscard]] HttpResponse erase(const Query &query);
    [[nodiscard]] HttpResponse callRpc(const QString &name, const HttpRequest &request);
    [[nodiscard]] HttpResponse represent(const Query &query, const std::vector<Json> &rows, int status) const;

    [[nodiscard]] bool matches(const Query &query, const Json &row) const;
    [[nodiscard]] Json project(const QString &table, const Json &row, const std::vector<SelectItem> &items) const;
    // Raises the backend's error for an embedded table without a relation, even when no row is read.
    void checkRelations(const QString &table, const std::vector<SelectItem> &items) const;
    [[nodiscard]] const Relation *relationOf(const QString &table, const QString &embedded, bool &toOne) const;
    [[nodiscard]] Json embedded(const QString &table, const Json &row, const SelectItem &item) const;
    [[nodiscard]] Json withDefaults(const QString &table, const Json &row);
    void checkKeys(const QString &table, const std::vector<Json> &rows) const;
    [[nodiscard]] const Schema &schema(const QString &table) const;

    std::map<QString, std::vector<Json>> _tables;
    std::map<QString, Schema> _schemas;
    std::vector<Relation> _relations;
    std::map<QString, RpcHandler> _rpcs;
    QDateTime _clock;
};

} // namespace tesmaro::test
