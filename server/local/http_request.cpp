/*
 * Takes a request apart on demand: the target into path and query items, the headers by name, the
 * body into JSON. Nothing is cached, so each call works from the raw bytes again, except that a
 * body parsed beforehand is handed out once.
 */
#include "server/local/http_request.h"

#include "server/local/json_depth.h"
#include "server/local/json_memory.h"
#include "server/local/json_strings.h"

#include <cmath>
#include <cstdlib>

namespace tesmaro::test {
namespace {

// The plus signs go first, so that an encoded one survives: "a%2Bb+c" becomes "a+b c".
QByteArray decodeFormPart(QByteArray part) {
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

} // namespace

QByteArray HttpRequest::path() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::rawQuery() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

std::vector<std::pair<QString, QString>> HttpRequest::queryItems() const {
    std::vector<std::pair<QString, QString>> items;
    for (const QByteArray &pair : rawQuery().split('&')) {
        if (pair.isEmpty()) continue;
        // Only the first '=' separates: "a=b=c" is the key "a" with the value "b=c", and "a" alone
        // has an empty value.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.emplace_back(QString::fromUtf8(decodeFormPart(key)), QString::fromUtf8(decodeFormPart(value)));
    }
    return items;
}

QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

namespace {

// The JSON text with each number too large for a double (1e400, a numeric to the database) written
// as a string of the same digits, which a column or procedure reads as the database reads that
// number.
std::string overflowingNumbersQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    JsonStrings strings;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Text inside strings is copied untouched, so digits there are never quoted.
        if (strings.take(c)) {
            out += c;
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        const auto inNumber = [](char d) {
            return (d >= '0' && d <= '9') || d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-';
        };
        while (end < text.size() && inNumber(text[end])) ++end;
        const std::string number(text.substr(i, end - i));
        // strtod answers infinity past the range of a double, so {"a":1e400} becomes
        // {"a":"1e400"}, while 1e300 stays a number.
        const bool overflows = std::isinf(std::strtod(number.c_str(), nullptr));
        out += overflows ? '"' + number + '"' : number;
        i = end;
    }
    return out;
}

} // namespace

Json HttpRequest::json(JsonMemory *memory) const {
    if (parsed && !parsed->taken) {
        // The flag lies in the object that the request's copies share, so a value moved out
        // through one copy is not handed out empty by another.
        parsed->taken = true;
        return std::move(parsed->value);
    }
    const auto read = [memory](std::string_view text) {
        return memory == nullptr ? JsonDepth::read(text) : JsonDepth::read(text, *memory);
    };
    // Read where it lies: a large body is not copied.
    const std::string_view text(body.constData(), std::size_t(body.size()));
    Json value = read(text);
    // The second read is only worth its cost when quoting changed something; a body that is
    // malformed for another reason stays discarded.
    if (value.is_discarded()) {
        const std::string quoted = overflowingNumbersQuoted(text);
        if (quoted != text) value = read(quoted);
    }
    return value;
}

} // namespace tesmaro::test
