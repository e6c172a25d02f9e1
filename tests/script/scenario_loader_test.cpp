/*
 * Tests the scenario loader, which reads files relative to the current folder, parses them with
 * tag.ini read at load time, caches the results by file name, logs parser warnings and can hand
 * lua blocks to a runner. The fixture switches into a fresh temporary folder and resets shared
 * state before each test, then restores it afterwards. load returns false on success and rewrites
 * the name it receives to the cached name; flat turns the cached blocks of a file into one
 * comparable string.
 */
#include "script/scenario_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "file/pack_file.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// Runs each test inside a fresh game folder with the log captured at level 1.
class ScenarioLoaderTest : public ::testing::Test {
  protected:
    // The working directory and the shared cache and charset setting span the whole process, so
    // all three are reset here and each test starts from the same state.
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        CPackFile::clearCache();
        CDynamicVariables::instance().setString("ini.Charset", "");
        // With capture on, warnings at level 1 and above go into a buffer that takeCaptured
        // returns for comparison.
        sink().setDebugMode(2);
        sink().setDebugLevel(1);
        sink().setCapture(true);
    }
    void TearDown() override {
        sink().setCapture(false);
        sink().takePending();
        sink().setDebugMode(0);
        sink().setDebugLevel(0);
        CDynamicVariables::instance().setString("ini.Charset", "");
        std::filesystem::current_path(m_oldDir);
    }
    static CLogSink& sink() { return CLogSink::instance(); }

    // Flat texts of the blocks of a loaded file, joined by " | ".
    std::string flat(const std::string& name) {
        std::string out;
        auto blocks = m_loader.blocks(name);
        if (!blocks) return "(not loaded)";
        for (const CScriptBlock& block : *blocks)
            out +=
                (out.empty() ? "" : " | ") + std::to_string(block.line()) + ":" + block.flatText();
        return out;
    }

    test::TempDir m_dir;
    std::filesystem::path m_oldDir;
    CScenarioLoader m_loader;
};

TEST_F(ScenarioLoaderTest, CachesByNameAndAddsTheExtension) {
    m_dir.write("main.iet", "*start\n[r]\n");
    std::string name = "main";
    // Success shows as false, and the name handed in gains the ".iet" extension.
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(name, "main.iet");
    EXPECT_EQ(flat("main.iet"), "2:r");
    // labelIndex gives the index of the block after the label, or -1 for an unknown label or a
    // file that was never loaded.
    EXPECT_EQ(m_loader.labelIndex("main.iet", "start"), 0);
    EXPECT_EQ(m_loader.labelIndex("main.iet", "none"), -1);
    EXPECT_EQ(m_loader.labelIndex("other.iet", "start"), -1);

    // Later loads come from the cache, with or without the extension.
    std::filesystem::remove(m_dir.path() / "main.iet");
    for (std::string again : {"main", "main.iet"}) {
        SCOPED_TRACE(again);
        EXPECT_FALSE(m_loader.load(again));
        EXPECT_EQ(again, "main.iet");
    }

    std::string missing = "nothing";
    // A missing file makes load return true, leaves the name as given and logs nothing.
    EXPECT_TRUE(m_loader.load(missing));
    EXPECT_EQ(missing, "nothing");
    EXPECT_EQ(sink().takeCaptured(), "");  // the caller reports a missing file

    // After clear, the deleted file can no longer be served, so the load fails and no blocks
    // remain.
    m_loader.clear();
    std::string gone = "main";
    EXPECT_TRUE(m_loader.load(gone));
    EXPECT_EQ(m_loader.blocks("main.iet"), nullptr);
}

TEST_F(ScenarioLoaderTest, ReadsTagIniAnewForEveryFile) {
    m_dir.write("a.iet", "bg x\n");
    m_dir.write("b.iet", "bg x\n");
    m_dir.write("c.iet", "\nbg x\n");
    m_dir.write("tag.ini", "[bg]\n0=file\n");
    std::string a = "a.iet";
    ASSERT_FALSE(m_loader.load(a));
    m_dir.write("tag.ini", "[bg]\n0=name\n");
    std::string b = "b.iet";
    ASSERT_FALSE(m_loader.load(b));
    std::filesystem::remove(m_dir.path() / "tag.ini");
    std::string c = "c.iet";
    ASSERT_FALSE(m_loader.load(c));

    EXPECT_EQ(flat("a.iet"), "1:bg,file,x");
    EXPECT_EQ(flat("b.iet"), "1:bg,name,x");
    EXPECT_EQ(flat("c.iet"), "");
    EXPECT_EQ(sink().takeCaptured(),
              "c.iet(2): " + std::string(CVantrelParser::kNoTagIniWarning) + "\n");
}

// At level 0 the warning is dropped. clear forces a fresh parse, so at level 1 the same file logs
// it as "file(line): message".
TEST_F(ScenarioLoaderTest, LogsWarningsAtLevelOne) {
    m_dir.write("w.iet", "[r]\n[&\x83\x5C]\n");  // an unknown directive named in Shift_JIS
    sink().setDebugLevel(0);
    std::string name = "w.iet";
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(sink().takeCaptured(), "");

    m_loader.clear();
    sink().setDebugLevel(1);
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(sink().takeCaptured(),
              "w.iet(2): 未知のプリプロセッサ &ソ が見つかりました。無視されます。\n");
}

// The "ini.Charset" setting picks the character set: empty and "Shift_JIS" give the same split,
// and "utf-8" matches in either letter case. Clearing the cache before each case forces a new
// parse under the new setting.
TEST_F(ScenarioLoaderTest, CharacterSetComesFromTheConfiguration) {
    m_dir.write("s.iet", "\xC3[x]\n");
    struct {
        const char* charset;
        std::string expected;
    } cases[] = {
        {"", "1:print,data,\xC3 | 1:x"},
        {"Shift_JIS", "1:print,data,\xC3 | 1:x"},
        {"utf-8", "1:print,data,\xC3[x]"},
        {"UTF-8", "1:print,data,\xC3[x]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        CDynamicVariables::instance().setString("ini.Charset", c.charset);
        m_loader.clear();
        std::string name = "s.iet";
        ASSERT_FALSE(m_loader.load(name));
        EXPECT_EQ(flat("s.iet"), c.expected);
    }
}

TEST_F(ScenarioLoaderTest, TextEndsAtANulByteWithAWarning) {
    // The explicit length of 11 keeps the NUL and the bytes after it in the file.
    m_dir.write("n.iet", std::string("1\n2\0[r]\n3\n", 11));
    std::string name = "n.iet";
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(flat("n.iet"), "1:print,data,1 | 2:print,data,2");
    EXPECT_EQ(sink().takeCaptured(),
              "n.iet(2): " + std::string(CScenarioLoader::kNulWarning) + "\n");
}

// A zero-byte file still counts as loaded, so flat gives "" and not "(not loaded)".
TEST_F(ScenarioLoaderTest, EmptyFileLoads) {
    m_dir.write("e.iet", "");
    std::string name = "e";
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(name, "e.iet");
    EXPECT_EQ(flat("e.iet"), "");
}

// Without a runner, each lua block keeps its script. With a runner, every script is passed in
// order, the blocks keep an empty script, and an error the runner returns is logged with the
// block's line as "[Lua] message".
TEST_F(ScenarioLoaderTest, LuaScriptsKeptUntilARunnerRunsThem) {
    m_dir.write("l.iet", "[r]\n[lua]ok()[/lua]\n[lua]\nbad(\n[/lua]\n");
    std::string name = "l.iet";
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(flat("l.iet"), "1:r | 2:lua,script,ok() | 3:lua,script,\nbad(\n");

    std::vector<std::string> ran;
    m_loader.setLuaRunner([&](const std::string& script, std::string& error) {
        ran.push_back(script);
        if (script.find("bad") == std::string::npos) return false;
        error = "syntax error";
        return true;
    });
    // Without clear, the second load would return the cached blocks parsed before the runner was
    // set.
    m_loader.clear();
    ASSERT_FALSE(m_loader.load(name));
    EXPECT_EQ(ran, (std::vector<std::string>{"ok()", "\nbad(\n"}));
    EXPECT_EQ(flat("l.iet"), "1:r | 2:lua,script, | 3:lua,script,");
    EXPECT_EQ(sink().takeCaptured(), "l.iet(3): [Lua] syntax error\n");
}

}  // namespace
}  // namespace vantrel
