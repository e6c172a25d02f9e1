// The starter game as an author gets it: every scenario checks clean, and
// the game plays headless through every screen to its end with an empty
// log, showing the golden frames; later runs of the same copy remember the
// choice, the settings and the name, and load the slot the first run saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "starter_game.h"
#include "support/golden/golden_picture.h"
#include "support/process_runner.h"

namespace vantrel::test {
namespace {

const std::filesystem::path kGoldenDir =
    std::filesystem::path(VANTREL_SOURCE_DIR) / "tests" / "starter" / "golden";

std::string playScript() {
    return readFile(std::filesystem::path(VANTREL_SOURCE_DIR) / "tests" / "starter" /
                    "starter_play.txt");
}

// Moments of starter_play.txt where the engine waits for a click. The save
// screen's caption of slot 3 shows the clock time of the save, so that
// picture may differ in the few pixels of its digits. Right-clicked out of
// the save screen, the story shows the same picture as slot 3 loaded later:
// no caption or slider of the screen is left over it.
struct GoldenFrame {
    int frame;
    const char* golden;
    bool clockOnScreen;
};
constexpr GoldenFrame kGoldenFrames[] = {
    {290, "starter_settings.png", false},    // the sliders: music 500, text delay 40 ms
    {410, "starter_name.png", false},        // "Sam" typed into the name dialog
    {1330, "starter_save.png", true},        // ten slots, slot 3 with its new thumbnail
    {1400, "starter_loaded.png", false},     // back in the story by a right click
    {1720, "starter_backlog.png", false},    // the voiced page, with the name, in the backlog
    {2690, "starter_title_back.png", false}  // the title again, with the line for the hill
};

// The digits of a time take up to 12 characters of 16 pixels: at most about
// 1,200 of the 480,000 pixels.
constexpr double kClockShare = 0.997;

void expectFrame(const StarterGame::Run& run, const GoldenFrame& g) {
    if (g.clockOnScreen && !std::getenv("VANTREL_UPDATE_GOLDEN"))
        expectGolden(run.shot(g.frame), kGoldenDir, g.golden, "starter/headless", 1, kClockShare);
    else
        expectGolden(run.shot(g.frame), kGoldenDir, g.golden, "starter/headless");
}

// Quit ends the game shortly after frame 2708; the limit only stops a run
// that went astray (its picture is then written).
constexpr int kFrameLimit = 3000;

TEST(StarterCheck, EveryScenarioChecksClean) {
    StarterGame game;
    const ProcessResult check =
        runProcess({builtProgram("vantrel-script"), "check", game.folder().string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "");
}

TEST(StarterPlay, HeadlessPlayThroughEveryScreenToTheEnd) {
    StarterGame game;
    std::vector<int> shots{kFrameLimit};
    for (const GoldenFrame& g : kGoldenFrames) shots.push_back(g.frame);
    const StarterGame::Run run = game.play(playScript(), shots, kFrameLimit);
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;
    // The game logs at level 1: a clean play writes nothing.
    EXPECT_EQ(run.log, "");
    EXPECT_FALSE(std::filesystem::exists(run.shot(kFrameLimit))) << "the game did not end by Quit";
    for (const GoldenFrame& g : kGoldenFrames) expectFrame(run, g);

    // The sliders and the dialog set system variables, the choice a g.
    // variable; slot 3 has its thumbnail, F5 wrote the quick save.
    const std::map<std::string, std::string> expected{{"s.bgmvol", "500"},
                                                      {"s.textdelay", "40"},
                                                      {"s.sevol", "1000"},
                                                      {"s.playername", "Sam"},
                                                      {"g.route", "hill"}};
    for (const auto& [name, value] : expected) {
        auto it = run.vars.find(name);
        EXPECT_TRUE(it != run.vars.end() && it->second == value)
            << name << "=" << (it == run.vars.end() ? "(none)" : it->second);
    }
    const std::filesystem::path save = game.folder() / "save";
    for (const char* file : {"slot3.dat", "slot3.png", "quick.dat", "saveg.dat", "system.dat"})
        EXPECT_TRUE(std::filesystem::exists(save / file)) << file;

    // A fresh run: the title's Load screen, slot 3, and the game is back at
    // the voiced line where it was saved, with the settings of the first run.
    const StarterGame::Run again = game.play("150 click 400 337\n210 click 544 208\n", {330}, 400);
    EXPECT_EQ(again.log, "");
    expectGolden(again.shot(330), kGoldenDir, "starter_loaded.png", "starter/headless");
    EXPECT_EQ(again.vars.count("g.route") ? again.vars.at("g.route") : "", "hill");
    EXPECT_EQ(again.vars.count("s.textdelay") ? again.vars.at("s.textdelay") : "", "40");

    // Start again, and Esc cancels the name dialog: the story goes on with
    // the name given in the first run.
    const StarterGame::Run cancelled =
        game.play("150 click 400 297\n180 down 27\n181 up 27\n", {}, 240);
    EXPECT_EQ(cancelled.log, "");
    EXPECT_EQ(cancelled.vars.count("t.nameok") ? cancelled.vars.at("t.nameok") : "", "0");
    EXPECT_EQ(cancelled.vars.count("s.playername") ? cancelled.vars.at("s.playername") : "", "Sam");
}

}  // namespace
}  // namespace vantrel::test
