/*
 * Checks the text form of a PIN record, a 16-character salt, a bar and a SHA-256 digest in hex,
 * from both directions. Records built by make() are taken apart and their digest is recomputed
 * here without PinRecord's help, and records written here by hand go through parse() and
 * verifies(). The pepper is not part of the text, so the caller has to pass the same one to make()
 * and later to verifies(). A table of near misses then shows what parse() refuses.
 */
#include "app/pin_record.h"

#include "app/build_settings.h"
#include "tests/support/qt_printers.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

const QRegularExpression kRecordForm(QStringLiteral("^[A-Za-z0-9_-]{16}\\|[0-9a-f]{64}$"));

// The digest as anyone holding the salt, the PIN and the pepper would compute it.
QString expectedDigest(const QString &salt, const QString &pin, const QString &pepper) {
    // For the salt q9-_Zx0aBcDeFgHi, the PIN 0000 and the pepper :abcdefg the hashed bytes are
    // q9-_Zx0aBcDeFgHi:0000:abcdefg. The second colon comes from the pepper itself, so none is
    // added here.
    const QByteArray input = salt.toUtf8() + ':' + pin.toUtf8() + pepper.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

TEST(PinRecord, PepperOfTheBuildIsAColonAndSevenLowerCaseLetters) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^:[a-z]{7}$")).match(BuildSettings::pinPepper()).hasMatch())
        << BuildSettings::pinPepper().toStdString();
}

TEST(PinRecord, HasTheStoredFormAndItsDigestIsTheSha256OfSaltColonPinPepper) {
    const QString pepper = BuildSettings::pinPepper();
    const PinRecord record = PinRecord::make(QStringLiteral("4071"), pepper);
    const QString text = record.text();

    // 16 characters of salt, one bar and 64 hex digits for the 32 bytes of SHA-256 make 81.
    EXPECT_EQ(text.size(), 81);
    EXPECT_TRUE(kRecordForm.match(text).hasMatch()) << text.toStdString();
    const QString salt = text.left(16);
    EXPECT_EQ(text.mid(17), expectedDigest(salt, QStringLiteral("4071"), pepper));
    // Twelve random bytes in URL-safe base64.
    const auto decoded = QByteArray::fromBase64Encoding(
        salt.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Twelve bytes fill four base64 groups exactly, so the 16 characters carry no padding. A
    // character outside the URL-safe alphabet makes the result false and ends the test here.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.decoded.size(), 12);
}

TEST(PinRecord, VerifiesAnIndependentlyWrittenRecord) {
    // The salt holds both - and _, the two characters in which URL-safe base64 differs from the
    // standard one.
    const QString salt = QStringLiteral("q9-_Zx0aBcDeFgHi");
    const QString stored = salt + u'|' + expectedDigest(salt, QStringLiteral("0000"), QStringLiteral(":abcdefg"));

    const auto record = PinRecord::parse(stored);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(), stored);
    EXPECT_TRUE(record->verifies(QStringLiteral("0000"), QStringLiteral(":abcdefg")));
    EXPECT_FALSE(record->verifies(QStringLiteral("0001"), QStringLiteral(":abcdefg")));
    // A record verifies only with the pepper it was written with.
    EXPECT_FALSE(record->verifies(QStringLiteral("0000"), QStringLiteral(":abcdefh")));
}

TEST(PinRecord, TheSamePinTwiceGivesTwoDifferentRecordsThatBothVerify) {
    const QString pepper = BuildSettings::pinPepper();
    const PinRecord first = PinRecord::make(QStringLiteral("1234"), pepper);
    const PinRecord second = PinRecord::make(QStringLiteral("1234"), pepper);

    // The PIN and the pepper are equal in both calls, so the digests can differ only through the
    // salt.
    EXPECT_NE(first.salt(), second.salt());
    EXPECT_NE(first.digest(), second.digest());
    EXPECT_TRUE(first.verifies(QStringLiteral("1234"), pepper));
    EXPECT_TRUE(second.verifies(QStringLiteral("1234"), pepper));
}

struct MalformedCase {
    const char *name;
    QString stored;
};
// GoogleTest finds this by argument type and names a failing case with it instead of dumping the
// struct's bytes.
void PrintTo(const MalformedCase &c, std::ostream *os) { *os << c.name; }

class MalformedPinRecord : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPinRecord, IsNoRecord) { EXPECT_FALSE(PinRecord::parse(GetParam().stored)); }

const QString kSalt = QStringLiteral("AAECAwQFBgcICQoL");
const QString kDigest = QString(64, u'a');

// Most cases break one rule and keep the length at 81, so a length check alone would not catch
// them: the two bars stand in 16 + 1 + 31 + 1 + 32 characters, and the line break takes the place
// of the 64th digit.
INSTANTIATE_TEST_SUITE_P(
    Values, MalformedPinRecord,
    ::testing::Values(
        MalformedCase{"empty", QString()},
        MalformedCase{"no bar", kSalt + u'x' + kDigest},
        MalformedCase{"two bars", kSalt + u'|' + kDigest.left(31) + u'|' + kDigest.left(32)},
        MalformedCase{"bar in the wrong place", kSalt.left(15) + u'|' + kDigest + u'a'},
        MalformedCase{"digest one short", kSalt + u'|' + kDigest.left(63)},
        MalformedCase{"digest one long", kSalt + u'|' + kDigest + u'a'},
        MalformedCase{"upper-case digest", kSalt + u'|' + QString(64, u'A')},
        MalformedCase{"digest not hex", kSalt + u'|' + QString(64, u'g')},
        MalformedCase{"salt in standard base64", QStringLiteral("AAECAwQFBgcICQ+/") + u'|' + kDigest},
        MalformedCase{"salt with padding", QStringLiteral("AAECAwQFBgcICQ==") + u'|' + kDigest},
        MalformedCase{"trailing line break", kSalt + u'|' + kDigest.left(63) + u'\n'},
        MalformedCase{"a bare PIN", QStringLiteral("1234")}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so "upper-case digest" becomes
        // upper_case_digest.
        std::string name = info.param.name;
        for (char &c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

} // namespace
} // namespace tesmaro
