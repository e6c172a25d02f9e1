#!/usr/bin/env bash
# Rewrites the golden frame pictures from a run of the current build:
#  - the layer and message scenario tests (tests/engine/golden/*.png),
#  - the text layout page (tests/text_layout/golden/*.png),
#  - the demo game played headless with tests/e2e/demo_play.txt
#    (tests/e2e/golden/*.png), the starter game played with
#    tests/starter/starter_play.txt (tests/starter/golden/*.png), and the README's screenshot
#    (docs/images/demo.png, a copy of the demo's hill scene).
# Only the software back end writes golden pictures; the OpenGL window test
# compares with them. Look at the changed pictures before committing them
# (git diff --stat, an image viewer).
#   scripts/update-golden.sh
# When the demo's timing changes, the frame numbers in tests/e2e/demo_play.txt
# and tests/e2e/demo_play_test.cpp must follow: every click and every golden
# frame lies where the engine waits for a click with everything still.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target test_engine --target vantrel --target test_text_layout --target test_e2e --target test_starter
VANTREL_UPDATE_GOLDEN=1 build/bin/test_engine --gtest_filter='LayerScenario.*:MessageScenario.*'
VANTREL_UPDATE_GOLDEN=1 build/bin/test_text_layout --gtest_filter='TextPageGolden.*'
VANTREL_UPDATE_GOLDEN=1 build/bin/test_e2e --gtest_filter='DemoPlay.*:DemoSettings.*'
VANTREL_UPDATE_GOLDEN=1 build/bin/test_starter --gtest_filter='StarterPlay.*'
mkdir -p docs/images
cp tests/e2e/golden/demo_hill.png docs/images/demo.png
git status --short tests/engine/golden tests/text_layout/golden tests/e2e/golden tests/starter/golden docs/images
