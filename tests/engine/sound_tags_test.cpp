// The sound tags in this process, on an engine with a headless window: what
// they record for save games (the music block with its flag, the looping
// effect of each channel, voice tags in the page record) and what a replay
// leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "engine/vantrel.h"
#include "headless_window_engine.h"

namespace vantrel {
namespace {

using Params = CScriptBlock::ParamMap;

class SoundTags : public test::HeadlessWindowEngine {
  protected:
    void SetUp() override {
        // 100 ms of silence is enough: nothing here listens.
        std::string wave = "RIFF";
        auto put32 = [&wave](uint32_t v) {
            for (int i = 0; i < 4; ++i) wave += char((v >> (8 * i)) & 0xff);
        };
        put32(36 + 1600);
        wave += "WAVEfmt ";
        put32(16);
        wave += std::string("\x01\x00\x01\x00", 4);
        put32(8000);
        put32(16000);
        wave += std::string("\x02\x00\x10\x00", 4);
        wave += "data";
        put32(1600);
        wave += std::string(1600, '\0');
        m_game.write("s.wav", wave);
        m_game.setDebugLevel(1);
        openWindow();
    }
    void tag(const char* name, Params params, bool replay = false) {
        engine->dispatch(CScriptBlock(name, params, 7), replay);
    }
    const CSaveData& save() { return engine->saveData(); }
    std::string musicGain() { return std::string(save().musicBlock().get("gain")); }
};

TEST_F(SoundTags, MusicRecordFollowsTheLastLoopingMusicTag) {
    tag("splay", {{"file", "s"}, {"gain", "800"}});
    ASSERT_TRUE(save().musicFlag());
    EXPECT_EQ(save().musicBlock().name(), "splay");
    EXPECT_EQ(musicGain(), "800");
    tag("sfade", {{"gain", "300"}, {"time", "500"}});
    EXPECT_EQ(musicGain(), "300");
    tag("sstop", {});
    EXPECT_FALSE(save().musicFlag());
    tag("sxfade", {{"file", "s"}, {"time", "500"}});
    EXPECT_TRUE(save().musicFlag());
    EXPECT_EQ(save().musicBlock().name(), "sxfade");
    // Music that does not loop leaves nothing to restore; so does a failure.
    tag("sxfade", {{"file", "s"}, {"loop", "0"}});
    EXPECT_FALSE(save().musicFlag());
    tag("sfadein", {{"file", "s"}, {"time", "100"}});
    EXPECT_TRUE(save().musicFlag());
    tag("splay", {{"file", "missing"}});
    EXPECT_FALSE(save().musicFlag());
    EXPECT_EQ(takeLog(),
              "main.iet(7): [splay file=\"missing\"] "
              "指定されたファイルは見つからないか、非対応形式です。\n");
    // A replay rebuilds the sound without touching the records.
    tag("splay", {{"file", "s"}}, true);
    EXPECT_FALSE(save().musicFlag());
}

TEST_F(SoundTags, EffectRecordsPerChannelAndVoiceTagsInThePageRecord) {
    tag("seplay", {{"id", "x"}, {"file", "s"}, {"loop", "1"}});
    tag("sefadein", {{"id", "y"}, {"file", "s"}, {"loop", "1"}, {"time", "200"}});
    tag("seplay", {{"id", "z"}, {"file", "s"}});
    ASSERT_EQ(save().soundBlocks().size(), 2u);
    EXPECT_EQ(save().soundBlocks().at("y").name(), "sefadein");
    // A one-shot replaces the channel's loop; stopping or fading out forgets it.
    tag("seplay", {{"id", "x"}, {"file", "s"}});
    EXPECT_EQ(save().soundBlocks().count("x"), 0u);
    tag("sefadeout", {{"id", "y"}, {"time", "300"}});
    EXPECT_TRUE(save().soundBlocks().empty());
    tag("seplay", {{"id", "w"}, {"file", "s"}, {"loop", "1"}}, true);
    EXPECT_TRUE(save().soundBlocks().empty());

    const std::string layer = engine->currentMessageLayer();
    tag("voice", {{"id", "v"}, {"file", "s"}});
    tag("/voice", {});
    tag("voice", {{"id", "v"}, {"file", "s"}}, true);
    const auto& page = save().messageLayerBlocks(layer);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].name(), "voice");
    EXPECT_EQ(page[1].name(), "/voice");
    EXPECT_EQ(takeLog(), "");
}

}  // namespace
}  // namespace vantrel
