/*
 * Builds quote PDFs from fixed sample data, reads them back and checks their text, page counts,
 * pixels and file information. The doc helpers supply a company, items and a quote; a test changes
 * the few fields it cares about, makes the bytes through docPdf or a direct QuotePdf call, and
 * searches them with RenderedPdf and docAllText. Money formatting, styles and extra labels are
 * also tested on their own, without a PDF. The demo catalogue is shared between tests and only
 * read, while quotes and items are made afresh, so the tests do not depend on their order. Page
 * images written along the way are for looking at; no assertion reads them.
 */
#include "features/quotes/documents/quote_pdf.h"

#include "data/catalog/catalog.h"
#include "data/catalog/document_catalog.h"
#include "engine/design_ops.h"
#include "engine/field.h"
#include "features/quotes/documents/document_names.h"
#include "tests/support/await_task.h"
#include "tests/support/grab_dir.h"
#include "tests/support/rendered_pdf.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tesmaro {
namespace {

using test::RenderedPdf;

// Built on the first call and kept for the whole run, so references into it, like the ones docMeta
// takes, stay valid.
const Catalog &docCatalog() {
    static const Catalog catalog = Catalog::demo();
    return catalog;
}

// The ids are taken from the demo catalogue, so they resolve when the document is made with
// docCatalog(). It needs at least one system, one glass and two colours; the two colour ids come
// from different entries, which is why a test that wants equal colours has to set them itself.
ItemMeta docMeta() {
    const Catalog &c = docCatalog();
    return ItemMeta{.system = c.systems().front().id, .glass = c.glasses().front().id, .colorIn = c.colors()[0].id,
                    .colorOut = c.colors()[1].id};
}

// Without a brand the style falls back to its default accents. The terms are in Albanian on
// purpose: several tests look for them to tell whether a document printed the company's own terms.
CompanyInfo docCompany(std::optional<std::string> brand = std::nullopt) {
    CompanyInfo company;
    company.name = "Dritaret e Veriut Sh.p.k.";
    company.legalName = "Dritaret e Veriut Sh.p.k.";
    company.address = "Rruga e Kavajës 12";
    company.city = "Tiranë";
    company.phone = "+355 69 123 4567";
    company.businessNo = "L91234567A";
    company.brandColor = std::move(brand);
    company.quoteTerms = "Pagesa 50% paradhënie.";
    company.bankAccounts = {Json{{"bank", "Banka Kombëtare"}, {"iban", "AL47 2121 1009 0000 0002 3569 8741"}}};
    return company;
}

// The numbers follow from the index: index 1 gives quantity 2, unit price 251.5 and line total
// 503, while index 3 gives quantity 1 again. An empty name leaves the document to describe the
// item by its design.
QuoteItem docItem(int index, Design design, std::string name = {}) {
    QuoteItem item{.design = std::move(design)};
    item.id = "item-" + std::to_string(index);
    item.position = "P" + std::to_string(index);
    item.kind = "window";
    item.name = std::move(name);
    item.qty = 1 + index % 3;
    item.meta = docMeta();
    item.unitPrice = 250.5 + index;
    item.lineTotal = item.unitPrice * item.qty;
    return item;
}

// Odd positions are single windows, each 20 mm wider than the odd one before (1010, 1030, ...),
// and even ones have two columns. Two items are therefore enough to cover both shapes.
std::vector<QuoteItem> docItems(int count) {
    std::vector<QuoteItem> items;
    for (int i = 1; i <= count; ++i) {
        Design design = i % 2 == 1 ? Design::single(1000 + 10 * i, 1200)
                                   : Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500);
        items.push_back(docItem(i, design));
    }
    return items;
}

// The template and language stored here are separate from the strings handed to docPdf; a test
// that cares about both has to set both.
QuoteRow docQuote(const std::string &design = "plan", const std::string &language = "en") {
    QuoteRow quote;
    quote.id = "q1";
    quote.number = "Q-2025-0042";
    quote.templateName = design;
    quote.language = language;
    quote.createdAt = QDateTime(QDate(2025, 12, 3), QTime(10, 0));
    quote.validUntil = QDateTime(QDate(2026, 1, 3), QTime(10, 0));
    Customer customer;
    customer.name = "Arben Hoxha";
    customer.address = "Rruga Myslym Shyri 5";
    customer.city = "Tiranë";
    customer.phone = "+355 68 765 4321";
    quote.customer = customer;
    quote.title = "Windows for the new house";
    // The figures agree with each other: 7.5% of 1500 is 112.5, 20% of the remaining 1387.5 is
    // 277.5, and 1387.5 + 277.5 is 1665. They do not match the items or services, so a test that
    // finds them in the text shows that the stored totals are printed and not added up again.
    quote.subtotal = 1500;
    quote.discount = 112.5;
    quote.discountPct = 7.5;
    quote.vatRate = 20;
    quote.vat = 277.5;
    quote.total = 1665;
    // Kinds and units are stored as Albanian keys. The tests expect them translated ("paushall" as
    // "lump sum", "copë" as "pcs"), while a service name such as "Montim me shkumë" is printed as
    // stored.
    quote.services = {QuoteService{.kind = "transport", .name = "Transport", .qty = 1, .unit = "paushall", .price = 40},
                      QuoteService{.kind = "montim", .name = "Montim me shkumë", .qty = 2.5, .unit = "copë", .price = 30}};
    return quote;
}

// Passes no company assets, so documents made here have no system photos; a test that needs them
// calls QuotePdf::document itself.
QByteArray docPdf(const std::vector<QuoteItem> &items, const QuoteRow &quote, Lang lang, const CompanyInfo &company = docCompany(),
                  const std::map<std::string, QImage, std::less<>> &pictures = {}) {
    return QuotePdf::document({}, company, items, quote, S(lang), docCatalog(), pictures);
}

// Runs of spaces and line breaks shrink to one space, so a phrase is found even if the layout
// wraps it. The space added after each page keeps the last word of one page apart from the first
// of the next, and lets a search such as "P25 " match at the very end.
QString docAllText(const RenderedPdf &pdf) {
    QString all;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        all += pdf.text(page).simplified() + QLatin1Char(' ');
    }
    return all;
}

// The page limit is capped by the real page count, so the default of 99 means the whole document
// for the sizes used here. File names count pages from 1.
void saveDocGrabs(const QByteArray &bytes, const QString &name, int pages = 99) {
    const RenderedPdf pdf(bytes);
    for (int page = 0; page < std::min(pages, pdf.pageCount()); ++page) {
        pdf.save(page, 1.5, test::grabDir() + QStringLiteral("/documents/quote-%1-%2.png").arg(name).arg(page + 1));
    }
}

struct MoneyCase {
    double value;
    const char *text;
};

// The negative zero and -0.001 must lose their minus sign once they round to zero. 1234567.125 is
// exact in binary and so a true tie: rounding to even would give ,12, and the expected ,13 pins
// rounding away from zero. 999.995 shows the carry running into a new thousands group.
TEST(QuotePdfMoney, GroupsThousandsAndRoundsHalvesAwayFromZero) {
    const MoneyCase cases[] = {{1234.5, "1.234,50 €"}, {-1234.567, "-1.234,57 €"}, {0, "0,00 €"},
                               {-0.0, "0,00 €"},       {-0.001, "0,00 €"},      {1234567.125, "1.234.567,13 €"},
                               {999.995, "1.000,00 €"}, {12, "12,00 €"}};
    for (const MoneyCase &c : cases) {
        EXPECT_EQ(QuotePdf::_money(c.value), QString::fromUtf8(c.text)) << c.value;
    }
}

// The default look uses a darker shade for accent text than for the accent itself, whereas a valid
// brand colour is used for both.
TEST(QuotePdfStyle, PlanFallsBackToTheDefaultAccentsAndABadBrandCountsAsNone) {
    const QuoteStyle plain = QuotePdf::_styleOf(QuoteTemplate::plan, docCompany());
    EXPECT_EQ(plain.accent, QColor(0xE4, 0x52, 0x1B));
    EXPECT_EQ(plain.accentText, QColor(0xB8, 0x3E, 0x0E));
    const QuoteStyle branded = QuotePdf::_styleOf(QuoteTemplate::plan, docCompany("#1F6FB2"));
    EXPECT_EQ(branded.accent, QColor(0x1F, 0x6F, 0xB2));
    EXPECT_EQ(branded.accentText, QColor(0x1F, 0x6F, 0xB2));
    // Five hex digits are one too few, so the brand is dropped as a whole and the band gets the
    // default accent too.
    const QuoteStyle bad = QuotePdf::_styleOf(QuoteTemplate::modern, docCompany("1F6FB"));
    EXPECT_EQ(bad.accent, QColor(0xE4, 0x52, 0x1B));
    EXPECT_EQ(bad.headerBand, QColor(0xE4, 0x52, 0x1B));
    const QuoteStyle katalog = QuotePdf::_styleOf(QuoteTemplate::katalog, docCompany());
    EXPECT_TRUE(katalog.cards);
    EXPECT_EQ(katalog.drawWidth, 220);
    EXPECT_FALSE(QuotePdf::_styleOf(QuoteTemplate::kompakt, docCompany()).drawings);
}

// Compares two readers of the same setting instead of fixed colours: whatever _brand makes of a
// stored string, the PDF style must make the same of it. The strings vary the hash, the case,
// outer spaces and the number of digits, down to an empty one. If one rule changes, the other has
// to follow.
TEST(QuotePdfStyle, ReadsTheBrandColourByTheSheetsRule) {
    for (const char *stored : {"#1F6FB2", "1f6fb2", "##1F6FB2", " #1F6FB2", "#1F6FB2 ", "1F6FB", "#FF1F6FB2", ""}) {
        SCOPED_TRACE(stored);
        const CompanyInfo company = docCompany(stored);
        EXPECT_EQ(QuotePdf::_styleOf(QuoteTemplate::modern, company).accent, _brand(company));
    }
}

// Runs each template in English and Albanian. Plan gets no brand and the others get one written
// without a hash, so both sources of the accent go through a full document.
TEST(QuotePdfDocument, EveryDesignInTwoLanguagesCarriesItsParts) {
    for (const QuoteTemplate design : QuoteTemplates::all) {
        for (const Lang lang : {Lang::en, Lang::sq}) {
            const std::string name(QuoteTemplates::name(design));
            const QByteArray bytes = docPdf(docItems(3), docQuote(name, lang.code().toStdString()), lang,
                                            docCompany(design == QuoteTemplate::plan ? std::nullopt
                                                                                     : std::optional<std::string>("1F6FB2")));
            saveDocGrabs(bytes, QString::fromStdString(name) + QLatin1Char('-') + lang.code());
            const QString text = docAllText(RenderedPdf(bytes));
            const bool english = lang == Lang::en;
            for (const QString &phrase :
                 {QStringLiteral("Q-2025-0042"), QStringLiteral("Arben Hoxha"), QStringLiteral("1.665,00 €"),
                  english ? QStringLiteral("Thank you for your trust.") : QStringLiteral("Faleminderit për besimin."),
                  english ? QStringLiteral("Customer signature") : QStringLiteral("Nënshkrimi i klientit"),
                  QStringLiteral("AL47 2121 1009 0000 0002 3569 8741"), QStringLiteral("NUI L91234567A")}) {
                EXPECT_TRUE(text.contains(phrase)) << name << " " << phrase.toStdString() << " in " << text.toStdString();
            }
            // The company's terms are Albanian text, so they belong in the Albanian document and
            // must be absent from the English one.
            EXPECT_EQ(text.contains(QStringLiteral("Pagesa 50% paradhënie.")), !english) << name;
            // Kompakt is the template without drawings, and its positions also go without the
            // insulation line.
            const bool drawn = design != QuoteTemplate::kompakt;
            EXPECT_EQ(text.contains(english ? QStringLiteral("Insulation") : QStringLiteral("Izolimi")), drawn) << name;
        }
    }
}

// Takes one quote through three states, so later checks build on the fields changed before them.
TEST(QuotePdfDocument, TotalsServicesAndCustomerFollowTheQuote) {
    QuoteRow quote = docQuote();
    QString text = docAllText(RenderedPdf(docPdf(docItems(1), quote, Lang::en)));
    // The discount label rounds the stored 7.5 to a whole percent, hence "8%", while the amount
    // next to it stays exact.
    for (const char *phrase : {"Discount 8% -112,50 €", "VAT 20% 277,50 €", "Subtotal 1.500,00 €", "2,50 pcs",
                               "Montim me shkumë", "Transport 1 lump sum"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << " in " << text.toStdString();
    }
    quote.vatRate = 0;
    quote.vat = 0;
    // discountPct is still 7.5 here, so the absent "Zbritja" line shows that the amount decides
    // whether a discount is printed. A zero VAT rate, in contrast, keeps its line under the label
    // "Pa TVSH", and a quote without a customer prints a dash.
    quote.discount = 0;
    quote.customer.reset();
    text = docAllText(RenderedPdf(docPdf(docItems(1), quote, Lang::sq)));
    EXPECT_TRUE(text.contains(QStringLiteral("Pa TVSH 0,00 €"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Zbritja"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PËR - "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Transporti"))) << text.toStdString();
    // A rate with a fraction keeps one decimal, unlike the discount label. The VAT amount is still
    // 0 from above, so the label depends on the rate.
    quote.vatRate = 8.1;
    text = docAllText(RenderedPdf(docPdf(docItems(1), quote, Lang::en)));
    EXPECT_TRUE(text.contains(QStringLiteral("VAT 8,1%"))) << text.toStdString();
}

// The notes already contain the sentence the company has as its terms. In Albanian it would appear
// twice if both were printed blindly, so the count must be 1. In German the company terms are left
// out and the one hit comes from the notes; once these are cleared, nothing may remain.
TEST(QuotePdfDocument, AlbanianTermsPrintOnceAndNeverInOtherLanguages) {
    QuoteRow quote = docQuote("plan", "sq");
    quote.notes = "Afati 3 javë. Pagesa 50% paradhënie.";
    const QString sq = docAllText(RenderedPdf(docPdf(docItems(1), quote, Lang::sq)));
    EXPECT_EQ(sq.count(QStringLiteral("Pagesa 50% paradhënie.")), 1) << sq.toStdString();
    quote.language = "de";
    const QString de = docAllText(RenderedPdf(docPdf(docItems(1), quote, Lang::de)));
    EXPECT_EQ(de.count(QStringLiteral("Pagesa 50% paradhënie.")), 1) << "the notes only: " << de.toStdString();
    quote.notes.reset();
    EXPECT_FALSE(docAllText(RenderedPdf(docPdf(docItems(1), quote, Lang::de))).contains(QStringLiteral("Pagesa")));
}

// Twenty-five positions are enough to force at least three pages, so there is a middle page as
// well as a first and a last one.
TEST(QuotePdfDocument, ALongQuoteFlowsOverPagesWithHeadersAfterTheFirst) {
    const QByteArray bytes = docPdf(docItems(25), docQuote("plan", "en"), Lang::en);
    saveDocGrabs(bytes, QStringLiteral("long"), 2);
    const RenderedPdf pdf(bytes);
    ASSERT_GE(pdf.pageCount(), 3);
    const int pages = pdf.pageCount();
    for (int page = 0; page < pages; ++page) {
        const QString text = pdf.text(page).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1/%2").arg(page + 1).arg(pages))) << text.toStdString();
        // Compares for equality with page > 0, so the test fails both when a later page lacks the
        // running header and when the first page, which has its own heading, repeats it.
        EXPECT_EQ(text.contains(QStringLiteral("Dritaret e Veriut Sh.p.k. Quote no. Q-2025-0042")), page > 0)
            << page << ": " << text.toStdString();
    }
    const QString all = docAllText(pdf);
    for (int i = 1; i <= 25; ++i) {
        // The trailing space matters: without it "P1" would also be found inside "P10" and a lost
        // first position would go unnoticed.
        EXPECT_TRUE(all.contains(QStringLiteral("P%1 ").arg(i))) << i;
    }
    EXPECT_TRUE(pdf.text(pages - 1).contains(QStringLiteral("1.665,00 €")));
}

// The printed height includes the attachments: 1400 + 220 for the shutter box + 60 for the lower
// extension gives 1680. The area is that of the window alone, 1.3 × 1.4 = 1.82 m².
TEST(QuotePdfDocument, APositionPrintsItsSizeAreaAndSpecification) {
    const Design design = Design::single(1300, 1400).copyWith(
        {.shutter = Shutter(false, "right", ShutterMount::top, 220, ShutterDrive::motor), .extBottom = 60});
    QuoteItem item = docItem(1, design, "Living room");
    // The stored name of a drive is replaced by text derived from the design's shutter. An
    // extension keeps its stored name in English, but in German it is rebuilt from the parts of
    // that name and the quantity.
    item.extras = {ItemExtra{.kind = "shutter_drive", .name = "Whatever was stored", .qty = 1},
                   ItemExtra{.kind = "extension", .name = "Profil zgjerimi 60 mm poshtë", .qty = 1.3}};
    item.notes = "Handle in white";
    const QString en = docAllText(RenderedPdf(docPdf({item}, docQuote(), Lang::en)));
    for (const char *phrase : {"1300 × 1680 mm", "m² 1.82", "Living room", "Notes Handle in white", "Profil zgjerimi 60 mm poshtë"}) {
        EXPECT_TRUE(en.contains(QString::fromUtf8(phrase))) << phrase << " in " << en.toStdString();
    }
    EXPECT_FALSE(en.contains(QStringLiteral("Whatever was stored"))) << en.toStdString();
    const QString de = docAllText(RenderedPdf(docPdf({item}, docQuote("plan", "de"), Lang::de)));
    EXPECT_TRUE(de.contains(QStringLiteral("Verbreiterung 60 mm · unten · 1,30 m"))) << de.toStdString();
}

// A catalogue whose one system has frame, sash and mullion profiles (transoms are cut from the
// mullion) and a glazing bead without a code, with a glass of known Ug and one without.
Catalog specCatalog() {
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.uf = 1.3, .id = "sys-70", .name = "PVC 70"});
    // Adds to c by reference, so the profiles must be in place before c is moved into the
    // catalogue at the end.
    const auto profile = [&](const char *id, const char *code, const char *kind) {
        c.articles.push_back(CatalogArticle{.id = id, .code = code, .name = id, .kind = kind, .unit = "m",
                                            .systemId = "sys-70", .sellPrice = 8, .costPrice = 4});
    };
    profile("a-frame", "F-70", "frame");
    profile("a-sash", "S-70", "sash");
    profile("a-mullion", "M-70", "mullion");
    profile("a-bead", "  ", "glazing_bead");
    c.glasses.emplace_back(false, 1.1, "g-lowe", "4/16/4 Low-E", 30, 18, 0.3);
    // The second argument is Ug. Leaving it empty is what takes the insulation line away in the
    // second case below.
    c.glasses.emplace_back(false, std::nullopt, "g-plain", "4/16/4 Plain", 20, 12, 0.3);
    c.colors.emplace_back("c-white", "White", 0);
    return Catalog(std::move(c));
}

// Two columns, the right one split into two rows: frame, sashes, a mullion and a transom.
Design specDesign() {
    const Design columns = Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500);
    // Leaves are listed from left to right here, so the last one is the right column, and its id
    // tells the split which leaf to divide.
    const std::string right = columns.leaves().back()->id();
    return DesignOps::split(columns, right, SplitAxis::horizontal, 2);
}

// The phrases are regular expressions, not plain text, because the exact Uw is not fixed by the
// test. The glass is an id from specCatalog.
struct SpecLinesCase {
    const char *name;
    const char *glass;
    std::vector<const char *> present;
    std::vector<const char *> absent;
};
// GoogleTest finds this by argument lookup and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const SpecLinesCase &c, std::ostream *os) { *os << c.name; }

class QuotePdfSpecLines : public ::testing::TestWithParam<SpecLinesCase> {};

TEST_P(QuotePdfSpecLines, ProfilesAndInsulationFollowTheCatalogue) {
    const SpecLinesCase &c = GetParam();
    const Catalog catalog = specCatalog();
    QuoteItem item = docItem(1, specDesign());
    // Replaces the demo ids set by docItem, which mean nothing in specCatalog.
    item.meta = ItemMeta{.system = "sys-70", .glass = c.glass, .colorIn = "c-white", .colorOut = "c-white"};
    const QByteArray bytes = QuotePdf::document({}, docCompany(), {item}, docQuote(), S(Lang::en), catalog, {});
    const QString text = docAllText(RenderedPdf(bytes));
    for (const char *phrase : c.present) {
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(phrase)))) << phrase << " in " << text.toStdString();
    }
    for (const char *phrase : c.absent) {
        EXPECT_FALSE(text.contains(QRegularExpression(QString::fromUtf8(phrase)))) << phrase << " in " << text.toStdString();
    }
}

// The name function turns the case name into the last part of the test name, so names must be
// unique and made of letters, digits and underscores. The prefix equals the suite name of the
// plain tests, so a filter such as QuotePdfDocument* runs these too.
INSTANTIATE_TEST_SUITE_P(
    QuotePdfDocument, QuotePdfSpecLines,
    ::testing::Values(
        // The transom shares the mullion's code and is not named twice; a blank code is left out.
        SpecLinesCase{"glass_with_ug",
                      "g-lowe",
                      {"Profiles Frame F-70 · Sash S-70 · Mullion M-70 ",
                       "Insulation Uw \\d,\\d\\d W/m²K · Uf 1,30 · Ug 1,10 "},
                      {"Transom", "Bead", "Up \\d"}},
        // Without Ug there is no Uw, and so no insulation line at all.
        SpecLinesCase{"glass_without_ug", "g-plain", {"Profiles Frame F-70 · Sash S-70 · Mullion M-70 "}, {"Insulation", "Uw "}}),
    [](const ::testing::TestParamInfo<SpecLinesCase> &info) { return std::string(info.param.name); });

// The editor awaits the document: its layout and painting must leave the interface thread free.
TEST(QuotePdfDocument, BuildingAwaitsTheDocumentMadeOffTheInterfaceThread) {
    const std::vector<QuoteItem> items = docItems(4);
    // The catalogue is handed over as shared ownership, so it can live on while the work runs
    // after this call has returned.
    QCoro::Task<QByteArray> building = QuotePdf::build({}, docCompany(), items, docQuote(), S(Lang::en),
                                                       std::make_shared<const Catalog>(Catalog::demo()));
    EXPECT_FALSE(building.isReady());  // not made on the spot, inside the call
    const QByteArray built = test::awaitTask(std::move(building));
    const RenderedPdf pdf(built);
    // The same inputs through the direct call, also on the demo catalogue, serve as the reference.
    // Page count and text must be equal, so both ways have to lead to the same layout.
    const RenderedPdf direct(docPdf(items, docQuote(), Lang::en));
    ASSERT_EQ(pdf.pageCount(), direct.pageCount());
    EXPECT_EQ(docAllText(pdf), docAllText(direct));
}

// withShutter decides whether the item's design has a shutter that a drive label could be derived
// from.
struct ExtraLabelCase {
    const char *name;
    Lang lang;
    ItemExtra extra;
    bool withShutter;
    const char *expected;  // null: anything but the stored name
};

// A drive label comes from the shutter in the design; without one the stored name stays. A German
// extension needs a side to be rewritten: "Extension left" has one and loses just the width, while
// "EXT-60" has none and is printed unchanged. Whole lengths print without decimals ("2 m"), others
// with two ("1,30 m"). Outside German the stored name is kept.
TEST(QuotePdfExtraLabel, DrivesAndMountsInTheDocumentLanguageAndGermanExtensionsRewritten) {
    const ExtraLabelCase cases[] = {
        {"drive", Lang::en, ItemExtra{.kind = "shutter_drive", .name = "Motorr", .qty = 1}, true, nullptr},
        {"drive without shutter", Lang::en, ItemExtra{.kind = "shutter_drive", .name = "Motorr", .qty = 1}, false, "Motorr"},
        {"german extension", Lang::de, ItemExtra{.kind = "extension", .name = "Profil zgjerimi 60 mm poshtë", .qty = 1.3},
         false, "Verbreiterung 60 mm · unten · 1,30 m"},
        {"german extension without width", Lang::de, ItemExtra{.kind = "extension", .name = "Extension left", .qty = 2},
         false, "Verbreiterung · links · 2 m"},
        {"german extension without side", Lang::de, ItemExtra{.kind = "extension", .name = "EXT-60", .qty = 1}, false,
         "EXT-60"},
        {"english extension", Lang::en, ItemExtra{.kind = "extension", .name = "Profil zgjerimi 60 mm poshtë", .qty = 1},
         false, "Profil zgjerimi 60 mm poshtë"},
    };
    for (const ExtraLabelCase &c : cases) {
        Design design = Design::single(1000, 1200);
        if (c.withShutter) {
            design = design.copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 200, ShutterDrive::motor)});
        }
        const QuoteItem item = docItem(1, design);
        const QString label = QuotePdf::extraLabel(item, c.extra, S(c.lang));
        if (c.expected == nullptr) {
            EXPECT_NE(label, QString::fromStdString(c.extra.name)) << c.name;
            EXPECT_FALSE(label.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(label, QString::fromUtf8(c.expected)) << c.name;
        }
    }
}

// The area is 1.2 × 1.4 = 1.68 m², from the full height given to the shutter. Its extras are
// listed instead of the window's specification, so "System " may occur once, for the second item.
TEST(QuotePdfDocument, AShutterAloneListsItsExtrasAndTheAreaOverItsFullHeightOnly) {
    QuoteItem alone = docItem(1, Design::shutterAlone(Shutter(), 1200, 1400));
    alone.kind = "shutter";
    alone.extras = {ItemExtra{.kind = "shutter", .name = "Roletë PVC", .qty = 1}};
    QuoteItem sameColours = docItem(2, Design::single(1000, 1200));
    // With equal colours inside and outside, the outside line is left out. The shutter still has
    // two different colours but prints no colour lines, so the expected count is 0 for the whole
    // document.
    sameColours.meta.colorOut = sameColours.meta.colorIn;
    const QString text = docAllText(RenderedPdf(docPdf({alone, sameColours}, docQuote(), Lang::en)));
    EXPECT_TRUE(text.contains(QStringLiteral("m² 1.68"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Shutter Roletë PVC · "))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("System ")), 1) << "only the window has lines 1 to 9: " << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Colour outside")), 0) << text.toStdString();
}

// The parts add up to the door: 400 + 1700 = 2100 in height, and 500 + 500 = 1000 in width for the
// lower half.
TEST(QuotePdfDocument, ADoorShowsItsPanelPicture) {
    const auto lower = std::make_shared<const Division>(
        "S2", SplitAxis::vertical,
        std::vector<Part>{{500, std::make_shared<const Leaf>("A2", Opening::doorInLeft, Fill::panel, "AN-1")},
                          {500, std::make_shared<const Leaf>("A3", Opening::fixed, Fill::panel, "AN-1")}});
    const Design door(1000, 2100,
                      std::make_shared<const Division>(
                          "S1", SplitAxis::horizontal,
                          std::vector<Part>{{400, std::make_shared<const Leaf>("A1", Opening::fixed)}, {1700, lower}}),
                      true);
    QuoteItem item = docItem(1, door);
    item.kind = "door";
    // Two leaves use the same panel model, yet it is listed once, so a caller asks for each
    // picture a single time.
    EXPECT_EQ(QuotePdf::panelModels({item}), std::vector<std::string>{"AN-1"});
    QImage picture(60, 120, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0xA0, 0x40));
    // The temporary painter is destroyed at the end of this statement, so the painting is finished
    // before the picture is used.
    QPainter(&picture).fillRect(10, 10, 40, 100, QColor(0x10, 0x70, 0x30));
    const QByteArray bytes = docPdf({item}, docQuote(), Lang::en, docCompany(), {{"AN-1", picture}});
    saveDocGrabs(bytes, QStringLiteral("door-panel"), 1);
    const RenderedPdf pdf(bytes);
    EXPECT_TRUE(docAllText(pdf).contains(QStringLiteral("Panel AN-1")));
    // The limits match the light green border, whose green is 160, and not the darker inner field
    // with 112. A hit therefore comes from the supplied picture and shows that it was drawn.
    const QRect green = RenderedPdf::boundsOf(pdf.page(0, 2), [](QRgb c) {
        return qGreen(c) > 140 && qRed(c) < 60 && qBlue(c) < 90;
    });
    EXPECT_FALSE(green.isEmpty());
}

TEST(QuotePdfDocument, AnAcceptedQuoteShowsTheSignatureAndTheName) {
    QuoteRow quote = docQuote();
    QImage signature(200, 80, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the stroke is drawn.
    signature.fill(Qt::transparent);
    QPainter painter(&signature);
    painter.setPen(QPen(Qt::blue, 4));
    painter.drawLine(10, 60, 190, 20);
    // Ends the painting before the image is encoded, so the PNG holds the finished stroke.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    signature.save(&buffer, "PNG");
    quote.signatureData = png;
    quote.acceptedName = "Arben Hoxha";
    quote.acceptedAt = QDateTime(QDate(2025, 12, 5), QTime(9, 0));
    const QByteArray bytes = docPdf(docItems(1), quote, Lang::en);
    saveDocGrabs(bytes, QStringLiteral("accepted"));
    const QString text = docAllText(RenderedPdf(bytes));
    // Once accepted, the name and date take the place of the empty signature line's label.
    EXPECT_TRUE(text.contains(QStringLiteral("Arben Hoxha · 05.12.2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Customer signature"))) << text.toStdString();
}

QByteArray docPng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The two photos are extreme on purpose, 30:1 and 1:9, and each has a plain colour of its own so
// its place on the page can be measured from pixels.
TEST(QuotePdfDocument, SystemPhotosAreFittedIntoTheirBoxWhateverTheirAspect) {
    QImage wide(3000, 100, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x40, 0xD0));
    QImage tall(100, 900, QImage::Format_RGB32);
    tall.fill(QColor(0xD0, 0x20, 0x90));
    const std::string system = docCatalog().systems().front().id;
    CompanyAssets assets;
    // Photos are looked up by a key made of the system id and a slot number, here 1 and 2.
    assets.insert(QStringLiteral("sys:%1:1").arg(QString::fromStdString(system)), docPng(wide));
    assets.insert(QStringLiteral("sys:%1:2").arg(QString::fromStdString(system)), docPng(tall));
    const QByteArray bytes =
        QuotePdf::document(assets, docCompany(), docItems(2), docQuote(), S(Lang::en), docCatalog(), {});
    saveDocGrabs(bytes, QStringLiteral("system-photos"), 1);
    const RenderedPdf pdf(bytes);
    const QString text = pdf.text(0).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("PROFILE · ") +
                              QString::fromStdString(docCatalog().systemsRaw().front().name).toUpper()))
        << text.toStdString();
    // Rendered at two pixels per point, which is why the pixel bounds are halved below before they
    // are compared with the page width of 595.28 and the margin of 36.
    const QImage page = pdf.page(0, 2);
    const QRect blue = RenderedPdf::boundsOf(page, [](QRgb c) { return qBlue(c) > 180 && qRed(c) < 60 && qGreen(c) < 90; });
    const QRect pink = RenderedPdf::boundsOf(page, [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) > 110; });
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(pink.isEmpty());
    // Both inside the page's margins, the tall one 130 points high, the wide one no wider than its box.
    EXPECT_GE(blue.left() / 2.0, 36 - 0.5);
    EXPECT_LE(pink.right() / 2.0, 595.28 - 36 + 0.5);
    // The tall photo is limited by its height: at 130 points it is about 14 wide. The wide one is
    // limited by its width instead, at most 260 points, which leaves it under 9 high. The small
    // tolerances absorb rounding at the edges.
    EXPECT_NEAR(pink.height() / 2.0, 130, 1);
    EXPECT_LE(blue.width() / 2.0, 260 + 0.5);
    EXPECT_GT(pink.left(), blue.right());
}

// Seven positions need a second page, so the first holds at most six.
TEST(QuotePdfDocument, TheSketchSheetOfAQuoteNamesAndNumbersItsPositions) {
    std::vector<QuoteItem> items = docItems(7);
    items[0].name = "Kitchen";
    const RenderedPdf pdf(QuotePdf::sketches(docCompany(), items, docQuote("plan", "sq"), S(Lang::sq), docCatalog()));
    ASSERT_EQ(pdf.pageCount(), 2);
    const QString first = pdf.text(0).simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("Skicat Q-2025-0042"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Klienti: Arben Hoxha"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Pozicioni: 1 [Kitchen]"))) << first.toStdString();
    // An unnamed position is described by its design: the even items have two columns and get "2
    // fusha" added, while position 7 is a single window and is called just "Dritare". The P of the
    // stored position is not printed.
    EXPECT_TRUE(first.contains(QStringLiteral("Pozicioni: 2 [Dritare · 2 fusha]"))) << first.toStdString();
    EXPECT_TRUE(pdf.text(1).simplified().contains(QStringLiteral("Pozicioni: 7 [Dritare]")));
}

// A quote may refer to entries that are no longer active, so the document catalogue is the active
// one with the retired rows appended.
TEST(QuotePdfDocument, APositionWithEntriesSwitchedOffSincePrintsThemNotTheFirstActiveOnes) {
    Catalog::Contents retired;
    retired.systemsRaw.push_back(CatalogSystem{.id = "sys-retired", .name = "Retro 60"});
    retired.glasses.emplace_back(false, 1.1, "g-retired", "Retired float 4-12-4", 20, std::nullopt, 0.5);
    retired.colors.emplace_back("c-retired", "Retired walnut", 0);
    // Reuses an active id under another name, to show that the retired row does not replace the
    // active one.
    retired.colors.emplace_back(docCatalog().colors()[0].id, "Renamed in the retired rows", 0);
    const Catalog merged = DocumentCatalog::merged(docCatalog(), Catalog(std::move(retired)));
    // The active entries come first and win on equal ids.
    EXPECT_EQ(merged.systems().front().id, docCatalog().systems().front().id);
    EXPECT_EQ(merged.colors()[0].name, docCatalog().colors()[0].name);
    EXPECT_EQ(merged.systemsRaw().size(), docCatalog().systemsRaw().size() + 1);

    QuoteItem item = docItem(1, Design::single(1000, 1200));
    item.meta = ItemMeta{.system = "sys-retired", .glass = "g-retired", .colorIn = "c-retired", .colorOut = "c-retired"};
    const QString text = docAllText(
        RenderedPdf(QuotePdf::document({}, docCompany(), {item}, docQuote(), S(Lang::en), merged, {})));
    for (const char *phrase : {"System Retro 60", "Glass Retired float 4-12-4", "Colour inside Retired walnut"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << " in " << text.toStdString();
    }
    // Without the switched-off rows the first active system stands in.
    const QString fallback = docAllText(
        RenderedPdf(QuotePdf::document({}, docCompany(), {item}, docQuote(), S(Lang::en), docCatalog(), {})));
    EXPECT_FALSE(fallback.contains(QStringLiteral("Retro 60")));
    // An unknown colour is handled differently from an unknown system: its line is dropped and no
    // other colour is put in its place.
    EXPECT_FALSE(fallback.contains(QStringLiteral("Colour inside")));
}

// Returns what the tool writes to standard output. A tool that is not installed gives an empty
// string without a failure, while a timeout of 60 seconds or a non-zero exit code also records a
// test failure. That failure does not stop the caller, which goes on with the empty string.
QString docTool(const char *name, const QStringList &arguments) {
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (tool.isEmpty()) {
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << name << " failed";
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the file with an independent PDF implementation, which covers what the rendered text
// cannot show: embedded fonts and the document information.
TEST(QuotePdfDocument, PopplerReadsTheAlbanianAndGermanTextsTheFontsAndTheInformation) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "poppler's tools are not installed";
    }
    const QTemporaryDir folder;
    const struct {
        Lang lang;
        std::vector<const char *> phrases;
        const char *title;
    } cases[] = {
        {Lang::sq,
         {"OFERTA", "Data: 03.12.2025", "Vlen deri: 03.01.2026", "PËR", "Nëntotali", "Zbritja 8%", "TVSH 20%", "Totali",
          "KUSHTET", "Pagesa 50% paradhënie.", "LLOGARIA BANKARE (IBAN)", "Faqe 1/", "Sistemi", "Hapja"},
         "Oferta nr. Q-2025-0042"},
        {Lang::de,
         {"ANGEBOT", "Datum: 03.12.2025", "Gültig bis: 03.01.2026", "FÜR", "Zwischensumme", "Rabatt 8%", "MwSt. 20%",
          "Gesamt", "BANKVERBINDUNG (IBAN)", "Seite 1/", "Farbe innen", "Öffnung", "Vielen Dank für Ihr Vertrauen."},
         "Angebot Nr. Q-2025-0042"},
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(c.lang.code() + QStringLiteral(".pdf"));
        // QSaveFile writes to a temporary file and puts it at the path on commit, so the tools
        // must not run before the commit has succeeded.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(docPdf(docItems(4), docQuote("plan", c.lang.code().toStdString()), c.lang));
        ASSERT_TRUE(file.commit());
        const QString text =
            docTool("pdftotext", {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}).simplified();
        for (const char *phrase : c.phrases) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << " in " << text.toStdString();
        }
        const QString fonts = docTool("pdffonts", {path});
        EXPECT_TRUE(fonts.contains(QStringLiteral("Geist-Regular")) && fonts.contains(QStringLiteral("GeistMono-Regular")))
            << fonts.toStdString();
        // The first two lines of the pdffonts table are its heading and the rule below it.
        for (const QString &line : fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_GE(columns.size(), 7) << line.toStdString();
            // Counted from the end, because a font type such as "CID TrueType" contains spaces and
            // shifts the front columns. The last five are emb, sub, uni and the two numbers of the
            // object id, so this one says whether the font is embedded.
            EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
        }
        const QString info = docTool("pdfinfo", {path});
        for (const QString &entry : {QStringLiteral("Title:\\s+") + QRegularExpression::escape(QString::fromUtf8(c.title)),
                                     QStringLiteral("Author:\\s+Dritaret e Veriut Sh\\.p\\.k\\."),
                                     QStringLiteral("Creator:\\s+Tesmaro")}) {
            // The multiline option makes ^ and $ match at each line of the pdfinfo output, so the
            // entry has to fill its line completely and extra text after the title would fail.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + entry + QStringLiteral("$"), QRegularExpression::MultilineOption)
                            .match(info)
                            .hasMatch())
                << entry.toStdString() << " in " << info.toStdString();
        }
    }
}

// The item's system id cannot be found, and there is no first system to stand in for it as in the
// fallback tested above, so the call must throw instead of returning a document.
TEST(QuotePdfDocument, ACatalogueWithoutSystemsIsAnError) {
    const Catalog empty{Catalog::Contents{}};
    EXPECT_THROW((void)QuotePdf::document({}, docCompany(), docItems(1), docQuote(), S(Lang::en), empty, {}),
                 std::runtime_error);
}

} // namespace
} // namespace tesmaro
