#!/usr/bin/env bash
# Configures and builds Vantrel.
#   scripts/build.sh [--sanitize] [--target NAME]...
# Normal builds go to build/, sanitizer builds (ASan + UBSan) to build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) dir=build-asan; cmake_args+=(-DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF) ;;
    --target) targets+=(--target "$2"); shift ;;
    *) echo "build.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# An include that reaches up a layer fails the build before anything compiles.
bash scripts/check-layers.sh

# Compiler results are shared between checkouts of the project: ccache sees
# paths relative to the checkout, so a fresh clone reuses what another built.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${generator[@]}" "${cmake_args[@]}" >/dev/null
else
  cmake -S . -B "$dir" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
