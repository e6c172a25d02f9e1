// The demo game's settings screen, played headless: SETTINGS on the title
// opens it, the music slider is dragged and the effects slider wheeled, FULL
// is pressed twice, NAME
// asks for the player's name in the dialog, and BACK returns to the title.
// The music's level in the mixed output (-wavout) follows the music slider.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "demo_game.h"
#include "support/golden/golden_picture.h"
#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "golden";

// The title has faded in by frame 38; SETTINGS lies at (400, 434). The music
// slider's knob starts at the right end (1000) at (598, 160) and is dragged
// to x 450; the effects slider takes two wheel steps down (100 each); FULL
// (450, 382) switches to full screen and back, which a headless run takes
// without a word; NAME
// lies at (280, 468), BACK at (520, 468); the dialog is typed into and
// confirmed after its half second.
const char* const kOpen = "60 click 400 434\n";
const char* const kDrag = "80 move 598 160\n82 down 1\n85 move 450 160\n88 up 1\n";
const char* const kRest =
    "90 move 450 216\n91 wheel down\n92 wheel down\n94 click 450 382\n97 click 450 382\n"
    "100 click 280 468\n110 text たろう\n140 down 13\n141 up 13\n"
    "160 click 520 468\n";

// Root mean square of the mixed output (16-bit stereo at 44.1 kHz) between
// two frames of the run.
double levelBetween(const std::string& wave, int firstFrame, int lastFrame) {
    const size_t from = size_t(firstFrame) * 44100 / 60, to = size_t(lastFrame) * 44100 / 60;
    double sum = 0;
    size_t count = 0;
    for (size_t i = from; i < to && 44 + 4 * i + 1 < wave.size(); ++i, ++count) {
        const size_t at = 44 + 4 * i;
        const double v = int16_t(uint16_t(uint8_t(wave[at]) | uint8_t(wave[at + 1]) << 8));
        sum += v * v;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

TEST(DemoSettings, SlidersSetTheVolumesAndTheDialogTheName) {
    DemoGame demo;
    TempDir output;
    const fs::path dragged = output.path() / "dragged.wav", kept = output.path() / "kept.wav";
    const DemoGame::Run run = demo.play(std::string(kOpen) + kDrag + kRest, {95, 130, 175}, 180,
                                        false, {"-wavout", dragged.string()});
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.log, "");
    auto var = [&run](const char* name) {
        auto it = run.vars.find(name);
        return it == run.vars.end() ? std::string("<absent>") : it->second;
    };
    // Knob centre 450: (450 - 12 - 290) * 1000 / 296.
    EXPECT_EQ(var("s.bgmvol"), "500");
    EXPECT_EQ(var("s.sevol"), "800");
    EXPECT_EQ(var("s.playername"), "たろう");
    expectGolden(run.shot(95), kGoldenDir, "demo_settings_dragged.png", "e2e/headless");
    expectGolden(run.shot(130), kGoldenDir, "demo_settings_name.png", "e2e/headless");
    // BACK: the title again, without the settings' sliders.
    expectGolden(run.shot(175), kGoldenDir, "demo_title_after_settings.png", "e2e/headless");

    // The same run without the drag: the music plays at full volume. Up to
    // the drag both runs sound alike; after it the dragged run's music is
    // quieter (the clicks and the effects' wheel are the same in both).
    DemoGame fresh;
    const DemoGame::Run whole =
        fresh.play(std::string(kOpen) + kRest, {}, 180, false, {"-wavout", kept.string()});
    ASSERT_EQ(whole.process.exitCode, 0) << whole.process.output;
    const std::string a = readFile(dragged), b = readFile(kept);
    const double before = levelBetween(a, 40, 78), beforeKept = levelBetween(b, 40, 78);
    ASSERT_GT(beforeKept, 100.0) << "no music before the drag";
    EXPECT_NEAR(before / beforeKept, 1.0, 0.02);
    const double after = levelBetween(a, 95, 175), afterKept = levelBetween(b, 95, 175);
    ASSERT_GT(afterKept, 100.0);
    EXPECT_LT(after / afterKept, 0.75) << after << " against " << afterKept;
    EXPECT_GT(after / afterKept, 0.1) << after << " against " << afterKept;
}

}  // namespace
}  // namespace vantrel::test
