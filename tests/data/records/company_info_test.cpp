/*
 * Checks how CompanyInfo::fromJson turns a stored company row into a record. Each test starts from
 * the small row of companyRow(), changes some keys and reads it again. Optional values that are
 * missing or blank become none, while an id or bank account of the wrong type fails the whole row
 * with RecordError.
 */
#include "data/records/company_info.h"
#include "data/records/record_error.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

Json companyRow() { return Json::parse(R"({"id": "co1", "name": "Dritare Sh.p.k."})"); }

TEST(CompanyInfo, MissingOptionalKeysAreNone) {
    const auto company = CompanyInfo::fromJson(companyRow());
    EXPECT_EQ(company.name, "Dritare Sh.p.k.");
    EXPECT_TRUE(company.quoteTexts.empty());
    EXPECT_EQ(company.legalName, std::nullopt);
    EXPECT_EQ(company.brandColor, std::nullopt);
    EXPECT_EQ(company.vatRate, 0);
    EXPECT_TRUE(company.bankAccounts.empty());
}

TEST(CompanyInfo, IdMustBeATextThoughNotKept) {
    auto row = companyRow();
    // The record has no id to compare, so only the failure shows that the key is checked: once
    // when it is missing, once when it is a number.
    row.erase("id");
    EXPECT_THROW((void)CompanyInfo::fromJson(row), RecordError);
    row["id"] = 7;
    EXPECT_THROW((void)CompanyInfo::fromJson(row), RecordError);
}

TEST(CompanyInfo, BrandColourIsTrimmedAndBlankIsNone) {
    struct Case {
        const char *stored;
        std::optional<std::string> read;
    };
    const Case cases[] = {{"  #1F6FEB \n", "#1F6FEB"}, {"   ", std::nullopt}, {"", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        auto row = companyRow();
        row["brand_color"] = c.stored;
        EXPECT_EQ(CompanyInfo::fromJson(row).brandColor, c.read);
    }
}

TEST(CompanyInfo, QuoteTextsAreTrimmedAndBlankIsNone) {
    auto row = companyRow();
    row["quote_texts"] = Json::parse(R"({
        "en": {"intro": "  Dear customer ", "terms": "   "},
        "sq": null,
        "de": {"intro": null, "terms": 30}
    })");
    const auto company = CompanyInfo::fromJson(row);
    EXPECT_EQ(company.quoteText("en", "intro"), "Dear customer");
    EXPECT_EQ(company.quoteText("en", "terms"), std::nullopt);
    EXPECT_EQ(company.quoteText("sq", "intro"), std::nullopt);
    // A language stored as null keeps its entry, with no texts in it.
    EXPECT_TRUE(company.quoteTexts.at("sq").empty());
    // The map holds a null text as an empty string; it is quoteText that turns blank texts into
    // none. A number is read as its text, so 30 becomes "30".
    EXPECT_EQ(company.quoteTexts.at("de").at("intro"), "");
    EXPECT_EQ(company.quoteText("de", "terms"), "30");
    EXPECT_EQ(company.quoteText("fr", "intro"), std::nullopt);
}

TEST(CompanyInfo, ReadsBankAccountsAndNumbers) {
    auto row = companyRow();
    row["vat_rate"] = 18;
    row["bank_accounts"] = Json::parse(R"([{"bank": "BKT", "iban": "XK05 1212"}, {"bank": "TEB"}])");
    row["email"] = "info@dritare.test";
    const auto company = CompanyInfo::fromJson(row);
    EXPECT_EQ(company.vatRate, 18.0);
    ASSERT_EQ(company.bankAccounts.size(), 2u);
    EXPECT_EQ(company.bankAccounts[0]["iban"], "XK05 1212");
    EXPECT_EQ(company.email, "info@dritare.test");

    // One entry that is not an object fails the row; it is not skipped.
    row["bank_accounts"] = Json::parse(R"([{"bank": "BKT"}, "TEB"])");
    EXPECT_THROW((void)CompanyInfo::fromJson(row), RecordError);
}

} // namespace
} // namespace tesmaro
