// What names someone in a sent measurement, as the program checks it before sending and both
// backends check it on the way in: a name with a letter or digit of any script, a phone with a
// digit. The hosted backend's check (ICU's classes) and the local backend's (this one) agree on
// each case; the database tests send the same texts to both.
#include "data/readable_contact.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct ContactCase {
    const char *what;
    const char16_t *text;
    bool name;
    bool phone;
};

void PrintTo(const ContactCase &c, std::ostream *os) { *os << c.what; }

class ReadableContactCases : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ReadableContactCases, NamesSomeoneByALetterOrDigit) {
    const ContactCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(ReadableContact::name(text), c.name) << c.what;
    EXPECT_EQ(ReadableContact::phone(text), c.phone) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadableContactCases,
    ::testing::Values(ContactCase{"nothing", u"", false, false}, ContactCase{"blanks", u" \t ", false, false},
                      ContactCase{"a no-break space", u"\u00a0", false, false},
                      ContactCase{"a zero-width space", u"\u200b", false, false},
                      ContactCase{"a dash", u"-", false, false}, ContactCase{"punctuation", u"+() ./-", false, false},
                      ContactCase{"a circled digit", u"\u2460", false, false},
                      ContactCase{"a Latin name", u"Arta Berisha", true, false}, ContactCase{"an Albanian name", u"Ëlira", true, false},
                      ContactCase{"a Cyrillic name", u"Љубица", true, false}, ContactCase{"a Chinese name", u"\u674e", true, false},
                      ContactCase{"a phone", u"+383 44 123 456", true, true},
                      ContactCase{"Arabic-Indic digits", u"\u0664\u0665", true, true}));

} // namespace
} // namespace tesmaro
