#!/usr/bin/env bash
# Rewrites the golden frame pictures of the layer and message scenario tests
# (tests/engine/golden/*.png) and of the text layout page
# (tests/text_layout/golden/*.png) from a run of the current build. Look at
# the changed pictures before committing them.
#   scripts/update-golden.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target test_engine --target vantrel --target test_text_layout
VANTREL_UPDATE_GOLDEN=1 build/bin/test_engine --gtest_filter='LayerScenario.*:MessageScenario.*'
VANTREL_UPDATE_GOLDEN=1 build/bin/test_text_layout --gtest_filter='TextPageGolden.*'
git status --short tests/engine/golden tests/text_layout/golden
