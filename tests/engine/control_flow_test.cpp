// Scenario runs: parameter evaluation, macros, conditionals, loops, the `tag`
// tag, jumps and calls, and how a run ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "scenario_game.h"

namespace vantrel {
namespace {

using test::ScenarioGame;

// Each `$` evaluates the value once more: `$$a` reads a as "b", then b as 5. A lone `$` gives an
// empty string, and a value with no `$` stays literal.
TEST(ControlFlow, DollarSignsEvaluateOncePerSign) {
    ScenarioGame game;
    game.write("main.iet",
               "[set name=a value=b]\n"
               "[set name=b value=5]\n"
               "[set name=twice value=$$a]\n"
               "[set name=sum value=$b*2+1]\n"
               "[set name=text value=$'x'+'y']\n"
               "[set name=lone value=$]\n"
               "[set name=plain value=b]\n"
               "[exit]\n");
    // The argument is the frame count the run may take.
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("twice"), "5");
    EXPECT_EQ(r.var("sum"), "11");
    EXPECT_EQ(r.var("text"), "xy");
    EXPECT_EQ(r.var("lone"), "");
    EXPECT_EQ(r.var("plain"), "b");
    // The trace shows each `$` value with the result the handler received.
    EXPECT_NE(r.log.find("main.iet(3): set name=\"twice\" value=\"$$a\"(5)\n"), std::string::npos)
        << r.log;
    // The dump is sorted by name, byte-wise.
    EXPECT_TRUE(std::is_sorted(r.varOrder.begin(), r.varOrder.end()));
    EXPECT_EQ(r.var("s.engineversion"), "1551");
}

TEST(ControlFlow, MacroGetsItsParametersAsLocalsAndReturns) {
    ScenarioGame game;
    game.write("macro.iet", std::string(ScenarioGame::kSetMacro) +
                                "*greet\n"
                                "[set name=greeted value=$who]\n"
                                "[return]\n");
    game.write("more.iet", "*hello\n[set name=hello value=$$ref]\n[return]\n");
    game.write("main.iet",
               "[greet who=Bob]\n"
               "[set name=after value=yes]\n"
               "[nosuch a=1]\n"
               "[macroadd file=more.iet]\n"
               "[macroadd file=more.iet]\n"
               "[set name=count value=1]\n"
               "[hello ref=count]\n"
               "[macrodel file=more.iet]\n"
               "[hello]\n"
               "[exit]\n");
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("greeted"), "Bob");
    EXPECT_EQ(r.var("after"), "yes");
    EXPECT_FALSE(r.has("who")) << "macro parameters are local";
    // `$$ref` read the local ref ("count"), then the global count (1).
    EXPECT_EQ(r.var("hello"), "1");
    EXPECT_NE(r.log.find("main.iet(3): [nosuch] 未知のタグ、または未定義のマクロです。"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("main.iet(9): [hello] 未知のタグ、または未定義のマクロです。"),
              std::string::npos)
        << r.log;
    // Log lines inside the macro are indented by the call depth.
    EXPECT_NE(r.log.find("\n  macro.iet(5): set name=\"greeted\""), std::string::npos) << r.log;
    // Depth two inside the macro's own setup indents four spaces, two for each level.
    EXPECT_NE(r.log.find("\n    macro.iet(2): callnative"), std::string::npos) << r.log;
}

// The four values reach each branch in turn. x=3 fails `$x==2` and takes `$x>=2`. In the cases for
// x=3 and x=0 no branch sets inner, so it stays absent.
TEST(ControlFlow, NestedIfWithElseifChains) {
    const std::string scenario =
        "[if estimate=$x==1]\n"
        "[set name=branch value=one]\n"
        "[if estimate=1][set name=inner value=first][/if]\n"
        "[elseif estimate=$x==2]\n"
        "[if estimate=0][set name=inner value=bad][else][set name=inner value=good][/if]\n"
        "[set name=branch value=two]\n"
        "[elseif estimate=$x>=2]\n"
        "[set name=branch value=three]\n"
        "[else]\n"
        "[if estimate=0][set name=inner value=bad][elseif estimate=0][else][/if]\n"
        "[set name=branch value=other]\n"
        "[/if]\n"
        "[set name=after value=yes]\n"
        "[exit]\n";
    struct Case {
        int x;
        const char* branch;
        const char* inner;
    } cases[] = {{1, "one", "first"},
                 {2, "two", "good"},
                 {3, "three", "<absent>"},
                 {0, "other", "<absent>"}};
    for (const Case& c : cases) {
        ScenarioGame game;
        // Each case gets a fresh game, so variables from one case cannot leak into the next.
        game.write("main.iet", "[set name=x value=" + std::to_string(c.x) + "]\n" + scenario);
        auto r = game.run(5);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("branch"), c.branch) << "x=" << c.x;
        EXPECT_EQ(r.var("inner"), c.inner) << "x=" << c.x;
        EXPECT_EQ(r.var("after"), "yes") << "x=" << c.x;
    }
}

// Three outer passes times two inner passes give total 6. On the last line the outer condition is
// 0, so the endless inner loop is never entered.
TEST(ControlFlow, LoopsRunWhileTheirConditionHolds) {
    ScenarioGame game;
    game.write("main.iet",
               "[set name=i value=0]\n"
               "[set name=total value=0]\n"
               "[loop estimate=$i<3]\n"
               "[set name=j value=0]\n"
               "[loop estimate=$j<2]\n"
               "[set name=total value=$total+1]\n"
               "[set name=j value=$j+1]\n"
               "[/loop]\n"
               "[set name=i value=$i+1]\n"
               "[/loop]\n"
               "[loop estimate=0][loop estimate=1][/loop][set name=never value=1][/loop]\n"
               "[set name=after value=yes]\n"
               "[exit]\n");
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("i"), "3");
    EXPECT_EQ(r.var("total"), "6");
    EXPECT_FALSE(r.has("never"));
    EXPECT_EQ(r.var("after"), "yes");
}

TEST(ControlFlow, TagTagRunsItsDataAsABlock) {
    ScenarioGame game;
    game.write("main.iet",
               "[tag data=\"set,name,t1,value,ok\"]\n"
               "[tag data=\"set,name,t2,value,a\\\\,b\"]\n"
               "[tag data=\"jump,label\"]\n"
               "[tag data=\"jump,label,there\"]\n"
               "[set name=skipped value=yes]\n"
               "*there\n"
               "[set name=after value=yes]\n"
               "[exit]\n");
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("t1"), "ok");
    EXPECT_EQ(r.var("t2"), "a,b");
    EXPECT_NE(r.log.find("main.iet(3): パラメータが不正です。"), std::string::npos) << r.log;
    EXPECT_FALSE(r.has("skipped"));
    EXPECT_EQ(r.var("after"), "yes");
}

// A jump or call to a place that cannot be found is logged and skipped. The log shows file="" when
// only a label is given, and the later call to *sub still runs.
TEST(ControlFlow, MissingPlacesAreLoggedAndTheScenarioGoesOn) {
    ScenarioGame game;
    game.write("main.iet",
               "[jump label=nowhere]\n"
               "[call file=missing.iet label=x]\n"
               "[call label=sub]\n"
               "[set name=after value=$depth]\n"
               "[exit]\n"
               "*sub\n"
               "[set name=depth value=called]\n"
               "[return]\n");
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_NE(r.log.find("main.iet(1): [jump file=\"\" label=\"nowhere\"] "
                         "指定された場所は見つかりません。\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("main.iet(2): [call file=\"missing.iet\" label=\"x\"] "
                         "指定された場所は見つかりません。\n"),
              std::string::npos)
        << r.log;
    EXPECT_EQ(r.var("after"), "called");
}

// Without a frame limit the run must end by itself.
// Each false `elseif` used to be dispatched from inside the previous one, so
// a long chain overflowed the stack.
TEST(ControlFlow, LongChainsOfFalseElseifAreWalkedWithoutRecursion) {
    // The chain ends with a true elseif after 17500 false ones, so the test also checks that the
    // right branch is still found and the else is skipped.
    ScenarioGame game;
    std::string scenario = "[set name=x value=0]\n[if estimate=$x==1]\n";
    for (int i = 0; i < 17500; ++i) scenario += "[elseif estimate=$x==2]\n";
    scenario +=
        "[elseif estimate=$x==0][set name=last value=yes]\n[else][set name=else value=yes]\n"
        "[/if]\n[set name=after value=yes]\n[exit]\n";
    game.write("main.iet", scenario);
    game.writeIni("DEBUG_LEVEL=1\r\n");
    auto r = game.run(5);
    // A hang would show as a timeout rather than an exit code; the output is cut to 2000
    // characters to keep the failure message readable.
    ASSERT_FALSE(r.process.timedOut);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output.substr(0, 2000);
    EXPECT_EQ(r.var("last"), "yes");
    EXPECT_FALSE(r.has("else"));
    EXPECT_EQ(r.var("after"), "yes");
}

// A macro that calls itself stops at the deepest call stack: that call is
// refused with a message, and the script goes on after it.
TEST(ControlFlow, CallsBeyondTheDeepestStackAreRefused) {
    // *self calls itself with no condition, so the chain only stops at the engine's depth cap.
    ScenarioGame game;
    game.write("macro.iet", std::string(ScenarioGame::kSetMacro) + "*self\n[self]\n[return]\n");
    game.write("main.iet", "[self]\n[set name=after value=yes]\n[exit]\n");
    game.writeIni("DEBUG_LEVEL=1\r\n");
    auto r = game.run(5);
    ASSERT_FALSE(r.process.timedOut);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output.substr(0, 2000);
    EXPECT_EQ(r.var("after"), "yes");
    const std::string message =
        "macro.iet(5): [self] 呼び出しが 100000 段を越えるため、呼び出しません。";
    const size_t at = r.log.find(message);
    ASSERT_NE(at, std::string::npos) << r.log.substr(0, 2000);
    // The message appears only once. The refused call is not retried, and each level then returns,
    // so main.iet goes on to set after.
    EXPECT_EQ(r.log.find(message, at + 1), std::string::npos);
    // The line is indented up to the cap and shows the depth as a number.
    EXPECT_NE(r.log.find(std::string(64, ' ') + "(100000) " + message), std::string::npos);
}

// Each case must end the process with exit code 0 before any frame cap. The line after [return] or
// [exit] must never run.
TEST(ControlFlow, ExitReturnAndTheEndOfTheBootFileEndTheProgram) {
    struct Case {
        const char* name;
        const char* scenario;
    } cases[] = {
        {"return", "[set name=before value=yes]\n[return]\n[set name=after value=yes]\n"},
        {"exit", "[set name=before value=yes]\n[exit]\n[set name=after value=yes]\n"},
        // The end of a called file returns; the end of the boot file exits.
        {"end of file", "[call file=sub.iet]\n[set name=before value=$insub]\n"},
    };
    for (const Case& c : cases) {
        ScenarioGame game;
        game.write("sub.iet", "[set name=insub value=yes]\n");
        game.write("main.iet", c.scenario);
        // Frame limit 0 sets no cap, so only the scenario can end the run, and timedOut catches a
        // run that never ends.
        auto r = game.run(0);
        ASSERT_FALSE(r.process.timedOut) << c.name;
        EXPECT_EQ(r.process.exitCode, 0) << c.name << "\n" << r.process.output;
        EXPECT_EQ(r.var("before"), "yes") << c.name;
        EXPECT_FALSE(r.has("after")) << c.name;
    }
}

// With no boot scenario written, startup fails with exit code 1 and the startup-error message.
TEST(ControlFlow, BootScenarioIsRequiredAndMayBeNamedWithoutExtension) {
    ScenarioGame game;
    auto r = game.run(5);
    EXPECT_EQ(r.process.exitCode, 1);
    EXPECT_NE(
        r.process.output.find(
            "起動エラー: ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、"
            "エンジンを起動できません。"),
        std::string::npos)
        << r.process.output;

    // BOOT names the scenario without its extension, and start.iet is found and run.
    game.writeIni("BOOT=start\r\n");
    game.write("start.iet", "[set name=started value=yes]\n[exit]\n");
    r = game.run(5);
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("started"), "yes");
}

}  // namespace
}  // namespace vantrel
