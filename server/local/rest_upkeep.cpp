/*
 * Keeps the values that follow from other rows in step with them: running numbers, an invoice's
 * paid sum, a quote's amounts, traces of deleted quote items and stock on hand. Number and quote
 * upkeep correct a row handed in by reference. Invoice, trace and stock upkeep instead read the
 * transaction's undo entries to learn which rows changed, so they have to run after those changes
 * and while the entries are still there. What they derive is written through the same transaction,
 * so a rollback undoes it along with its cause.
 */
#include "server/local/rest_tables.h"

#include "data/quote_amounts.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>

namespace tesmaro::test {

using namespace rest;

// Takes the key from both the old row and the row now in the slot, so a payment moved from invoice
// A to B yields both. The set folds repeated entries for one slot. A row that was appended and
// removed again can be null on both sides and then adds nothing.
template <typename KeyOf>
auto RestTables::touchedBy(const Txn &txn, const QString &table, KeyOf keyOf) const {
    const Table &rows = storeOf(table);
    std::set<std::invoke_result_t<KeyOf, const Json &>> touched;
    for (const Txn::Undo &entry : txn.undo) {
        if (entry.table != table) continue;
        if (!entry.before.is_null()) touched.insert(keyOf(entry.before));
        const Json &now = rows.slots[entry.slot];
        if (!now.is_null()) touched.insert(keyOf(now));
    }
    return touched;
}

namespace {

// The digits after the last "-" of a number ("Q-0042" → 42); none when there are none.
std::optional<long long> numberValue(const Json &number) {
    static const QRegularExpression digits(QStringLiteral("-(\\d+)$"));
    const QRegularExpressionMatch match = digits.match(textOf(number));
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const long long value = match.captured(1).toLongLong(&ok);
    // Digits too long for a long long make the conversion fail and count as no number at all.
    return ok ? std::optional<long long>(value) : std::nullopt;
}

} // namespace

// Refuses a write that would set or change a numbered column, unless a service makes it. A column
// absent from the values is no attempt to change it.
void RestTables::refuseNumbers(const Caller &caller, const TableDef &table, const Json &values, const Json *stored) {
    if (caller.kind == Caller::Kind::Service) return;
    for (const ColumnDef &column : table.columns) {
        if (column.generated != Generated::Number) continue;
        const auto given = values.find(key(column.name));
        if (given == values.end()) continue;
        // An update may send the stored number back: with "Q-0042" stored, "Q-0042" passes while
        // "Q-0043" or null is refused. An insert may send null, which keepNumbers fills in.
        const bool changes = stored != nullptr ? *given != valueOf(*stored, column.name) : !given->is_null();
        if (!changes) continue;
        throw RestRefusal(QStringLiteral("42501"),
                          QStringLiteral("the %1 is given by the backend").arg(column.name));
    }
}

// Numbers run per company and per column, with the last one held in a counter row. A row without a
// company gets no number.
void RestTables::keepNumbers(Txn &txn, const TableDef &table, Json &row) {
    const Json company = valueOf(row, QStringLiteral("company_id"));
    if (company.is_null()) return;
    const TableDef &counters = tableSpec(QStringLiteral("number_counters"));
    for (const ColumnDef &column : table.columns) {
        if (column.generated != Generated::Number) continue;
        // Table and column together name the counter, so two numbered columns of one table count
        // separately.
        const Json counterKey{{"company_id", company}, {"name", (table.name + u'.' + column.name).toStdString()}};
        const std::optional<std::size_t> slot = findUnique(counters, counters.primaryKey, counterKey);
        long long last = 0;
        if (slot) {
            last = valueOf(storeOf(counters).slots[*slot], QStringLiteral("last")).get<long long>();
        } else {
            // Without a counter, counting goes on from the company's highest stored number:
            // "Q-0007" and "Q-0012" give 12, so the next is "Q-0013". Numbers without trailing
            // digits count as 0.
            const Table &store = storeOf(table);
            for (const std::size_t each : slotsWhere(table, QStringLiteral("company_id"), company)) {
                last = std::max(last, numberValue(valueOf(store.slots[each], column.name)).value_or(0));
            }
        }
        const Json given = valueOf(row, column.name);
        if (given.is_null()) {
            ++last;
            // Four is the least width, not a limit: 42 becomes "0042" and 10000 keeps its five
            // digits.
            row[key(column.name)] = QStringLiteral("%1-%2").arg(column.prefix).arg(last, 4, 10, QLatin1Char('0')).toStdString();
        } else {
            // A given number can raise the counter but never lower it. With 12 as the last,
            // "Q-0050" makes it 50, while "Q-0003" leaves it at 12, so later numbers don't run
            // into those already given.
            last = std::max(last, numberValue(given).value_or(0));
        }
        Json counter = counterKey;
        counter["last"] = last;
        if (slot) {
            replaceRow(txn, counters, *slot, std::move(counter), true);
        } else {
            appendRow(txn, counters, std::move(counter), true);
        }
    }
}

// Adds up all payments of each touched invoice afresh instead of applying differences, so running
// it twice gives the same sum.
void RestTables::keepInvoicePaid(Txn &txn) {
    // An invoice's paid sum follows its payments (added or deleted), a refund counting against it
    // whatever the sign it was stored with.
    const QString paymentsName = QStringLiteral("payments");
    const auto invoiceOf = [](const Json &row) { return textOf(valueOf(row, QStringLiteral("invoice_id"))).toStdString(); };
    const Table &payments = storeOf(paymentsName);
    const std::set<std::string> touched = touchedBy(txn, paymentsName, invoiceOf);
    if (touched.empty()) return;
    const TableDef &paymentsDef = tableSpec(paymentsName);
    const TableDef &invoices = tableSpec(QStringLiteral("invoices"));
    for (const std::string &invoice : touched) {
        double sum = 0;
        for (const std::size_t slot : slotsWhere(paymentsDef, QStringLiteral("invoice_id"), Json(invoice))) {
            const Json &row = payments.slots[slot];
            if (row.is_null()) continue;
            const Json amount = valueOf(row, QStringLiteral("amount"));
            if (!amount.is_number()) continue;
            // A payment of 100 with a refund stored as 30 or as -30 comes to 70 either way.
            sum += valueOf(row, QStringLiteral("kind")) == Json("refund") ? -std::abs(amount.get<double>()) : amount.get<double>();
        }
        for (const std::size_t slot : slotsWhere(invoices, QStringLiteral("id"), Json(invoice))) {
            Json row = storeOf(invoices).slots[slot];
            if (row.is_null()) continue;
            // Rounding to cents drops what binary fractions leave behind, such as 0.1 + 0.2. When
            // the last payment is gone, the sum is 0 and is written as such.
            row["paid"] = std::round(sum * 100.0) / 100.0;
            replaceRow(txn, invoices, slot, std::move(row), true);
        }
    }
}

// Amounts are worked out anew when something they are made of changed, whoever the caller is.
// Otherwise a service's amounts stand, and those from anyone else are quietly put back to the
// stored ones rather than refused.
void RestTables::keepQuoteAmounts(const Context &context, const Json &before, Json &row) const {
    static const QStringList kAmounts{QStringLiteral("subtotal"), QStringLiteral("discount"), QStringLiteral("vat"),
                                      QStringLiteral("total")};
    static const QStringList kMadeOf{QStringLiteral("services"), QStringLiteral("discount_pct"), QStringLiteral("vat_rate")};
    const bool remade = std::any_of(kMadeOf.begin(), kMadeOf.end(),
                                    [&](const QString &column) { return valueOf(before, column) != valueOf(row, column); });
    if (remade) {
        const Json company = valueOf(row, QStringLiteral("company_id"));
        std::vector<Json> items;
        for (Json &item : rowsWhere(QStringLiteral("quote_items"), QStringLiteral("quote_id"), valueOf(row, QStringLiteral("id")))) {
            if (valueOf(item, QStringLiteral("company_id")) == company) items.push_back(std::move(item));
        }
        // The amounts are computed before the row is moved from, as C++17 evaluates the object of
        // a call ahead of its arguments.
        row = QuoteAmounts::of(row, items).writtenInto(std::move(row));
        return;
    }
    if (context.caller.kind == Caller::Kind::Service) return;
    for (const QString &column : kAmounts) row[key(column)] = valueOf(before, column);
}

void RestTables::keepDeletedItems(Txn &txn) {
    const QString itemsName = QStringLiteral("quote_items");
    const Table &items = storeOf(itemsName);
    const TableDef &traces = tableSpec(QStringLiteral("deleted_quote_items"));
    // Collected first and written afterwards, because appending a trace adds to the undo entries,
    // which must not grow while they are being looped over.
    std::vector<Json> gone;
    for (const Txn::Undo &entry : txn.undo) {
        // A slot emptied by the transaction held a row that was there before it.
        if (entry.table == itemsName && !entry.before.is_null() && items.slots[entry.slot].is_null()) gone.push_back(entry.before);
    }
    for (const Json &row : gone) {
        const Json trace{{"id", valueOf(row, QStringLiteral("id"))},
                         {"company_id", valueOf(row, QStringLiteral("company_id"))},
                         {"quote_id", valueOf(row, QStringLiteral("quote_id"))}};
        // An item updated and then deleted can be in the list twice; the second time its trace is
        // found and skipped.
        if (findUnique(traces, traces.primaryKey, trace)) continue;
        appendRow(txn, traces, newRow(txn, traces, trace), true);
    }
}

// Sets the on-hand quantity of each touched company and article to the sum of all its moves.
void RestTables::keepStockLevels(Txn &txn) {
    const QString movesName = QStringLiteral("stock_moves");
    using Pair = std::pair<std::string, std::string>; // company, article
    const auto pairOf = [](const Json &row) {
        return Pair{textOf(valueOf(row, QStringLiteral("company_id"))).toStdString(),
                    textOf(valueOf(row, QStringLiteral("article_id"))).toStdString()};
    };
    const Table &moves = storeOf(movesName);
    const std::set<Pair> touched = touchedBy(txn, movesName, pairOf);
    if (touched.empty()) return;
    const TableDef &movesDef = tableSpec(movesName);
    const TableDef &levels = tableSpec(QStringLiteral("stock_levels"));
    // A numeric column adds exactly; six decimals are more than any unit here needs.
    const auto exact = [](double value) { return std::round(value * 1e6) / 1e6; };
    for (const Pair &pair : touched) {
        const Json article(pair.second);
        double sum = 0;
        for (const std::size_t slot : slotsWhere(movesDef, QStringLiteral("article_id"), article)) {
            const Json &row = moves.slots[slot];
            // The lookup went by article alone, so the company still has to be compared here.
            if (row.is_null() || pairOf(row) != pair) continue;
            const Json qty = valueOf(row, QStringLiteral("qty"));
            if (qty.is_number()) sum += qty.get<double>();
        }
        std::optional<std::size_t> levelSlot;
        const Table &levelRows = storeOf(levels);
        for (const std::size_t slot : slotsWhere(levels, QStringLiteral("article_id"), article)) {
            const Json &row = levelRows.slots[slot];
            // The sum spans all warehouses, so it belongs to the level that names none; levels of
            // a single warehouse are left as they are.
            if (row.is_null() || pairOf(row) != pair || !valueOf(row, QStringLiteral("warehouse_id")).is_null()) continue;
            levelSlot = slot;
            break;
        }
        if (levelSlot) {
            Json row = levelRows.slots[*levelSlot];
            // An existing level stays when its last move is gone and then shows 0.
            row["on_hand"] = exact(sum);
            row["updated_at"] = txn.now.toStdString();
            replaceRow(txn, levels, *levelSlot, std::move(row), true);
        } else if (rowById(QStringLiteral("articles"), article) != nullptr) {
            // Moves that went with their article (a cascade) leave no level behind.
            appendRow(txn, levels,
                      newRow(txn, levels,
                             Json{{"company_id", pair.first}, {"article_id", pair.second}, {"on_hand", exact(sum)},
                                  {"updated_at", txn.now.toStdString()}}),
                      true);
        }
    }
}

} // namespace tesmaro::test
