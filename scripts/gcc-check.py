#!/usr/bin/env python3
"""Compiles every unit of a build folder's compile_commands.json for its diagnostics only
(-fsyntax-only), warnings as errors, and prints what the compiler refused. Warnings that come
only from code generation (the optimiser's) are not among them.

    scripts/gcc-check.py <build dir> <jobs>

Exits 1 when any unit fails, or when there is none to compile. Each command runs through
ccache when there is one: ccache keeps a syntax-only run's diagnostics, so a unit unchanged
since the last check costs nothing.
"""
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys


def syntax_only(command):
    """The compile command without its object output, for the compiler's diagnostics alone."""
    args = shlex.split(command)
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            out.append(arg)
    return out + ["-fsyntax-only", "-Werror"]


def main():
    build, jobs = sys.argv[1], int(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json")) as f:
        units = json.load(f)
    launcher = [shutil.which("ccache")] if shutil.which("ccache") else []
    # rcc's output is the bundled files as byte arrays: nothing of ours to check, and the
    # largest units of the build.
    units = [u for u in units if "/.rcc/" not in u["file"]]
    if not units:
        # Nothing compiled is nothing checked: a folder configured without the program's
        # sources, or not configured at all, is no pass.
        print(f"gcc checked no unit: {os.path.join(build, 'compile_commands.json')} lists none")
        return 1

    def check(unit):
        result = subprocess.run(launcher + syntax_only(unit["command"]), cwd=unit["directory"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return unit["file"], result.returncode, result.stdout

    refused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
        for source, status, output in pool.map(check, units):
            if status != 0:
                refused += 1
                print(f"{os.path.relpath(source)}: refused (exit {status})")
                sys.stdout.write(output)
    # What was checked, and no more: warnings gcc gives only while it generates code (those
    # of its optimiser, such as -Warray-bounds or -Wmaybe-uninitialized at -O2) need a full
    # compile, which would take the pass several times as long.
    print(f"{len(units) - refused} of {len(units)} units pass gcc's checks without a warning"
          " (syntax and semantics only: no code generated, so no optimiser warnings)")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
