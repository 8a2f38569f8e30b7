#!/usr/bin/python3
"""Makes tabular figures the default digits of a font.

Qt 6.4 cannot switch on OpenType features, so the interface's columns of figures would wobble
with proportional digits. This script applies the font's own "tnum" substitutions to its
character map: every character whose glyph "tnum" replaces now maps to the tabular glyph.
Outlines, variations and every other table stay as they are. A font without "tnum" whose digits
already share one advance width (a monospaced font) is written unchanged apart from the names.

Usage: tabular_figures.py SOURCE.ttf TARGET.ttf [--family NAME]
  --family NAME  renames the family (name IDs 1, 4 and 16), e.g. "Geist Mono" to "GeistMono",
                 so that the family can be asked for by the name the application uses.

Needs Debian's fonttools; run with /usr/bin/python3.
"""

import argparse
import sys

from fontTools.ttLib import TTFont

DIGITS = "0123456789"
NOTE = "tabular figures by default"


def single_substitutions(lookup):
    """Yields the mapping of every single-substitution subtable of a lookup."""
    for subtable in lookup.SubTable:
        if lookup.LookupType == 7:  # extension: unwrap
            if subtable.ExtensionLookupType != 1:
                continue
            subtable = subtable.ExtSubTable
        elif lookup.LookupType != 1:
            continue
        yield subtable.mapping


def tnum_mapping(font):
    if "GSUB" not in font:
        return {}
    gsub = font["GSUB"].table
    if gsub.FeatureList is None or gsub.LookupList is None:
        return {}
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            for table in single_substitutions(gsub.LookupList.Lookup[index]):
                mapping.update(table)
    return mapping


def digit_advances(font):
    cmap = font.getBestCmap()
    metrics = font["hmtx"]
    return {c: metrics[cmap[ord(c)]][0] for c in DIGITS if ord(c) in cmap}


def remap_cmap(font, mapping):
    changed = 0
    for table in font["cmap"].tables:
        for code, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]
                changed += 1
    return changed


def rename_family(font, family):
    names = font["name"]
    old = names.getDebugName(16) or names.getDebugName(1)
    for record in names.names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 4:
            text = record.toUnicode()
            record.string = family + text[len(old):] if text.startswith(old) else text
    return old


def mark_version(font):
    for record in font["name"].names:
        if record.nameID == 5:
            text = record.toUnicode()
            if NOTE not in text:
                record.string = text + "; " + NOTE


def main():
    parser = argparse.ArgumentParser(description="Make tabular figures the default digits.")
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--family", help="new family name")
    args = parser.parse_args()

    # Keep the head table's dates so that the output is reproducible.
    font = TTFont(args.source, recalcTimestamp=False)
    mapping = tnum_mapping(font)
    if mapping:
        changed = remap_cmap(font, mapping)
        print(f"{args.target}: {changed} character map entries now point at tabular glyphs")
    else:
        widths = set(digit_advances(font).values())
        if len(widths) != 1:
            sys.exit(f"{args.source}: no tnum feature and digits of unequal widths {sorted(widths)}")
        print(f"{args.target}: no tnum feature; digits are tabular already")

    widths = set(digit_advances(font).values())
    if len(widths) != 1:
        sys.exit(f"{args.target}: digits still differ in width: {sorted(widths)}")

    if args.family:
        old = rename_family(font, args.family)
        print(f"{args.target}: family {old!r} renamed {args.family!r}")
    mark_version(font)
    font.save(args.target)


if __name__ == "__main__":
    main()
