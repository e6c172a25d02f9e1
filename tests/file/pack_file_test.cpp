/*
 * Tests reading game files through archives: versions pf0 to pf3 read back, the pf3 key, split
 * parts, archives appended to executables, per-folder archives, and disk files that win and are
 * found ignoring case. They also cover cached indexes and missing names, and the seek, close and
 * duplicate behaviour of opened entries. The PackTest fixture supplies the folder that relative
 * paths resolve to, plus helpers such as makeArchive, readAll and openAndRead; the tests compare
 * openAndRead with "<missing>" for names that do not open. Mount results and missing names stay
 * cached between opens, so tests call clearCache after rebuilding or remounting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "file/disk_path.h"
#include "file/file_factory.h"
#include "file/pack_index.h"
#include "file/read_game_file.h"
#include "pack_fixture.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// The entries include a binary value with a zero byte, one larger entry, an empty entry and names
// with a `\` folder part, so every version meets these cases.
const Entries kGame = {
    {"main.iet", "[lyc id=bg file=bg01]\n"},
    {"bg\\sky.png", std::string("\x89PNG\0\x01\x02", 7)},
    {"se\\click.ogg", std::string(5000, 'c')},
    {"empty.txt", ""},
};

class PackFileTest : public PackTest {};

TEST_F(PackFileTest, EveryVersionReadsBackWhatWasPacked) {
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE("pf" + std::to_string(version));
        // Drops the indexes mounted for the previous version's archive, which would otherwise
        // still be searched.
        CPackFile::clearCache();
        const std::string archive = "v" + std::to_string(version) + ".pfs";
        makeArchive(archive, kGame, version);
        CPackFile::setRootPath(archive);

        for (const auto& [name, data] : kGame) {
            CVantrelPackFile file;
            // open returns false on success; path() keeps the name as asked, and physicalPath()
            // names the archive that held it.
            ASSERT_FALSE(file.open(name)) << name;
            EXPECT_EQ(file.path(), name);
            EXPECT_EQ(file.physicalPath(), archive);
            EXPECT_EQ(file.size(), static_cast<long>(data.size()));
            EXPECT_EQ(readAll(file), data);
        }
        // Either separator finds an entry; the index itself keeps `\`.
        EXPECT_EQ(openAndRead("bg/sky.png"), kGame[1].second);

        std::vector<std::string> names;
        CPackFile lister;
        ASSERT_FALSE(lister.listArchive(archive, names));
        // Names come back sorted and with `\` separators, not in packing order.
        EXPECT_EQ(names, (std::vector<std::string>{"bg\\sky.png", "empty.txt", "main.iet",
                                                   "se\\click.ogg"}));
    }
}

TEST_F(PackFileTest, Pf3NeedsTheKeyItWasWrittenWith) {
    CPackFile::ArchiveKey key;
    // parseArchiveKey returns false on success: 40 hex digits fill the 20 key bytes, two digits
    // per byte.
    ASSERT_FALSE(CPackFile::parseArchiveKey("00112233445566778899AABBCCDDEEFF00112233", key));
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[10], 0xAA);
    EXPECT_EQ(key[19], 0x33);
    // Too few digits, or a character that is not a hex digit, makes the parse fail.
    EXPECT_TRUE(CPackFile::parseArchiveKey("0011", key));
    EXPECT_TRUE(CPackFile::parseArchiveKey(std::string(39, '0') + "g", key));

    // This key is in force both when makeArchive writes keyed.pfs and when it is read back.
    CPackFile::setArchiveKey(key);
    makeArchive("keyed.pfs", kGame, 3);
    CPackFile::setRootPath("keyed.pfs");
    EXPECT_EQ(openAndRead("main.iet"), kGame[0].second);

    // With the built-in key the index reads as garbage and the archive does
    // not mount.
    CPackFile::clearCache();
    CPackFile::setArchiveKey(CPackFile::kDefaultArchiveKey);
    CPackFile probe;
    // mount returns true on failure.
    EXPECT_TRUE(probe.mount("keyed.pfs"));
    EXPECT_EQ(openAndRead("main.iet"), "<missing>");
}

TEST_F(PackFileTest, LaterSplitPartWinsAndGapsDoNotStopTheSearch) {
    makeArchive("root.pfs", {{"a.txt", "root"}, {"b.txt", "root"}});
    makeArchive("root.pfs.000", {{"a.txt", "part0"}, {"c.txt", "part0"}});
    makeArchive("root.pfs.002", {{"a.txt", "part2"}});
    CPackFile::setRootPath("root.pfs");

    // Parts are read after the root in number order and a later part's entry replaces an earlier
    // one, so a.txt comes from .002 even though .001 does not exist.
    EXPECT_EQ(openAndRead("a.txt"), "part2");
    EXPECT_EQ(openAndRead("b.txt"), "root");
    EXPECT_EQ(openAndRead("c.txt"), "part0");
    CVantrelPackFile file;
    ASSERT_FALSE(file.open("a.txt"));
    EXPECT_EQ(file.physicalPath(), "root.pfs.002");
}

TEST_F(PackFileTest, WriterSplitsAtTheSizeLimit) {
    const Entries entries = {{"1.bin", std::string(600, '1')},
                             {"2.bin", std::string(600, '2')},
                             {"3.bin", std::string(2000, '3')},
                             {"4.bin", std::string(10, '4')}};
    // The last argument caps each part at 1024 bytes.
    makeArchive("split.pfs", entries, 1, 1024);
    // 1.bin | 2.bin | 3.bin alone, larger than the limit | 4.bin
    EXPECT_TRUE(fs::exists("split.pfs.002"));
    EXPECT_FALSE(fs::exists("split.pfs.003"));
    EXPECT_LE(fs::file_size("split.pfs"), 1024u);
    EXPECT_LE(fs::file_size("split.pfs.000"), 1024u);
    // An entry larger than the limit still gets a part of its own, which then exceeds the limit.
    EXPECT_GT(fs::file_size("split.pfs.001"), 2000u);

    CPackFile::setRootPath("split.pfs");
    for (const auto& [name, data] : entries) EXPECT_EQ(openAndRead(name), data) << name;

    // A smaller rebuild removes the parts it no longer writes; they would
    // otherwise still be merged.
    makeArchive("split.pfs", {{"1.bin", "new"}}, 1, 1024);
    EXPECT_FALSE(fs::exists("split.pfs.000"));
    CPackFile::clearCache();
    // clearCache makes the rebuilt split.pfs mount afresh; 3.bin is then found in no part.
    EXPECT_EQ(openAndRead("3.bin"), "<missing>");
}

// A stand-in executable of `size` bytes that starts with `magic`.
std::string fakeProgram(const std::string& magic, size_t size) {
    // resize pads with zero bytes up to `size`, so the program has a known length and the archive
    // starts right after it.
    std::string program = magic;
    program.resize(size, '\0');
    return program;
}

TEST_F(PackFileTest, ArchiveAppendedToAnExecutable) {
    struct Case {
        const char* label;
        std::string program;
        int version;
    };
    // The last case uses the running test binary, so a complete program header is written to, not
    // only the magic bytes.
    const Case cases[] = {
        {"MZ pf0", fakeProgram("MZ", 700), 0},
        {"MZ pf2", fakeProgram("MZ", 700), 2},
        {"ELF pf0",
         fakeProgram("\x7f"
                     "ELF",
                     900),
         0},
        {"ELF pf3",
         fakeProgram("\x7f"
                     "ELF",
                     900),
         3},
        {"this test program", readFile("/proc/self/exe"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CPackFile::clearCache();
        m_dir.write("game.bin", c.program);
        CPackWriter::COptions options;
        options.version = c.version;
        // The pf3 case must be packed with the key the reader will use.
        options.key = CPackFile::archiveKey();
        std::string error;
        ASSERT_FALSE(
            CPackWriter::appendToExecutable("game.bin", "game", sources(kGame), options, error))
            << error;
        const std::string packed = m_dir.read("game");
        // The packed output starts with the program's own bytes.
        ASSERT_EQ(packed.compare(0, 2, c.program, 0, 2), 0);
        // An MZ program stores the archive offset in header bytes 28-31, an ELF program in its
        // last 4 bytes; either value is the program's length, where the archive begins.
        if (c.program[0] == 'M') {
            EXPECT_EQ(loadU32(reinterpret_cast<const uint8_t*>(packed.data()) + 28),
                      c.program.size());
        } else {
            EXPECT_EQ(loadU32(reinterpret_cast<const uint8_t*>(packed.data()) + packed.size() - 4),
                      c.program.size());
        }
        CPackFile::setRootPath("game");
        for (const auto& [name, data] : kGame) EXPECT_EQ(openAndRead(name), data) << name;
    }
}

TEST_F(PackFileTest, WindowsExecutableWithTheOffsetInItsLastBytes) {
    // Header bytes 28-31 are 0: the offset is in the last 4 bytes instead.
    makeArchive("data.pfs", kGame, 0);
    std::string program = fakeProgram("MZ", 512);
    std::string tail;
    appendU32(tail, static_cast<uint32_t>(program.size()));
    // Program, then the whole archive, then its start offset as the last 4 bytes; header bytes
    // 28-31 stay zero from the padding.
    m_dir.write("game.exe", program + m_dir.read("data.pfs") + tail);
    CPackFile::setRootPath("game.exe");
    EXPECT_EQ(openAndRead("se\\click.ogg"), kGame[2].second);
}

TEST_F(PackFileTest, PlainExecutableIsNotAnArchive) {
    // An executable with no archive does not mount, so names fall through to the disk.
    m_dir.write("game", readFile("/proc/self/exe"));
    CPackFile::setRootPath("game");
    EXPECT_EQ(openAndRead("main.iet"), "<missing>");
    m_dir.write("main.iet", "disk");
    EXPECT_EQ(openAndRead("main.iet"), "disk");
}

TEST_F(PackFileTest, DiskWinsOverTheArchive) {
    makeArchive("root.pfs", kGame);
    CPackFile::setRootPath("root.pfs");
    m_dir.write("bg/sky.png", "from disk");

    CVantrelPackFile file;
    // The loose file, stored with `/` on disk, is opened instead of the archive entry;
    // physicalPath stays empty and start is 0.
    ASSERT_FALSE(file.open("bg\\sky.png"));
    EXPECT_EQ(readAll(file), "from disk");
    EXPECT_EQ(file.physicalPath(), "");
    EXPECT_EQ(file.header().start, 0u);
    EXPECT_EQ(file.size(), 9);
    // Names without a loose file still come from the archive.
    EXPECT_EQ(openAndRead("main.iet"), kGame[0].second);
}

TEST_F(PackFileTest, ArchiveNamesAreExactButDiskNamesIgnoreCase) {
    makeArchive("root.pfs", {{"bg\\Sky.png", "archive"}});
    CPackFile::setRootPath("root.pfs");
    EXPECT_EQ(openAndRead("bg\\Sky.png"), "archive");
    // Archive lookup compares names exactly, letter case included.
    EXPECT_EQ(openAndRead("bg\\sky.png"), "<missing>");
    EXPECT_EQ(openAndRead("BG\\Sky.png"), "<missing>");

    // On disk a Windows game's mixed letter cases still find the file.
    m_dir.write("Data/Voice/Ch01.OGG", "voice");
    EXPECT_EQ(openAndRead("data\\voice\\ch01.ogg"), "voice");
    EXPECT_EQ(openAndRead("DATA/VOICE/CH01.ogg"), "voice");
    CFile plain;
    // A plain CFile also finds the mixed-case disk path, and path() keeps the name as it was asked
    // for.
    EXPECT_FALSE(plain.open("data\\VOICE\\ch01.ogg"));
    EXPECT_EQ(plain.path(), "data\\VOICE\\ch01.ogg");
    // The archive path itself is found the same way.
    CPackFile::clearCache();
    // The root archive name is matched on disk ignoring case as well.
    CPackFile::setRootPath("ROOT.PFS");
    EXPECT_EQ(openAndRead("bg\\Sky.png"), "archive");
}

TEST_F(PackFileTest, ShiftJisNamesFindUtf8FilesOnDisk) {
    // "表" is 0x95 0x5C in Shift_JIS: its second byte is the `\` byte and
    // must not split the name.
    m_dir.write("表示/画像.png", "image");
    std::string sjis;
    ASSERT_FALSE(utf8ToShiftJis("表示\\画像.png", sjis));
    ASSERT_NE(sjis.find("\x95\x5c"), std::string::npos);
    EXPECT_EQ(openAndRead(sjis), "image");
    EXPECT_EQ(openAndRead("表示/画像.png"), "image");
}

TEST_F(PackFileTest, FolderArchiveHoldsTheRestOfTheName) {
    makeArchive("bg.pfs", {{"sky.png", "sky"}});
    // The archive named by the first folder part, with or without .pfs, holds the rest of the
    // name: "se\\click.ogg" is looked up as "click.ogg" in se.
    makeArchive("se", {{"click.ogg", "click"}}, 1);  // an archive without extension
    makeArchive("data.pfs", {{"ev\\cg01.png", "cg"}});
    EXPECT_EQ(openAndRead("bg\\sky.png"), "sky");
    EXPECT_EQ(openAndRead("bg/sky.png"), "sky");
    EXPECT_EQ(openAndRead("se\\click.ogg"), "click");
    // Only the first part names the archive; "ev\\cg01.png" is the name inside data.pfs.
    EXPECT_EQ(openAndRead("data\\ev\\cg01.png"), "cg");
    EXPECT_EQ(openAndRead("sky.png"), "<missing>");  // no folder: only disk and root

    // A real folder named bg does not hide bg.pfs.
    fs::create_directory("bg");
    CPackFile::clearCache();
    EXPECT_EQ(openAndRead("bg\\sky.png"), "sky");
}

TEST_F(PackFileTest, MissingNamesAreRememberedUntilTheCacheIsCleared) {
    // This failed lookup puts the name on the missing-name list.
    EXPECT_EQ(openAndRead("bg\\sky.png"), "<missing>");
    makeArchive("bg.pfs", {{"sky.png", "sky"}});
    EXPECT_EQ(openAndRead("bg\\sky.png"), "<missing>");  // on the missing-name list

    // The disk is still looked at first.
    m_dir.write("bg/sky.png", "disk");
    EXPECT_EQ(openAndRead("bg\\sky.png"), "disk");
    fs::remove("bg/sky.png");

    CPackFile::clearCache();
    // clearCache empties the missing-name list, so bg.pfs is searched now.
    EXPECT_EQ(openAndRead("bg\\sky.png"), "sky");
}

TEST_F(PackFileTest, MountedIndexIsKeptUntilCleared) {
    makeArchive("root.pfs", {{"a.txt", "old"}});
    CPackFile::setRootPath("root.pfs");
    EXPECT_EQ(openAndRead("a.txt"), "old");
    makeArchive("root.pfs", {{"a.txt", "new"}, {"b.txt", "new"}});
    // root.pfs was rebuilt, but its old index is still cached, so b.txt is not found.
    EXPECT_EQ(openAndRead("b.txt"), "<missing>");
    CPackFile::clearCache();
    EXPECT_EQ(openAndRead("b.txt"), "new");
}

TEST_F(PackFileTest, SeekingStaysInsideTheEntry) {
    makeArchive("root.pfs", {{"before", "xxxxxxxx"}, {"entry", "0123456789"}, {"after", "yyyy"}});
    CPackFile::setRootPath("root.pfs");
    CVantrelPackFile file;
    ASSERT_FALSE(file.open("entry"));
    // A start above 0 shows the entry sits after "before", so seek and tell must count from the
    // entry's own start.
    EXPECT_GT(file.header().start, 0u);
    char buffer[32] = {};

    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.seek(4, SEEK_SET), 0);
    EXPECT_EQ(file.tell(), 4);
    // From the current position: leaving the entry is refused without moving.
    EXPECT_EQ(file.seek(7, SEEK_CUR), 0);
    EXPECT_EQ(file.tell(), 4);
    EXPECT_EQ(file.seek(-5, SEEK_CUR), 0);
    EXPECT_EQ(file.tell(), 4);
    EXPECT_EQ(file.seek(6, SEEK_CUR), 0);  // exactly the end is inside
    EXPECT_EQ(file.tell(), 10);
    // At the entry end a read returns 0 bytes.
    EXPECT_EQ(file.read(buffer, 1), 0u);
    // SEEK_END counts from the entry end: 10 - 3 = 7.
    EXPECT_EQ(file.seek(-3, SEEK_END), 0);
    EXPECT_EQ(file.read(buffer, sizeof buffer), 3u);  // stops at the entry end
    EXPECT_EQ(std::string(buffer, 3), "789");
    // From the start no check is made; outside the entry tell is -1 and
    // nothing is read.
    EXPECT_EQ(file.seek(12, SEEK_SET), 0);
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.read(buffer, 1), 0u);
    // Seeking back inside the entry makes reads work again.
    EXPECT_EQ(file.seek(0, SEEK_SET), 0);
    EXPECT_EQ(file.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.size(), 10);

    // close succeeds once; afterwards every call reports failure: an empty path, 0 bytes read and
    // -1 from the rest.
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.path(), "");
    EXPECT_EQ(file.read(buffer, 1), 0u);
    EXPECT_EQ(file.seek(0, SEEK_SET), -1);
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.close(), -1);
}

TEST_F(PackFileTest, DuplicateSharesTheStreamAndEntry) {
    makeArchive("root.pfs", {{"pad", "pppp"}, {"entry", "abcdef"}});
    CPackFile::setRootPath("root.pfs");
    CVantrelPackFileFactory factory;
    std::unique_ptr<CFile> file = factory.create();
    ASSERT_NE(dynamic_cast<CVantrelPackFile*>(file.get()), nullptr);
    ASSERT_FALSE(file->open("entry"));
    char c;
    ASSERT_EQ(file->read(&c, 1), 1u);

    // duplicate(false) gives an unopened object of the same type, so tell is -1.
    std::unique_ptr<CFile> fresh = file->duplicate(false);
    EXPECT_NE(dynamic_cast<CVantrelPackFile*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->tell(), -1);

    // duplicate(true) shares the open stream and entry, so the position 1 left by the earlier read
    // carries over.
    std::unique_ptr<CFile> twin = file->duplicate(true);
    EXPECT_EQ(twin->path(), "entry");
    EXPECT_EQ(twin->size(), 6);
    EXPECT_EQ(twin->tell(), 1);  // the same stream
    // Closing the original leaves the twin able to read, since the stream stays open while another
    // holder uses it.
    EXPECT_EQ(file->close(), 0);
    EXPECT_EQ(readAll(*twin), "bcdef");
    EXPECT_EQ(twin->close(), 0);  // the last holder really closes

    CFileFactory plainFactory;
    std::unique_ptr<CFile> plain = plainFactory.create();
    // The plain factory makes a CFile that is not a CPackFile.
    EXPECT_EQ(dynamic_cast<CPackFile*>(plain.get()), nullptr);
    EXPECT_TRUE(plain->open("entry"));  // a plain file does not look into archives
    EXPECT_FALSE(plain->open("root.pfs"));
    EXPECT_EQ(plain->size(), static_cast<long>(fs::file_size("root.pfs")));
    // A duplicate of a plain file is a plain CFile too.
    const auto copy = plain->duplicate(true);
    const CFile& copied = *copy;
    EXPECT_EQ(typeid(copied), typeid(CFile));
}

TEST_F(PackFileTest, FoldersAreNotFiles) {
    fs::create_directory("scenario");
    CFile file;
    // Opening a folder fails (open returns true).
    EXPECT_TRUE(file.open("scenario"));
    EXPECT_EQ(openAndRead("scenario"), "<missing>");
}

TEST_F(PackFileTest, ReadGameFileReadsWholeEntries) {
    makeArchive("root.pfs", kGame);
    CPackFile::setRootPath("root.pfs");
    std::string out = "stale";
    // readGameFile returns false on success and replaces the output, so "stale" is gone.
    EXPECT_FALSE(readGameFile("se\\click.ogg", out));
    EXPECT_EQ(out, kGame[2].second);
    EXPECT_FALSE(readGameFile("empty.txt", out));
    EXPECT_EQ(out, "");
    // On failure the output is left empty.
    EXPECT_TRUE(readGameFile("nothing.txt", out));
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vantrel::test
