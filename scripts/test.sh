#!/usr/bin/env bash
# Installs what is needed, builds Vantrel and runs every test.
#   scripts/test.sh             normal build (build/)
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
# Window tests need an X display: the tests always run under their own Xvfb
# screen of 1024x768 so that results do not depend on the desktop at hand.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
dir=build
build_args=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  build_args+=(--sanitize)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
bash scripts/build.sh "${build_args[@]}"

# Window runs open an audio device: SDL's dummy driver consumes the samples in
# real time on machines without a sound card.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
