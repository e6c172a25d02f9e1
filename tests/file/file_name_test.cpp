/*
 * Checks how a path splits into directory, file name, base name and extension, with `\` as the
 * default separator and another one when given. Each case feeds one path to every accessor.
 */
#include "file/file_name.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(FileNameTest, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* directory;
        const char* directoryWithSeparator;
        const char* fileName;
        const char* baseName;
        const char* withoutExtension;
        const char* extension;
    };
    // Only the last dot after the last separator starts the extension: "d.tar.gz" gives "gz", a
    // dot in a folder name is ignored, a trailing dot gives an empty extension, and a leading
    // separator gives an empty directory.
    const Case cases[] = {
        {"bg\\sky.png", "bg", "bg\\", "sky.png", "sky", "bg\\sky", "png"},
        {"a\\b.c\\d.tar.gz", "a\\b.c", "a\\b.c\\", "d.tar.gz", "d.tar", "a\\b.c\\d.tar", "gz"},
        {"a.dir\\file", "a.dir", "a.dir\\", "file", "file", "a.dir\\file", ""},
        {"main.iet", "", "", "main.iet", "main", "main", "iet"},
        {"folder\\", "folder", "folder\\", "", "", "folder\\", ""},
        {"\\root.pfs", "", "", "root.pfs", "root", "root", "pfs"},
        {"", "", "", "", "", "", ""},
        {"name.", "", "", "name.", "name", "name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CFileName name(c.path);
        EXPECT_EQ(name.directory(), c.directory);
        EXPECT_EQ(name.directoryWithSeparator(), c.directoryWithSeparator);
        EXPECT_EQ(name.fileName(), c.fileName);
        EXPECT_EQ(name.baseName(), c.baseName);
        EXPECT_EQ(name.directoryWithSeparatorAndBaseName(), c.withoutExtension);
        EXPECT_EQ(name.extension(), c.extension);
    }
}

TEST(FileNameTest, OtherSeparator) {
    const CFileName name("/home/user/game.pfs.000", '/');
    EXPECT_EQ(name.directory(), "/home/user");
    EXPECT_EQ(name.baseName(), "game.pfs");
    EXPECT_EQ(name.extension(), "000");
    // With '/' as the separator, `\` is an ordinary character, so the whole string is the file
    // name.
    EXPECT_EQ(CFileName("bg\\sky.png", '/').fileName(), "bg\\sky.png");
}

}  // namespace
}  // namespace vantrel
