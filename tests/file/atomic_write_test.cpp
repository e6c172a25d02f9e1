// Crash-safe file writing: the new content replaces the old one whole, and a
// write that cannot happen leaves nothing behind.
#include "file/atomic_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode and copies the whole stream into one string; if the file cannot be opened
// the result is empty.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtomicWrite, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const fs::path path = dir.path() / "thumb.png";
    // writeFileAtomically returns false on success, so the second call has to replace a file that
    // already exists.
    ASSERT_FALSE(writeFileAtomically(path.string(), "first version"));
    ASSERT_FALSE(writeFileAtomically(path.string(), "second"));
    EXPECT_EQ(readAll(path), "second");
    // The replaced file must carry others_read permission.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    // A single entry shows that nothing used during either write is left beside the file.
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, FailsInAMissingFolderAndOverAFolder) {
    test::TempDir dir;
    // true means failure: the parent folder does not exist.
    EXPECT_TRUE(writeFileAtomically((dir.path() / "no" / "such.png").string(), "x"));
    fs::create_directory(dir.path() / "taken");
    // A target that is an existing folder also fails, and the folder stays in place.
    EXPECT_TRUE(writeFileAtomically((dir.path() / "taken").string(), "x"));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // only "taken"
}

}  // namespace
}  // namespace vantrel
