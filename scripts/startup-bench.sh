#!/usr/bin/env bash
# Start-up of the client against a bare Qt Widgets program showing one
# 1280 x 720 label: time from exec to the first drawn frame (both end right
# after it) and peak resident memory, median of N runs, and the ratios.
#   scripts/startup-bench.sh <bin-dir> [runs]
set -euo pipefail
bin="${1:?bin dir}"
runs="${2:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" VELQUIN_QUIT_AFTER_FIRST_FRAME=1
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"

measure() { # program -> "seconds kilobytes" per run, on stdout
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %M" -o "$work/t" "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
        cat "$work/t"
    done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure "$bin/Velquin" >"$work/client"
measure "$bin/velquin-bare-label" >"$work/bare"
ct=$(cut -d' ' -f1 "$work/client" | median); cm=$(cut -d' ' -f2 "$work/client" | median)
bt=$(cut -d' ' -f1 "$work/bare" | median); bm=$(cut -d' ' -f2 "$work/bare" | median)
awk -v ct="$ct" -v cm="$cm" -v bt="$bt" -v bm="$bm" -v n="$runs" 'BEGIN {
    printf "start-up to first frame (median of %d)\n", n
    printf "  Velquin            %6.3f s  %7.1f MB peak RSS\n", ct, cm / 1024
    printf "  bare Qt label      %6.3f s  %7.1f MB peak RSS\n", bt, bm / 1024
    printf "  ratio              %6.2fx    %7.2fx   (goal: time <= 2x; client < 80 MB)\n", ct / bt, cm / bm
}'
