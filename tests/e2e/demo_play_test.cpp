// The demo game played from the title screen to the ending and back by the
// built engine with the input script demo_play.txt: headless through the
// software back end (frame pictures equal to the golden ones byte for byte),
// and in a window through OpenGL (within the renderer tolerance of the same
// golden pictures).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "demo_game.h"
#include "support/golden/golden_picture.h"
#include "support/renderer_tolerance.h"
#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

const std::filesystem::path kGoldenDir =
    std::filesystem::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "golden";

// Moments of the play where the engine waits for a click. Steady frames show
// a still screen (the title's small mark turns, but too little to matter);
// the lit link pulses for as long as the cursor is on it, so its picture
// depends on the moment the frame is drawn and only the headless run, whose
// clock is exact, compares it.
struct GoldenFrame {
    int frame;
    const char* golden;
    bool steady;
};
constexpr GoldenFrame kGoldenFrames[] = {
    {105, "demo_title.png", true},           // START lit under the cursor
    {648, "demo_ruby.png", true},            // text with ruby, the homing glyph after it
    {788, "demo_fonts.png", true},           // size, colour, face and style changes
    {1245, "demo_choice.png", true},         // the two links
    {1260, "demo_choice_lit.png", false},    // the first link under the cursor, pulsing
    {1689, "demo_evening_hill.png", true},   // the evening background and the hill route's line
    {1946, "demo_end.png", true},            // the last page, centred
    {2083, "demo_back_to_title.png", true},  // the title again, EXIT lit
};

// The script clicks EXIT; the game fades out and ends at frame 2113. The
// limit only stops a run that went astray.
constexpr int kFrameLimit = 2200;

std::vector<int> shotFrames() {
    std::vector<int> frames;
    for (const GoldenFrame& g : kGoldenFrames) frames.push_back(g.frame);
    frames.push_back(kFrameLimit);  // written only if the game had not ended by then
    return frames;
}

// What a clean play leaves in the variable store: besides the engine's own
// s. variables only the story's three (a $ expression naming a missing
// variable would have created one): the chosen `route`, the loop counter
// `t.hops` after three hops and `t.titleshown`, set once the title has been
// shown; the story's message layer current, no click that
// cut text short, no text that overflowed its layer, and no mode left on.
void expectCleanVariables(const DemoGame::Run& run, const std::string& route) {
    ASSERT_FALSE(run.vars.empty()) << "no -dumpvars output";
    for (const auto& [name, value] : run.vars) {
        if (name != "route" && name != "t.hops" && name != "t.titleshown") {
            EXPECT_EQ(name.rfind("s.", 0), 0u) << name << "=" << value;
        }
    }
    EXPECT_EQ(run.vars.count("s.clickskip"), 0u);
    EXPECT_EQ(run.vars.count("s.overflowed"), 0u);
    const std::map<std::string, std::string> expected{{"route", route},
                                                      {"t.hops", "3"},
                                                      {"t.titleshown", "1"},
                                                      {"s.current_message_layer", "msg"},
                                                      {"s.status.automode", "0"},
                                                      {"s.status.commandskip", "0"},
                                                      {"s.status.controlskip", "0"}};
    for (const auto& [name, value] : expected) {
        auto it = run.vars.find(name);
        EXPECT_TRUE(it != run.vars.end() && it->second == value)
            << name << "=" << (it == run.vars.end() ? "(none)" : it->second);
    }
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

TEST(DemoPlay, HeadlessPlayUpTheHillMatchesTheGoldenFrames) {
    DemoGame demo;
    const DemoGame::Run run = demo.play(demoPlayScript(), shotFrames(), kFrameLimit, false);
    expectFinished(run);
    expectCleanVariables(run, "hill");
    for (const GoldenFrame& g : kGoldenFrames)
        expectGolden(run.shot(g.frame), kGoldenDir, g.golden, "e2e/headless");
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

// Frames in which nothing visible changed are not composed again: the whole
// play gives the same pictures, frame for frame, as a run that composes every
// frame, and a good part of its frames (the click waits) were not composed.
TEST(DemoPlay, SkippingUnchangedFramesChangesNoPicture) {
    std::vector<int> frames;
    for (int f = 1; f <= 2113; f += 3) frames.push_back(f);
    DemoGame demo;
    demo.setDebugLevel(3);
    const DemoGame::Run skipping = demo.play(demoPlayScript(), frames, kFrameLimit, false);
    const DemoGame::Run every = demo.play(demoPlayScript(), frames, kFrameLimit, false, {},
                                          {{"VANTREL_COMPOSE_EVERY_FRAME", "1"}});
    ASSERT_FALSE(skipping.process.timedOut || every.process.timedOut);
    int differing = 0;
    for (int f : frames) {
        const std::string a = readFile(skipping.shot(f)), b = readFile(every.shot(f));
        ASSERT_FALSE(a.empty()) << "no picture of frame " << f;
        if (a != b && ++differing <= 5) ADD_FAILURE() << "frame " << f << " differs";
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(skipping.vars, every.vars);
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
    std::vector<int> frames;
    // A picture shown stays for many frames: every seventh frame sees each.
    for (int f = 1; f <= 2113; f += 7) frames.push_back(f);
    DemoGame demo;
    demo.setDebugLevel(3);
    const DemoGame::Run on =
        demo.play(demoPlayScript(), frames, kFrameLimit, false, {}, {{"VANTREL_PREDICT", "1"}});
    const DemoGame::Run off =
        demo.play(demoPlayScript(), frames, kFrameLimit, false, {}, {{"VANTREL_PREDICT", "0"}});
    ASSERT_FALSE(on.process.timedOut || off.process.timedOut);
    int differing = 0;
    for (int f : frames) {
        const std::string a = readFile(on.shot(f)), b = readFile(off.shot(f));
        ASSERT_FALSE(a.empty()) << "no picture of frame " << f;
        if (a != b && ++differing <= 5) ADD_FAILURE() << "frame " << f << " differs";
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(on.vars, off.vars);
    // "graphics: N images decoded ahead of need were shown", only with prediction.
    const std::string note = " images decoded ahead of need were shown\n";
    std::string log = on.log;
    const size_t at = log.find(note);
    ASSERT_NE(at, std::string::npos);
    const size_t start = log.rfind('\n', at) + 1;
    EXPECT_GT(std::stol(log.substr(log.rfind(' ', at - 1) + 1)), 3);
    log.erase(start, at + note.size() - start);
    EXPECT_EQ(log, off.log);
}

// The same play in a window (Xvfb in the test scripts) through the OpenGL
// back end: it runs on the real clock for the whole game (2,113 frames),
// logs nothing (no fallback to the software back end, no error) and shows
// the golden frames within the renderer tolerance.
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
}

}  // namespace
}  // namespace vantrel::test
