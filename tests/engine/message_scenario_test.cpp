// Message-layer scenarios run by the built engine: headless, with played-back
// clicks (-input), frame pictures (-shot) and the variables at the end
// (-dumpvars). Text is drawn with the installed Japanese Gothic face through
// the software back end; golden pictures are in tests/engine/golden
// (scripts/update-golden.sh rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "scenario_pictures.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::count;
using test::expectGolden;
using test::near;
using test::runWith;
using test::ScenarioGame;

// A 320x240 game with UTF-8 scenarios, a black background image "bg" and
// 8x8 glyph images, "glyph" red and "pageglyph" green.
struct TextGame : ScenarioGame {
    TextGame() {
        writeIni("CHARSET=utf-8\r\n");
        test::writeImage(*this, "bg.png", 320, 240, ISurface::PIXEL_24,
                         [](int, int) { return 0xFF000000; });
        test::writeImage(*this, "glyph.png", 8, 8, ISurface::PIXEL_32,
                         [](int, int) { return 0xFFFF0000; });
        test::writeImage(*this, "pageglyph.png", 8, 8, ISurface::PIXEL_32,
                         [](int, int) { return 0xFF00FF00; });
    }
};

// The brightest colour channel inside [x0, x1) x [y0, y1) of a frame
// picture: white text on black shows its opacity there.
int brightest(const fs::path& shot, int x0, int y0, int x1, int y1) {
    CSurface picture;
    CFile file;
    if (file.open(shot.string())) return -1;
    CPng png;
    if (png.Load(&picture, file)) return -1;
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = picture.GetPixel(CPoint(x, y));
            best = std::max({best, int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)});
        }
    return best;
}

// Rows [y0, y1) of a frame that hold any pixel brighter than 128 in the
// columns [x0, x1).
int inkHeight(const fs::path& shot, int x0, int x1, int y0, int y1) {
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y) {
        if (brightest(shot, x0, y, x1, y + 1) > 128) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

const char* const kBlackBackground = "[lyc id=0 file=bg]\n[flip]\n";

TEST(MessageScenario, OverflowingTextWaitsForAClickAndGoesOnOnANewPage) {
    TextGame game;
    test::TempDir shots;
    // Two lines of five 20-pixel characters fit; the third line does not.
    game.write("main.iet",
               "[lyc id=0 file=bg][lyc id=g file=glyph][lyc id=p file=pageglyph]"
               "[lyprop id=g left=200 top=200][lyprop id=p left=250 top=200]\n"
               "[flip][glyph layer=g rplayer=p]\n"
               "[font left=10 top=10 width=100 height=50 size=20 rubysize=0]\n"
               "あいうえおかきくけこさしすせそ\n"
               "[set name=done value=1]\n"
               "[stop]\n");
    auto r = runWith(game, 20, "10 click 5 5\n", "5,15", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("s.overflowed"), "1");
    EXPECT_EQ(r.var("done"), "1");
    EXPECT_EQ(count(r.log, "main.iet(4): メッセージレイヤーがあふれました。(さしすせそ)"), 1)
        << r.log;
    const fs::path first = shots.path() / "frame-000005.png";
    const fs::path second = shots.path() / "frame-000015.png";
    // Before the click both lines are full; after it the new page holds the
    // five characters left, on its first line only.
    EXPECT_GT(brightest(first, 90, 10, 110, 30), 128);
    EXPECT_GT(brightest(first, 90, 30, 110, 50), 128);
    EXPECT_GT(brightest(second, 90, 10, 110, 30), 128);
    EXPECT_EQ(brightest(second, 10, 30, 110, 60), 0);
    // The wait before the queued page break shows the page-wait glyph.
    EXPECT_TRUE(near(test::colourAt(first, 252, 202), 0x00FF00));
    EXPECT_EQ(test::colourAt(first, 202, 202), 0u);
    EXPECT_EQ(test::colourAt(second, 252, 202), 0u);
    expectGolden(first, "message_overflow_first.png");
    expectGolden(second, "message_overflow_second.png");
}

TEST(MessageScenario, FontStackStyleWordsChgmsgAndRubyMessages) {
    TextGame game;
    test::TempDir shots;
    game.write("main.iet", std::string(kBlackBackground) +
                               "[font left=0 top=0 rubysize=0][font size=40][font size=30][/font]"
                               "■[rt][font size=20 style=bold][font style=italic]Italic[rt]"
                               "[/font][/font][/font][/font]\n"
                               "[/font]\n"
                               "[chgmsg id=a][chgmsg id=b][/chgmsg][/chgmsg][/chgmsg]\n"
                               "[ruby text=かん][ruby text=じ]漢[/ruby]\n"
                               "[stop]\n");
    auto r = runWith(game, 4, "", "3", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // Only the last /font lacks its pair: the four before close the four
    // fonts of line 3 (the first back to the initial property).
    const std::string messages[] = {
        "main.iet(4): [/font] 対になるfontタグが見つかりません。",
        "main.iet(5): [/chgmsg] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  "
        "です。",
        "main.iet(6): [ruby,text,じ] rubyタグは二重にできません。",
        "main.iet(5): [chgmsg,id,b] メッセージレイヤーが b に変更されました。",
        "main.iet(5): [/chgmsg] メッセージレイヤーが a に変更されました。"};
    for (const std::string& message : messages) EXPECT_EQ(count(r.log, message), 1) << message;
    EXPECT_EQ(r.var("s.current_message_layer"), "");
    // The square is drawn at 40 pixels, not 30.
    const fs::path shot = shots.path() / "frame-000003.png";
    EXPECT_GT(inkHeight(shot, 0, 40, 0, 45), 32);
    expectGolden(shot, "message_font_stack.png");
}

// [scetween mode=add type=in param=alpha diff=-255 msec=300 delay=30]: each
// character fades in over 300 ms, 30 ms after the one before it.
const char* const kFadeIn =
    "[scetween mode=add type=in param=alpha diff=-255 msec=300 delay=30]\n"
    "[font left=0 top=0 size=20 rubysize=0]\n";

TEST(MessageScenario, FadeInRevealsTheCharactersOneAfterAnother) {
    TextGame game;
    test::TempDir shots;
    game.write("main.iet", std::string(kBlackBackground) + kFadeIn + "■■■■■■■■■■@\n[stop]\n");
    auto r = runWith(game, 40, "", "2,8,20,40", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    auto opacity = [&](int frame, int index) {
        return brightest(test::framePicture(shots.path(), frame), 20 * index + 2, 2,
                         20 * index + 18, 18);
    };
    // Nothing shows before the fade begins.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(opacity(2, i), 0) << i;
    // 100 ms in: the first characters are on their way, each behind the one
    // before it, and the later ones have not begun.
    EXPECT_GT(opacity(8, 0), 40);
    for (int i = 1; i < 4; ++i) EXPECT_LT(opacity(8, i), opacity(8, i - 1)) << i;
    for (int i = 4; i < 10; ++i) EXPECT_EQ(opacity(8, i), 0) << i;
    // 300 ms in: the first is complete, the last has just begun.
    EXPECT_GT(opacity(20, 0), 250);
    EXPECT_GT(opacity(20, 9), 0);
    EXPECT_LT(opacity(20, 9), 128);
    for (int i = 0; i < 10; ++i) EXPECT_GT(opacity(40, i), 250) << i;
    expectGolden(shots.path() / "frame-000008.png", "message_fade_in.png");
}

TEST(MessageScenario, WaitForTheTextEndsWhenTheLastCharacterIsIn) {
    TextGame game;
    // The last of the ten characters is complete 270 + 300 ms after the start.
    game.write("main.iet", std::string(kBlackBackground) + kFadeIn +
                               "■■■■■■■■■■[wait scenario=1][set name=done value=1]\n[stop]\n");
    const auto early = game.run(30);
    ASSERT_EQ(early.process.exitCode, 0) << early.process.output;
    EXPECT_FALSE(early.has("done"));
    const auto late = game.run(40);
    ASSERT_EQ(late.process.exitCode, 0) << late.process.output;
    EXPECT_EQ(late.var("done"), "1");
}

TEST(MessageScenario, AClickDuringTheRevealCompletesTheTextASecondOneGoesOn) {
    TextGame game;
    test::TempDir shots;
    game.write("main.iet",
               std::string(kBlackBackground) +
                   "[scetween mode=add type=in param=alpha diff=-255 msec=3000 delay=300]\n"
                   "[font left=0 top=0 size=20 rubysize=0]\n"
                   "■■■■@[set name=after value=1]\n[stop]\n");
    auto once = runWith(game, 30, "10 click 5 5\n", "9,12", shots.path());
    ASSERT_EQ(once.process.exitCode, 0) << once.process.output;
    EXPECT_EQ(once.var("s.clickskip"), "1");
    EXPECT_FALSE(once.has("after"));
    EXPECT_LT(brightest(shots.path() / "frame-000009.png", 62, 2, 78, 18), 100);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(brightest(shots.path() / "frame-000012.png", 20 * i + 2, 2, 20 * i + 18, 18), 250)
            << i;

    auto twice = runWith(game, 30, "10 click 5 5\n20 click 5 5\n", "", "");
    ASSERT_EQ(twice.process.exitCode, 0) << twice.process.output;
    EXPECT_EQ(twice.var("after"), "1");
}

TEST(MessageScenario, HomingGlyphFollowsTheLastCharacter) {
    TextGame game;
    test::TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=g file=glyph]\n[flip]\n"
               "[glyph layer=g homing=1]\n"
               "[font left=10 top=10 size=20 rubysize=0]\n"
               "あいう@\n[rt]えお@\n[stop]\n");
    auto r = runWith(game, 20, "10 click 5 5\n", "5,15", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // After the three characters (x 10 + 60), at the top of their line; no
    // longer at its own place at the top left.
    const fs::path first = shots.path() / "frame-000005.png";
    EXPECT_TRUE(near(test::colourAt(first, 72, 12), 0xFF0000));
    EXPECT_EQ(test::colourAt(first, 2, 2), 0u);
    // The second wait: after the two characters of the next line.
    const fs::path second = shots.path() / "frame-000015.png";
    EXPECT_TRUE(near(test::colourAt(second, 52, 32), 0xFF0000));
    EXPECT_FALSE(near(test::colourAt(second, 72, 12), 0xFF0000));
}

TEST(MessageScenario, ClickingALinkRunsItsHandlerRecord) {
    struct Case {
        const char* input;
        bool hit;
    } cases[] = {{"4 move 10 10\n6 click 10 10\n", true}, {"6 click 200 200\n", false}};
    TextGame game;
    game.write("main.iet", std::string(kBlackBackground) +
                               "[font left=0 top=0 size=20 rubysize=0]\n"
                               "[link label=hit]■■[/link]■@\n"
                               "[set name=after value=1]\n[stop]\n"
                               "*hit\n[set name=hit value=1]\n[stop]\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto r = runWith(game, 12, c.input, "", "");
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.has("hit"), c.hit);
        EXPECT_EQ(r.has("after"), !c.hit);
    }
}

TEST(MessageScenario, HidingTheMessageLayersRunsTheHideAndShowLists) {
    TextGame game;
    test::TempDir shots;
    game.write("main.iet", std::string(kBlackBackground) +
                               "[hide allow=1]\n"
                               "[scetween mode=add type=hide param=alpha diff=-255 msec=100]\n"
                               "[scetween mode=add type=show param=alpha diff=-255 msec=100]\n"
                               "[font left=0 top=0 size=20 rubysize=0]\n"
                               "■■@\n[stop]\n");
    // Space hides, a click shows them again.
    auto r = runWith(game, 40, "5 down 32\n6 up 32\n20 click 100 100\n", "4,18,38", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    for (int x : {2, 22}) {
        EXPECT_GT(brightest(shots.path() / "frame-000004.png", x, 2, x + 16, 18), 250);
        EXPECT_EQ(brightest(shots.path() / "frame-000018.png", x, 2, x + 16, 18), 0);
        EXPECT_GT(brightest(shots.path() / "frame-000038.png", x, 2, x + 16, 18), 250);
    }
}

TEST(MessageScenario, JapanesePageWithRubyShadowAndOutline) {
    TextGame game;
    test::TempDir shots;
    game.write("main.iet",
               std::string(kBlackBackground) +
                   "[font left=10 top=10 width=300 height=220 size=20 rubysize=10 "
                   "style=shadow,outline shadowcolor=0x606060 outlinecolor=0x2040c0]\n"
                   "[ruby text=にほんご]日本語[/ruby]の[ruby text=かんじ]漢字[/ruby]に、"
                   "ルビと影と縁取りを付けて表示します。[rt]"
                   "[indent pair=「」]「字下げの中で長い文を書くと、折り返した行が揃います。」\n"
                   "@\n[stop]\n");
    auto r = runWith(game, 4, "", "3", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.log.find("あふれました"), std::string::npos) << r.log;
    expectGolden(shots.path() / "frame-000003.png", "message_japanese_page.png");
}

}  // namespace
}  // namespace vantrel
