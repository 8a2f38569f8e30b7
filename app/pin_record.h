#pragma once

#include <QString>

#include <optional>

namespace tesmaro {

// The stored form of a device PIN: a fresh random salt, "|", and the lower-case hex SHA-256 of
// salt ":" PIN pepper. 16 + 1 + 64 = 81 characters. The PIN itself is never stored.
class PinRecord {
public:
    static constexpr qsizetype saltLength = 16;
    static constexpr qsizetype digestLength = 64;
    static constexpr qsizetype textLength = saltLength + 1 + digestLength;

    // A record of the PIN with a salt drawn from the system's secure random source.
    [[nodiscard]] static PinRecord make(const QString &pin, const QString &pepper);
    // The record in a stored value, or none when the value is not of the record's form
    // (wrong length, not exactly one "|", a salt that is not URL-safe base64, a digest that is
    // not lower-case hex).
    [[nodiscard]] static std::optional<PinRecord> parse(const QString &stored);
    // The digest of salt ":" PIN pepper, in lower-case hex.
    [[nodiscard]] static QString digest(const QString &salt, const QString &pin, const QString &pepper);

    [[nodiscard]] const QString &salt() const { return _salt; }
    [[nodiscard]] const QString &digest() const { return _digest; }
    // The value to store: salt "|" digest.
    [[nodiscard]] QString text() const;
    // Whether the PIN with the pepper gives this record's digest; compared in constant time.
    [[nodiscard]] bool verifies(const QString &pin, const QString &pepper) const;

private:
    PinRecord(QString salt, QString digest) : _salt(std::move(salt)), _digest(std::move(digest)) {}

    QString _salt;
    QString _digest;
};

} // namespace tesmaro
