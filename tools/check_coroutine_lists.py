#!/usr/bin/env python3
"""Fails when a braced list stands in the same full-expression as a co_await.

GCC 12 (Debian 12's compiler) refuses such a list when it makes a std::initializer_list
("array used as initializer"): `co_await f(Json{{"a", 1}})`, `co_await g({1, 2})`,
`co_await h(Json::array({...}))`. Named first, the list compiles everywhere:
`const Json patch{{"a", 1}}; co_await f(patch);`. clang, which ./test.sh uses, takes either, so
without this check the first plain cmake build on Debian 12 is the one that finds it.

Lambda bodies in the expression are another function and are skipped; empty braces and
designated initializers (`{.name = ...}`) never make a list.
"""
import pathlib
import re
import sys

FOLDERS = ["engine", "core", "l10n", "data", "shared", "app", "features", "root", "host", "server", "tests", "bench"]
TOKEN = re.compile(r"(?<!operator )\bco_await\b")
# A `{` opens a lambda's (or a nested statement's) body when what stands before it ends one of these.
BODY_BEFORE = re.compile(r"(\)|\]|\bmutable|\bnoexcept|->\s*[\w:<>, *&]+|\belse|\bdo|\btry)\s*$")


def blank(text: str) -> str:
    """The text with comments and the insides of string and character literals blanked (same
    length, same lines)."""
    out = list(text)
    i, n = 0, len(text)

    def clear(begin: int, end: int) -> None:
        for k in range(begin, min(end, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            clear(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            clear(i, end)
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            close = ")" + text[i + 2:open_paren] + '"'
            end = text.find(close, open_paren)
            end = n if end < 0 else end + len(close) - 1
            clear(i + 2, end)
            i = end + 1
        elif c == "'" and i > 0 and text[i - 1].isalnum():
            i += 1  # a digit separator: 1'000
        elif c in "\"'":
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            clear(i + 1, end)
            i = end + 1
        else:
            i += 1
    return "".join(out)


def matching(text: str, at: int) -> int:
    """The index just past the bracket that closes the one at `at`."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = [pairs[text[at]]]
    i = at + 1
    while i < len(text) and stack:
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ")]}":
            stack.pop()
        i += 1
    return i


def statement_start(text: str, at: int) -> int:
    depth = 0
    i = at - 1
    while i >= 0:
        c = text[i]
        if c in ")]":
            depth += 1
        elif c in "([":
            if depth == 0:
                return i + 1  # inside a condition or an argument list: the full-expression may start here
            depth -= 1
        elif c in ";{}" and depth == 0:
            return i + 1
        i -= 1
    return 0


def lists_in(text: str, start: int, at: int) -> list[int]:
    """Offsets of braced lists in the full-expression around the co_await at `at`."""
    found = []
    i = start
    depth = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            before = text[start:i]
            if BODY_BEFORE.search(before):
                i = matching(text, i)
                continue
            rest = text[i + 1:].lstrip()
            end = matching(text, i)
            if not rest.startswith("}") and not rest.startswith("."):
                found.append(i)
            i = end
            continue
        if c in "([":
            depth += 1
        elif c in ")]":
            if depth == 0 and i > at:
                break
            depth -= 1
        elif c in ";}" and depth == 0:
            break
        elif c == "," and depth == 0 and i > at:
            break
        i += 1
    return found


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = set()
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in {".h", ".cpp", ".inc"}:
                continue
            raw = path.read_text(encoding="utf-8", errors="replace")
            if "co_await" not in raw:
                continue
            text = blank(raw)
            for match in TOKEN.finditer(text):
                for offset in lists_in(text, statement_start(text, match.start()), match.start()):
                    line = text.count("\n", 0, offset) + 1
                    faults.add(f"{path.relative_to(root).as_posix()}:{line}: a braced list in a co_await's "
                               "expression (GCC 12 refuses it): name it before the co_await")
    for fault in sorted(faults):
        print(fault)
    print(f"{len(faults)} braced list(s) beside a co_await" if faults else "no braced list beside a co_await")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
