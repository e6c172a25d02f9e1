// -shot and -shotdir: the presented picture of chosen frames, written by the
// built engine in headless runs and in a window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class FrameShot : public ::testing::Test {
  protected:
    // A boot scenario that shows nothing and waits.
    void SetUp() override { game.write("main.iet", "[stop]\n"); }

    test::TempDir game, out;

    test::ProcessResult run(std::vector<std::string> args, bool display) {
        std::vector<std::string> argv{test::builtProgram("vantrel"), game.str()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::optional<std::string>> env{{"XDG_DATA_HOME", out.str()}};
        // OpenGL even where it is a software rasteriser (Xvfb), so that
        // window runs test it; -fsr still picks the software back end.
        env["VANTREL_RENDERER"] = "opengl";
        if (!display) {
            env["DISPLAY"] = std::nullopt;
            env["WAYLAND_DISPLAY"] = std::nullopt;
        }
        return test::runProcess(argv, env, 120);
    }
    // Loads a written frame; false when it is not a PNG.
    bool load(const fs::path& path, CSurface& picture) {
        CFile file;
        if (file.open(path.string())) return false;
        CPng png;
        return !png.Load(&picture, file);
    }
    // Every pixel's colour is `bgr`.
    static bool all(const CSurface& picture, uint32_t bgr) {
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                if ((picture.GetPixel(CPoint(x, y)) & 0xFFFFFF) != bgr) return false;
        return true;
    }
};

TEST_F(FrameShot, HeadlessRunWithoutScenarioShowsTheClearedFrame) {
    game.write("system.ini", "[WINDOWS]\r\nWIDTH=320\r\nHEIGHT=240\r\n");
    const fs::path folder = out.path() / "shots";
    auto r =
        run({"-headless", "-frames", "4", "-shot", "1,3,9", "-shotdir", folder.string()}, false);
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(folder / "frame-000001.png"));
    EXPECT_FALSE(fs::exists(folder / "frame-000002.png"));
    EXPECT_FALSE(fs::exists(folder / "frame-000009.png"));  // after the last frame
    CSurface picture;
    ASSERT_TRUE(load(folder / "frame-000003.png", picture));
    EXPECT_EQ(picture.GetPixelBits(), ISurface::PIXEL_24);
    EXPECT_EQ(picture.GetWidth(), 320);
    EXPECT_EQ(picture.GetHeight(), 240);
    EXPECT_TRUE(all(picture, 0));
}

TEST_F(FrameShot, BadListIsReportedAndTheRunGoesOn) {
    game.write("system.ini", "[WINDOWS]\r\nWIDTH=64\r\nHEIGHT=64\r\n");
    auto r = run({"-headless", "-frames", "2", "-shot", "x,2", "-shotdir", out.str()}, false);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("-shot"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(out.path() / "frame-000002.png"));
}

TEST_F(FrameShot, WindowRunsWriteTheWindowPictureWithEitherBackEnd) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    struct Case {
        const char* name;
        bool software;
        int width, height;
    } cases[] = {
        // Larger than the 1024x768 test screen: the window is made smaller and
        // the picture has the window's size. (The software back end refuses a
        // shrunk window.)
        {"OpenGL", false, 1280, 720},
        {"software", true, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.write("system.ini", "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\nWIDTH=" +
                                     std::to_string(c.width) +
                                     "\r\nHEIGHT=" + std::to_string(c.height) + "\r\n");
        const fs::path folder = out.path() / c.name;
        std::vector<std::string> args{"-frames", "3", "-shot", "3", "-shotdir", folder.string()};
        if (c.software) args.push_back("-fsr");
        auto r = run(args, true);
        ASSERT_FALSE(r.timedOut) << r.output;
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(std::string(c.name) + " renderer active"), std::string::npos)
            << r.output;
        CSurface picture;
        ASSERT_TRUE(load(folder / "frame-000003.png", picture)) << r.output;
        if (c.software) {
            EXPECT_EQ(picture.GetWidth(), c.width);
            EXPECT_EQ(picture.GetHeight(), c.height);
        } else {
            EXPECT_LT(picture.GetWidth(), c.width);
            EXPECT_GT(picture.GetWidth(), 0);
            EXPECT_NEAR(double(picture.GetWidth()) / picture.GetHeight(),
                        double(c.width) / c.height, 0.02);
        }
        EXPECT_TRUE(all(picture, 0));
    }
}

}  // namespace
}  // namespace vantrel
