#!/usr/bin/env python3
"""Counts the GoogleTest cases behind ctest's summary: ctest counts processes (shards), each of
which runs many cases and writes an XML report."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

reports = sorted(Path(sys.argv[1]).glob("*.xml")) if len(sys.argv) > 1 else []
ran = failed = skipped = 0
for report in reports:
    # Parameters are written as their bytes, which need not be UTF-8.
    text = report.read_bytes().decode("utf-8", errors="replace")
    root = ET.fromstring(text.split("?>", 1)[1] if text.startswith("<?xml") else text)
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            continue
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
            continue
        ran += 1
        if case.find("failure") is not None:
            failed += 1
print(f"GoogleTest: {ran} cases ran in {len(reports)} processes, {failed} failed, {skipped} skipped")
