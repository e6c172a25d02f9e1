// The backlog in headless runs: what rp records (read back through
// get_backlog_size and get_backlog_tags), backlog mode driven by played-back
// wheel steps and clicks (-input) and seen in frame pictures (-shot), and a
// voice item that plays its voice again (heard through -wavout).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "scenario_pictures.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::colourAt;
using test::runWith;
using test::ScenarioGame;

// A 320x240 game with UTF-8 scenarios and a black background "bg". Text is
// the Gothic face at size 24: the n-th character of a line covers x from
// 24 n to 24 n + 24 and y from 0 to 24.
struct BacklogGame : ScenarioGame {
    BacklogGame() {
        writeIni("CHARSET=utf-8\r\n");
        test::writeImage(*this, "bg.png", 320, 240, ISurface::PIXEL_24,
                         [](int, int) { return 0xFF000000; });
        test::writeImage(*this, "green.png", 100, 100, ISurface::PIXEL_24,
                         [](int, int) { return 0xFF00FF00; });
        test::writeImage(*this, "blue.png", 100, 100, ISurface::PIXEL_24,
                         [](int, int) { return 0xFF0000FF; });
    }
};

const char* const kBlack = "[lyc id=0 file=bg]\n[flip]\n";

TEST(BacklogScenario, PageBreaksRecordPagesWithTextAsTheSettingsSay) {
    BacklogGame game;
    struct Case {
        const char* name;
        const char* scenario;
        const char* size;
        std::vector<std::pair<const char*, const char*>> expected;  // variable, value
    } cases[] = {
        {"a page of tags only is not recorded",
         "[font size=20][/font][rt][rp]\n[font size=20]あ[/font][rp]\n",
         "1",
         {{"t.size", "3"}, {"t.0", "font,size,20"}, {"t.1", "print,data,あ"}, {"t.2", "/font"}}},
        {"without include-font the font tags are left out and no state is kept",
         "[backlog includefont=0]\n[fontinit][font size=20]あ[/font][rt]い[rp]\n",
         "1",
         {{"t.size", "3"}, {"t.0", "print,data,あ"}, {"t.1", "rt"}, {"t.2", "print,data,い"}}},
        {"the annotation goes on every text block of the pages recorded afterwards",
         "あ[rp]\n[var name=s.backlog.annotation data=ch1]\nい[rt]う[rp]\n",
         "2",
         {{"t.size", "3"},
          {"t.0", "print,annotation,ch1,data,い"},
          {"t.1", "rt"},
          {"t.2", "print,annotation,ch1,data,う"},
          {"first.0", "print,data,あ"}}},
        {"rp backlog=0 records nothing while writing is on",
         "あ[rp backlog=0]\nい[rp]\n",
         "1",
         {{"t.0", "print,data,い"}}},
        {"rp backlog=1 records while writing is off; writebacklog without mode turns it off",
         "[writebacklog]\nあ[rp]\nい[rp backlog=1]\n[writebacklog mode=1]\nう[rp]\n",
         "2",
         {{"first.0", "print,data,い"}, {"t.0", "print,data,う"}}},
        {"backlog clear=1 removes every page",
         "あ[rp]\nい[rp]\n[backlog clear=1]\nう[rp]\n",
         "1",
         {{"t.0", "print,data,う"}}},
    };
    for (const Case& c : cases) {
        // s.backlog.annotation is kept in system.dat from one run to the next.
        game.forgetSaveData();
        game.write("main.iet", std::string(c.scenario) +
                                   "[var name=n system=get_backlog_size]\n"
                                   "[var name=newest data=$n-1]\n"
                                   "[var name=t system=get_backlog_tags page=$newest]\n"
                                   "[var name=first system=get_backlog_tags page=0]\n"
                                   "[var name=none system=get_backlog_tags page=$n]\n"
                                   "[stop]\n");
        auto r = game.run(3);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("n"), c.size) << c.name;
        for (const auto& [name, value] : c.expected) EXPECT_EQ(r.var(name), value) << c.name;
        EXPECT_FALSE(r.has("none.size")) << c.name;
    }
}

TEST(BacklogScenario, KeepsTheNewest101PagesAndTheFontStatesTheyBeganWith) {
    BacklogGame game;
    game.write("main.iet",
               "[var name=i data=0]\n"
               "[loop estimate=$i<150]\n"
               "[var name=i data=$i+1]\n"
               "[print data=$i][rp]\n"
               "[/loop]\n"
               "[var name=n system=get_backlog_size]\n"
               "[var name=oldest system=get_backlog_tags page=0]\n"
               // A page that begins inside two fonts and closes one of them
               // keeps the two states on top of the stack it began with.
               "[font size=30][font size=40]あ[rp]\n"
               "い[/font]う[rp]\n"
               "[var name=newest system=get_backlog_tags page=100 allfont=1]\n"
               "[stop]\n");
    auto r = game.run(3);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("n"), "101");
    // Of 150 pages the first 49 have gone.
    EXPECT_EQ(r.var("oldest.0"), "print,data,50");
    EXPECT_EQ(r.var("newest.size"), "5");
    EXPECT_NE(r.var("newest.0").find(",size,30,"), std::string::npos) << r.var("newest.0");
    EXPECT_NE(r.var("newest.1").find(",size,40,"), std::string::npos) << r.var("newest.1");
    EXPECT_EQ(r.var("newest.2"), "print,data,い");
    EXPECT_EQ(r.var("newest.3"), "/font");
}

// How many of the first five character cells of the top line show text.
int shownCharacters(const fs::path& shot) {
    int shown = 0;
    for (int cell = 0; cell < 5; ++cell) {
        const uint32_t c = colourAt(shot, 24 * cell + 12, 12);
        if (std::max({c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF}) > 128) ++shown;
    }
    return shown;
}

int brightness(const fs::path& shot, int cell) {
    const uint32_t c = colourAt(shot, 24 * cell + 12, 12);
    return int(std::max({c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF}));
}

// Page n shows n squares. The game's text fades out while the backlog is
// shown (the layer's hide list) and comes back with the layout afterwards;
// the green panel is hidden in backlog mode and the blue frame shown.
const char* const kPages =
    "[lyc id=panel file=green][lyprop id=panel left=200 top=150]\n"
    "[lyc id=frame file=blue][lyprop id=frame left=20 top=150 visible=0][flip]\n"
    "[backlog allow=1 layer=frame hide=panel]\n"
    "[setonbacklogin handler=var name=entered data=1]\n"
    "[setonbacklogout handler=var name=left data=1]\n"
    "[scetween mode=add type=hide param=alpha diff=-255 msec=50]\n"
    "[scetween mode=add type=backlog_up_in param=alpha diff=-255 msec=1000]\n"
    "■@[rp]\n■■@[rp]\n■■■@[rp]\n■■■■[stop]\n";

TEST(BacklogScenario, WheelPagesThroughTheBacklogAndReturnsToTheSameClickWait) {
    BacklogGame game;
    game.write("main.iet", std::string(kBlack) + kPages);
    test::TempDir shots;
    const std::string input =
        "5 click 300 200\n10 click 300 200\n"
        // Page 3 waits for a click. The wheel opens the backlog at page 2.
        "20 wheel up\n"
        // Up: page 1, fading in over one second; a click does not advance.
        "30 wheel up\n40 click 300 200\n"
        // Up at the oldest page changes nothing; down goes back to page 2.
        "100 wheel up\n110 wheel down\n"
        // Down from the newest page leaves: page 3 is back, still waiting.
        "120 wheel down\n"
        "140 click 300 200\n";
    auto r = runWith(game, 150, input, "15,25,31,60,102,112,130,150", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    auto shot = [&](int frame) { return test::framePicture(shots.path(), frame); };
    EXPECT_EQ(shownCharacters(shot(15)), 3);
    EXPECT_TRUE(test::near(colourAt(shot(15), 220, 170), 0x00FF00));
    EXPECT_TRUE(test::near(colourAt(shot(15), 40, 170), 0x000000));
    // A second after entering the panel has faded out and the frame in.
    EXPECT_TRUE(test::near(colourAt(shot(102), 220, 170), 0x000000));
    EXPECT_TRUE(test::near(colourAt(shot(102), 40, 170), 0x0000FF));
    EXPECT_EQ(shownCharacters(shot(25)), 2);
    EXPECT_LT(brightness(shot(31), 0), 40) << "the page-up in tween starts transparent";
    EXPECT_GT(brightness(shot(60), 0), 60);
    EXPECT_LT(brightness(shot(60), 0), 200);
    EXPECT_EQ(brightness(shot(60), 1), 0) << "page 2 is gone";
    EXPECT_EQ(shownCharacters(shot(102)), 1);
    EXPECT_EQ(shownCharacters(shot(112)), 2);
    EXPECT_EQ(shownCharacters(shot(130)), 3);
    EXPECT_EQ(shownCharacters(shot(150)), 4);
    EXPECT_EQ(r.var("entered"), "1");
    EXPECT_EQ(r.var("left"), "1");
}

TEST(BacklogScenario, EnteringWithNoRecordedPageIsRefused) {
    BacklogGame game;
    game.write("main.iet", std::string(kBlack) +
                               "[backlog allow=1]\n"
                               "[setonbacklogin handler=var name=entered data=1]\n"
                               "■@[var name=after data=1][stop]\n");
    // The wheel step does nothing; the click wait goes on and a click ends it.
    auto r = runWith(game, 30, "5 wheel up\n10 wheel down\n", "", "");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_FALSE(r.has("entered"));
    EXPECT_EQ(r.var("after"), "1");
}

// The left channel of what -wavout wrote, as samples of -1 to 1.
std::vector<float> readOutput(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(float(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8)) / 32768.0f);
    return left;
}

double rms(const std::vector<float>& s, int fromMs, int toMs) {
    double sum = 0;
    const size_t from = size_t(fromMs) * 441 / 10, to = std::min(size_t(toMs) * 441 / 10, s.size());
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// A mono 16-bit WAVE at 44.1 kHz: a constant level for `ms`.
std::string level(double value, int ms) {
    const uint32_t frames = uint32_t(ms) * 441 / 10;
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) data += le(uint16_t(int16_t(value * 32767)), 2);
    return "RIFF" + le(36 + uint32_t(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(1, 2) + le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2) + "data" +
           le(uint32_t(data.size()), 4) + data;
}

TEST(BacklogScenario, ClickingAVoiceOfAShownPagePlaysItAgain) {
    BacklogGame game;
    game.write("v.wav", level(0.5, 200));
    game.write("main.iet", std::string(kBlack) +
                               "[backlog allow=1]\n"
                               "[voice id=v file=v]■[/voice]■@[rp]\n"
                               "■@[var name=after data=1][stop]\n");
    test::TempDir shots;
    const fs::path wave = game.path() / "out.wav";
    // Frame 5 ends page 1 (its voice has played); the backlog opens at frame
    // 20 and the voice item (the first square) is clicked at frame 60, about
    // 1 s into the run; a click beside the text plays nothing.
    game.write("input.txt", "5 click 300 200\n20 wheel up\n40 click 200 12\n60 click 10 12\n");
    auto r =
        game.run(100, {"-input", (game.path() / "input.txt").string(), "-wavout", wave.string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    const std::vector<float> s = readOutput(wave);
    ASSERT_GT(s.size(), 44100u * 3 / 2);
    EXPECT_GT(rms(s, 20, 150), 0.4);
    EXPECT_LT(rms(s, 300, 950), 0.01);
    EXPECT_GT(rms(s, 1020, 1150), 0.4);
    EXPECT_LT(rms(s, 1300, 1600), 0.01);
    // Still in the backlog: the clicks did not end the game's click wait.
    EXPECT_FALSE(r.has("after"));
}

}  // namespace
}  // namespace vantrel
