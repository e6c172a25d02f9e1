// The Lua bridge in games run headless by the built engine: lua blocks,
// `calllua`, the handlers and the tag filter, seen through the log, the
// variable dump and frame pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario_pictures.h"

namespace vantrel {
namespace {

using namespace test;

// Lua sets a variable through the `var` tag.
const char* const kSetVar =
    "[lua]\n"
    "function set(L, name, value) L:tag{\"var\", name = name, data = tostring(value)} end\n"
    "[/lua]\n";

TEST(LuaScenario, BridgeCases) {
    struct Case {
        const char* what;
        std::string main;
        // Variable name and the text the dump must show, such as "tags.size" for an array's
        // length. Numbers come back as strings: data 7.9 is sent as an integer and shows as "7".
        std::vector<std::pair<const char*, const char*>> vars;
        std::vector<const char*> logged;
        // Defaults to empty so cases can leave it out.
        std::vector<const char*> notLogged = {};
    } cases[] = {
        {"a syntax error is logged with the block's line and the file still loads",
         std::string("\n[lua]\nx = = 1\n[/lua]\n") + kSetVar +
             "[lua]\nfunction after(L) set(L, 'after', 'ran') end\n[/lua]\n"
             "[calllua function=after]\n[exit]\n",
         {{"after", "ran"}},
         {"main.iet(2): [Lua] [string \"...\"]:2: unexpected symbol near '='"}},
        {"calllua of an undefined name",
         "[calllua function=nothing]\n[exit]\n",
         {},
         {"main.iet(1): [Lua] 指定されたメソャhが見つかりません"}},
        {"calllua follows a dotted name and passes every parameter",
         std::string(kSetVar) +
             "[lua]\na = {b = function(L, p) set(L, 'got', p['function'] .. '/' .. p.extra) end}\n"
             "[/lua]\n[calllua function=a.b extra=$2*3]\n[exit]\n",
         {{"got", "a.b/6"}},
         {}},
        {"a Lua error in calllua is logged with the tag's line",
         "[lua]\nfunction bad(L) error('broken', 0) end\n[/lua]\n[calllua function=bad]\n[exit]\n",
         {},
         {"main.iet(4): [Lua] broken"}},
        {"onClickWait sets the click-wait-in handler",
         std::string(kSetVar) +
             "[lua]\nfunction setup(L) L:setEventHandler{onClickWait = 'entered', other = 'x'} "
             "end\n"
             "function entered(L) set(L, 'entered', L:getScriptStatus()) end\n[/lua]\n"
             "[calllua function=setup]\n[@]\n",
         {{"entered", "1"}},
         {}},
        {"a print filter takes every print of the script but not those sent from Lua",
         std::string(kSetVar) +
             "[lua]\nseen = 0\n"
             "function setup(L) L:setTagFilter{print = function(L, p) seen = seen + 1 return 1 "
             "end} end\n"
             "function fromLua(L) L:tag{'print', data = 'from lua'} set(L, 'seen', seen) end\n"
             "[/lua]\n[calllua function=setup]script text[rt]more script text\n"
             "[calllua function=fromLua]\n[var name=tags system=get_message_tags]\n[exit]\n",
         {{"seen", "2"}, {"tags.size", "2"}, {"tags.0", "rt"}, {"tags.1", "print,data,from lua"}},
         {}},
        {"a failing filter is logged and the tag still runs",
         std::string(kSetVar) +
             "[lua]\nfunction setup(L) L:setTagFilter{var = function() error('no', 0) end} end\n"
             "[/lua]\n[calllua function=setup]\n[var name=still data=1]\n[exit]\n",
         {{"still", "1"}},
         {"[Lua] TagFilter var: no"}},
        {"var of 1+2 is the string 3",
         std::string(kSetVar) +
             "[lua]\nfunction f(L) local v = L:var('1+2') set(L, 'sum', type(v) .. ':' .. v) end\n"
             "[/lua]\n[calllua function=f]\n[exit]\n",
         {{"sum", "string:3"}},
         {}},
        {"getScriptBlock one past the last block is an empty table",
         std::string(kSetVar) +
             "[lua]\nfunction f(L)\n"
             "  local n = 0\n"
             "  while next(L:getScriptBlock{file = 'main.iet', index = n}) do n = n + 1 end\n"
             "  local b = L:getScriptBlock{file = 'main.iet', index = n - 1}\n"
             "  set(L, 'count', n)\n"
             "  set(L, 'last', b.command .. '@' .. b.line .. ':' .. tostring(b.parameter.x))\n"
             "end\n[/lua]\n[calllua function=f]\n[exit x=y]\n",
         {{"count", "4"}, {"last", "exit@14:y"}},
         {}},
        {"tags built from Lua: table fields, numbers as integers, enqueued tags",
         std::string(kSetVar) +
             "[lua]\nfunction f(L)\n"
             "  L:tag{'var', name = 'n', data = 7.9, [2] = 'ignored', [true] = 1}\n"
             "  L:enqueueTag{'var', name = 'queued', data = 'later'}\n"
             "  set(L, 'queuedyet', L:var('queued'))\n"
             "end\n[/lua]\n[calllua function=f]\n[exit]\n",
         {{"n", "7"}, {"queued", "later"}, {"queuedyet", "0"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioGame game;
        game.write("main.iet", c.main);
        auto r = game.run(10);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        for (const auto& [name, value] : c.vars) EXPECT_EQ(r.var(name), value) << name;
        // Log texts are matched as substrings. A prefix such as "main.iet(4):" therefore pins the
        // message to the line of the tag that caused it.
        for (const char* text : c.logged) EXPECT_NE(r.log.find(text), std::string::npos) << r.log;
        for (const char* text : c.notLogged)
            EXPECT_EQ(r.log.find(text), std::string::npos) << r.log;
    }
}

// The left edge of the red square on row `y`, -1 when there is none.
int redEdge(const std::filesystem::path& shot, int y) {
    // Scans only the first 80 columns, left to right, for a pixel near pure red.
    for (int x = 0; x < 80; ++x)
        if (near(colourAt(shot, x, y), 0xFF0000)) return x;
    return -1;
}

// `move` adds 1 to `x` every frame and sets layer a's left edge to it. Pictures taken at frames 10
// and 20 should therefore show the square 10 pixels apart.
TEST(LuaScenario, FrameHandlerMovesALayerEveryFrame) {
    LayerGame game;
    TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n[flip]\n"
               "[lua]\nx = 0\n"
               "function move(L) x = x + 1 L:tag{'lyprop', id = 'a', left = x} L:tag('flip') end\n"
               "function setup(L) L:setEventHandler{onEnterFrame = 'move'} end\n[/lua]\n"
               "[calllua function=setup]\n[stop]\n");
    // Runs with a limit of 30, no input, and pictures at frames 10 and 20 written into `shots`.
    auto r = runWith(game, 30, "", "10,20", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    const int at10 = redEdge(shots.path() / "frame-000010.png", 5);
    const int at20 = redEdge(shots.path() / "frame-000020.png", 5);
    // A positive edge means the square was found on row 5 and had not reached the left border.
    ASSERT_GT(at10, 0);
    EXPECT_EQ(at20 - at10, 10) << "one pixel per frame";
}

// The first `start` sets starts to 1, installs `tick`, waits 100 ms and resets. After the reset
// the `[lua]` block does not run again, so `starts` becomes 2 and the `[if]` skips straight to
// `[stop]`.
TEST(LuaScenario, LuaStateOutlivesResetButItsHandlersDoNot) {
    ScenarioGame game;
    game.write("main.iet",
               std::string(kSetVar) +
                   "[lua]\nstarts, frames = 0, 0\n"
                   "function tick(L) frames = frames + 1 end\n"
                   "function start(L)\n"
                   "  starts = starts + 1\n"
                   "  set(L, 'starts', starts) set(L, 'frames', frames)\n"
                   "  if starts == 1 then L:setEventHandler{onEnterFrame = 'tick'} end\n"
                   "end\n[/lua]\n"
                   "[calllua function=start]\n"
                   "[if estimate=$starts==1][wait time=100][reset][/if]\n[stop]\n");
    auto r = game.run(120);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("starts"), "2") << "the lua block ran once; its globals survived reset";
    // The frame handler ran during the wait only: reset removed it.
    const int frames = std::stoi(r.var("frames"));
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 8);
}

// `bad` raises a string and `badwait` raises a table, which Lua reports as "(error object is a
// table value)". The second `[@]` enters the click wait again, but each handler was cleared after
// its first failure, so each message appears once.
TEST(LuaScenario, FailingHandlersAreLoggedOnceAndCleared) {
    ScenarioGame game;
    game.write(
        "main.iet",
        "[lua]\nfunction bad(L) error('boom', 0) end\n"
        "function badwait(L) error({}) end\n"
        "function setup(L) L:setEventHandler{onEnterFrame = 'bad', onClickWaitIn = 'badwait'} "
        "end\n[/lua]\n"
        "[calllua function=setup]\n[@]\n[@]\n");
    // The click ends the first wait, so the handler has a second chance.
    game.write("input.txt", "5 click 10 10\n");
    // The game reads its input from the written file: a click at (10, 10), which ends the first
    // `[@]`.
    auto r = game.run(20, {"-input", (game.path() / "input.txt").string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(count(r.log, "[Lua] onEnterFrame bad: boom"), 1) << r.log;
    EXPECT_EQ(count(r.log, "[Lua] onClickWaitIn badwait: (error object is a table value)"), 1)
        << r.log;
}

}  // namespace
}  // namespace vantrel
