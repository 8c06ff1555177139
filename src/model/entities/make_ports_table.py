#!/usr/bin/env python3
"""Writes "ports.plist": TCP port number (decimal text) -> service name, from the system's
service-name table (/etc/services). The first name listed for a port wins."""
import argparse
import sys
from xml.sax.saxutils import escape


def read_services(path):
    names = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) < 2 or "/" not in line[1]:
                continue
            port, proto = line[1].split("/", 1)
            if proto != "tcp" or not port.isdigit():
                continue
            number = int(port)
            if 0 < number < 65536 and number not in names:
                names[number] = line[0]
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("services", nargs="?", default="/etc/services")
    args = parser.parse_args()
    names = read_services(args.services)
    if not names:
        sys.exit("no TCP services in " + args.services)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for number in sorted(names):
        lines.append("\t<key>%d</key>" % number)
        lines.append("\t<string>%s</string>" % escape(names[number]))
    lines += ["</dict>", "</plist>", ""]
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
