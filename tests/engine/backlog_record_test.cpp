// The backlog in a save slot, in this process on an engine with a headless
// window: a slot saved with the backlog (record 31) and loaded again shows
// the same pages with their voice items; the message layer the backlog tag
// names.
#include <gtest/gtest.h>

#include "base/dynamic_variables.h"
#include "engine/vantrel.h"
#include "file/serializer.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "headless_window_engine.h"
#include "support/temp_dir.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {
namespace {

class BacklogRecord : public test::HeadlessWindowEngine {
  protected:
    void SetUp() override {
        CDynamicVariables::instance().setString("ini.Charset", "utf-8");
        openWindow();
    }
    void run(const char* name, CScriptBlock::ParamMap params = {}) {
        engine->dispatch(CScriptBlock(name, params, 7), false);
    }
    CMessageLayerRegistry& layers() { return engine->stage()->GetMessageLayerRegistry(); }
    std::vector<std::string> pageText(size_t page) {
        std::vector<std::string> out;
        for (const CScriptBlock& b : engine->backlog().pageBlocks()[page])
            out.push_back(b.flatText());
        return out;
    }
};

TEST_F(BacklogRecord, ASavedBacklogLoadsWithTheSamePages) {
    run("print", {{"data", "一頁"}});
    run("rp");
    run("font", {{"size", "30"}});
    run("voice", {{"id", "v"}, {"file", "none"}});
    run("print", {{"data", "声"}});
    run("/voice");
    run("rp");
    ASSERT_EQ(engine->backlog().size(), 2u);
    const std::vector<std::string> first = pageText(0), second = pageText(1);

    // Saved with the slot (record 31), cleared, and loaded back.
    test::TempDir saves;
    CDynamicVariables::instance().setString("SaveDataPath", saves.str());
    engine->saveState("slot.dat", true);
    run("backlog", {{"clear", "1"}});
    ASSERT_EQ(engine->backlog().size(), 0u);
    ASSERT_FALSE(engine->loadFile("slot.dat"));
    ASSERT_EQ(engine->backlog().size(), 2u);
    EXPECT_EQ(pageText(0), first);
    EXPECT_EQ(pageText(1), second);
    EXPECT_EQ(engine->backlog().pageFonts()[1].size(), 1u);

    // The loaded backlog shows its newest page with the voice item.
    const auto& shown = layers().find("backlog")->renderer;
    ASSERT_FALSE(engine->backlog().enterBacklog(shown));
    EXPECT_EQ(shown->getLinks().size(), 1u);
    EXPECT_EQ(shown->getProperty().size, 30);
    engine->backlog().leaveBacklog();
    EXPECT_EQ(shown->getBlockCount(), 0);

    // A slot saved without the backlog loads an empty one.
    engine->saveState("plain.dat", false);
    ASSERT_FALSE(engine->loadFile("plain.dat"));
    EXPECT_EQ(engine->backlog().size(), 0u);
}

TEST_F(BacklogRecord, APageBreakReplayedFromSaveDataRecordsNothing) {
    run("print", {{"data", "あ"}});
    engine->dispatch(CScriptBlock("rp", {{"backlog", "1"}}, 7), true);
    EXPECT_EQ(engine->backlog().size(), 0u);
    // The page record stays for the page break the scenario gives.
    EXPECT_EQ(engine->saveData().messageLayerBlocks("").size(), 1u);
    run("rp");
    EXPECT_EQ(engine->backlog().size(), 1u);
}

TEST_F(BacklogRecord, BacklogTagMakesItsMessageLayerAndKeepsTheCurrentOne) {
    run("chgmsg", {{"id", "game"}});
    run("backlog", {{"messagelayer", "log"}});
    ASSERT_TRUE(layers().find("log"));
    EXPECT_EQ(layers().currentId(), "game");
    EXPECT_EQ(engine->currentMessageLayer(), "game");
    // The new layer shows the pages.
    run("print", {{"data", "あ"}});
    run("rp");
    ASSERT_FALSE(engine->backlog().enterBacklog(layers().find("log")->renderer));
    EXPECT_GT(layers().find("log")->renderer->getMaxLineWidth(), 0);
}

}  // namespace
}  // namespace vantrel
