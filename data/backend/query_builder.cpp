/*
 * Turns chained query steps into HTTP requests to the REST service and reads the answers back as
 * JSON. A step copies the builder and changes the copy, mostly by adding or replacing a parameter,
 * and target() writes the parameters into the address. The last step adds method, body and
 * headers, hands the request to the client and passes the send to a coroutine that checks the
 * shape of the answer. Long reads are split, into pages by pagesOf and into batches of values by
 * pagesIn, and joined again.
 */
#include "data/backend/query_builder.h"

#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/rest_encoding.h"
#include "data/result_type_error.h"
#include "data/when_all.h"

#include <algorithm>
#include <stdexcept>

namespace tesmaro {
namespace {

const QByteArray kObjectAccept = "application/vnd.pgrst.object+json";

// Blanks inside double quotes belong to a column name and stay: id, "unit price" becomes id,"unit
// price".
QString withoutBlanks(const QString &columns) {
    QString out;
    bool inQuotes = false;
    for (const QChar c : columns) {
        if (c == u'"') inQuotes = !inQuotes;
        if (!inQuotes && c.isSpace()) continue;
        out += c;
    }
    return out;
}

// Takes the task by value, so that the coroutine's frame owns the send until it has finished.
QCoro::Task<std::vector<Json>> rowsOf(QCoro::Task<BackendResponse> sending) {
    const BackendResponse response = co_await sending;
    Json body = BackendClient::parseBody(response);
    if (!body.is_array()) throw ResultTypeError("The backend answered " + std::string(body.type_name()) + ", not a list of rows");
    std::vector<Json> rows;
    rows.reserve(body.size());
    for (Json &row : body) rows.push_back(std::move(row));
    co_return rows;
}

QCoro::Task<Json> objectOf(QCoro::Task<BackendResponse> sending) {
    const BackendResponse response = co_await sending;
    Json body = BackendClient::parseBody(response);
    if (!body.is_object()) throw ResultTypeError("The backend answered " + std::string(body.type_name()) + ", not one row");
    co_return body;
}

// The total of a counted read's Content-Range ("*/42", "0-24/42").
QCoro::Task<int> totalOf(QCoro::Task<BackendResponse> sending) {
    const BackendResponse response = co_await sending;
    const qsizetype slash = response.contentRange.lastIndexOf('/');
    bool ok = false;
    const int total = slash < 0 ? -1 : response.contentRange.mid(slash + 1).trimmed().toInt(&ok);
    if (!ok || total < 0) {
        throw ResultTypeError("The backend answered no count: Content-Range \"" + response.contentRange.toStdString() + '"');
    }
    co_return total;
}

// Reads page after page until one comes back short of the row cap.
QCoro::Task<std::vector<Json>> pagesOf(QueryBuilder query) {
    // The query is a copy held in this coroutine's frame, since the builder that listAll was
    // called on may be gone before the second page is asked for.
    std::vector<Json> rows;
    for (;;) {
        // The rows read so far are the next offset: 2500 matches are read at 0, 1000 and 2000. A
        // limit set earlier is replaced by the page size.
        const QueryBuilder page = rows.empty() ? query.limit(QueryBuilder::kPageRows)
                                               : query.limit(QueryBuilder::kPageRows).offset(int(rows.size()));
        std::vector<Json> found = co_await page.list();
        const std::size_t count = found.size();
        rows.insert(rows.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        // A short page is the only sign of the end, so 2000 matches take a third, empty read.
        // kPageRows must not exceed the service's own cap, or the first page would look short and
        // the remaining rows would be lost.
        if (count < std::size_t(QueryBuilder::kPageRows)) break;
    }
    co_return rows;
}

QCoro::Task<std::vector<Json>> pagesIn(QueryBuilder query, QString column, std::vector<Json> values, QString uniqueKey) {
    // unique drops only equal neighbours, hence the sort. A value left in two batches would bring
    // its rows back twice.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // The reads run together; the network layer keeps to its few connections per host.
    std::vector<QCoro::Task<std::vector<Json>>> reads;
    // 250 values make three reads, of 100, 100 and 50; the min keeps the last batch inside the
    // list. An empty list of values starts no read at all.
    for (std::size_t start = 0; start < values.size(); start += QueryBuilder::kValuesPerRequest) {
        const auto end = values.begin() + std::ptrdiff_t(std::min(values.size(), start + QueryBuilder::kValuesPerRequest));
        reads.push_back(query.in(column, std::vector<Json>(values.begin() + std::ptrdiff_t(start), end)).listAll(uniqueKey));
    }
    std::vector<std::vector<Json>> pages = co_await WhenAll::values(std::move(reads));
    std::vector<Json> rows;
    // Each batch was ordered by the service on its own, so the order of the query holds within a
    // batch and not across the joined list.
    for (std::vector<Json> &page : pages) {
        rows.insert(rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    }
    co_return rows;
}

// Drops the answer unread, but an error raised by the send still reaches whoever awaits this.
QCoro::Task<> nothingOf(QCoro::Task<BackendResponse> sending) {
    co_await sending;
}

// An update or delete without a filter would touch every row the user may change.
QCoro::Task<> refuseUnfiltered(QByteArray method) {
    throw std::logic_error(method.toStdString() + " without a filter");
    // Never reached, but it makes the function a coroutine: the error is kept in the task and
    // raised where the caller awaits it, not where update() or remove() is called.
    co_return;
}

QCoro::Task<std::vector<Json>> refuseUnfilteredRows(QByteArray method) {
    throw std::logic_error(method.toStdString() + " without a filter");
    co_return std::vector<Json>{};
}

// The extra text joins the same header value, so it has to bring its own leading comma:
// "return=representation,resolution=merge-duplicates".
void askForRows(BackendRequest &request, const QByteArray &more = {}) {
    request.headers.append(qMakePair(QByteArray("Prefer"), "return=representation" + more));
}

// Whatever is not one of these five counts as a filter, including the "or" conditions.
bool isFilter(const QString &key) {
    return key != QStringLiteral("select") && key != QStringLiteral("order") && key != QStringLiteral("limit") &&
           key != QStringLiteral("offset") && key != QStringLiteral("on_conflict");
}

} // namespace

// The client is kept as a plain pointer and not owned, so it must outlive this builder and the
// copies its steps make.
QueryBuilder::QueryBuilder(const BackendClient *client, QString table) : _client(client), _table(std::move(table)) {}

// Appends without looking for the same key, so that several conditions can stand side by side and
// all apply: notAbove and notBelow both use "or", and one query may carry both.
QueryBuilder QueryBuilder::withParam(const QString &key, const QString &value) const {
    QueryBuilder next = *this;
    next._params.emplace_back(key, value);
    return next;
}

// For parameters that may occur once: limit(10).limit(0) carries only limit=0, in the place of the
// first.
QueryBuilder QueryBuilder::replacingParam(const QString &key, const QString &value) const {
    QueryBuilder next = *this;
    for (auto &param : next._params) {
        if (param.first == key) {
            param.second = value;
            return next;
        }
    }
    next._params.emplace_back(key, value);
    return next;
}

QueryBuilder QueryBuilder::select(const QString &columns) const {
    return replacingParam(QStringLiteral("select"), withoutBlanks(columns));
}

QueryBuilder QueryBuilder::eq(const QString &column, const Json &value) const {
    return withParam(column, QStringLiteral("eq.") + RestEncoding::valueText(value));
}

// The values go through listItem and not valueText because they stand in a list, where commas and
// brackets have a meaning of their own.
QueryBuilder QueryBuilder::in(const QString &column, const std::vector<Json> &values) const {
    QStringList items;
    for (const Json &value : values) items << RestEncoding::listItem(value);
    return withParam(column, QStringLiteral("in.(") + items.join(u',') + u')');
}

QueryBuilder QueryBuilder::is(const QString &column, const Json &value) const {
    return withParam(column, QStringLiteral("is.") + RestEncoding::valueText(value));
}

QueryBuilder QueryBuilder::notIs(const QString &column, const Json &value) const {
    return withParam(column, QStringLiteral("not.is.") + RestEncoding::valueText(value));
}

// The null test is spelled out because a comparison with null is never true in SQL, so lte alone
// would leave those rows out. For a column due the parameter is or=(due.is.null,due.lte.X), X
// being the encoded value.
QueryBuilder QueryBuilder::notAbove(const QString &column, const Json &value) const {
    return withParam(QStringLiteral("or"), u'(' + column + QStringLiteral(".is.null,") + column + QStringLiteral(".lte.") +
                                               RestEncoding::listItem(value) + u')');
}

QueryBuilder QueryBuilder::notIn(const QString &column, const std::vector<Json> &values) const {
    QStringList items;
    for (const Json &value : values) items << RestEncoding::listItem(value);
    return withParam(column, QStringLiteral("not.in.(") + items.join(u',') + u')');
}

// Rows with null in the column do not match. notBelow takes them in, so for the same value the two
// divide the table without overlap.
QueryBuilder QueryBuilder::below(const QString &column, const Json &value) const {
    return withParam(column, QStringLiteral("lt.") + RestEncoding::valueText(value));
}

QueryBuilder QueryBuilder::notBelow(const QString &column, const Json &value) const {
    return withParam(QStringLiteral("or"), u'(' + column + QStringLiteral(".is.null,") + column + QStringLiteral(".gte.") +
                                               RestEncoding::listItem(value) + u')');
}

// All columns share one pattern P and one parameter: name and city give
// or=(name.ilike.P,city.ilike.P).
QueryBuilder QueryBuilder::orContains(const QStringList &columns, const QString &text) const {
    const QString pattern = RestEncoding::containsPattern(text);
    QStringList conditions;
    for (const QString &column : columns) conditions << column + QStringLiteral(".ilike.") + pattern;
    return withParam(QStringLiteral("or"), u'(' + conditions.join(u',') + u')');
}

// Later columns are appended to the one order parameter, so the calls rank the columns:
// order("day", Desc, Nulls::Last).order("id") gives "day.desc.nullslast,id.asc".
QueryBuilder QueryBuilder::order(const QString &column, Order direction, Nulls nulls) const {
    QString item = column + (direction == Order::Asc ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    if (nulls == Nulls::First) item += QStringLiteral(".nullsfirst");
    if (nulls == Nulls::Last) item += QStringLiteral(".nullslast");
    QueryBuilder next = *this;
    for (auto &param : next._params) {
        if (param.first == QStringLiteral("order")) {
            param.second += u',' + item;
            return next;
        }
    }
    next._params.emplace_back(QStringLiteral("order"), item);
    return next;
}

QueryBuilder QueryBuilder::limit(int rows) const {
    return replacingParam(QStringLiteral("limit"), QString::number(rows));
}

QueryBuilder QueryBuilder::offset(int rows) const {
    return replacingParam(QStringLiteral("offset"), QString::number(rows));
}

QueryBuilder QueryBuilder::onConflict(const QString &columns) const {
    return replacingParam(QStringLiteral("on_conflict"), withoutBlanks(columns));
}

QueryBuilder QueryBuilder::timeLimit(std::chrono::milliseconds limit) const {
    QueryBuilder next = *this;
    next._timeLimit = limit;
    return next;
}

QByteArray QueryBuilder::target() const {
    QByteArray out = "/rest/v1/" + RestEncoding::component(_table);
    char separator = '?';
    for (const auto &[key, value] : _params) {
        out += separator;
        // Key and value are encoded apart and the "=" is added afterwards, so an "&" or "=" within
        // a value cannot start another parameter. Table items with limit(5) gives
        // /rest/v1/items?limit=5.
        out += RestEncoding::component(key) + '=' + RestEncoding::component(value);
        separator = '&';
    }
    return out;
}

// A select, order or limit does not count, so limit(10).remove() is refused.
bool QueryBuilder::hasFilter() const {
    return std::any_of(_params.begin(), _params.end(), [](const auto &param) { return isFilter(param.first); });
}

BackendRequest QueryBuilder::request(QByteArray method, const Json *body) const {
    BackendRequest request;
    request.method = std::move(method);
    request.target = target();
    // The body is written out here, before any waiting, so the caller's JSON need not outlive the
    // call. A null pointer means no body, unlike a pointer to a JSON null, which sends the text
    // null.
    if (body != nullptr) request.body = QByteArray::fromStdString(body->dump());
    request.timeLimit = _timeLimit;
    return request;
}

// No coroutine itself: the request is complete before this returns, so the builder may be a
// temporary at the end of a chain.
QCoro::Task<std::vector<Json>> QueryBuilder::list() const {
    return rowsOf(_client->send(request("GET", nullptr)));
}

QCoro::Task<std::vector<Json>> QueryBuilder::listAll(const QString &uniqueKey) const {
    bool byKey = false;
    for (const auto &[key, value] : _params) {
        if (key != QStringLiteral("order")) continue;
        // The column name is the part before the first dot, "id" in "id.desc". A key already
        // ordered by is left in its place; otherwise order("day") becomes "day.asc,id.asc".
        for (const QString &item : value.split(u',')) byKey = byKey || item.section(u'.', 0, 0) == uniqueKey;
    }
    // Rows that tie on the order could otherwise move between pages.
    return pagesOf(byKey ? *this : order(uniqueKey));
}

QCoro::Task<std::vector<Json>> QueryBuilder::listAllIn(const QString &column, std::vector<Json> values,
                                                       const QString &uniqueKey) const {
    return pagesIn(*this, column, std::move(values), uniqueKey);
}

QCoro::Task<int> QueryBuilder::count() const {
    BackendRequest get = limit(0).request("GET", nullptr);
    get.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("count=exact")));
    return totalOf(_client->send(std::move(get)));
}

QCoro::Task<Json> QueryBuilder::single() const {
    BackendRequest get = request("GET", nullptr);
    get.headers.append(qMakePair(QByteArray("Accept"), QByteArray(kObjectAccept)));
    return objectOf(_client->send(std::move(get)));
}

QCoro::Task<> QueryBuilder::insert(const Json &values) const {
    return nothingOf(_client->send(request("POST", &values)));
}

QCoro::Task<Json> QueryBuilder::insertRow(const Json &values) const {
    const bool hasSelect = std::any_of(_params.begin(), _params.end(),
                                       [](const auto &param) { return param.first == QStringLiteral("select"); });
    // Columns chosen by an earlier select stay chosen; without one the whole row is asked for.
    const QueryBuilder returning = hasSelect ? *this : select(QStringLiteral("*"));
    BackendRequest post = returning.request("POST", &values);
    post.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("return=representation")));
    // Both headers are needed: Prefer makes the insert answer the stored row, and Accept makes it
    // a bare object, where objectOf would reject a list of one.
    post.headers.append(qMakePair(QByteArray("Accept"), QByteArray(kObjectAccept)));
    return objectOf(_client->send(std::move(post)));
}

QCoro::Task<> QueryBuilder::upsert(const Json &values) const {
    BackendRequest post = request("POST", &values);
    // Without this preference a row whose key exists already would fail as a duplicate instead of
    // being merged.
    post.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("resolution=merge-duplicates")));
    return nothingOf(_client->send(std::move(post)));
}

QCoro::Task<> QueryBuilder::update(const Json &values) const {
    // Checked before the request is built, so nothing is sent.
    if (!hasFilter()) return refuseUnfiltered("PATCH");
    return nothingOf(_client->send(request("PATCH", &values)));
}

QCoro::Task<> QueryBuilder::remove() const {
    if (!hasFilter()) return refuseUnfiltered("DELETE");
    return nothingOf(_client->send(request("DELETE", nullptr)));
}

// Needs no filter check, unlike the two below, because the keys in the values decide which rows
// are touched.
QCoro::Task<std::vector<Json>> QueryBuilder::upsertReturning(const Json &values) const {
    BackendRequest post = request("POST", &values);
    askForRows(post, ",resolution=merge-duplicates");
    return rowsOf(_client->send(std::move(post)));
}

QCoro::Task<std::vector<Json>> QueryBuilder::updateReturning(const Json &values) const {
    if (!hasFilter()) return refuseUnfilteredRows("PATCH");
    BackendRequest patch = request("PATCH", &values);
    // Without this the service answers a successful write with no body, and rowsOf would have no
    // list to read.
    askForRows(patch);
    return rowsOf(_client->send(std::move(patch)));
}

QCoro::Task<std::vector<Json>> QueryBuilder::removeReturning() const {
    if (!hasFilter()) return refuseUnfilteredRows("DELETE");
    BackendRequest erase = request("DELETE", nullptr);
    askForRows(erase);
    return rowsOf(_client->send(std::move(erase)));
}

} // namespace tesmaro
