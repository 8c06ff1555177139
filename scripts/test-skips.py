#!/usr/bin/env python3
"""The Qt Test functions that skipped in a run of scripts/test.sh.

    scripts/test-skips.py <build dir> <allowed list> <run start> [ctest selection...]

Every test of the build records its results in Qt Test's XML format besides its usual output
(the "-o <file>,xml" of its command, see tarvik_test). After the run this reads the records of
the tests the ctest selection names, prints how many test functions (or data rows) skipped and
which, and exits 1 when one skipped that the allowed list does not name, or when a test left no
complete record newer than the file <run start> (then its skips are not known).

Inside the harness root, the lab, snmpd, the Secret Service and every peer are there on
purpose, so a test function that skips there found the harness broken. The allowed list names
the few that may skip all the same, one a line: "<test>::<function>  <why it may skip>".
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def selected_tests(build, selection):
    """(name, results file or None) of each test the ctest selection names."""
    shown = subprocess.run(
        ["ctest", "--show-only=json-v1", *selection],
        cwd=build, check=True, capture_output=True, text=True)
    tests = []
    for test in json.loads(shown.stdout).get("tests", []):
        results = None
        command = test.get("command", [])
        for option, value in zip(command, command[1:]):
            if option == "-o" and value.endswith(",xml"):
                results = value[: -len(",xml")]
        tests.append((test["name"], results))
    return tests


def read_allowed(path):
    """{"<test>::<function>": reason}; an entry without a reason is refused."""
    allowed = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            match = re.fullmatch(r"(\S+::\S+)\s+(\S.*)", line)
            if not match:
                raise ValueError(f"{path}:{number}: not '<test>::<function>  <reason>': {line}")
            allowed[match.group(1)] = match.group(2)
    return allowed


def skips_in(results, started):
    """(function, data row, reason) of each skip a complete record holds; None when the
    record is missing, incomplete or older than the run."""
    try:
        if os.path.getmtime(results) < started:
            return None
        root = ElementTree.parse(results).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    skips = []
    for function in root.iter("TestFunction"):
        for incident in function:
            if incident.tag in ("Incident", "Message") and incident.get("type") == "skip":
                skips.append((function.get("name"), incident.findtext("DataTag") or "",
                              (incident.findtext("Description") or "").strip()))
    return skips


def main():
    build, allowed_path, started, selection = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    started = os.path.getmtime(started)
    tests = selected_tests(build, selection)
    try:
        allowed = read_allowed(allowed_path)
    except (OSError, ValueError) as error:
        print(error)
        return 1
    refused = 0
    unknown = []
    lines = []
    count = 0
    for name, results in sorted(tests):
        skips = skips_in(results, started) if results else None
        if skips is None:
            unknown.append(name)
            continue
        for function, row, reason in skips:
            count += 1
            key = f"{name}::{function}"
            where = f"{key}({row})"
            if key in allowed:
                lines.append(f"  {where}: {reason} (allowed: {allowed[key]})")
            else:
                refused += 1
                lines.append(f"  {where}: {reason} (NOT ALLOWED inside the harness)")
    print(f"{count} test function{'' if count == 1 else 's'} skipped inside the harness"
          + (":" if lines else "."))
    for line in lines:
        print(line)
    if unknown:
        print(f"{len(unknown)} test{'' if len(unknown) == 1 else 's'} left no complete record"
              f" of this run's results, so whether they skipped is not known: {' '.join(unknown)}")
    if refused:
        print(f"a skip fails the run unless {allowed_path} names the function, with the reason"
              " it may skip inside the harness")
    return 1 if refused or unknown else 0


if __name__ == "__main__":
    sys.exit(main())
