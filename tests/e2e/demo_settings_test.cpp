// The demo game's settings screen, played headless: S on the title opens it,
// the music slider is dragged and the effects slider wheeled, NAME asks for
// the player's name in the dialog, and BACK returns to the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_game.h"
#include "support/golden/golden_picture.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "golden";

// The title has faded in by frame 38. The music slider's knob starts at the
// right end (1000) at (598, 243) and is dragged to x 450; the effects slider
// takes two wheel steps down (100 each); NAME lies at (280, 400), BACK at
// (520, 400); the dialog is typed into and confirmed after its half second.
const char* const kSettings =
    "60 down 83\n61 up 83\n"
    "80 move 598 243\n82 down 1\n85 move 450 243\n88 up 1\n"
    "90 move 450 303\n91 wheel down\n92 wheel down\n"
    "100 click 280 400\n110 text たろう\n140 down 13\n141 up 13\n"
    "160 click 520 400\n";

TEST(DemoSettings, SlidersSetTheVolumesAndTheDialogTheName) {
    DemoGame demo;
    const DemoGame::Run run = demo.play(kSettings, {95, 130, 175}, 180, false);
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    EXPECT_EQ(run.process.exitCode, 0);
    auto var = [&run](const char* name) {
        auto it = run.vars.find(name);
        return it == run.vars.end() ? std::string("<absent>") : it->second;
    };
    // Knob centre 450: (450 - 12 - 290) * 1000 / 296.
    EXPECT_EQ(var("s.bgmvol"), "500");
    EXPECT_EQ(var("s.sevol"), "800");
    EXPECT_EQ(var("s.playername"), "たろう");
    expectGolden(run.shot(95), kGoldenDir, "demo_settings.png", "e2e/headless");
    expectGolden(run.shot(130), kGoldenDir, "demo_settings_name.png", "e2e/headless");
    // BACK: the title again, without the settings' sliders.
    expectGolden(run.shot(175), kGoldenDir, "demo_title_after_settings.png", "e2e/headless");
}

}  // namespace
}  // namespace vantrel::test
