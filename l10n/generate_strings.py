#!/usr/bin/python3
"""Turns the interface wordings in l10n/data/*.tsv into C++.

Writes, into OUT_DIR:
  s_getters.inc          the getter declarations, included inside class S
  string_tables_data.cpp the tables and the getter definitions

Each TSV has one record a line, fields separated by tabs, UTF-8; lines starting with "#" are
comments. An empty German field means "no German wording" (the English one is used instead).
The tables are checked here, so that a broken edit fails the build rather than a screen.

Usage: generate_strings.py DATA_DIR OUT_DIR
"""

import keyword
import os
import re
import sys

DICTIONARY_SIZE = 119
GETTER_COUNT = 156
GERMAN_GETTERS = 35
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char",
    "class", "const", "constexpr", "continue", "default", "delete", "do", "double", "else",
    "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "nullptr",
    "operator", "or", "private", "protected", "public", "register", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try",
    "typedef", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while",
    # members of S itself
    "lang", "t", "_t", "openingName", "quoteStatus", "orderStatus", "problem", "pieces",
    "codeSent", "fallback", "word",
}


def fail(message):
    sys.exit(f"generate_strings: {message}")


def read_tsv(path, columns):
    records = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n").rstrip("\r")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != columns:
                fail(f"{path}:{number}: {len(fields)} fields, expected {columns}")
            records.append((number, fields))
    return records


def literal(text):
    """A C++ narrow string literal holding the UTF-8 bytes of `text`."""
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    out.append('"')
    return "".join(out)


def optional(text):
    return literal(text) if text else "nullptr"


def require_text(path, number, fields):
    for field in fields:
        if field == "" or field != field.strip():
            fail(f"{path}:{number}: empty field or blanks at an end: {fields!r}")


def main():
    if len(sys.argv) != 3:
        fail("usage: generate_strings.py DATA_DIR OUT_DIR")
    data, out = sys.argv[1], sys.argv[2]

    dictionary = read_tsv(os.path.join(data, "dictionary.tsv"), 3)
    if len(dictionary) != DICTIONARY_SIZE:
        fail(f"dictionary.tsv holds {len(dictionary)} entries, expected {DICTIONARY_SIZE}")
    keys = set()
    for number, fields in dictionary:
        require_text("dictionary.tsv", number, fields)
        if fields[0] in keys:
            fail(f"dictionary.tsv:{number}: German key {fields[0]!r} twice")
        keys.add(fields[0])

    getters = read_tsv(os.path.join(data, "getters.tsv"), 5)
    if len(getters) != GETTER_COUNT:
        fail(f"getters.tsv holds {len(getters)} getters, expected {GETTER_COUNT}")
    names = set()
    german = 0
    for number, fields in getters:
        name = fields[0]
        require_text("getters.tsv", number, fields[:4])
        if not re.fullmatch(r"[a-z][A-Za-z0-9]*", name) or name in CPP_KEYWORDS or keyword.iskeyword(name):
            fail(f"getters.tsv:{number}: {name!r} cannot be a getter name")
        if name in names:
            fail(f"getters.tsv:{number}: getter {name!r} twice")
        names.add(name)
        if fields[4]:
            german += 1
            if fields[4] not in keys:
                fail(f"getters.tsv:{number}: German {fields[4]!r} is no dictionary key")
    if german != GERMAN_GETTERS:
        fail(f"getters.tsv: {german} getters carry German, expected {GERMAN_GETTERS}")

    coded = {}
    for table, size in (("quote_statuses", 7), ("order_statuses", 12), ("problems", 6)):
        records = read_tsv(os.path.join(data, table + ".tsv"), 4)
        if len(records) != size:
            fail(f"{table}.tsv holds {len(records)} rows, expected {size}")
        for number, fields in records:
            require_text(table + ".tsv", number, fields)
        coded[table] = [fields for _, fields in records]

    openings = read_tsv(os.path.join(data, "opening_names.tsv"), 6)
    if len(openings) != 13:
        fail(f"opening_names.tsv holds {len(openings)} rows, expected 13")
    for index, (number, fields) in enumerate(openings):
        require_text("opening_names.tsv", number, fields)
        if fields[0] != str(index):
            fail(f"opening_names.tsv:{number}: index {fields[0]}, expected {index}")
        if fields[5] not in keys:
            fail(f"opening_names.tsv:{number}: German {fields[5]!r} is no dictionary key")

    os.makedirs(out, exist_ok=True)
    header = "// Generated by l10n/generate_strings.py from l10n/data/*.tsv. Do not edit.\n"

    inc = [header]
    for _, fields in getters:
        inc.append(f"[[nodiscard]] QString {fields[0]}() const;\n")
    write(os.path.join(out, "s_getters.inc"), "".join(inc))

    cpp = [header, '#include "l10n/s.h"\n#include "l10n/string_tables.h"\n\n', "namespace tesmaro {\n"]
    cpp.append("namespace {\n\n")
    cpp.append("constexpr StringTables::Entry kDictionary[] = {\n")
    for _, (de, it, fr) in dictionary:
        cpp.append(f"    {{{literal(de)}, {literal(it)}, {literal(fr)}}},\n")
    cpp.append("};\n\n")
    cpp.append("constexpr StringTables::Getter kGetters[] = {\n")
    for _, (name, sq, en, sr, de) in getters:
        cpp.append(f"    {{{literal(name)}, {{{literal(sq)}, {literal(en)}, {literal(sr)}, {optional(de)}}}, &S::{name}}},\n")
    cpp.append("};\n\n")
    for table, fields_list in coded.items():
        cpp.append(f"constexpr StringTables::Coded k_{table}[] = {{\n")
        for code, sq, en, sr in fields_list:
            cpp.append(f"    {{{literal(code)}, {{{literal(sq)}, {literal(en)}, {literal(sr)}, nullptr}}}},\n")
        cpp.append("};\n\n")
    cpp.append("constexpr StringTables::Wording kOpenings[] = {\n")
    for _, (index, name, sq, en, sr, de) in openings:
        cpp.append(f"    {{{literal(sq)}, {literal(en)}, {literal(sr)}, {literal(de)}}}, // {name}\n")
    cpp.append("};\n\n} // namespace\n\n")
    for function, array in (("dictionary", "kDictionary"), ("getters", "kGetters"),
                            ("quoteStatuses", "k_quote_statuses"), ("orderStatuses", "k_order_statuses"),
                            ("problems", "k_problems"), ("openingNames", "kOpenings")):
        kind = {"kDictionary": "Entry", "kGetters": "Getter", "kOpenings": "Wording"}.get(array, "Coded")
        cpp.append(f"std::span<const StringTables::{kind}> StringTables::{function}() {{ return {array}; }}\n")
    cpp.append("\n")
    for index, (_, fields) in enumerate(getters):
        cpp.append(f"QString S::{fields[0]}() const {{ return word(kGetters[{index}].wording); }}\n")
    cpp.append("\n} // namespace tesmaro\n")
    write(os.path.join(out, "string_tables_data.cpp"), "".join(cpp))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
