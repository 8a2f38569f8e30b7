#pragma once

#include "engine/format_error.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// The company's own data: a `companies` row.
struct CompanyInfo {
    // language code → text key ("intro", "terms") → text
    std::map<std::string, std::map<std::string, std::string>> quoteTexts{};
    std::string name{};
    std::optional<std::string> legalName{};
    std::optional<std::string> businessNo{};
    std::optional<std::string> vatNo{};
    std::optional<std::string> address{};
    std::optional<std::string> city{};
    std::optional<std::string> phone{};
    std::optional<std::string> email{};
    std::optional<std::string> quoteTerms{};
    std::optional<std::string> brandColor{};  // trimmed; none when blank
    double vatRate = 0;                      // percent
    std::vector<Json> bankAccounts{};          // objects, as the company screens write them ("bank", "iban")

    [[nodiscard]] static CompanyInfo fromJson(const Json &json);
    // The stored text for a language and key, trimmed; none when absent or blank.
    [[nodiscard]] std::optional<std::string> quoteText(const std::string &language, const std::string &key) const;
};

} // namespace tesmaro
