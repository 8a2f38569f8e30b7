#include "features/quotes/documents/quote_pdf.h"

#include "core/formatting.h"
#include "data/catalog/catalog.h"
#include "engine/field.h"
#include "features/quotes/documents/document_names.h"
#include "features/quotes/documents/quote_pdf_look.h"
#include "shared/door_panels.h"
#include "shared/off_thread.h"
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_company_signature.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_fonts.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_image.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_rule.h"
#include "shared/pdf/pdf_text.h"


#include <cmath>
#include <set>
#include <stdexcept>

namespace tesmaro {
namespace {

using quote_pdf::kGrey;
using quote_pdf::kHairline;
using quote_pdf::kInk;
using quote_pdf::kLightFill;
using quote_pdf::kMuted;
using quote_pdf::kPale;
using quote_pdf::kWarm;
using quote_pdf::t;

const QColor kQuoteAccentDefault(0xE4, 0x52, 0x1B);
const QColor kQuoteAccentTextDefault(0xB8, 0x3E, 0x0E);

// The company's brand colour, read by the same rule as the sheets' (`_brand`); none when it
// is missing or malformed.
std::optional<QColor> brandOf(const CompanyInfo &company) {
    return storedBrand(company);
}

// A label over something: upper case, mono 6.5, letter spacing 0.8, muted unless said.
PdfBlockPtr over(const QString &text, QColor color = kMuted) {
    return PdfText::make(text.toUpper(), t(6.5, color, true, 0.8));
}

PdfBlockPtr gap(double height) { return PdfGap::vertical(height); }

// The document's own texts in its language.
struct QuoteTexts {
    QString quote, date, validUntil, description, profile, pos, quantity, unitPrice, amount, subtotal, discount, vat,
        withoutVat, total, bank, signatureAndStamp;

    explicit QuoteTexts(const S &s)
        : quote(s.t(QStringLiteral("Oferta"), QStringLiteral("Quote"), QStringLiteral("Ponuda"), QStringLiteral("Angebot"),
                    QStringLiteral("Offerta"), QStringLiteral("Offre"))),
          date(s.t(QStringLiteral("Data"), QStringLiteral("Date"), QStringLiteral("Datum"), QStringLiteral("Datum"),
                   QStringLiteral("Data"), QStringLiteral("Date"))),
          validUntil(s.t(QStringLiteral("Vlen deri"), QStringLiteral("Valid until"), QStringLiteral("Važi do"),
                         QStringLiteral("Gültig bis"), QStringLiteral("Valida fino al"), QStringLiteral("Valable jusqu'au"))),
          description(s.t(QStringLiteral("Përshkrimi"), QStringLiteral("Description"), QStringLiteral("Opis"),
                          QStringLiteral("Beschreibung"), QStringLiteral("Descrizione"), QStringLiteral("Description"))),
          profile(s.t(QStringLiteral("Profili"), QStringLiteral("Profile"), QStringLiteral("Profil"), QStringLiteral("Profil"),
                      QStringLiteral("Profilo"), QStringLiteral("Profilé"))),
          pos(s.t(QStringLiteral("Poz."), QStringLiteral("Pos."), QStringLiteral("Poz."), QStringLiteral("Pos."),
                  QStringLiteral("Pos."), QStringLiteral("Pos."))),
          quantity(s.t(QStringLiteral("Sasia"), QStringLiteral("Quantity"), QStringLiteral("Količina"), QStringLiteral("Menge"),
                       QStringLiteral("Q.tà"), QStringLiteral("Qté"))),
          unitPrice(s.t(QStringLiteral("Çmimi"), QStringLiteral("Unit price"), QStringLiteral("Cena"),
                        QStringLiteral("Einzelpreis"), QStringLiteral("Prezzo unitario"), QStringLiteral("Prix unitaire"))),
          amount(s.t(QStringLiteral("Vlera"), QStringLiteral("Amount"), QStringLiteral("Iznos"), QStringLiteral("Betrag"),
                     QStringLiteral("Importo"), QStringLiteral("Montant"))),
          subtotal(s.t(QStringLiteral("Nëntotali"), QStringLiteral("Subtotal"), QStringLiteral("Međuzbir"),
                       QStringLiteral("Zwischensumme"), QStringLiteral("Subtotale"), QStringLiteral("Sous-total"))),
          discount(s.t(QStringLiteral("Zbritja"), QStringLiteral("Discount"), QStringLiteral("Popust"), QStringLiteral("Rabatt"),
                       QStringLiteral("Sconto"), QStringLiteral("Remise"))),
          vat(s.t(QStringLiteral("TVSH"), QStringLiteral("VAT"), QStringLiteral("PDV"), QStringLiteral("MwSt."),
                  QStringLiteral("IVA"), QStringLiteral("TVA"))),
          withoutVat(s.t(QStringLiteral("Pa TVSH"), QStringLiteral("Without VAT"), QStringLiteral("Bez PDV"),
                         QStringLiteral("Ohne MwSt."), QStringLiteral("Senza IVA"), QStringLiteral("Hors TVA"))),
          total(s.t(QStringLiteral("Totali"), QStringLiteral("Total"), QStringLiteral("Ukupno"), QStringLiteral("Gesamt"),
                    QStringLiteral("Totale"), QStringLiteral("Total"))),
          bank(s.t(QStringLiteral("Llogaria bankare (IBAN)"), QStringLiteral("Bank account (IBAN)"),
                   QStringLiteral("Račun (IBAN)"), QStringLiteral("Bankverbindung (IBAN)"),
                   QStringLiteral("Coordinate bancarie (IBAN)"), QStringLiteral("Coordonnées bancaires (IBAN)"))),
          signatureAndStamp(s.t(QStringLiteral("nënshkrimi dhe vula"), QStringLiteral("signature and stamp"),
                                QStringLiteral("potpis i pečat"), QStringLiteral("Unterschrift und Stempel"),
                                QStringLiteral("firma e timbro"), QStringLiteral("signature et cachet"))) {}
};

QString trimmedOf(const std::optional<std::string> &text) {
    return QString::fromStdString(text.value_or(std::string())).trimmed();
}

QStringList companyLines(const CompanyInfo &company) {
    QStringList lines;
    const auto add = [&lines](const QString &line) {
        if (!line.isEmpty()) lines.append(line);
    };
    add(trimmedOf(company.legalName));
    QStringList place;
    for (const auto &part : {company.address, company.city}) {
        if (!trimmedOf(part).isEmpty()) place.append(trimmedOf(part));
    }
    add(place.join(QStringLiteral(", ")));
    add(trimmedOf(company.phone));
    add(trimmedOf(company.email));
    if (!trimmedOf(company.businessNo).isEmpty()) add(QStringLiteral("NUI ") + trimmedOf(company.businessNo));
    if (!trimmedOf(company.vatNo).isEmpty()) add(QStringLiteral("Nr. fiskal ") + trimmedOf(company.vatNo));
    return lines;
}

PdfBlockPtr dateLines(const QuoteRow &quote, const QuoteTexts &texts, QColor color) {
    std::vector<PdfBlockPtr> lines = {
        PdfText::line(texts.date + QStringLiteral(": ") + _date(quote.createdAt), t(8, color, true), Qt::AlignRight)};
    if (quote.validUntil && quote.validUntil->isValid()) {
        lines.push_back(
            PdfText::line(texts.validUntil + QStringLiteral(": ") + _date(*quote.validUntil), t(8, color, true), Qt::AlignRight));
    }
    return PdfColumn::make(std::move(lines), PdfCross::End);
}

std::vector<PdfBlockPtr> heading(const CompanyAssets &assets, const CompanyInfo &company, const QuoteRow &quote,
                                 const QuoteStyle &style, const QuoteTexts &texts) {
    const QString name = QString::fromStdString(company.name);
    const QString number = QString::fromStdString(quote.number);
    const QStringList lines = companyLines(company);
    if (!style.headerBand) {
        std::vector<PdfBlockPtr> left = {pdfCompanyName(assets, name, t(18), t(11)), gap(4)};
        for (const QString &line : lines) {
            left.push_back(PdfText::make(line, t(7.5, kGrey)));
        }
        const PdfBlockPtr right = PdfColumn::make(
            {over(texts.quote), PdfText::line(number, t(20, kInk, true), Qt::AlignRight), gap(4), dateLines(quote, texts, kGrey)},
            PdfCross::End);
        return {PdfRow::make({PdfRow::flex(PdfColumn::make(std::move(left))), PdfRow::fixed(12, nullptr), right}), gap(14),
                style.accentRule ? PdfRule::make(1.2, style.accent) : PdfRule::make(0.5, kHairline), gap(14)};
    }
    std::vector<PdfCell> band;
    const QImage logo = PdfImage::decode(assets.value(QStringLiteral("logo")));
    if (!logo.isNull()) {
        const double width = std::min(120.0, 30.0 * logo.width() / std::max(1, logo.height()));
        band.push_back(PdfBox::make(PdfImage::make(logo, QSizeF(width, 30)),
                                    PdfBoxStyle{.padding = QMarginsF(5, 5, 5, 5), .fill = Qt::white}));
        band.push_back(PdfRow::fixed(12, nullptr));
    }
    band.push_back(PdfRow::flex(PdfText::make(name, t(17, Qt::white))));
    band.push_back(PdfColumn::make({over(texts.quote, Qt::white), PdfText::line(number, t(18, Qt::white, true), Qt::AlignRight)},
                                   PdfCross::End));
    return {PdfBox::make(PdfRow::make(std::move(band), PdfCross::Center),
                         PdfBoxStyle{.padding = QMarginsF(18, 16, 18, 16), .expand = true, .fill = *style.headerBand}),
            gap(10),
            PdfRow::make({PdfRow::flex(PdfText::make(lines.join(QStringLiteral("  ·  ")), t(7.5, kGrey))),
                          PdfRow::fixed(16, nullptr), dateLines(quote, texts, kGrey)}),
            gap(14)};
}

PdfBlockPtr customerRow(const QuoteRow &quote, const S &s, const QuoteTexts &texts) {
    std::vector<PdfBlockPtr> left = {over(s.preparedFor()), gap(3)};
    if (quote.customer) {
        const Customer &c = *quote.customer;
        left.push_back(PdfText::make(QString::fromStdString(c.name), t(11)));
        QStringList place;
        for (const auto &part : {c.address, c.city}) {
            if (!trimmedOf(part).isEmpty()) place.append(trimmedOf(part));
        }
        if (!place.isEmpty()) left.push_back(PdfText::make(place.join(QStringLiteral(", ")), t(8, kGrey)));
        if (!trimmedOf(c.phone).isEmpty()) left.push_back(PdfText::make(trimmedOf(c.phone), t(8, kGrey, true)));
    } else {
        left.push_back(PdfText::make(QStringLiteral("-"), t(11)));
    }
    std::vector<PdfCell> cells = {PdfRow::flex(PdfColumn::make(std::move(left)))};
    if (!trimmedOf(quote.title).isEmpty()) {
        cells.push_back(PdfRow::flex(PdfColumn::make({over(texts.description), gap(3), PdfText::make(trimmedOf(quote.title), t(10))})));
    }
    return PdfRow::make(std::move(cells));
}

std::vector<PdfBlockPtr> systemPhotos(const CompanyAssets &assets, const std::vector<QuoteItem> &items,
                                      const Catalog &catalog, const QuoteTexts &texts) {
    std::vector<PdfBlockPtr> blocks;
    std::set<std::string> seen;
    for (const QuoteItem &item : items) {
        const std::string &id = item.meta.system;
        if (!seen.insert(id).second) {
            continue;
        }
        std::vector<PdfCell> photos;
        for (const char *n : {"1", "2"}) {
            const QImage photo =
                PdfImage::decode(assets.value(QStringLiteral("sys:%1:%2").arg(QString::fromStdString(id), QLatin1String(n))));
            if (photo.isNull()) {
                continue;
            }
            if (!photos.empty()) photos.push_back(PdfRow::fixed(12, nullptr));
            // Fitted into its box whatever its aspect: a very wide photo is made lower, never wider than the page.
            const double width = std::min(260.0, 130.0 * photo.width() / std::max(1, photo.height()));
            photos.push_back(PdfImage::make(photo, QSizeF(width, 130), Qt::AlignLeft | Qt::AlignVCenter));
        }
        if (photos.empty()) {
            continue;
        }
        const auto &systems = catalog.systemsRaw();
        const auto system = std::find_if(systems.begin(), systems.end(), [&id](const CatalogSystem &c) { return c.id == id; });
        const QString name = system == systems.end() ? QString() : QString::fromStdString(system->name);
        blocks.push_back(gap(14));
        blocks.push_back(over(texts.profile + QStringLiteral(" · ") + name));
        blocks.push_back(gap(6));
        blocks.push_back(PdfRow::make(std::move(photos)));
    }
    return blocks;
}

PdfBlockPtr tableHeading(const QuoteStyle &style, const S &s, const QuoteTexts &texts) {
    const QColor color = style.tableHead && *style.tableHead == kInk ? QColor(Qt::white) : kMuted;
    const auto right = [&](double width, const QString &text) {
        return PdfRow::fixed(width, PdfText::line(text.toUpper(), t(6.5, color, true, 0.8), Qt::AlignRight));
    };
    std::vector<PdfCell> cells = {PdfRow::fixed(30, over(texts.pos, color))};
    if (style.drawings) {
        cells.push_back(PdfRow::fixed(style.drawWidth + 8, over(s.viewFromInside(), color)));
    }
    cells.push_back(PdfRow::flex(over(texts.description, color)));
    cells.push_back(right(30, texts.quantity));
    cells.push_back(right(70, texts.unitPrice));
    cells.push_back(right(74, texts.amount));
    const PdfBlockPtr row = PdfRow::make(std::move(cells));
    if (style.tableHead) {
        return PdfBox::make(row, PdfBoxStyle{.padding = QMarginsF(6, 6, 6, 6), .expand = true, .fill = *style.tableHead});
    }
    return PdfBox::make(row, PdfBoxStyle{.padding = QMarginsF(0, 5, 0, 5), .expand = true, .borderColor = kInk,
                                         .borderWidth = 0.8, .borders = Qt::BottomEdge});
}

PdfBlockPtr serviceRow(const QuoteService &service, const QuoteStyle &style, const S &s) {
    const double amount = std::round(service.qty * service.price * 100) / 100;
    const auto right = [](double width, const QString &text, const PdfTextStyle &st) {
        return PdfRow::fixed(width, PdfText::line(text, st, Qt::AlignRight));
    };
    const PdfBlockPtr row = PdfRow::make(
        {PdfRow::fixed(30, nullptr), PdfRow::flex(PdfText::make(serviceName(service, s), t(9))),
         right(60, quote_pdf::wholeOrTwo(service.qty) + QLatin1Char(' ') + serviceUnit(QString::fromStdString(service.unit), s),
               t(8.5, kGrey, true)),
         right(70, QuotePdf::_money(service.price), t(9, kInk, true)), right(74, QuotePdf::_money(amount), t(9, kInk, true))});
    const double side = style.tableHead ? 6 : 0;
    return PdfBox::make(row, PdfBoxStyle{.padding = QMarginsF(side, 5, side, 5), .expand = true, .borderColor = kHairline,
                                         .borderWidth = 0.5, .borders = Qt::BottomEdge});
}

PdfBlockPtr totalsBlock(const QuoteRow &quote, const QuoteStyle &style, const QuoteTexts &texts) {
    const auto totalRow = [](const QString &label, double value) {
        return PdfBox::make(PdfRow::make({PdfRow::flex(PdfText::make(label, t(8.5, kGrey))),
                                          PdfText::line(QuotePdf::_money(value), t(9, kInk, true), Qt::AlignRight)}),
                            PdfBoxStyle{.padding = QMarginsF(0, 2, 0, 2), .expand = true});
    };
    std::vector<PdfBlockPtr> rows = {totalRow(texts.subtotal, quote.subtotal)};
    if (quote.discount > 0) {
        rows.push_back(totalRow(texts.discount + QStringLiteral(" %1%").arg(std::llround(quote.discountPct)), -quote.discount));
    }
    rows.push_back(quote.vatRate > 0 ? totalRow(texts.vat + QLatin1Char(' ') + pct(quote.vatRate) + QLatin1Char('%'), quote.vat)
                                     : totalRow(texts.withoutVat, quote.vat));
    if (!style.totalBand) {
        rows.push_back(gap(4));
        rows.push_back(PdfRule::make(0.8, kInk));
        rows.push_back(gap(6));
        rows.push_back(PdfRow::make({PdfRow::flex(PdfText::make(texts.total, t(11))),
                                     PdfText::line(QuotePdf::_money(quote.total), t(16, kInk, true), Qt::AlignRight)},
                                    PdfCross::End));
    } else {
        rows.push_back(gap(6));
        rows.push_back(PdfBox::make(
            PdfRow::make({PdfRow::flex(PdfText::make(texts.total, t(11, Qt::white))),
                          PdfText::line(QuotePdf::_money(quote.total), t(16, Qt::white, true), Qt::AlignRight)},
                         PdfCross::End),
            PdfBoxStyle{.padding = QMarginsF(10, 8, 10, 8), .expand = true, .fill = *style.totalBand}));
    }
    return PdfRow::make({PdfRow::flex(nullptr), PdfRow::fixed(220, PdfColumn::make(std::move(rows), PdfCross::Stretch))});
}

PdfBlockPtr signatureRow(const CompanyAssets &assets, const CompanyInfo &company, const QuoteRow &quote, const S &s,
                         const QuoteTexts &texts) {
    const PdfBlockPtr ours = pdfCompanySignature(
        assets, QString::fromStdString(company.name) + QStringLiteral(" · ") + texts.signatureAndStamp, t(7, kMuted));
    PdfBlockPtr drawn = PdfGap::vertical(62);
    if (quote.signatureData) {
        const QImage signature = PdfImage::decode(*quote.signatureData);
        if (!signature.isNull()) {
            drawn = PdfBox::make(PdfImage::make(signature, QSizeF(130, 54), Qt::AlignLeft | Qt::AlignTop),
                                 PdfBoxStyle{.height = 62});
        }
    }
    QString caption = s.signatureCustomer();
    if (!trimmedOf(quote.acceptedName).isEmpty()) {
        caption = trimmedOf(quote.acceptedName);
        if (quote.acceptedAt && quote.acceptedAt->isValid()) {
            caption += QStringLiteral(" · ") + _date(*quote.acceptedAt);
        }
    }
    const PdfBlockPtr theirs = PdfColumn::make({drawn, PdfRule::make(0.6, kMuted), gap(3), PdfText::make(caption, t(7, kMuted))},
                                               PdfCross::Stretch);
    return PdfRow::make({PdfRow::fixed(190, ours), PdfRow::flex(nullptr), PdfRow::fixed(190, theirs)}, PdfCross::End);
}

} // namespace

QString QuotePdf::_money(double value) {
    const long long cents = std::llround(std::abs(value) * 100);
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) {
        whole.insert(at, QLatin1Char('.'));
    }
    const QString text = whole + QLatin1Char(',') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0')) +
                         QStringLiteral(" €");
    return value < 0 && cents > 0 ? QStringLiteral("-") + text : text;
}

QuoteStyle QuotePdf::_styleOf(QuoteTemplate design, const CompanyInfo &company) {
    const std::optional<QColor> brand = brandOf(company);
    const QColor accent = brand.value_or(kQuoteAccentDefault);
    switch (design) {
    case QuoteTemplate::klasik:
        return {quote_pdf::kInk, kGrey, kInk, kLightFill, std::nullopt, 124, 112, true, false, false, Qt::white};
    case QuoteTemplate::modern:
        return {accent, accent, accent, kInk, accent, 124, 112, true, false, false, kPale};
    case QuoteTemplate::minimal:
        return {kMuted, kMuted, std::nullopt, std::nullopt, std::nullopt, 104, 96, true, false, false, Qt::white};
    case QuoteTemplate::katalog:
        return {accent, accent, std::nullopt, std::nullopt, std::nullopt, 220, 190, true, true, true, kPale};
    case QuoteTemplate::kompakt:
        return {accent, accent, std::nullopt, kLightFill, std::nullopt, 124, 112, false, false, true, kWarm};
    case QuoteTemplate::plan:
        break;
    }
    return {accent, brand.value_or(kQuoteAccentTextDefault), std::nullopt, std::nullopt, std::nullopt, 124, 112, true,
            false, true, kWarm};
}

std::vector<std::string> QuotePdf::panelModels(const std::vector<QuoteItem> &items) {
    std::vector<std::string> models;
    for (const QuoteItem &item : items) {
        // Every leaf of the tree, however deep it is nested.
        for (const LeafPtr &leaf : item.design.leaves()) {
            const auto &model = leaf->panelModel();
            if (model && std::find(models.begin(), models.end(), *model) == models.end()) {
                models.push_back(*model);
            }
        }
    }
    return models;
}

QByteArray QuotePdf::document(const CompanyAssets &assets, const CompanyInfo &company, const std::vector<QuoteItem> &items,
                              const QuoteRow &quote, const S &s, const Catalog &catalog,
                              const std::map<std::string, QImage, std::less<>> &panelImages) {
    PdfFonts::require();
    if (catalog.systems().empty() && !items.empty()) {
        throw std::runtime_error("the catalogue has no profile system");
    }
    const QuoteStyle style = _styleOf(QuoteTemplates::of(quote.templateName), company);
    const QuoteTexts texts(s);
    const QString companyTerms = [&]() -> QString {
        const QString terms = trimmedOf(company.quoteTerms);
        const QString notes = QString::fromStdString(quote.notes.value_or(std::string()));
        return quote.language == "sq" && !terms.isEmpty() && !notes.contains(terms) ? terms : QString();
    }();
    const QString number = QString::fromStdString(quote.number);
    const QString offerNo = s.offerNo() + QLatin1Char(' ') + number;
    const QString companyName = QString::fromStdString(company.name);

    std::vector<PdfBlockPtr> body = heading(assets, company, quote, style, texts);
    body.push_back(customerRow(quote, s, texts));
    const QString intro = trimmedOf(quote.introText);
    if (!intro.isEmpty()) {
        body.push_back(gap(14));
        body.push_back(PdfText::make(intro, t(8, kGrey)));
    }
    for (PdfBlockPtr &block : systemPhotos(assets, items, catalog, texts)) {
        body.push_back(std::move(block));
    }
    body.push_back(gap(18));
    if (!style.cards) {
        body.push_back(tableHeading(style, s, texts));
    }
    for (const QuoteItem &item : items) {
        body.push_back(_position(item, s, style, catalog, panelImages));
    }
    if (!quote.services.empty()) {
        body.push_back(gap(10));
        for (const QuoteService &service : quote.services) {
            body.push_back(serviceRow(service, style, s));
        }
    }
    body.push_back(gap(14));
    body.push_back(totalsBlock(quote, style, texts));
    body.push_back(gap(24));
    const QString notes = trimmedOf(quote.notes);
    if (!notes.isEmpty() || !companyTerms.isEmpty()) {
        std::vector<PdfBlockPtr> terms = {over(s.termsTitle()), gap(4)};
        if (!notes.isEmpty()) terms.push_back(PdfText::make(notes, t(8, kGrey)));
        if (!companyTerms.isEmpty()) terms.push_back(PdfText::make(companyTerms, t(8, kGrey)));
        body.push_back(PdfColumn::make(std::move(terms), PdfCross::Stretch));
        body.push_back(gap(18));
    }
    QStringList accounts;
    for (const Json &account : company.bankAccounts) {
        QStringList parts;
        for (const char *key : {"bank", "iban"}) {
            if (account.is_object() && account.contains(key) && account[key].is_string()) {
                const QString value = QString::fromStdString(account[key].get<std::string>()).trimmed();
                if (!value.isEmpty()) parts.append(value);
            }
        }
        if (!parts.isEmpty()) accounts.append(parts.join(QStringLiteral(" · ")));
    }
    if (!accounts.isEmpty()) {
        std::vector<PdfBlockPtr> bank = {over(texts.bank), gap(4)};
        for (const QString &line : accounts) bank.push_back(PdfText::make(line, t(8, kGrey, true)));
        body.push_back(PdfColumn::make(std::move(bank)));
        body.push_back(gap(18));
    }
    body.push_back(PdfColumn::make({PdfText::make(s.thanks(), t(9, kGrey)), gap(10), signatureRow(assets, company, quote, s, texts)},
                                   PdfCross::Stretch));

    PdfFlow flow;
    flow.margins = QMarginsF(36, 36, 36, 40);
    flow.blocks = std::move(body);
    flow.header = [companyName, offerNo](PdfPageNo page) -> PdfBlockPtr {
        if (page.number == 1) {
            return nullptr;
        }
        return PdfBox::make(PdfRow::make({PdfRow::flex(PdfText::make(companyName, t(8, kGrey))),
                                          PdfText::line(offerNo, t(8, kGrey, true), Qt::AlignRight)}),
                            PdfBoxStyle{.padding = QMarginsF(0, 0, 0, 12), .expand = true});
    };
    const QString pageWord = s.pageOf();
    flow.footer = [offerNo, pageWord](PdfPageNo page) -> PdfBlockPtr {
        return PdfColumn::make(
            {PdfRule::make(0.5, kHairline), gap(8),
             PdfRow::make({PdfRow::flex(PdfText::make(offerNo, t(7, kMuted, true))),
                           PdfText::line(pageWord + QStringLiteral(" %1/%2").arg(page.number).arg(page.count),
                                         t(7, kMuted, true), Qt::AlignRight)})},
            PdfCross::Stretch);
    };
    PdfDocument document(PdfInfo{.title = offerNo, .author = companyName, .creator = QStringLiteral("Tesmaro")});
    document.add(std::move(flow));
    return document.render();
}

QCoro::Task<QByteArray> QuotePdf::build(CompanyAssets assets, CompanyInfo company, std::vector<QuoteItem> items,
                                        QuoteRow quote, S s, std::shared_ptr<const Catalog> catalog) {
    // The door-panel pictures the process has decoded already are taken as they are; the others
    // are read here and decoded with the document.
    std::map<std::string, QImage, std::less<>> pictures;
    std::map<std::string, QByteArray, std::less<>> undecoded;
    for (const std::string &model : panelModels(items)) {
        const QString code = QString::fromStdString(model);
        const QImage decoded = DoorPanels::image(code);
        if (!decoded.isNull()) {
            pictures.emplace(model, decoded);
            continue;
        }
        if (const std::optional<QByteArray> bytes = co_await DoorPanels::bytes(code)) undecoded.emplace(model, *bytes);
    }
    if (!catalog) {
        catalog = Catalog::current();
    }
    // Laid out and painted off the interface thread: every value below is the work's own copy.
    std::function<QByteArray()> work = [assets = std::move(assets), company = std::move(company),
                                        items = std::move(items), quote = std::move(quote), s = std::move(s),
                                        catalog = std::move(catalog), pictures = std::move(pictures),
                                        undecoded = std::move(undecoded)]() mutable {
        for (const auto &[model, bytes] : undecoded) {
            const QImage picture = PdfImage::decode(bytes);
            if (!picture.isNull()) pictures.emplace(model, picture);
        }
        return document(assets, company, items, quote, s, *catalog, pictures);
    };
    co_return co_await OffThread::run(std::move(work));
}

} // namespace tesmaro
