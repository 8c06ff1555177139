#!/usr/bin/env bash
# Installs what is missing, builds, and starts TarvikX.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The program as users run it: no sanitizers, no tests, in a folder of its own (the tests'
# sanitized build is build/).
export TARVIK_BUILD_DIR=${TARVIK_BUILD_DIR:-$top/build-run} TARVIK_SANITIZE=OFF TARVIK_TESTS=OFF
"$top/scripts/setup-deps.sh"
"$top/scripts/build.sh" --target tarvikx
exec "$TARVIK_BUILD_DIR/src/app/tarvikx" "$@"
