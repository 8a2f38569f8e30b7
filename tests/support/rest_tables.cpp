/*
 * Answers REST requests in the PostgREST style from rows held in memory. handle takes the table or
 * procedure name from the path, parse turns headers and query items into a Query, and read, write,
 * change or erase works on that table, with represent shaping the rows it returns. Errors travel
 * as thrown RestRefusal objects that handle turns into responses. The writing methods work on
 * copied rows and store them as their last data step, so a refusal leaves the table as it was.
 * Keys, defaults and relations must be registered before the requests that depend on them.
 */
#include "tests/support/rest_tables.h"

#include "tests/support/rest_refusal.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace tesmaro::test {
namespace {

// Looked up with contains() in the Accept header, so parameters or further media types around it
// do not matter.
const QByteArray kObjectAccept = "application/vnd.pgrst.object+json";

std::string key(const QString &text) {
    return text.toStdString();
}

// A missing column reads as null, so filters, sorting and key checks treat "left out" and "stored
// as null" alike.
Json valueOf(const Json &row, const QString &column) {
    const auto found = row.find(key(column));
    return found == row.end() ? Json() : *found;
}

// Numbers compare by value and strings by character code, case-sensitively. Other pairs compare by
// their JSON text, which gives mixed columns a fixed order: the string "9" sorts before the number
// 10, because its dump starts with a quote character.
int compareValues(const Json &a, const Json &b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.is_string() && b.is_string()) {
        const int order = QString::compare(QString::fromStdString(a.get<std::string>()),
                                           QString::fromStdString(b.get<std::string>()));
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const std::string x = a.dump();
    const std::string y = b.dump();
    return x < y ? -1 : (x > y ? 1 : 0);
}

RestRefusal badRequest(const QString &code, const QString &message) {
    return {400, code, message};
}

// "company_id, kind" gives two names without the space, and doubled commas add no empty name.
QStringList splitColumns(const QString &text) {
    QStringList columns;
    for (const QString &column : text.split(u',', Qt::SkipEmptyParts)) columns << column.trimmed();
    return columns;
}

// Splits at commas that are outside parentheses and double quotes.
QStringList splitTopLevel(const QString &text) {
    // "id,customers(name,city)" gives "id" and "customers(name,city)", as the second comma is met
    // at depth 1. Empty text gives one empty part, which parseSelect skips.
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') quoted = !quoted;
        if (!quoted && c == u'(') ++depth;
        if (!quoted && c == u')') --depth;
        if (!quoted && depth == 0 && c == u',') {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // An unclosed parenthesis or quote swallows the commas after it, so the text is refused with
    // 400 rather than read as fewer items.
    if (depth != 0 || quoted) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
    parts << current;
    return parts;
}

} // namespace

// The clock starts at the present time in UTC and is moved on by withDefaults for rows that bring
// no created_at.
RestTables::RestTables() : _clock(QDateTime::currentDateTimeUtc()) {
    // The relations and keys of the hosted schema that the client's reads and upserts rely on.
    relate(QStringLiteral("quotes"), QStringLiteral("customer_id"), QStringLiteral("customers"));
    relate(QStringLiteral("orders"), QStringLiteral("customer_id"), QStringLiteral("customers"));
    relate(QStringLiteral("invoices"), QStringLiteral("customer_id"), QStringLiteral("customers"));
    relate(QStringLiteral("invoices"), QStringLiteral("quote_id"), QStringLiteral("quotes"));
    relate(QStringLiteral("memberships"), QStringLiteral("company_id"), QStringLiteral("companies"));
    relate(QStringLiteral("memberships"), QStringLiteral("user_id"), QStringLiteral("profiles"));
    relate(QStringLiteral("purchase_orders"), QStringLiteral("supplier_id"), QStringLiteral("suppliers"));
    relate(QStringLiteral("order_items"), QStringLiteral("order_id"), QStringLiteral("orders"));
    relate(QStringLiteral("units"), QStringLiteral("order_item_id"), QStringLiteral("order_items"));
    relate(QStringLiteral("quote_items"), QStringLiteral("quote_id"), QStringLiteral("quotes"));
    addUnique(QStringLiteral("company_assets"), {QStringLiteral("company_id"), QStringLiteral("kind")});
    addUnique(QStringLiteral("quote_item_costs"), {QStringLiteral("item_id")});
    // Rows of these tables count as active unless the insert says otherwise, so a filter on
    // is_active finds rows that were stored without the column.
    for (const char *table : {"systems", "articles", "glass_types", "colors", "article_costs", "glass_costs",
                              "warehouses", "memberships"}) {
        setDefault(QString::fromUtf8(table), QStringLiteral("is_active"), true);
    }
    // A stored sketch reading waits for review until its positions are added or it is dropped.
    setDefault(QStringLiteral("sketch_reads"), QStringLiteral("status"), "open");
}

// Replaces the default key, "id". The new key is also the conflict target of an upsert that names
// no on_conflict columns.
void RestTables::setPrimaryKey(const QString &table, const QStringList &columns) {
    _schemas[table].primaryKey = columns;
}

// Rows already stored are not checked here; a clash among them shows at the next insert, upsert or
// update of the table. The columns also become a permitted on_conflict target.
void RestTables::addUnique(const QString &table, const QStringList &columns) {
    _schemas[table].unique.push_back(columns);
}

// withDefaults fills only missing columns, so when a column is given several defaults the first
// one counts.
void RestTables::setDefault(const QString &table, const QString &column, const Json &value) {
    _schemas[table].defaults.emplace_back(column, value);
}

// relationOf takes the first relation that fits, so the order of registration decides when two
// tables are related through more than one column.
void RestTables::relate(const QString &table, const QString &column, const QString &target) {
    _relations.push_back({table, column, target});
}

// Registering a name again replaces its handler.
void RestTables::onRpc(const QString &name, RpcHandler handler) {
    _rpcs[name] = std::move(handler);
}

// A table without registered keys or defaults shares one plain schema: primary key "id", nothing
// else. Looking it up this way creates no entry.
const RestTables::Schema &RestTables::schema(const QString &table) const {
    static const Schema plain;
    const auto found = _schemas.find(table);
    return found == _schemas.end() ? plain : found->second;
}

// Gives a copy, so callers can change or reorder the rows freely; the table itself changes only
// when a list is assigned back to _tables.
std::vector<Json> RestTables::rows(const QString &table) const {
    const auto found = _tables.find(table);
    return found == _tables.end() ? std::vector<Json>{} : found->second;
}

// Drops the rows only; keys, defaults and relations of the table stay in force.
void RestTables::clear(const QString &table) {
    _tables.erase(table);
}

// All rows are stored or none: the keys are checked on the extended copy before it replaces the
// table. A refusal is thrown to the caller, and becomes an HTTP answer only when the call comes
// from a procedure that handle is running.
Json RestTables::insert(const QString &table, const Json &rows) {
    std::vector<Json> working = this->rows(table);
    Json stored = Json::array();
    for (const Json &row : rows.is_array() ? rows : Json::array({rows})) {
        working.push_back(withDefaults(table, row));
        stored.push_back(working.back());
    }
    checkKeys(table, working);
    _tables[table] = working;
    return rows.is_array() ? stored : stored[0];
}

Json RestTables::withDefaults(const QString &table, const Json &row) {
    Json out = Json::object();
    // Only a missing id is generated. An explicit null counts as present and is kept, here as well
    // as for created_at and the defaults below.
    if (!row.contains("id")) out["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    for (const auto &[column, value] : row.items()) out[column] = value;
    if (!out.contains("created_at")) {
        // Strictly increasing, so that "newest first" is well defined between rows of one test.
        _clock = _clock.addMSecs(1);
        // The milliseconds are padded to six digits, as in "12:00:00.005000+00:00". The fixed
        // width matters, because created_at is compared as text when rows are sorted.
        out["created_at"] = _clock.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000+00:00")).toStdString();
    }
    for (const auto &[column, value] : schema(table).defaults) {
        if (!out.contains(key(column))) out[key(column)] = value;
    }
    return out;
}

// Looks at the whole table as it would be after the write, so clashes between two rows of one
// request are found as well as clashes with older rows.
void RestTables::checkKeys(const QString &table, const std::vector<Json> &rows) const {
    std::vector<std::pair<QString, QStringList>> keys{{table + QStringLiteral("_pkey"), schema(table).primaryKey}};
    for (const QStringList &columns : schema(table).unique) {
        // Follows PostgreSQL's naming of constraints: the unique key of company_assets becomes
        // "company_assets_company_id_kind_key".
        keys.emplace_back(table + u'_' + columns.join(u'_') + QStringLiteral("_key"), columns);
    }
    for (const auto &[name, columns] : keys) {
        QSet<QString> seen;
        for (const Json &row : rows) {
            QStringList values;
            bool complete = true;
            for (const QString &column : columns) {
                const Json value = valueOf(row, column);
                complete = complete && !value.is_null();
                // Strings go in without JSON quotes, so the text serves both for the comparison
                // and for the error detail, as in "Key (company_id, kind)=(c1, logo) already
                // exists."
                values << (value.is_string() ? QString::fromStdString(value.get<std::string>())
                                             : QString::fromStdString(value.dump()));
            }
            // As in SQL unique constraints, a null in one of the columns takes the row out of this
            // check, so several rows of quote_item_costs may lack an item_id.
            if (!complete) continue;
            const QString joined = values.join(QStringLiteral(", "));
            if (seen.contains(joined)) {
                throw RestRefusal(409, QStringLiteral("23505"),
                                  QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(name),
                                  QStringLiteral("Key (%1)=(%2) already exists.")
                                      .arg(columns.join(QStringLiteral(", ")), joined)
                                      .toStdString());
            }
            seen.insert(joined);
        }
    }
}

// Refusals thrown at any depth below, including those from procedure handlers, end here as a
// response.
HttpResponse RestTables::handle(const HttpRequest &request) {
    try {
        // Nine characters are the length of "/rest/v1/"; the caller must pass only paths that
        // begin with it.
        const QString below = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path().mid(9)));
        // Has to come before the slash check, which would refuse "rpc/name" as an invalid path.
        if (below.startsWith(QStringLiteral("rpc/"))) return callRpc(below.mid(4), request);
        if (below.isEmpty() || below.contains(u'/')) {
            throw RestRefusal(404, QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
        }
        const Query query = parse(request, below);
        if (request.method == "GET" || request.method == "HEAD") return read(query);
        if (request.method == "POST") return write(query, request);
        if (request.method == "PATCH") return change(query, request);
        if (request.method == "DELETE") return erase(query);
        throw RestRefusal(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
    } catch (const RestRefusal &refusal) {
        return refusal.response();
    }
}

// Only reads the request and the registered relations. Since it runs before the method is carried
// out, a malformed filter or an impossible embedding is refused before a row is written.
RestTables::Query RestTables::parse(const HttpRequest &request, const QString &table) const {
    // select: items at the top level; "alias:name", "name::cast", "name!hint(...)", "name(...)".
    std::function<std::vector<SelectItem>(const QString &)> parseSelect = [&](const QString &text) {
        std::vector<SelectItem> items;
        for (QString part : splitTopLevel(text)) {
            part = part.trimmed();
            if (part.isEmpty()) continue;
            SelectItem item;
            if (part == QStringLiteral("*")) {
                item.all = true;
                items.push_back(item);
                continue;
            }
            // In "customer:customers!fk(name)" the head is "customer:customers!fk" and the
            // children come from "name". The steps below leave the alias "customer" and the table
            // "customers"; the hint after the exclamation mark is dropped and plays no part in
            // choosing the relation.
            const qsizetype open = part.indexOf(u'(');
            QString head = open < 0 ? part : part.left(open);
            if (open >= 0) {
                if (!part.endsWith(u')')) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
                item.embed = true;
                // Takes what lies between the outer parentheses: for "a(b,c)", size 6 and open 1,
                // three characters from index 2, "b,c". The recursion lets embedded tables embed
                // others.
                item.children = parseSelect(part.mid(open + 1, part.size() - open - 2));
            }
            // The cast must go before the colon is searched, or "total::text" would be read as the
            // alias "total" for a column ":text". The value itself is answered unconverted.
            const qsizetype cast = head.indexOf(QStringLiteral("::"));
            if (cast >= 0) head = head.left(cast);
            const qsizetype colon = head.indexOf(u':');
            if (colon >= 0) {
                item.alias = head.left(colon);
                head = head.mid(colon + 1);
            }
            const qsizetype bang = head.indexOf(u'!');
            item.name = bang < 0 ? head : head.left(bang);
            items.push_back(item);
        }
        return items;
    };

    Query query;
    query.table = table;
    query.objectWanted = request.header("Accept").contains(kObjectAccept);
    // The header may come several times and may hold several preferences separated by commas; all
    // of them are collected into one list.
    for (const auto &[name, value] : request.headers) {
        if (name.compare("Prefer", Qt::CaseInsensitive) != 0) continue;
        for (const QString &token : QString::fromUtf8(value).split(u',', Qt::SkipEmptyParts)) query.prefer << token.trimmed();
    }
    for (const auto &[name, value] : request.queryItems()) {
        if (name == QStringLiteral("select")) {
            query.select = parseSelect(value);
            query.selectGiven = true;
        } else if (name == QStringLiteral("order")) {
            for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
                // "created_at.desc.nullslast" gives the column created_at, descending, nulls at
                // the end. Without a word about nulls, "price.desc" puts them first and "price"
                // puts them last.
                const QStringList pieces = part.split(u'.');
                OrderItem item{pieces[0], false, false};
                bool nullsGiven = false;
                for (qsizetype i = 1; i < pieces.size(); ++i) {
                    if (pieces[i] == QStringLiteral("desc")) item.descending = true;
                    else if (pieces[i] == QStringLiteral("asc")) item.descending = false;
                    else if (pieces[i] == QStringLiteral("nullsfirst")) item.nullsFirst = nullsGiven = true;
                    else if (pieces[i] == QStringLiteral("nullslast")) nullsGiven = true;
                    else throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse order (%1)\"").arg(value));
                }
                // The database's default: nulls sort as the largest value.
                if (!nullsGiven) item.nullsFirst = item.descending;
                query.order.push_back(item);
            }
        } else if (name == QStringLiteral("limit") || name == QStringLiteral("offset")) {
            bool ok = false;
            // Text that is not a whole number, or does not fit an int, fails the conversion and is
            // refused like a negative number. Zero is valid, and limit=0 answers no rows.
            const int number = value.toInt(&ok);
            if (!ok || number < 0) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse %1 (%2)\"").arg(name, value));
            if (name == QStringLiteral("limit")) query.limit = number;
            else query.offset = number;
        } else if (name == QStringLiteral("on_conflict")) {
            query.onConflict = splitColumns(value);
        } else if (name == QStringLiteral("columns")) {
            // Accepted without effect: the keys of each row in the body decide which columns are
            // written.
            continue;
        } else if (name == QStringLiteral("or") || name == QStringLiteral("and") || name == QStringLiteral("not.or") ||
                   name == QStringLiteral("not.and")) {
            // These names are tested before the check for a dot, since "not.or" and "not.and"
            // contain one and would be refused as filters on embedded rows.
            query.filters.push_back(RestFilter::logic(name, value));
        } else if (name.contains(u'.')) {
            throw badRequest(QStringLiteral("PGRST108"), QStringLiteral("Filters on embedded rows are not supported: %1").arg(name));
        } else {
            query.filters.push_back(RestFilter::column(name, value));
        }
    }
    // Without a select, all columns are answered. The flag decides rather than an empty list,
    // because a select that is present but empty also leaves the list empty, and then the rows
    // come back as empty objects.
    if (!query.selectGiven) query.select = {SelectItem{true, false, {}, {}, {}}};
    checkRelations(table, query.select);
    return query;
}

// Filters are joined by "and". A query without filters matches every row, which is why change and
// erase refuse one.
bool RestTables::matches(const Query &query, const Json &row) const {
    return std::all_of(query.filters.begin(), query.filters.end(),
                       [&](const RestFilter &filter) { return filter.matches(row); });
}

// Items are applied in order and a later one replaces an earlier one of the same name, so
// "*,customer:customers(name)" gives all stored columns plus the embedded object. An unknown
// column is answered as null, as there is no fixed schema to check it against.
Json RestTables::project(const QString &table, const Json &row, const std::vector<SelectItem> &items) const {
    Json out = Json::object();
    for (const SelectItem &item : items) {
        const std::string name = key(item.alias.isEmpty() ? item.name : item.alias);
        if (item.all) {
            for (const auto &[column, value] : row.items()) out[column] = value;
        } else if (item.embed) {
            out[name] = embedded(table, row, item);
        } else {
            out[name] = valueOf(row, item.name);
        }
    }
    return out;
}

// Tries the to-one direction first. With quotes.customer_id pointing at customers, a quote embeds
// its customer (toOne true) and a customer embeds its quotes (toOne false) through the same
// relation. The pointer leads into _relations, so it must not be kept across a call of relate.
const RestTables::Relation *RestTables::relationOf(const QString &table, const QString &embedded, bool &toOne) const {
    for (const Relation &relation : _relations) {
        if (relation.table == table && relation.target == embedded) {
            toOne = true;
            return &relation;
        }
    }
    for (const Relation &relation : _relations) {
        if (relation.table == embedded && relation.target == table) {
            toOne = false;
            return &relation;
        }
    }
    return nullptr;
}

void RestTables::checkRelations(const QString &table, const std::vector<SelectItem> &items) const {
    for (const SelectItem &item : items) {
        if (!item.embed) continue;
        bool toOne = false;
        if (relationOf(table, item.name, toOne) == nullptr) {
            throw RestRefusal(400, QStringLiteral("PGRST200"),
                              QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                                  .arg(table, item.name));
        }
        // The embedded table becomes the parent for its children: for orders(order_items(units))
        // read from customers, orders is checked against customers, order_items against orders and
        // units against order_items.
        checkRelations(item.name, item.children);
    }
}

Json RestTables::embedded(const QString &table, const Json &row, const SelectItem &item) const {
    bool toOne = false;
    // Used without a null check, which relies on parse having run checkRelations over the same
    // select items.
    const Relation *relation = relationOf(table, item.name, toOne);
    if (toOne) {
        const Json id = valueOf(row, relation->column);
        // An empty reference embeds as null, and so does an id that no row of the target table
        // has.
        if (id.is_null()) return nullptr;
        for (const Json &candidate : rows(item.name)) {
            if (valueOf(candidate, QStringLiteral("id")) == id) return project(item.name, candidate, item.children);
        }
        return nullptr;
    }
    const Json id = valueOf(row, QStringLiteral("id"));
    Json list = Json::array();
    for (const Json &candidate : rows(item.name)) {
        // Without the null test, a parent lacking an id would collect all rows whose reference is
        // empty, since null equals null in this comparison.
        if (!id.is_null() && valueOf(candidate, relation->column) == id) {
            list.push_back(project(item.name, candidate, item.children));
        }
    }
    return list;
}

// Rows are projected here, after filtering and sorting, so both can use columns that the select
// leaves out. When a single object is wanted, a count other than one raises 406; the writing
// methods call this before storing, so the refused request changes nothing.
HttpResponse RestTables::represent(const Query &query, const std::vector<Json> &rows, int status) const {
    Json list = Json::array();
    for (const Json &row : rows) list.push_back(project(query.table, row, query.select));
    if (!query.objectWanted) return HttpResponse::json(status, list);
    if (list.size() != 1) {
        throw RestRefusal(406, QStringLiteral("PGRST116"),
                          QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                          QStringLiteral("The result contains %1 rows").arg(list.size()).toStdString());
    }
    return HttpResponse::json(status, list[0]);
}

HttpResponse RestTables::read(const Query &query) const {
    std::vector<Json> found;
    for (const Json &row : rows(query.table)) {
        if (matches(query, row)) found.push_back(row);
    }
    // The stable sort keeps rows that tie, or that have no order given, in the sequence in which
    // they are stored.
    std::stable_sort(found.begin(), found.end(), [&](const Json &a, const Json &b) {
        for (const OrderItem &item : query.order) {
            const Json x = valueOf(a, item.column);
            const Json y = valueOf(b, item.column);
            // Exactly one value is null here. If nulls go first, the row with the null wins;
            // otherwise the other row does. The direction is left out on purpose, as parse has
            // already worked it into nullsFirst.
            if (x.is_null() != y.is_null()) return x.is_null() == item.nullsFirst;
            if (x.is_null()) continue;
            const int order = compareValues(x, y);
            if (order != 0) return item.descending ? order > 0 : order < 0;
        }
        return false;
    });
    // The offset is capped at the number of rows, as erasing past the end would be undefined. It
    // is applied before the limit: of five rows, offset 3 with limit 10 leaves two, and offset 7
    // leaves none.
    const auto skip = std::min<std::size_t>(static_cast<std::size_t>(query.offset), found.size());
    found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(skip));
    if (query.limit && found.size() > static_cast<std::size_t>(*query.limit)) found.resize(*query.limit);
    return represent(query, found, 200);
}

// Serves plain inserts and upserts. Without a resolution preference a row is added as new and a
// duplicate key ends in 409; with one, a row that matches on the conflict columns is merged or
// skipped.
HttpResponse RestTables::write(const Query &query, const HttpRequest &request) {
    const Json body = request.json();
    if (body.is_discarded() || !(body.is_object() || body.is_array())) {
        throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    const std::vector<Json> incoming = body.is_array() ? std::vector<Json>(body.begin(), body.end()) : std::vector<Json>{body};
    const bool merge = query.prefer.contains(QStringLiteral("resolution=merge-duplicates"));
    const bool ignore = query.prefer.contains(QStringLiteral("resolution=ignore-duplicates"));
    QStringList conflict = query.onConflict.isEmpty() ? schema(query.table).primaryKey : query.onConflict;
    if (merge || ignore) {
        // Compares as sets, so "kind,company_id" names the same key as "company_id,kind". As in
        // PostgreSQL, an upsert needs a real key to conflict on, so columns that form none are
        // refused.
        const auto sameSet = [&](const QStringList &columns) {
            return QSet<QString>(columns.begin(), columns.end()) == QSet<QString>(conflict.begin(), conflict.end());
        };
        const Schema &keys = schema(query.table);
        if (!sameSet(keys.primaryKey) && std::none_of(keys.unique.begin(), keys.unique.end(), sameSet)) {
            throw badRequest(QStringLiteral("42P10"),
                             QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
        }
    }
    std::vector<Json> working = rows(query.table);
    // Positions rather than pointers are kept, because push_back may move the rows in memory.
    std::vector<std::size_t> touched;
    for (const Json &row : incoming) {
        if (!row.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
        std::optional<std::size_t> existing;
        if (merge || ignore) {
            // The search also covers rows added earlier by this request, so two new rows with the
            // same key merge into one instead of clashing.
            for (std::size_t i = 0; i < working.size() && !existing; ++i) {
                const bool same = std::all_of(conflict.begin(), conflict.end(), [&](const QString &column) {
                    const Json value = valueOf(row, column);
                    // A null or missing key value matches nothing, so an upserted row without an
                    // id is inserted and gets a new one.
                    return !value.is_null() && valueOf(working[i], column) == value;
                });
                if (same) existing = i;
            }
        }
        if (existing) {
            // Skipped rows are not recorded as touched, so they are also absent from the returned
            // representation.
            if (ignore) continue;
            // Only the columns the request names change; the others keep their stored values.
            for (const auto &[column, value] : row.items()) working[*existing][column] = value;
            touched.push_back(*existing);
        } else {
            working.push_back(withDefaults(query.table, row));
            touched.push_back(working.size() - 1);
        }
    }
    // Still needed after an upsert: a row merged or added by one key can clash with another row on
    // a different key.
    checkKeys(query.table, working);
    std::vector<Json> affected;
    for (const std::size_t index : touched) affected.push_back(working[index]);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(query, affected, 201) : HttpResponse::empty(201);
    _tables[query.table] = working;
    return response;
}

HttpResponse RestTables::change(const Query &query, const HttpRequest &request) {
    // Without filters the update would reach all rows, so it is refused before the body is read.
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"));
    const Json body = request.json();
    if (body.is_discarded() || !body.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    std::vector<Json> working = rows(query.table);
    std::vector<Json> affected;
    for (Json &row : working) {
        // The filter sees the stored values, while the copy put into affected holds the new ones.
        // A row that no longer matches after its change is therefore still returned.
        if (!matches(query, row)) continue;
        for (const auto &[column, value] : body.items()) row[column] = value;
        affected.push_back(row);
    }
    // Runs once all rows are changed, so giving two matching rows the same id is refused as a
    // whole and neither is stored.
    checkKeys(query.table, working);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(query, affected, 200) : HttpResponse::empty(204);
    _tables[query.table] = working;
    return response;
}

HttpResponse RestTables::erase(const Query &query) {
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"));
    std::vector<Json> kept;
    std::vector<Json> affected;
    // Splits the rows in one pass and keeps the order of those that remain. Rows of other tables
    // that refer to a deleted one are left as they are, and embed null from then on.
    for (const Json &row : rows(query.table)) (matches(query, row) ? affected : kept).push_back(row);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(query, affected, 200) : HttpResponse::empty(204);
    _tables[query.table] = kept;
    return response;
}

// An unknown name is refused before the method is looked at, so it answers 404 even to a GET,
// while a known one answers 405.
HttpResponse RestTables::callRpc(const QString &name, const HttpRequest &request) {
    const auto found = _rpcs.find(name);
    if (found == _rpcs.end()) {
        throw RestRefusal(404, QStringLiteral("PGRST202"),
                          QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
    }
    if (request.method != "POST") throw RestRefusal(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
    // An empty body stands for a call without parameters, so the handler can rely on getting an
    // object.
    Json params = request.body.trimmed().isEmpty() ? Json::object() : request.json();
    if (params.is_discarded() || !params.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    // The handler's result is sent as it is; select and filters are not applied. What a handler
    // has stored before raising a refusal is not rolled back here.
    return HttpResponse::json(200, found->second(params, request));
}

} // namespace tesmaro::test
