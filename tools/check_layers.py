#!/usr/bin/env python3
"""Fails when a source file includes a folder of a higher layer.

The layers, lowest first; each folder may include only itself and the folders before it. server/
(the local backend program) comes last: it may use the program's layers, none of them may use it.
"""
import pathlib
import re
import sys

LAYERS = ["engine", "core", "l10n", "data", "shared", "app", "features", "root", "host", "server"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/', re.MULTILINE)


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    rank = {name: i for i, name in enumerate(LAYERS)}
    faults = []
    for layer in LAYERS:
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in {".h", ".cpp", ".inc"}:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target in rank and rank[target] > rank[layer]:
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: {layer}/ includes {target}/")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} upward include(s)" if faults else "no upward include")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
