// The widget tags driven by played-back input (-input with text and edit
// lines): the text field and the message-layer input of `ime`, `dialog`,
// `slider` and `uidel`, with frame pictures of each.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/text_encoding.h"
#include "scenario_pictures.h"
#include "support/golden/golden_picture.h"
#include "support/renderer_tolerance.h"
#include "widget/dialog.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::ScenarioGame;

// A 320x240 game in UTF-8 with a slider's images: a 100x10 grey track and
// a 10x10 white knob.
struct WidgetGame : ScenarioGame {
    // The ini sets the charset to UTF-8, so the script and the typed text are taken as UTF-8.
    WidgetGame() {
        writeIni("CHARSET=utf-8\r\n");
        // Each lambda returns the same opaque colour for every pixel.
        test::writeImage(*this, "track.png", 100, 10, ISurface::PIXEL_32,
                         [](int, int) { return 0xFF808080; });
        test::writeImage(*this, "knob.png", 10, 10, ISurface::PIXEL_32,
                         [](int, int) { return 0xFFFFFFFF; });
    }
    // Each call overwrites input.txt, so every case in a loop replays only its own input.
    Result play(const std::string& input, int frames = 100) const {
        write("input.txt", input);
        return run(frames, {"-input", (path() / "input.txt").string()});
    }
};

// The var after ime runs only once the input has ended, so after reading "yes" means Enter
// finished the field. The name variable follows the edits before then.
constexpr const char* kField =
    "[ime type=field left=20 top=40 width=200 height=24 default=ab varname=name]\n"
    "[var name=after data=yes]\n"
    "[stop]\n";

TEST(WidgetField, TypingEditingAndEnter) {
    struct Case {
        const char* what;
        const char* input;
        const char* name;
        const char* after;
    } cases[] = {
        {"ASCII", "3 text xyz\n", "abxyz", "<absent>"},
        {"Japanese, Backspace takes the whole last character", "3 text 日本語\n4 down 8\n5 up 8\n",
         "ab日本", "<absent>"},
        {"Home, Delete, typing at the start",
         "3 text xyz\n4 down 36\n5 up 36\n6 down 46\n7 up 46\n8 text Q\n", "Qbxyz", "<absent>"},
        {"Shift+Left selects, typing replaces the selection",
         "3 down 16\n4 down 37\n5 up 37\n6 up 16\n7 text Z\n", "aZ", "<absent>"},
        {"Ctrl+A, Ctrl+C, then Ctrl+V twice",
         "3 down 17\n4 down 65\n5 up 65\n6 down 67\n7 up 67\n8 down 86\n9 up 86\n"
         "10 down 86\n11 up 86\n12 up 17\n",
         "abab", "<absent>"},
        {"a composition changes nothing until it is committed", "3 edit にほん 3\n", "<absent>",
         "<absent>"},
        {"the committed composition", "3 edit にほん 3\n4 text 日本\n", "ab日本", "<absent>"},
        {"a click before the first character puts the caret there", "3 click 21 50\n5 text Q\n",
         "Qab", "<absent>"},
        {"Enter in the first second does not end the input", "3 text q\n10 down 13\n11 up 13\n",
         "abq", "<absent>"},
        {"Enter later ends it and the scenario goes on", "3 text q\n80 down 13\n81 up 13\n", "abq",
         "yes"},
    };
    // One game and one script serve all cases; only the replayed input changes.
    WidgetGame game;
    game.write("main.iet", kField);
    for (const Case& c : cases) {
        auto r = game.play(c.input);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        // "<absent>" is what r.var gives for a variable the run never set; committed text shows up
        // in name even when Enter never came.
        EXPECT_EQ(r.var("name"), c.name) << c.what;
        EXPECT_EQ(r.var("after"), c.after) << c.what;
    }
}

// Under Shift_JIS the field works on two-byte characters.
TEST(WidgetField, ShiftJisBackspaceRemovesBothBytes) {
    // Without the UTF-8 ini the game uses Shift_JIS, so the UTF-8 text typed in the input file
    // arrives as Shift_JIS bytes.
    ScenarioGame game;
    game.write("main.iet", kField);
    game.write("input.txt", "3 text 日本\n4 down 8\n5 up 8\n80 down 13\n");
    auto r = game.run(100, {"-input", (game.path() / "input.txt").string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    std::string expected;
    // A false return is what is expected from a conversion that works, and its output is the value
    // name must hold.
    ASSERT_FALSE(utf8ToShiftJis("ab日", expected));
    EXPECT_EQ(r.var("name"), expected);
    EXPECT_EQ(r.var("after"), "yes");
}

// textfieldsize=3 cuts "あいうえお" to three characters. Escape and Cancel store 0 in ok but still keep
// the typed text in who. An early Enter leaves the dialog open, so nothing is set.
TEST(WidgetDialog, ResultAndTextByKeysAndButtons) {
    // The text-box dialog is 240x80, centred below its caption in the
    // 320x240 window: OK at (50, 135)-(150, 165), Cancel at (170, 135)-(270, 165).
    struct Case {
        const char* what;
        const char* input;
        const char* ok;
        const char* who;
    } cases[] = {
        {"Enter after half a second", "3 text あいうえお\n60 down 13\n61 up 13\n", "1", "あいう"},
        {"Enter too early is ignored", "3 text あ\n5 down 13\n6 up 13\n", "<absent>", "<absent>"},
        {"Escape", "3 text xy\n5 down 27\n6 up 27\n", "0", "xy"},
        {"the OK button", "3 text xy\n5 click 100 150\n", "1", "xy"},
        {"the Cancel button", "5 click 220 150\n", "0", ""},
        {"Tab twice, then Space on Cancel", "3 down 9\n4 up 9\n5 down 9\n6 up 9\n7 down 32\n", "0",
         ""},
        {"Shift+Tab from the box goes to Cancel",
         "3 down 16\n4 down 9\n5 up 9\n6 up 16\n7 down 32\n", "0", ""},
        {"Tab once, then Space on OK", "3 down 9\n4 up 9\n7 down 32\n", "1", ""},
        {"Backspace over a multi-byte character", "3 text 日本\n4 down 8\n5 up 8\n6 down 27\n", "0",
         "日"},
    };
    WidgetGame game;
    game.write("main.iet",
               "[dialog title=Name message=Who varname=ok textfield=who textfieldsize=3]\n"
               "[var name=after data=yes]\n[stop]\n");
    for (const Case& c : cases) {
        auto r = game.play(c.input);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("ok"), c.ok) << c.what;
        EXPECT_EQ(r.var("who"), c.who) << c.what;
        // after is set exactly when the dialog closed, which is every case where ok was set.
        EXPECT_EQ(r.var("after"), std::string(c.ok) == "<absent>" ? "<absent>" : "yes") << c.what;
    }
}

// Without varname there is no Cancel button: a click where Cancel would be leaves the dialog open,
// and ok is never created.
TEST(WidgetDialog, WithoutVarnameOnlyOkAndEscapeStillCloses) {
    WidgetGame game;
    game.write("main.iet", "[dialog title=T message=Hello]\n[var name=after data=yes]\n[stop]\n");
    // One button, centred: (110, 135)-(210, 165). Where Cancel would be is nothing.
    for (auto [input, closes] :
         {std::pair{"5 click 160 150\n", true}, std::pair{"5 click 220 150\n", false},
          std::pair{"5 down 27\n", true}}) {
        auto r = game.play(input);
        EXPECT_EQ(r.var("after"), closes ? "yes" : "<absent>") << input;
        EXPECT_EQ(r.vars.count("ok"), 0u);
    }
}

// A 40-character line gives a width of 420, while short lines give 240; passing true as the second
// argument caps the same text at 240. A 320 x 90 window cuts the result to 320 x 60.
TEST(WidgetDialog, ClientSize) {
    int w = 0, h = 0;
    CDialog::clientSize(std::string(40, 'x'), false, 0, 0, w, h);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 80);
    CDialog::clientSize("a\\nb\nc", false, 0, 0, w, h);  // short lines: 22 columns
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 120);
    CDialog::clientSize(std::string(40, 'x'), true, 0, 0, w, h);
    EXPECT_EQ(w, 240);
    CDialog::clientSize(std::string(40, 'x'), false, 320, 90, w, h);  // cut to the window
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 60);
}

// Input goes straight into the message layer. The composition is replaced by the committed "日本",
// and one Backspace removes the whole last character.
TEST(WidgetIme, TypingIntoTheMessageLayer) {
    WidgetGame game;
    game.write("main.iet", "[ime varname=name default=ab]\n[var name=after data=yes]\n[stop]\n");
    auto r = game.play(
        "3 text cd\n4 edit にほん 3\n12 text 日本\n14 down 8\n15 up 8\n20 down 13\n21 up 13\n");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("name"), "abcd日");
    EXPECT_EQ(r.var("after"), "yes");
    // Before Enter the input waits.
    r = game.play("3 text cd\n");
    EXPECT_EQ(r.var("name"), "abcd");
    EXPECT_EQ(r.var("after"), "<absent>");
}

// v starts at 15, the middle of the 10 to 20 range, on a 100-pixel track at x=50, y=100.
constexpr const char* kSlider =
    "[var name=v data=15]\n"
    "[slider id=s x=50 y=100 width=100 background_path=track.png controller_path=knob.png "
    "var_min=10 var_max=20 var_name=v]\n"
    "[stop]\n";

// Dragging the knob 20 pixels from 95 to 115 gives (115 - 50) / 90 * 10 + 10 = 17.2, stored as 17.
// A press at x=60 misses the knob at 95 to 105. Each wheel notch or arrow key moves v by 1 and
// stops at the bounds, and a wheel at y=150 is off the track.
TEST(WidgetSlider, DragWheelAndKeysStayInRange) {
    // Track 90 pixels: the knob starts at 95, the middle.
    struct Case {
        const char* what;
        const char* input;
        const char* value;
    } cases[] = {
        {"untouched", "", "15"},
        {"dragged past the left end", "5 move 100 105\n6 down 1\n8 move 0 105\n10 up 1\n", "10"},
        {"dragged past the right end", "5 move 100 105\n6 down 1\n8 move 300 105\n10 up 1\n", "20"},
        {"dragged inside: knob at 115", "5 move 100 105\n6 down 1\n8 move 120 105\n10 up 1\n",
         "17"},
        {"a press beside the knob drags nothing",
         "5 move 60 105\n6 down 1\n8 move 150 105\n10 up 1\n", "15"},
        {"wheel up over it", "5 move 60 105\n6 wheel up\n", "16"},
        {"wheel down twice", "5 move 60 105\n6 wheel down\n8 wheel down\n", "13"},
        {"wheel away from it", "5 move 60 150\n6 wheel up\n", "15"},
        {"wheel down to the bottom and beyond",
         "5 move 60 105\n6 wheel down\n7 wheel down\n8 wheel down\n9 wheel down\n10 wheel "
         "down\n11 wheel down\n",
         "10"},
        {"Right arrow over it", "5 move 60 105\n6 down 39\n7 up 39\n", "16"},
    };
    WidgetGame game;
    game.write("main.iet", kSlider);
    for (const Case& c : cases) {
        // 20 frames are enough for every input, since the last event is at frame 11.
        auto r = game.play(c.input, 20);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("v"), c.value) << c.what;
    }
}

TEST(WidgetSlider, UidelReplacementAndBadParameters) {
    WidgetGame game;
    const std::string drag = "5 move 100 105\n6 down 1\n8 move 0 105\n10 up 1\n";
    // kSlider with `extra` before its stop.
    auto with = [](const std::string& extra) {
        std::string script = kSlider;
        return script.insert(script.find("[stop]"), extra);
    };
    // The drag alone would take v to 10. After uidel nothing is left to drag, and a second slider
    // at y=150 replaces the first, so the drag at y=105 misses both.
    struct Case {
        const char* what;
        std::string script;
        const char* value;
    } cases[] = {
        {"uidel removes it", with("[uidel id=s]\n"), "15"},
        {"a second slider under the id replaces the first",
         with("[slider id=s x=50 y=150 width=100 background_path=track.png "
              "controller_path=knob.png var_min=10 var_max=20 var_name=v]\n"),
         "15"},
        {"uidel of an unknown id changes nothing", with("[uidel id=other]\n"), "10"},
    };
    for (const Case& c : cases) {
        game.write("main.iet", c.script);
        auto r = game.play(drag, 20);
        EXPECT_EQ(r.var("v"), c.value) << c.what;
    }
    // The first tag has no width and the second names an image that does not exist; each must log
    // the bad-parameter message.
    for (const char* bad :
         {"[slider id=s x=50 y=100 background_path=track.png controller_path=knob.png var_min=0 "
          "var_max=9 var_name=v]",
          "[slider id=s x=50 y=100 width=1 background_path=none.png controller_path=knob.png "
          "var_min=0 var_max=9 var_name=v]"}) {
        game.write("main.iet", std::string(bad) + "\n[stop]\n");
        auto r = game.play("", 5);
        EXPECT_NE(r.log.find("パラメータが不足しているか、間違っています。"), std::string::npos)
            << bad << "\n"
            << r.log;
    }
}

// Sliders belong to the game that made them: reset starts without them.
TEST(WidgetSlider, ResetRemovesSliders) {
    WidgetGame game;
    // On the first pass the script creates the slider and resets. After the reset s.started still
    // reads 1, so the second pass stops before any slider is made and v is left unset even after
    // the drag.
    game.write("main.iet",
               "[if exp=\"s.started==1\"]\n[stop]\n[/if]\n"
               "[var name=s.started data=1]\n" +
                   std::string(kSlider).substr(0, std::string(kSlider).find("[stop]")) +
                   "[reset]\n");
    auto r = game.play("5 move 100 105\n6 down 1\n8 move 0 105\n10 up 1\n", 20);
    EXPECT_EQ(r.var("v"), "<absent>") << r.log;
    EXPECT_EQ(r.var("s.started"), "1");
}

// Frame pictures: the field with a selection and a composition, the dialog,
// the slider and the message-layer input's composition.
struct PictureCase {
    const char* golden;
    const char* script;
    const char* input;
    int shot;
};
const PictureCase kPictures[] = {
    {"widget_field.png",
     "[ime type=field left=20 top=40 width=200 height=24 default=ab varname=name]\n[stop]\n",
     "3 text 日本xy\n4 down 16\n5 down 37\n6 up 37\n7 up 16\n8 edit かな 2\n", 12},
    {"widget_dialog.png", "[dialog title=名前 message=Who varname=ok textfield=who]\n[stop]\n",
     "3 text あいう\n4 down 9\n5 up 9\n", 12},
    {"widget_slider.png", kSlider, "5 move 100 105\n6 down 1\n8 move 120 105\n10 up 1\n", 12},
    {"widget_ime.png", "[ime varname=name default=ab]\n[stop]\n", "3 text cd\n4 edit にほん 3\n",
     12},
};

// Each picture gets a fresh game and shot folder, and the captured frame is compared with its
// golden picture.
TEST(WidgetPictures, SoftwareFrames) {
    for (const PictureCase& p : kPictures) {
        WidgetGame game;
        game.write("main.iet", p.script);
        test::TempDir shots;
        auto r = test::runWith(game, p.shot + 2, p.input, std::to_string(p.shot), shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        test::expectGolden(test::framePicture(shots.path(), p.shot), p.golden);
    }
}

// The same frames drawn by OpenGL in a window (Xvfb) lie within the
// renderer tolerance of the software pictures. Text entry needs no clock
// here: no picture waits for Enter's delay.
TEST(WidgetPictures, OpenGlFramesWithinTolerance) {
    // Skipped when no display is available.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const PictureCase& p : kPictures) {
        WidgetGame game;
        game.write("main.iet", p.script);
        game.write("input.txt", p.input);
        test::TempDir shots, data;
        // VANTREL_RENDERER selects OpenGL, and XDG_DATA_HOME points the engine's data at a
        // temporary folder so runs share nothing.
        auto r = test::runEngine(
            game.path(),
            {"-frames", std::to_string(p.shot + 2), "-input", (game.path() / "input.txt").string(),
             "-shot", std::to_string(p.shot), "-shotdir", shots.str()},
            data.path(), {{"XDG_DATA_HOME", data.str()}, {"VANTREL_RENDERER", "opengl"}}, 120);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        // The comparison passes when the frame lies within the renderer tolerance and share of the
        // software golden.
        test::expectGolden(test::framePicture(shots.path(), p.shot),
                           fs::path(VANTREL_SOURCE_DIR) / "tests" / "engine" / "golden", p.golden,
                           "engine/opengl", test::kRendererTolerance, test::kRendererRequiredShare);
    }
}

}  // namespace
}  // namespace vantrel
