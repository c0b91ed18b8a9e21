#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a given time (seconds, default 180),
# one after another, starting from its corpus in tools/fuzz/corpus/<name>/.
# New inputs go to build/fuzz/corpus/<name>/; a crash leaves its input in
# build/fuzz/crashes/ and fails the script. With 0 seconds every target only
# replays its stored corpus, all targets at once (the test command does this).
#   scripts/fuzz.sh [seconds] [target...]      e.g. scripts/fuzz.sh 60 sse json
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target with a corpus folder.
  targets=($(ls tools/fuzz/corpus))
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build/fuzz/crashes
if [ "$seconds" = 0 ]; then
  pids=()
  for name in "${targets[@]}"; do
    # -runs=0 runs every stored input once and stops.
    build/fuzz/bin/${name}_fuzz -runs=0 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/crashes/${name}- "tools/fuzz/corpus/$name" \
      >"build/fuzz/replay-$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  failed=0
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
      echo "== ${entry#*:}: a stored input fails"; cat "build/fuzz/replay-${entry#*:}.log"; failed=1
    else
      echo "== ${entry#*:}: corpus replayed"
    fi
  done
  exit $failed
fi
for name in "${targets[@]}"; do
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "== $name: ${seconds}s"
  # The corpus replays first: a stored reproducer keeps failing until mended.
  build/fuzz/bin/${name}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/${name}- \
    "$work" "tools/fuzz/corpus/$name"
done
