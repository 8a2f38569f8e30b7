#!/usr/bin/env python3
"""Fails when a temporary that GCC 12 mishandles stands in a co_await's full-expression.

GCC 12 (Debian 12's compiler) gets two kinds of temporaries wrong when the full-expression that
makes them also holds a co_await, wherever they stand in it (the awaited call's argument, another
argument, after the await); clang, which ./test.sh uses, is right, so only GCC builds break:
- It runs the member destructors of a temporary made by aggregate initialisation twice. A lambda
  is such a temporary: its closure is initialised like an aggregate of its captures. So
  `co_await run([repo, id] { ... })` frees the captured repo and id while the work still uses
  them, and `co_await f(Options{.name = n})`, `co_await f(x, {})` and the `= {}` default of an
  aggregate parameter free the option's members.
- It makes the objects of an operand that is evaluated only on a condition (an arm of `?:`, the
  right operand of `&&` or `||`) whether or not the condition takes it: `co_await f(preview ?
  QString() : fileName(quote))` calls fileName either way, and destroys strings never made
  (`co_await (dialog ? dialog(p) : show(p))` crashed printing).
A temporary made by a constructor outside such an operand (`QString{}`, `Options()`, a
std::function made from a named lambda) is not affected, nor is an object named before the
statement:

    std::function<QCoro::Task<>()> change = [repo, id]() -> QCoro::Task<> { co_await repo.remove(id); };
    const QString saveAs = preview ? QString() : fileName(quote);
    co_await run(std::move(change), saveAs);

What it recognises, in the statement of a co_await (lambda bodies are other functions and are
checked on their own):
- a lambda that captures anything by copy (`[x]`, `[x = ...]`, `[=]`, `[*this]`); one that
  captures only `this` or by reference has nothing to destroy. A copied int or QRect would be
  harmless too, but the types of captures are not known here: such a lambda is named as well;
- a designated initializer (`{.name = ...}`) or empty braces without a type (`f(x, {})`), which
  may make an aggregate;
- `Name{...}` where Name is one of our structs without a constructor that holds a member with a
  destructor (a struct of ints, doubles, bools, pointers and enums is left alone);
- an arm of `?:`, or the right operand of `&&` or `||`, that calls or constructs something (holds
  a parenthesis or a brace); arms of names, members, enumerators and numbers make nothing. A call
  that answers a bool or a number would be harmless, but return types are not known here;
and, in a declaration that returns a QCoro::Task, a parameter of such a struct defaulted with
braces (`Options options = {}`): every call that leaves it out makes the aggregate in the caller's
co_await. `Options options = Options()` value-initialises it through its constructor instead.
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_coroutine_lists import blank, matching  # noqa: E402

FOLDERS = ["engine", "core", "l10n", "data", "shared", "app", "features", "root", "host", "server", "tests", "bench"]
TOKEN = re.compile(r"(?<!operator )\bco_await\b")
STRUCT = re.compile(r"\bstruct\s+(\w+)\s*(?:final\s*)?(?::[^{;()]*)?\{")
CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::[^{;()]*)?\{")
ENUM = re.compile(r"\benum\s+(?:class\s+|struct\s+)?(\w+)\s*(?::[^{;]*)?\{")
TASK = re.compile(r"\bQCoro::Task\s*<")
RELEVANT = re.compile(r"\bco_await\b|\bQCoro::Task\b|\bstruct\b")
# What stands before a `{` that opens a body or a block rather than a braced initialiser.
BODY_BEFORE = re.compile(r"(^|[;{}:)\]]|\bmutable|\bnoexcept|\bconst|\boverride|\bfinal|->\s*[\w:<>, *&]+|\belse|\bdo|\btry)\s*$")
CONDITION = re.compile(r"\b(if|while|for|switch|catch)\s*$")
KEYWORD_BEFORE = re.compile(r"\b(return|co_return|co_await|co_yield)\s*$")
NAME_BEFORE = re.compile(r"((?:\w+::)*[A-Za-z_]\w*)\s*(<[^;{}()]*>)?\s*$")
TRIVIAL = {"bool", "char", "int", "unsigned", "long", "short", "float", "double", "size_t", "qsizetype", "qint64",
           "quint64", "qint32", "quint32", "quint8", "qint8", "quint16", "qreal", "int64_t", "uint64_t", "int32_t",
           "uint32_t", "uint8_t", "QRect", "QRectF", "QPoint", "QPointF", "QSize", "QSizeF", "QColor", "QMargins"}


def closing_before(text: str, at: int) -> int:
    """The index of the bracket that opens the one closing at `at`, scanning backwards."""
    pairs = {")": "(", "]": "[", "}": "{"}
    stack = [pairs[text[at]]]
    i = at - 1
    while i >= 0 and stack:
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in "([{":
            stack.pop()
            if not stack:
                return i
        i -= 1
    return 0


def is_body(text: str, brace: int) -> bool:
    return bool(BODY_BEFORE.search(text[max(0, brace - 200):brace]))


def statement_start(text: str, at: int) -> int:
    """Where the full-expression holding the co_await at `at` starts: after the statement before
    it, or after the `(` of the condition it stands in."""
    i = at - 1
    while i >= 0:
        c = text[i]
        if c in ")]":
            opening = closing_before(text, i)
            if c == ")" and CONDITION.search(text[max(0, opening - 20):opening]):
                return i + 1  # `if (...) co_await ...;`
            i = opening - 1
            continue
        if c == "}":
            after = text[i + 1:i + 40].lstrip()[:1]
            if after and after in ",)].;-+*/?:=<>|&":
                i = closing_before(text, i) - 1  # a braced initialiser or a lambda's body in the expression
                continue
            return i + 1
        if c == "(" or c == "[":
            if CONDITION.search(text[max(0, i - 20):i]):
                return i + 1
        elif c == "{":
            if is_body(text, i):
                return i + 1
        elif c == ";":
            return i + 1
        i -= 1
    return 0


def statement_end(text: str, start: int) -> int:
    i = start
    while i < len(text):
        c = text[i]
        if c in "([{":
            i = matching(text, i)
            continue
        if c in ")]};":
            return i
        i += 1
    return i


def lambda_at(text: str, i: int) -> bool:
    """Whether the `[` at `i` opens a lambda (not a subscript, an attribute or a lambda-less list)."""
    if text.startswith("[[", i) or (i > 0 and text[i - 1] == "["):
        return False
    before = text[max(0, i - 40):i].rstrip()
    if before and (before[-1].isalnum() or before[-1] in "_)]"):
        return bool(KEYWORD_BEFORE.search(before))
    return True


def copies(captures: str) -> bool:
    parts, depth, current = [], 0, ""
    for c in captures:
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    parts.append(current)
    for part in (p.strip() for p in parts):
        if part and part != "this" and not part.startswith("&"):
            return True
    return False


def lambda_body(text: str, i: int) -> int:
    """The index of the `{` of the lambda whose captures close at `i`, or -1."""
    while i < len(text):
        c = text[i]
        if c == "(":
            i = matching(text, i)
            continue
        if c == "{":
            return i
        if c in ";,)]}":
            return -1
        i += 1
    return -1


def operator_at(text: str, i: int) -> bool:
    """Whether the `&&` or `||` at `i` is the operator, not a reference in a type (`auto &&row`,
    `T &&>`)."""
    after = text[i + 2:i + 80].lstrip()
    if not after or after[0] in ">),":
        return False
    return not re.match(r"[A-Za-z_]\w*\s*[=:)]", after) or text[i] == "|"


def operand_end(text: str, i: int, end: int, stops: tuple) -> int:
    """Where the operand starting at `i` ends: at a stop token outside brackets, a `,` or `;`, or
    the bracket that closes the one it stands in."""
    while i < end:
        c = text[i]
        if c in "([{":
            i = matching(text, i)
            continue
        if c in ")]},;" or text.startswith(stops, i):
            return i
        i += 1
    return end


def conditional_operands(text: str, i: int, end: int) -> list:
    """The spans of the operands that are evaluated only on a condition: both arms of the `?` at
    `i`, or the right operand of the `&&` or `||` at `i`."""
    if text[i] != "?":
        return [(i + 2, operand_end(text, i + 2, end, ("&&", "||", "?", ":")))]
    # The `:` that closes this `?` (a nested `?` takes the next one; `::` is no `:`).
    k, depth = i + 1, 0
    while k < end:
        c = text[k]
        if c in "([{":
            k = matching(text, k)
            continue
        if c in ")]};,":
            return []
        if text.startswith("::", k):
            k += 2
            continue
        if c == "?":
            depth += 1
        elif c == ":":
            if depth == 0:
                break
            depth -= 1
        k += 1
    if k >= end:
        return []
    return [(i + 1, k), (k + 1, operand_end(text, k + 1, end, ()))]


def faults_in(text: str, start: int, end: int, aggregates: dict) -> list:
    found = []
    i = start
    while i < end:
        c = text[i]
        if c == "[" and lambda_at(text, i):
            close = matching(text, i)
            body = lambda_body(text, close)
            if body >= 0:
                if copies(text[i + 1:close - 1]):
                    found.append((i, "a lambda that captures by copy in a co_await's statement: GCC 12 destroys its "
                                      "captures twice; name it before the co_await"))
                i = matching(text, body)
                continue
        if c == "?" or (text.startswith(("&&", "||"), i) and operator_at(text, i)):
            for operand in conditional_operands(text, i, end):
                if re.search(r"[({]", text[operand[0]:operand[1]]):
                    found.append((i, "an operand evaluated only on a condition (of ?:, && or ||) that calls or "
                                     "makes something, in a co_await's statement: GCC 12 makes its objects whether "
                                     "or not it is taken; name the value before the co_await"))
                    break
            i += 1 if c == "?" else 2
            continue
        if c == "{":
            inside = text[i + 1:matching(text, i) - 1].strip()
            name = NAME_BEFORE.search(text[max(0, i - 200):i])
            if name and not KEYWORD_BEFORE.search(text[max(0, i - 200):i]):
                if heavy(aggregates, name.group(1)):
                    found.append((i, f"a {name.group(1)} made by aggregate initialisation in a co_await's statement: "
                                      "GCC 12 destroys its members twice; name it before the co_await"))
            elif inside == "" or inside.startswith("."):
                found.append((i, "braces without a type in a co_await's statement may make an aggregate, whose "
                                  "members GCC 12 destroys twice: name the object before the co_await, or "
                                  "spell its type with parentheses (`Type()`)"))
        i += 1
    return found


def member_types(body: str) -> list:
    """The types of the data members declared at the top level of a struct's body."""
    types, depth, current = [], 0, ""
    for c in body:
        if c == "{":
            depth += 1
            if depth == 1:
                current += "{"
            continue
        if c == "}":
            depth -= 1
            continue
        if depth > 0:
            continue
        if c == ";":
            declaration = current.strip()
            current = ""
            head = re.split(r"=|\{", declaration, maxsplit=1)[0].strip()
            if (not head or "(" in head or re.match(r"(using|static|friend|struct|class|enum|typedef|template)\b", head)
                    or re.match(r"(public|private|protected)\s*:", head)):
                continue
            head = re.sub(r"^(public|private|protected)\s*:\s*", "", head)
            head = re.sub(r"\[[^\]]*\]\s*$", "", head).strip()
            words = re.match(r"(.*?)([A-Za-z_]\w*)\s*$", head, re.S)
            if words:
                types.append(words.group(1).strip())
        else:
            current += c
    return types


def trivial(type_text: str, enums: set) -> bool:
    if "*" in type_text:
        return True
    words = re.sub(r"\b(const|constexpr|mutable|inline|std::|unsigned|signed)\b", " ", type_text).split()
    return bool(words) and all(w.split("::")[-1] in TRIVIAL or w.split("::")[-1] in enums for w in words)


def collect(texts: dict) -> dict:
    """Our structs without a constructor, by their name and by the name qualified with the class
    they are declared in: whether one of that name holds a member with a destructor (a name
    defined twice counts as such if either does)."""
    enums = {m.group(1) for text in texts.values() for m in ENUM.finditer(text)}
    aggregates = {}
    for text in texts.values():
        classes = [(m.group(1), m.end() - 1, matching(text, m.end() - 1)) for m in CLASS.finditer(text)]
        for m in STRUCT.finditer(text):
            name = m.group(1)
            body = text[m.end():matching(text, m.end() - 1) - 1]
            if re.search(r"(?<![\w:~])" + name + r"\s*\(", body):
                continue  # a constructor: not an aggregate
            holds = any(not trivial(t, enums) for t in member_types(body))
            outer = [c for c in classes if c[1] < m.start() < c[2]]
            names = [name] + ([max(outer, key=lambda c: c[1])[0] + "::" + name] if outer else [])
            for key in names:
                aggregates[key] = aggregates.get(key, False) or holds
    return aggregates


def heavy(aggregates: dict, name: str) -> bool:
    """Whether `name` (qualified or not) is one of our aggregates holding a member with a destructor."""
    parts = name.split("::")
    qualified = "::".join(parts[-2:])
    if len(parts) > 1 and qualified in aggregates:
        return aggregates[qualified]
    return aggregates.get(parts[-1], False)


def defaults_in(text: str, aggregates: dict) -> list:
    found = []
    for m in TASK.finditer(text):
        i = m.end()
        depth = 1
        while i < len(text) and depth:
            depth += {"<": 1, ">": -1}.get(text[i], 0)
            i += 1
        name = re.match(r"\s*([\w:]+)\s*\(", text[i:])
        if not name or name.group(1) in ("operator",):
            continue
        open_paren = i + name.end() - 1
        params = text[open_paren + 1:matching(text, open_paren) - 1]
        offset, depth, current = open_paren + 1, 0, ""
        for k, c in enumerate(params + ","):
            if c in "([{<":
                depth += 1
            elif c in ")]}>":
                depth -= 1
            if c == "," and depth == 0:
                parameter = current
                current = ""
                if "=" not in parameter:
                    continue
                declared, init = parameter.split("=", 1)
                type_text = re.sub(r"[A-Za-z_]\w*\s*$", "", declared.strip())
                type_text = re.sub(r"\b(const)\b|[&\s]", "", type_text)
                type_name = re.sub(r"<.*>", "", type_text)
                short = type_name.split("::")[-1]
                if heavy(aggregates, type_name) and init.strip().startswith(("{", short + "{", type_name + "{")):
                    at = offset + k - len(parameter)
                    found.append((at + len(parameter) - len(parameter.lstrip()),
                                  f"a {short} parameter defaulted with braces: a co_await on a call that leaves it out "
                                  f"makes an aggregate whose members GCC 12 destroys twice; default it with `{short}()`"))
            else:
                current += c
    return found


def check(texts: dict) -> list:
    aggregates = collect(texts)
    faults = set()
    for name, text in texts.items():
        found = defaults_in(text, aggregates)
        if "co_await" in text:
            seen = set()
            for match in TOKEN.finditer(text):
                start = statement_start(text, match.start())
                if start in seen:
                    continue
                seen.add(start)
                found += faults_in(text, start, statement_end(text, start), aggregates)
        for offset, what in found:
            line = text.count("\n", 0, offset) + 1
            faults.add((name, line, what))
    return sorted(faults)


# Shapes the recogniser must tell apart; each snippet is one function body below the structs.
CASES = [
    ("co_await run([repo, id]() -> QCoro::Task<> { co_await repo.remove(id); });", 1),
    ("co_await run([q = std::move(p)] { return q.v; });", 1),
    ("co_await run([=] { go(); });", 1),
    ("co_await run([*this] { go(); });", 1),
    ("co_await run([this, &a, &b = c] { go(); });", 0),
    ("co_await run([] { return 1; });", 0),
    ("auto work = [bytes] { return 1; };\n    co_await OffThread::run(std::move(work));", 0),
    ("use([p] { return p; }, co_await f());", 1),
    ("const int n = co_await f() + g(h([p] { return p; }));", 1),
    ("if (co_await f()) g([p] { return p; });", 0),
    ("if (co_await f()) {\n        g([p] { return p; });\n    }", 0),
    ("for (const Json &row : co_await rows()) g([row] { return row; });", 0),
    ("const auto n = values[0] + co_await f(values[1]);", 0),
    ("co_await f(Insets{.gap = 0, .radius = 2});", 0),
    ("co_await f(Layer::Options{.gap = 0});", 0),
    ("co_await f(Painter::Options{.gap = 0});", 1),
    ("co_await f(FormOptions{.saveLabel = s});", 1),
    ("co_await f(Repo::FormOptions{.saveLabel = s});", 1),
    ("co_await f(FormOptions{});", 1),
    ("co_await f(FormOptions());", 0),
    ("co_await f(QString{}, Plan{});", 0),
    ("co_await f(x, {.subject = s});", 1),
    ("co_await f(x, {});", 1),
    ("co_await run([]() -> QCoro::Task<> { co_await g(FormOptions{}); });", 1),
    ("co_await run([]() -> QCoro::Task<> {\n        const auto a = [p] { return p; };\n        co_await g(a);\n    });", 0),
    ("// co_await f([x] { return x; });\n    const QString t = QStringLiteral(\"co_await f([x] {})\");", 0),
    ("[[maybe_unused]] const int n = co_await f(std::function<int()>([p] { return p; }));", 1),
    ("co_return co_await [p]() -> QCoro::Task<int> { co_return p; }();", 1),
    ("co_await f(preview ? QStringLiteral(\"a\") : QString());", 1),
    ("co_await f(x, preview ? name : fileName(quote));", 1),
    ("const bool yes = co_await (dialog ? dialog(p) : show(p));", 1),
    ("co_await adopt(s, announce ? std::optional(Event::a) : std::nullopt);", 1),
    ("co_await f(Json::array(), a ? Kind::a : Kind::b);", 0),
    ("co_return co_await send(request, n == 1 ? limit : left, std::max(a, b));", 0),
    ("co_await show(std::isfinite(rate) ? rate : 0);", 0),
    ("co_await f(a ? b : c ? d : e, g(h));", 0),
    ("co_await f(a ? b : c ? d : make(e));", 1),
    ("const QString s = c ? QString() : name;\n    co_await f(s);", 0),
    ("if (co_await f() && ready(x)) go();", 1),
    ("if (!co_await f() || !self) co_return;", 0),
    ("const bool ok = co_await f() || x.isEmpty();", 1),
    ("for (auto &&row : co_await rows()) use(row);", 0),
    ("const auto n = co_await f(static_cast<Json &&>(j));", 0),
]
CASE_HEADER = """struct FormOptions {
    QVariantMap initial = {};
    std::optional<QString> saveLabel = {};
};
struct Insets {
    int gap = 4; // between
    double radius = 10;
    bool matchWidth = false;
    Kind kind = Kind::a;
    QWidget *owner = nullptr;
};
enum class Kind { a, b };
class Layer {
public:
    struct Options {
        int gap = 4;
    };
};
class Painter {
public:
    struct Options {
        int gap = 4;
        QString name;
    };
};
struct Plan {
    Plan() = default;
    std::vector<int> bars;
};
struct Prefill {
    QString subject = {};
};
QCoro::Task<> email(QString body, Prefill prefill = {}, QString key = {});
QCoro::Task<> send(const Prefill &prefill = Prefill{});
QCoro::Task<> mail(Prefill prefill = Prefill(), std::function<void()> done = {});
"""


def self_test() -> list:
    wrong = []
    header = check({"header": CASE_HEADER})
    if len(header) != 2:
        wrong.append(f"the defaults of the header: {header}")
    for snippet, expected in CASES:
        text = CASE_HEADER + "QCoro::Task<> probe() {\n    " + snippet + "\n}\n"
        got = [f for f in check({"case": blank(text)}) if f[0] == "case" and f[1] > CASE_HEADER.count("\n")]
        if len(got) != expected:
            wrong.append(f"{snippet!r}: {len(got)} fault(s), expected {expected}: {got}")
    return wrong


def main() -> int:
    wrong = self_test()
    for line in wrong:
        print("self-test:", line)
    if wrong:
        return 2
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    texts = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in {".h", ".cpp", ".inc"}:
                continue
            raw = path.read_text(encoding="utf-8", errors="replace")
            if RELEVANT.search(raw):  # blanking is the slow part: only files with what is looked for
                texts[path.relative_to(root).as_posix()] = blank(raw)
    faults = check(texts)
    for name, line, what in faults:
        print(f"{name}:{line}: {what}")
    print(f"{len(faults)} temporary(ies) GCC 12 mishandles beside a co_await" if faults
          else "no temporary GCC 12 mishandles beside a co_await")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
