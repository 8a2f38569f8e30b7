// The program's start link read into the root view's start parameters: both link forms, the
// parameters taken and left out, and the tokens and links refused as a whole.
#include "root/start_link.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// The web address whose links parse() takes beside those of the app's own scheme. The host is
// compared without regard to case, as APP.tesmaro.app is taken, while http in place of https is
// refused.
const QString kStartLinkWebApp = QStringLiteral("https://app.tesmaro.app");

struct StartLinkCase {
    const char *name;
    QString link;
    bool refused;
    // Empty in each refused case: a refused link hands on nothing. An unknown parameter, by
    // contrast, is just left out, and a key without a value, such as signup in one case, is kept
    // with an empty string.
    StartLink::Params params;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const StartLinkCase &c, std::ostream *os) { *os << c.name; }

class StartLinkParse : public ::testing::TestWithParam<StartLinkCase> {};

TEST_P(StartLinkParse, ReadsTheKnownParameters) {
    const StartLinkCase &c = GetParam();
    const StartLink read = StartLink::parse(c.link, kStartLinkWebApp);
    EXPECT_EQ(read.refused, c.refused);
    // The whole map is compared, so a parameter kept by mistake fails as surely as a missing one.
    EXPECT_EQ(read.params, c.params);
}

// The longest token still taken has 128 characters; the token_too_long case adds one letter, which
// makes 129 and a refused link.
const QString kStartLinkLongest(128, u'a');

INSTANTIATE_TEST_SUITE_P(
    Root, StartLinkParse,
    ::testing::Values(
        StartLinkCase{"no_argument", QString(), false, {}},
        StartLinkCase{"app_link", QStringLiteral("tesmaro://open?oferta=tok-7_A9&lang=de"), false,
                      {{QStringLiteral("oferta"), QStringLiteral("tok-7_A9")}, {QStringLiteral("lang"), QStringLiteral("de")}}},
        StartLinkCase{"web_link", QStringLiteral("https://app.tesmaro.app/?oferta=abc123"), false,
                      {{QStringLiteral("oferta"), QStringLiteral("abc123")}}},
        StartLinkCase{"web_link_with_path", QStringLiteral("https://APP.tesmaro.app/portal?oferta=abc&theme=dark"), false,
                      {{QStringLiteral("oferta"), QStringLiteral("abc")}, {QStringLiteral("theme"), QStringLiteral("dark")}}},
        StartLinkCase{"extra_parameters_left_out", QStringLiteral("tesmaro://open?oferta=x1&utm=mail&signup&page=2"), false,
                      {{QStringLiteral("oferta"), QStringLiteral("x1")}, {QStringLiteral("signup"), QString()}}},
        StartLinkCase{"signup_without_portal", QStringLiteral("tesmaro://open?signup=1&lang=en"), false,
                      {{QStringLiteral("signup"), QStringLiteral("1")}, {QStringLiteral("lang"), QStringLiteral("en")}}},
        // The invitation e-mail's link: sign-up with the invited address filled in.
        StartLinkCase{"signup_with_email", QStringLiteral("https://app.tesmaro.app/?signup=1&email=besa%2Bwork%40example.com"), false,
                      {{QStringLiteral("signup"), QStringLiteral("1")}, {QStringLiteral("email"), QStringLiteral("besa+work@example.com")}}},
        StartLinkCase{"longest_token", QStringLiteral("tesmaro://open?oferta=") + kStartLinkLongest, false,
                      {{QStringLiteral("oferta"), kStartLinkLongest}}},
        StartLinkCase{"token_too_long", QStringLiteral("tesmaro://open?oferta=") + kStartLinkLongest + u'b', true, {}},
        StartLinkCase{"token_with_quote", QStringLiteral("tesmaro://open?oferta=abc'%20or%201=1"), true, {}},
        StartLinkCase{"token_with_slash", QStringLiteral("tesmaro://open?oferta=..%2F..%2Fetc"), true, {}},
        StartLinkCase{"token_with_letter_beyond_ascii", QStringLiteral("tesmaro://open?oferta=ofertë"), true, {}},
        StartLinkCase{"other_host", QStringLiteral("https://evil.example/?oferta=abc"), true, {}},
        StartLinkCase{"other_scheme", QStringLiteral("http://app.tesmaro.app/?oferta=abc"), true, {}},
        StartLinkCase{"other_app_action", QStringLiteral("tesmaro://delete?oferta=abc"), true, {}},
        StartLinkCase{"not_a_link", QStringLiteral("--help"), true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
