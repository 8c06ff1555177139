#!/usr/bin/env bash
# Installs what is missing, builds, and starts TarvikX.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
"$top/scripts/build.sh" --target tarvikx
exec "${TARVIK_BUILD_DIR:-$top/build}/src/app/tarvikx" "$@"
