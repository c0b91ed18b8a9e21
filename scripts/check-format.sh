#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the checked-in .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
# In batches on every core: one process for all files takes some 16 s.
git ls-files -z '*.cpp' '*.h' '*.cc' '*.hh' | xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run --Werror
