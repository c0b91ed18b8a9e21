#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. The start-up is timed
# on the release build as users get it (the app library exporting only what
# the host and the media module use); the code benchmarks need the build
# with tests, whose library keeps every symbol.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target Velquin velquin_media velquin-bare-label
./scripts/startup-bench.sh build/release/bin
cmake --preset dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -B build/bench
cmake --build build/bench --target velquin_benchmarks
exec ./build/bench/bin/velquin_benchmarks "$@"
