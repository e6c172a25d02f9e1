#!/usr/bin/env bash
# Rewrites the golden frame pictures of the layer scenario tests
# (tests/engine/golden/*.png) from a run of the current build. Look at the
# changed pictures before committing them.
#   scripts/update-golden.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target test_engine --target vantrel
VANTREL_UPDATE_GOLDEN=1 build/bin/test_engine --gtest_filter='LayerScenario.*'
git status --short tests/engine/golden
