// The demo game's sounds: the generator writes the same bytes on every run,
// the committed files are what it writes now, and the loops join without a
// click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ogg_output.h"
#include "support/temp_dir.h"
#include "tracks.h"

namespace vantrel {
namespace {

const std::string kCommittedFolder = std::string(VANTREL_SOURCE_DIR) + "/examples/demo/sound";

TEST(DemoMusic, SameBytesEveryRunAndCommittedFilesAreCurrent) {
    test::TempDir first, second;
    std::string error;
    ASSERT_FALSE(writeDemoSounds(first.str(), error)) << error;
    ASSERT_FALSE(writeDemoSounds(second.str(), error)) << error;
    for (const CDemoSound& sound : makeDemoSounds()) {
        SCOPED_TRACE(sound.file);
        const std::string bytes = test::readFile(first.path() / (sound.file + ".ogg"));
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_EQ(bytes.substr(0, 4), "OggS");
        EXPECT_EQ(bytes, test::readFile(second.path() / (sound.file + ".ogg")));
        EXPECT_TRUE(bytes == test::readFile(kCommittedFolder + "/" + sound.file + ".ogg"))
            << "run scripts/make-demo-music.sh";
    }
}

// Every sound stays well below full scale, and the looping ones (and the
// intro, which the loop follows) start and end in near silence, so the
// seams cannot click.
TEST(DemoMusic, LevelsAndSeams) {
    for (const CDemoSound& sound : makeDemoSounds()) {
        SCOPED_TRACE(sound.file);
        const CSynthTrack& t = sound.track;
        ASSERT_GT(t.frames(), 0u);
        float peak = 0;
        for (size_t i = 0; i < t.frames(); ++i)
            peak = std::max({peak, std::fabs(t.left()[i]), std::fabs(t.right()[i])});
        EXPECT_GT(peak, 0.4f);
        EXPECT_LE(peak, 0.61f);
        EXPECT_LT(std::fabs(t.left().front()), 0.01f);
        EXPECT_LT(std::fabs(t.left().back()), 0.01f);
        EXPECT_LT(std::fabs(t.right().back()), 0.01f);
    }
}

}  // namespace
}  // namespace vantrel
