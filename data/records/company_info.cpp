/*
 * Builds the company's record from its row and looks up its texts by language and key. fromJson
 * reads the fields through one RowReader, with helpers for those that need more than a single
 * read. Quote texts are kept as written and trimmed only when quoteText hands them out, whereas
 * the brand colour is trimmed on reading.
 */
#include "data/records/company_info.h"

#include "data/records/row_reader.h"

#include <QString>

namespace tesmaro {
namespace {

// Trims Unicode white space, as the texts are typed by people.
std::string trimmed(const std::string &text) { return QString::fromStdString(text).trimmed().toStdString(); }

// A value that is no text keeps its JSON form: 30 becomes "30" and true becomes "true".
std::string textForm(const Json &value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::map<std::string, std::map<std::string, std::string>> quoteTextsOf(const RowReader &row) {
    std::map<std::string, std::map<std::string, std::string>> texts;
    const auto languages = row.optObject("quote_texts");
    if (!languages) return texts;
    for (const auto &[language, inner] : languages->json().items()) {
        // The entry is made before the null check, so a language with null under it is present but
        // has no texts.
        auto &byKey = texts[language];
        if (inner.is_null()) continue;
        // Anything else than an object under a language is a fault of the row.
        const RowReader keys(inner, languages->path(language));
        // A null text is stored as an empty one, which quoteText then reports as none.
        for (const auto &[key, text] : keys.json().items()) byKey[key] = text.is_null() ? std::string() : textForm(text);
    }
    return texts;
}

std::optional<std::string> brandColorOf(const RowReader &row) {
    const auto written = row.optText("brand_color");
    if (!written) return std::nullopt;
    // " #336699 " becomes "#336699", and a text of blanks alone becomes none, so callers need no
    // check for an empty colour.
    auto colour = trimmed(*written);
    if (colour.empty()) return std::nullopt;
    return colour;
}

std::vector<Json> bankAccountsOf(const RowReader &row) {
    std::vector<Json> accounts;
    for (const auto &account : row.objects("bank_accounts")) accounts.push_back(account.json());
    return accounts;
}

} // namespace

CompanyInfo CompanyInfo::fromJson(const Json &json) {
    const RowReader row(json);
    (void)row.text("id");  // must be there, not kept
    // The initializers have to keep the order in which the struct declares its fields, or C++20
    // rejects them.
    return CompanyInfo{
        .quoteTexts = quoteTextsOf(row),
        .name = row.text("name"),
        .legalName = row.optText("legal_name"),
        .businessNo = row.optText("business_no"),
        .vatNo = row.optText("vat_no"),
        .address = row.optText("address"),
        .city = row.optText("city"),
        .phone = row.optText("phone"),
        .email = row.optText("email"),
        .quoteTerms = row.optText("quote_terms"),
        .brandColor = brandColorOf(row),
        .vatRate = row.number("vat_rate"),
        .bankAccounts = bankAccountsOf(row),
    };
}

std::optional<std::string> CompanyInfo::quoteText(const std::string &language, const std::string &key) const {
    const auto byLanguage = quoteTexts.find(language);
    if (byLanguage == quoteTexts.end()) return std::nullopt;
    const auto text = byLanguage->second.find(key);
    if (text == byLanguage->second.end()) return std::nullopt;
    // A stored text of blanks counts as absent, the same as a missing language or key.
    auto stored = trimmed(text->second);
    if (stored.empty()) return std::nullopt;
    return stored;
}

} // namespace tesmaro
