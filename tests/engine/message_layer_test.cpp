// The message-layer tags in this process, on an engine with a headless
// window and stage: font stacks, layer changes, ruby groups, page records and
// standing setting blocks, the display-tween lists, the glyph settings and
// message layers reached by layer tags.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "headless_window_engine.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {
namespace {

class MessageLayers : public test::HeadlessWindowEngine {
  protected:
    void SetUp() override {
        m_game.setDebugLevel(3);
        CDynamicVariables::instance().setString("ini.Charset", "utf-8");
        openWindow();
    }

    // Passing false records the block on the page. Passing true, as the page-break test does,
    // replays a block without recording it.
    void run(const char* name, CScriptBlock::ParamMap params = {}) {
        engine->dispatch(CScriptBlock(name, params, 7), false);
    }
    void print(const char* text) { run("print", {{"data", text}}); }
    CMessageLayerRegistry& layers() { return engine->stage()->GetMessageLayerRegistry(); }
    const CProperty& property() { return engine->currentText()->getProperty(); }
    // Size of the current message layer's font stack. Its base entry is never popped, so the value
    // is at least 1.
    size_t fontDepth() {
        return engine->messageLayerState().fontStacks().at(engine->currentMessageLayer()).size();
    }
    // Flat texts of the blocks recorded for a layer's current page, joined with commas as in
    // "font,size,40". The default is the unnamed layer "".
    std::vector<std::string> pageRecord(const std::string& layer = "") {
        std::vector<std::string> out;
        for (const CScriptBlock& b : engine->saveData().messageLayerBlocks(layer))
            out.push_back(b.flatText());
        return out;
    }
};

// A fresh registry has two entries, backlog and "". The unnamed one is current, feeds
// `currentText`, and is drawn by the stage unhidden.
TEST_F(MessageLayers, StartWithBacklogAndTheCurrentEmptyId) {
    EXPECT_EQ(layers().entries().size(), 2u);
    ASSERT_TRUE(layers().find("backlog"));
    ASSERT_TRUE(layers().find(""));
    EXPECT_EQ(layers().currentId(), "");
    EXPECT_EQ(engine->currentText(), layers().find("")->renderer.get());
    EXPECT_FALSE(layers().find("")->layered);
    // Unlayered layers are drawn by the stage itself.
    EXPECT_EQ(engine->stage()->GetMessageLayers().count(""), 1u);
    EXPECT_FALSE(engine->stage()->GetMessageLayers().at("").hidden);
    EXPECT_EQ(fontDepth(), 1u);
}

// Pushing 40 and then 30 and popping once leaves 40 at depth 2. A second pop returns to the
// default CProperty, and a third has no partner: it is logged and depth stays 1. Every tag, the
// failed pop included, is recorded on the page.
TEST_F(MessageLayers, FontTagsPushAndPopTheFontStack) {
    run("font", {{"size", "40"}});
    run("font", {{"size", "30"}});
    run("/font");
    EXPECT_EQ(property().size, 40);
    EXPECT_EQ(fontDepth(), 2u);
    run("/font");
    EXPECT_EQ(property(), CProperty());
    takeLog();
    run("/font");
    EXPECT_NE(takeLog().find("main.iet(7): [/font] 対になるfontタグが見つかりません。"),
              std::string::npos);
    EXPECT_EQ(fontDepth(), 1u);

    // stack=0 changes the top instead of pushing.
    run("font", {{"size", "20"}, {"stack", "0"}});
    EXPECT_EQ(fontDepth(), 1u);
    EXPECT_EQ(property().size, 20);
    run("font", {{"style", "bold"}});
    run("font", {{"style", "italic"}, {"xscale", "150"}});
    EXPECT_EQ(property().style, CProperty::STYLE_BOLD | CProperty::STYLE_ITALIC);
    // xscale 150 means 150%, kept as 16.16 fixed point: 1.5 × 0x10000 = 0x18000.
    EXPECT_EQ(property().xscale, 0x18000);
    EXPECT_EQ(fontDepth(), 3u);
    EXPECT_EQ(pageRecord(),
              (std::vector<std::string>{"font,size,40", "font,size,30", "/font", "/font", "/font",
                                        "font,size,20,stack,0", "font,style,bold",
                                        "font,style,italic,xscale,150"}));
}

// `fontdefault` does not change the current size, which stays 24. `fontinit` applies the default
// and resets the stack to one entry. A layer created afterwards starts from the default, with one
// saved font state.
TEST_F(MessageLayers, FontDefaultReachesLayersThroughFontinitAndNewLayers) {
    run("fontdefault", {{"size", "12"}, {"color", "ff0000"}});
    EXPECT_EQ(property().size, 24);
    run("font", {{"size", "50"}});
    run("fontinit");
    EXPECT_EQ(property().size, 12);
    EXPECT_EQ(property().color, 0xFF0000u);
    EXPECT_EQ(fontDepth(), 1u);
    run("chgmsg", {{"id", "new"}});
    EXPECT_EQ(property().size, 12);
    EXPECT_EQ(engine->saveData().fontStates().at("new").size(), 1u);
    // fontdefault is not part of the page.
    EXPECT_EQ(pageRecord(), (std::vector<std::string>{"font,size,50", "fontinit"}));
}

// Each `chgmsg` pushes the layer it leaves, and `/chgmsg` returns to it. The unmatched pop's
// message names the current layer, which is empty here, hence the double space.
TEST_F(MessageLayers, ChgmsgNestsAndReturns) {
    run("chgmsg", {{"id", "a"}});
    run("chgmsg", {{"id", "b"}});
    EXPECT_EQ(engine->currentMessageLayer(), "b");
    EXPECT_EQ(engine->variables().getString("s.current_message_layer"), "b");
    EXPECT_NE(
        takeLog().find("main.iet(7): [chgmsg,id,b] メッセージレイヤーが b に変更されました。"),
        std::string::npos);
    run("/chgmsg");
    EXPECT_EQ(engine->currentMessageLayer(), "a");
    run("/chgmsg");
    EXPECT_EQ(engine->currentMessageLayer(), "");
    EXPECT_EQ(engine->currentText(), layers().find("")->renderer.get());
    takeLog();
    run("/chgmsg");
    EXPECT_NE(
        takeLog().find("main.iet(7): [/chgmsg] "
                       "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。"),
        std::string::npos);

    // stack=0 does not remember where it came from; no id picks a number.
    run("chgmsg", {{"id", "c"}, {"stack", "0"}});
    // With no id, a numbered layer is made and c is pushed; c itself was entered with stack=0, so
    // nothing was pushed for it. Popping from the numbered layer returns to c.
    run("chgmsg");
    const std::string numbered = engine->currentMessageLayer();
    ASSERT_FALSE(numbered.empty());
    EXPECT_LE(std::stoi(numbered), 65535);
    run("/chgmsg");
    EXPECT_EQ(engine->currentMessageLayer(), "c");
    // Each layer has its own font stack.
    run("font", {{"size", "33"}});
    run("chgmsg", {{"id", "a"}});
    EXPECT_EQ(property().size, 24);
    run("/chgmsg");
    EXPECT_EQ(property().size, 33);
}

// `layered=1` hides the stage-drawn copy and puts the entry's node into the root layer tree under
// the same id. Omitting `layered` keeps the current state, and "0" reverses both.
TEST_F(MessageLayers, LayeredLayersMoveIntoTheLayerTree) {
    run("chgmsg", {{"id", "w"}, {"layered", "1"}});
    CMessageLayerRegistry::CEntry* entry = layers().find("w");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->layered);
    EXPECT_TRUE(engine->stage()->GetMessageLayers().at("w").hidden);
    EXPECT_EQ(engine->rootLayer()->GetLayer("w"), entry->layer);
    // Absent keeps the state; "0" takes it out of the tree again.
    run("chgmsg", {{"id", "w"}});
    EXPECT_TRUE(entry->layered);
    run("chgmsg", {{"id", "w"}, {"layered", "0"}});
    EXPECT_FALSE(entry->layered);
    EXPECT_FALSE(engine->rootLayer()->GetLayer("w"));
    EXPECT_FALSE(engine->stage()->GetMessageLayers().at("w").hidden);
}

// A leading "~" makes a layer tag address a message layer. The props land on its renderer and are
// saved under "~w". `lytween` sets `from` at once, giving top 5, and attaches the tween to the
// layer node. An unknown name finds nothing, and the tag logs.
TEST_F(MessageLayers, LayerTagsReachMessageLayersByTilde) {
    run("chgmsg", {{"id", "w"}});
    run("lyprop", {{"id", "~w"}, {"left", "12"}, {"alpha", "100"}});
    const auto& renderer = layers().find("w")->renderer;
    EXPECT_EQ(renderer->GetLeft(), 12);
    EXPECT_EQ(renderer->GetAlpha(), 100);
    EXPECT_EQ(engine->saveData().layerBlocks("~w").size(), 1u);
    EXPECT_EQ(engine->findLayerForTag("~w"), layers().find("w")->layer);
    // Tweens attach to the message layer's node.
    run("lytween", {{"id", "~w"}, {"param", "top"}, {"from", "5"}, {"to", "50"}, {"msec", "999"}});
    EXPECT_EQ(renderer->GetTop(), 5);
    EXPECT_EQ(layers().find("w")->layer->GetTweens().size(), 1u);
    EXPECT_FALSE(engine->findLayerForTag("~none"));
    takeLog();
    run("lyprop", {{"id", "~none"}, {"left", "1"}});
    EXPECT_NE(takeLog().find("指定されたレイヤーが見つかりません。"), std::string::npos);
}

// While a ruby is open, a second ruby is logged and its text is dropped, and base characters are
// held back. `/ruby` then adds the two base characters plus the first text's three as one block. A
// second `/ruby` has no partner. All five tags are still recorded.
TEST_F(MessageLayers, RubyGroupsAreOneBlockAndCannotNest) {
    run("ruby", {{"text", "かんじ"}});
    run("ruby", {{"text", "ちがう"}});
    EXPECT_NE(takeLog().find("main.iet(7): [ruby,text,ちがう] rubyタグは二重にできません。"),
              std::string::npos);
    print("漢");
    print("字");
    EXPECT_EQ(engine->currentText()->getAddedCount(), 0);
    run("/ruby");
    // Two base characters and the first ruby text's three.
    EXPECT_EQ(engine->currentText()->getAddedCount(), 5);
    EXPECT_EQ(engine->currentText()->getBlockCount(), 1);
    run("/ruby");
    EXPECT_NE(takeLog().find("main.iet(7): [/ruby] 対になるrubyタグが見つかりません。"),
              std::string::npos);
    EXPECT_EQ(pageRecord(), (std::vector<std::string>{"ruby,text,かんじ", "ruby,text,ちがう",
                                                      "print,data,漢", "print,data,字", "/ruby"}));
}

// `prohibit` waits as a pending setting block for layer "". `rp` empties the page record, saves
// the font stack, two entries with 30 on top, as the next page's start, moves the setting into the
// standing blocks and clears the text.
TEST_F(MessageLayers, PageBreakStartsTheNextRecordFromTheFontStack) {
    run("font", {{"size", "30"}});
    print("あ");
    run("prohibit", {{"head", "、"}});
    EXPECT_EQ(engine->saveData().pendingSettingBlocks().count(""), 1u);
    run("rp");
    EXPECT_TRUE(pageRecord().empty());
    EXPECT_EQ(engine->saveData().fontStates().at("").size(), 2u);
    EXPECT_EQ(engine->saveData().fontStates().at("")[1].get().size, 30);
    EXPECT_EQ(engine->saveData().settingBlocks().at("").get("head"), "、");
    EXPECT_TRUE(engine->saveData().pendingSettingBlocks().empty());
    EXPECT_EQ(engine->currentText()->getAddedCount(), 0);
    // Replayed blocks change the page but record nothing.
    engine->dispatch(CScriptBlock("print", "data", "い", 3), true);
    EXPECT_EQ(engine->currentText()->getAddedCount(), 1);
    EXPECT_TRUE(pageRecord().empty());
}

// Width 100 at size 20 fits five characters per line, and height 50 fits two lines; rubysize 0
// leaves no room for ruby. Of fifteen characters ten are shown, and the last five are logged and
// queued after a click wait and a page break.
TEST_F(MessageLayers, OverflowQueuesClickWaitPageBreakAndTheRest) {
    // Two lines of five 20-pixel characters.
    run("font", {{"width", "100"}, {"height", "50"}, {"size", "20"}, {"rubysize", "0"}});
    print("あいうえおかきくけこさしすせそ");
    EXPECT_NE(takeLog().find("main.iet(7): メッセージレイヤーがあふれました。(さしすせそ)"),
              std::string::npos);
    EXPECT_EQ(engine->variables().getString("s.overflowed"), "1");
    const auto& pending = engine->caret().pending;
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].flatText(), "@");
    EXPECT_EQ(pending[1].flatText(), "rp");
    EXPECT_EQ(pending[2].flatText(), "print,data,さしすせそ");
    // The page holds only what was shown.
    EXPECT_EQ(pageRecord().back(), "print,data,あいうえおかきくけこ");

    // A unit that can never fit is dropped with its message, not queued again.
    run("font", {{"size", "60"}});
    // At size 60 a single character no longer fits the 100×50 area. It is logged and dropped, and
    // the three queued blocks are left as they were.
    run("rp");
    print("あ");
    EXPECT_NE(takeLog().find("このシナリオブロックは単体で一行に収まらないため無視されます。(あ)"),
              std::string::npos);
    EXPECT_EQ(engine->caret().pending.size(), 3u);
}

// Each `add` appends to the list named by `type`. `entiretop` marks the tween as `entire`. `init`
// empties only the list of the given type, and none of these tags are recorded on the page.
TEST_F(MessageLayers, ScetweenFillsTheNamedList) {
    run("scetween", {{"mode", "add"}, {"type", "in"}, {"param", "alpha"}, {"diff", "-255"}});
    run("scetween", {{"mode", "add"}, {"type", "in"}, {"param", "left"}});
    run("scetween", {{"mode", "add"}, {"type", "hide"}, {"param", "entiretop"}});
    run("scetween", {{"mode", "add"}, {"type", "sideways"}, {"param", "left"}});
    const CMessageLayerState& state = engine->messageLayerState();
    EXPECT_EQ(state.findTweens(kTweenIn, "").size(), 2u);
    ASSERT_EQ(state.findTweens(kTweenHide, "").size(), 1u);
    EXPECT_TRUE(state.findTweens(kTweenHide, "")[0].entire);
    run("scetween", {{"mode", "init"}, {"type", "in"}});
    EXPECT_TRUE(state.findTweens(kTweenIn, "").empty());
    EXPECT_EQ(state.findTweens(kTweenHide, "").size(), 1u);
    // Not part of the page.
    EXPECT_TRUE(pageRecord().empty());
}

}  // namespace
}  // namespace vantrel
