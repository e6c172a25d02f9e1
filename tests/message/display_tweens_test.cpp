/*
 * Tests turning scetween tag parameters into a CTweenInfo, mapping a tween type name to a list
 * number, saving and loading that info through a field map, resetting a message layer's state and
 * splitting a string into character pairs. fromTag builds each info as a tag would, passing the
 * block through tweenInfoFromBlock with the list number tweenListType gives for the same type, so
 * the first two tests cover both together. The round trip writes with writeTweenInfo into a
 * test::FieldMap and must read back an equal value with readTweenInfo.
 */
#include "text/message/display_tweens.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "field_map.h"
#include "text/message/character_lists.h"
#include "text/message/message_layer_state.h"

namespace vantrel {
namespace {

// params is taken by value; "mode" and "type" are always overwritten, so callers give only the
// tween's own parameters.
CTweenInfo fromTag(const char* type, CScriptBlock::ParamMap params) {
    params["mode"] = "add";
    params["type"] = type;
    return tweenInfoFromBlock(CScriptBlock("scetween", params, 1), tweenListType(type));
}

TEST(DisplayTweens, ScetweenParametersBecomeOneTween) {
    CTweenInfo fade = fromTag("in", {{"param", "alpha"},
                                     {"diff", "-255"},
                                     {"msec", "300"},
                                     {"delay", "30"},
                                     {"ease", "easeout_cubic"}});
    EXPECT_EQ(fade.param, CTweenInfo::PARAM_ALPHA);
    EXPECT_FALSE(fade.entire);
    EXPECT_EQ(fade.diff, -255);
    EXPECT_EQ(fade.msec, 300);
    EXPECT_EQ(fade.delay, 30);
    EXPECT_EQ(fade.ease, 5);
    EXPECT_FALSE(fade.randomdelay);
    EXPECT_FALSE(fade.hiding);
    EXPECT_EQ(fade.turn, 0);

    // The "entire" prefix sets entire and leaves param naming the rest; diff 150 is expected as
    // 0x18000, which is 1.5 × 65536.
    CTweenInfo grow = fromTag(
        "out",
        {{"param", "entireyscale"}, {"diff", "150"}, {"randomdelay", "1"}, {"ease", "none"}});
    EXPECT_EQ(grow.param, CTweenInfo::PARAM_YSCALE);
    EXPECT_TRUE(grow.entire);
    EXPECT_EQ(grow.diff, 0x18000);
    EXPECT_EQ(grow.ease, 0);
    EXPECT_TRUE(grow.randomdelay);
    EXPECT_TRUE(grow.hiding);

    // The prefix on an unknown name gives PARAM_NONE and entire false; an unknown ease gives
    // kNoEasing, unlike "none", which gives 0.
    CTweenInfo odd =
        fromTag("show", {{"param", "entirecolor"}, {"ease", "wobble"}, {"randomdelay", "0"}});
    EXPECT_EQ(odd.param, CTweenInfo::PARAM_NONE);
    EXPECT_FALSE(odd.entire);
    EXPECT_EQ(odd.ease, CTweenInfo::kNoEasing);
    EXPECT_FALSE(odd.randomdelay);
}

TEST(DisplayTweens, OnlyTheShowingListsRunBack) {
    struct Case {
        const char* type;
        int list;
        bool hiding;
    } cases[] = {{"in", kTweenIn, false},
                 {"out", kTweenOut, true},
                 {"show", kTweenShow, false},
                 {"hide", kTweenHide, true},
                 {"backlog_down_in", kTweenBacklogDownIn, false},
                 {"backlog_down_out", kTweenBacklogDownOut, true},
                 {"backlog_up_in", kTweenBacklogUpIn, false},
                 {"backlog_up_out", kTweenBacklogUpOut, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(tweenListType(c.type), c.list) << c.type;
        // hiding follows the list: "out", "hide" and both backlog out lists hide, the rest do not.
        EXPECT_EQ(fromTag(c.type, {{"param", "left"}}).hiding, c.hiding) << c.type;
    }
    // Type names match case-sensitively; an unknown or empty name gives -1.
    EXPECT_EQ(tweenListType("IN"), -1);
    EXPECT_EQ(tweenListType(""), -1);
}

TEST(DisplayTweens, SavedFieldsRoundTrip) {
    CTweenInfo info = fromTag("out", {{"param", "entirerotate"},
                                      {"diff", "90"},
                                      {"msec", "5"},
                                      {"delay", "7"},
                                      {"randomdelay", "1"},
                                      {"ease", "easein_bounce"}});
    // turn is not read from the tag, so it is set by hand to cover it in the round trip.
    info.turn = 3;
    test::FieldMap saved;
    writeTweenInfo(saved, info);
    using V = test::FieldMap::Value;
    // Nine numbered fields, flags written as uint8_t and numbers as int32_t; the map must match
    // field numbers, values and types exactly.
    EXPECT_EQ(saved.fields, (std::map<uint32_t, V>{{1, V(uint8_t(1))},
                                                   {2, V(int32_t(3))},
                                                   {3, V(int32_t(90))},
                                                   {4, V(int32_t(28))},
                                                   {5, V(int32_t(5))},
                                                   {6, V(int32_t(7))},
                                                   {7, V(int32_t(5))},
                                                   {8, V(uint8_t(1))},
                                                   {9, V(uint8_t(1))}}));
    CTweenInfo loaded;
    readTweenInfo(saved, loaded);
    EXPECT_EQ(loaded, info);
}

TEST(MessageLayerState, ResetGivesTheTwoStartLayersTheDefaultFont) {
    CMessageLayerState state;
    state.defaultFont().get().size = 40;
    state.fontStack("a").emplace_back();
    state.tweens(kTweenIn, "a").push_back(CTweenInfo());
    state.tweens(kTweenBacklogUpOut, "a").push_back(CTweenInfo());
    state.ruby().active = true;
    state.reset();
    EXPECT_EQ(state.defaultFont().get(), CProperty());
    // reset leaves exactly the "" and "backlog" font stacks, whatever stacks existed before.
    EXPECT_EQ(state.fontStacks().size(), 2u);
    EXPECT_TRUE(state.hasFontStack(""));
    EXPECT_TRUE(state.hasFontStack("backlog"));
    EXPECT_FALSE(state.hasFontStack("a"));
    EXPECT_TRUE(state.findTweens(kTweenIn, "a").empty());
    EXPECT_TRUE(state.findTweens(kTweenBacklogUpOut, "").empty());
    EXPECT_FALSE(state.ruby().active);
}

TEST(CharacterLists, IndentPairsAreTakenTwoAtATime) {
    // Characters pair up in order, first with second; the unpaired trailing 『 is dropped.
    EXPECT_EQ(characterPairs("「」（）『", kUtf8),
              (std::map<std::string, std::string>{{"「", "」"}, {"（", "）"}}));
    // "「」" in Shift_JIS.
    EXPECT_EQ(characterPairs("\x81\x75\x81\x76", kShiftJis),
              (std::map<std::string, std::string>{{"\x81\x75", "\x81\x76"}}));
}

}  // namespace
}  // namespace vantrel
