// The quote operations that need no cache: the id, the local totals, and the writes that always
// go to the backend.
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/quote_amounts.h"

#include <QRandomGenerator>

#include <array>

namespace tesmaro {
namespace {

// The stored texts of every language with one language's texts replaced.
Json withTexts(const Json &companyRow, const QString &language, const QString &intro, const QString &terms) {
    const auto stored = companyRow.find("quote_texts");
    // The update writes the whole quote_texts value, so the other languages must be carried over
    // from the stored one. A missing, null or non-object value starts from an empty object.
    Json texts = stored != companyRow.end() && stored->is_object() ? *stored : Json::object();
    texts[language.toStdString()] = Json{{"intro", intro.toStdString()}, {"terms", terms.toStdString()}};
    return Json{{"quote_texts", texts}};
}

// GCC 12 miscompiles braced JSON literals inside coroutine bodies; they are built in helpers.
QCoro::Task<> storeQuoteTexts(QueryBuilder company, QString language, QString intro, QString terms) {
    const Json row = co_await company.select(QStringLiteral("quote_texts")).single();
    co_await company.update(withTexts(row, language, intro, terms));
}

} // namespace

QString Repo::newId() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes{};
    // Each 32-bit word gives four bytes, lowest first: byte 5 is words[1] shifted right by 8.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    // The high half of byte 6 is the UUID version, 4 for a random id: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 are the UUID variant, binary 10: 0xFF becomes 0xBF, so this digit
    // is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789abcdef";
    QString id;
    id.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 group the 32 digits as 8-4-4-4-12, which makes the 36
        // characters reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += u'-';
        id += QLatin1Char(kDigits[bytes[i] >> 4]);
        id += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return id;
}

// Writes each computed line_total into the caller's items as well as returning the quote with its
// amounts; the quote passed in stays as it was. With no items the amounts are worked out from an
// empty list of lines.
Json Repo::recalcLocal(const Json &quote, std::vector<Json> &items) {
    std::vector<double> lines;
    lines.reserve(items.size());
    for (Json &item : items) {
        const double line = QuoteAmounts::positionLine(item);
        item["line_total"] = line;
        lines.push_back(line);
    }
    return QuoteAmounts::of(quote, lines).writtenInto(quote);
}

QCoro::Task<> Repo::saveQuoteTexts(QString language, QString intro, QString terms) const {
    return storeQuoteTexts(BackendClient::instance().from(QStringLiteral("companies")).eq(QStringLiteral("id"), companyId().toStdString()),
                           std::move(language), std::move(intro), std::move(terms));
}

QCoro::Task<> Repo::setQuoteStatus(QString id, QString status) const {
    Json values{{"status", status.toStdString()}};
    // Only these two statuses set a time. Any other status leaves both columns out of the update,
    // so a quote set back from sent keeps its sent_at.
    if (status == QLatin1String("sent")) values["sent_at"] = utcNow().toStdString();
    if (status == QLatin1String("accepted")) values["accepted_at"] = utcNow().toStdString();
    return update(QStringLiteral("quotes"), std::move(id), std::move(values));
}

QCoro::Task<> Repo::setQuoteTotal(QString id, double total) const {
    return rpc(QStringLiteral("set_quote_total"), Json{{"p_quote", id.toStdString()}, {"p_total", total}});
}

QCoro::Task<QString> Repo::quoteToOrder(QString id, std::optional<QString> orderId) const {
    // Without an order id a new one is made on each call, so a caller that wants to repeat a call
    // with the same p_order must pass the id itself.
    return rpc<QString>(QStringLiteral("quote_to_order"),
                        Json{{"p_quote", id.toStdString()}, {"p_order", orderId.value_or(newId()).toStdString()}});
}

} // namespace tesmaro
