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

TEST_F(LogTest, FiltersByModeAndLevel) {
    sink().setDebugMode(0);
    sink().setDebugLevel(3);
    log(0, "off");
    EXPECT_EQ(sink().takeCaptured(), "");

    sink().setDebugMode(2);
    sink().setDebugLevel(1);
    log(1, "kept %d", 1);
    log(2, "dropped");
    EXPECT_EQ(sink().takeCaptured(), "kept 1\n");
    EXPECT_EQ(sink().takePending(), "kept 1\n");
    EXPECT_EQ(sink().takePending(), "");
}

TEST_F(LogTest, IndentsByCallDepthAndCutsLongLines) {
    sink().setDebugMode(2);
    sink().setDebugLevel(3);
    sink().setDepthProvider([] { return 2; });
    std::string longText(20000, 'x');
    log(3, "%s", longText.c_str());
    std::string line = sink().takeCaptured();
    ASSERT_EQ(line.size(), 4 + CLogSink::kFormatLimit - 1 + 1);
    EXPECT_EQ(line.substr(0, 5), "    x");
    EXPECT_EQ(line.back(), '\n');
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
