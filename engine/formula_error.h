#pragma once

#include <stdexcept>
#include <string>

namespace tesmaro {

// The one error of quantity formulas. Parse errors and a non-finite result name the formula text
// as source; errors raised while a node is evaluated leave it empty.
class FormulaError : public std::runtime_error {
public:
    FormulaError(std::string message, std::string source = {})
        : std::runtime_error(textOf(message, source)), _message(std::move(message)), _source(std::move(source)) {}

    [[nodiscard]] const std::string &message() const noexcept { return _message; }
    [[nodiscard]] const std::string &source() const noexcept { return _source; }

private:
    static std::string textOf(const std::string &message, const std::string &source) {
        std::string text = "FormulaError: " + message;
        if (!source.empty()) text += " in \"" + source + "\"";
        return text;
    }

    std::string _message;
    std::string _source;
};

} // namespace tesmaro
