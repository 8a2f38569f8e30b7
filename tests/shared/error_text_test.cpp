/*
 * Checks which sentence errorText shows a user for a given failure. A parameter table pairs stored
 * exceptions with expected texts, and one test body runs them through the overload that takes an
 * exception_ptr and, where the stored object can be caught as a std::exception, through the
 * overload that takes a reference, so the two must agree. A second test varies the language
 * instead, looking the texts up through a widget that sits inside a StringsScope.
 */
#include "shared/error_text.h"

#include "data/backend/backend_error.h"
#include "data/no_row_error.h"
#include "engine/format_error.h"
#include "l10n/strings_scope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace tesmaro {
namespace {

const char *const kInternet = "This needs the internet. Try again when you are online.";
const char *const kGeneric = "Something went wrong. Please try again.";

// One row of the table. The failure is held as an exception_ptr because the rows mix unrelated
// types, an int and an empty pointer among them, which a std::exception member could not carry
// without slicing or at all.
struct ErrorTextCase {
    const char *name;
    std::exception_ptr error;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorTextCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ErrorTextCase &c, std::ostream *os) { *os << c.name; }

class ErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorText, GivesTheInternetMessageOnlyForNetworkFailures) {
    const auto &c = GetParam();
    StringsScope scope{S(Lang::en)};
    EXPECT_EQ(errorText(&scope, c.error), QString::fromUtf8(c.text));
    // Rethrowing an empty exception_ptr is undefined, so the no_error_at_all row ends after the
    // first check.
    if (!c.error) return;
    try {
        // Throwing the stored object again is the way to get a reference with its real type. The
        // int 42 lands in the catch-all below, so that row tests the pointer overload alone.
        std::rethrow_exception(c.error);
    } catch (const std::exception &e) {
        EXPECT_EQ(errorText(&scope, e), QString::fromUtf8(c.text));
    } catch (...) {
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorText,
    ::testing::Values(
        ErrorTextCase{"timeout", std::make_exception_ptr(BackendError::timeout(12000ms)), kInternet},
        ErrorTextCase{"transport", std::make_exception_ptr(BackendError::transport("Transport failure")), kInternet},
        ErrorTextCase{"refused_connection", std::make_exception_ptr(std::runtime_error("Connection refused")), kInternet},
        ErrorTextCase{"unavailable_503", std::make_exception_ptr(BackendError::refusal(503, "", "unavailable")),
                      kInternet},
        ErrorTextCase{"duplicate_key",
                      std::make_exception_ptr(BackendError::refusal(409, "23505", "duplicate key value")), kGeneric},
        ErrorTextCase{"text_too_long", std::make_exception_ptr(BackendError::refusal(400, "22001", "value too long")),
                      "A text is too long. Shorten it and save again."},
        ErrorTextCase{"number_out_of_range",
                      std::make_exception_ptr(BackendError::refusal(400, "23514", "violates check constraint")),
                      "A value is outside what is allowed. Check the quantities and amounts."},
        // About the user's right or a row gone: trying again cannot mend it, and the words say why.
        ErrorTextCase{"not_allowed", std::make_exception_ptr(BackendError::refusal(403, "42501", "not allowed in this company")),
                      "Your role in this company does not allow this."},
        ErrorTextCase{"deleted_meanwhile", std::make_exception_ptr(BackendError::refusal(500, "P0002", "the position was deleted")),
                      "It was deleted meanwhile."},
        ErrorTextCase{"no_row_changed", std::make_exception_ptr(NoRowError(QStringLiteral("quotes"), QStringLiteral("update"))),
                      "Nothing was changed: it was deleted meanwhile, or your role does not allow the change."},
        ErrorTextCase{"a_rule_of_a_procedure",
                      std::make_exception_ptr(BackendError::refusal(400, "P0001", "already_converted")), kGeneric},
        ErrorTextCase{"plain_failure", std::make_exception_ptr(std::runtime_error("boom")), kGeneric},
        ErrorTextCase{"unreadable_json", std::make_exception_ptr(FormatError("not a design")), kGeneric},
        ErrorTextCase{"not_an_exception", std::make_exception_ptr(42), kGeneric},
        ErrorTextCase{"no_error_at_all", std::exception_ptr(), kGeneric}),
    [](const ::testing::TestParamInfo<ErrorTextCase> &info) { return std::string(info.param.name); });

struct LanguageCase {
    Lang lang;
    const char *internet;
    const char *generic;
};

TEST(ErrorText, SpeaksTheLanguageOfItsContext) {
    // The Albanian row has to stay first: the check after the loop takes its expected text from
    // cases[0].
    const LanguageCase cases[] = {
        {Lang::sq, "Kjo kërkon internet. Provoni kur të keni lidhje.", "Diçka shkoi keq. Provoni përsëri."},
        {Lang::en, kInternet, kGeneric},
        {Lang::sr, "Ovo traži internet. Pokušajte kad budete na mreži.", "Nešto nije u redu. Pokušajte ponovo."},
        // German has its own generic wording only; the internet message shows in English.
        {Lang::de, kInternet, "Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang.code().toStdString());
        StringsScope scope{S(c.lang)};
        // Passing a child and not the scope itself shows that the lookup climbs the parent chain.
        // It is declared after the scope, so it is destroyed first and has left its parent before
        // the scope deletes any children.
        QWidget inside(&scope);
        EXPECT_EQ(errorText(&inside, BackendError::timeout(1000ms)), QString::fromUtf8(c.internet));
        EXPECT_EQ(errorText(&inside, std::runtime_error("boom")), QString::fromUtf8(c.generic));
    }
    // Without a scope: the Albanian texts.
    EXPECT_EQ(errorText(nullptr, std::runtime_error("boom")), QString::fromUtf8(cases[0].generic));
}

} // namespace
} // namespace tesmaro
