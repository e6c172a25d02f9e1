/*
 * Tests CSaveData's replay lists: each layer's block list starts at lyc and merges property blocks
 * by name, blocks can be removed by name or all erased, and a page break empties a message layer's
 * record, stores its font states and promotes its pending setting block.
 */
#include "save/save_data.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

CScriptBlock block(const char* name, CScriptBlock::ParamMap params) {
    return CScriptBlock(name, params, 1);
}

std::vector<std::string> names(const CSaveData::BlockList& list) {
    std::vector<std::string> out;
    for (const CScriptBlock& b : list) out.emplace_back(b.name());
    return out;
}

TEST(LayerBlocks, LycStartsTheListPropertiesMergeByName) {
    CSaveData save;
    save.appendLayerBlock("bg", block("lyevent", {{"type", "click"}}));
    // resetLayerBlocks leaves the lyc block alone in the list, so the lyevent appended before it
    // is gone.
    save.resetLayerBlocks("bg", block("lyc", {{"id", "bg"}, {"file", "a"}}));
    save.mergeLayerBlock("bg", block("lyprop", {{"id", "bg"}, {"left", "1"}, {"top", "2"}}), true);
    save.appendLayerBlock("bg", block("lyevent", {{"type", "click"}}));
    // This lyprop merges into the first one in place: new keys are added, shared keys are
    // overwritten and the rest are kept, giving left 5, top 2, alpha 9, still ahead of the later
    // lyevent.
    save.mergeLayerBlock("bg", block("lyprop", {{"id", "bg"}, {"left", "5"}, {"alpha", "9"}}),
                         true);
    EXPECT_EQ(names(save.layerBlocks("bg")),
              (std::vector<std::string>{"lyc", "lyprop", "lyevent"}));
    const CScriptBlock& prop = save.layerBlocks("bg")[1];
    EXPECT_EQ(prop.get("left"), "5");
    EXPECT_EQ(prop.get("top"), "2");
    EXPECT_EQ(prop.get("alpha"), "9");

    // Without append a missing name adds nothing.
    save.mergeLayerBlock("bg", block("lytween", {{"param", "left"}}), false);
    save.mergeLayerBlock("fg", block("lytween", {{"param", "left"}}), false);
    EXPECT_EQ(save.layerBlocks("bg").size(), 3u);
    // A merge into a layer with no list creates no entry, not even an empty one.
    EXPECT_EQ(save.layerBlocks().count("fg"), 0u);

    save.resetLayerBlocks("bg", block("lyc", {{"id", "bg"}, {"file", "b"}}));
    EXPECT_EQ(names(save.layerBlocks("bg")), std::vector<std::string>{"lyc"});
    EXPECT_EQ(save.layerBlocks("bg")[0].get("file"), "b");
}

TEST(LayerBlocks, RemoveFirstOrAllAndErase) {
    CSaveData save;
    for (const char* n : {"lyc", "lyevent", "lyprop", "lyevent", "lyevent"})
        save.appendLayerBlock("x", block(n, {}));
    // false removes only the first match and true removes every match; a layer that does not exist
    // is ignored.
    save.removeLayerBlock("x", "lyevent", false);
    EXPECT_EQ(names(save.layerBlocks("x")),
              (std::vector<std::string>{"lyc", "lyprop", "lyevent", "lyevent"}));
    save.removeLayerBlock("x", "lyevent", true);
    EXPECT_EQ(names(save.layerBlocks("x")), (std::vector<std::string>{"lyc", "lyprop"}));
    save.removeLayerBlock("nothing", "lyc", true);
    save.eraseLayerBlocks("x");
    EXPECT_TRUE(save.layerBlocks("x").empty());
    save.appendLayerBlock("y", block("lyc", {}));
    save.clearReplayLists();
    // clearReplayLists drops the whole layer map, not just the lists in it.
    EXPECT_TRUE(save.layerBlocks().empty());
}

TEST(PageRecords, PageBreakEmptiesTheRecordAndMovesThePendingSettingBlock) {
    CSaveData save;
    FontStack fonts(1);
    fonts[0].get().size = 30;
    save.setFontStates("", fonts);
    save.appendMessageLayerBlock("", block("print", {{"data", "a"}}));
    save.appendMessageLayerBlock("", block("prohibit", {{"head", "x"}}));
    // A pending setting block stays apart from the standing ones until the page turns.
    save.setPendingSettingBlock("", block("prohibit", {{"head", "x"}}));
    // Records are kept per message layer name, so "m" is not touched by the page break of "".
    save.appendMessageLayerBlock("m", block("print", {{"data", "b"}}));
    EXPECT_EQ(names(save.messageLayerBlocks("")), (std::vector<std::string>{"print", "prohibit"}));
    EXPECT_TRUE(save.settingBlocks().empty());

    fonts.emplace_back();
    // Stores this two-state stack for layer "", empties only that layer's record and turns its
    // pending block into the standing one.
    save.startNextPage("", fonts);
    EXPECT_TRUE(save.messageLayerBlocks("").empty());
    EXPECT_EQ(save.messageLayerBlocks("m").size(), 1u);
    EXPECT_EQ(save.fontStates().at("").size(), 2u);
    EXPECT_EQ(save.fontStates().at("")[0].get().size, 30);
    EXPECT_TRUE(save.pendingSettingBlocks().empty());
    EXPECT_EQ(save.settingBlocks().at("").get("head"), "x");

    // A page without a new setting block keeps the standing one.
    save.startNextPage("", fonts);
    EXPECT_EQ(save.settingBlocks().at("").get("head"), "x");

    save.clearReplayLists();
    EXPECT_TRUE(save.messageLayerBlocks().empty());
    EXPECT_TRUE(save.fontStates().empty());
    EXPECT_TRUE(save.settingBlocks().empty());
}

}  // namespace
}  // namespace vantrel
