#!/usr/bin/env python3
"""Counts the GoogleTest cases behind ctest's summary: ctest counts processes (shards), each of
which runs many cases and writes an XML report. A report that is not well-formed XML (a test
printed raw bytes into it) fails the count: other tools that read the reports would stop there."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

reports = sorted(Path(sys.argv[1]).glob("*.xml")) if len(sys.argv) > 1 else []
ran = failed = skipped = 0
malformed = []
for report in reports:
    try:
        root = ET.parse(report).getroot()
    except ET.ParseError as error:
        malformed.append(f"{report.name}: {error}")
        continue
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
if malformed:
    print("Test reports that are not well-formed XML:", *malformed, sep="\n  ", file=sys.stderr)
    sys.exit(1)
