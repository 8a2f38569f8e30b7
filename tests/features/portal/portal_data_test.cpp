// Reading the portal payload: the company, the quote with its customer, the positions, the
// images and the small catalogue the drawings and the document use, and the payloads that
// must fail as a whole.
#include "features/portal/portal_data.h"

#include "data/records/record_error.h"
#include "features/portal/portal_document.h"
#include "l10n/s.h"
#include "tests/support/await_task.h"
#include "tests/support/grab_dir.h"
#include "tests/support/portal_payload.h"
#include "tests/support/rendered_pdf.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

TEST(PortalData, ReadsTheSamplePayloadInOrder) {
    const PortalData data = PortalData::parse(PortalPayload::sample("viewed", "de"));
    EXPECT_EQ(data.company.name, "Dritare Alfa Sh.p.k.");
    EXPECT_EQ(data.quote.number, "Q-2026-014");
    EXPECT_EQ(data.quote.status, "viewed");
    EXPECT_EQ(data.quote.language, "de");
    ASSERT_TRUE(data.quote.customer.has_value());
    EXPECT_EQ(data.quote.customer->name, "Arben Krasniqi");
    ASSERT_EQ(data.items.size(), 3U);
    EXPECT_EQ(data.items[0].position, "P1");
    EXPECT_EQ(data.items[1].position, "P2");
    EXPECT_EQ(data.items[1].meta.system, "sys-b");
    EXPECT_EQ(data.assets.at("logo"), PortalPayload::logoPng());
    ASSERT_NE(data.catalog, nullptr);
    ASSERT_EQ(data.catalog->systems().size(), 2U);
    EXPECT_EQ(data.catalog->systems()[1].id, "sys-b");
    EXPECT_FALSE(data.catalog->isDemo());
    EXPECT_TRUE(data.catalog->articles().empty());
    ASSERT_EQ(data.catalog->glasses().size(), 2U);
    EXPECT_DOUBLE_EQ(data.catalog->glasses()[0].minArea, 0.3);
    EXPECT_EQ(data.catalog->colors().size(), 2U);
}

TEST(PortalData, WithoutSystemsTakesTheTwoDemoSystems) {
    for (const Json &systems : {Json(), Json::array()}) {
        Json payload = PortalPayload::sample();
        if (systems.is_null()) {
            payload.erase("systems");
        } else {
            payload["systems"] = systems;
        }
        const Catalog catalog = PortalData::catalogOf(payload);
        const Catalog demo = Catalog::demo();
        ASSERT_EQ(catalog.systems().size(), demo.systems().size());
        ASSERT_EQ(catalog.systems().size(), 2U);
        EXPECT_EQ(catalog.systems()[0].id, demo.systems()[0].id);
        EXPECT_FALSE(catalog.isDemo());
    }
}

struct PortalColorCase {
    const char *name;
    Json hex;  // null: no "hex" key
    std::uint32_t argb;
};

void PrintTo(const PortalColorCase &c, std::ostream *os) { *os << c.name; }

class PortalColorValue : public ::testing::TestWithParam<PortalColorCase> {};

TEST_P(PortalColorValue, ReadsTheHexText) {
    Json payload = PortalPayload::sample();
    Json color{{"id", "c1"}, {"name", "Test"}};
    if (!GetParam().hex.is_null()) color["hex"] = GetParam().hex;
    payload["colors"] = Json::array({color});
    const Catalog catalog = PortalData::catalogOf(payload);
    EXPECT_EQ(catalog.colorHex().at("c1"), GetParam().argb);
}

INSTANTIATE_TEST_SUITE_P(Portal, PortalColorValue,
                         ::testing::Values(PortalColorCase{"absent", Json(), 0xFFFFFFFFU},
                                           PortalColorCase{"dark", Json("#1E1E1E"), 0xFF1E1E1EU},
                                           PortalColorCase{"without_hash", Json("3B4044"), 0xFF3B4044U},
                                           PortalColorCase{"unreadable", Json("zz"), 0xFFFFFFFFU}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PortalData, ALaterColourOfTheSameIdWins) {
    Json payload = PortalPayload::sample();
    payload["colors"] = Json::array({Json{{"id", "c1"}, {"name", "A"}, {"hex", "#111111"}},
                                     Json{{"id", "c1"}, {"name", "B"}, {"hex", "#222222"}}});
    EXPECT_EQ(PortalData::catalogOf(payload).colorHex().at("c1"), 0xFF222222U);
}

TEST(PortalData, AGlassWithoutUgHasNone) {
    Json payload = PortalPayload::sample();
    payload["glass"] = Json::array({Json{{"id", "g"}, {"name", "Plain"}}});
    const Catalog catalog = PortalData::catalogOf(payload);
    ASSERT_EQ(catalog.glasses().size(), 1U);
    EXPECT_FALSE(catalog.glasses()[0].ug.has_value());
}

TEST(PortalData, TheCustomerKeyReplacesTheQuotesOwnOnlyWhenNotNull) {
    Json payload = PortalPayload::sample();
    payload["quote"]["customers"] = Json{{"id", "c-own"}, {"name", "Own Name"}};
    EXPECT_EQ(PortalData::parse(payload).quote.customer->name, "Arben Krasniqi");
    payload["customer"] = nullptr;
    EXPECT_EQ(PortalData::parse(payload).quote.customer->name, "Own Name");
    payload["quote"].erase("customers");
    EXPECT_FALSE(PortalData::parse(payload).quote.customer.has_value());
}

struct PortalBrokenCase {
    const char *name;
    std::function<void(Json &)> spoil;
};

void PrintTo(const PortalBrokenCase &c, std::ostream *os) { *os << c.name; }

class PortalBrokenPayload : public ::testing::TestWithParam<PortalBrokenCase> {};

TEST_P(PortalBrokenPayload, FailsAsAWhole) {
    Json payload = PortalPayload::sample();
    GetParam().spoil(payload);
    EXPECT_ANY_THROW((void)PortalData::parse(payload));
}

INSTANTIATE_TEST_SUITE_P(
    Portal, PortalBrokenPayload,
    ::testing::Values(PortalBrokenCase{"no_company", [](Json &p) { p.erase("company"); }},
                      PortalBrokenCase{"null_quote", [](Json &p) { p["quote"] = nullptr; }},
                      PortalBrokenCase{"quote_without_created_at", [](Json &p) { p["quote"].erase("created_at"); }},
                      PortalBrokenCase{"item_not_an_object", [](Json &p) { p["items"].push_back(3); }},
                      PortalBrokenCase{"system_not_an_object", [](Json &p) { p["systems"].push_back("sys"); }},
                      PortalBrokenCase{"glass_without_name", [](Json &p) { p["glass"][0].erase("name"); }},
                      PortalBrokenCase{"colors_not_a_list", [](Json &p) { p["colors"] = "red"; }},
                      PortalBrokenCase{"asset_not_base64", [](Json &p) { p["assets"]["stamp"] = "**not base64**"; }},
                      PortalBrokenCase{"asset_not_text", [](Json &p) { p["assets"]["stamp"] = 12; }},
                      PortalBrokenCase{"not_an_object", [](Json &p) { p = Json::array(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortalDocumentInput, TakesEveryImageAndTheQuotesLanguage) {
    Json payload = PortalPayload::sample("sent", "de");
    payload["assets"]["sys:sys-a:1"] = QByteArray("photo").toBase64().toStdString();
    const PortalData data = PortalData::parse(payload);
    const CompanyAssets assets = PortalDocument::assetsOf(data);
    EXPECT_EQ(assets.keys(), (QStringList{QStringLiteral("logo"), QStringLiteral("sys:sys-a:1")}));
    EXPECT_EQ(assets.value(QStringLiteral("sys:sys-a:1")), QByteArray("photo"));
    EXPECT_EQ(PortalDocument::langOf(data), Lang::de);
    payload["quote"]["language"] = "xx";
    EXPECT_EQ(PortalDocument::langOf(PortalData::parse(payload)), Lang::sq);
}

TEST(PortalDocumentInput, TheDocumentIsInTheQuotesLanguageWithThePortalsCatalogue) {
    // Another catalogue is current: the document still names the portal's system.
    Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
    for (const char *language : {"sq", "de"}) {
        auto data = std::make_shared<const PortalData>(PortalData::parse(PortalPayload::sample("sent", language)));
        const QByteArray bytes = awaitTask(PortalDocument::build(data));
        ASSERT_TRUE(bytes.startsWith("%PDF")) << language;
        const RenderedPdf pdf(bytes);
        ASSERT_TRUE(pdf.isValid());
        QString text;
        for (int i = 0; i < pdf.pageCount(); ++i) text += pdf.text(i);
        EXPECT_TRUE(text.contains(QStringLiteral("Q-2026-014"))) << language;
        EXPECT_TRUE(text.contains(QStringLiteral("Alfa 82 Door"))) << language;
        const S s(PortalDocument::langOf(*data));
        EXPECT_TRUE(text.contains(s.quote(), Qt::CaseInsensitive)) << language << " " << s.quote().toStdString();
        pdf.save(0, 1.5, grabDir() + QStringLiteral("/portal/document_") + QString::fromLatin1(language) + QStringLiteral(".png"));
    }
}

} // namespace
} // namespace tesmaro::test
