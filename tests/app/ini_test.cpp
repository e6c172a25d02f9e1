#include "base/ini.h"

#include <gtest/gtest.h>

#include <variant>

#include "app/configuration.h"
#include "base/dynamic_variables.h"

namespace vantrel {
namespace {

// Reads `text` as system.ini into fresh configuration properties.
CDynamicVariables& configure(const std::string& text) {
    CDynamicVariables::destroy();
    setConfigurationDefaults();
    CIni ini(kShiftJis);
    ini.parse(text);
    applyConfiguration(ini);
    return CDynamicVariables::instance();
}

TEST(Ini, DefaultsWithoutFile) {
    auto& dv = configure("");
    EXPECT_EQ(dv.getInt("ini.Width"), 800);
    EXPECT_EQ(dv.getInt("ini.Height"), 600);
    EXPECT_EQ(dv.getString("ini.Boot"), "main.iet");
    EXPECT_EQ(dv.getString("ini.Charset"), "Shift_JIS");
    EXPECT_EQ(dv.getInt("ini.SavePathCSIDL"), -1);
    EXPECT_FALSE(dv.getBool("ini.Resizable"));
    // A getter of another type than the stored one raises an error.
    EXPECT_THROW(dv.getString("ini.Width"), std::bad_variant_access);
    EXPECT_THROW(dv.getInt("ini.Resizable"), std::bad_variant_access);
}

TEST(Ini, WidthEdgeCases) {
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"[WINDOWS]\nWIDTH=\n", 800},                // empty value keeps the default
        {"[WINDOWS]\nWIDTH=abc\n", 0},               // no leading number
        {"[WINDOWS]\nWIDTH = 1024 ; note\n", 1024},  // ';' mid-line is value text
        {"[WINDOWS]\nwidth=1024\n", 800},            // key names are case-sensitive
        {"[windows]\nWIDTH=1024\n", 800},            // so are section names
        {"[OTHER]\nWIDTH=1024\n", 800},
        {"WIDTH=1024\n[WINDOWS]\n", 800},  // before any header: section ""
        {"[WINDOWS]\nWIDTH=1\n[OTHER]\n[WINDOWS]\nHEIGHT=2\n", 800},  // last block only
        {"[WINDOWS]\r\n  WIDTH=1280\r\n", 1280},
        {"[WINDOWS]\nWIDTH=-12x\n", -12},
        {"[WINDOWS]\nWIDTH=99999999999\n", 2147483647},
        {"[WINDOWS]\n; WIDTH=1\n\tWIDTH=2\n", 2},
        {"[WINDOWS]\nWIDTH=1\nWIDTH=3", 3},  // later duplicate wins; no final newline
        // A line without '=' runs on into the next line's key.
        {"[WINDOWS]\nNOTE\nWIDTH=5\n", 800},
        {"[WIN\\]DOWS]\nWIDTH=7\n[WINDOWS]\nWI\\DTH=8\n", 8},  // escapes in names
    };
    for (const auto& c : cases) EXPECT_EQ(configure(c.text).getInt("ini.Width"), c.width) << c.text;
}

TEST(Ini, TwoBlocksOfOneSectionKeepTheLast) {
    CIni ini;
    ini.parse("[WINDOWS]\nWIDTH=1\nBOOT=a.iet\n[WINDOWS]\nHEIGHT=2\n");
    EXPECT_EQ(ini.getString("WINDOWS", "WIDTH"), "");
    EXPECT_EQ(ini.getString("WINDOWS", "BOOT"), "");
    EXPECT_EQ(ini.getString("WINDOWS", "HEIGHT"), "2");
}

TEST(Ini, EscapesAndRunOnKeys) {
    CIni ini;
    ini.parse("[A\\]B]\nK\\=EY=v\\x\nNO EQUALS\nNEXT=1\n[S]\nX=1");
    EXPECT_EQ(ini.getString("A]B", "K=EY"), "v\\x");  // no escapes in values
    EXPECT_EQ(ini.getString("A]B", "NO EQUALS\nNEXT"), "1");
    EXPECT_EQ(ini.getString("S", "X"), "1");
    EXPECT_EQ(ini.getInt("S", "MISSING", 42), 42);
    EXPECT_TRUE(ini.getBool("S", "X", false));
    EXPECT_EQ(ini.getString("NOPE", "X"), "");
}

TEST(Ini, MultiByteCharactersAreTakenWhole) {
    // Shift_JIS "表" is 95 5C and "ー" 81 5B: their trail bytes are '\' and '['.
    CIni ini(kShiftJis);
    ini.parse("[\x95\x5C]\n\x95\x5C\x81\x5B=\x95\x5C\n\x81\x5B=2\n");
    EXPECT_EQ(ini.getString("\x95\x5C", "\x95\x5C\x81\x5B"), "\x95\x5C");
    EXPECT_EQ(ini.getString("\x95\x5C", "\x81\x5B"), "2");

    // Under UTF-8 a lead byte E3 takes two more bytes, whatever they are.
    CIni utf8(kUtf8);
    utf8.parse("\xE3=\x5C=v\n");
    EXPECT_EQ(utf8.getString("", "\xE3=\x5C"), "v");
}

TEST(Ini, TruncatedMultiByteAtEndStaysInBounds) {
    CIni ini;
    const char text[] = {'K', '=', '1', '\n', '\x95'};
    ini.parse(text, sizeof text);
    EXPECT_EQ(ini.getString("", "K"), "1");
    EXPECT_EQ(ini.getString("", "\x95"), "");
}

TEST(Ini, DecimalValue) {
    EXPECT_EQ(decimalValue("  42abc"), 42);
    EXPECT_EQ(decimalValue("+7"), 7);
    EXPECT_EQ(decimalValue("-"), 0);
    EXPECT_EQ(decimalValue("x1"), 0);
    EXPECT_EQ(decimalValue("-99999999999"), -2147483647 - 1);
}

}  // namespace
}  // namespace vantrel
