// The Lua bridge on an engine in this process: the methods' argument checks
// and results, the engine's calls into Lua, include, the script position,
// and the state across `reset`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/clock.h"
#include "debug/log.h"
#include "engine/lua/clua.h"
#include "engine/vantrel.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

// A clock that only moves when the test moves it, so frame times and `L:now()` are exact; it
// starts at 5000 ms, and `sleep` returns at once so nothing waits on real time.
class ManualClock : public IClock {
  public:
    // Returned by `milliseconds`. `frame()` adds 17 per call, so after one frame the engine and
    // Lua both see 5017.
    uint32_t now = 5000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t) override {}
};

// Each test calls `start` once with its scenario before it touches `engine` or `lua()`. `TearDown`
// destroys the engine first and only then turns log capture off.
class LuaBridge : public ::testing::Test {
  protected:
    // Writes the scenario as main.iet and builds a fresh engine on the manual clock. Capture is
    // switched on and emptied only after initialise, so `takeCaptured` later returns just what the
    // test itself caused.
    void start(const std::string& scenario) {
        m_game.setDebugLevel(3);
        m_game.write("main.iet", scenario);
        engine = std::make_unique<CVantrel>();
        engine->setClock(&clock);
        // `initialise` returns false on success. An ASSERT inside a helper returns only from
        // `start`, not from the test.
        ASSERT_FALSE(engine->initialise());
        CLogSink::instance().setCapture(true);
        CLogSink::instance().takeCaptured();
    }
    void TearDown() override {
        engine.reset();
        CLogSink::instance().setCapture(false);
    }
    // One engine frame: the clock moves 17 ms and `update` gets the new time. onEnterFrame
    // handlers run once per call.
    void frame() {
        clock.now += 17;
        engine->update(clock.now);
    }
    CLua& lua() { return engine->lua(); }
    // Defines `function t(L) BODY end` and calls it; "" on success, else lastError.
    std::string call(const std::string& body) {
        // A false result means the chunk compiled and ran. `t` is redefined on every call, so each
        // case replaces the previous body.
        EXPECT_FALSE(lua().doString("function t(L) " + body + " end")) << lua().lastError();
        // `callFunction` returns true on failure. The empty block gives `t` only L, as the
        // dotted-name test shows.
        if (lua().callFunction("t", CScriptBlock())) return lua().lastError();
        return "";
    }
    // Runs a chunk that must succeed.
    void check(const std::string& code) {
        EXPECT_FALSE(lua().doString(code)) << code << "\n" << lua().lastError();
    }
    void write(const std::string& name, const std::string& content) { m_game.write(name, content); }

    ManualClock clock;
    std::unique_ptr<CVantrel> engine;

  private:
    test::GameFolder m_game;
};

// A bad argument must not raise: the call returns normally, `lastError` holds the case's message,
// and the scenario keeps running.
TEST_F(LuaBridge, WrongArgumentsRecordTheMethodsMessageAndReturnNil) {
    start("[stop]\n");
    struct Case {
        const char* call;
        const char* message;
        // "nil" cases pass only when r is nil. "table" cases need an empty table, because
        // `next(r)` must also be nil.
        const char* result;  // what the method returned, as type(...)
    } cases[] = {
        {"L:include(5)", "includeメソャhの引数が不正です", "nil"},
        {"L:debug({})", "debugメソャhの引数が不正です", "nil"},
        {"L:tag(5)", "tagメソャhの引数が不正です", "nil"},
        {"L:enqueueTag(true)", "tagメソャhの引数が不正です", "nil"},
        {"L:var()", "varメソャhの引数が不正です", "nil"},
        {"L:var(12)", "varメソャhの引数が不正です", "nil"},
        {"L:setScriptStatus('1')", "setScriptStatusメソャhの引数が不正です", "nil"},
        {"L:setScriptStack('x')", "setScriptStackメソャhの引数が不正です", "nil"},
        {"L:getScriptBlock(5)", "getScriptBlockメソャhの引数が不正です", "table"},
        {"L:getScriptBlock{file = 5, index = 0}", "getScriptBlockメソャhの引数が不正です", "table"},
        {"L:getScriptBlock{file = 'main.iet'}", "getScriptBlockメソャhの引数が不正です", "table"},
        {"L:setEventHandler('x')", "setEventHandlerメソャhの引数が不正です", "nil"},
        {"L:isPush('13')", "isPushメソャhの引数が不正です", "nil"},
        {"L:isDown()", "isDownメソャhの引数が不正です", "nil"},
        {"L:isDownEdge({})", "isDownEdgeメソャhの引数が不正です", "nil"},
        {"L:isUpEdge(nil)", "isUpEdgeメソャhの引数が不正です", "nil"},
        {"L:isDecide(false)", "isDecideメソャhの引数が不正です", "nil"},
        {"L:getScriptBlock{file = 'main.iet', index = 1}",
         "getScriptBlockメソャhの引数が不正です。指定されたブロックは見つかりません", "table"},
        {"L:getScriptBlock{file = 'main.iet', index = 0.5}",
         "getScriptBlockメソャhの引数が不正です。指定されたブロックは見つかりません", "table"},
        {"L:getScriptBlock{file = 'other.iet', index = 0}",
         "getScriptBlockメソャhの引数が不正です。指定されたブロックは見つかりません", "table"},
    };
    // With "[stop]" alone, main.iet has a single block at index 0. So index 1 is past the end, 0.5
    // is no whole index and other.iet is no file: these get the longer message. A missing `index`
    // field gets the short one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Builds, for example, `local r = L:var() if type(r) ~= 'nil' or (r and next(r)) then
        // error(...) end`; any wrong result turns into a Lua error that `call` returns.
        EXPECT_EQ(call(std::string("local r = ") + c.call + " if type(r) ~= '" + c.result +
                       "' or (r and next(r)) then error('got ' .. "
                       "tostring(r)) end"),
                  "");
        // `lastError` is set even though the Lua call itself succeeded, so the recorded message
        // outlives the call.
        EXPECT_EQ(lua().lastError(), c.message);
    }
    // Execution went on: the scenario is where it was.
    EXPECT_EQ(engine->status(), CVantrel::kRunning);
}

// With an empty block the function gets just L (count is 1). With parameters it also gets a table
// of them, which includes the `function` entry.
TEST_F(LuaBridge, CallFunctionFollowsDottedNamesAndPassesParametersOnlyWhenThereAreAny) {
    start("[stop]\n");
    check(
        "a = {b = {c = function(L, p) got = select('#', L, p) self = L gotp = p end}, n = 5}"
        " plain = function(...) count = select('#', ...) end");
    EXPECT_FALSE(lua().callFunction("plain", CScriptBlock()));
    check("assert(count == 1)");
    CScriptBlock block("calllua");
    block.set("function", "a.b.c");
    block.set("x", "1");
    EXPECT_FALSE(lua().callFunction("a.b.c", block));
    check("assert(got == 2 and gotp['function'] == 'a.b.c' and gotp.x == '1')");
    // L carries its methods through a metatable, so `self.tag` resolves even though L is no plain
    // table holding them.
    check("assert(getmetatable(self) and self.tag)");
    // Each of these names fails the walk in a different way: an unset global, a nil field, a
    // number, a field of a number, a table, an empty name and empty segments. All of them report
    // `kFunctionNotFound` rather than a raised Lua error.
    for (const char* missing : {"nothing", "a.x", "a.n", "a.n.z", "a.b", "", "a..b", "."}) {
        SCOPED_TRACE(missing);
        EXPECT_TRUE(lua().callFunction(missing, CScriptBlock()));
        EXPECT_EQ(lua().lastError(), CLua::kFunctionNotFound);
    }
    // Level 0 keeps Lua from prefixing a position, so `lastError` is exactly the raised text.
    check("function fails() error('bad thing', 0) end");
    EXPECT_TRUE(lua().callFunction("fails", CScriptBlock()));
    EXPECT_EQ(lua().lastError(), "bad thing");
    // A metatable's __index takes part in the walk, and its error is a failure.
    check(
        "m = setmetatable({}, {__index = function(_, k) if k == 'boom' then error('idx', 0) end "
        "return function() hit = k end end})");
    // The `__index` function answers any key with a function, so "m.any" resolves and sets `hit`
    // to the key.
    EXPECT_FALSE(lua().callFunction("m.any", CScriptBlock()));
    check("assert(hit == 'any')");
    EXPECT_TRUE(lua().callFunction("m.boom", CScriptBlock()));
    EXPECT_EQ(lua().lastError(), "idx");
}

// Each filter's return value decides `skip`: a nonzero integer skips the tag. 0.5 reads as 0 and
// does not skip, -3 and the string '1' skip, and booleans, nil, tables and NaN leave it unskipped.
TEST_F(LuaBridge, TagFilterResultsAreReadAsIntegers) {
    start("[stop]\n");
    struct Case {
        const char* result;
        bool skip;
    } cases[] = {{"1", true},     {"-3", true},   {"0", false},  {"0.5", false}, {"'1'", true},
                 {"true", false}, {"nil", false}, {"{}", false}, {"0/0", false}, {"1e300", true}};
    // One print command whose `data` is "x"; the filter sees it as `p.data`.
    CScriptBlock block("print", "data", "x", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        check(std::string("filter = {print = function(L, p) seen = p.data return ") + c.result +
              " end}");
        EXPECT_EQ(call("L:setTagFilter(filter)"), "");
        // `skip` starts as the opposite of the expected answer, so each case proves `filterTag`
        // wrote it.
        bool skip = !c.skip;
        EXPECT_FALSE(lua().filterTag(block, skip));
        EXPECT_EQ(skip, c.skip);
        check("assert(seen == 'x')");
    }
    // Commands without a function, and filters that are no table, filter nothing.
    bool skip = true;
    // Here the filter table has no `wait` entry. `skip` was true going in and must come back
    // false.
    EXPECT_FALSE(lua().filterTag(CScriptBlock("wait"), skip));
    EXPECT_FALSE(skip);
    EXPECT_EQ(call("L:setTagFilter('print')"), "");
    EXPECT_FALSE(lua().filterTag(block, skip));
    EXPECT_FALSE(skip);
    EXPECT_EQ(call("L:setTagFilter(nil)"), "");
    EXPECT_FALSE(lua().hasTagFilter());
    // A filter that raises makes `filterTag` return true and leaves its message in `lastError`.
    check("filter = {print = function() error('filter broke', 0) end}");
    EXPECT_EQ(call("L:setTagFilter(filter)"), "");
    EXPECT_TRUE(lua().filterTag(block, skip));
    EXPECT_EQ(lua().lastError(), "filter broke");
}

// After one frame the `call` has run and the wait inside the subroutine is current. The stack's
// entry 0 is the return position after `[call]` (index 1), and entry 1 is the current block (index
// 3).
TEST_F(LuaBridge, ScriptPositionStatusAndQueries) {
    start("[call label=sub]\n[stop]\n*sub\n[wait time=0]\n[stop]\n");
    frame();
    check(
        "function t(L) s = L:getScriptStack() st = L:getScriptStatus() r = L:random() "
        "n = L:now() m = L:getMousePoint() end");
    EXPECT_FALSE(lua().callFunction("t", CScriptBlock()));
    check("assert(s[0].file == 'main.iet' and s[0].index == 1, 'saved call position')");
    check("assert(s[1].file == 'main.iet' and s[1].index == 3 and s[2] == nil)");
    // `now` equals the manual clock, 5017 after one frame; `random` stays within 0..65535.
    check("assert(st == 4 and r >= 0 and r <= 65535 and n == " + std::to_string(clock.now) + ")");
    check("assert(type(m.x) == 'number' and type(m.y) == 'number')");
    // Only `index` is applied. The non-string `file` and the unknown key are ignored, so the caret
    // keeps main.iet, and status 0 reads back as kRunning.
    EXPECT_EQ(call("L:setScriptStack{index = 4, other = 1, file = 7} L:setScriptStatus(0)"), "");
    EXPECT_EQ(engine->caret().index, 4u);
    EXPECT_EQ(engine->caret().file, "main.iet");
    EXPECT_EQ(engine->status(), CVantrel::kRunning);
    // Block 0 is the `[call]` tag: its command, its line counted from 1, and its parameters as a
    // table.
    EXPECT_EQ(call("local b = L:getScriptBlock{file = 'main.iet', index = 0} "
                   "assert(b.command == 'call' and b.line == 1 and b.parameter.label == 'sub')"),
              "");
}

// `include` never raises here: every case returns "" from `call`, and failures show only in
// `lastError`.
TEST_F(LuaBridge, IncludeTriesTheCurrentFolderThenTheGameFiles) {
    start("[stop]\n");
    write("lib.lua", "loaded = (loaded or 0) + 1\n");
    write("Upper.lua", "upper = true\n");
    write("fails.lua", "runs = (runs or 0) + 1\nerror('failed inside', 0)\n");
    EXPECT_EQ(call("L:include('lib.lua')"), "");
    check("assert(loaded == 1)");
    // Only the game files find a name in another letter case.
    EXPECT_EQ(call("L:include('UPPER.LUA')"), "");
    check("assert(upper == true)");
    // A file that fails while it runs ran once, and its error is kept.
    EXPECT_EQ(call("L:include('fails.lua')"), "");
    check("assert(runs == 1)");
    EXPECT_EQ(lua().lastError(), "failed inside");
    // A name found nowhere leaves `kIncludeNotFound` in `lastError`.
    EXPECT_EQ(call("L:include('missing.lua')"), "");
    EXPECT_EQ(lua().lastError(), CLua::kIncludeNotFound);
}

// Unknown keys such as `[1]` and `onOther` are ignored without failing `setEventHandler`; the
// known names take effect.
TEST_F(LuaBridge, HandlersFileHooksAndReset) {
    start("[stop]\n");
    check(
        "function frame(L) frames = (frames or 0) + 1 end "
        "function saved(L, p) savedFile = p.file end "
        "function broken(L, p) error('no save', 0) end "
        "function setup(L) L:setEventHandler{onEnterFrame = 'frame', onSave = 'saved', "
        "onLoad = 'broken', [1] = 'x', onOther = 'y'} end");
    EXPECT_FALSE(lua().callFunction("setup", CScriptBlock()));
    frame();
    frame();
    check("assert(frames == 2)");

    // `runLuaFileHook` takes the handler name by reference. A failing handler has its name cleared
    // to "" and is logged under the hook's name.
    std::string save = "saved", load = "broken";
    engine->runLuaFileHook(save, "onSave", "slot1.dat");
    check("assert(savedFile == 'slot1.dat')");
    engine->runLuaFileHook(load, "onLoad", "slot1.dat");
    EXPECT_EQ(load, "");
    EXPECT_NE(CLogSink::instance().takeCaptured().find("[Lua] onLoad broken: no save"),
              std::string::npos);

    // Saving a slot calls the save handler with the slot's name first.
    test::TempDir saves;
    // Points `saveState` at a temporary folder so the test writes no real save data.
    CDynamicVariables::instance().setString("SaveDataPath", saves.str());
    engine->saveState("slot2.dat", false);
    check("assert(savedFile == 'slot2.dat')");

    // `reset` writes saveg.dat (the save handler sees it), then clears the
    // handler names; the Lua state itself lives on.
    engine->dispatch(CScriptBlock("reset"), false);
    frame();
    check("assert(frames == 2 and savedFile == 'saveg.dat')");
}

// `setScriptStatus(1)` from inside onClickWaitIn enters the click wait again, which calls the
// handler again. Lua stops this after many levels.
TEST_F(LuaBridge, AHandlerThatReentersItselfEndsInOneLoggedError) {
    start("[stop]\n");
    // Entering the click wait from its own handler calls the handler again,
    // until Lua refuses to nest deeper.
    check(
        "depth = 0 function again(L) depth = depth + 1 L:setScriptStatus(1) end "
        "function setup(L) L:setEventHandler{onClickWaitIn = 'again'} end");
    EXPECT_FALSE(lua().callFunction("setup", CScriptBlock()));
    engine->setStatus(CVantrel::kClickWait);
    const std::string log = CLogSink::instance().takeCaptured();
    EXPECT_NE(log.find("[Lua] onClickWaitIn again: "), std::string::npos) << log;
    // `find` equal to `rfind` means the failure was logged exactly once, even though the handler
    // had nested many times.
    EXPECT_EQ(log.find("[Lua] onClickWaitIn again: "), log.rfind("[Lua] onClickWaitIn again: "));
    check("assert(depth > 10)");
    // The handler is gone.
    check("depth = 0");
    // Leaving and re-entering the click wait does not call `again`: the failed handler was
    // cleared.
    engine->setStatus(CVantrel::kRunning);
    engine->setStatus(CVantrel::kClickWait);
    check("assert(depth == 0)");
}

// A CLua made in Lua answers queries with nil or empty results, and its `tag` calls do not reach
// the engine: the scenario stays stopped although `exit` was sent. Calling a method without an
// object raises.
TEST_F(LuaBridge, AnObjectMadeFromLuaIsNotConnectedToTheEngine) {
    start("[stop]\n");
    check(
        "local c = CLua() "
        "assert(c:var('1+2') == nil and c:random() == nil and c:getScriptStatus() == nil) "
        "c:tag('exit') c:enqueueTag('exit') c:setEventHandler{onEnterFrame = 'x'} "
        "assert(next(c:getScriptStack()) == nil and type(c:now()) == 'number') "
        "assert(not pcall(CLua.tag, 5, 'exit'), 'a method needs its object')");
    frame();
    EXPECT_EQ(engine->status(), CVantrel::kStop);
}

}  // namespace
}  // namespace vantrel
