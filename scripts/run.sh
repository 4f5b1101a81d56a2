#!/usr/bin/env bash
# Installs what is missing, builds everything and says where the artefacts are.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)"

echo
echo "Built into build/release:"
find build/release -maxdepth 3 \( -name 'libgravlow*.a' -o -name 'gravlow_*_tests' -o -name 'bench_*' \) -type f | sort
