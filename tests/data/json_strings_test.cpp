// The local backend scans JSON text without building it (for its depth, for numbers too large for
// a double); each scan must pass over what strings hold, and a string ends only at a quote that is
// not escaped.
#include "server/local/http_request.h"
#include "server/local/json_depth.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tesmaro::test {
namespace {

std::string brackets(int count) { return std::string(static_cast<std::size_t>(count), '['); }

struct DepthCase {
    const char *name;
    std::string text;
    std::optional<char> tooDeep;
};

std::ostream &operator<<(std::ostream &out, const DepthCase &each) { return out << each.name; }

class JsonStringsDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonStringsDepth, CountsOnlyBracketsOutsideStrings) {
    EXPECT_EQ(JsonDepth::firstTooDeep(GetParam().text), GetParam().tooDeep);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringsDepth,
    ::testing::Values(DepthCase{"BracketsInAString", "[\"" + brackets(600) + "\"]", std::nullopt},
                      DepthCase{"BracketsAfterAnEscapedQuoteStillInTheString", "[\"\\\"" + brackets(600) + "\"]", std::nullopt},
                      DepthCase{"BracketsAfterAnEscapedBackslashOutsideTheString", "[\"\\\\\"," + brackets(600), '['},
                      DepthCase{"ObjectsPastTheLimit", "[\"]\"," + std::string(600, '{'), '{'},
                      DepthCase{"AnUnendedStringHidesWhatFollows", "\"" + brackets(600), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JsonStrings, CappingSkipsStringsAndNamesTheTopMemberWithAnEscapedQuote) {
    std::vector<std::string> members;
    const std::string text = R"({"a":"[[[","x\"y":[[["]]"]]],"b":1})";
    EXPECT_EQ(JsonDepth::capped(text, &members, 2), R"({"a":"[[[","x\"y":[null],"b":1})");
    EXPECT_EQ(members, std::vector<std::string>{"x\"y"});
}

TEST(JsonStrings, ANumberTooLargeForADoubleIsQuotedOnlyOutsideStrings) {
    HttpRequest request;
    request.body = R"({"note":"1e400 \" 2e400","price":1e400,"count":3})";
    EXPECT_EQ(request.json(), Json::parse(R"({"note":"1e400 \" 2e400","price":"1e400","count":3})"));
}

} // namespace
} // namespace tesmaro::test
