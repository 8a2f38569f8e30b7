/*
 * Turns a PIN into a salted digest and checks later PINs against it. Making a record draws a salt,
 * hashes it with the PIN and the pepper and keeps salt and digest; text() joins the two for
 * storage and parse() takes them apart again after checking their form. Verifying repeats the same
 * hash with the record's own salt. The pepper is not part of the record, so the caller has to pass
 * the same one when making and when verifying, or the right PIN fails too.
 */
#include "app/pin_record.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace tesmaro {
namespace {

constexpr int kSaltBytes = 12;  // 12 bytes make exactly 16 base64 characters, no padding

QString freshSalt() {
    // 12 bytes are three 32-bit words. The byte count has to stay a multiple of four, because the
    // memcpy below reads kSaltBytes from this array.
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray bytes(kSaltBytes, Qt::Uninitialized);
    std::memcpy(bytes.data(), words.data(), kSaltBytes);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isSaltChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' ||
           u == u'_';
}

bool isDigestChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

template <typename Pred>
bool all(QStringView text, Pred pred) {
    for (const QChar c : text) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

// Same running time for every pair of equal-length texts, so a wrong PIN tells nothing about
// how much of its digest matched.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Collects the differing bits of all positions: 'a' (0x61) against 'c' (0x63) leaves 0x02, and
    // no later byte can clear it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

} // namespace

PinRecord PinRecord::make(const QString &pin, const QString &pepper) {
    QString salt = freshSalt();
    QString hash = digest(salt, pin, pepper);
    return PinRecord(std::move(salt), std::move(hash));
}

std::optional<PinRecord> PinRecord::parse(const QString &stored) {
    // The length is tested first, so that at(saltLength) is within the text.
    if (stored.size() != textLength || stored.count(u'|') != 1 || stored.at(saltLength) != u'|') {
        return std::nullopt;
    }
    const QStringView salt = QStringView(stored).left(saltLength);
    const QStringView hash = QStringView(stored).mid(saltLength + 1);
    if (!all(salt, isSaltChar) || !all(hash, isDigestChar)) {
        return std::nullopt;
    }
    return PinRecord(salt.toString(), hash.toString());
}

QString PinRecord::digest(const QString &salt, const QString &pin, const QString &pepper) {
    // Stored digests depend on this exact order and separator; changing either makes existing
    // records fail for their own PIN.
    const QByteArray input = (salt + u':' + pin + pepper).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QString PinRecord::text() const { return _salt + u'|' + _digest; }

bool PinRecord::verifies(const QString &pin, const QString &pepper) const {
    return equalInConstantTime(digest(_salt, pin, pepper).toLatin1(), _digest.toLatin1());
}

} // namespace tesmaro
