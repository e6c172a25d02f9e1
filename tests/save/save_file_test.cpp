// The save files: header and versions, the system.dat of one variable byte
// for byte, and the replay lists through the container.
#include "save/save_file.h"

#include <gtest/gtest.h>

#include "file/serializer.h"
#include "save/save_data.h"
#include "save/save_records.h"
#include "text/message/display_tweens.h"
#include "variable/vantrel_variables.h"

namespace vantrel {
namespace {

// Each int becomes one char, so values such as 0xE8 keep their byte value in the string.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(SaveFile, SystemDataOfOneVariableIsThese36Bytes) {
    CVantrelVariables variables;
    variables.setString("s.a", "1");
    variables.setString("g.b", "2");
    variables.setString("c", "3");
    CSerializer out;
    // Only variables with the prefix "s." are written, under field 1, so "g.b" and "c" are left
    // out.
    writePrefixed(out, variables, "s.", 1);
    // The version 1000 is stored little-endian as 0xE8 0x03 0 0; each string in the map is a
    // 4-byte length followed by its bytes.
    EXPECT_EQ(save_file::encode(save_file::kSystem, out.finish()),
              bytes({0x42, 0x4F, 0x57, 0x58, 0xE8, 0x03, 0x00, 0x00,  // header
                     0x01, 0x00, 0x00, 0x00,                          // index count
                     0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,  // field 1 at 12
                     0x01, 0x00, 0x00, 0x00,                          // map count
                     0x03, 0x00, 0x00, 0x00, 0x73, 0x2E, 0x61,        // "s.a"
                     0x01, 0x00, 0x00, 0x00, 0x31}));                 // "1"
}

TEST(SaveFile, HeaderKindAndVersions) {
    const std::string object = bytes({0, 0, 0, 0});
    struct Case {
        uint32_t version;
        bool reads;
    } cases[] = {{999, false}, {1000, true}, {1099, true}, {1100, false}};
    for (const Case& c : cases) {
        std::string file = save_file::encode(save_file::kGlobal, object);
        // Overwrites the four version bytes that follow the four kind bytes, low byte first.
        for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>((c.version >> (8 * i)) & 0xff);
        save_file::Contents contents;
        EXPECT_EQ(save_file::decode(file, contents), c.reads) << c.version;
        if (c.reads) {
            EXPECT_EQ(contents.kind, 'G');
            EXPECT_EQ(contents.object, object);
        }
    }
    save_file::Contents contents;
    // A file shorter than the header fails, and so does the second header even though its version
    // is 1000.
    EXPECT_FALSE(save_file::decode("BOWS", contents));
    EXPECT_FALSE(save_file::decode(bytes({'B', 'O', 'X', 'S', 0xE8, 3, 0, 0}), contents));
}

TEST(SaveFile, ReplayListsComeBackAsWritten) {
    CSaveData saved;
    // A comma inside a value must survive the round trip.
    saved.resetLayerBlocks("bg", CScriptBlock("lyc", {{"id", "bg"}, {"file", "a,b"}}, 3));
    saved.mergeLayerBlock("bg", CScriptBlock("lyprop", {{"left", "5"}}, 4), true);
    saved.appendMessageLayerBlock("", CScriptBlock("print", "data", "text", 9));
    CFontProperty font;
    font.get().size = 40;
    font.get().face = "face";
    saved.setFontStates("", {CFontProperty(), font});
    saved.setPendingSettingBlock("m", CScriptBlock("indent", {{"pair", "()"}}, 2));
    saved.setSoundBlock("1", CScriptBlock("seplay", {{"loop", "1"}}, 5));
    saved.setMusicBlock(CScriptBlock("splay", {{"file", "bgm"}}, 6));

    CSerializer out;
    saved.writeReplayLists(out);
    CSerializer in;
    ASSERT_TRUE(in.load(out.finish()));
    CSaveData read;
    read.readReplayLists(in);
    EXPECT_FALSE(in.damaged());
    EXPECT_EQ(read.layerBlocks(), saved.layerBlocks());
    EXPECT_EQ(read.messageLayerBlocks(), saved.messageLayerBlocks());
    ASSERT_EQ(read.fontStates().at("").size(), 2u);
    EXPECT_EQ(read.fontStates().at("").back().get().size, 40);
    EXPECT_EQ(read.fontStates().at("").back().get().face, "face");
    EXPECT_EQ(read.pendingSettingBlocks(), saved.pendingSettingBlocks());
    // Only a pending setting block was set, so no standing setting block comes back.
    EXPECT_TRUE(read.settingBlocks().empty());
    EXPECT_EQ(read.soundBlocks(), saved.soundBlocks());
    // The music flag reads back as set because a music block was written.
    EXPECT_TRUE(read.musicFlag());
    EXPECT_EQ(read.musicBlock(), saved.musicBlock());
}

TEST(SaveFile, DisplayTweensGoThroughTheExtension) {
    // This object is never used after it is built; the test relies only on its construction.
    CSaveData registersTheExtension;
    CTweenInfo info;
    info.param = CTweenInfo::PARAM_ALPHA;
    info.entire = true;
    info.msec = 300;
    info.delay = -2;
    info.hiding = true;
    CSerializer out;
    ASSERT_TRUE(out.writeValue(1, std::any(info)));
    std::string object = out.finish();
    // Index, then the nested object: its length and nine fields in the
    // order 5, 8, 4, 3, 7, 6, 9, 2, 1.
    EXPECT_EQ(object.substr(12 + 4 + 4, 8), bytes({5, 0, 0, 0, 4 + 72, 0, 0, 0}));
    CSerializer in;
    ASSERT_TRUE(in.load(object));
    std::any value = CTweenInfo();
    ASSERT_TRUE(in.readValue(1, value));
    EXPECT_EQ(std::any_cast<CTweenInfo>(value), info);
}

TEST(SaveFile, NamesThatLeaveTheSaveFolderHaveNoPath) {
    // Parent steps, absolute paths and names with a drive prefix all give an empty path, while a
    // subfolder written with a backslash is accepted.
    EXPECT_EQ(save_file::pathOf("..\\x.dat"), "");
    EXPECT_EQ(save_file::pathOf("/etc/x"), "");
    EXPECT_EQ(save_file::pathOf("c:x"), "");
    EXPECT_NE(save_file::pathOf("slots\\1.dat"), "");
}

}  // namespace
}  // namespace vantrel
