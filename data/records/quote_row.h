#pragma once

#include "data/records/customer.h"
#include "data/records/quote_service.h"
#include "engine/format_error.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

// One quote, read from a `quotes` row selected with its customer ("*, customers(*)").
struct QuoteRow {
    // The number of a draft made while the backend could not be reached, until the backend gives
    // it a number of its own.
    static constexpr const char *kPlaceholderNumber = "OFFLINE";

    std::optional<std::string> introText{};
    std::string id{};
    std::string number{};  // kPlaceholderNumber on a local draft
    std::string status{};  // "draft", "sent", "viewed", "accepted", "rejected", "expired", "converted" or any text
    std::vector<QuoteService> services{};
    std::optional<QByteArray> signatureData{};
    std::optional<QDateTime> acceptedAt{};
    std::optional<std::string> rejectedReason{};
    double total = 0;
    double subtotal = 0;
    double discount = 0;
    double vat = 0;
    double vatRate = 0;      // percent
    double discountPct = 0;  // percent
    QDateTime createdAt{};
    std::string publicToken{};
    std::optional<Customer> customer{};
    std::optional<std::string> title{};
    std::optional<std::string> notes{};
    std::optional<std::string> acceptedName{};
    std::optional<QDateTime> validUntil{};
    std::string templateName = "plan";  // column "template" (a keyword in C++)
    std::string language = "sq";
    // This computer holds edits of it that the backend did not take (kept aside for the user);
    // a key of the local copy ("unsaved"), never a column.
    bool unsaved = false;

    [[nodiscard]] static QuoteRow fromJson(const Json &json);
    // The backend has given it its number: no placeholder, no blank.
    [[nodiscard]] bool numbered() const { return isBackendNumber(number); }
    [[nodiscard]] static bool isBackendNumber(std::string_view text) { return !text.empty() && text != kPlaceholderNumber; }
};

} // namespace tesmaro
