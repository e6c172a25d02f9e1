/*
 * Tests three parts of a message's font settings. CFontProperty saves a CProperty into a FieldMap
 * under fixed field identifiers and reads it back. applyFontParameters turns the text parameters
 * of a font script block into property values. fontPropertyText lists a property as
 * comma-separated font tag text. Each case starts from either a default-constructed CProperty or
 * unusualProperty, whose distinct values expose a field saved under the wrong identifier.
 */
#include "text/message/font_property.h"

#include <gtest/gtest.h>

#include <functional>

#include "field_map.h"
#include "text/message/font_parameters.h"

namespace vantrel {
namespace {

CScriptBlock fontTag(CScriptBlock::ParamMap params) {
    return CScriptBlock("font", params, 1);
}

// A property with a different value in every field.
CProperty unusualProperty() {
    CProperty p;
    p.face = "face";
    p.rubyface = "ruby";
    p.left = 1, p.top = 2, p.width = 3, p.height = 4;
    p.entireanchorx = 5, p.entireanchory = 6, p.anchorcenter = false;
    p.entirealpha = 7, p.entirexscale = 8, p.entireyscale = 9, p.entirerotate = 10;
    p.layermode = 4, p.visible = false;
    p.alpha = 11, p.xscale = 12, p.yscale = 13, p.rotate = 14;
    p.size = 15, p.rubysize = 16;
    p.spacetop = 17, p.spacemiddle = 18, p.spacebottom = 19;
    p.color = 0xABCDEF, p.shadowcolor = 0x123456, p.outlinecolor = 0xFEDCBA;
    p.align = 3, p.style = 0x55, p.vertical = true, p.hung = false;
    p.kerning = -2, p.rubykerning = -3;
    return p;
}

TEST(FontProperty, WritesEveryFieldUnderItsIdentifierAndReadsItBack) {
    const CProperty original = unusualProperty();
    test::FieldMap saved;
    CFontProperty(original).write(saved);

    // The map holds 33 entries and leaves identifier 32 unused. The spot map pins both value and
    // kind, because variant equality also compares the alternative: size 15 must be saved as
    // uint8_t, not int32_t.
    EXPECT_EQ(saved.fields.size(), 33u);
    EXPECT_EQ(saved.fields.count(32), 0u);
    using V = test::FieldMap::Value;
    const std::map<uint32_t, V> spot = {
        {1, V(std::string("face"))}, {2, V(std::string("ruby"))}, {3, V(int32_t(1))},
        {9, V(uint8_t(0))},          {14, V(int32_t(4))},         {15, V(uint8_t(0))},
        {20, V(uint8_t(15))},        {21, V(uint8_t(16))},        {25, V(int32_t(0xABCDEF))},
        {28, V(int32_t(3))},         {29, V(int32_t(0x55))},      {30, V(uint8_t(1))},
        {31, V(uint8_t(0))},         {33, V(int32_t(-2))},        {34, V(int32_t(-3))}};
    for (const auto& [field, value] : spot) EXPECT_EQ(saved.fields[field], value) << field;

    CFontProperty loaded;
    loaded.read(saved);
    EXPECT_EQ(loaded.get(), original);
}

// read leaves a member alone when its field is absent, so only left and face change from the
// values the object was built with.
TEST(FontProperty, FieldsMissingFromAnOlderLayoutKeepTheirValues) {
    test::FieldMap saved;
    saved.writeInt(CFontProperty::kLeft, 70);
    saved.writeString(CFontProperty::kFace, "new face");
    CFontProperty loaded(unusualProperty());
    loaded.read(saved);
    CProperty expected = unusualProperty();
    expected.left = 70;
    expected.face = "new face";
    EXPECT_EQ(loaded.get(), expected);
}

// Numbers are read from their leading digits, so "2x" gives kerning 2. Colors take hex with or
// without 0x, and "zz" gives 0.
TEST(FontParameters, EachKindOfParameterIsReadItsOwnWay) {
    struct Case {
        CScriptBlock::ParamMap params;
        std::function<void(CProperty&)> expect;  // changes the default into the result
    } cases[] = {
        {{{"left", "12"}, {"top", "-3"}, {"size", "40"}, {"kerning", "2x"}},
         [](CProperty& p) { p.left = 12, p.top = -3, p.size = 40, p.kerning = 2; }},
        {{{"xscale", "150"}, {"yscale", "33"}, {"entirexscale", "200"}, {"entireyscale", "-50"}},
         [](CProperty& p) {
             // Scales are stored as 16.16 fixed point of the percentage. 150 becomes 150 * 65536 /
             // 100 = 98304 = 0x18000, and 33 becomes 21626.88, cut to 21626. 200 becomes 0x20000
             // and -50 becomes -0x8000.
             p.xscale = 0x18000, p.yscale = 21626, p.entirexscale = 0x20000,
             p.entireyscale = -0x8000;
         }},
        {{{"color", "ff8000"}, {"shadowcolor", "0x00FF00"}, {"outlinecolor", "zz"}},
         [](CProperty& p) { p.color = 0xFF8000, p.shadowcolor = 0x00FF00, p.outlinecolor = 0; }},
        {{{"face", "IPAGothic"}, {"rubyface", ""}},
         [](CProperty& p) { p.face = "IPAGothic", p.rubyface = ""; }},
        {{{"anchorcenter", "0"}, {"visible", "0"}, {"vertical", "2"}, {"hung", "0"}},
         [](CProperty& p) {
             // A flag is true for any nonzero text, so "2" sets vertical.
             p.anchorcenter = false, p.visible = false, p.vertical = true, p.hung = false;
         }},
        {{{"layermode", "screen"}, {"align", "equalize"}},
         [](CProperty& p) { p.layermode = 4, p.align = 3; }},
        {{{"layermode", "multiply"}, {"align", "right"}},
         [](CProperty& p) { p.layermode = 2, p.align = 2; }},
        // Unknown words change nothing.
        {{{"layermode", "overlay"}, {"align", "justify"}, {"style", "blink"}}, [](CProperty&) {}},
        {{{"style", "single,outline_shadow,strikeout"}},
         [](CProperty& p) { p.style = 1 | 2 | 4 | 64; }},
    };
    // Each case starts from a default property, and its lambda applies only the expected changes
    // to a second default, so fields a parameter must leave alone are checked too. The style case
    // expects four bits from three words, so one word sets two bits.
    for (const Case& c : cases) {
        CProperty actual;
        applyFontParameters(fontTag(c.params), actual);
        CProperty expected;
        c.expect(expected);
        EXPECT_EQ(actual, expected) << fontTag(c.params).flatText();
    }
}

// Style words are OR-ed into the bits already set rather than replacing them, and an empty style
// clears nothing.
TEST(FontParameters, StyleWordsAddToTheBitsAlreadySet) {
    CProperty p;
    applyFontParameters(fontTag({{"style", "bold"}}), p);
    applyFontParameters(fontTag({{"style", "italic"}}), p);
    EXPECT_EQ(p.style, CProperty::STYLE_BOLD | CProperty::STYLE_ITALIC);
    applyFontParameters(fontTag({{"style", ""}}), p);
    EXPECT_EQ(p.style, CProperty::STYLE_BOLD | CProperty::STYLE_ITALIC);
}

TEST(FontPropertyText, ListsEveryPropertyInItsOrder) {
    // The default text fixes the order. Scales print as percentages though stored as 16.16 fixed
    // point, and colors print in hex with a 0x prefix.
    EXPECT_EQ(fontPropertyText(CProperty()),
              "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,"
              "entireanchory,0,entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,"
              "spacemiddle,0,spacebottom,0,kerning,0,rubykerning,0,entirexscale,100,"
              "entireyscale,100,xscale,100,yscale,100,color,0xFFFFFF,shadowcolor,0x0,"
              "outlinecolor,0x0,face,ＭＳ ゴシック,rubyface,ＭＳ ゴシック,anchorcenter,1,visible,1,"
              "vertical,0,hung,1,layermode,normal,align,left,style,");

    CProperty p;
    applyFontParameters(fontTag({{"xscale", "150"},
                                 {"yscale", "33"},
                                 {"layermode", "add"},
                                 {"align", "center"},
                                 {"style", "italic,shadow,underline"},
                                 {"face", "a,b"}}),
                        p);
    EXPECT_EQ(p.xscale, 0x18000);
    const std::string text = fontPropertyText(p);
    // yscale 33 is stored as 21626, which is 32.998 percent, yet it prints as 33, so the way back
    // does not simply truncate.
    EXPECT_NE(text.find(",xscale,150,yscale,33,"), std::string::npos) << text;
    // A comma inside a value is escaped with a backslash. The style words come out in a fixed
    // order of their own, not in the order given.
    EXPECT_NE(text.find(",face,a\\,b,"), std::string::npos) << text;
    EXPECT_NE(text.find(",layermode,add,align,center,style,shadow\\,italic\\,underline"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace vantrel
