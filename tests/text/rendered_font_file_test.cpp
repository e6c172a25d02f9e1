// The ".rft" container: index positions of each version's range table, the
// entry view, the version-3 information entry and its UTF-8 switch, and
// damaged files.
#include "text/rendered_font_file.h"

#include <gtest/gtest.h>

#include "file/file_factory.h"
#include "font_fixture.h"

namespace vantrel::test {
namespace {

// Sizes the buffer from size(), clamping the -1 of a failed open to 0, then trims it to the byte
// count read() actually returns.
std::string readAll(CFile& file) {
    std::string out(size_t(std::max(0L, file.size())), '\0');
    out.resize(file.read(out.data(), out.size()));
    return out;
}

// Adds one file factory that every CRenderedFontFile in these tests is built on.
class RenderedFontFileTest : public FontTest {
  protected:
    void SetUp() override {
        FontTest::SetUp();
        // Cleared before every test so a character set taken from an earlier test's information
        // entry cannot change how this test's files are indexed.
        CRenderedFontFile::forgetCharsets();
    }
    std::shared_ptr<CFileFactory> m_factory = std::make_shared<CVantrelPackFileFactory>();
};

TEST(RftIndex, PositionsOfEachTable) {
    struct Case {
        const char* magic;
        bool utf8;
        uint16_t code;
        long position;
    };
    // One entry for code 0 plus 94 for 0x21 to 0x7E; the UTF-8 table then runs from 0x80. So
    // 0x3042 lands at 4 + 8 * (95 + 0x2FC2) = 98572, and 0xE000 follows 0xD7FF directly because
    // 0xD800 - 0x80 = 55168 and the surrogates get no slots.
    const long utf8Before = 1 + 94;
    const Case cases[] = {
        {"rft3", true, 0x3042, 4 + 8 * (utf8Before + (0x3042 - 0x80))},
        {"rft3", true, 0x0000, 4},
        {"rft3", true, 0x21, 4 + 8 * 1},
        {"rft3", true, 0xE000, 4 + 8 * (utf8Before + 55168)},
        {"rft3", true, 0xFFFF, 4 + 8 * (utf8Before + 55168 + 8191)},
        {"rft3", true, 0xD800, -1},   // surrogates have no entry
        {"rft0", false, 0x8140, -1},  // rft0 has no full-width space
        {"rft0", false, 0x8141, 4 + 8 * (94 + 63)},
        {"rft1", false, 0x8140, 4 + 8 * (94 + 63)},
        {"rft2", false, 0x8140, 4 + 8 * (94 + 63)},
        {"rft1", false, 0xE040, 4 + 8 * (94 + 63 + 7869)},
        {"rft1", false, 0xF9FC, 4 + 8 * (94 + 63 + 7869 + 2661 + 2493 - 1)},
        {"rft1", false, 0x8200, 4 + 8 * (94 + 63 + (0x8200 - 0x8140))},  // unassigned codes count
        {"rft3", false, 0x0000, 4},
        {"rft3", false, 0x8140, 4 + 8 * (1 + 94 + 63)},
        {"rft3", false, 0x3042, -1},
        {"rft1", false, 0x20, -1},  // no version has the half-width space
        {"rft3", true, 0x20, -1},
        {"rft1", false, 0x7F, -1},
    };
    // Each expected position is the 4-byte magic plus 8 bytes for every table slot before the
    // code; -1 means no slot. Example: rft1 0x8200 gives 4 + 8 * (157 + 0xC0) = 2796.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.magic << (c.utf8 ? " utf8 " : " ") << std::hex << c.code);
        const auto* table = CRenderedFontFile::rangeTable(c.magic, c.utf8);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(CRenderedFontFile::indexPosition(*table, c.code), c.position);
    }
    // An unknown magic has no table at all, unlike a known table that merely lacks a code.
    EXPECT_EQ(CRenderedFontFile::rangeTable("rft4", false), nullptr);
}

TEST_F(RenderedFontFileTest, EntryView) {
    m_dir.write("face_24.rft",
                buildRft("rft1", false, {{'A', "hello"}, {0x8140, "wide"}, {'B', ""}}));
    CRenderedFontFile file(m_factory);
    // The name is tried as written, then with ".rft".
    ASSERT_FALSE(file.openEntry("face_24", 'A'));
    EXPECT_EQ(file.getVersion(), 1);
    EXPECT_FALSE(file.isColor());
    EXPECT_EQ(file.size(), 5);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(readAll(file), "hello");
    EXPECT_EQ(file.tell(), 5);
    char byte;
    EXPECT_EQ(file.read(&byte, 1), 0u);  // reads stop at the entry end

    EXPECT_EQ(file.seek(1, SEEK_SET), 0);
    char four[4];
    ASSERT_EQ(file.read(four, 4), 4u);
    EXPECT_EQ(std::string(four, 4), "ello");
    // 2 back from the entry size of 5 gives 3.
    EXPECT_EQ(file.seek(-2, SEEK_END), 0);
    EXPECT_EQ(file.tell(), 3);
    // 3 - 10 would be negative, so the seek returns -1 and the position stays put.
    EXPECT_EQ(file.seek(-10, SEEK_CUR), -1);  // would leave the entry: refused
    EXPECT_EQ(file.tell(), 3);
    EXPECT_EQ(file.seek(1, SEEK_CUR), 0);
    EXPECT_EQ(file.tell(), 4);

    // A shared copy views the same entry.
    std::unique_ptr<CFile> copy = file.duplicate(true);
    // Rewound first so the read does not depend on where the copy's position starts.
    copy->seek(0, SEEK_SET);
    EXPECT_EQ(readAll(*copy), "hello");

    ASSERT_FALSE(file.openEntry("face_24.rft", 0x8140));
    EXPECT_EQ(readAll(file), "wide");
    ASSERT_FALSE(file.openEntry("face_24.rft", 'B'));  // an empty entry still opens
    EXPECT_EQ(file.size(), 0);
    EXPECT_TRUE(file.openEntry("face_24.rft", 0x20));  // no range holds it
    EXPECT_TRUE(file.openEntry("face_30", 'A'));       // no such file

    m_dir.write("old_24.rft", buildRft("rft0", false, {{'A', "x"}}));
    // The rft0 table starts at 0x8141, so 0x8140 has no slot there even though the file opens.
    EXPECT_TRUE(file.openEntry("old_24.rft", 0x8140));
    ASSERT_FALSE(file.openEntry("old_24.rft", 'A'));
    EXPECT_EQ(file.getVersion(), 0);
    m_dir.write("colour_24.rft", buildRft("rft2", false, {{'A', "x"}}));
    ASSERT_FALSE(file.openEntry("colour_24.rft", 'A'));
    EXPECT_TRUE(file.isColor());
}

TEST_F(RenderedFontFileTest, VersionThreeCharsetSwitch) {
    // CRLF line ends and an extra key, to check that the CHARSET line is still found.
    const std::string utf8Info = "[FONT]\r\nCHARSET=UTF-8\r\nCOLOR_32=1\r\n";
    m_dir.write("u_24.rft", buildRft("rft3", true, {{0, utf8Info}, {0x3042, "a-hiragana"}}));
    m_dir.write("s_24.rft",
                buildRft("rft3", false, {{0, "[FONT]\nCHARSET=SHIFT_JIS\n"}, {0x82A0, "sjis-a"}}));
    CRenderedFontFile file(m_factory);
    ASSERT_FALSE(file.openEntry("u_24.rft", 0x3042));
    EXPECT_EQ(file.getVersion(), 3);
    // Magic, the whole UTF-8 index of 95 + 55168 + 8192 slots, then the information entry; the
    // hiragana data follows it.
    EXPECT_EQ(file.getEntryStart(), 4 + 8 * (1 + 94 + 55168 + 8192) + utf8Info.size());
    EXPECT_EQ(readAll(file), "a-hiragana");
    ASSERT_FALSE(file.openEntry("u_24.rft", 0));
    EXPECT_EQ(readAll(file), utf8Info);
    EXPECT_TRUE(file.openEntry("u_24.rft", 0xD800));  // surrogates are outside the UTF-8 table

    ASSERT_FALSE(file.openEntry("s_24.rft", 0x82A0));
    EXPECT_EQ(readAll(file), "sjis-a");
    // The Shift_JIS table of an rft3 file has no slot for a UTF-16 code.
    EXPECT_TRUE(file.openEntry("s_24.rft", 0x3042));
}

TEST_F(RenderedFontFileTest, DamagedFilesAreRefused) {
    const std::string good = buildRft("rft1", false, {{'A', "hello"}});
    std::string pastEnd = good;
    // 'A' is slot 'A' - 0x21 = 32 of the rft1 table; its first 4 bytes hold the offset and the
    // next 4 the size, so a 5-byte entry starting 2 bytes before the end overruns.
    put32(pastEnd, 4 + 8 * ('A' - 0x21),
          uint32_t(good.size() - 2));  // 5 bytes from 2 before the end
    std::string hugeSize = good;
    put32(hugeSize, 4 + 8 * ('A' - 0x21) + 4, 0xFFFFFFF0u);
    std::string info = buildRft("rft3", false, {{0, "[FONT]\n"}, {'A', "x"}});
    std::string lyingInfo = info;
    // Offset 8 is the size field of slot 0, the rft3 information entry.
    put32(lyingInfo, 8, 0x7FFFFFFFu);  // information entry larger than the file
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short magic", "rf"},
        {"unknown magic", "rft9" + good.substr(4)},
        {"magic only", "rft1"},
        {"index cut short", good.substr(0, 4 + 8 * ('A' - 0x21) + 5)},
        {"entry past the end", pastEnd},
        {"entry size past the end", hugeSize},
        {"rft3 without index", "rft3"},
        {"rft3 lying information entry", lyingInfo},
    };
    CRenderedFontFile file(m_factory);
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // Every case rewrites the same file name, so the cache and remembered charsets are dropped
        // to make the new bytes the ones read.
        CPackFile::clearCache();
        CRenderedFontFile::forgetCharsets();
        m_dir.write("bad_24.rft", bytes);
        EXPECT_TRUE(file.openEntry("bad_24.rft", 'A'));
        // A refused file leaves no entry: size -1 and reads of nothing return 0.
        EXPECT_EQ(file.size(), -1);
        EXPECT_EQ(file.read(nullptr, 0), 0u);
    }
}

}  // namespace
}  // namespace vantrel::test
