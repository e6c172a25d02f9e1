// vantrel-mja: movies made from a folder of pictures and from a movie file
// play in the engine's reader; bad arguments are refused.
#include <gtest/gtest.h>

#include <memory>

#include "clip_maker.h"
#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "graphics/video/mja.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using namespace test;

// Opens a written movie the way the engine reads it: the file through CFile, then CMja drawing
// into the shared surface. failed stays true unless both calls return false, and because of ||,
// movie.Open is never tried once the file's open has failed.
struct Opened {
    std::shared_ptr<CSurface> surface = std::make_shared<CSurface>();
    CMja movie;
    bool failed = true;
    explicit Opened(const std::filesystem::path& path) {
        auto file = std::make_shared<CFile>();
        failed = file->open(path.string()) || movie.Open(surface, file, false);
    }
};

// Writes a 6x4 PNG of one colour at the given pixel depth. A failing ASSERT here ends only this
// helper; the failure is recorded, but the calling test goes on.
void writePng(const TempDir& dir, const std::string& name, int bits, uint32_t pixel) {
    CSurface s;
    ASSERT_FALSE(s.Init(6, 4, bits, 0));
    s.Fill(pixel);
    CPng png;
    CPng::CBuffer buffer(1024);
    ASSERT_FALSE(png.Save(&s, buffer, -1));
    dir.write(name, std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
}

// The pictures are written out of name order, beside a text file. Three frames means the text file
// was skipped, and red at frame 0 means 0001.png came first. Only 0001.png is 32-bit, yet the
// movie as a whole reports alpha.
TEST(MjaTool, PicturesOfAFolderBecomeFramesInNameOrderWithTheirAlpha) {
    TempDir dir, out;
    writePng(dir, "pictures/0002.png", ISurface::PIXEL_24, 0xFF00FF00);
    writePng(dir, "pictures/0001.png", ISurface::PIXEL_32, 0x80FF0000);
    writePng(dir, "pictures/0003.png", ISurface::PIXEL_24, 0xFF0000FF);
    dir.write("pictures/notes.txt", "not a picture");
    const auto mja = out.path() / "m.mja";
    auto r = runProcess({builtProgram("vantrel-mja"), (dir.path() / "pictures").string(),
                         mja.string(), "-fps", "12", "-quality", "95"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Opened m(mja);
    ASSERT_FALSE(m.failed);
    EXPECT_EQ(m.movie.GetFrames().size(), 3u);
    EXPECT_TRUE(m.movie.HasAlpha());
    EXPECT_NEAR(m.movie.GetPeriod(), 1000.0 / 12, 1e-9);
    // Frame 0 is the red picture at alpha 128.
    const uint32_t pixel = m.surface->GetPixel(CPoint(2, 2));
    // Alpha sits in bits 24-31, red in 16-23 and blue in 0-7. The tolerance of 3 leaves room for
    // the coding at -quality 95.
    EXPECT_NEAR(int(pixel >> 24), 128, 3);
    EXPECT_NEAR(int(pixel >> 16 & 0xFF), 255, 3);
    EXPECT_NEAR(int(pixel & 0xFF), 0, 3);
}

TEST(MjaTool, AMovieFileIsSampledAtTheFrameRate) {
    TempDir dir;
    ClipSpec clip;
    clip.tone = false;
    ASSERT_TRUE(makeClip((dir.path() / "clip.mkv").string(), clip));  // 1 s
    auto r = runProcess({builtProgram("vantrel-mja"), (dir.path() / "clip.mkv").string(),
                         (dir.path() / "clip.mja").string(), "-fps", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Opened m(dir.path() / "clip.mja");
    ASSERT_FALSE(m.failed);
    // The 1 s clip sampled at 10 per second gives 10 frames, and a movie source brings no alpha.
    EXPECT_EQ(m.movie.GetFrames().size(), 10u);
    EXPECT_FALSE(m.movie.HasAlpha());
    EXPECT_EQ(m.surface->GetWidth(), 64);
    // (8, 20) lies in the clip's red bar. Only the red channel is checked, with a tolerance of 24.
    EXPECT_NEAR(int(m.surface->GetPixel(CPoint(8, 20)) >> 16 & 0xFF), 255, 24);  // the red bar
}

// Exit code 2 is for bad arguments and 1 for sources that cannot be used. The source "a" does not
// exist, so the option cases also show that an option error is reported rather than the missing
// source.
TEST(MjaTool, BadArgumentsAndSourcesAreRefused) {
    TempDir dir;
    dir.write("empty/readme.txt", "no pictures here");
    dir.write("broken.mkv", "not a movie");
    const std::string tool = builtProgram("vantrel-mja");
    const std::string out = (dir.path() / "out.mja").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{}, 2, "usage"},
        {{"a", out, "-fps", "0"}, 2, "-fps is out of range"},
        {{"a", out, "-quality", "101"}, 2, "-quality is out of range"},
        {{"a", out, "-speed", "2"}, 2, "unknown option -speed"},
        {{(dir.path() / "missing").string(), out}, 1, "does not exist"},
        {{(dir.path() / "empty").string(), out}, 1, "no PNG or JPEG picture"},
        {{(dir.path() / "broken.mkv").string(), out}, 1, "has no picture"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = runProcess(argv);
        SCOPED_TRACE(r.output);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.output.find(c.says), std::string::npos);
        // Every case shares one output path, so a file left by one case would also fail every
        // later case.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace vantrel
