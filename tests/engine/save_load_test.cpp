// Save slots, saveg.dat and system.dat written and read by an engine in this
// process, in a game folder that is also the save-data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/clock.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/atomic_write.h"
#include "input/input.h"
#include "support/fake_input_source.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

uint32_t little32(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

void putLittle32(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

// The slot file without the index entry of `field` (the object's other
// offsets move back by the 8 bytes the entry took): a slot of an older
// layout that did not have the record.
std::string withoutRecord(const std::string& file, uint32_t field) {
    const size_t object = 8;
    const uint32_t count = little32(file, object);
    std::string index;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = object + 4 + 8 * i;
        if (little32(file, at) == field) continue;
        index += file.substr(at, 4);
        std::string offset(4, '\0');
        putLittle32(offset, 0, little32(file, at + 4) - 8);
        index += offset;
        ++kept;
    }
    std::string out = file.substr(0, object);
    out.append(4, '\0');
    putLittle32(out, object, kept);
    return out + index + file.substr(object + 4 + 8 * count);
}

class SaveLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        m_game.setDebugLevel(3);
        CInput::instance().setSource(std::make_unique<test::FakeInputSource>());
        m_game.write("main.iet", "[stop]\n[stop]\n");
        engine = std::make_unique<CVantrel>();
        engine->setClock(&clock);
        ASSERT_FALSE(engine->initialise());
        frame();
        CLogSink::instance().setCapture(true);
    }
    void TearDown() override {
        failWritesAfterForTesting(SIZE_MAX);
        CLogSink::instance().setCapture(false);
        engine.reset();
        CInput::destroy();
    }
    void frame() {
        clock.advance();
        CInput::instance().update(clock.milliseconds());
        engine->update(clock.milliseconds());
    }
    void tag(const std::string& name, CScriptBlock::ParamMap params) {
        engine->dispatch(CScriptBlock(name, params, 1), false);
    }
    std::string var(const char* name) { return engine->variables().getString(name); }
    bool exists(const char* name) const { return fs::exists(m_game.path() / name); }
    fs::path path(const char* name) const { return m_game.path() / name; }
    void setAll(const char* value) {
        for (const char* name : {"g.v", "s.v", "game", "t.v"})
            engine->variables().setString(name, value);
    }

    test::GameFolder m_game;
    CVirtualClock clock{60};
    std::unique_ptr<CVantrel> engine;
};

TEST_F(SaveLoad, SaveWritesGlobalDataAlwaysAndSystemDataOnlyAfterAChange) {
    tag("save", {{"file", "slot.dat"}});
    EXPECT_TRUE(exists("slot.dat"));
    EXPECT_TRUE(exists("saveg.dat"));
    EXPECT_FALSE(exists("system.dat"));
    engine->variables().setString("s.volume", "3");
    tag("save", {{"file", "slot.dat"}});
    EXPECT_TRUE(exists("system.dat"));
}

TEST_F(SaveLoad, GlobalAndSystemValuesComeFromTheirFilesGameValuesFromTheSlot) {
    setAll("1");
    tag("save", {{"file", "sub/slot.dat"}});
    setAll("2");
    ASSERT_FALSE(engine->loadFile("sub/slot.dat"));
    EXPECT_EQ(var("g.v"), "1");
    EXPECT_EQ(var("s.v"), "1");
    EXPECT_EQ(var("game"), "1");
    EXPECT_EQ(engine->variables().findVariable("t.v"), nullptr);
    // The start-up system variables hold this engine's values again.
    EXPECT_EQ(var("s.engineversion"), std::to_string(CVantrelVariables::kEngineVersion));
    // The position is the saved one: block 1, in the stop it was in.
    EXPECT_EQ(engine->caret().index, 1u);
    EXPECT_EQ(engine->status(), CVantrel::kStop);
}

TEST_F(SaveLoad, OnlyFormatVersions1000To1099Load) {
    engine->variables().setString("game", "saved");
    tag("save", {{"file", "slot.dat"}});
    const std::string good = readAll(path("slot.dat"));
    struct Case {
        uint32_t version;
        bool loads;
    } cases[] = {{1000, true}, {1099, true}, {1100, false}, {999, false}};
    for (const Case& c : cases) {
        std::string file = good;
        putLittle32(file, 4, c.version);
        writeAll(path("slot.dat"), file);
        engine->variables().setString("game", "before");
        EXPECT_EQ(engine->loadFile("slot.dat"), !c.loads) << c.version;
        EXPECT_EQ(var("game"), c.loads ? "saved" : "before") << c.version;
    }
    // Shorter than the header, not "BOW", missing.
    for (const std::string& bad : {good.substr(0, 7), "XOW" + good.substr(3)}) {
        writeAll(path("slot.dat"), bad);
        EXPECT_TRUE(engine->loadFile("slot.dat"));
    }
    EXPECT_TRUE(engine->loadFile("none.dat"));
}

TEST_F(SaveLoad, ARecordMissingFromAnOlderSlotKeepsTheCurrentValue) {
    engine->keyConfig().clear(20);
    engine->keyConfig().bind(20, 65);
    tag("save", {{"file", "slot.dat"}});
    const std::string full = readAll(path("slot.dat"));
    writeAll(path("old.dat"), withoutRecord(full, 65));

    engine->keyConfig().clear(20);
    engine->keyConfig().bind(20, 66);
    ASSERT_FALSE(engine->loadFile("old.dat"));
    EXPECT_EQ(engine->keyConfig().keys().at(20), std::set<int>{66});
    ASSERT_FALSE(engine->loadFile("slot.dat"));
    EXPECT_EQ(engine->keyConfig().keys().at(20), std::set<int>{65});
}

TEST_F(SaveLoad, DamagedSlotsAreRefusedWithTheGameAsItWas) {
    engine->variables().setString("game", "saved");
    tag("lyc", {{"id", "a"}});
    tag("save", {{"file", "slot.dat"}});
    const std::string good = readAll(path("slot.dat"));
    engine->variables().setString("game", "playing");
    // Every truncation: some record then runs past the end. (Each damaged
    // file is new: rewriting one file in place makes the file system flush
    // it every time.)
    for (size_t size = 8; size < good.size(); ++size) {
        const std::string name = "cut" + std::to_string(size);
        writeAll(path(name.c_str()), good.substr(0, size));
        ASSERT_TRUE(engine->loadFile(name)) << size;
        fs::remove(path(name.c_str()));
    }
    EXPECT_EQ(var("game"), "playing");
    // Huge counts and lengths at every word: refused or applied, never a
    // crash (and the sanitizer run sees no overflow).
    for (size_t at = 8; at + 4 <= good.size(); at += 4) {
        std::string file = good;
        putLittle32(file, at, 0xFFFFFFF0u);
        const std::string name = "word" + std::to_string(at);
        writeAll(path(name.c_str()), file);
        engine->loadFile(name);
        fs::remove(path(name.c_str()));
    }
}

TEST_F(SaveLoad, AFailedWriteAtAnyByteLeavesThePreviousSlot) {
    engine->variables().setString("game", "first");
    tag("save", {{"file", "slot.dat"}});
    const std::string first = readAll(path("slot.dat"));
    engine->variables().setString("game", "second, a longer value");
    engine->saveState("probe.dat", true);
    const size_t second = fs::file_size(path("probe.dat"));
    fs::remove(path("probe.dat"));
    CLogSink::instance().takeCaptured();
    for (size_t n = 0; n < second; ++n) {
        failWritesAfterForTesting(n);
        engine->saveState("slot.dat", true);
        ASSERT_EQ(readAll(path("slot.dat")), first) << n;
    }
    failWritesAfterForTesting(SIZE_MAX);
    EXPECT_NE(CLogSink::instance().takeCaptured().find("セーブデータを書き込めません"),
              std::string::npos);
    // Nothing but the slot is left in the folder (no temporary file).
    for (const auto& entry : fs::directory_iterator(m_game.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    ASSERT_FALSE(engine->loadFile("slot.dat"));
    EXPECT_EQ(var("game"), "first");
}

// A slot saved while waiting for something that is not saved (a timed wait,
// a dialog) goes on running after the load instead of waiting for ever.
TEST_F(SaveLoad, WaitsThatAreNotSavedAreOverAfterALoad) {
    tag("wait", {{"time", "100000"}});
    ASSERT_EQ(engine->status(), CVantrel::kWait);
    engine->saveState("timed.dat", false);
    engine->setStatus(CVantrel::kDialog);
    engine->saveState("dialog.dat", false);
    for (const char* file : {"timed.dat", "dialog.dat"}) {
        ASSERT_FALSE(engine->loadFile(file)) << file;
        EXPECT_EQ(engine->status(), CVantrel::kRunning) << file;
    }
}

TEST_F(SaveLoad, SaveFileNamesStayInTheSaveFolder) {
    tag("save", {{"file", "../outside.dat"}});
    EXPECT_FALSE(fs::exists(m_game.path().parent_path() / "outside.dat"));
    EXPECT_NE(CLogSink::instance().takeCaptured().find("セーブデータを書き込めません"),
              std::string::npos);
    EXPECT_TRUE(engine->loadFile("/etc/passwd"));
}

}  // namespace
}  // namespace vantrel
