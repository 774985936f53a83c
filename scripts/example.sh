#!/usr/bin/env bash
# Sets up the machine, builds Paginor and converts the bundled example invoice.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGINOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

mkdir -p out
rm -f out/invoice.ofd
./build/release/paginor -t examples/invoice/invoice.html -d examples/invoice/invoice.json \
    -o out/invoice.ofd -l out/invoice.log -c build/release/config.json
echo "example.sh: wrote $top/out/invoice.ofd (log: $top/out/invoice.log)"
