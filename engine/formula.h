#pragma once

#include "engine/formula_error.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

class Formula;
using FormulaPtr = std::shared_ptr<const Formula>;

// Named numbers a formula is evaluated with (integers are passed as doubles).
using FormulaVariables = std::map<std::string, double>;
// For callers that keep their variables elsewhere: the value of a name, or none when unknown.
using FormulaLookup = std::function<std::optional<double>(const std::string &name)>;

// A parsed quantity formula of the catalogue's norms ("FL + ML + 2*SL", "if(W > 1500, 2, 1)").
// Immutable; the text is compiled into a flat program, so evaluation needs no recursion however
// long the formula is.
class Formula {
public:
    // Deeper nesting (brackets, calls, signs, powers) is refused so that stored catalogue data
    // cannot exhaust the stack.
    static constexpr int nestingLimit = 200;

    // Returns the formula of this exact text from the process-wide cache, parsing it on a miss.
    // Two parses of a text that is still cached give the same object. Throws FormulaError.
    [[nodiscard]] static FormulaPtr parse(std::string_view source);
    // Parses without the cache.
    [[nodiscard]] static FormulaPtr compile(std::string_view source);
    // None when the text parses and uses only known names; else "Unknown: " and the unknown names,
    // or the parse error's message.
    [[nodiscard]] static std::optional<std::string> validate(std::string_view source,
                                                             const std::set<std::string> &known);

    ~Formula();
    Formula(const Formula &) = delete;
    Formula &operator=(const Formula &) = delete;

    // The text exactly as passed to parse, untrimmed.
    [[nodiscard]] const std::string &source() const noexcept { return _source; }
    // The variable names in order of first appearance; function names are not variables.
    [[nodiscard]] const std::vector<std::string> &variables() const noexcept { return _variables; }

    [[nodiscard]] double eval(const FormulaVariables &variables) const;
    [[nodiscard]] double eval(const FormulaLookup &lookup) const;

private:
    struct Step;
    class Parser;

    Formula(std::string source, std::vector<Step> program, std::vector<std::string> variables,
            std::vector<std::string> faults, std::size_t stackSize);

    template <typename Resolve>
    [[nodiscard]] double run(const Resolve &resolve) const;

    std::string _source;
    std::vector<Step> _program;
    std::vector<std::string> _variables;
    std::vector<std::string> _faults;  // messages of the errors that the program raises
    std::size_t _stackSize = 0;
};

} // namespace tesmaro
