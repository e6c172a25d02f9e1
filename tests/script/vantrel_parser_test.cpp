/*
 * Table-driven tests of the scenario parser, each case comparing the one-line summary from
 * describe. They cover tags, plain text, labels, line tags with and without tag settings, the
 * &linetag, &scpsupport and &autoinsert directives, lua blocks and unknown directives. runCases
 * applies one character set and one tag setting text to a whole table.
 */
#include <gtest/gtest.h>

#include <string>

#include "parse_helpers.h"

namespace vantrel {
namespace {

using test::describe;

struct Case {
    const char* what;
    std::string input;
    std::string expected;
};

// The defaults, Shift_JIS and no tag settings, make any line tag with arguments give a warning and
// no block.
void runCases(const std::vector<Case>& cases, int charset = kShiftJis,
              const char* tagIni = nullptr) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(c.input, charset, tagIni), c.expected);
    }
}

const std::string kNoTagIni = "!(1): " + std::string(CVantrelParser::kNoTagIniWarning);
const std::string kMissingSetting = "!(1): " + std::string(CVantrelParser::kLineTagSettingWarning);

// A tag's block takes the line of its closing ]. A bare key gets an empty value ("a," in the flat
// text), and keys sort in the flat text. An unclosed tag or quote yields no block, only a warning,
// and "[]" yields nothing at all.
TEST(VantrelParserTest, Tags) {
    runCases({
        {"plain and quoted values", "[jump file=next label=\"a b\"]", "1:jump,file,next,label,a b"},
        {"tag then text on one line", "[wait time=500]hello",
         "1:wait,time,500 | 1:print,data,hello"},
        {"parameters over several lines take the line of ]", "[lyc id=bg\n  file=bg01\n]\n",
         "3:lyc,file,bg01,id,bg"},
        {"flag parameters", "[tag a b=c d]", "1:tag,a,,b,c,d,"},
        {"flag before a spaced ]", "[tag a ]", "1:tag,a,"},
        {"quoted value keeps ], comments and newlines", "[t v=\"x ] ;y // z\n w\"]",
         "2:t,v,x ] ;y // z\n w"},
        {"blanks around =", "[t a = 1 b= \"2\" ]", "1:t,a,1,b,2"},
        {"a later equal key wins", "[t a=1 a=2]", "1:t,a,2"},
        {"commas in values are escaped in the flat text", "[t a=\"x,y\"]", "1:t,a,x\\,y"},
        {"escaped ] inside a value", "[t a=x\\]y]", "1:t,a,x]y"},
        {"tab ends the name", "[t\ta=1]", "1:t,a,1"},
        {"comment between parameters", "[t a=1 ;c\n b=2]", "2:t,a,1,b,2"},
        {"empty brackets make nothing", "[]12", "1:print,data,12"},
        {"unterminated tag is dropped", "12[t a=1",
         "1:print,data,12 | !(1): " + std::string(CVantrelParser::kUnclosedTagWarning)},
        {"unterminated quote is dropped", "[t a=\"xyz",
         "!(1): " + std::string(CVantrelParser::kUnclosedQuoteWarning)},
        {"stray ] is text", "1]2", "1:print,data,1]2"},
        {"name without parameters", "[r]", "1:r"},
    });
}

// Leading spaces, tabs and CRs are removed, but a space before a comment stays. Text joined across
// a block comment or an escaped newline becomes one block on the line where it ends, 2 in both
// cases here. A line holding only spaces yields no block.
TEST(VantrelParserTest, Text) {
    runCases({
        {"line comment removed, space before it kept", "1 ;c\n", "1:print,data,1 "},
        {"double-slash comment", "1//c\n", "1:print,data,1"},
        {"block comment inside text", "1/*x\ny*/2\n", "2:print,data,12"},
        {"unterminated block comment", "1/*x\n[r]", "2:print,data,1"},
        {"tabs and CRs removed", "1\t2\r\n", "1:print,data,12"},
        {"escaped specials", "\\[1\\]\\@\\;\n", "1:print,data,[1]@;"},
        {"escaped newline joins lines", "1\\\n2\n", "2:print,data,1\n2"},
        {"leading spaces dropped", "   1\n", "1:print,data,1"},
        {"escaped space after leading spaces survives", "  \\ 1\n", "1:print,data, 1"},
        {"only spaces make no block", "   \n", ""},
        {"@ after text", "1@\n", "1:print,data,1 | 1:@"},
        {"last line without newline", "1\n2", "1:print,data,1 | 2:print,data,2"},
        {"letter after a tag is text", "[r]abc def\n", "1:r | 1:print,data,abc def"},
        {"spaces after a tag dropped", "[r]  x", "1:r | 1:print,data,x"},
        {"escaped letter line is text", "\\bg sky\n", "1:print,data,bg sky"},
        {"escape at the very end", "1\\", "1:print,data,1"},
        {"CRLF lines", "1\r\n2\r\n", "1:print,data,1 | 2:print,data,2"},
    });
}

// A label maps to the index of the next block. A repeated label takes the later position, so in
// "*a [r] *a [s]" it maps to 1. A tab before '*' still makes a label, while a space or a tag
// before it makes text.
TEST(VantrelParserTest, Labels) {
    runCases({
        {"label makes no block", "*start\n1\n", "2:print,data,1 | *start=0"},
        {"tab in front is still a label", "\t*start\n[r]", "2:r | *start=0"},
        {"space in front makes text", " *start\n", "1:print,data,*start"},
        {"a later label wins", "*a\n[r]\n*a\n[s]", "2:r | 4:s | *a=1"},
        {"label arguments are ignored", "*a x,y\n", "*a=0"},
        {"label mid-line is text", "[r]*a", "1:r | 1:print,data,*a"},
    });
}

// A bare line-tag name still becomes a tag, but one with arguments needs tag settings and only
// warns, at the line of the line tag itself.
TEST(VantrelParserTest, LineTagsWithoutTagIni) {
    runCases({
        {"no arguments still makes a tag", "bg\n", "1:bg"},
        {"arguments need tag.ini", "bg sky\n", kNoTagIni},
        {"warning carries the line tag's own line", "\n\nbg x\n",
         "!(3): " + std::string(CVantrelParser::kNoTagIniWarning)},
    });
}

// Each section lists key names by argument position, so "bg sky.png,500" gets file and time. More
// arguments than names, or no section at all, drops the line with a warning. Only spaces after the
// name give one empty argument. A name that starts with & acts as a directive once its section
// names the arguments.
TEST(VantrelParserTest, LineTagsThroughTagIni) {
    const char* ini = "[bg]\n0=file\n1=time\n[t]\n0=x\n[&autoinsert]\n0=target\n1=command\n";
    runCases(
        {
            {"positional arguments named", "bg sky.png,500\n", "1:bg,file,sky.png,time,500"},
            {"fewer arguments", "bg sky.png\n", "1:bg,file,sky.png"},
            {"too many arguments drop the line tag", "bg a,b,c\n", kMissingSetting},
            {"unknown section", "zz 1\n", kMissingSetting},
            {"spaces then end of line give one empty argument", "t   \n", "1:t,x,"},
            {"spaces inside arguments kept", "t  a b \n", "1:t,x,a b "},
            {"last line without newline", "bg sky.png,500", "1:bg,file,sky.png,time,500"},
            {"tab after the name", "bg\tsky.png\n", "1:bg,file,sky.png"},
            {"CR ends the arguments", "bg a\r\nt\n", "1:bg,file,a | 2:t"},
            {"line tag becoming a directive", "&autoinsert lineend,@\n1\n", "2:print,data,1 | 2:@"},
            {"letter mid-line is no line tag", "[r]bg x\n", "1:r | 1:print,data,bg x"},
        },
        kShiftJis, ini);
}

// With allow=1 and a prefix, only lines with a prefix sign are line tags; allow=0, or no allow at
// all, leaves only labels. allow=1 without a prefix brings letter line tags back, and the prefix
// signs of repeated directives add up.
TEST(VantrelParserTest, LineTagDirective) {
    const char* ini = "[bg]\n0=file\n";
    runCases(
        {
            {"prefix sign replaces letters", "[&linetag allow=1 prefix=#]\n#bg sky\nbg x\n",
             "2:bg,file,sky | 3:print,data,bg x"},
            {"allow 0 keeps only labels", "[&linetag allow=0]\nbg x\n*l\n",
             "2:print,data,bg x | *l=1"},
            {"allow without prefix restores letters",
             "[&linetag allow=1 prefix=#][&linetag allow=1]\nbg x\n#y\n",
             "2:bg,file,x | 3:print,data,#y"},
            {"absent allow counts as 0", "[&linetag prefix=#]\n#x\nbg\n",
             "2:print,data,#x | 3:print,data,bg"},
            {"prefix signs add up",
             "[&linetag allow=1 prefix=#][&linetag allow=1 prefix=%]\n#bg a\n%bg b\n",
             "2:bg,file,a | 3:bg,file,b"},
        },
        kShiftJis, ini);
}

// mode=add appends a command inserted after lines that end in its character, or after any line
// when it names no character. A character entry is checked before a default one whatever the order
// they were added, so "1x" gets @ and "1" gets r. init, or a directive with no parameters, empties
// the table. A missing or unknown mode warns.
TEST(VantrelParserTest, ScpSupportDirective) {
    const std::string close = "\x81\x76";  // 」 in Shift_JIS
    const std::string open = "\x81\x75";   // 「
    const std::string warning = "!(1): " + std::string(CVantrelParser::kScpSupportModeWarning);
    runCases({
        {"click wait after lines ending in a character, until init",
         "[&scpsupport mode=add char=" + close + " command=@]\n" + open + "1" + close + "\n2\n" +
             "[&scpsupport mode=init]\n" + open + "1" + close + "\n",
         "2:print,data," + open + "1" + close + " | 2:@ | 3:print,data,2 | 5:print,data," + open +
             "1" + close},
        {"default entry with a tag command; a line ending at @ has no line end",
         "[&scpsupport mode=addsp command=r]\n1\n2@\n",
         "2:print,data,1 | 2:r | 3:print,data,2 | 3:@"},
        {"additions accumulate in order",
         "[&scpsupport mode=add command=r][&scpsupport mode=add command=@x]\n1\n",
         "2:print,data,1 | 2:r | 2:@"},
        {"character entry before default",
         "[&scpsupport mode=add command=r][&scpsupport mode=add char=x command=@]\n1x\n1\n",
         "2:print,data,1x | 2:@ | 3:print,data,1 | 3:r"},
        {"command with parameters", "[&scpsupport mode=add command=\"r x=1\"]\n1\n",
         "2:print,data,1 | 2:r,x,1"},
        {"no parameters empties the table", "[&scpsupport mode=add command=r][&scpsupport]\n1\n",
         "2:print,data,1"},
        {"missing mode", "[&scpsupport char=x]", warning},
        {"unknown mode", "[&scpsupport mode=bad]", warning},
    });
}

TEST(VantrelParserTest, AutoInsertDirective) {
    runCases({
        {"blank lines: newline and tab lines only",
         "[&autoinsert target=blankline command=\"[rt]\"]\n1\n\n\t\n \n;c\n2",
         "2:print,data,1 | 3:rt | 4:rt | 7:print,data,2"},
        {"CRLF blank line", "[&autoinsert target=blankline command=\"[rt]\"]\r\n\r\n1",
         "2:rt | 3:print,data,1"},
        {"line head before every text line",
         "[&autoinsert target=linehead command=\"[indent]\"]\n1\n2[r]3\n",
         "2:indent | 2:print,data,1 | 3:indent | 3:print,data,2 | 3:r | 3:print,data,3"},
        {"line end after the table entry",
         "[&scpsupport mode=add command=r][&autoinsert target=lineend command=@]\n1\n",
         "2:print,data,1 | 2:r | 2:@"},
        {"empty command switches off",
         "[&autoinsert target=lineend command=@][&autoinsert target=lineend]\n1\n",
         "2:print,data,1"},
        {"unknown target ignored", "[&autoinsert target=zzz command=@]\n1\n", "2:print,data,1"},
        {"no insertion inside an insertion", "[&autoinsert target=linehead command=\"\\\\>\"]\n1\n",
         "2:print,data,> | 2:print,data,1"},
        {"inserted text keeps the outer leading-space rule",
         "[&autoinsert target=linehead command=\"[i]\"]\n  \\ 1\n", "2:i | 2:print,data, 1"},
    });
}

// A lua body is taken raw up to [/lua], with no comment or tag handling, and runs to the end of
// the text when [/lua] is missing. Tag parameters sit beside the script, and an unknown &
// directive gives only a warning.
TEST(VantrelParserTest, LuaBlocksAndUnknownDirectives) {
    runCases({
        {"raw script up to [/lua]", "[lua]\nx = '[r]' -- ;\n[/lua]1\n",
         "1:lua,script,\nx = '[r]' -- ;\n | 3:print,data,1"},
        {"without [/lua] the rest is script", "[lua]a=1\n[r]", "1:lua,script,a=1\n[r]"},
        {"parameters kept", "[lua x=1]y[/lua]", "1:lua,script,y,x,1"},
        {"unknown directive", "[&foo x=1]",
         "!(1): 未知のプリプロセッサ &foo が見つかりました。無視されます。"},
    });
}

}  // namespace
}  // namespace vantrel
