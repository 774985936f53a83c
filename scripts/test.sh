#!/usr/bin/env bash
# Sets up the machine, builds Paginor with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the threaded
# parts with ThreadSanitizer and runs their tests again; then builds the
# release binary and runs its smoke test (the allocator check, the invoice
# and a 100-page report); then runs every fuzz target for a short while.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/setup.sh

# The workplace folder with the OFD schemas and ofd-check lies beside the
# clone; in a git worktree, beside the main checkout. Tests skip without it.
if [ -z "${PAGINOR_SHARED_DIR:-}" ]; then
  for candidate in "$top/../shared" \
                   "$(git -C "$top" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)/../../shared"; do
    if [ -f "$candidate/tools/ofd-check" ]; then
      export PAGINOR_SHARED_DIR=$(cd "$candidate" && pwd)
      break
    fi
  done
fi
[ -n "${PAGINOR_SHARED_DIR:-}" ] || echo "test.sh: no ../shared folder: package schema checks will be skipped"

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DPAGINOR_SANITIZE=address,undefined -DPAGINOR_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

# The threads (log writer, resource loader) once more under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAGINOR_SANITIZE=thread >/dev/null
cmake --build build/tsan -j "$jobs" --target threaded_tests
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600 -L threads
# The release binary as users run it, with its own allocator (the test builds
# keep the sanitizers' one): the allocator's check passes, the example invoice
# and a 100-page report convert, also under a limit of 1 GB on address space
# (ulimit -v), and both packages pass the package check.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGINOR_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"
timeout 120 ./build/release/allocator_check
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
python3 -c 'import json,sys; json.dump({"title": "年度报告 Annual report", "paragraphs": ["第%d段 本年度营业收入较上年同期增长, net revenue grew in every region, 主要得益于新产品线的推出。" % i for i in range(2600)]}, sys.stdout, ensure_ascii=False)' >"$check/report.json"
./build/release/paginor -t examples/invoice/invoice.html -d examples/invoice/invoice.json \
    -o "$check/invoice.ofd" -l "$check/invoice.log" -c build/release/config.json
./build/release/paginor -t bench/templates/paragraphs.html -d "$check/report.json" \
    -o "$check/report.ofd" -l "$check/report.log" -c build/release/config.json
(
  ulimit -v $((1024 * 1024))
  ./build/release/paginor -t examples/invoice/invoice.html -d examples/invoice/invoice.json \
      -o "$check/invoice-1g.ofd" -l "$check/invoice-1g.log" -c build/release/config.json
  ./build/release/paginor -t bench/templates/paragraphs.html -d "$check/report.json" \
      -o "$check/report-1g.ofd" -l "$check/report-1g.log" -c build/release/config.json
)
if [ -n "${PAGINOR_SHARED_DIR:-}" ]; then
  for package in invoice report invoice-1g report-1g; do
    "$PAGINOR_SHARED_DIR/tools/ofd-check" "$check/$package.ofd" >/dev/null
  done
fi
# Memory running out at several limits on address space, through the
# end-to-end tables: the sanitizer build cannot take such a limit, so these
# rows run the release binary.
PAGINOR_PLAIN_BINARY="$top/build/release/paginor" \
    ./build/test/tests/e2e/e2e_tests --gtest_filter='*OutOfMemory*'

# Every fuzz target for a short while on its seed corpus (clang, libFuzzer).
# A fixed seed keeps the run the same from one test run to the next.
PAGINOR_FUZZ_SEED=${PAGINOR_FUZZ_SEED:-1} ./scripts/fuzz.sh "${PAGINOR_FUZZ_SECONDS:-30}"
echo "test.sh: all tests passed"
