// The demo game's backlog, played headless: wheel up at the ruby page shows
// the voiced page before it, clicking its voiced lines plays the voice again,
// wheel up goes back to the first page, and wheel down past the newest page
// returns to the ruby page at the same click wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo_game.h"
#include "support/golden/golden_picture.h"
#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "golden";

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The clicks of demo_play.txt up to the ruby page (it waits from frame 669
// on), then the backlog: opened at 729, a page back at 809, forward at 849,
// left at 869; the game goes on with a click at 939.
const char* const kToRubyPage =
    "100 move 400 310\n110 click 400 310\n140 text たろう\n175 down 13\n176 up 13\n"
    "299 click 400 300\n465 click 400 300\n596 click 400 300\n";
const char* const kBacklog =
    "729 wheel up\n809 wheel up\n849 wheel down\n869 wheel down\n939 click 400 300\n";
// The first voiced line, as the backlog shows it.
const char* const kVoiceClick = "769 click 100 480\n";
constexpr int kVoiceFrame = 769;
constexpr int kFrameLimit = 969;

TEST(DemoPlay, BacklogShowsTheVoicedPageAndPlaysItsVoiceAgain) {
    DemoGame demo;
    demo.setDebugLevel(3);
    TempDir output;
    const fs::path withVoice = output.path() / "voice.wav", without = output.path() / "none.wav";
    const DemoGame::Run run =
        demo.play(std::string(kToRubyPage) + kVoiceClick + kBacklog, {719, 759, 829, 899},
                  kFrameLimit, false, {"-wavout", withVoice.string()});
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    EXPECT_EQ(run.process.exitCode, 0);
    // The voiced page, its name plate put away; then the first page.
    expectGolden(run.shot(759), kGoldenDir, "demo_backlog_voice.png", "e2e/headless");
    expectGolden(run.shot(829), kGoldenDir, "demo_backlog_first.png", "e2e/headless");
    // Back at the same click wait: the same picture as before the backlog.
    EXPECT_EQ(bytesOf(run.shot(899)), bytesOf(run.shot(719)));
    // The click at 939 ended that click wait: the page with font changes.
    EXPECT_NE(run.log.find("print data=\"「文字だって、\""), std::string::npos);

    // Without the click on the voice the sound is the same up to that frame
    // and differs from there on: the voice played again.
    const DemoGame::Run quiet = demo.play(std::string(kToRubyPage) + kBacklog, {}, kFrameLimit,
                                          false, {"-wavout", without.string()});
    ASSERT_EQ(quiet.process.exitCode, 0) << quiet.process.output;
    const std::string a = bytesOf(withVoice), b = bytesOf(without);
    ASSERT_EQ(a.size(), b.size());
    size_t first = 44;
    while (first < a.size() && a[first] == b[first]) ++first;
    ASSERT_LT(first, a.size()) << "the voice did not play again";
    const double ms = double(first - 44) / 4 / 44.1;
    const double clickMs = (kVoiceFrame - 1) * 1000.0 / 60;
    EXPECT_GT(ms, clickMs - 20);
    EXPECT_LT(ms, clickMs + 100);
}

}  // namespace
}  // namespace vantrel::test
