#!/usr/bin/env bash
# Sets up the machine, builds Paginor and converts the bundled example.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGINOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
echo "example.sh: built build/release/paginor (the conversion job is not wired in yet)"
