#!/usr/bin/env python3
"""Fills unfinished translations of a Qt Linguist catalogue from a table of its own.

Usage: fill-translations.py CATALOGUE.ts TABLE.tsv

TABLE.tsv holds one "context<TAB>source<TAB>translation" line per text (backslash escapes
\\n and \\t inside fields). Texts of the catalogue found in the table are marked finished;
the others are listed on standard error and stay unfinished, so the catalogue check
still names them.
"""
import sys
import xml.etree.ElementTree as ET


def unescape(field):
    return field.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


def main(catalogue, table_path):
    table = {}
    with open(table_path, encoding="utf-8") as table_file:
        for number, line in enumerate(table_file, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 3:
                sys.exit(f"{table_path}:{number}: expected three tab-separated fields")
            context, source, translation = (unescape(p) for p in parts)
            table[(context, source)] = translation
    tree = ET.parse(catalogue)
    missing = []
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            if (name, source) in table:
                translation.text = table[(name, source)]
                translation.attrib.pop("type", None)
            elif translation.get("type") == "unfinished" or not translation.text:
                missing.append(f"{name}\t{source}")
    tree.write(catalogue, encoding="utf-8", xml_declaration=True)
    with open(catalogue, encoding="utf-8") as written:
        text = written.read()
    # Keep the header lupdate writes, so that its next run changes nothing else.
    text = text.replace("<?xml version='1.0' encoding='utf-8'?>",
                        '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>', 1)
    with open(catalogue, "w", encoding="utf-8") as out:
        out.write(text if text.endswith("\n") else text + "\n")
    for line in missing:
        print(f"untranslated: {line}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
