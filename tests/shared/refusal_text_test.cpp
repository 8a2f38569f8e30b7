#include "shared/refusal_text.h"

#include "data/backend/backend_error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace tesmaro {
namespace {

struct RefusalCase {
    const char *code;
    Lang lang;
    const char *text; // none: the screen's own words
};

void PrintTo(const RefusalCase &c, std::ostream *os) {
    *os << c.code << " in " << int(c.lang);
}

class RefusalWords : public ::testing::TestWithParam<RefusalCase> {};

// A refused value is said in the interface language; anything else is left to the screen.
TEST_P(RefusalWords, SayWhatTryingAgainCannotChange) {
    const RefusalCase &c = GetParam();
    const S s(c.lang);
    const std::optional<QString> text = refusalText(s, BackendError::refusal(400, QString::fromLatin1(c.code), QStringLiteral("refused")));
    EXPECT_EQ(text, c.text != nullptr ? std::optional<QString>(QString::fromUtf8(c.text)) : std::nullopt);
    EXPECT_EQ(refusalText(s, std::make_exception_ptr(BackendError::refusal(400, QString::fromLatin1(c.code), QStringLiteral("refused")))),
              text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RefusalWords,
    ::testing::Values(RefusalCase{"22001", Lang::en, "A text is too long. Shorten it and save again."},
                      RefusalCase{"22001", Lang::sq, "Një tekst është shumë i gjatë. Shkurtojeni dhe ruajeni përsëri."},
                      RefusalCase{"22001", Lang::sr, "Tekst je predugačak. Skratite ga i sačuvajte ponovo."},
                      RefusalCase{"23514", Lang::en, "A value is outside what is allowed. Check the quantities and amounts."},
                      RefusalCase{"23514", Lang::sq, "Një vlerë është jashtë kufijve të lejuar. Kontrolloni sasitë dhe shumat."},
                      RefusalCase{"22003", Lang::sr, "Vrednost je van dozvoljenih granica. Proverite količine i iznose."},
                      RefusalCase{"22023", Lang::en, "A value was not accepted. Check what you entered."},
                      RefusalCase{"22023", Lang::sr, "Vrednost nije prihvaćena. Proverite šta ste uneli."},
                      RefusalCase{"22P02", Lang::sq, "Një vlerë nuk është në formën e duhur. Kontrolloni çfarë keni shkruar."},
                      RefusalCase{"22P02", Lang::de, "Ein Wert hat nicht die richtige Form. Prüfen Sie Ihre Eingaben."},
                      RefusalCase{"23505", Lang::en, nullptr}, RefusalCase{"42501", Lang::en, nullptr},
                      RefusalCase{"LIMIT", Lang::en, nullptr}));

TEST(RefusalWords, AreNoneForWhatDidNotReachTheBackendOrIsNoRefusal) {
    const S s(Lang::en);
    EXPECT_EQ(refusalText(s, BackendError::timeout(12000ms)), std::nullopt);
    EXPECT_EQ(refusalText(s, BackendError::transport(QStringLiteral("Connection closed"))), std::nullopt);
    EXPECT_EQ(refusalText(s, std::runtime_error("23514")), std::nullopt);
    EXPECT_EQ(refusalText(s, std::exception_ptr()), std::nullopt);
    EXPECT_EQ(refusalText(s, std::make_exception_ptr(42)), std::nullopt);
}

} // namespace
} // namespace tesmaro
