// CBackLog on its own: its save-data record through the save container
// (round trip, older and damaged records) and what it refuses.
#include "save/backlog.h"

#include <gtest/gtest.h>

#include <string>

#include "file/serializer.h"
#include "text/message/font_parameters.h"

namespace vantrel {
namespace {

CScriptBlock block(const char* name, CScriptBlock::ParamMap params = {}, int line = 7) {
    return CScriptBlock(name, params, line);
}

// Sets all eight compared fields, with the three flags not all equal, so a swap between two of
// them would show after reading back.
CTweenInfo tween(int param, int diff, int msec) {
    CTweenInfo info;
    info.param = param;
    info.diff = diff;
    info.msec = msec;
    info.delay = 30;
    info.ease = 4;
    info.entire = true;
    info.randomdelay = true;
    info.hiding = false;
    return info;
}

// Two pages: one with its font states, one annotated without fonts; a tween
// in every page-turn list.
void fill(CBackLog& backlog) {
    // The face and the print data both hold commas, so the record must keep text with commas
    // whole.
    CProperty big;
    big.size = 40;
    big.color = 0x123456;
    big.face = "face, with a comma";
    backlog.addPage({CFontProperty(), CFontProperty(big)},
                    {block("font", {{"size", "40"}}), block("print", {{"data", "あ,い"}}),
                     block("/font"), block("/font"), block("rt", {}, 0)},
                    true, "");
    // The last argument annotates the page; the check at 584 finds "note" as an annotation
    // parameter on this page's print block.
    backlog.addPage({},
                    {block("voice", {{"id", "v"}, {"file", "v1"}}), block("print", {{"data", "x"}}),
                     block("/voice")},
                    false, "note");
    // One tween per kind, each with its own numbers, e.g. kind 2 gets diff -253 and msec 300, so
    // lists read back into the wrong kind would fail.
    for (int kind = 0; kind < CBackLog::kTweenKindCount; ++kind)
        backlog.tweens(kind).push_back(tween(kind, -255 + kind, 100 * (kind + 1)));
}

// The backlog goes in as object field 31 of a fresh serializer; readRecord reads field 31 back and
// fails if either the load or the read fails.
std::string record(const CBackLog& backlog) {
    CSerializer out;
    out.writeObject(31, backlog);
    return out.finish();
}

bool readRecord(const std::string& bytes, CBackLog& backlog) {
    CSerializer in;
    return in.load(bytes) && in.readObject(31, backlog);
}

// Blocks are compared with ==, and font states through their text form from fontPropertyText.
void expectSamePages(const CBackLog& a, const CBackLog& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t page = 0; page < a.size(); ++page) {
        EXPECT_EQ(a.pageBlocks()[page], b.pageBlocks()[page]) << page;
        ASSERT_EQ(a.pageFonts()[page].size(), b.pageFonts()[page].size()) << page;
        for (size_t i = 0; i < a.pageFonts()[page].size(); ++i)
            EXPECT_EQ(fontPropertyText(a.pageFonts()[page][i].get()),
                      fontPropertyText(b.pageFonts()[page][i].get()));
    }
}

TEST(BackLog, RecordReadsBackTheSamePagesAndPageTurnTweens) {
    CBackLog saved;
    fill(saved);
    ASSERT_EQ(saved.size(), 2u);
    // The page needs the state under the one its second /font closes.
    EXPECT_EQ(saved.pageFonts()[0].size(), 2u);
    EXPECT_EQ(saved.pageBlocks()[1][1].get("annotation"), "note");

    CBackLog loaded;
    ASSERT_TRUE(readRecord(record(saved), loaded));
    expectSamePages(saved, loaded);
    // A block line number of 0 comes back as 0.
    EXPECT_EQ(loaded.pageBlocks()[0][4].line(), 0);
    for (int kind = 0; kind < CBackLog::kTweenKindCount; ++kind) {
        ASSERT_EQ(loaded.tweens(kind).size(), 1u) << kind;
        const CTweenInfo& a = saved.tweens(kind)[0];
        const CTweenInfo& b = loaded.tweens(kind)[0];
        EXPECT_EQ(b.param, a.param);
        EXPECT_EQ(b.diff, a.diff);
        EXPECT_EQ(b.msec, a.msec);
        EXPECT_EQ(b.delay, a.delay);
        EXPECT_EQ(b.ease, a.ease);
        EXPECT_EQ(b.entire, a.entire);
        EXPECT_EQ(b.randomdelay, a.randomdelay);
        EXPECT_EQ(b.hiding, a.hiding);
    }
    // Writing what was read gives the same bytes.
    EXPECT_EQ(record(loaded), record(saved));
}

// Opens the record by hand: field 31 holds the nested object as a string, fields 1 to 6 are
// present and no seventh, and field 2 holds the page count.
TEST(BackLog, RecordFieldsAreTheFontStatesThenTheBlocksThenTheFourTweenLists) {
    CBackLog saved;
    fill(saved);
    CSerializer in;
    ASSERT_TRUE(in.load(record(saved)));
    std::string nested;
    ASSERT_TRUE(in.readString(31, nested));
    CSerializer fields;
    ASSERT_TRUE(fields.load(nested));
    for (uint32_t field = 1; field <= 6; ++field) EXPECT_TRUE(fields.hasField(field)) << field;
    EXPECT_FALSE(fields.hasField(7));
    uint32_t pages = 0;
    ASSERT_TRUE(fields.readUint32(2, pages));
    EXPECT_EQ(pages, 2u);

    // An old text block (field 1 = 0) kept its text in the name.
    CSerializer oldBlock;
    oldBlock.writeInt(1, 0);
    oldBlock.writeInt(2, 3);
    oldBlock.writeString(3, "昔の文");
    oldBlock.writeStringMap(4, {});
    const std::string blockBytes = oldBlock.finish();
    // A record with only fields 1 and 2, describing one page that holds the old block; the tween
    // fields are left out.
    CSerializer page;
    page.writeUint32(1, 1);
    page.writeUint32(0, 0);
    page.writeUint32(2, 1);
    page.writeUint32(0, 1);
    page.writeString(0, blockBytes);
    CSerializer outer;
    outer.writeString(31, page.finish());
    CBackLog loaded;
    // The target already holds fill's two pages, so ending with one page shows that reading
    // replaces the pages.
    fill(loaded);
    ASSERT_TRUE(readRecord(outer.finish(), loaded));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.pageBlocks()[0][0].name(), "print");
    EXPECT_EQ(loaded.pageBlocks()[0][0].get("data"), "昔の文");
    // A record without the tween lists leaves them as they were.
    EXPECT_EQ(loaded.tweens(CBackLog::kDownOut).size(), 1u);
}

TEST(BackLog, DamagedRecordsReadWithoutCrashingAndKeepPagesWhole) {
    CBackLog saved;
    fill(saved);
    const std::string bytes = record(saved);
    // Every cut and every byte set to 0xFF: pages keep blocks and fonts in
    // step and never exceed the limit.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CBackLog loaded;
        // The result of readRecord is ignored; only the shape of what was read matters after a
        // partial or damaged read.
        readRecord(bytes.substr(0, cut), loaded);
        EXPECT_EQ(loaded.pageFonts().size(), loaded.pageBlocks().size()) << cut;
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = '\xFF';
        CBackLog loaded;
        readRecord(damaged, loaded);
        EXPECT_EQ(loaded.pageFonts().size(), loaded.pageBlocks().size()) << at;
        // Even a damaged page count cannot make the backlog hold more than kMaxPages pages.
        EXPECT_LE(loaded.size(), CBackLog::kMaxPages) << at;
    }
}

TEST(BackLog, EnteringNeedsAPageAndALayer) {
    CBackLog backlog;
    EXPECT_TRUE(backlog.enterBacklog(nullptr));
    EXPECT_TRUE(backlog.pageDown()) << "outside backlog mode paging down leaves at once";
    fill(backlog);
    // With pages but a null layer, entering still returns true, nothing shows and the page index
    // stays at -1.
    EXPECT_TRUE(backlog.enterBacklog(nullptr));
    EXPECT_FALSE(backlog.isShowing());
    EXPECT_EQ(backlog.pageIndex(), -1);
}

}  // namespace
}  // namespace vantrel
