// The quote operations that need no cache: the id, the local totals, and the writes that always
// go to the backend.
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "engine/money.h"

#include <QRandomGenerator>

#include <array>

namespace tesmaro {
namespace {

double numberOr(const Json &object, const char *key, double fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

// The stored texts of every language with one language's texts replaced.
Json withTexts(const Json &companyRow, const QString &language, const QString &intro, const QString &terms) {
    const auto stored = companyRow.find("quote_texts");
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
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789abcdef";
    QString id;
    id.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id += u'-';
        id += QLatin1Char(kDigits[bytes[i] >> 4]);
        id += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return id;
}

Json Repo::recalcLocal(const Json &quote, std::vector<Json> &items) {
    double sum = 0;
    for (Json &item : items) {
        const double line = roundCents(numberOr(item, "unit_price", 0) * numberOr(item, "qty", 0) *
                                       (1 - numberOr(item, "discount_pct", 0) / 100));
        item["line_total"] = line;
        sum += line;
    }
    const auto services = quote.find("services");
    if (services != quote.end() && services->is_array()) {
        for (const Json &service : *services) {
            if (!service.is_object()) continue;
            sum += roundCents(numberOr(service, "qty", 1) * numberOr(service, "price", 0));
        }
    }
    const double subtotal = roundCents(sum);
    const double discount = roundCents(numberOr(quote, "discount_pct", 0) * subtotal / 100);
    const double vat = roundCents(numberOr(quote, "vat_rate", 0) * (subtotal - discount) / 100);
    const double total = roundCents(subtotal - discount + vat);
    Json out = quote;
    out["subtotal"] = subtotal;
    out["discount"] = discount;
    out["vat"] = vat;
    out["total"] = total;
    return out;
}

QCoro::Task<> Repo::saveQuoteTexts(QString language, QString intro, QString terms) const {
    return storeQuoteTexts(BackendClient::instance().from(QStringLiteral("companies")).eq(QStringLiteral("id"), companyId().toStdString()),
                           std::move(language), std::move(intro), std::move(terms));
}

QCoro::Task<> Repo::setQuoteStatus(QString id, QString status) const {
    Json values{{"status", status.toStdString()}};
    if (status == QLatin1String("sent")) values["sent_at"] = utcNow().toStdString();
    if (status == QLatin1String("accepted")) values["accepted_at"] = utcNow().toStdString();
    return update(QStringLiteral("quotes"), std::move(id), std::move(values));
}

QCoro::Task<> Repo::setQuoteTotal(QString id, double total) const {
    return rpc(QStringLiteral("set_quote_total"), Json{{"p_quote", id.toStdString()}, {"p_total", total}});
}

QCoro::Task<QString> Repo::quoteToOrder(QString id, std::optional<QString> orderId) const {
    return rpc<QString>(QStringLiteral("quote_to_order"),
                        Json{{"p_quote", id.toStdString()}, {"p_order", orderId.value_or(newId()).toStdString()}});
}

} // namespace tesmaro
