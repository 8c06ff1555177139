#!/usr/bin/env python3
"""Writes the port-scan preset tables, one per language, as property lists.

usage: make_portscan_presets.py <services file> <output folder>

The named lists have fixed sizes the port-scan queue counts on: 36 common, 27 file-sharing,
1024 well-known (1-1024) and 16384 private (49152-65535) ports. The registered list is every
TCP port of the system's service names between 1025 and 49151.
"""
import os
import sys
from xml.sax.saxutils import escape

COMMON = [20, 21, 22, 23, 25, 53, 67, 68, 69, 80, 88, 110, 111, 123, 135, 137, 138, 139, 143,
          161, 389, 443, 445, 465, 548, 587, 631, 993, 995, 1433, 1723, 3306, 3389, 5432, 5900,
          8080]
FILE_SHARING = [20, 21, 22, 69, 80, 111, 115, 135, 137, 138, 139, 443, 445, 548, 873, 989, 990,
                2049, 3260, 4045, 5000, 5001, 6881, 8000, 8080, 9418, 10000]
WELL_KNOWN = list(range(1, 1025))
PRIVATE = list(range(49152, 65536))

NAMES = {
    "": {"Common Ports": "Common Ports", "File Sharing Ports": "File Sharing Ports",
         "Well Known Ports": "Well Known Ports", "Registered Ports": "Registered Ports",
         "Private Ports": "Private Ports"},
    "_de": {"Common Ports": "Gängige Ports", "File Sharing Ports": "Dateifreigabe-Ports",
            "Well Known Ports": "Bekannte Ports", "Registered Ports": "Registrierte Ports",
            "Private Ports": "Private Ports"},
    "_zhs": {"Common Ports": "常用端口", "File Sharing Ports": "文件共享端口",
             "Well Known Ports": "知名端口", "Registered Ports": "注册端口",
             "Private Ports": "私有端口"},
}


def registered_ports(services_path):
    ports = set()
    with open(services_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) < 2 or "/" not in fields[1]:
                continue
            number, proto = fields[1].split("/", 1)
            if proto == "tcp" and number.isdigit() and 1025 <= int(number) <= 49151:
                ports.add(int(number))
    return sorted(ports)


def write_table(path, names, lists):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', '<dict>']
    for key, ports in lists.items():
        out.append(f" <key>{escape(key)}</key>")
        out.append(" <dict>")
        out.append("  <key>Ports</key>")
        out.append("  <array>" + "".join(f"<integer>{p}</integer>" for p in ports) + "</array>")
        out.append("  <key>StandardName</key>")
        out.append(f"  <string>{escape(names[key])}</string>")
        out.append(" </dict>")
    out += ["</dict>", "</plist>", ""]
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    os.replace(tmp, path)


def main():
    services, folder = sys.argv[1], sys.argv[2]
    assert len(set(COMMON)) == 36 and len(set(FILE_SHARING)) == 27
    assert len(WELL_KNOWN) == 1024 and len(PRIVATE) == 16384
    lists = {"Common Ports": COMMON, "File Sharing Ports": FILE_SHARING,
             "Well Known Ports": WELL_KNOWN, "Registered Ports": registered_ports(services),
             "Private Ports": PRIVATE}
    os.makedirs(folder, exist_ok=True)
    for suffix, names in NAMES.items():
        write_table(os.path.join(folder, f"PortscanPresetsDefault{suffix}.plist"), names, lists)


if __name__ == "__main__":
    main()
