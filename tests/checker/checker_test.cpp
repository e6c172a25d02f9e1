// `vantrel-script check GAME`: each common mistake, written once into a small
// game, is reported once with its file and line; sound games check clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file/pack_writer.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using Files = std::map<std::string, std::string>;

// A tiny valid PNG is not needed: the checker only looks for names.
const char* const kImage = "not decoded by the checker";

// This runs the built vantrel-script binary. Per these tests, exit code 0 means clean, 1 means
// findings and 2 means a usage error, and --json switches the output to JSON.
test::ProcessResult check(const std::string& folder, bool json = false) {
    std::vector<std::string> argv = {test::builtProgram("vantrel-script"), "check", folder};
    if (json) argv.push_back("--json");
    return test::runProcess(argv);
}

// Writes `files`, with a system.ini for UTF-8 scenarios unless one is given;
// names under "root.pfs/" go into the root archive instead.
void writeGame(const test::TempDir& dir, const Files& files) {
    // A given system.ini is kept. Without one, UTF-8 is declared, so the UTF-8 literals in these
    // scenarios are read as written.
    if (!files.count("system.ini")) dir.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    std::vector<CPackWriter::CSource> archived;
    for (const auto& [name, content] : files) {
        const std::string prefix = "root.pfs/";
        if (name.starts_with(prefix)) {
            std::string entry = name.substr(prefix.size());
            // Archive entry names use '\' as separator, so "root.pfs/image/BG.png" is stored as
            // "image\BG.png".
            for (char& c : entry)
                if (c == '/') c = '\\';
            archived.push_back({entry, "", content});
        } else {
            dir.write(name, content);
        }
    }
    // The root archive is written only when some file name asked for it.
    if (archived.empty()) return;
    CPackWriter::CResult result;
    std::string error;
    // writeArchive returns true on failure, and its error text is printed with the assertion.
    ASSERT_FALSE(
        CPackWriter::writeArchive((dir.path() / "root.pfs").string(), archived, {}, result, error))
        << error;
}

// The output is split on '\n' with empty pieces dropped, so a trailing newline or blank line is
// never counted as a finding; "a\n\nb\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& output) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (end > start) list.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// Each case is one mistake written into a small game, with the text the single reported line must
// start with and contain.
struct BrokenGame {
    const char* what;
    Files files;
    const char* place;    // "FILE(LINE): " the finding begins with
    const char* message;  // a part of its message
};

class BrokenGames : public ::testing::TestWithParam<BrokenGame> {};

TEST_P(BrokenGames, ReportOnceWithFileAndLine) {
    const BrokenGame& game = GetParam();
    test::TempDir dir;
    writeGame(dir, game.files);
    const test::ProcessResult run = check(dir.str());
    // Exit code 1 means findings; asserting it keeps the line checks from running on a crash or
    // usage error.
    ASSERT_EQ(run.exitCode, 1) << run.output;
    const std::vector<std::string> found = lines(run.output);
    // Exactly one line is what "reported once" means. A duplicate report, or a follow-on finding
    // caused by the same mistake, fails here.
    ASSERT_EQ(found.size(), 1u) << run.output;
    EXPECT_TRUE(found[0].starts_with(game.place)) << found[0];
    EXPECT_NE(found[0].find(game.message), std::string::npos) << found[0];
}

// Line numbers in the places are 1-based. The "no boot scenario" case shows that a finding not
// tied to a scenario line is placed at system.ini(0).
const BrokenGame kBrokenGames[] = {
    {"unknown tag",
     {{"main.iet", "本文\n[nosuch a=1]\n"}},
     "main.iet(2): ",
     "unknown tag or undefined macro [nosuch]"},
    {"unknown parameter",
     {{"main.iet", "[wait tiem=100]\n"}},
     "main.iet(1): ",
     "unknown parameter tiem= of [wait]"},
    {"parameter of the handler tag",
     {{"main.iet", "[lyc id=a file=b]\n[setonclick id=a handler=lyprop alhpa=1]\n"},
      {"b.png", kImage}},
     "main.iet(2): ",
     "unknown parameter alhpa= of [setonclick]"},
    {"unknown handler",
     {{"main.iet", "\n[setonhidein handler=nosuch]\n"}},
     "main.iet(2): ",
     "handler \"nosuch\" of [setonhidein] is no tag and no macro"},
    {"jump to a missing file",
     {{"main.iet", "[jump file=nofile.iet label=start]\n"}},
     "main.iet(1): ",
     "scenario file \"nofile.iet\""},
    {"call to a missing label",
     {{"main.iet", "[call file=sub label=nolabel]\n"}, {"sub.iet", "*there\n[return]\n"}},
     "main.iet(1): ",
     "label \"nolabel\" (label= of [call]) not found in sub.iet"},
    {"label in another letter case",
     {{"main.iet", "*Start\n\n[jump label=start]\n"}},
     "main.iet(3): ",
     "there is \"Start\""},
    {"link to a missing label",
     {{"main.iet", "[link label=gone]go[/link]\n"}},
     "main.iet(1): ",
     "label \"gone\" (label= of [link])"},
    {"event handler to a missing file",
     {{"main.iet", "[setonpush key=13 file=nowhere.iet]\n"}},
     "main.iet(1): ",
     "scenario file \"nowhere.iet\""},
    {"missing image",
     {{"main.iet", "[lyc id=a file=image/none]\n"}},
     "main.iet(1): ",
     "image \"image/none\" (file= of [lyc]) not found"},
    {"image in another letter case on disk",
     {{"main.iet", "[lyc id=a file=image/bg]\n"}, {"Image/BG.png", kImage}},
     "main.iet(1): ",
     "matches \"Image/BG.png\" only in another letter case"},
    {"image in another letter case in the archive",
     {{"main.iet", "[lyc id=a file=image/bg]\n"}, {"root.pfs/image/BG.png", kImage}},
     "main.iet(1): ",
     "the archive holds \"image/BG.png\""},
    {"missing mask of an animation cell",
     {{"main.iet", "[anime id=a mode=init file=cell mask=nomask]\n"}, {"cell.jpg", kImage}},
     "main.iet(1): ",
     "image \"nomask\" (mask= of [anime])"},
    {"missing font file",
     {{"main.iet", "[font face=fonts/missing.ttf]x[/font]\n"}},
     "main.iet(1): ",
     "font file \"fonts/missing.ttf\""},
    {"if without /if",
     {{"main.iet", "本文\n[if estimate=1]\n本文\n"}},
     "main.iet(2): ",
     "[if] is not closed by [/if]"},
    {"loop without /loop",
     {{"main.iet", "[loop estimate=0]\n[if estimate=1]\n[/if]\n"}},
     "main.iet(1): ",
     "[loop] is not closed by [/loop]"},
    {"ruby without /ruby",
     {{"main.iet", "[ruby text=a]b\n[ruby text=c]d[/ruby]\n"}},
     "main.iet(1): ",
     "[ruby] is not closed by [/ruby] before the next [ruby]"},
    {"link without /link",
     {{"main.iet", "*a\n[link label=a]go\n"}},
     "main.iet(2): ",
     "[link] is not closed by [/link]"},
    {"font without /font",
     {{"main.iet", "[font size=20]big\n"}},
     "main.iet(1): ",
     "[font] is not closed by [/font]"},
    {"/if without if",
     {{"main.iet", "本文\n[/if]\n"}},
     "main.iet(2): ",
     "[/if] without an open [if]"},
    {"tag without ]",
     {{"main.iet", "[wait time=100\n[rt]\n本文\n"}},
     "main.iet(1): ",
     "tag [wait] is not closed by ']' before the next '['"},
    {"tag without ] at the end",
     {{"main.iet", "本文\n[wait time=100\n"}},
     "main.iet(2): ",
     "before the end of the file"},
    {"unbalanced quote",
     {{"main.iet", "[lyc id=a file=\"b]\n本文\n[lyc id=c file=\"b\"]\n"}, {"b.png", kImage}},
     "main.iet(1): ",
     "quote in tag [lyc] is not closed on its line"},
    {"quote open to the end",
     {{"main.iet", "本文\n[print data=\"b]\n"}},
     "main.iet(2): ",
     "not closed before the end of the file"},
    {"expression that does not parse",
     {{"main.iet", "[wait time=\"$(1+\"]\n"}},
     "main.iet(1): ",
     "expression \"(1+\" in time= of [wait] does not parse"},
    {"line tag without tag.ini",
     {{"main.iet", "\\ok\nhello world\n"}},
     "main.iet(2): ",
     "line tag \"hello\" is ignored: the game has no tag.ini"},
    {"line tag tag.ini does not define",
     {{"main.iet", "bg a,500\n"}, {"tag.ini", "[bg]\n0=file\n"}},
     "main.iet(1): ",
     "tag.ini has no section [bg]"},
    {"unknown directive",
     {{"main.iet", "\n\n[&foo]\n"}},
     "main.iet(3): ",
     "unknown directive \"&foo\""},
    {"no boot scenario",
     {{"start.iet", "[wait time=1]\n"}},
     "system.ini(0): ",
     "boot scenario \"main.iet\" not found"},
    {"right-click file without leave",
     {{"main.iet", "\n[rclick allow=1]\n"}, {"rclick.iet", "*menu\n[return]\n"}},
     "main.iet(2): ",
     "rclick.iet of [rclick] has no label \"leave\""},
    {"missing right-click file",
     {{"main.iet", "[rclick]\n"}},
     "main.iet(1): ",
     "scenario file \"rclick.iet\" (the right-click file of [rclick]) not found"},
    {"scenario in the archive", {{"root.pfs/main.iet", "[nosuch]\n"}}, "main.iet(1): ", "[nosuch]"},
    {"scenario in a folder",
     {{"main.iet", "[jump file=sub/a.iet]\n"}, {"sub/a.iet", "\n[x]\n"}},
     "sub/a.iet(2): ",
     "[x]"},
};

// Test names may hold only letters, digits and '_', so every other character of `what` becomes
// '_'; "if without /if" gives "if_without__if".
INSTANTIATE_TEST_SUITE_P(Checker, BrokenGames, ::testing::ValuesIn(kBrokenGames),
                         [](const ::testing::TestParamInfo<BrokenGame>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// What the engine accepts is not reported: macros from macro.iet and from
// files given to macroadd (with any parameters), line tags through tag.ini,
// names found with an added extension, `$` values, handler parameters.
TEST(Checker, SoundGameChecksClean) {
    test::TempDir dir;
    writeGame(dir,
              {
                  {"main.iet",
                   "[macroadd file=more]\n[greet who=Bob anything=1]\n[wave]\nbg sky,500\n"
                   "[lyc id=a file=\"$'image/' + 'bg'\"]\n[lyc id=b file=image/bg]\n"
                   "[setonclick id=b handler=lyprop alpha=10]\n[jump file=more.iet label=end]\n"
                   "[font face=\"ＭＳ ゴシック\" stack=0]\n[if estimate=\"$a/b\"][else][/if]\n"
                   "\\hello, world\n*here\n[link label=here]x[/link]\n[statusbar what=ever]\n"},
                  {"macro.iet",
                   "*greet\n[print data=\"$who\"]\n[return]\n*bg\n[lyc id=bg "
                   "file=\"$file\"]\n[return]\n"},
                  {"more.iet", "*wave\n[return]\n*end\n"},
                  {"tag.ini", "[bg]\n0=file\n1=time\n"},
                  {"image/bg.png", kImage},
              });
    // Clean means both exit code 0 and no output at all.
    const test::ProcessResult run = check(dir.str());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

// Shift_JIS (the default character set): trail bytes such as the `[` of
// "ー" (0x81 0x5B) and the `\` of "表" (0x95 0x5C) are part of their
// characters, not brackets or escapes.
TEST(Checker, ShiftJisTextChecksClean) {
    test::TempDir dir;
    writeGame(dir, {{"system.ini", "[WINDOWS]\n"},
                    {"main.iet",
                     "\x83\x66\x81\x5B\x83\x5E[wait time=1]\x95\x5C\n"
                     "[print data=\"\x81\x5B\"]\n[nosuch]\n"}});
    const test::ProcessResult run = check(dir.str());
    EXPECT_EQ(run.exitCode, 1);
    // The text output is "FILE(LINE): message", here followed by the checker's hint about where
    // macros come from.
    EXPECT_EQ(lines(run.output),
              std::vector<std::string>{"main.iet(3): unknown tag or undefined macro [nosuch] (a "
                                       "macro is a label in macro.iet or in a file given to "
                                       "[macroadd])"});
}

TEST(Checker, DemoGameChecksClean) {
    // VANTREL_SOURCE_DIR is a compile-time macro for the source tree; the bundled demo game must
    // stay free of findings.
    const test::ProcessResult run = check(std::string(VANTREL_SOURCE_DIR) + "/examples/demo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST(Checker, JsonListsTheFindings) {
    test::TempDir dir;
    writeGame(dir, {{"main.iet", "\n[nosuch]\n"}});
    const test::ProcessResult run = check(dir.str(), true);
    EXPECT_EQ(run.exitCode, 1);
    // Only fragments are matched, so the message wording and the rest of the JSON layout may
    // change without breaking the test.
    EXPECT_NE(run.output.find("{\"errors\": 1, \"findings\": ["), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("{\"file\": \"main.iet\", \"line\": 2, \"message\": "),
              std::string::npos)
        << run.output;
}

TEST(Checker, NoGameFolderIsAUsageError) {
    test::TempDir dir;
    // A missing game folder gives exit code 2, which keeps a usage error apart from a game with
    // findings (1).
    EXPECT_EQ(check((dir.path() / "missing").string()).exitCode, 2);
}

}  // namespace
}  // namespace vantrel
