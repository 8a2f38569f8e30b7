#include "features/field/quote_from_measurement.h"

#include "data/backend/backend_error.h"
#include "data/offline.h"
#include "engine/pricing.h"
#include "engine/unit.h"
#include "features/field/measure_line.h"

#include <QUuid>

#include <cmath>
#include <set>

namespace tesmaro {
namespace {

// A phone with fewer digits than this matches no other phone: a short or partial number says
// too little to hand a quote to a stored customer.
constexpr qsizetype kMinPhoneDigits = 6;

QString digits(const QString &text) {
    QString out;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    }
    return out;
}

QString rowTextOf(const Json &row, const char *key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>()).trimmed();
}

double cents(double value) {
    return std::round(value * 100) / 100;
}

// What every position of the quote is priced with, chosen before anything is written.
struct Defaults {
    SystemRef system;
    GlassRef glass;
    ColorRef color;
    std::optional<CatalogArticle> shutter;
};

Defaults defaultsOf(const Catalog &catalog) {
    if (catalog.systems().empty()) throw MeasurementCatalogError("the catalogue has no system");
    if (catalog.glasses().empty()) throw MeasurementCatalogError("the catalogue has no glass");
    if (catalog.colors().empty()) throw MeasurementCatalogError("the catalogue has no colour");
    const GlassRef *glass = &catalog.glasses().front();
    for (const GlassRef &candidate : catalog.glasses()) {
        if (QString::fromStdString(candidate.name).toLower().contains(QLatin1String("low-e"))) {
            glass = &candidate;
            break;
        }
    }
    std::optional<CatalogArticle> shutter;
    if (!catalog.shutters().empty()) shutter = catalog.shutters().front();
    return {catalog.systems().front(), *glass, catalog.colors().front(), std::move(shutter)};
}

Json billOf(const Quote1 &price) {
    Json bom = Json::array();
    for (const PriceLine &line : price.lines) {
        if (!line.articleId) continue;
        bom.push_back({{"article_id", *line.articleId},
                       {"qty", std::round(line.qty * 1000) / 1000},
                       {"unit", std::string(unitName(line.unit))},
                       {"label", line.name}});
    }
    return bom;
}

// The position a measured line becomes in the quote: the same id every time the quote is made
// again under its id, so that the presses after a failed one change the positions saved before
// rather than adding them twice.
QString positionIdOf(const QString &quoteId, int lineIndex) {
    return QUuid::createUuidV5(QUuid::fromString(quoteId), QString::number(lineIndex)).toString(QUuid::WithoutBraces);
}

QCoro::Task<std::optional<QString>> customerFor(const Repo &repo, QString name, QString phone, QString address) {
    if (name.isEmpty() && phone.isEmpty()) co_return std::nullopt;
    // Every customer, newest first and read to the end: the newest few hundred alone left an
    // older customer unfound, and a second one was made of the same person.
    const Repo::RowsOptions everyone{.order = QStringLiteral("created_at"), .ascending = false};
    const std::vector<Json> rows = co_await repo.allRows(QStringLiteral("customers"), everyone);
    std::vector<Customer> customers;
    customers.reserve(rows.size());
    for (const Json &each : rows) customers.push_back(Customer::fromJson(each));
    if (const auto index = matchMeasuredCustomer(customers, name, phone)) {
        co_return QString::fromStdString(customers[*index].id);
    }
    Json values{{"name", (name.isEmpty() ? phone : name).toStdString()}};
    if (!phone.isEmpty()) values["phone"] = phone.toStdString();
    if (!address.isEmpty()) values["address"] = address.toStdString();
    const Customer made = co_await repo.saveCustomer(std::move(values));
    co_return QString::fromStdString(made.id);
}

} // namespace

std::optional<std::size_t> matchMeasuredCustomer(const std::vector<Customer> &customers, const QString &name,
                                                 const QString &phone) {
    const QString contactDigits = digits(phone);
    const QString tail = contactDigits.right(8);
    for (std::size_t i = 0; i < customers.size(); ++i) {
        const QString theirs = digits(QString::fromStdString(customers[i].phone.value_or(std::string())));
        if (contactDigits.size() >= kMinPhoneDigits && theirs.size() >= kMinPhoneDigits) {
            if (theirs.endsWith(tail)) return i;
            continue;
        }
        if (!name.isEmpty() &&
            QString::fromStdString(customers[i].name).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

QCoro::Task<MeasurementQuote> quoteFromMeasurement(Repo repo, Json row, S s, std::shared_ptr<const Catalog> catalog,
                                                   QString quoteId) {
    // The customer's insert and the quote with its link need the backend: without it nothing is begun.
    if (!Offline::instance().online()) throw MeasurementOfflineError();
    if (!catalog) throw MeasurementCatalogError("no catalogue");
    const Defaults defaults = defaultsOf(*catalog);
    const QString visitId = rowTextOf(row, "id");

    // The measurement may hold its whole quote since the list loaded (another user made it, or an
    // earlier press of this list whose answer was lost): that one opens.
    if (const std::optional<QString> made = co_await repo.measurementQuote(visitId)) co_return {*made, *made != quoteId};

    const QString name = rowTextOf(row, "contact_name");
    const QString phone = rowTextOf(row, "contact_phone");
    const QString address = rowTextOf(row, "address");
    const std::optional<QString> customerId = co_await customerFor(repo, name, phone, address);

    QString title = s.t(QStringLiteral("Matje"), QStringLiteral("Measurement"), QStringLiteral("Merenje"));
    if (!address.isEmpty()) title += QStringLiteral(" · ") + address;
    // The measurement's quote: made now, or the one an earlier press made and did not finish (on
    // this computer or another), whose positions are completed here under the same ids.
    const QString filled = co_await repo.createMeasurementQuote(visitId, quoteId, customerId, title);
    std::set<QString> saved;
    const std::vector<QuoteItem> before = co_await repo.items(filled);
    for (const QuoteItem &item : before) saved.insert(QString::fromStdString(item.id));

    const std::optional<std::string> shutterId =
        defaults.shutter ? std::optional<std::string>(defaults.shutter->id) : std::nullopt;
    int lineIndex = -1;
    for (const MeasureLine &line : MeasureLine::listOf(row.contains("measurements") ? row["measurements"] : Json())) {
        ++lineIndex;
        if (!line.usable()) continue;
        const QString itemId = positionIdOf(filled, lineIndex);
        // Saved by the press before: as it was, or as the office has changed it since.
        if (saved.contains(itemId)) continue;
        const Design design = line.design(shutterId);
        const QString itemKind = MeasureLine::itemKind(line.kind());
        const Quote1 price = priceProduct(PricingInput(design, defaults.system, line.qty(), defaults.glass,
                                                       catalog->panel(), defaults.color, defaults.color,
                                                       catalog->normsFor(defaults.system.id), {}));
        std::vector<ItemExtra> extras;
        if (design.shutter() && defaults.shutter) {
            const CatalogArticle &article = *defaults.shutter;
            const double area = std::round((design.width() + design.extLeft() + design.extRight()) *
                                           (design.height() + design.above()) / 10000) /
                                100;
            const bool perM2 = article.unit == "m2";
            const double q = perM2 ? area : 1;
            extras.push_back(ItemExtra{.kind = "shutter",
                                       .name = article.name + " · " + defaults.color.name,
                                       .qty = q,
                                       .unit = perM2 ? std::string("m²") : article.unit,
                                       .price = cents(article.sellPrice * q),
                                       .cost = cents(q * article.costPrice.value_or(0)),
                                       .articleId = article.id});
        }
        double extrasPrice = 0;
        double extrasCost = 0;
        for (const ItemExtra &extra : extras) {
            extrasPrice += extra.price;
            extrasCost += extra.cost;
        }
        QString itemName = MeasureLine::kindName(s, line.kind());
        const QString room = line.room().trimmed();
        if (!room.isEmpty()) itemName = room + QStringLiteral(" · ") + itemName;
        const QString notes = line.notes().trimmed();
        // A shutter article without a cost leaves the position's cost unknown rather than 0.
        const bool extrasCosted = extras.empty() || (defaults.shutter && defaults.shutter->costPrice.has_value());
        SaveItemOptions options{
            .itemId = itemId,
            .manual = false,
            .notes = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes),
            .unitCost = price.cost && extrasCosted ? std::optional<double>(*price.cost + extrasCost) : std::nullopt,
            .bom = billOf(price)};
        const ItemMeta meta{.system = defaults.system.id,
                            .glass = defaults.glass.id,
                            .colorIn = defaults.color.id,
                            .colorOut = defaults.color.id,
                            .kind = itemKind.toStdString()};
        try {
            co_await repo.saveItem(design, std::move(extras), meta, itemName, line.qty(), cents(price.total + extrasPrice),
                                   filled, std::move(options));
        } catch (const BackendError &e) {
            // Saved by the press before and deleted by the office since: the backend keeps it
            // deleted, and the quote is whole without it. (Had the quote itself gone, its link
            // below says so.)
            if (e.code() != QLatin1String("P0002")) throw;
        }
    }

    // Only the whole quote is linked: until then the measurement offers Create quote, and the
    // next press finishes this quote.
    co_await repo.linkMeasurementQuote(visitId, filled);
    co_return {filled, false};
}

} // namespace tesmaro
