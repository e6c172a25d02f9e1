// The demo game played through every screen by the built engine with the
// input script demo_play.txt: headless through the software back end (frame
// pictures equal to the golden ones byte for byte), then fresh runs of the
// same copy that load slot 3, the quick save and the auto-save; and in a
// window through OpenGL (within the renderer tolerance of the same golden
// pictures).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "demo_game.h"
#include "support/golden/golden_picture.h"
#include "support/renderer_tolerance.h"
#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

const std::filesystem::path kGoldenDir =
    std::filesystem::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "golden";

// Moments of the play where the engine waits for a click. Steady frames show
// a still screen (the title's small mark drifts, but too little to matter);
// the lit link pulses for as long as the cursor is on it and the fireflies
// fly, so those pictures depend on the moment the frame is drawn and only
// the headless run, whose clock is exact, compares them. The save and load
// screens show the clock time of the save under slot 3.
struct GoldenFrame {
    int frame;
    const char* golden;
    bool steady;
    bool clockOnScreen = false;
};
constexpr GoldenFrame kGoldenFrames[] = {
    {105, "demo_title.png", true},              // START lit under the cursor
    {170, "demo_name_dialog.png", true},        // the name typed into the dialog
    {720, "demo_ruby.png", true},               // ruby and the player's name
    {765, "demo_backlog_voice.png", true},      // the voiced page in the backlog
    {1100, "demo_fonts.png", true},             // size, colour, face and style changes
    {1570, "demo_choice.png", true},            // the two links
    {1585, "demo_choice_lit.png", false},       // the first link lit, pulsing
    {1700, "demo_hill.png", true},              // the page of the quick save
    {1990, "demo_fireflies.png", false},        // the movie layer over the evening
    {2090, "demo_evening_hill.png", true},      // the evening, the hill route's line
    {2150, "demo_rclick_menu.png", true},       // the right-click menu
    {2210, "demo_save.png", true},              // ten empty slots
    {2280, "demo_save_slot3.png", true, true},  // slot 3 with its thumbnail
    {2400, "demo_evening_hill.png", true},      // the story again, as it was
    {2660, "demo_end.png", true},               // the last page, centred
    {2790, "demo_back_to_title.png", true},     // the title greeting the climber
    {2870, "demo_settings.png", true},          // music at half, effects lower
    {2970, "demo_load_slot3.png", true, true},  // the load screen with slot 3
    {3050, "demo_title_exit_lit.png", true},    // EXIT lit
};

// The script clicks EXIT; the game fades out and ends at frame 3080. The
// limit only stops a run that went astray.
constexpr int kFrameLimit = 3200;

// The digits of a time take up to 12 characters of 16 pixels: at most about
// 1,200 of the 480,000 pixels.
constexpr double kClockShare = 0.997;

std::vector<int> shotFrames() {
    std::vector<int> frames;
    for (const GoldenFrame& g : kGoldenFrames) frames.push_back(g.frame);
    frames.push_back(kFrameLimit);  // written only if the game had not ended by then
    return frames;
}

void expectHeadlessGolden(const DemoGame::Run& run, const GoldenFrame& g) {
    if (g.clockOnScreen && !std::getenv("VANTREL_UPDATE_GOLDEN"))
        expectGolden(run.shot(g.frame), kGoldenDir, g.golden, "e2e/headless", 1, kClockShare);
    else
        expectGolden(run.shot(g.frame), kGoldenDir, g.golden, "e2e/headless");
}

std::string varOf(const DemoGame::Run& run, const std::string& name) {
    auto it = run.vars.find(name);
    return it == run.vars.end() ? "(none)" : it->second;
}

// What a clean play leaves in the variable store: besides the engine's own
// s. variables and the t. variables of the screens only the story's choice
// in `route` and `g.route` (a $ expression naming a missing variable would
// have created one): the loop counter `t.hops` after three hops, the name
// typed into the dialog, the settings' volumes; the story's message layer
// current, no click that cut text short, no text that overflowed its layer,
// and no mode left on.
void expectCleanVariables(const DemoGame::Run& run, const std::string& route) {
    ASSERT_FALSE(run.vars.empty()) << "no -dumpvars output";
    for (const auto& [name, value] : run.vars) {
        if (name != "route" && name != "g.route" && name.rfind("t.", 0) != 0) {
            EXPECT_EQ(name.rfind("s.", 0), 0u) << name << "=" << value;
        }
    }
    EXPECT_EQ(run.vars.count("s.clickskip"), 0u);
    EXPECT_EQ(run.vars.count("s.overflowed"), 0u);
    const std::map<std::string, std::string> expected{{"route", route},
                                                      {"g.route", route},
                                                      {"t.hops", "3"},
                                                      {"t.titleshown", "1"},
                                                      {"s.playername", "たろう"},
                                                      {"s.bgmvol", "500"},
                                                      {"s.sevol", "800"},
                                                      {"s.textdelay", "28"},
                                                      {"s.current_message_layer", "msg"},
                                                      {"s.status.automode", "0"},
                                                      {"s.status.commandskip", "0"},
                                                      {"s.status.controlskip", "0"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(varOf(run, name), value) << name;
}

void expectFinished(const DemoGame::Run& run) {
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;
    // The demo logs at level 1: a clean play writes no line at all.
    EXPECT_EQ(run.log, "");
    EXPECT_FALSE(std::filesystem::exists(run.shot(kFrameLimit))) << "the game did not end by EXIT";
}

// The game's sound as -wavout wrote it: music from the title's fade-in to the
// end, so no second of the run is silent.
void expectSoundThroughout(const std::filesystem::path& wave) {
    const std::string bytes = readFile(wave);
    ASSERT_GT(bytes.size(), 44u);
    const size_t frames = (bytes.size() - 44) / 4;
    constexpr size_t kSecond = 44100;
    ASSERT_GT(frames, 10 * kSecond);
    for (size_t start = kSecond; start + kSecond <= frames; start += kSecond) {
        double sum = 0;
        for (size_t i = start; i < start + kSecond; ++i) {
            const size_t at = 44 + 4 * i;
            const double v = int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
            sum += v * v;
        }
        EXPECT_GT(std::sqrt(sum / kSecond) / 32768, 0.01) << "silent second " << start / kSecond;
    }
}

TEST(DemoPlay, HeadlessPlayThroughEveryScreenMatchesTheGoldenFramesAndLoadsAgain) {
    DemoGame demo;
    const DemoGame::Run run = demo.play(demoPlayScript(), shotFrames(), kFrameLimit, false);
    expectFinished(run);
    expectCleanVariables(run, "hill");
    for (const GoldenFrame& g : kGoldenFrames) expectHeadlessGolden(run, g);
    // Slot 3 with its thumbnail, the quick save of F5, the g. and s. files.
    const std::filesystem::path save = demo.folder() / "save";
    for (const char* file : {"slot3.dat", "slot3.png", "quick.dat", "saveg.dat", "system.dat"})
        EXPECT_TRUE(std::filesystem::exists(save / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(save / "autosave.dat"));

    // A fresh run of the same copy: the title greets the climber, LOAD and
    // slot 3 bring back the evening exactly as it was saved; F9 goes back to
    // the quick save. The run ends in the story, as if the window were
    // closed: the auto-save is written.
    const DemoGame::Run again =
        demo.play("100 click 400 372\n160 click 544 218\n330 down 120\n331 up 120\n",
                  {90, 300, 420}, 480, false);
    ASSERT_FALSE(again.process.timedOut) << again.process.output;
    EXPECT_EQ(again.log, "");
    expectGolden(again.shot(90), kGoldenDir, "demo_title_welcome_back.png", "e2e/headless");
    expectGolden(again.shot(300), kGoldenDir, "demo_evening_hill.png", "e2e/headless");
    expectGolden(again.shot(420), kGoldenDir, "demo_hill.png", "e2e/headless");
    EXPECT_EQ(varOf(again, "g.route"), "hill");
    EXPECT_EQ(varOf(again, "s.playername"), "たろう");
    EXPECT_TRUE(std::filesystem::exists(save / "autosave.dat"));

    // A third run: the load screen offers the auto-save, which goes on at the
    // page where the second run was closed.
    const DemoGame::Run third =
        demo.play("100 click 400 372\n160 click 150 100\n", {300}, 340, false);
    ASSERT_FALSE(third.process.timedOut) << third.process.output;
    EXPECT_EQ(third.log, "");
    expectGolden(third.shot(300), kGoldenDir, "demo_hill.png", "e2e/headless");
}

TEST(DemoPlay, HeadlessPlayDownToTheRiverTakesTheOtherBranch) {
    DemoGame demo;
    demo.setDebugLevel(3);
    std::string script = demoPlayScript();
    for (size_t at = script.find(" 200 484"); at != std::string::npos;
         at = script.find(" 200 484", at))
        script.replace(at, 8, " 200 521");
    TempDir output;
    const std::filesystem::path wave = output.path() / "sound.wav";
    const DemoGame::Run run = demo.play(script, {}, kFrameLimit, false, {"-wavout", wave.string()});
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    EXPECT_EQ(run.process.exitCode, 0);
    expectSoundThroughout(wave);
    expectCleanVariables(run, "river");
    const std::string& log = run.log;
    auto at = [&log](const std::string& text) { return log.find(text); };
    // The link jumped to the river, which keeps "river" as the route; the
    // evening says the river's line.
    EXPECT_NE(at("var data=\"river\" name=\"route\""), std::string::npos);
    EXPECT_NE(at("「川面に映る夕日も、きれいでしょ？」"), std::string::npos);
    EXPECT_EQ(at("data=\"hill\""), std::string::npos);
    EXPECT_EQ(at("「丘の上から見る夕日、最高でしょ？」"), std::string::npos);
    // Three hops: the loop ran its body three times.
    size_t hops = 0;
    for (size_t p = at("param=\"top\" sync=\"1\" to=\"52\""); p != std::string::npos;
         p = log.find("param=\"top\" sync=\"1\" to=\"52\"", p + 1))
        ++hops;
    EXPECT_EQ(hops, 3u);
    // Back on the title screen, EXIT ended the game.
    const size_t ending = at("おしまい");
    ASSERT_NE(ending, std::string::npos);
    EXPECT_NE(log.find("title.iet(", ending), std::string::npos);
    EXPECT_NE(log.find(": exit", ending), std::string::npos);
}

// A right click on the settings screen opened from the right-click menu goes
// back to the story as the menu's BACK does: the sliders and the screen go
// with it, and the story looks as it did before the menu opened.
TEST(DemoPlay, RightClickOutOfTheSettingsScreenLeavesNothingOverTheStory) {
    DemoGame demo;
    std::string script = demoPlayScript();
    script.erase(script.find("2161 click"));
    script +=
        "2161 click 400 306\n"  // SETTINGS in the right-click menu
        "2223 rclick 400 300\n";
    const DemoGame::Run run = demo.play(script, {2200, 2290}, 2300, false);
    ASSERT_FALSE(run.process.timedOut) << run.process.output;
    expectGolden(run.shot(2200), kGoldenDir, "demo_settings_from_menu.png", "e2e/headless");
    expectGolden(run.shot(2290), kGoldenDir, "demo_evening_hill.png", "e2e/headless");
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.log, "");  // the demo logs at level 1: nothing
}

// The demo played twice with different environments, each run in its own
// copy of the game (the settings and slots of one run would change the
// other) at log level 3, writing the pictures of every `step`-th frame but
// those of the save and load screens after the save, which show the clock
// time of the save (it may differ between the two runs by a minute). The
// two runs show the same pictures and keep the same variables but for the
// folders of the two copies.
struct TwoPlays {
    TwoPlays(int step, const std::map<std::string, std::string>& firstEnvironment,
             const std::map<std::string, std::string>& secondEnvironment) {
        std::vector<int> frames;
        for (int f = 1; f <= 3079; f += step)
            if ((f < 2224 || f > 2290) && (f < 2920 || f > 2985)) frames.push_back(f);
        demo.setDebugLevel(3);
        other.setDebugLevel(3);
        first = demo.play(demoPlayScript(), frames, kFrameLimit, false, {}, firstEnvironment);
        second = other.play(demoPlayScript(), frames, kFrameLimit, false, {}, secondEnvironment);
        EXPECT_FALSE(first.process.timedOut || second.process.timedOut);
        int differing = 0;
        for (int f : frames) {
            const std::string a = readFile(first.shot(f)), b = readFile(second.shot(f));
            EXPECT_FALSE(a.empty()) << "no picture of frame " << f;
            if (a != b && ++differing <= 5) ADD_FAILURE() << "frame " << f << " differs";
        }
        EXPECT_EQ(differing, 0);
        auto withoutFolders = [](std::map<std::string, std::string> vars) {
            vars.erase("s.datapath");
            vars.erase("s.savepath");
            return vars;
        };
        EXPECT_EQ(withoutFolders(first.vars), withoutFolders(second.vars));
    }
    DemoGame demo, other;
    DemoGame::Run first, second;
};

// Frames in which nothing visible changed are not composed again: the whole
// play gives the same pictures, frame for frame, as a run that composes every
// frame, and a good part of its frames (the click waits) were not composed.
// Each run plays its own copy of the game (the settings and slots of one run
// would change the other) and writes its own pictures. The save and load
// screens after the save show the clock time of the save, which may differ
// between the two runs by a minute: their frames are left out.
TEST(DemoPlay, SkippingUnchangedFramesChangesNoPicture) {
    TwoPlays plays(3, {}, {{"VANTREL_COMPOSE_EVERY_FRAME", "1"}});
    const DemoGame::Run &skipping = plays.first, &every = plays.second;
    // "graphics: C frames composed, S unchanged frames not composed again"
    auto counts = [](const std::string& log) {
        const size_t at = log.find("frames composed, ");
        if (at == std::string::npos) return std::pair<long, long>(-1, -1);
        const size_t start = log.rfind(' ', at - 2) + 1;
        return std::pair<long, long>(std::stol(log.substr(start)), std::stol(log.substr(at + 17)));
    };
    const auto [composed, skipped] = counts(skipping.log);
    EXPECT_GT(skipped, composed / 4) << "composed " << composed << ", skipped " << skipped;
    EXPECT_EQ(counts(every.log).second, 0);
}

// Decoding images ahead of need changes nothing the play shows or keeps: the
// same pictures frame for frame, the same variables and the same log (at
// level 3, every block traced) as with prediction off; and the scene's
// pictures did come from the predictor.
TEST(DemoPlay, ImagePredictionChangesNoPictureNoVariableNoLogLine) {
    // A picture shown stays for many frames: every seventh frame sees each.
    TwoPlays plays(7, {{"VANTREL_PREDICT", "1"}}, {{"VANTREL_PREDICT", "0"}});
    const DemoGame::Run &on = plays.first, &off = plays.second;
    // The same log but for the folders and the save times shown.
    auto comparable = [](std::string log, const std::filesystem::path& folder) {
        const std::string path = folder.string();
        for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at))
            log.replace(at, path.size(), "GAME");
        static const std::regex time(R"(\d\d/\d\d \d\d:\d\d)");
        return std::regex_replace(log, time, "MM/DD hh:mm");
    };
    // "graphics: N images decoded ahead of need were shown", only with prediction.
    const std::string note = " images decoded ahead of need were shown\n";
    std::string log = on.log;
    const size_t at = log.find(note);
    ASSERT_NE(at, std::string::npos);
    const size_t start = log.rfind('\n', at) + 1;
    EXPECT_GT(std::stol(log.substr(log.rfind(' ', at - 1) + 1)), 3);
    log.erase(start, at + note.size() - start);
    EXPECT_EQ(comparable(log, plays.demo.folder()), comparable(off.log, plays.other.folder()));
}

// The same play in a window (Xvfb in the test scripts) through the OpenGL
// back end: it runs on the real clock for the whole game (3,080 frames),
// logs nothing (no fallback to the software back end, no error) and shows
// the golden frames within the renderer tolerance; a second window run loads
// slot 3 and the quick save.
TEST(DemoWindow, OpenGlPlayUpTheHillMatchesTheGoldenFramesWithinTheTolerance) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    DemoGame demo;
    const DemoGame::Run run = demo.play(demoPlayScript(), shotFrames(), kFrameLimit, true, {},
                                        {{"VANTREL_RENDERER", "opengl"}});
    expectFinished(run);
    expectCleanVariables(run, "hill");
    for (const GoldenFrame& g : kGoldenFrames)
        if (g.steady)
            expectGolden(run.shot(g.frame), kGoldenDir, g.golden, "e2e/opengl", kRendererTolerance,
                         kRendererRequiredShare);
    EXPECT_TRUE(std::filesystem::exists(demo.folder() / "save" / "slot3.png"));

    // A fresh window run loads slot 3, then the quick save.
    const DemoGame::Run again =
        demo.play("100 click 400 372\n160 click 544 218\n330 down 120\n331 up 120\n", {300, 420},
                  480, true, {}, {{"VANTREL_RENDERER", "opengl"}});
    ASSERT_FALSE(again.process.timedOut) << again.process.output;
    EXPECT_EQ(again.log, "");
    expectGolden(again.shot(300), kGoldenDir, "demo_evening_hill.png", "e2e/opengl",
                 kRendererTolerance, kRendererRequiredShare);
    expectGolden(again.shot(420), kGoldenDir, "demo_hill.png", "e2e/opengl", kRendererTolerance,
                 kRendererRequiredShare);
}

}  // namespace
}  // namespace vantrel::test
