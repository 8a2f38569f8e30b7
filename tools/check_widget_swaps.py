#!/usr/bin/env python3
"""Fails when code outside shared/swap_widget.cpp calls QLayout::replaceWidget itself.

replaceWidget hands the layout item that held the old widget to its caller, who must delete it;
a swap written by hand forgot that more than once (a leak per swap, found only by the sanitizer
build). swapWidget (shared/swap_widget.h) owns that item, so every swap goes through it.
"""
import pathlib
import re
import sys

FOLDERS = ["engine", "core", "l10n", "data", "shared", "app", "features", "root", "host", "server"]
ALLOWED = {"shared/swap_widget.cpp"}
CALL = re.compile(r"\breplaceWidget\s*\(")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in {".h", ".cpp", ".inc"} or relative in ALLOWED:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in CALL.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{relative}:{line}: replaceWidget by hand; use swapWidget (shared/swap_widget.h)")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} widget swap(s) by hand" if faults else "every widget swap goes through swapWidget")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
