#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace tesmaro {

// A language of the interface or of documents. The order of the values is their index, which
// the string picker switches on. The interface offers sq, en and sr; documents and the customer
// portal all six.
class Lang {
public:
    enum Value { sq, en, sr, de, it, fr };

    constexpr Lang(Value value) : _value(value) {} // NOLINT: a Lang is its value
    constexpr operator Value() const { return _value; }

    [[nodiscard]] constexpr int index() const { return static_cast<int>(_value); }
    // The two-letter code: what quotes store, what the start parameter "lang" carries.
    [[nodiscard]] QString code() const;
    // The language's own name, for language menus.
    [[nodiscard]] QString label() const;

    // The first language whose code equals `code` exactly; any other text gives sq.
    [[nodiscard]] static Lang fromCode(QStringView code);

    [[nodiscard]] static constexpr std::array<Lang, 6> values() { return {sq, en, sr, de, it, fr}; }
    // The languages of the interface switchers.
    [[nodiscard]] static constexpr std::array<Lang, 3> interfaceValues() { return {sq, en, sr}; }
    // The language the company's screens show for this one: sq, en and sr are their own; de, it
    // and fr, which only documents and the portal speak, read them in English, the wording S
    // gives those languages for every text without one of their own.
    [[nodiscard]] constexpr Lang forInterface() const { return _value == sq || _value == sr ? *this : Lang(en); }

private:
    Value _value;
};

} // namespace tesmaro
