/*
 * Checks the process-wide CLogSink and the log call on their outputs: the captured copy of
 * standard error, the pending buffer, and an optional copy file. Each test sets the debug mode and
 * level, may install a depth provider for indentation, logs, and then drains the buffers with
 * takeCaptured and takePending, which empty them. Because the sink is one shared instance, the
 * fixture turns capture on before each test and puts every setting back after it.
 */
#include "debug/log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace vantrel {
namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sink().setCapture(true);
        sink().setDepthProvider(nullptr);
    }
    void TearDown() override {
        sink().setCapture(false);
        sink().setDebugMode(0);
        sink().setDebugLevel(0);
        sink().setCopyFile("");
        sink().setDepthProvider(nullptr);
    }
    static CLogSink& sink() { return CLogSink::instance(); }
};

// With mode 2 and level 1, a level-1 message is kept and a level-2 one is dropped. The kept line
// is in both the captured and the pending buffer, and the second takePending shows that taking
// empties it.
TEST_F(LogTest, FiltersByModeAndLevel) {
    sink().setDebugMode(2);
    sink().setDebugLevel(1);
    log(1, "kept %d", 1);
    log(2, "dropped");
    EXPECT_EQ(sink().takeCaptured(), "kept 1\n");
    EXPECT_EQ(sink().takePending(), "kept 1\n");
    EXPECT_EQ(sink().takePending(), "");
}

// Errors reach standard error and the copy even while the log is off or its
// level is below theirs; notes do not.
TEST_F(LogTest, ErrorsAreWrittenWhateverTheModeAndLevel) {
    test::TempDir dir;
    std::string path = (dir.path() / "run.log").string();
    ASSERT_FALSE(sink().setCopyFile(path));
    struct Case {
        int mode, level, messageLevel;
        bool written, pending;
    };
    // The columns are mode, level, message level, whether the line must be captured and copied,
    // and whether it must also be pending. For example, {2, 3, 3} is both, while {0, 0, 1} with
    // the log off is captured and copied but not pending.
    const Case cases[] = {
        {0, 0, 0, true, false},  {0, 0, 1, true, false}, {0, 3, 2, false, false},
        {0, 3, 3, false, false}, {2, 0, 1, true, false}, {2, 3, 3, true, true},
        {1, 1, 2, false, false},
    };
    std::string expectedCopy;
    for (const Case& c : cases) {
        sink().setDebugMode(c.mode);
        sink().setDebugLevel(c.level);
        log(c.messageLevel, "mode %d level %d message %d", c.mode, c.level, c.messageLevel);
        const std::string line = "mode " + std::to_string(c.mode) + " level " +
                                 std::to_string(c.level) + " message " +
                                 std::to_string(c.messageLevel) + "\n";
        EXPECT_EQ(sink().takeCaptured(), c.written ? line : "") << line;
        EXPECT_EQ(sink().takePending(), c.pending ? line : "") << line;
        if (c.written) expectedCopy += line;
    }
    sink().setCopyFile("");
    EXPECT_EQ(test::readFile(path), expectedCopy);
}

TEST_F(LogTest, IndentsByCallDepthAndCutsLongLines) {
    sink().setDebugMode(2);
    sink().setDebugLevel(3);
    sink().setDepthProvider([] { return 2; });
    std::string longText(20000, 'x');
    log(3, "%s", longText.c_str());
    std::string line = sink().takeCaptured();
    // The limit covers the indentation and the newline too.
    ASSERT_EQ(line.size(), CLogSink::kFormatLimit);
    EXPECT_EQ(line.substr(0, 5), "    x");
    EXPECT_EQ(line.back(), '\n');
    // Drains the pending buffer so the line does not reach the next test through the shared sink.
    sink().takePending();
}

// A macro that calls itself must not make every line longer without end.
TEST_F(LogTest, IndentationStopsAtItsCapAndShowsTheDepth) {
    sink().setDebugMode(2);
    sink().setDebugLevel(3);
    struct Case {
        int depth;
        std::string expected;
    } cases[] = {
        {CLogSink::kMaxIndentDepth, std::string(2 * CLogSink::kMaxIndentDepth, ' ') + "m\n"},
        {CLogSink::kMaxIndentDepth + 1, std::string(2 * CLogSink::kMaxIndentDepth, ' ') + "(" +
                                            std::to_string(CLogSink::kMaxIndentDepth + 1) +
                                            ") m\n"},
        {100000, std::string(2 * CLogSink::kMaxIndentDepth, ' ') + "(100000) m\n"},
    };
    for (const Case& c : cases) {
        sink().setDepthProvider([&c] { return c.depth; });
        log(3, "m");
        // Up to kMaxIndentDepth the line is indented two spaces per level. Past it, the
        // indentation stays at the cap and the depth is written in parentheses, so 100000 gives
        // the capped spaces followed by "(100000) m".
        EXPECT_EQ(sink().takeCaptured(), c.expected) << c.depth;
    }
    sink().takePending();
}

TEST_F(LogTest, LongLinesAreCutAtACharacterBoundary) {
    sink().setDebugMode(2);
    sink().setDebugLevel(3);
    // "あ" is three bytes; at every offset the cut must fall between characters.
    for (int shift = 0; shift < 3; ++shift) {
        for (int depth : {0, 1, 2}) {
            sink().setDepthProvider([depth] { return depth; });
            std::string text(shift, 'x');
            for (int i = 0; i < 5000; ++i) text += "あ";
            log(3, "%s", text.c_str());
            const std::string line = sink().takeCaptured();
            ASSERT_LE(line.size(), CLogSink::kFormatLimit);
            // The body drops the 2*depth spaces, the shift ASCII bytes and the trailing newline;
            // with depth 1 and shift 2 it starts at byte 4. What remains must be whole three-byte
            // characters ending in a complete one.
            const std::string body =
                line.substr(2 * depth + shift, line.size() - 1 - 2 * depth - shift);
            EXPECT_EQ(body.size() % 3, 0u) << shift << " " << depth;
            EXPECT_EQ(body.substr(body.size() - 3), "あ") << shift << " " << depth;
        }
    }
    sink().takePending();
}

TEST_F(LogTest, CopiesLinesToFile) {
    test::TempDir dir;
    std::string path = (dir.path() / "run.log").string();
    ASSERT_FALSE(sink().setCopyFile(path));
    sink().setDebugMode(2);
    sink().setDebugLevel(1);
    log(1, "%s(%d): %s", "main.iet", 3, "message");
    sink().setCopyFile("");
    EXPECT_EQ(test::readFile(path), "main.iet(3): message\n");
    sink().takePending();
}

}  // namespace
}  // namespace vantrel
