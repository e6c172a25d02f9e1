#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "../pack_fixture.h"
#include "debug/log.h"
#include "file/pack_index.h"

// Records the largest single allocation while counting is on.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_largest{0};
}  // namespace

// The replacements below pair malloc with free, which GCC cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    if (g_counting.load() && size > g_largest.load()) g_largest.store(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// A pf1-pf3 archive around an index block that the test may have damaged;
// `data` follows the index.
std::string assemble(int version, std::string block, const std::string& data) {
    if (version == 3) {
        scrambleIndexBlock(reinterpret_cast<uint8_t*>(block.data()), block.size(),
                           CPackFile::archiveKey());
    }
    std::string out = "pf" + std::to_string(version);
    appendU32(out, static_cast<uint32_t>(block.size()));
    return out + block + data;
}

void putU32(std::string& bytes, size_t offset, uint32_t value) {
    std::string word;
    appendU32(word, value);
    bytes.replace(offset, 4, word);
}

struct Damage {
    std::string label;
    std::string bytes;
    bool mountFails;
    const char* okRead;   // what reading the intact entry "ok.txt" gives
    const char* badRead;  // what reading the spoilt entry "bad.txt" gives
};

constexpr const char* kMissing = "<missing>";

// Two entries: "ok.txt" (data "fine") and "bad.txt", whose record the damage
// functions spoil. Offsets of pf1-pf3 are absolute; the index is rebuilt with
// the right ones.
std::vector<Damage> damagedArchives(int version) {
    std::vector<CPackIndexEntry> entries(2);
    entries[0].name = "ok.txt";
    entries[1].name = "bad.txt";
    entries[0].physicalPath = entries[1].physicalPath = "x.pfs";
    entries[0].length = 4;
    entries[1].length = 3;
    // Padding makes the file larger than the few small allocations every
    // mount makes (names, log lines), so that the allocation bound below
    // measures what the damaged numbers could cause.
    const std::string data = "fineBAD" + std::string(2000, '.');
    const size_t indexBytes =
        version == 0 ? 4 + 2 * kPf0EntryBytes : 4 + writeIndexBlock(version, entries).size();
    const uint32_t dataStart = static_cast<uint32_t>(3 + indexBytes);
    entries[0].start = dataStart;
    entries[1].start = dataStart + 4;

    auto build = [&](std::vector<CPackIndexEntry> list,
                     const std::function<void(std::string&)>& spoilBlock) {
        if (version == 0) {
            std::string out = "pf0";
            appendU32(out, static_cast<uint32_t>(list.size()));
            for (const auto& e : list) writePf0Entry(e, out);
            spoilBlock(out);
            return out + data;
        }
        std::string block = writeIndexBlock(version, list);
        spoilBlock(block);
        return assemble(version, block, data);
    };
    auto noSpoil = [](std::string&) {};
    const uint32_t huge = 0xFFFFFFF0u;
    std::vector<Damage> out;

    std::vector<CPackIndexEntry> farStart = entries;
    farStart[1].start = 1000000;
    out.push_back({"entry start past the end", build(farStart, noSpoil), false, "fine", kMissing});
    std::vector<CPackIndexEntry> farLength = entries;
    farLength[1].length = huge;
    out.push_back(
        {"entry length past the end", build(farLength, noSpoil), false, "fine", kMissing});

    const std::string intact = build(entries, noSpoil);
    if (version == 0) {
        std::string countTooLarge = intact;
        putU32(countTooLarge, 3, huge);
        // Loading ends at the first short record; the entries before it stay
        // (here the data after the index is read as records that point
        // outside the file, and dropped).
        out.push_back({"entry count larger than the file", countTooLarge, true, "fine", "BAD"});
        out.push_back({"truncated in the second record", intact.substr(0, 7 + kPf0EntryBytes + 100),
                       true, kMissing, kMissing});
        out.push_back(
            {"truncated in the signature", intact.substr(0, 2), true, kMissing, kMissing});
        out.push_back({"truncated in the count", intact.substr(0, 5), true, kMissing, kMissing});
        return out;
    }
    std::string indexTooLong = intact;
    putU32(indexTooLong, 3, huge);
    out.push_back({"index length larger than the file", indexTooLong, true, kMissing, kMissing});
    out.push_back({"truncated index", intact.substr(0, 7 + 20), true, kMissing, kMissing});
    out.push_back({"truncated in the index length", intact.substr(0, 5), true, kMissing, kMissing});
    out.push_back({"field table larger than the index",
                   build(entries, [&](std::string& b) { putU32(b, 0, huge); }), true, kMissing,
                   kMissing});
    out.push_back({"entry count larger than the file",
                   build(entries, [&](std::string& b) { putU32(b, 4, huge); }), true, kMissing,
                   kMissing});
    out.push_back({"name length larger than the file",
                   build(entries, [&](std::string& b) { putU32(b, 8, huge); }), true, kMissing,
                   kMissing});
    if (version >= 2) {
        // The nested header of the first entry follows its name.
        const size_t nested = 8 + 4 + entries[0].name.size();
        out.push_back({"nested header longer than the index",
                       build(entries, [&](std::string& b) { putU32(b, nested, huge); }), true,
                       kMissing, kMissing});
        out.push_back({"physical path longer than the nested header",
                       build(entries, [&](std::string& b) { putU32(b, nested + 8, huge); }), true,
                       kMissing, kMissing});
    }
    return out;
}

class BrokenArchiveTest : public PackTest {
  protected:
    void SetUp() override {
        PackTest::SetUp();
        CLogSink& sink = CLogSink::instance();
        m_mode = sink.debugMode();
        m_level = sink.debugLevel();
        sink.setDebugMode(2);
        sink.setDebugLevel(3);
        sink.setCapture(true);
    }
    void TearDown() override {
        CLogSink& sink = CLogSink::instance();
        sink.setCapture(false);
        sink.takePending();
        sink.setDebugMode(m_mode);
        sink.setDebugLevel(m_level);
        PackTest::TearDown();
    }

  private:
    int m_mode = 0;
    int m_level = 0;
};

TEST_F(BrokenArchiveTest, DamagedIndexesFailSafely) {
    for (int version = 0; version <= 3; ++version) {
        for (const Damage& damage : damagedArchives(version)) {
            SCOPED_TRACE("pf" + std::to_string(version) + ": " + damage.label);
            CPackFile::clearCache();
            m_dir.write("x.pfs", damage.bytes);
            CLogSink::instance().takeCaptured();
            CLogSink::instance().takePending();

            CPackFile file;
            g_largest = 0;
            g_counting = true;
            const bool failed = file.mount("x.pfs");
            g_counting = false;
            EXPECT_EQ(failed, damage.mountFails);
            // Nothing larger than the file: a damaged count or length never
            // sizes a buffer. (Small files leave room for the mount's own
            // bookkeeping: path strings and the log line.)
            EXPECT_LE(g_largest.load(), std::max<size_t>(damage.bytes.size(), 1024));

            CPackFile::setRootPath("x.pfs");
            EXPECT_EQ(openAndRead("ok.txt"), damage.okRead);
            EXPECT_EQ(openAndRead("bad.txt"), damage.badRead);
            // The damage is reported, except for files too short to be
            // recognised as archives at all.
            const std::string logged = CLogSink::instance().takeCaptured();
            if (damage.bytes.size() > 7) {
                EXPECT_NE(logged.find("x.pfs"), std::string::npos);
            }

            // The archive stays cached as it was read; mounting it again
            // reports success.
            EXPECT_FALSE(file.mount("x.pfs"));
        }
    }
}

TEST_F(BrokenArchiveTest, AppendedArchiveOffsetOutsideTheFile) {
    for (const char* magic : {"MZ",
                              "\x7f"
                              "ELF"}) {
        SCOPED_TRACE(magic);
        CPackFile::clearCache();
        std::string program(64, '\0');
        program.replace(0, std::string(magic).size(), magic);
        std::string tail;
        appendU32(tail, 0x7FFFFFF0u);
        m_dir.write("game", program + "pf0" + tail);
        CPackFile file;
        EXPECT_TRUE(file.mount("game"));
        CPackFile::setRootPath("game");
        EXPECT_EQ(openAndRead("a.txt"), "<missing>");
    }
}

TEST_F(BrokenArchiveTest, NotAnArchive) {
    m_dir.write("text.pfs", "just some text that is no archive");
    m_dir.write("empty.pfs", "");
    CPackFile file;
    EXPECT_TRUE(file.mount("text.pfs"));
    EXPECT_TRUE(file.mount("empty.pfs"));
    std::vector<std::string> names;
    EXPECT_FALSE(file.listArchive("text.pfs", names));  // cached, empty
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(file.mount("absent.pfs"));
    EXPECT_TRUE(file.mount("absent.pfs"));  // nothing is cached for a missing file
}

}  // namespace
}  // namespace vantrel::test
