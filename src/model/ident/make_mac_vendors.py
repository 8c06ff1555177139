#!/usr/bin/env python3
"""Turns the IEEE registry files (CSV, as Debian's ieee-data ships them) into the vendor
table: an XML property list whose keys are upper-case, colon-separated address prefixes
("00:1B:63" for a 24-bit block, "74:1A:E0:9" for 28 bits, "70:B3:D5:F2:F" for 36 bits) and
whose values are the organisation names."""

import argparse
import csv
import sys
from xml.sax.saxutils import escape


def prefix_key(assignment):
    hexdigits = assignment.strip().upper()
    if not hexdigits or any(c not in "0123456789ABCDEF" for c in hexdigits):
        return None
    return ":".join(hexdigits[i:i + 2] for i in range(0, len(hexdigits), 2))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("registries", nargs="+")
    args = parser.parse_args()

    vendors = {}
    for path in args.registries:
        with open(path, encoding="utf-8", newline="") as f:
            rows = csv.reader(f)
            next(rows, None)  # header
            for row in rows:
                if len(row) < 3:
                    continue
                key = prefix_key(row[1])
                # Control characters are not allowed in XML 1.0 text.
                name = " ".join("".join(c for c in row[2] if c >= " ").split())
                # The registry lists a few blocks twice; the first entry stands.
                if key and name and key not in vendors:
                    vendors[key] = name
    if len(vendors) < 1000:
        sys.exit("vendor registry looks empty: %d entries" % len(vendors))

    with open(args.output, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n')
        for key in sorted(vendors):
            out.write("<key>%s</key><string>%s</string>\n" % (key, escape(vendors[key])))
        out.write("</dict>\n</plist>\n")


if __name__ == "__main__":
    main()
