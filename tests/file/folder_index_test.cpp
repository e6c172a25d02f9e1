// Case-insensitive name lookups through the kept folder listings: the match
// found, the choice among several spellings, and a listing read again when
// its folder changes.
#include "file/folder_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file/disk_path.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// Sets the folder's modification time to `day` days after a fixed date in
// the past, so that its listing counts as settled.
void age(const std::string& folder, int day) {
    timespec times[2];
    times[0].tv_sec = 1600000000 + day * 86400;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(FolderIndex, FindsNamesIgnoringAsciiCaseAndPrefersTheSmallestSpelling) {
    clearFolderIndex();
    test::TempDir dir;
    dir.write("image/BG_Day.png", "a");
    dir.write("image/bg_night.PNG", "b");
    dir.write("image/Chara.png", "c");
    dir.write("image/chara.png", "d");
    dir.write("image/日本語.png", "e");
    const std::string folder = (dir.path() / "image").string();
    for (int settled = 0; settled < 2; ++settled) {
        if (settled) age(folder, 60);
        EXPECT_EQ(findInFolderIgnoringCase(folder, "bg_day.png"), "BG_Day.png");
        EXPECT_EQ(findInFolderIgnoringCase(folder, "BG_NIGHT.png"), "bg_night.PNG");
        EXPECT_EQ(findInFolderIgnoringCase(folder, "CHARA.PNG"), "Chara.png");
        EXPECT_EQ(findInFolderIgnoringCase(folder, "日本語.PNG"), "日本語.png");
        EXPECT_EQ(findInFolderIgnoringCase(folder, "bg_day"), "");
        EXPECT_EQ(findInFolderIgnoringCase(folder + "/missing", "a"), "");
    }
    // Through the disk-path lookup, folder components included.
    EXPECT_EQ(findOnDisk((dir.path() / "IMAGE/bg_DAY.png").string()),
              (dir.path() / "image/BG_Day.png").string());
}

TEST(FolderIndex, ListingIsReadAgainWhenTheFolderChanges) {
    clearFolderIndex();
    test::TempDir dir;
    dir.write("f/Old.png", "a");
    const std::string folder = (dir.path() / "f").string();
    age(folder, 100);
    EXPECT_EQ(findInFolderIgnoringCase(folder, "new.png"), "");
    // A new file changes the folder's time: the next lookup sees it.
    dir.write("f/NEW.png", "b");
    age(folder, 50);
    EXPECT_EQ(findInFolderIgnoringCase(folder, "new.png"), "NEW.png");
    // A listing is kept while the folder's time stays: a file slipped in
    // with the old time put back is not seen until the time changes.
    dir.write("f/Hidden.png", "c");
    age(folder, 50);
    EXPECT_EQ(findInFolderIgnoringCase(folder, "hidden.png"), "");
    age(folder, 40);
    EXPECT_EQ(findInFolderIgnoringCase(folder, "hidden.png"), "Hidden.png");
    // A folder changed just now is listed on every lookup.
    dir.write("f/Fresh.png", "d");
    EXPECT_EQ(findInFolderIgnoringCase(folder, "fresh.png"), "Fresh.png");
    std::filesystem::remove(dir.path() / "f/Fresh.png");
    EXPECT_EQ(findInFolderIgnoringCase(folder, "fresh.png"), "");
}

TEST(FolderIndex, KeepsABoundedNumberOfListings) {
    clearFolderIndex();
    test::TempDir dir;
    for (size_t i = 0; i < kFolderIndexCapacity + 8; ++i) {
        const std::string sub = "d" + std::to_string(i);
        dir.write(sub + "/File.txt", "x");
        age((dir.path() / sub).string(), 60);
        EXPECT_EQ(findInFolderIgnoringCase((dir.path() / sub).string(), "file.TXT"), "File.txt");
    }
    // The first folder's listing was dropped and is read again correctly.
    EXPECT_EQ(findInFolderIgnoringCase((dir.path() / "d0").string(), "FILE.txt"), "File.txt");
}

}  // namespace
}  // namespace vantrel
