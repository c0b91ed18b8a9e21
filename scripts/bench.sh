#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -B build/bench
cmake --build build/bench --target velquin_benchmarks Velquin velquin-bare-label
./scripts/startup-bench.sh build/bench/bin
exec ./build/bench/bin/velquin_benchmarks "$@"
