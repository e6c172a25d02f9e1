// The `var` tag in this process, on an engine with a headless window and
// stage: plain stores, the string and array functions, their messages, the
// random range, and the functions that read the engine, the layer tree, the
// message layers, files and fonts.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <set>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "headless_window_engine.h"
#include "script/explode.h"

namespace vantrel {
namespace {

using Params = CScriptBlock::ParamMap;

// Fixture that gives each test a headless engine with an open window; the helpers below dispatch
// script blocks to it and read the results back out of the engine's variable store.
class VarTag : public test::HeadlessWindowEngine {
  protected:
    // The save folder is written and registered as SaveDataPath, and the debug level is set,
    // before openWindow, so the engine starts with both in place; file lookups with save=1 later
    // find save/slot.dat there.
    void SetUp() override {
        m_game.write("save/.keep", "");
        CDynamicVariables::instance().setString("SaveDataPath", (m_game.path() / "save").string());
        m_game.setDebugLevel(1);
        openWindow();
    }

    // Every block is dispatched with line number 7, which is why each expected message starts with
    // "main.iet(7): ".
    void tag(const char* name, Params params) {
        engine->dispatch(CScriptBlock(name, params, 7), false);
    }
    void var(Params params) { tag("var", std::move(params)); }
    // A variable that is missing and one that holds empty text both read as "", so checks that
    // must tell them apart use has instead.
    std::string get(const std::string& name) { return engine->variables().getString(name); }
    bool has(const std::string& name) { return engine->variables().findVariable(name); }
    // Rebuilds a script array from its NAME.size count and the elements NAME.0 up to
    // NAME.(size-1); with a.size at 2 it reads a.0 and a.1 and nothing else.
    std::vector<std::string> array(const std::string& name) {
        std::vector<std::string> items;
        const int size = engine->variables().getNumber(name + ".size");
        for (int i = 0; i < size; ++i) items.push_back(get(name + "." + std::to_string(i)));
        return items;
    }
    // A 20 x 20 image layer staged under `id`.
    void addLayer(const std::string& id) {
        // The 20 x 20 size set here is what get_layer_info later reports as width and height.
        auto image = std::make_shared<CSurface>();
        image->Init(20, 20, ISurface::PIXEL_32, 0);
        auto layer = std::make_shared<CLayer>(nullptr);
        layer->SetImage(image);
        // An id with a dot such as "ui.btn" ends up under a container layer "ui", which the
        // all-layers listing reports as its own entry.
        engine->rootLayer()->Set(id, std::make_shared<CVantrelLayer>(layer, nullptr));
    }
};

// Each case names one var function and the exact text it must leave in v; hmac_sha1_base64 with a
// 19-byte key must store empty text, while the 20-byte key gives a digest.
TEST_F(VarTag, StoresPlainDataAndTheResultsOfStringAndEncodingFunctions) {
    struct Case {
        Params params;
        std::string expected;  // of the variable "v"
    } cases[] = {
        // data wins over system.
        {{{"data", "x"}, {"system", "os"}}, "x"},
        {{{"system", "os"}}, "windows"},
        // Lengths and positions count bytes: one Shift_JIS character is 2.
        {{{"system", "length"},
          {"source",
           "\x82\xa0"
           "b"}},
         "3"},
        {{{"system", "find"}, {"source", "abcabc"}, {"string", "ca"}}, "2"},
        {{{"system", "find"}, {"source", "abc"}, {"string", "zz"}}, "-1"},
        {{{"system", "find"}, {"source", "abc"}, {"string", ""}}, "0"},
        {{{"system", "substr"}, {"source", "abcdef"}, {"position", "2"}, {"length", "4"}}, "cdef"},
        {{{"system", "substr"},
          {"source",
           "\x82\xa0"
           "b"},
          {"position", "0"},
          {"length", "2"}},
         "\x82\xa0"},
        {{{"system", "convert_encoding"}, {"from", "sjis"}, {"to", "utf8"}, {"source", "\x82\xa0"}},
         "\xE3\x81\x82"},
        {{{"system", "convert_encoding"},
          {"from", "utf8"},
          {"to", "euc"},
          {"source", "\xE3\x81\x82"}},
         "\xA4\xA2"},
        {{{"system", "convert_encoding"}, {"from", "euc"}, {"to", "jis"}, {"source", "\xA4\xA2"}},
         "\x1B$B$\"\x1B(B"},
        {{{"system", "convert_encoding"},
          {"from", "jis"},
          {"to", "sjis"},
          {"source", "\x1B$B$\"\x1B(B"}},
         "\x82\xa0"},
        // A byte that does not convert becomes "?".
        {{{"system", "to_utf8"}, {"source", "a\x82\xa0\x81"}}, "a\xE3\x81\x82?"},
        {{{"system", "to_sjis"}, {"source", "\xE3\x81\x82"}}, "\x82\xa0"},
        {{{"system", "character_reference_to_utf8"}, {"source", "&#65;&#x3042;"}}, "A\xE3\x81\x82"},
        {{{"system", "url_encode"}, {"source", "a b"}}, "a%20b"},
        {{{"system", "url_decode"}, {"source", "a+%41"}}, "a A"},
        {{{"system", "base64_encode"}, {"source", "foo"}}, "Zm9v"},
        {{{"system", "hmac_sha1_base64"}, {"message", "m"}, {"key", std::string(19, 'k')}}, ""},
        {{{"system", "hmac_sha1_base64"},
          {"message", "Hi There"},
          {"key", std::string(20, '\x0b')}},
         "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        // Unknown functions and a tag without data or system do nothing.
        {{{"system", "nothing"}}, "12345x"},
        {{}, "12345x"},
    };
    // Every case starts v at "12345x", so a case that stores nothing, such as an unknown function
    // or an empty tag, shows up as that untouched value.
    for (Case& c : cases) {
        // A number equal to the stored one would leave the text in place.
        engine->variables().setString("v", "12345x");
        // The name is added here so the table holds only each function's own parameters; flatText
        // prints the whole tag when a case fails.
        c.params["name"] = "v";
        var(c.params);
        EXPECT_EQ(get("v"), c.expected) << CScriptBlock("var", c.params, 0).flatText();
    }
    // None of the cases logs anything, not even the short-key HMAC that stores empty text.
    EXPECT_EQ(takeLog(), "");
}

// Each failing call must log exactly one message and leave the earlier value "keep" in v.
TEST_F(VarTag, SubstrAndConvertEncodingReportErrorsAndKeepTheTarget) {
    // m1 carries no tag text after the location, while m2 to m4 quote the [var
    // system="convert_encoding"] tag.
    const std::string m1 =
        "main.iet(7): "
        "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えてい"
        "ます。\n";
    const std::string m2 =
        "main.iet(7): [var system=\"convert_encoding\"] "
        "変換元文字コード(from)または変換先文字コード(to)の指定がありません。\n";
    const std::string m3 =
        "main.iet(7): [var system=\"convert_encoding\"] "
        "変換先文字コード(to)に未知の文字コードが指定されています。\n";
    const std::string m4 =
        "main.iet(7): [var system=\"convert_encoding\"] "
        "変換元文字コード(from)に未知の文字コードが指定されています。\n";
    // In the second substr case, position 1 plus length 2 is 3, which is past the 2-byte source;
    // negative positions and lengths log the same message. The message is held by reference to the
    // strings above, and they outlive the table.
    struct Case {
        Params params;
        const std::string& message;
    } cases[] = {
        {{{"system", "substr"}, {"source", "abcdef"}, {"position", "2"}, {"length", "5"}}, m1},
        {{{"system", "substr"}, {"source", "\x82\xa0"}, {"position", "1"}, {"length", "2"}}, m1},
        {{{"system", "substr"}, {"source", "abc"}, {"position", "-1"}, {"length", "1"}}, m1},
        {{{"system", "substr"}, {"source", "abc"}, {"position", "1"}, {"length", "-1"}}, m1},
        {{{"system", "convert_encoding"}, {"to", "utf8"}}, m2},
        {{{"system", "convert_encoding"}, {"from", "sjis"}, {"to", ""}}, m2},
        {{{"system", "convert_encoding"}, {"from", "sjis"}, {"to", "latin1"}}, m3},
        {{{"system", "convert_encoding"}, {"from", "sjis"}, {"to", "sjis"}}, m3},
        {{{"system", "convert_encoding"}, {"from", "SJIS"}, {"to", "latin1"}}, m4},
    };
    // The whole log is compared for each case, so a case that logged two messages, or none, would
    // fail here.
    for (Case& c : cases) {
        engine->variables().setString("v", "keep");
        c.params["name"] = "v";
        // Cases without a source are given "x", so the convert_encoding cases reach the from/to
        // checks with a source present.
        c.params["source"] = c.params.count("source") ? c.params["source"] : "x";
        var(c.params);
        EXPECT_EQ(get("v"), "keep");
        EXPECT_EQ(takeLog(), c.message) << CScriptBlock("var", c.params, 0).flatText();
    }
}

TEST_F(VarTag, RandomStaysInItsRange) {
    struct Case {
        const char* min;
        const char* max;
        // The inclusive bounds that every draw must fall within.
        int low, high;
    } cases[] = {
        {nullptr, nullptr, 0, 65535},
        {"1", "6", 1, 6},
        // Bounds the wrong way round, equal bounds, the full 32-bit range.
        {"6", "1", 1, 6},
        {"3", "3", 3, 3},
        {"-2147483648", "2147483647", INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        // Without min and max the range is 0 to 65535, as the first case expects.
        Params params{{"name", "r"}, {"system", "random"}};
        if (c.min) params["min"] = c.min;
        if (c.max) params["max"] = c.max;
        std::set<int> seen;
        // 300 draws per range; ASSERT stops at the first value out of range instead of reporting
        // all 300.
        for (int i = 0; i < 300; ++i) {
            var(params);
            const int r = engine->variables().getNumber("r");
            ASSERT_GE(r, c.low) << c.min;
            ASSERT_LE(r, c.high) << c.min;
            seen.insert(r);
        }
        // Only the six-value ranges (1..6 in either order) must show every value within 300 draws.
        // The 64-bit subtraction keeps the full-range case, where the difference is 4294967295,
        // from overflowing int.
        if (int64_t(c.high) - c.low == 5) {
            EXPECT_EQ(seen.size(), 6u);
        }
    }
}

TEST_F(VarTag, ExplodeAndImplodeRoundTrip) {
    // The backslash keeps the comma in "y\,z" as text, and ",," yields an empty element between
    // two delimiters.
    var({{"name", "a"}, {"system", "explode"}, {"source", "x,y\\,z,,w"}});
    EXPECT_EQ(array("a"), (std::vector<std::string>{"x", "y,z", "", "w"}));
    // implode joins with "::" and does not escape the comma inside "y,z", as the expected text
    // shows.
    var({{"name", "s"}, {"system", "implode"}, {"source", "a"}, {"delimiter", "::"}});
    EXPECT_EQ(get("s"), "x::y,z::::w");
    // "$s" reads the variable s. Splitting on "::" gives back the same four elements; the empty
    // one comes from "::::".
    var({{"name", "b"},
         {"system", "explode"},
         {"source", "$s"},
         {"delimiter", "::"},
         {"escape", ""}});
    EXPECT_EQ(array("b"), array("a"));
    // With the default comma delimiter and no escaping, "y,z" runs into its separators, giving
    // "x,y,z,,w".
    var({{"name", "s"}, {"system", "implode"}, {"source", "b"}});
    EXPECT_EQ(get("s"), "x,y,z,,w");

    // The empty text is one empty element; `array` empties the count only.
    var({{"name", "e"}, {"system", "explode"}, {"source", ""}});
    EXPECT_EQ(array("e"), std::vector<std::string>{""});
    // array only resets a.size to 0; a.0 still holds "x", and implode of the size-0 array gives
    // empty text.
    var({{"name", "a"}, {"system", "array"}});
    EXPECT_EQ(get("a.size"), "0");
    EXPECT_EQ(get("a.0"), "x");
    var({{"name", "s"}, {"system", "implode"}, {"source", "a"}});
    EXPECT_EQ(get("s"), "");
    // Without a source neither does anything.
    var({{"name", "s"}, {"system", "implode"}});
    var({{"name", "n"}, {"system", "explode"}});
    EXPECT_EQ(get("s"), "");
    // explode without a source does not even create a size variable.
    EXPECT_FALSE(has("n.size"));
}

// The size is whatever the script says; only the elements there are joined.
TEST_F(VarTag, ImplodeWalksOnlyTheElementsThatExist) {
    CVantrelVariables& v = engine->variables();
    // With a size of two billion, implode must not visit each index; it joins only the elements
    // that exist. "01" and "name" are not canonical indexes, so they are skipped.
    v.setString("big.size", "2000000000");
    v.setString("big.0", "x");
    v.setString("big.2", "z");
    v.setString("big.01", "not an element");
    v.setString("big.name", "not an element");
    // An element in the top local frame counts as part of the array, filling the gap at index 1.
    v.pushLocalFrame();
    v.topLocalFrame()->setString("big.1", "y");
    var({{"name", "s"}, {"system", "implode"}, {"source", "big"}});
    EXPECT_EQ(get("s"), "x,y,z");
    v.popLocalFrame();
    // Elements at or past the size are not part of the array.
    v.setString("big.size", "2");
    var({{"name", "s"}, {"system", "implode"}, {"source", "big"}});
    EXPECT_EQ(get("s"), "x");
}

TEST_F(VarTag, VarExistAskedOfTheFramesAndDelete) {
    CVantrelVariables& v = engine->variables();
    v.setString("own", "1");
    v.setString("s.sys", "1");
    // With local=1, var_exist looks only in the top local frame: the global "own" reads 0 there,
    // and "loc" reads 1.
    struct Case {
        Params params;
        const char* expected;
    } cases[] = {
        {{{"target", "own"}}, "1"},
        {{{"target", "loc"}}, "1"},
        {{{"target", "none"}}, "0"},
        {{{"target", "own"}, {"local", "1"}}, "0"},
        {{{"target", "loc"}, {"local", "1"}}, "1"},
        // local=0 is no flag.
        {{{"target", "own"}, {"local", "0"}}, "1"},
    };
    // The frame is pushed before the loop so that "loc" exists for every case.
    v.pushLocalFrame();
    v.topLocalFrame()->setString("loc", "1");
    for (Case& c : cases) {
        c.params["name"] = "e";
        c.params["system"] = "var_exist";
        var(c.params);
        EXPECT_EQ(get("e"), c.expected) << c.params["target"] << c.params["local"];
    }
    // With no local frame left, local=1 reports 0 even for a global variable.
    v.popLocalFrame();
    var({{"name", "e"}, {"system", "var_exist"}, {"target", "own"}, {"local", "1"}});
    EXPECT_EQ(get("e"), "0");

    // delete with a name removes just that variable; s.sys survives.
    var({{"name", "own"}, {"system", "delete"}});
    EXPECT_FALSE(has("own"));
    EXPECT_TRUE(has("s.sys"));
    // delete without a name removes every variable, s.sys and e included.
    var({{"system", "delete"}});
    EXPECT_FALSE(has("s.sys"));
    EXPECT_FALSE(has("e"));
}

TEST_F(VarTag, LayerInfoOfOneLayerAndOfAllLayers) {
    addLayer("bg");
    addLayer("ui.btn");
    // lyprop changes bg on the next page only; the value read before the flip still shows left 0
    // and xscale 100.
    tag("lyprop", {{"id", "bg"},
                   {"left", "10"},
                   {"top", "-4"},
                   {"alpha", "128"},
                   {"xscale", "150"},
                   {"yscale", "33"},
                   {"rotate", "45"},
                   {"visible", "0"},
                   {"layermode", "add"}});
    // Before the flip the page on screen still has its old state.
    var({{"name", "i"}, {"system", "get_layer_info"}, {"id", "bg"}});
    EXPECT_EQ(get("i.left"), "0");
    EXPECT_EQ(get("i.xscale"), "100");
    // After the flip, every property set above is reported.
    tag("flip", {});
    var({{"name", "i"}, {"system", "get_layer_info"}, {"id", "bg"}});
    const std::pair<const char*, const char*> expected[] = {
        {"left", "10"},    {"top", "-4"},    {"width", "20"},  {"height", "20"}, {"alpha", "128"},
        {"xscale", "150"}, {"yscale", "33"}, {"rotate", "45"}, {"visible", "0"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(get(std::string("i.") + key), value) << key;
    // Only a nonzero value is checked for the "add" layer mode.
    EXPECT_NE(get("i.layermode"), "0");

    // An unknown id stores nothing under the name.
    var({{"name", "n"}, {"system", "get_layer_info"}, {"id", "nothing"}});
    EXPECT_FALSE(has("n.left"));

    // Every layer by full id: bg, ui (a container), ui.btn.
    var({{"name", "all"}, {"system", "get_layer_info"}});
    // Three entries in this order: bg, the container ui created for ui.btn, then ui.btn.
    EXPECT_EQ(get("all.size"), "3");
    EXPECT_EQ(get("all.0.id"), "bg");
    EXPECT_EQ(get("all.0.xscale"), "150");
    EXPECT_EQ(get("all.1.id"), "ui");
    EXPECT_EQ(get("all.2.id"), "ui.btn");
    EXPECT_EQ(get("all.2.width"), "20");
    // ui.btn was never changed, so it stays visible while bg reads 0.
    EXPECT_EQ(get("all.2.visible"), "1");
    // style=map keys each entry by its layer id instead of by index, so there is no map.0;
    // map.size still counts the three layers.
    var({{"name", "map"}, {"system", "get_layer_info"}, {"style", "map"}});
    EXPECT_EQ(get("map.size"), "3");
    EXPECT_EQ(get("map.ui.btn.id"), "ui.btn");
    EXPECT_EQ(get("map.bg.left"), "10");
    EXPECT_FALSE(has("map.0.id"));
}

TEST_F(VarTag, MessageTagsAfterTextWithAFontChange) {
    // The very first page begins with the default font state.
    tag("print", {{"data", "x"}});
    // On the first page, allfont adds a single font entry in front of the print tag.
    var({{"name", "first"}, {"system", "get_message_tags"}, {"allfont", "1"}});
    EXPECT_EQ(array("first").size(), 2u);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(get("first.0").rfind("font,", 0), 0u) << get("first.0");
    EXPECT_EQ(get("first.1"), "print,data,x");
    tag("rp", {});

    // The page begins with two font states: the default and size 40.
    tag("font", {{"size", "40"}});
    tag("rp", {});
    tag("print", {{"data", "abc"}});
    tag("font", {{"size", "30"}, {"face", "fonts\\a.ttf"}});
    tag("print", {{"data", "d,e"}});
    var({{"name", "t"}, {"system", "get_message_tags"}});
    // Commas and backslashes in values are escaped with a backslash: the value fonts\a.ttf is
    // stored as fonts\\a.ttf and d,e as d\,e, and face is listed before size.
    const std::vector<std::string> page = {"print,data,abc", "font,face,fonts\\\\a.ttf,size,30",
                                           "print,data,d\\,e"};
    EXPECT_EQ(array("t"), page);
    // The tag text splits back into the block.
    EXPECT_EQ(explode(get("t.1")),
              (std::vector<std::string>{"font", "face", "fonts\\a.ttf", "size", "30"}));
    EXPECT_EQ(explode(get("t.2")), (std::vector<std::string>{"print", "data", "d,e"}));

    // With allfont the font states the page began with come first, bottom
    // of the font stack first.
    var({{"name", "f"}, {"system", "get_message_tags"}, {"allfont", "1"}});
    const std::vector<std::string> all = array("f");
    // Two starting font states plus the three tags on the page make five.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].rfind("font,left,", 0), 0u) << all[0];
    // The commas around "size,24" keep it from matching longer values such as 240.
    EXPECT_NE(all[0].find(",size,24,"), std::string::npos) << all[0];
    EXPECT_NE(all[1].find(",size,40,"), std::string::npos) << all[1];
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), page);

    // rp starts a new page; a layer without a page record stores nothing.
    tag("rp", {});
    var({{"name", "t"}, {"system", "get_message_tags"}});
    EXPECT_EQ(get("t.size"), "0");
    var({{"name", "x"}, {"system", "get_message_tags"}, {"id", "nothing"}});
    EXPECT_FALSE(has("x.size"));

    // The size of the laid-out text, not of the text area: 0 x 0 for the
    // empty page, then the widest line and the height of both lines.
    tag("font", {{"width", "300"}, {"height", "200"}});
    var({{"name", "w"}, {"system", "get_message_layer_width"}});
    var({{"name", "h"}, {"system", "get_message_layer_height"}});
    EXPECT_EQ(get("w"), "0");
    EXPECT_EQ(get("h"), "0");
    tag("print", {{"data", "ab"}});
    // rt breaks the line, so the page holds "ab" and then "abcd" as two lines.
    tag("rt", {});
    tag("print", {{"data", "abcd"}});
    var({{"name", "w"}, {"system", "get_message_layer_width"}});
    var({{"name", "h"}, {"system", "get_message_layer_height"}});
    const int width = std::stoi(get("w")), height = std::stoi(get("h"));
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 300);
    EXPECT_GT(height, 0);
    EXPECT_LT(height, 200);
    // This "ab" joins the second line, making it "abcdab", which is wider than "abcd".
    tag("print", {{"data", "ab"}});
    var({{"name", "w2"}, {"system", "get_message_layer_width"}});
    EXPECT_GT(std::stoi(get("w2")), width);
}

TEST_F(VarTag, FilesInTheGameAndSaveFoldersOnly) {
    m_game.write("data/empty.txt", "");
    m_game.write("data/digits.txt", "123456789");
    m_game.write("save/slot.dat", "x");
    m_game.write("outside.dat", "x");
    // 2021-04-03 05:06:07 local time.
    std::tm when{};
    when.tm_year = 121;
    when.tm_mon = 3;
    when.tm_mday = 3;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    // The access time and the modification time are both set to the same instant.
    const utimbuf times{std::mktime(&when), std::mktime(&when)};
    ASSERT_EQ(::utime((m_game.path() / "save/slot.dat").c_str(), &times), 0);
    // An absolute path to a file that exists inside the game folder must still fail to open.
    const std::string absolute = (m_game.path() / "outside.dat").string();

    // Names match without regard to case and accept backslashes; a folder is not a file; slot.dat
    // is found by file_exist only with save=1, while file_update_time finds it without that flag.
    // Single-letter date formats drop leading zeros, noexist replaces the empty result for missing
    // files, and file_crc prints lowercase hex without leading zeros, with caps and zerox changing
    // the form.
    struct Case {
        Params params;
        const char* expected;
    } cases[] = {
        {{{"system", "file_exist"}, {"file", "data/empty.txt"}}, "1"},
        {{{"system", "file_exist"}, {"file", "DATA\\Digits.TXT"}}, "1"},
        {{{"system", "file_exist"}, {"file", "data/none.txt"}}, "0"},
        {{{"system", "file_exist"}, {"file", "data"}}, "0"},
        {{{"system", "file_exist"}, {"file", "slot.dat"}}, "0"},
        {{{"system", "file_exist"}, {"file", "slot.dat"}, {"save", "1"}}, "1"},
        // Names that leave their folder are files that do not open.
        {{{"system", "file_exist"}, {"file", "data/../outside.dat"}}, "0"},
        {{{"system", "file_exist"}, {"file", "..\\outside.dat"}, {"save", "1"}}, "0"},
        {{{"system", "file_exist"}, {"file", absolute}}, "0"},
        {{{"system", "file_update_time"}, {"file", "slot.dat"}}, "2021/04/03 05:06:07"},
        {{{"system", "file_update_time"}, {"file", "slot.dat"}, {"format", "yy-M-d h:m:s"}},
         "21-4-3 5:6:7"},
        {{{"system", "file_update_time"}, {"file", "none"}, {"noexist", "-"}}, "-"},
        {{{"system", "file_update_time"}, {"file", "none"}}, ""},
        {{{"system", "file_update_time"}, {"file", "../outside.dat"}, {"noexist", "-"}}, "-"},
        {{{"system", "file_crc"}, {"file", "data/empty.txt"}}, "0"},
        {{{"system", "file_crc"}, {"file", "data/empty.txt"}, {"zerox", "1"}, {"caps", "1"}},
         "0x0"},
        {{{"system", "file_crc"}, {"file", "data/digits.txt"}}, "cbf43926"},
        {{{"system", "file_crc"}, {"file", "data/digits.txt"}, {"caps", "1"}, {"zerox", "0"}},
         "CBF43926"},
        {{{"system", "file_crc"}, {"file", "data/none.txt"}}, ""},
        {{{"system", "file_crc"}, {"file", absolute}}, ""},
    };
    for (Case& c : cases) {
        engine->variables().setString("v", "12345x");
        c.params["name"] = "v";
        var(c.params);
        EXPECT_EQ(get("v"), c.expected) << CScriptBlock("var", c.params, 0).flatText();
    }
    // Nothing moved the current folder.
    EXPECT_EQ(std::filesystem::current_path(), m_game.path());
}

TEST_F(VarTag, ScreenClockFontsAndTheAbsentBacklogAndSound) {
    var({{"name", "w"}, {"system", "screen_width"}});
    var({{"name", "h"}, {"system", "screen_height"}});
    var({{"name", "f"}, {"system", "fullscreen"}});
    // 320 x 240 windowed is the headless window this fixture opens.
    EXPECT_EQ(get("w"), "320");
    EXPECT_EQ(get("h"), "240");
    EXPECT_EQ(get("f"), "0");

    const std::time_t now = std::time(nullptr);
    var({{"name", "u"}, {"system", "unixtime"}});
    var({{"name", "d"}, {"system", "date"}});
    // Five seconds of slack between the test's clock and the engine's.
    EXPECT_NEAR(engine->variables().getNumber("u"), now, 5);
    std::tm local{};
    localtime_r(&now, &local);
    // d.year is the full year, tm_year plus 1900, and d.month counts from 1.
    EXPECT_EQ(engine->variables().getNumber("d.year"), local.tm_year + 1900);
    for (const char* key : {"d.month", "d.day", "d.hour", "d.minute", "d.second"})
        EXPECT_TRUE(has(key)) << key;
    EXPECT_GE(engine->variables().getNumber("d.month"), 1);

    // With no backlog, the size reads 0 and get_backlog_tags stores no size at all.
    var({{"name", "b"}, {"system", "get_backlog_size"}});
    var({{"name", "p"}, {"system", "get_backlog_tags"}, {"page", "0"}});
    // Without an id, get_sound_info stores playing and size; with an id it stores playing only.
    var({{"name", "s"}, {"system", "get_sound_info"}});
    var({{"name", "c"}, {"system", "get_sound_info"}, {"id", "1"}});
    EXPECT_EQ(get("b"), "0");
    EXPECT_FALSE(has("p.size"));
    EXPECT_EQ(get("s.playing"), "0");
    EXPECT_EQ(get("s.size"), "0");
    EXPECT_EQ(get("c.playing"), "0");
    EXPECT_FALSE(has("c.size"));

    // Monospace faces must be a subset of all faces; only the vertical list has faces that start
    // with '@'.
    var({{"name", "all"}, {"system", "get_font"}});
    var({{"name", "mono"}, {"system", "get_font"}, {"monospace", "1"}});
    var({{"name", "vert"}, {"system", "get_font"}, {"vertical", "1"}});
    const std::vector<std::string> all = array("all"), mono = array("mono");
    EXPECT_FALSE(all.empty());
    EXPECT_LE(mono.size(), all.size());
    for (const std::string& face : mono)
        EXPECT_NE(std::find(all.begin(), all.end(), face), all.end()) << face;
    for (const std::string& face : all) EXPECT_NE(face[0], '@') << face;
    for (const std::string& face : array("vert")) EXPECT_EQ(face[0], '@') << face;
}

}  // namespace
}  // namespace vantrel
