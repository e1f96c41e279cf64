#!/usr/bin/env bash
# Installs what the build needs, builds, sets up a small demo bank in
# ./demo-data and runs the main job on it: the interest every account has
# accrued as of the process date.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
rm -rf demo-data
mkdir -p demo-data
build/tools/varq-host setup --root demo-data --demo --accounts "${DEMO_ACCOUNTS:-200}"
build/tools/varq-host accrual --root demo-data --date "${DEMO_DATE:-20261231}"
