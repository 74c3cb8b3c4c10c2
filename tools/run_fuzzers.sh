#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for SECONDS seconds each, one
# after the other, on a corpus kept in BUILD_DIR/fuzz-corpus/<target> that is
# seeded from fuzz/corpus. Findings go to BUILD_DIR/fuzz-artifacts.
#
#   tools/run_fuzzers.sh [--smoke] BUILD_DIR SECONDS
#
# --smoke: when the targets are not built, exit 77 (skipped) instead of
# failing, unless the environment variable CI is set.
set -euo pipefail

smoke=0
if [[ "${1:-}" == "--smoke" ]]; then
  smoke=1
  shift
fi
if [[ $# -ne 2 || ! "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [--smoke] BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir=$1
seconds=$2
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=(fuzz_decode_parse fuzz_cell_readers fuzz_workbench fuzz_opinions fuzz_update_panel)

for target in "${targets[@]}"; do
  if [[ ! -x "$build_dir/$target" ]]; then
    echo "run_fuzzers: $build_dir/$target is not built (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
    if [[ $smoke -eq 1 && -z "${CI:-}" ]]; then
      echo "run_fuzzers: skipped"
      exit 77
    fi
    exit 1
  fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  corpus="$build_dir/fuzz-corpus/$target"
  mkdir -p "$corpus"
  for seed in "$source_dir"/fuzz/corpus/*; do
    if [[ -f "$seed" && ! -e "$corpus/$(basename "$seed")" ]]; then
      cp "$seed" "$corpus/"
    fi
  done
  echo "run_fuzzers: $target for ${seconds}s"
  # A finding must fail the run: libFuzzer's own exit code for one (77) is
  # the code by which ctest marks a test skipped.
  "$build_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -error_exitcode=1 -timeout_exitcode=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus"
done
echo "run_fuzzers: no findings"
