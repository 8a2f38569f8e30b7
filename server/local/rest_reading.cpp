#include "server/local/rest_tables.h"

#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

namespace tesmaro::test {

using namespace rest;

namespace {

const QByteArray kObjectAccept = "application/vnd.pgrst.object+json";

// A count of rows as a request writes it (a limit, an offset, a Range's bounds): digits, read as
// the service reads them, whole numbers of any size; one past what 64 bits hold counts as the
// most they hold. None for anything else, a negative number among them.
std::optional<std::int64_t> wholeNumber(const QString &text) {
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok) return number < 0 ? std::nullopt : std::optional<std::int64_t>(number);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(text).hasMatch()) return std::numeric_limits<std::int64_t>::max();
    return std::nullopt;
}

// The order of rows by one column that holds text in every one of them (an id, a number, a
// name): each row's bytes and its rank side by side, led by eight bytes past the prefix every
// value shares read as one number, so that most comparisons decide without reading the text.
// UTF-8 bytes sort as code points, as the database's C collation does; rows that tie keep their
// rank. Answers the slots in that order, or none when a row's value is not text (null), for the
// general comparison.
template <typename Rows, typename Place>
std::optional<std::vector<std::size_t>> textOrder(const Rows &store, const std::vector<std::size_t> &slots, const std::string &column,
                                                  std::optional<std::size_t> position, bool descending, Place place) {
    struct Keyed {
        std::uint64_t head = 0;
        const char *text = nullptr;
        std::uint32_t size = 0;
        std::uint32_t rank = 0;
    };
    if (slots.empty() || slots.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto textAt = [&](std::size_t i) -> const std::string * {
        const Json *value = rest::fieldOf(store.slots[slots[i]], position, column);
        if (value == nullptr || !value->is_string()) return nullptr;
        const std::string &text = value->get_ref<const std::string &>();
        return text.size() < std::numeric_limits<std::uint32_t>::max() ? &text : nullptr;
    };
    // Eight bytes from `at` as one big-endian number (missing bytes as zero, the least byte): such
    // numbers order as the bytes do.
    const auto headAt = [](const char *text, std::size_t size, std::size_t at) {
        std::uint64_t head = 0;
        if (size >= at + 8) {
            unsigned char bytes[8];
            std::memcpy(bytes, text + at, 8);
            for (const unsigned char byte : bytes) head = (head << 8) | byte;
            return head;
        }
        for (std::size_t b = at; b < at + 8; ++b) head = (head << 8) | (b < size ? static_cast<unsigned char>(text[b]) : 0u);
        return head;
    };
    const std::string *first = textAt(0);
    const std::string *last = textAt(slots.size() - 1);
    if (first == nullptr || last == nullptr) return std::nullopt;
    // The prefix guessed from the first and the last value, checked on every one: where a value
    // differs sooner, the heads are taken again after the prefix all share.
    const std::size_t guess = std::size_t(std::mismatch(first->begin(), first->begin() + std::ptrdiff_t(std::min(first->size(), last->size())),
                                                        last->begin()).first - first->begin());
    std::size_t shared = guess;
    std::vector<Keyed> keyed(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::string *text = textAt(i);
        if (text == nullptr) return std::nullopt;
        keyed[i] = {headAt(text->data(), text->size(), guess), text->data(), std::uint32_t(text->size()), std::uint32_t(i)};
        if (text->size() < shared || std::memcmp(text->data(), first->data(), shared) != 0) {
            const std::size_t most = std::min(shared, text->size());
            shared = std::size_t(std::mismatch(text->begin(), text->begin() + std::ptrdiff_t(most), first->begin()).first - text->begin());
        }
    }
    if (shared != guess) {
        for (Keyed &each : keyed) each.head = headAt(each.text, each.size, shared);
    }
    place(keyed, [descending, shared](const Keyed &a, const Keyed &b) {
        if (a.head != b.head) return descending ? a.head > b.head : a.head < b.head;
        const int compared = std::string_view(a.text + shared, a.size - shared).compare(std::string_view(b.text + shared, b.size - shared));
        if (compared != 0) return descending ? compared > 0 : compared < 0;
        return a.rank < b.rank;
    });
    std::vector<std::size_t> ordered(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) ordered[i] = slots[keyed[i].rank];
    return ordered;
}

} // namespace

RestTables::Query RestTables::parse(const HttpRequest &request, const TableDef &table) const {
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
            const qsizetype open = part.indexOf(u'(');
            QString head = open < 0 ? part : part.left(open);
            if (open >= 0) {
                if (!part.endsWith(u')')) {
                    throw badRequest(QStringLiteral("PGRST100"),
                                     QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
                }
                item.embed = true;
                item.children = parseSelect(part.mid(open + 1, part.size() - open - 2));
            }
            const qsizetype cast = head.indexOf(QStringLiteral("::"));
            if (cast >= 0) head = head.left(cast);
            const qsizetype colon = head.indexOf(u':');
            if (colon >= 0) {
                item.alias = head.left(colon);
                head = head.mid(colon + 1);
            }
            const qsizetype bang = head.indexOf(u'!');
            item.name = (bang < 0 ? head : head.left(bang)).trimmed();
            items.push_back(item);
        }
        return items;
    };

    Query query;
    query.table = table.name;
    query.objectWanted = request.header("Accept").contains(kObjectAccept);
    for (const auto &[name, value] : request.headers) {
        if (name.compare("Prefer", Qt::CaseInsensitive) != 0) continue;
        for (const QString &token : QString::fromUtf8(value).split(u',', Qt::SkipEmptyParts)) query.prefer << token.trimmed();
    }
    query.countWanted = query.prefer.contains(QStringLiteral("count=exact")) || query.prefer.contains(QStringLiteral("count=planned"))
                        || query.prefer.contains(QStringLiteral("count=estimated"));
    // The service reads a Range header only on GET and only in the form "first-last" or "first-".
    // Its bounds are any whole numbers: past what 64 bits hold they count as the most they hold,
    // which pages past every table.
    static const QRegularExpression rangeForm(QStringLiteral("^[0-9]+-[0-9]*$"));
    const QByteArray range = request.header("Range").trimmed();
    if (request.method == "GET" && rangeForm.match(QString::fromLatin1(range)).hasMatch()) {
        const qsizetype dash = range.indexOf('-');
        const std::int64_t first = wholeNumber(QString::fromLatin1(range.left(dash))).value_or(0);
        query.offset = first;
        if (dash + 1 < range.size()) {
            const std::int64_t last = wholeNumber(QString::fromLatin1(range.mid(dash + 1))).value_or(0);
            if (last < first) throw RestRefusal(QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"));
            // first-last holds last - first + 1 rows: at most all that 64 bits count.
            query.limit = last - first == std::numeric_limits<std::int64_t>::max() ? last - first : last - first + 1;
        }
    }
    const auto column = [&](const QString &name) -> const ColumnDef & {
        const ColumnDef *def = table.column(name);
        if (def == nullptr) throw unknownColumn(table, name);
        return *def;
    };
    const auto canonical = [&](const QString &name, const QString &op, const QString &value) {
        return castLiteral(table, column(name), op, value);
    };
    for (const auto &[name, value] : request.queryItems()) {
        if (name == QStringLiteral("select")) {
            query.select = parseSelect(value);
        } else if (name == QStringLiteral("order")) {
            for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
                const QStringList pieces = part.split(u'.');
                OrderItem item{pieces.value(0).trimmed(), false, false};
                (void)column(item.column);
                item.descending = pieces.contains(QStringLiteral("desc"));
                // The backend's default: nulls come last ascending and first descending.
                item.nullsFirst = pieces.contains(QStringLiteral("nullsfirst")) ||
                                  (item.descending && !pieces.contains(QStringLiteral("nullslast")));
                query.order.push_back(item);
            }
        } else if (name == QStringLiteral("limit")) {
            const std::optional<std::int64_t> limit = wholeNumber(value);
            if (!limit) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse limit (%1)\"").arg(value));
            query.limit = query.limit ? std::min(*query.limit, *limit) : *limit;
        } else if (name == QStringLiteral("offset")) {
            const std::optional<std::int64_t> offset = wholeNumber(value);
            if (!offset) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse offset (%1)\"").arg(value));
            query.offset = *offset;
        } else if (name == QStringLiteral("on_conflict")) {
            query.onConflict = splitColumns(value);
            for (const QString &each : query.onConflict) (void)column(each);
        } else if (name == QStringLiteral("columns")) {
            query.columns = splitColumns(value);
            for (const QString &each : *query.columns) {
                if (table.column(each) == nullptr) {
                    throw badRequest(QStringLiteral("PGRST204"),
                                     QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(each, table.name));
                }
            }
        } else if (name == QStringLiteral("or") || name == QStringLiteral("and") || name == QStringLiteral("not.or") ||
                   name == QStringLiteral("not.and")) {
            RestFilter filter = RestFilter::logic(name, value);
            for (const QString &each : filter.columns()) (void)column(each);
            filter.canonicalize(canonical);
            query.filters.push_back(std::move(filter));
        } else {
            (void)column(name);
            RestFilter filter = RestFilter::column(name, value);
            filter.canonicalize(canonical);
            query.filters.push_back(std::move(filter));
        }
    }
    for (const auto &[name, value] : request.queryItems()) {
        if (name != QStringLiteral("select") && name != QStringLiteral("limit") && name != QStringLiteral("offset")) {
            query.orderKey += name + u'=' + value + u'&';
        }
    }
    if (query.select.empty()) query.select = parseSelect(QStringLiteral("*"));
    validateSelect(table, query.select);
    // The columns the rows are ordered by that the select does not name stand in the target list
    // too, as the database adds them to sort by.
    std::set<QString> orderedOnly;
    for (const OrderItem &item : query.order) orderedOnly.insert(item.column);
    for (const SelectItem &item : query.select) {
        if (item.all) orderedOnly.clear();
        if (!item.embed) orderedOnly.erase(item.name);
    }
    limitTargetList(table, query.select, orderedOnly.size());
    return query;
}

void RestTables::limitTargetList(const TableDef &table, const std::vector<SelectItem> &items, std::size_t more) const {
    // The database's limit of a statement's target list, each embedding a statement of its own:
    // it bounds what one read writes for each row.
    constexpr std::size_t kMaxEntries = 1664;
    std::size_t entries = more;
    for (const SelectItem &item : items) {
        entries += item.all ? table.columns.size() : 1;
        if (item.embed) limitTargetList(tableSpec(item.name), item.children, 0);
    }
    if (entries > kMaxEntries) {
        throw RestRefusal(QStringLiteral("54011"), QStringLiteral("target lists can have at most %1 entries").arg(kMaxEntries));
    }
}

void RestTables::validateSelect(const TableDef &table, const std::vector<SelectItem> &items) const {
    for (const SelectItem &item : items) {
        if (item.all) continue;
        if (!item.embed) {
            if (table.column(item.name) == nullptr) throw unknownColumn(table, item.name);
            continue;
        }
        const TableDef *other = nullptr;
        for (const TableDef &def : _schema) {
            if (def.name == item.name && def.scope != RowScope::Internal) other = &def;
        }
        int relations = 0;
        if (other != nullptr) {
            for (const ForeignKey &foreign : table.foreignKeys) relations += foreign.target == other->name ? 1 : 0;
            for (const ForeignKey &foreign : other->foreignKeys) relations += foreign.target == table.name ? 1 : 0;
        }
        if (relations == 0) {
            throw badRequest(QStringLiteral("PGRST200"),
                             QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                                 .arg(table.name, item.name));
        }
        if (relations > 1) {
            throw RestRefusal(QStringLiteral("PGRST201"),
                              QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                                  .arg(table.name, item.name));
        }
        validateSelect(*other, item.children);
    }
}

Json RestTables::embedded(const Txn &txn, const Context &context, const TableDef &table, const Json &row,
                          const SelectItem &item) const {
    const TableDef &other = tableSpec(item.name);
    for (const ForeignKey &foreign : table.foreignKeys) {
        if (foreign.target != other.name) continue;
        const Json id = valueOf(row, foreign.column);
        if (id.is_null()) return nullptr;
        const Json *candidate = rowById(other.name, id);
        if (candidate != nullptr && mayRead(context, other, *candidate)) return project(txn, context, other, *candidate, item.children);
        return nullptr;
    }
    Json list = Json::array();
    for (const ForeignKey &foreign : other.foreignKeys) {
        if (foreign.target != table.name) continue;
        // A key that is also the other table's primary or a unique key relates one row to one:
        // the service embeds that row as an object (null when there is none it may read).
        const QStringList keyColumns{foreign.column};
        const bool toOne = other.primaryKey == keyColumns ||
                           std::find(other.unique.begin(), other.unique.end(), keyColumns) != other.unique.end();
        const Json id = valueOf(row, QStringLiteral("id"));
        const Table &store = storeOf(other);
        for (const std::size_t slot : slotsWhere(other, foreign.column, id)) {
            keepToStatementTime();
            const Json &candidate = store.slots[slot];
            if (!mayRead(context, other, candidate)) continue;
            if (toOne) return project(txn, context, other, candidate, item.children);
            list.push_back(project(txn, context, other, candidate, item.children));
        }
        if (toOne) return nullptr;
    }
    return list;
}

Json RestTables::project(const Txn &txn, const Context &context, const TableDef &table, const Json &row,
                         const std::vector<SelectItem> &items) const {
    Json out = Json::object();
    for (const SelectItem &item : items) {
        const std::string name = key(item.alias.isEmpty() ? item.name : item.alias);
        if (item.all) {
            for (const ColumnDef &column : table.columns) out[key(column.name)] = valueOf(row, column.name);
        } else if (item.embed) {
            out[name] = embedded(txn, context, table, row, item);
        } else {
            out[name] = valueOf(row, item.name);
        }
    }
    return out;
}

struct RestTables::Projection {
    using Text = nlohmann::detail::serializer<Json>;
    struct Field {
        std::string label; // the key as JSON text, with its colon
        // A column: its stored key and where rows usually hold it.
        std::string column;
        std::optional<std::size_t> position;
        bool all = false; // every column of the table, labelled in `columnLabels`
        // An embedded relation: along this table's key to the other's id (one row or null), or
        // along the other's key to this table's id (a list, or one row where that key is unique).
        const TableDef *other = nullptr;
        std::string forward;
        std::optional<std::size_t> forwardPosition;
        QString backward;
        bool toOne = false;
        // The other table's index that the relation goes through (its ids', or its key's).
        const Index *index = nullptr;
        std::unique_ptr<Projection> child;
    };
    const TableDef *table = nullptr;
    const std::vector<SelectItem> *items = nullptr;
    std::string *out = nullptr;
    std::shared_ptr<Text> text;
    std::vector<Field> fields;
    std::vector<std::string> columnKeys;
    std::vector<std::string> columnLabels;
    std::optional<std::size_t> idPosition;
    // Keys named twice (as "*,id" does) leave one entry each: such rows are made as objects.
    bool repeats = false;
};

std::unique_ptr<RestTables::Projection> RestTables::projection(const TableDef &table, const std::vector<SelectItem> &items,
                                                              std::string &out) const {
    auto made = std::make_unique<Projection>();
    made->table = &table;
    made->items = &items;
    made->out = &out;
    made->text = std::make_shared<Projection::Text>(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                                    nlohmann::detail::error_handler_t::strict);
    made->idPosition = positionOf(table, QStringLiteral("id"));
    const auto labelOf = [](const std::string &name) { return Json(name).dump() + ':'; };
    std::set<std::string> names;
    const auto name = [&](const std::string &each) { made->repeats = !names.insert(each).second || made->repeats; };
    for (const SelectItem &item : items) {
        Projection::Field field;
        const std::string shown = key(item.alias.isEmpty() ? item.name : item.alias);
        field.label = labelOf(shown);
        if (item.all) {
            field.all = true;
            if (made->columnKeys.empty()) {
                for (const ColumnDef &column : table.columns) {
                    made->columnKeys.push_back(key(column.name));
                    made->columnLabels.push_back(labelOf(made->columnKeys.back()));
                }
            }
            for (const ColumnDef &column : table.columns) name(key(column.name));
        } else if (item.embed) {
            name(shown);
            const TableDef &other = tableSpec(item.name);
            field.other = &other;
            for (const ForeignKey &foreign : table.foreignKeys) {
                if (foreign.target != other.name) continue;
                field.forward = key(foreign.column);
                field.forwardPosition = positionOf(table, foreign.column);
                break;
            }
            if (field.forward.empty()) {
                for (const ForeignKey &foreign : other.foreignKeys) {
                    if (foreign.target != table.name) continue;
                    const QStringList keyColumns{foreign.column};
                    field.backward = foreign.column;
                    field.toOne = other.primaryKey == keyColumns ||
                                  std::find(other.unique.begin(), other.unique.end(), keyColumns) != other.unique.end();
                    break;
                }
            }
            const QString through = field.forward.empty() ? field.backward : QStringLiteral("id");
            for (const Index &index : storeOf(other).indexes) {
                if (index.columns == QStringList{through}) field.index = &index;
            }
            field.child = projection(other, item.children, out);
            field.child->text = made->text;
        } else {
            name(shown);
            field.column = key(item.name);
            field.position = positionOf(table, item.name);
        }
        made->fields.push_back(std::move(field));
    }
    return made;
}

void RestTables::writeProjected(const Txn &txn, const Context &context, const Projection &projection, const Json &row) const {
    keepToStatementTime();
    if (projection.repeats) {
        projection.text->dump(project(txn, context, *projection.table, row, *projection.items), false, false, 0);
        return;
    }
    std::string &out = *projection.out;
    static const Json none;
    const auto value = [&](const Json *found) { projection.text->dump(found != nullptr ? *found : none, false, false, 0); };
    out += '{';
    bool first = true;
    const auto label = [&](const std::string &text) {
        if (!first) out += ',';
        first = false;
        out += text;
    };
    for (const Projection::Field &field : projection.fields) {
        if (field.all) {
            const TableDef &table = *projection.table;
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                label(projection.columnLabels[c]);
                value(fieldOf(row, c, projection.columnKeys[c]));
            }
            continue;
        }
        label(field.label);
        if (field.other == nullptr) {
            value(fieldOf(row, field.position, field.column));
            continue;
        }
        const TableDef &other = *field.other;
        const Table &store = storeOf(other);
        // The slots of the other table's rows whose column holds `value`, through its index.
        std::vector<std::size_t> found;
        const auto lookUp = [&](const Json *value, const QString &column) {
            found.clear();
            if (value == nullptr || value->is_null()) return;
            if (field.index == nullptr) {
                found = slotsWhere(other, column, *value);
                return;
            }
            const std::string copied = value->is_string() ? std::string() : indexText(*value);
            const std::string &wanted = value->is_string() ? value->get_ref<const std::string &>() : copied;
            if (field.index->unique) {
                const auto hit = field.index->one.find(wanted);
                if (hit != field.index->one.end()) found.push_back(hit->second);
            } else {
                const auto hit = field.index->many.find(wanted);
                if (hit != field.index->many.end()) found = hit->second;
            }
        };
        if (!field.forward.empty()) {
            lookUp(fieldOf(row, field.forwardPosition, field.forward), QStringLiteral("id"));
            const Json *candidate = found.empty() ? nullptr : &store.slots[found.front()];
            if (candidate != nullptr && mayRead(context, other, *candidate)) {
                writeProjected(txn, context, *field.child, *candidate);
            } else {
                out += "null";
            }
            continue;
        }
        if (field.backward.isEmpty()) {
            out += "[]";
            continue;
        }
        lookUp(fieldOf(row, projection.idPosition, "id"), field.backward);
        bool written = false;
        if (!field.toOne) out += '[';
        for (const std::size_t slot : found) {
            const Json &candidate = store.slots[slot];
            if (!mayRead(context, other, candidate)) continue;
            if (written) out += ',';
            writeProjected(txn, context, *field.child, candidate);
            written = true;
            if (field.toOne) break;
        }
        if (field.toOne) {
            if (!written) out += "null";
        } else {
            out += ']';
        }
    }
    out += '}';
}

HttpResponse RestTables::represent(const Txn &txn, const Context &context, const Query &query, const std::vector<Json> &rows,
                                   int status) const {
    std::vector<const Json *> pointers;
    pointers.reserve(rows.size());
    for (const Json &row : rows) pointers.push_back(&row);
    return represent(txn, context, query, pointers, status);
}

HttpResponse RestTables::represent(const Txn &txn, const Context &context, const Query &query,
                                   const std::vector<const Json *> &rows, int status) const {
    const TableDef &table = tableSpec(query.table);
    if (query.objectWanted && rows.size() != 1) {
        throw RestRefusal(QStringLiteral("PGRST116"),
                          QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                          QStringLiteral("The result contains %1 rows").arg(rows.size()).toStdString());
    }
    // select=* answers the stored rows as they are (every column, in order): written out
    // directly, without copying them first.
    const bool whole = query.select.size() == 1 && query.select.front().all;
    std::vector<std::string> names;
    if (whole) {
        for (const ColumnDef &column : table.columns) names.push_back(key(column.name));
    }
    const auto stored = [&](const Json &row) {
        if (!whole || row.size() != names.size()) return false;
        std::size_t i = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++i) {
            if (it.key() != names[i]) return false;
        }
        return true;
    };
    std::string body = query.objectWanted ? std::string() : std::string("[");
    const std::unique_ptr<Projection> shape = projection(table, query.select, body);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keepToStatementTime();
        if (i > 0) body += ',';
        if (stored(*rows[i])) {
            shape->text->dump(*rows[i], false, false, 0);
        } else {
            writeProjected(txn, context, *shape, *rows[i]);
        }
    }
    if (!query.objectWanted) body += ']';
    const QByteArray type = query.objectWanted ? "application/vnd.pgrst.object+json; charset=utf-8" : "application/json; charset=utf-8";
    return {status, {{"Content-Type", type}}, QByteArray::fromStdString(body)};
}

std::uint64_t RestTables::accessVersion() const {
    std::uint64_t version = 0;
    for (const char *name : {"memberships", "companies", "platform_admins"}) version += storeOf(QString::fromLatin1(name)).version;
    return version;
}

// The slots of the rows the read matches, in its order: at least those from `skip` up to
// `wanted` are in place. A read seen for the first time places only its own page (a selection
// around it, then a sort of the page); its next page sorts every row and keeps the order for the
// pages after it.
std::vector<std::size_t> RestTables::orderedSlots(const Context &context, const Query &query, std::size_t skip,
                                                  std::size_t wanted) const {
    const TableDef &table = tableSpec(query.table);
    const Table &store = storeOf(table);
    const QString keptKey = QString::number(int(context.caller.kind)) + u':' + context.caller.userId + u':' +
                            query.table + u'?' + query.orderKey;
    const std::uint64_t access = accessVersion();
    bool seenBefore = false;
    if (!query.order.empty()) {
        for (auto kept = _keptOrders.begin(); kept != _keptOrders.end(); ++kept) {
            if (kept->key != keptKey) continue;
            if (kept->version == store.version && kept->access == access) {
                if (kept->whole) return kept->slots;
                seenBefore = true;
            }
            _keptOrders.erase(kept);
            break;
        }
    }
    const ReadGate gate = readGate(context, table);
    bool admitted = false;
    const RestFilter *gathered = nullptr;
    std::vector<std::size_t> slots = reach(context, table, query.filters, &gate, &admitted, &gathered);
    // The filter whose index gathered the slots holds for each of them: it is not checked again.
    std::vector<const RestFilter *> checked;
    for (const RestFilter &filter : query.filters) {
        if (&filter != gathered) checked.push_back(&filter);
    }
    if (!admitted || !checked.empty()) {
        std::size_t kept = 0;
        for (const std::size_t slot : slots) {
            keepToStatementTime();
            const Json &row = store.slots[slot];
            if ((admitted || gate.admits(row)) &&
                std::all_of(checked.begin(), checked.end(), [&row](const RestFilter *filter) { return filter->matches(row); })) {
                slots[kept++] = slot;
            }
        }
        slots.resize(kept);
    }
    if (query.order.empty()) return slots;
    // Ties go by the table's order, so that every row has one place: selecting only the page
    // places it exactly where a full sort would.
    const std::size_t end = std::min(wanted, slots.size());
    const std::size_t first = std::min(skip, end);
    const bool pageOnly = !seenBefore && slots.size() > std::size_t(_rowCap) && (first > 0 || end < slots.size());
    const auto place = [&](auto &items, auto less) {
        const auto at = [&](std::size_t i) { return items.begin() + std::ptrdiff_t(i); };
        if (!pageOnly) {
            std::sort(items.begin(), items.end(), less);
            return;
        }
        if (first > 0) std::nth_element(items.begin(), at(first), items.end(), less);
        if (end < items.size()) std::nth_element(at(first), at(end), items.end(), less);
        std::sort(at(first), at(end), less);
    };
    std::optional<std::vector<std::size_t>> ordered;
    std::vector<std::string> columns;
    std::vector<std::optional<std::size_t>> positions;
    for (const OrderItem &item : query.order) {
        columns.push_back(key(item.column));
        positions.push_back(positionOf(table, item.column));
    }
    if (query.order.size() == 1) ordered = textOrder(store, slots, columns.front(), positions.front(), query.order.front().descending, place);
    if (!ordered) {
        // Each row's order values looked up once (text as a view of its bytes, compared without
        // the JSON's dispatch), then compared.
        struct SortValue {
            const Json *json = nullptr;
            std::string_view text;
            bool isText = false;
        };
        static const Json none;
        const std::size_t width = query.order.size();
        std::vector<SortValue> values(slots.size() * width);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const Json &row = store.slots[slots[i]];
            for (std::size_t j = 0; j < width; ++j) {
                const Json *found = fieldOf(row, positions[j], columns[j]);
                SortValue &value = values[i * width + j];
                value.json = found == nullptr ? &none : found;
                if (value.json->is_string()) {
                    value.text = value.json->get_ref<const std::string &>();
                    value.isText = true;
                }
            }
        }
        const auto before = [&](std::size_t a, std::size_t b) {
            for (std::size_t j = 0; j < width; ++j) {
                const SortValue &x = values[a * width + j];
                const SortValue &y = values[b * width + j];
                const OrderItem &item = query.order[j];
                int compared = 0;
                if (x.isText && y.isText) {
                    // UTF-8 bytes sort as code points, as the database's C collation does.
                    compared = x.text.compare(y.text);
                } else {
                    if (x.json->is_null() != y.json->is_null()) return x.json->is_null() == item.nullsFirst;
                    if (x.json->is_null()) continue;
                    compared = compareValues(*x.json, *y.json);
                }
                if (compared != 0) return item.descending ? compared > 0 : compared < 0;
            }
            return a < b;
        };
        std::vector<std::size_t> ranks(slots.size());
        for (std::size_t i = 0; i < ranks.size(); ++i) ranks[i] = i;
        place(ranks, before);
        ordered.emplace(ranks.size());
        for (std::size_t i = 0; i < ranks.size(); ++i) (*ordered)[i] = slots[ranks[i]];
    }
    if (ordered->size() > std::size_t(_rowCap)) {
        // Enough reads for a client that pages through many at once (a long list of ids read in
        // chunks, each chunk its own filter), within a bound on the slots they hold.
        constexpr std::size_t kKeptReads = 64;
        constexpr std::size_t kKeptSlots = std::size_t(1) << 22;
        KeptOrder kept{keptKey, store.version, access, !pageOnly, {}};
        if (!pageOnly) kept.slots = *ordered;
        _keptOrders.push_front(std::move(kept));
        std::size_t held = 0;
        for (const KeptOrder &each : _keptOrders) held += each.slots.size();
        while (_keptOrders.size() > 1 && (_keptOrders.size() > kKeptReads || held > kKeptSlots)) {
            held -= _keptOrders.back().slots.size();
            _keptOrders.pop_back();
        }
    }
    return std::move(*ordered);
}

HttpResponse RestTables::read(Txn &txn, const Context &context, const Query &query, bool head) const {
    const TableDef &table = tableSpec(query.table);
    const Table &store = storeOf(table);
    // The service's row cap holds whatever the request asks.
    std::size_t cap = static_cast<std::size_t>(std::max(0, _rowCap));
    if (query.limit) cap = std::min<std::uint64_t>(cap, std::uint64_t(*query.limit));
    const auto offset = static_cast<std::size_t>(query.offset);
    const std::vector<std::size_t> ordered = orderedSlots(context, query, offset, offset + cap);
    const std::size_t total = ordered.size();
    // An offset at the end reads nothing (206 with the total); only one past it is refused.
    if (query.countWanted && offset > total) {
        throw RestRefusal(QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                          QStringLiteral("An offset of %1 was requested, but there are only %2 rows.").arg(offset).arg(total).toStdString());
    }
    const std::size_t skip = std::min(offset, total);
    const std::size_t take = std::min(cap, total - skip);
    // Pointers into the table: rows are copied only into the answer.
    std::vector<const Json *> answered;
    answered.reserve(take);
    for (std::size_t i = skip; i < skip + take; ++i) answered.push_back(&store.slots[ordered[i]]);
    const std::optional<std::size_t> counted = query.countWanted ? std::optional<std::size_t>(total) : std::nullopt;
    const bool partial = query.countWanted && !query.objectWanted && (skip > 0 || skip + answered.size() < total);
    HttpResponse response = represent(txn, context, query, answered, partial ? 206 : 200);
    response.headers.append({"Content-Range", contentRange(skip, answered.size(), counted)});
    if (head) response.body.clear();
    return response;
}

} // namespace tesmaro::test
