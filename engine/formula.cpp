/*
 * Turns a formula text into a small stack program and runs that program with variable values to
 * get one finite number. On a cache miss the parser walks the text once from left to right,
 * appends each operator's step after the steps of its operands, and fills in jump targets once
 * they are known. It also counts how deep the value stack can get, and the interpreter relies on
 * that count because it checks no bounds itself. Syntax errors are thrown while parsing, but
 * unknown functions and wrong argument counts become Raise steps that throw only when execution
 * reaches them. Both eval overloads share one interpreter and differ only in how a name becomes a
 * value.
 */
#include "engine/formula.h"

#include "engine/formula_cache.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace tesmaro {

// One instruction of the compiled formula: a stack machine in the order a depth-first walk of the
// syntax tree evaluates, with jumps for "&&", "||" and "if" so that untaken operands never run.
struct Formula::Step {
    enum class Op : std::uint8_t {
        Number,
        Variable,
        Negate,
        Not,
        Add,
        Subtract,
        Multiply,
        Divide,
        Power,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Equal,
        NotEqual,
        AndJump,     // top is 0: the result is 0, jump; else drop it
        OrJump,      // top is not 0: the result is 1, jump; else drop it
        Truth,       // top becomes 1 when not 0, else 0
        JumpIfZero,  // pops the condition of "if"
        Jump,
        Ceil,
        Floor,
        Round,
        RoundTo,
        Abs,
        Sqrt,
        Min,         // over the top `arg` values
        Max,
        Raise,       // throws the fault numbered `arg`
    };

    Op op;
    // Meaning depends on `op`: an index into the variables or the faults, a jump target as an
    // index into the program, or the argument count of Min and Max. Other operations leave it 0.
    std::uint32_t arg = 0;
    double value = 0;
};

namespace {

struct Decoded {
    char32_t code;
    // At least 1 even for a bad byte, so loops that advance by it always make progress.
    std::size_t size;
};

// One UTF-8 character; a byte that starts no valid sequence counts as one character of its own.
Decoded decodeAt(std::string_view text, std::size_t at) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
    // the lead-byte tests.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t size = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        size = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    // A sequence cut off by the end of the text counts as one bad byte, which also keeps the loop
    // below from reading past the view.
    if (at + size > text.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < size; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, surrogates and values beyond Unicode. For example C0 AF decodes to
    // 0x2F, which is below the two-byte minimum of 0x80, so only the byte C0 is consumed, as
    // U+FFFD.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0xFFFD, 1};
    return {code, size};
}

// The characters that trimming a text removes.
bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// 1-based position in characters, not bytes, of the byte offset `at`.
std::size_t positionOf(std::string_view text, std::size_t at) {
    // `at` must lie on a character boundary. In "é+" the plus sign is at byte offset 2, one
    // character has been passed, and the result is 2.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < at; i += decodeAt(text, i).size) ++characters;
    return characters + 1;
}

// These tests cover ASCII only and ignore the locale, so an accented letter cannot be part of a
// name and ends up as an unexpected character.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isLetter(c) || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

// Applied to function names only, so "MIN" and "min" are the same function while variable names
// stay case-sensitive.
std::string lowered(std::string_view name) {
    std::string result(name);
    for (char &c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string arityMessage(std::string_view function, int count) {
    return std::string(function) + " needs " + std::to_string(count) + " argument" + (count == 1 ? "" : "s");
}

// Halves away from zero.
double roundTo(double x, double digits) {
    // With x = 1.25 and digits = 1 the scale is 10, 12.5 rounds to 13 and the result is 1.3; -1.25
    // gives -1.3. Negative digits round to tens, hundreds and so on. A scale that overflows to
    // infinity yields NaN.
    const double scale = std::pow(10.0, digits);
    return std::round(x * scale) / scale;
}

} // namespace

// Recursive descent over the grammar, one method per level, emitting the program as it goes.
class Formula::Parser {
    using Op = Step::Op;

public:
    explicit Parser(std::string_view text) : _text(text) {}

    // Works once per parser, because the collected program and tables are moved out into the
    // formula. Text left over after a complete expression is an error, which is how "1 2" or a
    // second comparison gets rejected.
    FormulaPtr run() {
        if (atEnd()) fail("Empty formula");
        parseOr();
        if (!atEnd()) unexpected();
        return FormulaPtr(new Formula(std::string(_text), std::move(_program), std::move(_variables),
                                      std::move(_faults), _maxStack));
    }

private:
    [[noreturn]] void fail(std::string message) const { throw FormulaError(std::move(message), std::string(_text)); }

    // Needs `_pos` to be inside the text, so callers rule out the end first. Quotes the whole
    // UTF-8 character rather than its first byte.
    [[noreturn]] void unexpected() const {
        const auto character = _text.substr(_pos, decodeAt(_text, _pos).size);
        fail("Unexpected \"" + std::string(character) + "\" at " + std::to_string(positionOf(_text, _pos)));
    }

    void skipSpace() {
        while (_pos < _text.size()) {
            const Decoded c = decodeAt(_text, _pos);
            if (!isSpace(c.code)) return;
            _pos += c.size;
        }
    }

    bool atEnd() {
        skipSpace();
        return _pos >= _text.size();
    }

    // Moves past spaces even when the token does not match. This is a plain prefix test, so "<"
    // also matches the start of "<=" and the order in which tokens are tried matters.
    bool next(std::string_view token) {
        skipSpace();
        return _text.substr(_pos).starts_with(token);
    }

    bool eat(std::string_view token) {
        if (!next(token)) return false;
        _pos += token.size();
        return true;
    }

    // Entered by every construct that recurses; `at` is where the construct starts.
    void enter(std::size_t at) {
        // Bounds the parser's own recursion, and so its use of the call stack. Long chains such as
        // 1+1+1 are handled by loops and add no depth. A throw skips leave(), which is harmless
        // because it ends the parse.
        if (++_depth > nestingLimit) {
            fail("Too deeply nested at " + std::to_string(positionOf(_text, at)));
        }
    }
    void leave() { --_depth; }

    // `stackChange` is the net effect on the value stack when execution falls through to the next
    // step. For "1+2*3" the three numbers raise the depth to 3 before Multiply and Add bring it
    // back to 1, so `_maxStack` is 3. The returned index lets a jump be patched later.
    std::size_t emit(Op op, int stackChange, std::uint32_t arg = 0, double value = 0) {
        _program.push_back(Step{op, arg, value});
        _stack += stackChange;
        _maxStack = std::max(_maxStack, static_cast<std::size_t>(std::max(_stack, 0)));
        return _program.size() - 1;
    }

    // The target is the step emitted next. It may equal the final program size, in which case the
    // jump ends the run.
    void patchToHere(std::size_t step) { _program[step].arg = static_cast<std::uint32_t>(_program.size()); }

    std::uint32_t fault(std::string message) {
        _faults.push_back(std::move(message));
        return static_cast<std::uint32_t>(_faults.size() - 1);
    }

    // Both ways out leave one value in the same slot: a nonzero left side becomes 1 and jumps,
    // otherwise it is dropped and the right side takes its place, reduced to 0 or 1 by Truth. So
    // "2 || 1/0" is 1 without dividing, and "0 || 5" is 1 as well.
    void parseOr() {
        parseAnd();
        while (eat("||")) {
            const auto jump = emit(Op::OrJump, -1);
            parseAnd();
            emit(Op::Truth, 0);
            patchToHere(jump);
        }
    }

    void parseAnd() {
        parseCmp();
        while (eat("&&")) {
            // Mirrors parseOr with the test reversed: "0 && 1/0" is 0 and the division does not
            // run, while "2 && 5" is 1.
            const auto jump = emit(Op::AndJump, -1);
            parseCmp();
            emit(Op::Truth, 0);
            patchToHere(jump);
        }
    }

    void parseCmp() {
        // Two-character operators first; a second comparison is left over and fails the parse.
        static constexpr std::array<std::pair<std::string_view, Op>, 6> operators{{
            {"<=", Op::LessEqual},
            {">=", Op::GreaterEqual},
            {"==", Op::Equal},
            {"!=", Op::NotEqual},
            {"<", Op::Less},
            {">", Op::Greater},
        }};
        parseAdd();
        // Were "<" tried before "<=", it would match first and leave "=" behind for parseAdd to
        // fail on.
        for (const auto &[token, op] : operators) {
            if (eat(token)) {
                parseAdd();
                emit(op, -1);
                return;
            }
        }
    }

    // Emitting the operator right after each right operand makes chains group to the left:
    // "10-4-3" is 6-3 = 3.
    void parseAdd() {
        parseMul();
        while (true) {
            if (eat("+")) {
                parseMul();
                emit(Op::Add, -1);
            } else if (eat("-")) {
                parseMul();
                emit(Op::Subtract, -1);
            } else {
                return;
            }
        }
    }

    void parseMul() {
        parseUnary();
        while (true) {
            if (eat("*")) {
                parseUnary();
                emit(Op::Multiply, -1);
            } else if (eat("/")) {
                parseUnary();
                emit(Op::Divide, -1);
            } else {
                return;
            }
        }
    }

    // The sign is applied after the operand, and the operand includes any power, so "-2^2" is -4.
    // A leading "+" emits no step. Signs may repeat, and each one counts towards the nesting
    // limit.
    void parseUnary() {
        skipSpace();
        const std::size_t at = _pos;
        const char c = at < _text.size() ? _text[at] : '\0';
        if (c != '-' && c != '!' && c != '+') {
            parsePow();
            return;
        }
        ++_pos;
        enter(at);
        parseUnary();
        leave();
        if (c == '-') emit(Op::Negate, 0);
        if (c == '!') emit(Op::Not, 0);
    }

    // The exponent is parsed by parseUnary, which comes back here, so powers group to the right
    // and may be signed: "2^3^2" is 2^9 = 512 and "2^-1" is 0.5.
    void parsePow() {
        parseAtom();
        skipSpace();
        const std::size_t at = _pos;
        if (!eat("^")) return;
        enter(at);
        parseUnary();
        leave();
        emit(Op::Power, -1);
    }

    void parseAtom() {
        if (atEnd()) fail("Unexpected end");
        const std::size_t at = _pos;
        const char c = _text[at];
        // Brackets emit no step of their own; the order of the emitted steps already carries the
        // grouping.
        if (c == '(') {
            enter(at);
            ++_pos;
            parseOr();
            if (!eat(")")) fail("Missing )");
            leave();
        } else if (isDigit(c) || c == '.') {
            parseNumber();
        } else if (isNameStart(c)) {
            while (_pos < _text.size() && isNamePart(_text[_pos])) ++_pos;
            // Taken before spaces are skipped, so the name stays clean when a space precedes the
            // bracket, as in "min (1, 2)", which is still a call.
            const std::string_view name = _text.substr(at, _pos - at);
            skipSpace();
            if (_pos < _text.size() && _text[_pos] == '(') {
                parseCall(name);
            } else {
                emit(Op::Variable, 1, variableIndex(name));
            }
        } else {
            unexpected();
        }
    }

    void parseNumber() {
        const std::size_t start = _pos;
        while (_pos < _text.size() && (isDigit(_text[_pos]) || _text[_pos] == '.')) ++_pos;
        // Takes the whole run of digits and dots, so "1.2.3" is reported as one bad number.
        // Exponents are not part of it: in "1e5" the number is 1 and the "e" is then unexpected.
        const std::string_view run = _text.substr(start, _pos - start);
        double value = 0;
        const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
        if (end != run.data() + run.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
            fail("Bad number \"" + std::string(run) + "\"");
        }
        if (error == std::errc::result_out_of_range) {
            // Too many digits for a double: huge before the point, else too small to tell from 0.
            const auto whole = run.substr(0, run.find('.'));
            const bool huge = whole.find_first_not_of('0') != std::string_view::npos;
            value = huge ? std::numeric_limits<double>::infinity() : 0.0;
        }
        emit(Op::Number, 1, 0, value);
    }

    // Gives each distinct name one index, in order of first appearance: "a+b*a" uses 0, 1, 0. The
    // map's keys are views into `_text`, while `_variables` holds its own copies for the formula.
    std::uint32_t variableIndex(std::string_view name) {
        const auto [it, added] = _variableIndex.try_emplace(name, static_cast<std::uint32_t>(_variables.size()));
        if (added) _variables.emplace_back(name);
        return it->second;
    }

    // Lays out "if(c, a, b)" as c, JumpIfZero to b, a, Jump to the end, b. Other calls become
    // their arguments followed by one step. Whatever the outcome, the call counts as one value
    // pushed, which the surrounding expression depends on.
    void parseCall(std::string_view name) {
        enter(_pos);
        ++_pos;  // "("
        const std::string function = lowered(name);
        const bool isIf = function == "if";
        const std::size_t start = _program.size();
        const int stackBefore = _stack;
        int count = 0;
        std::size_t skipThen = 0;
        std::size_t skipElse = 0;
        // An empty argument list is accepted here and judged later by the arity checks. A trailing
        // comma is not, since parseOr then finds ")" where a value should start.
        if (!next(")")) {
            while (true) {
                parseOr();
                ++count;
                // "if" runs only the branch it takes; other arities are rewritten below.
                if (isIf && count == 1 && next(",")) skipThen = emit(Op::JumpIfZero, -1);
                if (isIf && count == 2 && next(",")) {
                    // The -1 is bookkeeping only, as Jump pops nothing at run time. The else
                    // branch starts without the then value, so the count has to go back before its
                    // steps are emitted.
                    skipElse = emit(Op::Jump, -1);
                    patchToHere(skipThen);
                }
                if (!eat(",")) break;
            }
        }
        if (!eat(")")) fail("Missing ) after " + std::string(name) + "(");
        leave();

        const auto raise = [&](std::string message) {
            // Resets the count to its value before the arguments, so that Raise can stand for the
            // one value the call would have left. Because the throw waits until the step runs,
            // "if(0, foo(1), 2)" evaluates to 2.
            _stack = stackBefore;
            emit(Op::Raise, 1, fault(std::move(message)));
        };
        if (isIf) {
            if (count == 3) {
                // The then branch jumps past the else branch, to whatever follows the call.
                patchToHere(skipElse);
            } else {
                // The arity error comes before any argument is evaluated.
                _program.resize(start);
                // The cut also discards JumpIfZero and Jump steps whose targets may not have been
                // set, as with "if(c, a)". Variables named in the dropped arguments stay in the
                // formula's list.
                raise(arityMessage(function, 3));
            }
            return;
        }
        // Every other function evaluates all of its arguments first.
        const auto single = [&](Op op) {
            // The argument steps are already in the program and stay there on a wrong count, so
            // "ceil(1/0, 2)" fails with the division error before the arity error is reached.
            if (count == 1) {
                emit(op, 0);
            } else {
                raise(arityMessage(function, 1));
            }
        };
        if (function == "ceil") {
            single(Op::Ceil);
        } else if (function == "floor") {
            single(Op::Floor);
        } else if (function == "abs") {
            single(Op::Abs);
        } else if (function == "sqrt") {
            single(Op::Sqrt);
        } else if (function == "round") {
            // Any count other than 1 or 2 falls to `single` and is reported as needing 1 argument.
            if (count == 2) {
                emit(Op::RoundTo, -1);
            } else {
                single(Op::Round);
            }
        } else if (function == "min" || function == "max") {
            if (count == 0) {
                raise(function + " needs arguments");
            } else {
                // `count` values shrink to one, so "min(4, 2, 9)" changes the depth by 1 - 3 = -2,
                // and a single argument by 0.
                emit(function == "min" ? Op::Min : Op::Max, 1 - count, static_cast<std::uint32_t>(count));
            }
        } else {
            raise("Unknown function " + function);
        }
    }

    std::string_view _text;
    std::size_t _pos = 0;
    int _depth = 0;
    // Depth of the value stack at the point where the next step will go, simulated while parsing;
    // the largest value seen becomes the formula's stack size.
    int _stack = 0;
    std::size_t _maxStack = 0;
    std::vector<Step> _program;
    std::vector<std::string> _variables;
    std::unordered_map<std::string_view, std::uint32_t> _variableIndex;
    std::vector<std::string> _faults;
};

// Takes the parts as they are. The interpreter does not check indexes, jump targets or the stack
// size, so they must fit together the way the parser produces them.
Formula::Formula(std::string source, std::vector<Step> program, std::vector<std::string> variables,
                 std::vector<std::string> faults, std::size_t stackSize)
    : _source(std::move(source)),
      _program(std::move(program)),
      _variables(std::move(variables)),
      _faults(std::move(faults)),
      _stackSize(stackSize) {}

// Defined here because destroying the vector of steps needs the complete Step type, which exists
// only in this source.
Formula::~Formula() = default;

FormulaPtr Formula::parse(std::string_view source) {
    auto &cache = FormulaCache::shared();
    if (auto cached = cache.find(source)) return cached;
    // Parsed outside the lock; a text that fails leaves no entry.
    return cache.insert(compile(source));
}

// The parser holds views into `source`, but the formula it builds owns copies of the text and
// names, so it may outlive the caller's string.
FormulaPtr Formula::compile(std::string_view source) { return Parser(source).run(); }

// No value means that the text parses and each of its variables is in `known`. Otherwise returns
// the syntax message, or a list such as "Unknown: b, c". Names are compared with their exact case.
std::optional<std::string> Formula::validate(std::string_view source, const std::set<std::string> &known) {
    FormulaPtr formula;
    try {
        formula = parse(source);
    } catch (const FormulaError &error) {
        return error.message();
    }
    std::string unknown;
    for (const auto &name : formula->variables()) {
        if (known.count(name) != 0) continue;
        if (!unknown.empty()) unknown += ", ";
        unknown += name;
    }
    if (unknown.empty()) return std::nullopt;
    return "Unknown: " + unknown;
}

// Steps through the program with a stack of its own per call and leaves the formula unchanged.
// `resolve` is called each time a Variable step is reached, so a name in an untaken branch needs
// no value and a repeated name is looked up again.
template <typename Resolve>
double Formula::run(const Resolve &resolve) const {
    using Op = Step::Op;
    // Most formulas need a handful of slots; only long argument lists or deep brackets need more.
    std::array<double, 32> local;
    std::vector<double> heap;
    double *stack = local.data();
    if (_stackSize > local.size()) {
        heap.resize(_stackSize);
        stack = heap.data();
    }
    std::size_t top = 0;
    const auto binary = [&](auto apply) {
        // The right operand was pushed last and so lies on top; the result replaces the left one,
        // leaving the stack one shorter.
        const double right = stack[--top];
        stack[top - 1] = apply(stack[top - 1], right);
    };
    const auto truth = [](bool holds) { return holds ? 1.0 : 0.0; };

    const std::size_t end = _program.size();
    std::size_t pc = 0;
    while (pc < end) {
        // `pc` moves on before the step runs, so a jump simply overwrites it.
        const Step &step = _program[pc++];
        switch (step.op) {
        case Op::Number: stack[top++] = step.value; break;
        case Op::Variable: stack[top++] = resolve(_variables[step.arg]); break;
        case Op::Negate: stack[top - 1] = -stack[top - 1]; break;
        case Op::Not: stack[top - 1] = truth(stack[top - 1] == 0); break;
        case Op::Add: binary([](double a, double b) { return a + b; }); break;
        case Op::Subtract: binary([](double a, double b) { return a - b; }); break;
        case Op::Multiply: binary([](double a, double b) { return a * b; }); break;
        case Op::Divide:
            // Checked before dividing, so that dividing by zero gives this message instead of an
            // infinity or NaN.
            if (stack[top - 1] == 0) throw FormulaError("Division by zero");
            binary([](double a, double b) { return a / b; });
            break;
        case Op::Power: binary([](double a, double b) { return std::pow(a, b); }); break;
        case Op::Less: binary([&](double a, double b) { return truth(a < b); }); break;
        case Op::LessEqual: binary([&](double a, double b) { return truth(a <= b); }); break;
        case Op::Greater: binary([&](double a, double b) { return truth(a > b); }); break;
        case Op::GreaterEqual: binary([&](double a, double b) { return truth(a >= b); }); break;
        // Absolute tolerance, so "0.1+0.2 == 0.3" holds despite binary rounding. The ordering
        // comparisons use none.
        case Op::Equal: binary([&](double a, double b) { return truth(std::fabs(a - b) < 1e-9); }); break;
        case Op::NotEqual: binary([&](double a, double b) { return truth(std::fabs(a - b) >= 1e-9); }); break;
        case Op::AndJump:
            if (stack[top - 1] == 0) {
                stack[top - 1] = 0;
                pc = step.arg;
            } else {
                --top;
            }
            break;
        case Op::OrJump:
            if (stack[top - 1] != 0) {
                stack[top - 1] = 1;
                pc = step.arg;
            } else {
                --top;
            }
            break;
        case Op::Truth: stack[top - 1] = truth(stack[top - 1] != 0); break;
        case Op::JumpIfZero:
            // Pops the condition on both paths, so either branch starts at the same depth.
            if (stack[--top] == 0) pc = step.arg;
            break;
        case Op::Jump: pc = step.arg; break;
        case Op::Ceil: stack[top - 1] = std::ceil(stack[top - 1]); break;
        case Op::Floor: stack[top - 1] = std::floor(stack[top - 1]); break;
        case Op::Round: stack[top - 1] = std::round(stack[top - 1]); break;
        case Op::RoundTo: binary([](double x, double digits) { return roundTo(x, digits); }); break;
        case Op::Abs: stack[top - 1] = std::fabs(stack[top - 1]); break;
        case Op::Sqrt: stack[top - 1] = std::sqrt(stack[top - 1]); break;
        case Op::Min:
        case Op::Max: {
            const bool isMin = step.op == Op::Min;
            // The arguments fill the top `arg` slots. For max(4, 9, 2) on an empty stack, `first`
            // is 0, the result goes from 4 to 9, and one slot remains.
            const std::size_t first = top - step.arg;
            double result = stack[first];
            for (std::size_t i = first; i < top; ++i) {
                const double value = stack[i];
                // Comparisons with NaN are false, so without this test a NaN after the first
                // argument would be passed over. The loop starts at `first` so that the first
                // argument is tested too.
                if (std::isnan(value)) {
                    result = value;
                    break;
                }
                if (isMin ? value < result : value > result) result = value;
            }
            top = first + 1;
            stack[first] = result;
            break;
        }
        case Op::Raise: throw FormulaError(_faults[step.arg]);
        }
    }
    const double result = stack[0];
    // Only the final value is tested: "sqrt(-1)" fails here, while an infinity on the way may
    // still vanish, as in "1/10^400", which gives 0.
    if (!std::isfinite(result)) throw FormulaError("Result is not a number", _source);
    return result;
}

double Formula::eval(const FormulaVariables &variables) const {
    return run([&](const std::string &name) {
        const auto it = variables.find(name);
        if (it == variables.end()) throw FormulaError("Unknown variable " + name);
        return it->second;
    });
}

double Formula::eval(const FormulaLookup &lookup) const {
    return run([&](const std::string &name) {
        const auto value = lookup(name);
        // Tests whether a value is present, not what it is, so a variable equal to 0 is accepted.
        if (!value) throw FormulaError("Unknown variable " + name);
        return *value;
    });
}

} // namespace tesmaro
