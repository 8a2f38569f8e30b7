#pragma once

#include "data/result_type_error.h"
#include "engine/format_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tesmaro {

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
    };

    static constexpr int kRowsLimit = 1000;

    explicit Repo(QString companyId);

    [[nodiscard]] const QString &companyId() const { return _companyId; }
    // The signed-in user; none after sign-out, even while this repository lives on.
    [[nodiscard]] std::optional<QString> userId() const;

    // The company's rows of a table, newest first unless told otherwise, at most 1000.
    [[nodiscard]] QCoro::Task<std::vector<Json>> rows(QString table, RowsOptions options) const;
    [[nodiscard]] QCoro::Task<std::vector<Json>> rows(QString table) const;
    // Inserts the values under this company (whatever company_id they name) and answers the
    // stored row; fails unless the backend answers exactly one row.
    [[nodiscard]] QCoro::Task<Json> insert(QString table, Json values) const;
    // Sets the values on the row with this id, whatever its company.
    [[nodiscard]] QCoro::Task<> update(QString table, QString id, Json values) const;
    // Inserts under this company, or merges into the row with the same key (the table's primary
    // key unless `onConflict` names other columns); columns left out keep their stored values.
    [[nodiscard]] QCoro::Task<> upsert(QString table, Json values, QString onConflict = {}) const;
    // Deletes the row with this id, whatever its company.
    [[nodiscard]] QCoro::Task<> remove(QString table, QString id) const;

    // Calls a remote procedure with its "p_" parameters and answers its result as T: QString
    // (a text), Json (an object), std::vector<Json> (a list), or void (ignored). Any other JSON
    // type fails with ResultTypeError.
    template <typename T = void>
    [[nodiscard]] QCoro::Task<T> rpc(QString name, Json params = Json::object()) const;

private:
    [[nodiscard]] QCoro::Task<Json> rpcJson(QString name, Json params) const;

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
QCoro::Task<T> Repo::rpc(QString name, Json params) const {
    return repo_detail::convert<T>(name, rpcJson(name, std::move(params)));
}

} // namespace tesmaro
