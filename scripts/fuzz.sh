#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs them.
#   scripts/fuzz.sh                  every target for 600 seconds, one after another
#   scripts/fuzz.sh TARGET [SECONDS] one target (a folder name under fuzz/)
#   scripts/fuzz.sh all SECONDS      every target for SECONDS each
# FUZZ_TIMEOUT=N sets the per-input time-out (10 s); raise it on a machine
# busy with other work, where a slow input is the machine, not the target.
# Each run starts from the seed corpus and keeps what it finds in
# build-fuzz/corpus/<target>/; crashes land in build-fuzz/findings/<target>/.
# A fixed crasher belongs in fuzz/regressions/<target>/, which the normal
# tests replay.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-all}"
seconds="${2:-600}"

if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz.sh: installing clang and its libFuzzer runtime" >&2
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y clang libclang-rt-14-dev >/dev/null
fi

targets=()
if [ "$target" = "all" ]; then
  for dir in fuzz/*/; do
    name="$(basename "$dir")"
    case "$name" in support|regressions) continue ;; esac
    ls "$dir"*.cpp >/dev/null 2>&1 && targets+=("$name")
  done
else
  [ -d "fuzz/$target" ] || { echo "fuzz.sh: no target fuzz/$target" >&2; exit 2; }
  targets=("$target")
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
else
  cmake -S . -B build-fuzz >/dev/null
fi
build_targets=()
for name in "${targets[@]}"; do build_targets+=(--target "fuzz_$name"); done
cmake --build build-fuzz -j"$(nproc)" "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The same suppressions as the sanitizer tests: leaks inside system libraries
# (fontconfig keeps its configuration) are not the engine's.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
status=0
for name in "${targets[@]}"; do
  work="$PWD/build-fuzz/corpus/$name"
  findings="build-fuzz/findings/$name"
  mkdir -p "$work" "$findings"
  # Inputs up to 64 KiB, or as long as the longest seed (".rft" indexes are large).
  max_len=65536
  for seed in "fuzz/$name/corpus"/*; do
    size=$(stat -c %s "$seed")
    [ "$size" -gt "$max_len" ] && max_len=$size
  done
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout="${FUZZ_TIMEOUT:-10}"
           -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$PWD/$findings/")
  [ -f "fuzz/$name/$name.dict" ] && options+=(-dict="$PWD/fuzz/$name/$name.dict")
  seeds=("$PWD/fuzz/$name/corpus")
  [ -d "fuzz/regressions/$name" ] && seeds+=("$PWD/fuzz/regressions/$name")
  echo "== $name: $seconds s" >&2
  set +e
  "build-fuzz/bin/fuzz_$name" "${options[@]}" "$work" "${seeds[@]}" 2>&1 |
    tee "build-fuzz/findings/$name.log" |
    grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::number_of_executed_units|ERROR|SUMMARY|Test unit written"
  rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" -ne 0 ]; then status=1; echo "== $name: FINDING (see build-fuzz/findings/$name/)" >&2; fi
done
exit $status
