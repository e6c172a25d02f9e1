// The full-window movie decoder in process: pictures come out of its thread
// already converted at the size asked for (a new size applies to the
// pictures decoded after it; "shrink only" never enlarges a side), and Show
// hands one to a surface without a copy, keeping the surface's old buffer
// for a later picture.
#include "video/movie_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "clip_maker.h"
#include "graphics/memory_surface.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using namespace test;

// Within a codec's error of the bar colour (B, G, R, X against 0xRRGGBB).
bool NearBar(uint32_t bgrx, unsigned rgb) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(bgrx >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 24) return false;
    return true;
}

TEST(MovieDecoder, PicturesComeConvertedAtTheAskedSizeAndASizeChangeFollows) {
    TempDir folder;
    const std::string clip = (folder.path() / "clip.mkv").string();
    ASSERT_TRUE(makeClip(clip, ClipSpec()));  // 64x48, 25 pictures at 25 per second
    CMovieDecoder decoder(clip, 44100, 32, 24);
    CSurface surface;
    CMoviePicture picture;
    ASSERT_TRUE(decoder.TakePicture(0, true, picture));
    ASSERT_TRUE(picture.pixels);
    EXPECT_EQ(picture.pixels->GetWidth(), 32);
    ASSERT_FALSE(decoder.Show(picture, surface));
    EXPECT_FALSE(picture.pixels);
    ASSERT_EQ(surface.GetWidth(), 32);
    ASSERT_EQ(surface.GetHeight(), 24);
    EXPECT_EQ(surface.GetPixelBits(), ISurface::PIXEL_24);
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_TRUE(NearBar(surface.GetPixel(CPoint(bar * 8 + 4, 12)), barColour(bar * 16 + 8, 64)))
            << "bar " << bar;

    // The movie's own size from here on: the pictures already queued keep
    // theirs, the later ones are 64x48.
    decoder.SetPictureSize(0, 0);
    int time = 40, widths[2] = {0, 0};
    for (; time <= 1000 && !decoder.IsOver(time); time += 40) {
        if (!decoder.TakePicture(time, true, picture)) continue;
        ASSERT_FALSE(decoder.Show(picture, surface));
        const bool movieSize = surface.GetWidth() == 64;
        ++widths[movieSize ? 1 : 0];
        EXPECT_EQ(surface.GetHeight(), movieSize ? 48 : 24);
    }
    EXPECT_LE(widths[0], int(CMovieDecoder::kQueuedPictures) + 1);
    EXPECT_GT(widths[1], 10);
    EXPECT_TRUE(NearBar(surface.GetPixel(CPoint(63, 47)), barColour(63, 64)));
}

TEST(MovieDecoder, ShrinkOnlyKeepsEachSideAtMostTheAskedOne) {
    TempDir folder;
    const std::string clip = (folder.path() / "clip.mkv").string();
    ASSERT_TRUE(makeClip(clip, ClipSpec()));  // 64x48
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{32, 100, 32, 48}, {100, 100, 64, 48}, {40, 30, 40, 30}, {41, 31, 41, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        CMovieDecoder decoder(clip, 44100, c.width, c.height, true);
        CMoviePicture picture;
        ASSERT_TRUE(decoder.TakePicture(0, true, picture));
        ASSERT_TRUE(picture.pixels);
        EXPECT_EQ(picture.pixels->GetWidth(), c.expectedWidth);
        EXPECT_EQ(picture.pixels->GetHeight(), c.expectedHeight);
    }
}

}  // namespace
}  // namespace vantrel
