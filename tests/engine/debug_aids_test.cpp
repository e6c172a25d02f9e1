// The debugging aids of the engine object in this process: the debug server
// answering from the engine's state on real loopback sockets, the debug tags
// and the reading again of edited scenarios.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "debugserver/loopback_client.h"
#include "debugserver/process_communication.h"
#include "debugserver/server_socket.h"
#include "engine/debug/debug_actor.h"
#include "engine/vantrel.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

using test::LoopbackClient;

// A clock that moves only when a test raises `now`, so frame timing is exact; sleep returns at
// once, so nothing waits on real time.
class ManualClock : public IClock {
  public:
    uint32_t now = 5000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t) override {}
};

// Log capture is on for each test, and TearDown puts the shared CLogSink's debug mode and level
// back to 0, so a [debug] tag in one test does not carry into the next.
class DebugAids : public ::testing::Test {
  protected:
    void SetUp() override { CLogSink::instance().setCapture(true); }
    void TearDown() override {
        CLogSink::instance().setCapture(false);
        CLogSink::instance().setDebugMode(0);
        CLogSink::instance().setDebugLevel(0);
    }
    void start(const std::string& scenario) {
        game.write("main.iet", scenario);
        // The previous engine is destroyed before the new one is made, so two engines never exist
        // at once.
        engine.reset();
        engine = std::make_unique<CVantrel>();
        engine->setClock(&clock);
        // initialise returns false when it succeeds; a fatal assertion here leaves only this
        // helper, not the test.
        ASSERT_FALSE(engine->initialise());
    }
    void frame() {
        // Each frame adds 17 ms; three frames take `now` from 5000 to 5051.
        clock.now += 17;
        engine->update(clock.now);
    }
    // A debug server of the engine on a free port.
    void serve() {
        // Port 0 lets the system choose a free port, read back through port(); one poll is enough
        // for the socket to be listening.
        server = std::make_unique<CServerSocket>(std::make_unique<CDebugActorFactory>(*engine), 0);
        server->poll();
        ASSERT_TRUE(server->listening());
    }
    // The answer to one request; every answer closes the connection.
    std::string ask(const std::string& method, const std::string& target,
                    const std::string& body = "") {
        // For ask("GET", "/var/name") the bytes sent are the request line, a Host line with the
        // server's port and an empty line; Content-Length is added only for a non-empty body.
        LoopbackClient client(server->port());
        std::string request = method + " " + target +
                              " HTTP/1.1\r\nHost: localhost:" + std::to_string(server->port()) +
                              "\r\n";
        if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        client.send(request + "\r\n" + body);
        const test::Received r = client.receive(*server);
        EXPECT_TRUE(r.closed) << target;
        EXPECT_NE(r.bytes.find("Connection: close\r\n"), std::string::npos);
        return test::bodyOf(r.bytes);
    }

    test::GameFolder game;
    ManualClock clock;
    std::unique_ptr<CVantrel> engine;
    std::unique_ptr<CServerSocket> server;
};

TEST_F(DebugAids, ServerAnswersVariablesAndTrace) {
    start("[call label=sub]\n[stop]\n*sub\n\n[stop]\n");
    frame();
    serve();
    // The variables are set after the server started, so each answer reads the engine's state at
    // request time.
    engine->variables().setString("name", "Alice");
    engine->variables().setNumber("s.count", 3);

    EXPECT_EQ(ask("GET", "/var/name"), "Alice");
    EXPECT_EQ(ask("GET", "/var/s.count"), "3");
    EXPECT_EQ(ask("GET", "/var/nobody"), "undefined");
    // %6D is the percent encoding of 'm', so the target decodes to /var/name.
    EXPECT_EQ(ask("GET", "/var/na%6De"), "Alice");
    // The block being run, then the call that led there.
    EXPECT_EQ(ask("GET", "/trace"), "main.iet(5): \nmain.iet(1): \n");
}

TEST_F(DebugAids, DumpEscapesEveryVariable) {
    start("[stop]\n");
    serve();
    engine->variables().eraseVariable("");
    engine->variables().setString("a", "back\\slash");
    engine->variables().setString("b", "two\nlines");
    engine->variables().setString("c", "say \"hi\"\t<script>");
    // One tab-indented line per variable in name order; backslash, newline, quote and tab are
    // escaped, and '<' is left as it is.
    const std::string expected =
        "{\n\t\"a\": \"back\\\\slash\",\n\t\"b\": \"two\\nlines\",\n\t\"c\": \"say \\\"hi\\\"\\t"
        "<script>\"\n}\n";
    EXPECT_EQ(ask("GET", "/"), expected);
    EXPECT_EQ(ask("GET", "/anything/else"), expected);
    EXPECT_EQ(CDebugActor::variableDump({}), "{\n}\n");
    EXPECT_EQ(CDebugActor::variableDump({{"x\x01", ""}}), "{\n\t\"x\\u0001\": \"\"\n}\n");
}

TEST_F(DebugAids, PostRunsLuaAndCallsTheFunction) {
    start("[stop]\n");
    serve();
    // The chunk defines a global function `mark`, whose var tag sets "marked" to "yes", and a
    // table `tools` whose `fail` raises a Lua error.
    const char* chunk =
        "function mark(L) L:tag{'var', name = 'marked', data = 'yes'} end\n"
        "tools = { fail = function() error('broken on purpose') end }\n";
    // The body is loaded, then the function named after /lua/ is called; success answers an empty
    // body.
    EXPECT_EQ(ask("POST", "/lua/mark", chunk), "");
    EXPECT_EQ(engine->variables().getString("marked"), "yes");

    // The dotted name is looked up through the table `tools`, and the error text is sent back.
    EXPECT_NE(ask("POST", "/lua/tools.fail", chunk).find("broken on purpose"), std::string::npos);
    EXPECT_NE(ask("POST", "/lua/mark", "this is not lua").find("expected"), std::string::npos)
        << "a chunk that does not load is answered with Lua's message";
    EXPECT_NE(ask("POST", "/lua/nothing", "x = 1"), "") << "an unknown function";
    // An empty body is refused, with or without a function name.
    EXPECT_EQ(ask("POST", "/lua/mark", ""), "Invalid POST body.");
    EXPECT_EQ(ask("POST", "/lua", ""), "Invalid POST body.");
    EXPECT_EQ(ask("POST", "/other/mark", chunk), "");
}

TEST_F(DebugAids, DebugprintFollowsTheLevelSetByTheDebugTag) {
    start(
        "[debug mode=1 level=1]\n"
        "[debugprint level=2 data=hidden]\n"
        "[debugprint level=1 data=one]\n"
        "[debugprint data=zero]\n"
        "[debug level=3]\n"
        "[debugprint level=3 data=three]\n"
        "[stop]\n");
    // Taking the capture before the frame drops what initialise logged, so `log` holds only this
    // frame's output.
    CLogSink::instance().takeCaptured();
    frame();
    const std::string log = CLogSink::instance().takeCaptured();
    EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(3): debugprint one\n"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(4): debugprint zero\n"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(6): debugprint three\n"), std::string::npos) << log;
    EXPECT_EQ(CLogSink::instance().debugMode(), 1);
    EXPECT_EQ(CLogSink::instance().debugLevel(), 3);
}

// An author edits the scenario while the game runs: debugreload reads it
// again, so a label added meanwhile can be reached.
TEST_F(DebugAids, DebugreloadReadsEditedScenarios) {
    start("[wait time=100]\n[debugreload]\n[jump label=added]\n[stop]\n");
    frame();
    game.write("main.iet",
               "[wait time=100]\n[debugreload]\n[jump label=added]\n[stop]\n"
               "*added\n[var name=reloaded data=1]\n[stop]\n");
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(engine->variables().getString("reloaded"), "1");
}

TEST_F(DebugAids, ServerStartsOnlyOnAPortInRange) {
    auto& dv = CDynamicVariables::instance();
    // Each of these values leaves the engine without a debug server.
    for (int port : {0, 80, 1023, 0xC000, 65535}) {
        dv.setInt("ini.DebugServer", port);
        start("[stop]\n");
        EXPECT_EQ(engine->debugServer(), nullptr) << port;
    }
    // A free port in range: the one a server on port 0 got, given back.
    uint16_t port = 0;
    // The ports tried lie from 20000 to 39999 and depend on the process id, so parallel test
    // processes tend to try different ports; with pid 1000, attempt 0 tries 27000 and attempt 1
    // tries 27131. Each probe is destroyed at the end of its attempt.
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
        CServerSocket probe(std::make_unique<CDebugActorFactory>(*engine),
                            static_cast<uint16_t>(20000 + (getpid() * 7 + attempt * 131) % 20000));
        probe.poll();
        if (probe.listening()) port = probe.port();
    }
    // `port` is still 0 only when all 50 probes failed to listen.
    ASSERT_NE(port, 0);
    dv.setInt("ini.DebugServer", port);
    start("[stop]\n");
    ASSERT_NE(engine->debugServer(), nullptr);
    EXPECT_TRUE(engine->debugServer()->listening());
    server.reset();
    LoopbackClient client(port);
    client.send("GET /var/s.none HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string bytes;
    // Nothing but the frame update drives the engine's server; MSG_DONTWAIT makes recv return at
    // once when nothing has arrived, and the loop ends when "undefined" is read or after 200
    // frames.
    for (int i = 0; i < 200 && bytes.find("undefined") == std::string::npos; ++i) {
        frame();  // the frame update polls the server
        char buffer[1024];
        const ssize_t n = recv(client.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(test::bodyOf(bytes), "undefined");
}

// A debugger that starts after the game switched to mode 2 is found a
// moment later; what was logged before it went to standard error.
TEST_F(DebugAids, DebuggerStartedLaterIsFound) {
    // Keeps the bytes of every request in `text`; `length` is passed by reference and set to 0
    // once the bytes are kept.
    class Debugger : public CProcessCommunication {
      public:
        using CProcessCommunication::CProcessCommunication;
        std::string text;

      protected:
        void onRequest(uint8_t* bytes, size_t& length) override {
            text.append(reinterpret_cast<char*>(bytes), length);
            length = 0;
        }
    };
    // The process id keeps parallel runs on separate channels; the variable is set before start,
    // so it is in place when the engine is created.
    const std::string channel = "VantrelTest_" + std::to_string(getpid()) + "_later";
    setenv("VANTREL_DEBUG_CHANNEL", channel.c_str(), 1);
    start("[debug mode=2 level=1]\n[debugprint level=1 data=early]\n[stop]\n");
    frame();
    frame();
    Debugger debugger(channel, 4096);
    ASSERT_TRUE(debugger.valid());
    for (int i = 0; i < 70; ++i) {
        frame();
        debugger.poll();
    }
    CScriptBlock later("debugprint");
    later.set("data", "later");
    engine->dispatch(later, false);
    for (int i = 0; i < 5; ++i) {
        frame();
        debugger.poll();
    }
    // Unset so later tests in this process do not see the channel.
    unsetenv("VANTREL_DEBUG_CHANNEL");
    EXPECT_EQ(debugger.text, std::string("main.iet(0): debugprint later\n\0", 31));
    // The end of the engine says "EXIT" and waits for the answer.
    std::thread answering([&] { debugger.serve(5000); });
    engine.reset();
    answering.join();
    EXPECT_EQ(debugger.text.substr(31), std::string("EXIT\0", 5));
}

}  // namespace
}  // namespace vantrel
